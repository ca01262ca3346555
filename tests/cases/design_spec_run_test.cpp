// Columns with product-purity targets solved through the host: the middle loop moves the reflux
// ratio (and the distillate rate) until the products meet their targets. Checked against
// physics, not against the run itself: the reflux found is the root of the distillate purity as
// a function of a given reflux (bisection over plain runs), the distillate of the two-target
// column is the one the overall material balance gives for the two target compositions, and a
// plain column run at the values found meets both targets. A target the bounds cannot reach
// stops with the variable at its bound, named in the block's message.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/thermo.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

using kdx::Int;
using kdx::Real;

namespace {

const std::string kSource = KDX_SOURCE_DIR;
constexpr Real kFeed = 100.0 / 3600.0;  // kmol/s, equimolar benzene and toluene

// One purity target: the mole fraction of a component in a product.
struct Target {
  size_t product;    // 0 distillate, 1 bottoms
  size_t component;  // 0 benzene, 1 toluene
  Real value;
  // The set-up's tolerance of a fraction target above 0.95 on the logarithmic error: a tenth of
  // the impurity allowed, relative to the target.
  Real tolerance() const { return 0.1 * (1.0 - value) / value; }
};

// A column solved through the host, from a parsed input file.
struct DesignSolved {
  kdx::host::Block b;
  kdx::host::Translation t;
  Int status = 1;

  // tol: the outside-loop tolerance in place of the file's (0: the file's own); history: the
  // driver's history level (INTV 168; negative: the block's message level); steps: the middle
  // loop's steps per outside iteration (INTV 16; negative: the input check's default).
  explicit DesignSolved(toml::table table, Real tol = 0.0, Int history = -1, Int steps = -1) {
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    if (!kdx::host::translate(table, b, t, err) || !kdx::host::prepare_feeds(b, t, err)) {
      ADD_FAILURE() << err.key << ": " << err.problem;
      return;
    }
    if (kdx::host::check(b) != 0) {
      ADD_FAILURE() << "input check";
      return;
    }
    if (tol > 0.0) b.realv[0] = tol;
    if (history >= 0) b.intv[168 - 1] = history;
    if (steps >= 0) b.intv[16 - 1] = steps;
    kdx::host::calculate(b);
    status = b.blkctl[4];
  }
  Int I(int w) const { return b.intv[w - 1]; }
  // Entry k of the REALV list whose position INTV word w holds.
  Real list(int w, Int k) const { return b.realv[I(w) + k - 2]; }
  // Mole fraction of component i in product p, from the product stream the run filled.
  Real fraction(size_t p, size_t i) const {
    Int h = b.outlets[p];
    const Int off = SHS_LOCATS(&h);
    return kdx::dms::plex(off + Int(i)).r / kdx::dms::plex(off + b.ncomp).r;
  }
  Real total(size_t p) const {
    Int h = b.outlets[p];
    return kdx::dms::plex(SHS_LOCATS(&h) + b.ncomp).r;
  }
  std::string messages() const { return kdx::test::message_text(); }
};

toml::table load(const std::string& file) { return toml::parse_file(kSource + "/" + file); }

// The file's column with its targets and varied quantities taken out and the given reflux ratio
// and distillate (kmol/s) in their place.
toml::table fixed_column(toml::table t, Real rr, Real d) {
  auto* col = t["COLUMN"].as_table();
  col->erase("SPEC");
  col->erase("VARY");
  auto* specs = (*col)["COL-SPECS"].as_table();
  specs->insert_or_assign("RR", rr);
  specs->insert_or_assign("D", std::to_string(d * 3600.0) + " kmol/hr");
  return t;
}
toml::table fixed_column(const std::string& file, Real rr, Real d) { return fixed_column(load(file), rr, d); }

// The varied quantities of the examples: the reflux ratio and the distillate rate.
const char* kRefluxVary = R"([[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 1.0
UB = 10.0
)";
const char* kDistillateVary = R"([[COLUMN.VARY]]
TYPE = "MOLE-D"
LB = "30 kmol/hr"
UB = "70 kmol/hr"
)";

// The distillate-purity example's column with other targets and varied quantities in place of
// its own.
toml::table with_targets(const std::string& sentences) {
  std::ifstream f(kSource + "/examples/benzene-toluene-purity.toml");
  std::stringstream text;
  text << f.rdbuf();
  std::string column = text.str();
  column.erase(column.find("[[COLUMN.SPEC]]"));
  return toml::parse(column + sentences);
}

struct Case {
  std::string label, file;
  std::vector<Target> targets;
};

const Case kOne{"DistillatePurity", "examples/benzene-toluene-purity.toml", {{0, 0, 0.995}}};
const Case kTwo{"TwoPurities", "examples/benzene-toluene-purities.toml", {{0, 0, 0.995}, {1, 1, 0.99}}};

class PurityRun : public ::testing::TestWithParam<Case> {};

// The run converges, every product meets its target to the set-up's tolerance, and every varied
// quantity ends strictly inside its bounds.
TEST_P(PurityRun, MeetsItsTargetsInsideTheBounds) {
  DesignSolved s(load(GetParam().file));
  ASSERT_EQ(s.status, 0) << s.messages();
  for (const auto& g : GetParam().targets) {
    const Real q = s.fraction(g.product, g.component);
    EXPECT_LE(std::fabs(std::log(q / g.value)), g.tolerance()) << "product " << g.product << ": " << q;
  }
  const Int nv = s.I(2236);
  ASSERT_EQ(size_t(nv), GetParam().targets.size());
  for (Int k = 1; k <= nv; ++k) {
    const Real v = s.list(2241, k), lo = s.list(2208, k), hi = s.list(2209, k);
    EXPECT_GT(v, lo) << "variable " << k;
    EXPECT_LT(v, hi) << "variable " << k;
  }
  // The reflux ratio moved from the file's 2.5: that alone leaves the distillate near 98 %.
  EXPECT_GT(s.list(2241, 1), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Examples, PurityRun, ::testing::Values(kOne, kTwo),
                         [](const auto& info) { return info.param.label; });

// The reflux ratio the middle loop finds for 99.5 % benzene overhead is the root of the
// distillate purity of plain columns run at a given reflux (bisection, each run converged
// tightly), to the reflux change that moves the purity by the target's tolerance.
TEST(PurityRoot, RefluxFoundIsTheRootOfThePurityAtGivenReflux) {
  const std::string file = kOne.file;
  const Target g = kOne.targets[0];
  DesignSolved design(load(file));
  ASSERT_EQ(design.status, 0) << design.messages();
  const Real found = design.list(2241, 1), d = 50.0 / 3600.0;
  auto purity = [&](Real rr) {
    DesignSolved s(fixed_column(file, rr, d), 1e-8);
    EXPECT_EQ(s.status, 0) << "reflux " << rr << "\n" << s.messages();
    return s.fraction(g.product, g.component);
  };
  Real lo = 3.0, hi = 10.0;
  ASSERT_LT(purity(lo), g.value);
  ASSERT_GT(purity(hi), g.value);
  while (hi - lo > 1e-4) {
    const Real mid = 0.5 * (lo + hi);
    (purity(mid) < g.value ? lo : hi) = mid;
  }
  const Real root = 0.5 * (lo + hi), h = 0.05;
  const Real slope = (purity(root + h) - purity(root - h)) / (2.0 * h);
  ASSERT_GT(slope, 0.0);
  EXPECT_NEAR(found, root, g.tolerance() * g.value / slope) << "slope " << slope;
}

// Both targets fix the split: the overall balances of benzene and of all moles give the
// distillate D = F (z - x_B) / (x_D - x_B) for the target compositions, to the change the two
// tolerances allow; and a plain column run at the reflux and distillate found meets both. The
// second column asks 97 % benzene overhead and 96 % toluene below from a reflux of 2.5, on the
// flat side of the purity curve: its answer lies near 1.8, close to the minimum reflux, where the
// purity falls five times as fast, so a step sized on the starting slope leaps past it. It used
// to leap back and forth between two points every outside iteration and end -100; the Newton
// method, which solves the targets with the column, finds the same reflux.
TEST(PurityRoot, TwoTargetsGiveTheDistillateOfTheMaterialBalance) {
  const std::vector<Target> near_minimum{{0, 0, 0.97}, {1, 1, 0.96}};
  const std::string near_minimum_targets = R"([[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.97
COMPS = ["BENZENE"]
STREAMS = ["DIST"]
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.96
COMPS = ["TOLUENE"]
STREAMS = ["BTMS"]
)" + std::string(kRefluxVary) + kDistillateVary;
  for (const bool near : {false, true}) {
    const toml::table column = near ? with_targets(near_minimum_targets) : load(kTwo.file);
    const std::vector<Target>& targets = near ? near_minimum : kTwo.targets;
    DesignSolved s(column);
    ASSERT_EQ(s.status, 0) << near << s.messages();
    const Real xd = targets[0].value, xb = 1.0 - targets[1].value, z = 0.5;
    const Real dtarget = kFeed * (z - xb) / (xd - xb);
    // dD/dx_D = -D/(x_D - x_B), dD/dx_B = -(F - D)/(x_D - x_B); the tolerances in fraction units.
    const Real tol_d = targets[0].tolerance() * xd, tol_b = targets[1].tolerance() * (1.0 - xb);
    const Real band = (dtarget * tol_d + (kFeed - dtarget) * tol_b) / (xd - xb);
    const Real rr = s.list(2241, 1), d = s.list(2241, 2);
    EXPECT_NEAR(d, dtarget, band) << near;
    EXPECT_NEAR(s.total(0), d, 1e-9 * kFeed) << near;
    DesignSolved again(fixed_column(column, rr, d), 1e-8);
    ASSERT_EQ(again.status, 0) << near << again.messages();
    for (const auto& g : targets) {
      const Real q = again.fraction(g.product, g.component);
      EXPECT_LE(std::fabs(std::log(q / g.value)), g.tolerance()) << near << " product " << g.product << ": " << q;
    }
    if (!near) continue;
    EXPECT_LT(rr, 2.0);
    toml::table newton = column;
    newton["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
    DesignSolved n(newton);
    ASSERT_EQ(n.status, 0) << n.messages();
    EXPECT_NEAR(rr, n.list(2241, 1), 0.005 * rr);
  }
}

// 99.999 % benzene overhead needs far more reflux than the bound of 3 allows: the run ends with
// status -9 and the message that a manipulated variable is at its bound; below history level 4
// the message carries the table of the variables, which shows the reflux ratio at its upper bound.
TEST(PurityRoot, UnreachableTargetStopsAtTheBound) {
  toml::table t = load(kOne.file);
  auto* col = t["COLUMN"].as_table();
  (*(*col)["SPEC"].as_array()->get(0)->as_table()).insert_or_assign("VALUE", 0.99999);
  (*(*col)["VARY"].as_array()->get(0)->as_table()).insert_or_assign("UB", 3.0);
  DesignSolved s(t, 0.0, 3);
  EXPECT_EQ(s.status, kdx::kManipulatedOutOfBounds) << s.messages();
  EXPECT_NEAR(s.list(2241, 1), 3.0, 1e-9);
  EXPECT_LT(s.fraction(0, 0), 0.99999);
  const kdx::dms::Message* bound = nullptr;
  for (const auto& m : kdx::dms::messages())
    if (m.routine == "UDL03" && m.number == 5) bound = &m;
  ASSERT_NE(bound, nullptr) << s.messages();
  EXPECT_EQ(bound->level, 2);
  ASSERT_GE(bound->lines.size(), 2u);
  EXPECT_NE(bound->lines[0].find("DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED"), std::string::npos);
  EXPECT_NE(bound->lines[1].find("VARIABLE IS AT ITS BOUND."), std::string::npos);
  std::string table;
  for (const auto& l : bound->lines) table += l + "\n";
  EXPECT_NE(table.find("3.0000         1.0000         3.0000"), std::string::npos) << table;
}

// A smaller column written without ALGORITHM (the standard method is the input language's
// default), a subcooled feed and a 95 % distillate target: it converges with the target met and
// the distillate's benzene the feed's less the bottoms'.
TEST(PurityRoot, ColumnWithoutAlgorithmMeetsItsTarget) {
  const char* text = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
TEMP = "95 C"
PRES = "1.2 atm"
MOLE-FLOW = { BENZENE = "50 kmol/hr", TOLUENE = "50 kmol/hr" }
[COLUMN]
NSTAGE = 10
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "D", STAGE = 1, PHASE = "L" }, { STREAM = "B", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.0
D = "50 kmol/hr"
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.95
COMPS = ["BENZENE"]
STREAMS = ["D"]
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 0.5
UB = 10.0
)";
  DesignSolved s(toml::parse(text));
  EXPECT_EQ(s.I(4), 1);
  ASSERT_EQ(s.status, 0) << s.messages();
  const Target g{0, 0, 0.95};
  const Real q = s.fraction(0, 0);
  // Below 0.95 the set-up's tolerance is 0.005 on the logarithmic error.
  EXPECT_LE(std::fabs(std::log(q / g.value)), 0.005 / g.value) << q;
  const Real benzene_b = s.fraction(1, 0) * s.total(1);
  EXPECT_NEAR(q * s.total(0) + benzene_b, 0.5 * kFeed, 1e-7 * kFeed);
  EXPECT_GT(s.list(2241, 1), 2.0);
}

// A recovery of 98 % of the feed's benzene at 99 % purity fixes the distillate without the
// column: D = r F z / x_D, to the change the two tolerances allow (a tenth of the loss and of the
// impurity, relative to the targets).
TEST(PurityRoot, RecoveryAndPurityGiveTheDistillateOfTheBenzeneBalance) {
  DesignSolved s(with_targets(R"([[COLUMN.SPEC]]
TYPE = "MOLE-RECOV"
VALUE = 0.98
COMPS = ["BENZENE"]
STREAMS = ["DIST"]
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.99
COMPS = ["BENZENE"]
STREAMS = ["DIST"]
)" + std::string(kDistillateVary) + kRefluxVary));
  ASSERT_EQ(s.status, 0) << s.messages();
  const Real r = 0.98, x = 0.99, z = 0.5;
  const Real d = r * kFeed * z / x, band = d * (0.1 * (1.0 - r) / r + 0.1 * (1.0 - x) / x);
  EXPECT_NEAR(s.list(2241, 1), d, band);
  EXPECT_NEAR(s.total(0), s.list(2241, 1), 1e-9 * kFeed);
  const Real recovered = s.fraction(0, 0) * s.total(0) / (z * kFeed);
  EXPECT_LE(std::fabs(std::log(recovered / r)), 0.1 * (1.0 - r) / r) << recovered;
  EXPECT_LE(std::fabs(std::log(s.fraction(0, 0) / x)), 0.1 * (1.0 - x) / x);
}

// A temperature target on the top stage (the total condenser's liquid at 1 atm): the reflux is
// moved until the distillate boils there, which Raoult's law checks from the distillate's
// composition alone, to the target's tolerance of one kelvin (its scale over its weight).
TEST(PurityRoot, TopTemperatureIsTheBubblePointOfTheDistillate) {
  DesignSolved s(with_targets(R"([[COLUMN.SPEC]]
TYPE = "TEMP"
VALUE = "81.5 C"
STAGE = 1
)" + std::string(kRefluxVary)));
  ASSERT_EQ(s.status, 0) << s.messages();
  const auto& mix = kdx::props::current();
  const Real p = 101325.0, xb = s.fraction(0, 0), xt = s.fraction(0, 1);
  auto excess = [&](Real t) { return (xb * mix.psat(0, t) + xt * mix.psat(1, t)) / p - 1.0; };
  Real lo = 340.0, hi = 390.0;
  ASSERT_LT(excess(lo), 0.0);
  ASSERT_GT(excess(hi), 0.0);
  while (hi - lo > 1e-6) {
    const Real mid = 0.5 * (lo + hi);
    (excess(mid) < 0.0 ? lo : hi) = mid;
  }
  EXPECT_NEAR(0.5 * (lo + hi), 273.15 + 81.5, 1.0);
  // The file's reflux of 2.5 makes a purer, colder distillate than the target asks: the reflux
  // comes down, and stays inside its bounds.
  EXPECT_GT(s.list(2241, 1), 1.0);
  EXPECT_LT(s.list(2241, 1), 2.5);
}

// One middle-loop step per outside iteration: with two varied quantities a cycle spends its
// first passes on the base point and on perturbing each variable (once more when the first
// perturbation was badly sized) before its step, and the outside iterations carry the search on
// until both targets are met; no count of passes of the driver's own ends the run early.
TEST(PurityRoot, OneStepPerOutsideIterationStillMeetsBothTargets) {
  DesignSolved s(load(kTwo.file), 0.0, -1, 1);
  ASSERT_EQ(s.status, 0) << s.messages();
  for (const auto& g : kTwo.targets) {
    const Real q = s.fraction(g.product, g.component);
    EXPECT_LE(std::fabs(std::log(q / g.value)), g.tolerance()) << "product " << g.product << ": " << q;
  }
}

// A depropaniser of five light hydrocarbons (Peng-Robinson) asked for 99 % of the propane
// overhead with at most 1 % isobutane in it, varying the reflux ratio and the distillate: the
// two variables differ in size by three decades, and the bounded Gauss-Newton step of the middle
// loop must still find the root of its linear model. Both targets are met to the set-up's
// tolerances (a tenth of the loss for the recovery, a tenth of the target for the small
// fraction) and the propane overhead is the share of the feed's 30 kmol/hr the recovery asks.
TEST(PurityRoot, DepropaniserMeetsARecoveryAndAnImpurityTarget) {
  toml::table t = load("examples/light-hydrocarbons.toml");
  toml::table targets = toml::parse(R"([[COLUMN.SPEC]]
TYPE = "MOLE-RECOV"
VALUE = 0.99
COMPS = ["PROPANE"]
STREAMS = ["C3"]
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.01
COMPS = ["ISOBUTANE"]
STREAMS = ["C3"]
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 0.5
UB = 20.0
[[COLUMN.VARY]]
TYPE = "MOLE-D"
LB = "20 kmol/hr"
UB = "40 kmol/hr"
)");
  auto* col = t["COLUMN"].as_table();
  col->insert_or_assign("SPEC", *targets["COLUMN"]["SPEC"].as_array());
  col->insert_or_assign("VARY", *targets["COLUMN"]["VARY"].as_array());
  DesignSolved s(t);
  ASSERT_EQ(s.status, 0) << s.messages();
  const Real propane = s.fraction(0, 0) * s.total(0), fed = 30.0 / 3600.0;
  EXPECT_LE(std::fabs(std::log(propane / fed / 0.99)), 0.1 * 0.01 / 0.99) << propane / fed;
  EXPECT_LE(std::fabs(std::log(s.fraction(0, 1) / 0.01)), 0.1) << s.fraction(0, 1);
  for (Int k = 1; k <= 2; ++k) {
    EXPECT_GT(s.list(2241, k), s.list(2208, k));
    EXPECT_LT(s.list(2241, k), s.list(2209, k));
  }
}

// The n-butane to n-heptane column's two key recoveries found by the nested middle loop, starting
// from a reflux ratio near three times the answer (0.55). With the default step, a tenth of the
// reflux ratio's range (0.97), a step sized on the flat side of the recovery curve leaps across
// the answer to the lower bound; that step raises the targets' error and is taken back to a fifth
// (it used to be kept, the next step leapt back, every outside iteration, and the run ended
// -100). With the default step and with a smaller one the column meets both recoveries: the
// n-pentane overhead and the n-hexane in the bottoms are 90 % of the 25 and 20 kmol/hr fed, to a
// tenth of the 10 % lost, at the reflux and distillate the Newton method finds (0.548, 64.52
// kmol/hr), to the change those tolerances allow.
TEST(PurityRoot, RecoveriesFromThreeTimesTheRefluxAreMetWithTheDefaultAndASmallerStep) {
  toml::table t = load("tests/cases/columns/butane-heptane-recoveries.toml");
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "STANDARD");
  for (const bool smaller : {false, true}) {
    if (smaller) t["COLUMN"]["VARY"].as_array()->get(0)->as_table()->insert_or_assign("STEP", 0.2);
    DesignSolved s(t);
    ASSERT_EQ(s.status, 0) << smaller << s.messages();
    const Real tolerance = 0.1 * 0.1 / 0.9;
    const Real pentane_over = s.fraction(0, 1) * s.total(0), hexane_under = s.fraction(1, 2) * s.total(1);
    EXPECT_LE(std::fabs(std::log(pentane_over / (25.0 / 3600.0) / 0.9)), tolerance) << pentane_over * 3600.0;
    EXPECT_LE(std::fabs(std::log(hexane_under / (20.0 / 3600.0) / 0.9)), tolerance) << hexane_under * 3600.0;
    EXPECT_NEAR(s.list(2241, 1), 0.548, 0.01) << smaller;
    EXPECT_NEAR(s.list(2241, 2) * 3600.0, 64.52, 0.05) << smaller;
  }
}

// Hexane, heptane and octane held to 1 mol % octane overhead and 2 mol % heptane below (30
// stages), or 1 % and 5 % (20 stages, feed on stage 10), by the reflux ratio and the distillate,
// solved by NEWTON in its nested design loop. The answer lies near the minimum reflux, where the
// Jacobian of the starting point misjudges the column five-fold: each step leapt past the answer
// and was halved back, the one cycle of that loop never refreshed its Jacobian, and every variant
// ended -100. Against physics and an independent method: both products meet their targets, the
// products carry the feed, and STANDARD finds the same reflux ratio and distillate.
TEST(PurityRoot, NestedNewtonNearTheMinimumRefluxMeetsBothTargetsAsStandardDoes) {
  struct Variant {
    int stages, feed;
    Real heptane, rr;
  };
  for (const Variant v : {Variant{30, 15, 0.02, 2.0}, Variant{20, 10, 0.05, 3.0}}) {
    toml::table t = load("tests/cases/columns/hexane-octane-purities.toml");
    auto* col = t["COLUMN"].as_table();
    col->insert_or_assign("NSTAGE", v.stages);
    (*col)["FEEDS"].as_array()->get(0)->as_table()->insert_or_assign("STAGE", v.feed);
    (*col)["PRODUCTS"].as_array()->get(1)->as_table()->insert_or_assign("STAGE", v.stages);
    (*col)["COL-SPECS"].as_table()->insert_or_assign("RR", v.rr);
    (*col)["SPEC"].as_array()->get(1)->as_table()->insert_or_assign("VALUE", v.heptane);
    DesignSolved n(t);
    ASSERT_EQ(n.status, 0) << v.stages << n.messages();
    EXPECT_NEAR(n.fraction(0, 2), 0.01, 1e-5) << v.stages;
    EXPECT_NEAR(n.fraction(1, 1), v.heptane, 1e-4 * v.heptane) << v.stages;
    EXPECT_NEAR(n.total(0) + n.total(1), kFeed, 1e-9 * kFeed) << v.stages;
    EXPECT_NEAR(n.total(0), n.list(2241, 2), 1e-9 * kFeed) << v.stages;
    col->insert_or_assign("ALGORITHM", "STANDARD");
    col->erase("DSMETH");
    DesignSolved s(t);
    ASSERT_EQ(s.status, 0) << v.stages << s.messages();
    EXPECT_NEAR(n.list(2241, 1), s.list(2241, 1), 0.005 * s.list(2241, 1)) << v.stages;
    EXPECT_NEAR(n.list(2241, 2), s.list(2241, 2), 0.002 * s.list(2241, 2)) << v.stages;
  }
}

// A second, benzene-rich feed whose flow the design loop moves until the bottoms carry 5 mol %
// benzene, beside a distillate held at half the feeds' mass (MASS-D:F 0.5) and reflux ratio 3.
// Against physics: the distillate's mass is half the mass of both feeds as they end (the streams
// the run reports), the bottoms meet their target, every component fed leaves in the products,
// and the report's mass D:F is the ratio given. The inside-out, sum-rates and Newton methods find
// one feed flow. (The Newton system once held the distillate at half the feed the run began with:
// 0.535 of the final feed, status 0; the inside-out results divided by that first feed too.)
toml::table varied_feed_mass_ratio(const char* algorithm) {
  toml::table t = load("examples/benzene-toluene.toml");
  t["STREAMS"].as_table()->insert_or_assign(
      "FEED2", toml::table{{"VFRAC", 0.0}, {"PRES", "1.2 atm"}, {"TOTAL-FLOW", "40 kmol/hr"},
                           {"MOLE-FRAC", toml::table{{"BENZENE", 0.9}, {"TOLUENE", 0.1}}}});
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("FEEDS", toml::array{toml::table{{"STREAM", "FEED"}, {"STAGE", 8}},
                                            toml::table{{"STREAM", "FEED2"}, {"STAGE", 5}}});
  col.insert_or_assign("COL-SPECS", toml::table{{"RR", 3.0}, {"MASS-D:F", 0.5}});
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.05},
                                                       {"COMPS", toml::array{"BENZENE"}},
                                                       {"STREAMS", toml::array{"BTMS"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "FEED-FLOW"}, {"STREAM", "FEED2"},
                                                       {"LB", "10 kmol/hr"}, {"UB", "200 kmol/hr"}}});
  return t;
}

// NONIDEAL holding the bottoms of an ethanol-water column with a partial condenser to 0.05 mol %
// ethanol by the distillate rate. Its continuation solve fails on some passes and reports its step
// limit to the design loop, which scales its perturbations by it: with the limit left missing
// (the integer missing marker, a huge negative count) the loop's step factor turned negative, its
// perturbations shrank to nothing and the run ended -100 with the bottoms at 4e-8. Against an
// independent method: the Newton column at the distillate found holds the bottoms at the target
// (it needs more than its default Newton iterations: the bottoms answer to the distillate so
// steeply that the plain column is nearly singular there).
TEST(PurityRoot, NonidealWhoseContinuationFailsStillMovesItsDistillateToTheTarget) {
  toml::table t = load("tests/cases/columns/ethanol-water-bottoms-purity.toml");
  DesignSolved s(t);
  ASSERT_EQ(s.status, 0) << s.messages();
  EXPECT_EQ(s.I(12), 30);
  EXPECT_NEAR(s.fraction(2, 0), 5e-4, 1e-3 * 5e-4);
  const Real d = s.list(2241, 1);
  EXPECT_NEAR(s.total(0) + s.total(1), d, 1e-9 * kFeed);
  auto* col = t["COLUMN"].as_table();
  col->erase("SPEC");
  col->erase("VARY");
  col->insert_or_assign("ALGORITHM", "NEWTON");
  col->insert_or_assign("MAXIL", 60);
  (*col)["COL-SPECS"].as_table()->insert_or_assign("D", d);
  DesignSolved n(t);
  ASSERT_EQ(n.status, 0) << n.messages();
  EXPECT_NEAR(n.fraction(2, 0), 5e-4, 0.02 * 5e-4);
}

// A purity target without a manipulated variable is ignored by the set-up ("SKW=SPEC IGNORED."):
// the column is the plain column of its reflux ratio and distillate rate, and the end-of-run
// check does not hold it to the target it never solved for (it ended -61, "DESIGN SPECIFICATION
// 1 MISSED BY" 1e301, the missing calculated value; SUM-RATES -100).
TEST(PurityRoot, TargetWithoutAVariableIsIgnoredAndTheColumnConverges) {
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    toml::table t = load("examples/benzene-toluene-purity.toml");
    t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
    t["COLUMN"].as_table()->erase("VARY");
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    EXPECT_EQ(r.status, 0) << algorithm << r.messages;
    EXPECT_NE(r.messages.find("SKW=SPEC IGNORED."), std::string::npos) << algorithm << r.messages;
    EXPECT_EQ(r.messages.find("FINAL CHECK FAILED"), std::string::npos) << algorithm << r.messages;
  }
}

TEST(FeedRatioRun, AVariedFeedKeepsTheMassDistillateToFeedRatio) {
  const char* algorithms[] = {"STANDARD", "SUM-RATES", "NEWTON"};
  Real found[3] = {};
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(algorithms[a]);
    kdx::test::HostRun r;
    kdx::test::run_column(varied_feed_mass_ratio(algorithms[a]), r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp;
    const auto mass = [&](Int h) {
      const kdx::test::StreamFlow s = kdx::test::read_stream(h, nc);
      return s.total * kdx::dms::plex(SHS_LOCATS(&h) + nc + 8).r;
    };
    const Real fed = mass(r.b.inlets[0]) + mass(r.b.inlets[1]);
    EXPECT_NEAR(mass(r.b.outlets[0]) / fed, 0.5, 1e-6);
    const auto f1 = kdx::test::read_stream(r.b.inlets[0], nc), f2 = kdx::test::read_stream(r.b.inlets[1], nc);
    const auto d = kdx::test::read_stream(r.b.outlets[0], nc), b = kdx::test::read_stream(r.b.outlets[1], nc);
    EXPECT_NEAR(b.comp[0] / b.total, 0.05, 1e-6);
    for (size_t i = 0; i < size_t(nc); ++i)
      EXPECT_NEAR(d.comp[i] + b.comp[i], f1.comp[i] + f2.comp[i], 1e-9 * (f1.total + f2.total)) << i;
    found[a] = f2.total * 3600.0;
    EXPECT_GT(found[a], 11.0);  // moved off the 40 kmol/hr given, inside the bounds
    EXPECT_LT(found[a], 39.0);
    EXPECT_NEAR(r.b.realv[size_t(270 - 1)], 0.5, 1e-6);
  }
  EXPECT_NEAR(found[1], found[0], 1e-4 * found[0]);
  EXPECT_NEAR(found[2], found[0], 1e-4 * found[0]);
}

// A property specification in the two-phase Newton system, its scale not given: the distillate
// of the benzene-toluene splitter held at a mean molecular weight of 79.5 kg/kmol by moving the
// reflux ratio, solved simultaneously. Against physics: the distillate's molecular weight from its
// component flows and the components' own weights is the target; the products close the
// component balances.
TEST(PropertySpecRun, TheNewtonColumnMeetsAPropertyTargetWithoutAGivenScale) {
  auto table = toml::parse_file(kSource + "/examples/benzene-toluene.toml");
  table.insert_or_assign("PROP-SETS", toml::table{{"MWL", toml::table{{"PROPERTY", "MW"}, {"PHASE", "L"}}}});
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "NEWTON");
  col.insert_or_assign("DSMETH", "SIMULT");
  constexpr Real kTarget = 79.5;
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "PROP"}, {"VALUE", kTarget}, {"PROP-SET", "MWL"},
                                                       {"STREAMS", toml::array{"DIST"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 10.0}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-9);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  const auto f = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto d = kdx::test::read_stream(r.b.outlets[0], nc), b = kdx::test::read_stream(r.b.outlets[1], nc);
  const auto& mix = kdx::props::current();
  Real mass = 0.0;
  for (Int i = 1; i <= nc; ++i) mass += d.comp[size_t(i - 1)] * mix.mw(int(i - 1));
  EXPECT_NEAR(mass / d.total, kTarget, 1e-6 * kTarget);
  for (size_t i = 0; i < size_t(nc); ++i) EXPECT_NEAR(d.comp[i] + b.comp[i], f.comp[i], 1e-9 * f.total) << i;
}


// A solvent flow varied for a distillate impurity: benzene taking acetone past its maximum-boiling
// azeotrope with chloroform (tests/cases/columns/acetone-chloroform-benzene.toml). NEWTON meets the
// target both with the specification solved in the column (whose second solve stalled while the
// rigorous re-initialisation balanced the components with the iterate's own y / x) and nested.
// Against physics and another method: the distillate's chloroform is the target, the solvent-free
// distillate is past the azeotrope's 34 mol % acetone, every component fed leaves in the
// products, and STANDARD finds the same flow.
TEST(SolventFlowRun, NewtonSimultaneousAndNestedMeetTheTargetAtStandardsFlow) {
  auto table = toml::parse_file(kSource + "/tests/cases/columns/acetone-chloroform-benzene.toml");
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "STANDARD");
  kdx::test::HostRun standard;
  kdx::test::run_column(table, standard);
  ASSERT_EQ(standard.status, 0) << standard.messages;
  const Real flow = kdx::test::read_stream(standard.b.inlets[0], standard.b.ncomp).total;
  EXPECT_GT(flow, 250.0 / 3600.0);
  for (const char* dsmeth : {"SIMULT", "NESTED"}) {
    col.insert_or_assign("ALGORITHM", "NEWTON");
    col.insert_or_assign("DSMETH", dsmeth);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    ASSERT_EQ(r.status, 0) << dsmeth << r.messages;
    const Int nc = r.b.ncomp;
    const auto solv = kdx::test::read_stream(r.b.inlets[0], nc), feed = kdx::test::read_stream(r.b.inlets[1], nc);
    const auto d = kdx::test::read_stream(r.b.outlets[0], nc), b = kdx::test::read_stream(r.b.outlets[1], nc);
    EXPECT_NEAR(d.comp[1] / d.total, 5e-4, 5e-7) << dsmeth;
    EXPECT_GT(d.comp[0] / (d.comp[0] + d.comp[1]), 0.99) << dsmeth;
    for (size_t i = 0; i < size_t(nc); ++i)
      EXPECT_NEAR(d.comp[i] + b.comp[i], solv.comp[i] + feed.comp[i], 1e-7 * (solv.total + feed.total))
          << dsmeth << " " << i;
    EXPECT_NEAR(solv.total, flow, 2e-3 * flow) << dsmeth;
  }
}

// A stabiliser's bottoms ratio of n-butane to isopentane held by its reflux ratio
// (tests/cases/columns/stabiliser-bottoms-ratio.toml). Solved with the column, NEWTON's second
// solve uses all its iterations creeping, and the failure names the nested loop beside MAXIL;
// nested, the bottoms hold the ratio, every component fed leaves in the four products, and
// STANDARD finds the same products.
TEST(NestedNewtonRun, AStalledSolveOutOfIterationsAlsoNamesTheNestedLoop) {
  auto table = toml::parse_file(kSource + "/tests/cases/columns/stabiliser-bottoms-ratio.toml");
  kdx::test::HostRun simult;
  kdx::test::run_column(table, simult);
  EXPECT_LT(simult.status, 0);
  EXPECT_NE(simult.messages.find("TRY A LARGER MAXIL."), std::string::npos) << simult.messages;
  EXPECT_NE(simult.messages.find("SPECIFICATIONS DID NOT: TRY DSMETH = \"NESTED\"."), std::string::npos)
      << simult.messages;
  auto& col = *table["COLUMN"].as_table();
  std::vector<std::vector<kdx::test::StreamFlow>> products;
  for (const char* alg : {"NEWTON", "STANDARD"}) {
    col.insert_or_assign("ALGORITHM", alg);
    col.insert_or_assign("DSMETH", "NESTED");
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    ASSERT_EQ(r.status, 0) << alg << r.messages;
    const Int nc = r.b.ncomp;
    std::vector<kdx::test::StreamFlow> out;
    for (size_t k = 0; k < 4; ++k) out.push_back(kdx::test::read_stream(r.b.outlets[k], nc));
    constexpr size_t kButane = 4, kIsopentane = 5;
    EXPECT_NEAR(out[3].comp[kButane] / out[3].comp[kIsopentane], 0.1, 1e-4) << alg;
    const auto f1 = kdx::test::read_stream(r.b.inlets[0], nc), f2 = kdx::test::read_stream(r.b.inlets[1], nc);
    for (size_t i = 0; i < size_t(nc); ++i) {
      Real made = 0;
      for (const auto& p : out) made += p.comp[i];
      EXPECT_NEAR(made, f1.comp[i] + f2.comp[i], 1e-7 * (f1.total + f2.total)) << alg << " component " << i;
    }
    products.push_back(out);
  }
  for (size_t k = 0; k < 4; ++k)
    for (size_t i = 0; i < products[0][k].comp.size(); ++i)
      EXPECT_NEAR(products[0][k].comp[i], products[1][k].comp[i], 2e-4 * products[1][k].total) << k << " " << i;
}

// Isopropanol-water towards its azeotrope under NEWTON's nested loop
// (tests/cases/columns/isopropanol-water.toml). From a reflux ratio three times the answer's the
// loop runs out of column solves, each converged, and the failure says so and what to do; started
// nearer, it meets both targets, and the distillate is the one the overall balance gives for the
// two target compositions.
TEST(NestedNewtonRun, ALoopThatRunsOutOfSolvesSaysSoAndANearerStartMeetsTheTargets) {
  auto table = toml::parse_file(kSource + "/tests/cases/columns/isopropanol-water.toml");
  kdx::test::HostRun far;
  kdx::test::run_column(table, far);
  EXPECT_EQ(far.status, kdx::kNotConverged);
  EXPECT_NE(far.messages.find("(MIDDLE LOOP)"), std::string::npos) << far.messages;
  EXPECT_NE(far.messages.find("VARIABLES NEARER THEIR ANSWER"), std::string::npos) << far.messages;
  auto& specs = *table["COLUMN"]["COL-SPECS"].as_table();
  specs.insert_or_assign("RR", 0.7);
  specs.insert_or_assign("D", "15.1 kmol/hr");
  kdx::test::HostRun near;
  kdx::test::run_column(table, near);
  ASSERT_EQ(near.status, 0) << near.messages;
  const Int nc = near.b.ncomp;
  const auto feed = kdx::test::read_stream(near.b.inlets[0], nc);
  const auto d = kdx::test::read_stream(near.b.outlets[0], nc), b = kdx::test::read_stream(near.b.outlets[1], nc);
  EXPECT_NEAR(d.comp[0] / d.total, 0.66, 1e-4);
  EXPECT_NEAR(b.comp[0] / b.total, 5e-4, 5e-6);
  const Real z = feed.comp[0] / feed.total;
  EXPECT_NEAR(d.total, feed.total * (z - 5e-4) / (0.66 - 5e-4), 2e-3 * d.total);
  EXPECT_NEAR(d.comp[0] + b.comp[0], feed.comp[0], 1e-8 * feed.total);
}

// Luyben's acetone-methanol extractive column (tests/cases/columns/acetone-methanol-water-luyben.toml),
// the water solvent's flow moved for 100 ppm methanol in the distillate. NEWTON's first solve at
// the given flow took some 51 iterations from a start with one liquid on every stage, the solver stopping early on the way several times:
// those stops used up the driver's cap of solves repeated at once, and the converged second,
// simultaneous solve was left unjudged (-100 with no message). Against physics and another
// method: the distillate meets its target, every component fed leaves in the products, and
// STANDARD's nested loop finds the same flow. At the default MAXIL the first solve, started from
// the products' split, converges as well, to the same flow.
TEST(SolventFlowRun, ALongFirstNewtonSolveStillEndsInTheSimultaneousSolve) {
  auto table = toml::parse_file(kSource + "/tests/cases/columns/acetone-methanol-water-luyben.toml");
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 1e-4},
                                                       {"COMPS", toml::array{"METHANOL"}},
                                                       {"STREAMS", toml::array{"ACET"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "FEED-FLOW"}, {"STREAM", "SOLVENT"},
                                                       {"LB", "600 kmol/hr"}, {"UB", "3000 kmol/hr"},
                                                       {"STEP", "100 kmol/hr"}}});
  kdx::test::HostRun newton;
  kdx::test::run_column(table, newton);
  ASSERT_EQ(newton.status, 0) << newton.messages;
  const Int nc = newton.b.ncomp;
  const auto solv = kdx::test::read_stream(newton.b.inlets[0], nc), feed = kdx::test::read_stream(newton.b.inlets[1], nc);
  const auto d = kdx::test::read_stream(newton.b.outlets[0], nc), b = kdx::test::read_stream(newton.b.outlets[1], nc);
  EXPECT_NEAR(d.comp[1] / d.total, 1e-4, 1e-7);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(d.comp[i] + b.comp[i], solv.comp[i] + feed.comp[i], 1e-9 * (solv.total + feed.total)) << i;
  col.insert_or_assign("ALGORITHM", "STANDARD");
  kdx::test::HostRun standard;
  kdx::test::run_column(table, standard);
  ASSERT_EQ(standard.status, 0) << standard.messages;
  EXPECT_NEAR(solv.total, kdx::test::read_stream(standard.b.inlets[0], nc).total, 1e-3 * solv.total);
  col.insert_or_assign("ALGORITHM", "NEWTON");
  col.erase("MAXIL");
  kdx::test::HostRun cut;
  kdx::test::run_column(table, cut);
  ASSERT_EQ(cut.status, 0) << cut.messages;
  EXPECT_EQ(cut.messages.find("AT ITS BOUND"), std::string::npos) << cut.messages;
  EXPECT_NEAR(kdx::test::read_stream(cut.b.inlets[0], nc).total, solv.total, 1e-3 * solv.total);
  const auto dc = kdx::test::read_stream(cut.b.outlets[0], nc);
  EXPECT_NEAR(dc.comp[1] / dc.total, 1e-4, 1e-7);
}

// The three-phase water-butanol column (examples/water-butanol.toml) under 3P-NEWTON with a
// nested loop moving the feed for 20 mol % methanol in the distillate, its start held to one pass
// and its solves to two iterations, so that the first solve fails. The middle loop stepped back
// from a base point it did not have yet: the feed went to no flow (fractions undefined), the
// column dried up, -10, and the warning blamed a variable at its bound. The feed now stays where
// it was, the loop goes on from there and the run ends at its MAXOL (-100), its feed inside the
// bounds and every component fed leaving in the products.
TEST(FeedFlowRun, AFailedFirstThreePhaseNewtonSolveLeavesTheVariedFeedWhereItWas) {
  auto table = toml::parse_file(kSource + "/examples/water-butanol.toml");
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("DSMETH", "NESTED");
  col.insert_or_assign("MAX-INIT-PASSES", 1);
  col.insert_or_assign("MAXIL", 1);
  col.insert_or_assign("MAXOL", 2);
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.2},
                                                       {"COMPS", toml::array{"METHANOL"}},
                                                       {"STREAMS", toml::array{"DIST"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "FEED-FLOW"}, {"STREAM", "FEED"},
                                                       {"LB", "50 kmol/hr"}, {"UB", "200 kmol/hr"}}});
  kdx::test::HostRun run;
  kdx::test::run_column(table, run);
  EXPECT_EQ(run.status, kdx::kNotConverged) << run.messages;
  EXPECT_EQ(run.messages.find("AT ITS BOUND"), std::string::npos) << run.messages;
  EXPECT_EQ(run.messages.find("DRIED UP"), std::string::npos) << run.messages;
  const Int nc = run.b.ncomp;
  const auto feed = kdx::test::read_stream(run.b.inlets[0], nc);
  const auto d = kdx::test::read_stream(run.b.outlets[0], nc), b = kdx::test::read_stream(run.b.outlets[1], nc);
  EXPECT_GT(feed.total, 50.0 / 3600.0);
  EXPECT_LT(feed.total, 200.0 / 3600.0);
  EXPECT_NEAR(feed.comp[2] / feed.total, 0.05, 1e-12);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(d.comp[i] + b.comp[i], feed.comp[i], 1e-6 * feed.total) << i;
}

}  // namespace
