// A methanol-water stripper (NRTL, NEWTON) with sodium and chloride ions as components:
// - with the ions listed at zero fraction the column is the ion-free one, and every stage sits at
//   the bubble point of its liquid worked out here with the ion-free water-methanol model;
// - with a 1 mol/kg brine feed, started with and without temperature estimates, every stage sits
//   at the bubble point of its liquid under the property method at the reported T, P and x, and
//   the salt raises the bottoms' boiling point by what the ebullioscopic law gives for its
//   molality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/props/ions.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/reactive_profiles.h"
#include "src/shared/block_status.h"

using kdx::Int;
using kdx::Real;

namespace {

// The brine example's text with each `from` replaced by its `to` (a missing one fails the test).
std::string brine_example_with(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::ifstream file(std::string(KDX_SOURCE_DIR) + "/examples/brine-salt-stripper.toml");
  std::stringstream whole;
  whole << file.rdbuf();
  std::string text = whole.str();
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the example: " << from;
      continue;
    }
    text.replace(at, from.size(), to);
  }
  return text;
}

// The stripper with the given component list, feed fractions and extra column lines.
toml::table ionic_column_input(const std::string& comps, const std::string& frac, const std::string& extra = "",
                               const std::string& distillate = "165 kmol/hr",
                               const std::string& algorithm = "ALGORITHM = \"NEWTON\"") {
  return toml::parse(std::string(R"K(
COMPONENTS = [)K") + comps + R"K(]
PROPERTIES = "NRTL"
[STREAMS.RICH]
TEMP = "60 C"
PRES = "1.5 atm"
TOTAL-FLOW = "1000 kmol/hr"
MOLE-FRAC = { )K" + frac + R"K( }
[COLUMN]
ID = "MEOH"
NSTAGE = 16
)K" + algorithm + R"K(
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "RICH", STAGE = 7 }]
PRODUCTS = [{ STREAM = "MEOH", STAGE = 1, PHASE = "L" }, { STREAM = "WATER", STAGE = 16, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1.1 atm" }]
DP-COL = "0.15 atm"
)K" + extra + R"K(
[COLUMN.COL-SPECS]
RR = 1.5
D = ")K" + distillate + R"K("
)K");
}

kdx::props::Mixture ionic_column_mixture(const std::vector<std::string>& names) {
  kdx::props::Mixture m;
  std::string err;
  EXPECT_EQ(kdx::props::load(names, "NRTL", m, err), kdx::props::kOk) << err;
  return m;
}

// The ln of the NaCl ion activity product of the brine column's bottom liquid on molalities (the
// basis of the salt tables' law), from the activity model apart from the column's rows, at the
// bottom's temperature `t`; NaN where the model cannot evaluate it.
Real brine_bottom_ln_iap(const kdx::test::ReactiveProfiles& r, Real& t) {
  const Int n = r.n;
  const auto& x = r.x[size_t(n - 1)];
  const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-"});
  const auto laws = kdx::props::salt_laws(mix);
  t = r.T[size_t(n - 1)];
  std::vector<double> si;
  if (laws.size() != 1u || !kdx::props::saturation(mix, laws, t, std::vector<double>(x.begin(), x.begin() + 4), si))
    return std::numeric_limits<Real>::quiet_NaN();
  return si[0] + laws[0].lnk(t);
}

// sum x K - 1 of liquid x at T, P, K from the mixture's liquid (vapour ideal gas) alone.
Real ionic_column_bubble_sum(const kdx::props::Mixture& m, const std::vector<Real>& x, Real T, Real P) {
  std::vector<Real> lp(x.size());
  if (m.lnphi(kdx::props::Phase::Liquid, T, P, x, lp) != kdx::props::kOk) return NAN;
  Real s = 0;
  for (size_t i = 0; i < x.size(); ++i) s += x[i] * std::exp(lp[i]);
  return s - 1;
}

// The bubble temperature of liquid x at P by bisection between 300 and 450 K.
Real ionic_column_bubble_t(const kdx::props::Mixture& m, const std::vector<Real>& x, Real P) {
  Real lo = 300, hi = 450;
  for (int it = 0; it < 100; ++it) {
    const Real mid = 0.5 * (lo + hi);
    (ionic_column_bubble_sum(m, x, mid, P) > 0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// The first two entries of x (water and methanol), renormalised.
std::vector<Real> ionic_column_salt_free(const std::vector<Real>& x) {
  const Real s = x[0] + x[1];
  return {x[0] / s, x[1] / s};
}

// The run's JSON document: the run must have ended 0, its audit passed.
void ionic_audited_json(const kdx::test::ReactiveProfiles& r, kdx::test::Json& doc) {
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  EXPECT_TRUE(doc["audit"]["passed"].b) << r.json;
}

// The lines of stage n in the report's last solids profile.
std::vector<std::string> ionic_solids_rows(const std::vector<std::string>& report, kdx::Int n) {
  std::vector<std::string> rows;
  bool in_table = false;
  const std::string label = std::string(7 - std::to_string(n).size(), ' ') + std::to_string(n);
  for (const auto& line : report) {
    if (line.find("**** SOLIDS PROFILE ****") != std::string::npos) in_table = true, rows.clear();
    else if (in_table && line.find("****") != std::string::npos) in_table = false;
    else if (in_table && line.size() > 7 && line.compare(0, 7, label) == 0)
      rows.push_back(line);
  }
  return rows;
}

}  // namespace

TEST(IonicColumn, IonsListedAtZeroFractionLeaveTheColumnAsWithoutThem) {
  const auto plain = kdx::test::solve_reactive(
      ionic_column_input(R"("WATER", "METHANOL")", "WATER = 0.835, METHANOL = 0.165"));
  const auto ions = kdx::test::solve_reactive(ionic_column_input(
      R"("WATER", "METHANOL", "NA+", "CL-")", R"(WATER = 0.835, METHANOL = 0.165, "NA+" = 0.0, "CL-" = 0.0)"));
  ASSERT_EQ(plain.status, 0) << plain.messages;
  ASSERT_EQ(ions.status, 0) << ions.messages;
  ASSERT_EQ(ions.n, plain.n);
  ASSERT_GE(ions.nc, 2);
  const auto mix = ionic_column_mixture({"WATER", "METHANOL"});
  for (Int j = 1; j <= ions.n; ++j) {
    const auto& x = ions.x[size_t(j - 1)];
    for (Int i = 3; i <= ions.nc; ++i) EXPECT_LT(x[size_t(i - 1)], 1e-30) << "stage " << j;
    const Real tb = ionic_column_bubble_t(mix, ionic_column_salt_free(x), ions.P[size_t(j - 1)]);
    EXPECT_NEAR(ions.T[size_t(j - 1)], tb, 1e-3) << "stage " << j;
    EXPECT_NEAR(ions.T[size_t(j - 1)], plain.T[size_t(j - 1)], 1e-5) << "stage " << j;
    EXPECT_NEAR(x[1], plain.x[size_t(j - 1)][1], 1e-7) << "stage " << j;
  }
  // Methanol leaves overhead: the top is near methanol's boiling point, the bottom near water's.
  EXPECT_LT(ions.T[0], 345.0);
  EXPECT_GT(ions.T[size_t(ions.n - 1)], 373.0);
}

TEST(IonicColumn, BrineFeedStagesSitAtTheirBubblePointsAndTheSaltRaisesTheBottoms) {
  // About 1 mol/kg of sodium chloride in the feed's water, started from its own feed flash and
  // from given temperatures: both must reach the one column.
  const std::string comps = R"("WATER", "METHANOL", "NA+", "CL-")";
  const std::string feed = R"(WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015)";
  const auto s = kdx::test::solve_reactive(ionic_column_input(comps, feed));
  const auto est = kdx::test::solve_reactive(
      ionic_column_input(comps, feed, R"(T-EST = [{ STAGE = 1, TEMP = "68 C" }, { STAGE = 16, TEMP = "105 C" }])"));
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(est.status, 0) << est.messages;
  ASSERT_EQ(s.nc, 4);
  ASSERT_EQ(est.n, s.n);
  for (Int j = 1; j <= s.n; ++j) {
    EXPECT_NEAR(s.T[size_t(j - 1)], est.T[size_t(j - 1)], 1e-5) << "stage " << j;
    EXPECT_NEAR(s.x[size_t(j - 1)][2], est.x[size_t(j - 1)][2], 1e-8) << "stage " << j;
  }
  const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-"});
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    EXPECT_NEAR(ionic_column_bubble_sum(mix, x, s.T[size_t(j - 1)], s.P[size_t(j - 1)]), 0.0, 1e-6) << "stage " << j;
    // The ions stay below the feed (their K near 1e-8 carries traces up) and balance in charge.
    if (j < 7) {
      EXPECT_LT(x[2] + x[3], 1e-8) << "stage " << j;
    }
    EXPECT_NEAR(x[2], x[3], 1e-9) << "stage " << j;
  }
  // The bottoms against its salt-free liquid: dT = Kb nu m phi, Kb = R Tb^2 MW_w / (1000 dHvap)
  // of water (0.51 K kg/mol at 1 atm, 0.54 at the column's 1.27 bar), nu = 2, phi of NaCl 0.93.
  const auto& xb = s.x[size_t(s.n - 1)];
  const Real molality = xb[2] / (xb[0] * 18.015 / 1000.0);
  const Real rise = s.T[size_t(s.n - 1)] -
                    ionic_column_bubble_t(ionic_column_mixture({"WATER", "METHANOL"}), ionic_column_salt_free(xb),
                                          s.P[size_t(s.n - 1)]);
  EXPECT_GT(molality, 0.9);
  EXPECT_NEAR(rise, 0.54 * 2 * molality * 0.93, 0.15) << "molality " << molality;
}

// The brine stripper driven to boil off most of the water with the methanol: its bottoms
// concentrate the salt by the balance (15 kmol/h of NaCl in what water is left). Below NaCl's
// solubility (about 6.7 mol/kg at the reboiler's 105-110 C) the column stands, its bottoms
// below the solubility product; past it the liquid would have to drop salt the column has no
// solid phase for, and the run must fail saying so, not report the supersaturated brine; under
// 3P-NEWTON and 3-PHASE too (their liquid one, labelled the second), which once ended 0 on it.
TEST(IonicColumn, BrineBoiledPastItsSaltsSolubilityFailsNamingTheSalt) {
  const std::string comps = R"("WATER", "METHANOL", "NA+", "CL-")";
  const std::string feed = R"(WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015)";
  const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-"});
  const auto laws = kdx::props::salt_laws(mix);
  ASSERT_EQ(laws.size(), 1u);
  auto molality = [](const std::vector<Real>& x) { return x[2] / (x[0] * 18.015 / 1000.0); };

  const auto ok = kdx::test::solve_reactive(ionic_column_input(comps, feed, "", "800 kmol/hr"));
  ASSERT_EQ(ok.status, 0) << ok.messages;
  const auto& xb = ok.x[size_t(ok.n - 1)];
  // 200 kmol/h of bottoms hold the feed's 30 kmol/h of ions and about 170 of water.
  EXPECT_NEAR(ok.products[1].comp[2], 15.0 / 3600.0, 1e-9);
  EXPECT_NEAR(molality(xb), 15.0 / (170.0 * 18.015e-3), 0.3);
  std::vector<Real> si;
  ASSERT_TRUE(kdx::props::saturation(mix, laws, ok.T[size_t(ok.n - 1)], xb, si));
  EXPECT_LT(si[0], -0.1) << "bottoms at " << molality(xb) << " mol/kg";

  const std::string three = "\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 16 }]";
  for (const std::string& algorithm : {std::string("ALGORITHM = \"NEWTON\""), "ALGORITHM = \"3P-NEWTON\"" + three,
                                      "ALGORITHM = \"3-PHASE\"" + three}) {
    const auto past = kdx::test::solve_reactive(ionic_column_input(comps, feed, "", "860 kmol/hr", algorithm));
    EXPECT_NE(past.status, 0) << algorithm;
    EXPECT_NE(past.messages.find("THE LIQUID OF STAGE  16 IS SUPERSATURATED IN NACL(S)"), std::string::npos)
        << algorithm << past.messages;
  }
}

// A salt or a dissociation of a reactions paragraph over the column's ions is a relation the
// answer must meet. Here the salt's solubility product (ln K = -5, about 0.08 mol/kg) lies far
// below the brine's 1 mol/kg, which the column without it carries at status 0: the stages would
// have to precipitate NaCl, and since the column carries no solid the run stops saying so rather
// than leaving the salt out. Ions as components are the true-species approach, so the input
// check takes the paragraph (it no longer calls the approach apparent).
// A salt over the column's ions puts its solid on the column list behind the column components
// (NACL(S), number 5: NCTOT = NC + 1, the one substream lists one solid); with 300 kmol/h of
// bottoms every stage stays below the paragraph's solubility product and no solid forms. A
// dissociation of the solid over the column's ions is the same salt's law, and the same column.
TEST(IonicColumn, SaltsOverTheColumnsIonsJoinTheColumnAsDoDissociationsOfTheirSolid) {
  const std::string comps = R"C("WATER", "METHANOL", "NA+", "CL-", "NACL(S)")C";
  const std::string feed = R"(WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015)";
  auto paragraph = [](const std::string& sentence) {
    return "REAC-STAGES = [{ STAGE1 = 7, STAGE2 = 16, REACTIONS = \"BRINE\" }]\n[REACTIONS.BRINE]\n" + sentence +
           " = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = -5.0 }]\n";
  };
  kdx::test::HostRun r;
  kdx::test::run_column(ionic_column_input(comps, feed, paragraph("SALT"), "700 kmol/hr"), r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("APPARENT"), std::string::npos) << r.messages;
  const Int nc = r.I(103), n = r.nstg();
  EXPECT_EQ(nc, 4);
  EXPECT_EQ(r.I(1176), 1);
  EXPECT_EQ(r.I(1175), nc + 1);
  EXPECT_EQ(r.I(r.I(116) + nc), 5);  // the solid follows the column components
  EXPECT_EQ(r.I(r.I(889)), 1);
  // INTV words of the liquid composition profile and of the stage solids.
  constexpr int kX = 123, kSolids = 882;
  for (Int j = 7; j <= n; ++j) {
    EXPECT_LT(std::log(r.comp(kX, 3, j) * r.comp(kX, 4, j)), -5.0) << j;
    EXPECT_LT(std::fabs(r.stage(kSolids, 2 * j)), 1e-15) << j;
  }

  kdx::test::HostRun d;
  kdx::test::run_column(ionic_column_input(comps, feed, paragraph("DISSOCIATE"), "700 kmol/hr"), d, 1e-8);
  ASSERT_EQ(d.status, 0) << d.messages;
  EXPECT_EQ(d.I(1176), 1);
  EXPECT_EQ(d.I(d.I(116) + nc), 5);
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(d.comp(kX, i, j), r.comp(kX, i, j), 1e-10) << i << " " << j;
}

// Boiled down to 140 kmol/h of bottoms, the brine would pass the paragraph's solubility product
// (x(NA+) x(CL-) = exp(-5) on mole fractions, about 0.082 of each ion) on the reboiler stage
// alone: there the solve precipitates the salt and leaves the liquid saturated, every stage above
// stays below saturation without solid, and the bottoms carry the solid. The feed's sodium and
// chloride leave in the bottoms' liquid and solid, the stage generation records the ions going
// into the solid, and the column's energy balance closes with the solid's enthalpy.
TEST(IonicColumn, BrinePastTheParagraphsSolubilityPrecipitatesOnTheReboilerStage) {
  const std::string comps = R"C("WATER", "METHANOL", "NA+", "CL-", "NACL(S)")C";
  const std::string feed = R"(WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015)";
  const std::string salt =
      "REAC-STAGES = [{ STAGE1 = 7, STAGE2 = 16, REACTIONS = \"BRINE\" }]\n[REACTIONS.BRINE]\n"
      "SALT = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = -5.0 }]\n";
  const auto r = kdx::test::solve_reactive(ionic_column_input(comps, feed, salt, "860 kmol/hr"));
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.n;
  ASSERT_EQ(n, 16);
  auto x = [&](Int i, Int j) { return r.x[size_t(j - 1)][size_t(i - 1)]; };
  for (Int j = 7; j < n; ++j) EXPECT_LT(std::log(x(3, j) * x(4, j)), -5.1) << j;
  EXPECT_NEAR(x(3, n), x(4, n), 1e-12);
  EXPECT_NEAR(std::log(x(3, n) * x(4, n)), -5.0, 1e-6);
  // The bottoms: the stage's liquid and the solid.
  const auto& b = r.products[1];
  const auto& d = r.products[0];
  const Real solid = b.comp[4];
  EXPECT_GT(solid, 0.0);
  EXPECT_NEAR(b.comp[2], r.L[size_t(n - 1)] * x(3, n), 1e-12);
  for (Int i : {3, 4}) {
    EXPECT_NEAR(b.comp[size_t(i - 1)] + solid + d.comp[size_t(i - 1)], 15.0 / 3600.0, 1e-12) << i;
    EXPECT_NEAR(r.gen[size_t(n - 1)][size_t(i - 1)], -solid, 1e-12) << i;
  }
  EXPECT_NEAR(r.gen[size_t(n - 1)][4], solid, 1e-12);
  for (Int j = 1; j < n; ++j) EXPECT_NEAR(r.gen[size_t(j - 1)][4], 0.0, 1e-15) << j;
  // Energy: the feed and the two duties make the products, the bottoms' solid at the crystal's
  // enthalpy.
  const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back(), out = d.enthalpy + b.enthalpy;
  EXPECT_NEAR(out, in, 1e-7 * std::fabs(in));
}

// examples/brine-salt-stripper.toml: the same stripper with the salt's law from the NBS tables on
// the rows' activity basis. The reboiler's liquid ends at sodium chloride's solubility (the
// activity model's saturation index at its own temperature within 0.05 of zero, below it: the
// salt law is taken at 390 K, 1.5 K above the reboiler, and the rows read the activity
// coefficients of the solve's stage model; 6.3-7.0 mol/kg, the measured 6.71 mol/kg at 100 C and
// a little more above), the crystals leave with the bottoms, the sodium and chloride fed leave as dissolved
// ions and crystals, and the feed and duties make the products' enthalpy, crystals included.
// The example's salt law is the NBS tables' at every temperature, so the reboiler's liquid sits
// at the solubility the tables give at its own temperature. The crystals show in the report's
// solids profile and in the results document, where the sodium balance closes with them.
// The example's column, converged once a process.
const kdx::test::ReactiveProfiles& brine_example() {
  static const kdx::test::ReactiveProfiles r = kdx::test::solve_reactive(
      toml::parse_file(std::string(KDX_SOURCE_DIR) + "/examples/brine-salt-stripper.toml"), true);
  return r;
}

TEST(IonicColumn, BrineStripperExampleCrystallisesSodiumChlorideAtItsSolubility) {
  const auto& r = brine_example();
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.n;
  const auto& x = r.x[size_t(n - 1)];
  const Real molality = x[2] / (x[0] * 18.01528e-3);
  EXPECT_GT(molality, 6.3);
  EXPECT_LT(molality, 7.0);
  // The ion activity product on the molality scale; on the rows' x gamma basis it meets the
  // file's law at the reboiler's temperature. (The file's law comes from the tables' dG, the
  // databank's from their dH and S: 0.025 apart.)
  Real t = 0;
  const Real molal = brine_bottom_ln_iap(r, t);
  ASSERT_TRUE(std::isfinite(molal));
  const Real lniap = molal + 2.0 * std::log(18.01528e-3);
  EXPECT_NEAR(lniap, 110.336 - 5504.15 / t - 16.8983 * std::log(t), 1e-4);
  const auto &d = r.products[0], &b = r.products[1];
  const Real crystals = b.comp[4];
  EXPECT_GT(crystals, 0.0);
  for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + crystals, r.feeds[0].comp[i], 1e-12) << i;
  const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back(), out = d.enthalpy + b.enthalpy;
  EXPECT_NEAR(out, in, 1e-7 * std::fabs(in));

  // Report: the reboiler's line of the solids profile carries the crystals, all of them leaving
  // with the bottoms, at the crystal's enthalpy (NBS: -411.153 kJ/mol at 25 C, Cp 50.50 J/mol-K).
  const std::vector<std::string> rows = ionic_solids_rows(r.report, n);
  ASSERT_EQ(rows.size(), 1u);
  std::istringstream row(rows[0]);
  Real stage = 0, flow = 0, product = 0, enthalpy = 0;
  row >> stage >> flow >> product >> enthalpy;
  EXPECT_NEAR(flow, crystals, 1e-4 * crystals);
  EXPECT_NEAR(product, crystals, 1e-4 * crystals);
  EXPECT_NEAR(enthalpy, (-411.153e3 + 50.50 * (r.T[size_t(n - 1)] - 298.15)) * 1e3, 1e-4 * 4.1e8);

  // Results: the crystals leave the reboiler stage with the bottoms, no other stage holds any,
  // and sodium fed leaves dissolved or as crystals.
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), size_t(n));
  for (Int j = 1; j < n; ++j) EXPECT_EQ(stages[size_t(j - 1)]["S"].n(), 0.0) << j;
  EXPECT_NEAR(stages[size_t(n - 1)]["S"].n(), crystals, 1e-12);
  EXPECT_NEAR(stages[size_t(n - 1)]["solids"]["NACL(S)"].n(), crystals, 1e-12);
  Real sodium_out = 0;
  for (const auto& st : doc["streams"].arr) {
    if (st["kind"].str != "product") continue;
    sodium_out += st["flows"]["NA+"].n() + st["solid_flow"].n();
    if (st["id"].str == "SLURRY") {
      EXPECT_NEAR(st["solid_flow"].n(), crystals, 1e-12);
    }
  }
  EXPECT_NEAR(sodium_out, doc["streams"].arr[0]["flows"]["NA+"].n(), 1e-12);
  // Every component, the crystals among them, closes with what the stages generate: the salt's
  // row turns its ions into the solid on the reboiler stage.
  for (const char* c : {"WATER", "METHANOL", "NA+", "CL-", "NACL(S)"}) {
    Real fed = 0, made = 0, out = 0;
    for (const auto& st : doc["streams"].arr) (st["kind"].str == "feed" ? fed : out) += st["flows"][c].n();
    for (const auto& st : stages) made += st["generation"][c].n();
    EXPECT_NEAR(out, fed + made, 1e-12) << c;
  }
  EXPECT_NEAR(stages[size_t(n - 1)]["generation"]["NACL(S)"].n(), crystals, 1e-12);
}

// The example's salt law written as a dissociation of the solid, and as the solid's formation from
// its ions (every coefficient and the law turned round), or for two formula units: each is the
// same solubility product, and the column is the example's, crystals on the reboiler stage and
// all. Read as written, the formation's law would call a saturated liquid undersaturated.
TEST(IonicColumn, ASaltsLawWrittenAnyWayRoundIsTheExamplesColumn) {
  const auto& par = brine_example();
  ASSERT_EQ(par.status, 0) << par.messages;
  const std::string salt =
      "SALT = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = [110.336, -5504.15, -16.8983] }]";
  const Real crystals = par.products[1].comp[4];
  ASSERT_GT(crystals, 1e-4);
  for (const char* law :
       {"DISSOCIATE = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = [110.336, -5504.15, -16.8983] }]",
        "SALT = [{ COEF = { \"NACL(S)\" = 1, \"NA+\" = -1, \"CL-\" = -1 }, LNK = [-110.336, 5504.15, 16.8983] }]",
        "DISSOCIATE = [{ COEF = { \"NACL(S)\" = -2, \"NA+\" = 2, \"CL-\" = 2 }, LNK = [220.672, -11008.3, -33.7966] }]"}) {
    SCOPED_TRACE(law);
    const auto r = kdx::test::solve_reactive(toml::parse(brine_example_with({{salt, law}})));
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.n, par.n);
    for (Int j = 1; j <= r.n; ++j) EXPECT_NEAR(r.T[size_t(j - 1)], par.T[size_t(j - 1)], 1e-7) << j;
    for (size_t p = 0; p < 2; ++p)
      for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(r.products[p].comp[i], par.products[p].comp[i], 1e-9 * crystals) << p << " " << i;
  }
}

// The example's brine with its salt in a chemistry over the true species (CHEMISTRY TRUE-COMPS)
// instead of a reaction paragraph, and fed as 15 kmol/h of solid salt with its 805 kmol/h of water
// and 165 of methanol: the chemistry names the block's salts on its property options, the column
// list takes the solid, the set-up dissolves the feed's crystals into their ions before its flash,
// and the salt becomes present where the liquid saturates. The chemistry's law is the paragraph's
// on the molality scale (two ions: 2 ln(1000/MW_w) above the x gamma basis), so the column is
// the example's: every stage's temperature and crystals, every product flow, the audit passed;
// the salt fed as a solid leaves dissolved or as crystals, none of it made on the feed stage.
// Its salt law once lost its constants to the property method's on the set-up's rows, and the
// reboiler's liquid ended past the solubility at status 0.
TEST(IonicColumn, TheBrineOnATrueSpeciesChemistryIsTheReactionParagraphsColumn) {
  const auto& par = brine_example();
  ASSERT_EQ(par.status, 0) << par.messages;
  char law[160];
  std::snprintf(law, sizeof law, "LNK = [%.15g, -5504.15, -16.8983]", 110.336 + 2.0 * std::log(1000.0 / 18.01528));
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{"[REACTIONS.NACL]\nKBASIS = \"GAMMA-MOLE\"\n"
            "SALT = [{ COEF = { \"NACL(S)\" = -1, \"NA+\" = 1, \"CL-\" = 1 }, LNK = [110.336, -5504.15, -16.8983] }]",
            std::string("[CHEMISTRY]\nID = \"SEASALT\"\nTRUE-COMPS = true\nSALT = [{ ID = \"NACL(S)\", COEF = { "
                        "\"NA+\" = 1, \"CL-\" = 1 }, ") +
                law + " }]"},
           {"REAC-STAGES = [{ STAGE1 = 7, STAGE2 = 16, REACTIONS = \"NACL\" }]\n", ""},
           {"TOTAL-FLOW = \"1000 kmol/hr\"\nMOLE-FRAC = { WATER = 0.805, METHANOL = 0.165, \"NA+\" = 0.015, \"CL-\" = "
            "0.015 }",
            "MOLE-FLOW = { WATER = \"805 kmol/hr\", METHANOL = \"165 kmol/hr\", \"NACL(S)\" = \"15 kmol/hr\" }"}})),
      true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  ASSERT_EQ(r.n, par.n);
  const Real crystals = par.products[1].comp[4];
  ASSERT_GT(crystals, 1e-4);
  for (Int j = 1; j <= r.n; ++j) EXPECT_NEAR(r.T[size_t(j - 1)], par.T[size_t(j - 1)], 1e-7) << j;
  for (size_t p = 0; p < 2; ++p)
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(r.products[p].comp[i], par.products[p].comp[i], 1e-9 * crystals) << p << " " << i;
  const auto& stages = doc["stages"].arr;
  EXPECT_NEAR(stages[size_t(r.n - 1)]["S"].n(), crystals, 1e-9 * crystals);
  for (Int j = 1; j < r.n; ++j) EXPECT_NEAR(stages[size_t(j - 1)]["S"].n(), 0.0, 1e-15) << j;
  const Real fed = r.feeds[0].comp[4];
  EXPECT_NEAR(fed, 15.0 / 3600.0, 1e-12);
  EXPECT_EQ(r.feeds[0].comp[2], 0.0);
  for (size_t i : {2, 3}) EXPECT_NEAR(r.products[0].comp[i] + r.products[1].comp[i] + crystals, fed, 1e-12) << i;
  EXPECT_NEAR(stages[6]["generation"]["NA+"].n(), 0.0, 1e-15);
  // The report lists the chemistry's salt as the stages' reaction, under the chemistry's ID, and
  // the chemistry's stage range (every stage) above it: the range had no row, and the block was
  // headed by the engine's number for the chemistry.
  const std::string salt_row = "SALT         LIQUID    1.00     NA+ + 1.00     CL- - 1.00     NACL(S)";
  EXPECT_TRUE(std::any_of(r.report.begin(), r.report.end(),
                          [&](const std::string& l) { return l.find(salt_row) != std::string::npos; }));
  const auto head = std::find(r.report.begin(), r.report.end(), "   **** REAC-STAGES SPECIFICATIONS ****");
  ASSERT_GT(std::distance(head, r.report.end()), 3);
  char range[80];
  std::snprintf(range, sizeof range, "    %3d        %3d                     SEASALT", 1, int(r.n));
  EXPECT_EQ(head[3].substr(0, std::string(range).size()), range) << head[3];
  EXPECT_TRUE(std::any_of(head, r.report.end(), [](const std::string& l) {
    return l.rfind("   CHEMISTRY ID: SEASALT   (1 REACTION)", 0) == 0;
  }));
}

// The example's brine with its salt's law given on molal activities (KBASIS GAMMA-MOLAL, the NBS
// tables' ln K = 118.369 - 5504.15/T - 16.8983 ln T as it stands): the salt rows read x gamma, so
// the law moves by 2 ln(1000/MW_w) onto them, and the column is the example's. The reboiler's
// ion activity product on the molality scale (the activity model's own saturation index over its
// own law, apart from the rows) meets the file's law at the reboiler's temperature: about
// 6.56 mol/kg at 115 C. The two-phase and the three-phase salt rows (its one liquid labelled the
// second) alike once took the molal law against x gamma, and the brine held 7.6 mol/kg with no
// crystal at status 0.
TEST(IonicColumn, ASaltLawOnMolalActivitiesHoldsTheBrineAtItsOwnSolubility) {
  const auto& par = brine_example();
  ASSERT_EQ(par.status, 0) << par.messages;
  for (const char* algorithm :
       {"ALGORITHM = \"NEWTON\"",
        "ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 16 }]"}) {
    SCOPED_TRACE(algorithm);
    const auto r = kdx::test::solve_reactive(
        toml::parse(brine_example_with({{"KBASIS = \"GAMMA-MOLE\"", "KBASIS = \"GAMMA-MOLAL\""},
                                        {"LNK = [110.336,", "LNK = [118.369,"},
                                        {"ALGORITHM = \"NEWTON\"", algorithm}})));
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int n = r.n;
    const auto& x = r.x[size_t(n - 1)];
    Real t = 0;
    const Real molal = brine_bottom_ln_iap(r, t);
    ASSERT_TRUE(std::isfinite(molal));
    EXPECT_NEAR(molal, 118.369 - 5504.15 / t - 16.8983 * std::log(t), 1e-4);
    const Real crystals = r.products[1].comp[4];
    EXPECT_NEAR(crystals, par.products[1].comp[4], 1e-3 * crystals);
    EXPECT_NEAR(x[2] / (x[0] * 18.01528e-3), 6.56, 0.02);
    EXPECT_NEAR(t, par.T[size_t(n - 1)], 1e-3);
  }
}

// The brine on GAMMA-MOLAL with water's ionisation beside the salt, its Kw on molal activities
// (ln Kw = 140.932 - 13445.9/T - 22.4773 ln T, pKw 14.0 at 25 C) like the salt's law. Both
// Newton methods (the three-phase one with methanol the second liquid's key, the brine liquid 1)
// solve the same column, and on every reacting stage the activity model's own molal activities
// (an ion's x gamma 1000/MW_w, water's x gamma) meet Kw as given. The equilibrium rows once took
// a molal law against x gamma as it stood: H+ and OH- held ln(55.51) each too high at status 0.
TEST(IonicColumn, AnEquilibriumOnMolalActivitiesMeetsItsLawUnderBothNewtonMethods) {
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"\"NACL(S)\"]", "\"NACL(S)\", \"H+\", \"OH-\"]"},
      {"KBASIS = \"GAMMA-MOLE\"", "KBASIS = \"GAMMA-MOLAL\"\nSTOIC = [{ TYPE = \"EQUILIBRIUM\", COEF = { WATER = -1, "
                                "\"H+\" = 1, \"OH-\" = 1 }, K-STOIC = [140.932, -13445.9, -22.4773, 0.0] }]"},
      {"LNK = [110.336,", "LNK = [118.369,"}};
  auto with = [&](const char* algorithm) {
    auto e = edits;
    e.push_back({"ALGORITHM = \"NEWTON\"", algorithm});
    return kdx::test::solve_reactive(toml::parse(brine_example_with(e)));
  };
  const auto two = with("ALGORITHM = \"NEWTON\"");
  const auto three = with("ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"METHANOL\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 16 }]");
  ASSERT_EQ(two.status, 0) << two.messages;
  ASSERT_EQ(three.status, 0) << three.messages;
  ASSERT_EQ(two.n, three.n);
  const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-", "H+", "OH-"});
  constexpr size_t kWater = 0, kH = 5, kOH = 6;
  for (Int j = 7; j <= two.n; ++j) {
    SCOPED_TRACE(j);
    const auto& x = two.x[size_t(j - 1)];
    EXPECT_NEAR(three.T[size_t(j - 1)], two.T[size_t(j - 1)], 1e-4);
    EXPECT_NEAR(three.x[size_t(j - 1)][kH], x[kH], 1e-4 * x[kH]);
    const std::vector<double> liquid = {x[0], x[1], x[2], x[3], x[kH], x[kOH]};
    std::vector<double> lng(liquid.size());
    const Real t = two.T[size_t(j - 1)], molal = 1000.0 / 18.01528;
    ASSERT_EQ(mix.lngamma(t, liquid, lng), 0);
    const Real lna = std::log(x[kH] * molal) + lng[4] + std::log(x[kOH] * molal) + lng[5] - std::log(x[kWater]) - lng[0];
    EXPECT_NEAR(lna, 140.932 - 13445.9 / t - 22.4773 * std::log(t), 1e-6);
  }
}

// The example's stripper with potassium in the brine (1 % K+, 2.5 % Cl-) and potassium chloride's
// law beside sodium chloride's (from the same tables: dG, dH and dCp of KCl(s) = K+ + Cl- give
// ln K = 142.741 - 8018.69/T - 19.9532 ln T on the molality scale, 134.708 on the rows' basis),
// 880 kmol/h distillate: the reboiler crystallises both salts. Each leaves with the bottoms as
// crystals or dissolved ions as fed, and the feed and duties make the products' enthalpy. The
// end-of-run check closes the reboiler's energy balance with the crystals at their own enthalpy
// (it read the two salts' shares from the wrong rows of the stored solids, took their enthalpy as
// 0 and failed the column, -100), and the report's solids profile prints it: the two crystals'
// NBS enthalpies at the reboiler's temperature in their shares.
TEST(IonicColumn, TwoSaltsCrystallisingInTheReboilerCloseEachBalanceWithTheirOwnEnthalpies) {
  const std::string law = "LNK = [110.336, -5504.15, -16.8983] }";
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)"])K",
            R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "K+", "CL-", "NACL(S)", "KCL(S)"])K"},
           {R"K(MOLE-FRAC = { WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015 })K",
            R"K(MOLE-FRAC = { WATER = 0.795, METHANOL = 0.155, "NA+" = 0.015, "K+" = 0.01, "CL-" = 0.025 })K"},
           {law, law + R"K(, { COEF = { "KCL(S)" = -1, "K+" = 1, "CL-" = 1 }, LNK = [134.708, -8018.69, -19.9532] })K"},
           {R"K(D = "860 kmol/hr")K", R"K(D = "880 kmol/hr")K"}})),
      true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const Int n = r.n;
  const auto& last = doc["stages"].arr[size_t(n - 1)];
  const Real nacl = last["solids"]["NACL(S)"].n(), kcl = last["solids"]["KCL(S)"].n(), t = r.T[size_t(n - 1)];
  ASSERT_GT(nacl, 1e-4);
  ASSERT_GT(kcl, 1e-4);
  for (const auto& [ion, salt] : {std::pair{"NA+", "NACL(S)"}, std::pair{"K+", "KCL(S)"}}) {
    Real fed = 0, out = 0;
    for (const auto& st : doc["streams"].arr)
      (st["kind"].str == "feed" ? fed : out) += st["flows"][ion].n() + st["flows"][salt].n();
    EXPECT_NEAR(out, fed, 1e-12) << ion;
  }
  const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back(), out = r.products[0].enthalpy + r.products[1].enthalpy;
  EXPECT_NEAR(out, in, 1e-7 * std::fabs(in));

  const Real h = (nacl * (-411.153e3 + 50.50 * (t - 298.15)) + kcl * (-436.747e3 + 51.30 * (t - 298.15))) * 1e3 /
                 (nacl + kcl);
  const std::vector<std::string> rows = ionic_solids_rows(r.report, n);
  ASSERT_EQ(rows.size(), 1u);
  std::istringstream row(rows[0]);
  Real stage = 0, flow = 0, product = 0, enthalpy = 0;
  row >> stage >> flow >> product >> enthalpy;
  EXPECT_NEAR(flow, nacl + kcl, 1e-4 * (nacl + kcl));
  EXPECT_NEAR(enthalpy, h, 1e-4 * std::fabs(h));
}

// The example's brine with 24.62 MW put into stage 15 by a heater: the stage boils its liquid
// down past saturation and crystals form there too; a 20 kmol/h liquid side draw from it takes
// the stage's slurry, crystals in the same proportion to liquid as the slurry the stage sends down.
// Sodium and chloride close with the crystals of both products, and the energy with the heater.
TEST(IonicColumn, SideDrawFromAStageWithCrystalsTakesItsSlurry) {
  const std::string text = brine_example_with(
      {{"[REACTIONS.NACL]", "[STREAMS.HEAT]\nDUTY = \"24.62 MW\"\n\n[REACTIONS.NACL]"},
       {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]",
        "FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }, { STREAM = \"HEAT\", STAGE = 15 }]"},
       {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }]",
        "{ STREAM = \"SIDE\", STAGE = 15, PHASE = \"L\", MOLE-FLOW = \"20 kmol/hr\" }, "
        "{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }]"}});
  const auto r = kdx::test::solve_reactive(toml::parse(text), true);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  ASSERT_TRUE(doc["audit"]["passed"].b);
  const auto& st15 = doc["stages"].arr.at(14);
  const Real crystals15 = st15["S"].n();
  ASSERT_GT(crystals15, 1e-5);
  ASSERT_EQ(r.products.size(), 3u);
  const auto &feed = r.feeds[0], &top = r.products[0], &side = r.products[1], &bottoms = r.products[2];
  // The draw's liquid is the stage's liquid; its crystals stand to it as the stage's crystals to
  // the liquid the stage sends down (its total liquid less the draw's).
  const Real side_liquid = side.total - side.comp[4];
  EXPECT_NEAR(side.total, 20.0 / 3600.0, 1e-12);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(side.comp[i] / side_liquid, r.x[14][i], 1e-9) << i;
  const Real down = st15["L"].n() - side_liquid;
  EXPECT_NEAR(side.comp[4] / side_liquid, crystals15 / down, 1e-9);
  for (size_t i : {2, 3})
    EXPECT_NEAR(top.comp[i] + side.comp[i] + bottoms.comp[i] + side.comp[4] + bottoms.comp[4], feed.comp[i], 1e-12)
        << i;
  const Real in = feed.enthalpy + r.Q.front() + r.Q[14] + r.Q.back();
  EXPECT_NEAR(top.enthalpy + side.enthalpy + bottoms.enthalpy, in, 1e-7 * std::fabs(in));
  // The report's solids profile gives stage 15's crystals and the draw's share of them.
  bool seen = false;
  for (const auto& line : r.report) {
    if (line.rfind("     15 ", 0) != 0) continue;
    std::istringstream row(line);
    Real stage = 0, flow = 0, product = 0;
    row >> stage >> flow >> product;
    if (std::fabs(flow - crystals15) > 1e-4 * crystals15) continue;
    seen = true;
    EXPECT_NEAR(product, side.comp[4], 1e-4 * side.comp[4]);
  }
  EXPECT_TRUE(seen);
}

// Potassium chloride crystallised by cooling in a vacuum condenser: a hot brine (100 C, 2 atm,
// 10 % K+ and Cl-, 7 mol/kg, below KCl's solubility at its temperature) is fed to the total
// condenser of a 4-stage column at 0.1 atm, where its liquid stands at about 48 C and passes
// the salt's law (KCl(s) = K+ + Cl- from the NBS tables, as beside the brine above); a pumparound
// puts the column on its network of positions. The distillate is the condenser's slurry: its
// crystals stand to its liquid as the condenser's crystals to its whole liquid, its liquid is the
// condenser's, and D (95 kmol/h) and the reflux ratio (0.1) hold with the crystals counted,
// as do the column's result words on the mole and mass bases. Potassium closes over the feed
// and the products' ions and crystals, the energy over the feed, the duties and the products, and
// the report's solids profile gives the condenser's crystals and the distillate's share. The same
// column under 3P-NEWTON (its one liquid labelled the second) is the same slurry and the same
// words: they once left the crystals out of D, R and B, and the end-of-run check failed the
// column (-100) on a distillate rate its solve held. Without the pumparound NEWTON solves it on
// its own stages, the top stage's row holding the crystals its reflux sends down.
TEST(IonicColumn, CondenserCrystalsLeaveWithTheDistillateAndReflux) {
  struct Case {
    std::string algorithm;
    bool pumparound;
  };
  for (const Case& c : {Case{"ALGORITHM = \"NEWTON\"", true},
                        Case{"ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 4 }]", true},
                        Case{"ALGORITHM = \"NEWTON\"", false}}) {
    SCOPED_TRACE(c.algorithm + (c.pumparound ? " with the pumparound" : " alone"));
    std::string text = R"K(
COMPONENTS = ["WATER", "METHANOL", "K+", "CL-", "KCL(S)"]
PROPERTIES = "NRTL"
[STREAMS.BRINE]
TEMP = "100 C"
PRES = "2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { WATER = 0.79, METHANOL = 0.01, "K+" = 0.1, "CL-" = 0.1 }
[REACTIONS.KCL]
KBASIS = "GAMMA-MOLE"
SALT = [{ COEF = { "KCL(S)" = -1, "K+" = 1, "CL-" = 1 }, LNK = [134.708, -8018.69, -19.9532] }]
[COLUMN]
ID = "COOLCRYS"
NSTAGE = 4
ALGORITHM = "NEWTON"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "BRINE", STAGE = 1 }]
PRODUCTS = [{ STREAM = "TOP", STAGE = 1, PHASE = "L" }, { STREAM = "BOTTOMS", STAGE = 4, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "0.1 atm" }]
DP-COL = "0.02 atm"
PUMPAROUNDS = [{ DRAW-STAGE = 3, RETURN-STAGE = 2, DRAWOFF = "PARTIAL", PHASE = "L", NPHASE = 1, MOLE-FLOW = "10 kmol/hr", DUTY = "-0.001 MW" }]
REAC-STAGES = [{ STAGE1 = 1, STAGE2 = 4, REACTIONS = "KCL" }]
[COLUMN.COL-SPECS]
RR = 0.1
D = "95 kmol/hr"
)K";
    text.replace(text.find("ALGORITHM = \"NEWTON\""), 20, c.algorithm);
    if (!c.pumparound) text.erase(text.find("PUMPAROUNDS"), text.find("REAC-STAGES") - text.find("PUMPAROUNDS"));
    const auto r = kdx::test::solve_reactive(toml::parse(text), true);
    kdx::test::Json doc;
    ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
    const auto& top = doc["stages"].arr.at(0);
    const auto &feed = r.feeds[0], &d = r.products[0], &b = r.products[1];
    const Real d_crystals = d.comp[4], d_liquid = d.total - d_crystals;
    ASSERT_GT(d_crystals, 0.0);
    // The top's crystals: its row, which on the stages alone leaves the distillate's apart.
    const Real row_crystals = top["S"].n(), liquid = top["L"].n();
    const Real crystals = row_crystals + (c.pumparound ? 0.0 : d_crystals);
    ASSERT_GT(crystals, 1e-4);  // kmol/s, about 6 % of the potassium fed
    EXPECT_NEAR(d_crystals / d_liquid, crystals / liquid, 1e-9 * crystals / liquid);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(d.comp[i] / d_liquid, r.x[0][i], 1e-9) << i;
    const Real dist = 95.0 / 3600.0;
    EXPECT_NEAR(d.total, dist, 1e-12);
    // Result words: distillate, bottoms, reflux ratio and reflux on the mole basis, distillate and
    // bottoms on the mass basis, each with its crystals.
    EXPECT_NEAR(r.word(182), dist, 1e-12);
    EXPECT_NEAR(r.word(183), b.total, 1e-12);
    EXPECT_NEAR(r.word(184), 0.1, 1e-9);
    EXPECT_NEAR(r.word(185), 0.1 * dist, 1e-12);
    EXPECT_NEAR(r.word(189), d.total * d.mw, 1e-9 * d.total * d.mw);
    EXPECT_NEAR(r.word(190), b.total * b.mw, 1e-9 * b.total * b.mw);
    // The reflux is the distillate's slurry, so its mass ratio is the molar one; the products'
    // mass is the feed's, and D:F and B:F hold on both bases.
    EXPECT_NEAR(r.word(191), 0.1, 1e-9);
    EXPECT_NEAR(r.word(189) + r.word(190), feed.total * feed.mw, 1e-9 * feed.total * feed.mw);
    EXPECT_NEAR(r.word(268), dist / feed.total, 1e-12);
    EXPECT_NEAR(r.word(269), b.total / feed.total, 1e-12);
    EXPECT_NEAR(r.word(270), d.total * d.mw / (feed.total * feed.mw), 1e-9);
    // The reflux takes the rest of the condenser's crystals down; all of them leave in the products.
    EXPECT_NEAR(d_crystals + crystals * (0.1 * dist) / (liquid + crystals), crystals, 1e-9 * crystals);
    for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + d.comp[4] + b.comp[4], feed.comp[i], 1e-12) << i;
    const Real in = feed.enthalpy + r.Q.front() + r.Q.back() - (c.pumparound ? 1000.0 : 0.0);
    EXPECT_NEAR(d.enthalpy + b.enthalpy, in, 1e-7 * std::fabs(in));
    const std::vector<std::string> rows = ionic_solids_rows(r.report, 1);
    ASSERT_EQ(rows.size(), 1u);
    std::istringstream row(rows[0]);
    Real stage = 0, flow = 0, product = 0;
    row >> stage >> flow >> product;
    EXPECT_NEAR(flow, row_crystals, 1e-4 * row_crystals);
    EXPECT_NEAR(product, d_crystals, 1e-4 * d_crystals);
  }
}

// The salt check: the example's brine boiled to D = 800 kmol/h (the bottoms near 4.9 mol/kg, below
// NaCl's solubility) with its SALT left to the check rather than to the column's rows. The
// reboiler's liquid stands at a solubility index (ion activity product over the file's law at its
// temperature) of about 0.4: past a limit of 0.3 the run says salts may form there and ends -58,
// naming the salt, the stage and the index, which an independent activity product confirms.
TEST(IonicColumn, SaltCheckReportsALiquidPastItsSaturationLimit) {
  const std::string text = brine_example_with(
      {{"D = \"860 kmol/hr\"", "D = \"800 kmol/hr\""},
       {"DP-COL = \"0.15 atm\"", "DP-COL = \"0.15 atm\"\nSALT-CHECK = \"SOLINDEX\"\nSAT-LIMIT = 0.3"}});
  const auto r = kdx::test::solve_reactive(toml::parse(text));
  ASSERT_EQ(r.status, kdx::kSaltsMayPrecipitate) << r.messages;
  EXPECT_EQ(r.products[1].comp[4], 0.0);  // no crystals: the salt is the check's, not the column's
  Real t = 0;
  const Real molal = brine_bottom_ln_iap(r, t);
  ASSERT_TRUE(std::isfinite(molal));
  const Real index = std::exp(molal + 2.0 * std::log(18.01528e-3) -
                              (110.336 - 5504.15 / t - 16.8983 * std::log(t)));
  ASSERT_GT(index, 0.3);
  ASSERT_LT(index, 1.0);
  const kdx::dms::Message* m = nullptr;
  for (const auto& k : kdx::dms::messages())
    if (k.routine == "CHKSLT") m = &k;
  ASSERT_NE(m, nullptr) << r.messages;
  EXPECT_EQ(m->number, 1);
  ASSERT_EQ(m->lines.size(), 3u);
  EXPECT_EQ(m->lines[0], "      SALTS MAY FORM ON SOME STAGES");
  EXPECT_NE(m->lines[1].find("\"NACL(S) \" HAS THE HIGHEST SOLUBILITY INDEX ("), std::string::npos) << m->lines[1];
  EXPECT_EQ(m->lines[2].rfind("      ON STAGE \" 16\" EXCEEDING THE SATURATION LIMIT (", 0), 0u) << m->lines[2];
  std::vector<std::string> listed;
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  for (size_t k = 0; k < h.size(); ++k)
    if (h[k].rfind("      STAGE: ", 0) == 0 && h[k].find("SOLINDEX") != std::string::npos) listed.push_back(h[k]);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].rfind("      STAGE:   16 SALT: NACL(S)  SOLINDEX = ", 0), 0u) << listed[0];
  EXPECT_NEAR(std::stod(listed[0].substr(listed[0].find('=') + 1)), index, 1e-4 * index);
}

// The example's stripper with three pseudo streams of its reboiler: its outlet, a 10 kmol/hr
// sample of that outlet, and its liquid. The outlet is the bottom stage's liquid, vapour and
// crystals together, so its sodium, dissolved and crystalline, is what stage 15's liquid brings
// down; the sample has its composition, crystals included; the liquid is the slurry the bottoms
// take. The copies take nothing: the feed's sodium still leaves with the two products.
TEST(IonicColumn, PseudoStreamsOfTheReboilerCarryItsCrystals) {
  std::string text = brine_example_with({});
  text += "[[COLUMN.PSEUDO-STREAM]]\nSTREAM = \"RBOUT\"\nPHASE = \"REB-OUT\"\n"
          "[[COLUMN.PSEUDO-STREAM]]\nSTREAM = \"SAMPLE\"\nPHASE = \"REB-OUT\"\nMOLE-FLOW = \"10 kmol/hr\"\n"
          "[[COLUMN.PSEUDO-STREAM]]\nSTREAM = \"RBLIQ\"\nPHASE = \"REB-L\"\n";
  const auto r = kdx::test::solve_reactive(toml::parse(text), true);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.products.size(), 5u);
  const Int n = r.n;
  const auto &feed = r.feeds[0], &top = r.products[0], &bottoms = r.products[1];
  const auto &out = r.products[2], &sample = r.products[3], &liquid = r.products[4];
  const Real crystals = bottoms.comp[4];
  ASSERT_GT(crystals, 1e-5);
  const Real l = r.L[size_t(n - 1)], v = r.V[size_t(n - 1)];
  EXPECT_NEAR(out.total, l + v + crystals, 1e-12);
  EXPECT_NEAR(out.comp[4], crystals, 1e-12);
  EXPECT_NEAR(out.comp[2] + out.comp[4], r.L[size_t(n - 2)] * r.x[size_t(n - 2)][2], 1e-9);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(sample.comp[i] / sample.total, out.comp[i] / out.total, 1e-12) << i;
    EXPECT_NEAR(liquid.comp[i], bottoms.comp[i], 1e-12) << i;
  }
  EXPECT_NEAR(sample.total, 10.0 / 3600.0, 1e-12);
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  for (const auto& st : doc["streams"].arr)
    if (st["id"].str == "RBOUT") {
      EXPECT_EQ(st["kind"].str, "pseudo");
      EXPECT_NEAR(st["solid_flow"].n(), crystals, 1e-12);
      EXPECT_NEAR(st["vf"].n(), v / (l + v + crystals), 1e-12);
    }
  for (size_t i : {2, 3}) EXPECT_NEAR(top.comp[i] + bottoms.comp[i] + crystals, feed.comp[i], 1e-12) << i;
}

// The example's brine on a 6-stage stripper (feed and salt on stages 3 to 6), under NEWTON or
// 3P-NEWTON (water the second liquid's key everywhere), with or without a 100 kmol/h liquid
// pumparound from the feed stage to stage 2 cooled by 50 kW. Each column is converged once a
// process: the tests below compare them with one another.
const kdx::test::ReactiveProfiles& six_stage_brine(bool three_phase, bool pumparound) {
  static std::map<std::pair<bool, bool>, kdx::test::ReactiveProfiles> solved;
  const auto key = std::make_pair(three_phase, pumparound);
  if (const auto it = solved.find(key); it != solved.end()) return it->second;
  std::vector<std::pair<std::string, std::string>> edits = {
      {"NSTAGE = 16", "NSTAGE = 6"},
      {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
      {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
      {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"}};
  if (three_phase)
    edits.push_back({"ALGORITHM = \"NEWTON\"",
                     "ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 6 }]"});
  if (pumparound)
    edits.push_back({"DP-COL = \"0.15 atm\"",
                     "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 3, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", "
                     "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"100 kmol/hr\", DUTY = \"-0.05 MW\" }]"});
  return solved.emplace(key, kdx::test::solve_reactive(toml::parse(brine_example_with(edits)), true)).first->second;
}

// A converged 6-stage brine column: the audit passed; the reboiler's liquid at the salt's
// solubility (the rows' law at its own temperature) and no other stage holding crystals; sodium and
// chloride leaving dissolved or as crystals; the feed, duties and pumparound making the products'
// enthalpy, crystals included. Returns the crystals. `audited` false for a column the end-of-run
// audit does not cover: its balances are checked here alone.
Real expect_saturated_reboiler_and_closed_balances(const kdx::test::ReactiveProfiles& r, bool audited = true) {
  EXPECT_EQ(r.status, 0) << r.messages;
  kdx::test::Json doc;
  EXPECT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  if (audited) {
    EXPECT_TRUE(doc["audit"]["passed"].b);
  }
  const Int n = r.n;
  EXPECT_EQ(n, 6);
  if (r.status != 0 || n != 6) return 0.0;
  Real t = 0;
  const Real molal = brine_bottom_ln_iap(r, t);
  EXPECT_TRUE(std::isfinite(molal));
  EXPECT_NEAR(molal + 2.0 * std::log(18.01528e-3), 110.336 - 5504.15 / t - 16.8983 * std::log(t), 1e-4);
  const auto& stages = doc["stages"].arr;
  for (Int j = 1; j < n; ++j) EXPECT_NEAR(stages[size_t(j - 1)]["S"].n(), 0.0, 1e-15) << j;
  const auto &d = r.products[0], &b = r.products[1];
  const Real crystals = b.comp[4];
  EXPECT_NEAR(stages[size_t(n - 1)]["S"].n(), crystals, 1e-12);
  for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + crystals, r.feeds[0].comp[i], 1e-12) << i;
  Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back();
  if (doc["duties"]["pumparounds"].arr.size() > 0) in += doc["duties"]["pumparounds"].arr.at(0).n();
  EXPECT_NEAR(d.enthalpy + b.enthalpy, in, 1e-7 * std::fabs(in));
  return crystals;
}

// With the pumparound the column goes on the three-phase Newton system, its draw stage reacting.
// The salt starts absent everywhere; after the first solve the reboiler's liquid is supersaturated,
// the salt turns present there and the column is solved again. Its crystals are those of the same
// stripper without the pumparound on the two-phase system (the bottoms are fixed by the distillate
// and hold the same saturated liquid) to 1e-4.
TEST(IonicColumn, APumparoundTakesTheCrystallisingStripperOntoTheThreePhaseNewtonSystem) {
  const auto& two = six_stage_brine(false, false);
  const auto& r = six_stage_brine(false, true);
  ASSERT_EQ(two.status, 0) << two.messages;
  const Real crystals = expect_saturated_reboiler_and_closed_balances(r);
  EXPECT_NEAR(crystals, two.products[1].comp[4], 1e-4 * crystals);
}

// The 6-stage stripper with its salt law per volume of liquid (MOLARITY) and a pumparound off the
// stage above the feed, on the three-phase Newton system: the feed stage's liquid is past the law
// and crystallises. The crystals a stage holds go down with its liquid: each stage below the feed
// holds those of the stage above plus what it forms, and the bottoms carry every crystal formed;
// sodium and chloride close with them, the audit passes (it closes mass and energy stage by stage,
// crystals counted). The crystals once stayed behind on the stage that formed them: the bottoms
// carried only the reboiler's own, and the run failed its final check.
TEST(IonicColumn, CrystalsFormedAboveTheReboilerGoDownWithTheLiquid) {
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{"NSTAGE = 16", "NSTAGE = 6"},
           {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
           {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
           {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
           {"KBASIS = \"GAMMA-MOLE\"", "KBASIS = \"MOLARITY\""},
           {"DP-COL = \"0.15 atm\"",
            "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 2, RETURN-STAGE = 1, DRAWOFF = \"PARTIAL\", "
            "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"100 kmol/hr\", DUTY = \"-0.05 MW\" }]"}})),
      true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 6u);
  const auto formed = [&](Int j) { return stages[size_t(j - 1)]["generation"]["NACL(S)"].n(); };
  const auto held = [&](Int j) { return stages[size_t(j - 1)]["S"].n(); };
  EXPECT_GT(formed(3), 1e-3);  // kmol/s, a third of the salt fed
  EXPECT_NEAR(held(3), formed(3), 1e-12);
  Real all = formed(3);
  for (Int j = 4; j <= 6; ++j) {
    all += formed(j);
    EXPECT_NEAR(held(j), held(j - 1) + formed(j), 1e-12) << "stage " << j;
  }
  const auto &d = r.products[0], &b = r.products[1];
  EXPECT_NEAR(b.comp[4], all, 1e-12);
  for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + all, r.feeds[0].comp[i], 1e-12) << i;
}

// The 6-stage stripper with the pumparound from the feed stage to stage 2 and the salt law on
// another basis (the example's ln K read on it).
kdx::test::ReactiveProfiles six_stage_brine_on(const char* kbasis) {
  return kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{"NSTAGE = 16", "NSTAGE = 6"},
           {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
           {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
           {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
           {"KBASIS = \"GAMMA-MOLE\"", std::string("KBASIS = \"") + kbasis + "\""},
           {"DP-COL = \"0.15 atm\"",
            "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 3, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", "
            "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"100 kmol/hr\", DUTY = \"-0.05 MW\" }]"}})),
      true);
}

// On molalities the feed stage itself crystallises, and the pumparound drawn from it takes its
// share of the slurry to stage 2, whose liquid brings it back down: stage 2 holds the crystals of
// 100 kmol/h of the draw stage's slurry. The stage energy balances of the final check count them
// leaving with the draw and entering with the return (with the duty cooling them too): the run
// ends 0 with its audit passed. It once failed the energy balance of stage 2.
TEST(IonicColumn, APumparoundOffACrystallisingStageCarriesItsCrystalsThroughTheFinalCheck) {
  const auto r = six_stage_brine_on("MOLAL");
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 6u);
  const auto held = [&](Int j) { return stages[size_t(j - 1)]["S"].n(); };
  const auto formed = [&](Int j) { return stages[size_t(j - 1)]["generation"]["NACL(S)"].n(); };
  EXPECT_GT(formed(3), 1e-3);
  EXPECT_NEAR(formed(2), 0.0, 1e-15);
  // Stage 3's liquid leaves down and into the pumparound (L holds both), its crystals with it.
  const Real slurry = 100.0 / 3600.0, l3 = stages[2]["L"].n();
  EXPECT_NEAR(held(2), slurry * held(3) / (l3 + held(3)), 1e-9 * held(2));
}

// A salt law on mole fractions is solved so, and the final check judges it so: the reboiler's
// liquid sits at x(NA+) x(CL-) = K with crystals, the other stages below it. On the property
// tables' activity law the same liquid is past the solubility (the run once ended -100 "salt
// saturation" for it).
TEST(IonicColumn, ASaltLawOnMoleFractionsIsJudgedOnItsOwnBasis) {
  const auto r = six_stage_brine_on("MOLE-FRAC");
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(r.n, 6);
  const auto lnk = [](Real t) { return 110.336 - 5504.15 / t - 16.8983 * std::log(t); };
  for (Int j = 3; j <= 6; ++j) {
    const auto& x = r.x[size_t(j - 1)];
    const Real miss = std::log(x[2] * x[3]) - lnk(r.T[size_t(j - 1)]);
    if (j == 6) {
      EXPECT_GT(stages[5]["S"].n(), 1e-4);
      EXPECT_NEAR(miss, 0.0, 1e-8);
    } else {
      EXPECT_LT(miss, -1.0) << "stage " << j;
    }
  }
  const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-"});
  const auto laws = kdx::props::salt_laws(mix);
  std::vector<double> si;
  const auto& x6 = r.x[5];
  ASSERT_TRUE(kdx::props::saturation(mix, laws, r.T[5], std::vector<double>(x6.begin(), x6.begin() + 4), si));
  EXPECT_GT(si[0], 0.1);
}

// The column's result words against its products: distillate and bottoms on the mole and mass
// bases, the slurry's crystals counted, their feed ratios and the boilup ratio, and the mass of the
// products the feed's; each word the same as the NEWTON column's to the solves' tolerance. The
// three-phase words once left the bottoms' crystals out at status 0.
void expect_product_words(const kdx::test::ReactiveProfiles& r, const kdx::test::ReactiveProfiles& two) {
  const auto &feed = r.feeds[0], &d = r.products[0], &b = r.products[1];
  Real whole = 0.0;
  for (Real f : b.comp) whole += f;
  EXPECT_NEAR(b.total, whole, 1e-15);
  const Real fm = feed.total * feed.mw;
  EXPECT_NEAR(r.word(182), d.total, 1e-12);
  EXPECT_NEAR(r.word(183), b.total, 1e-12);
  EXPECT_NEAR(r.word(189), d.total * d.mw, 1e-9 * fm);
  EXPECT_NEAR(r.word(190), b.total * b.mw, 1e-9 * fm);
  EXPECT_NEAR(r.word(189) + r.word(190), fm, 1e-9 * fm);
  EXPECT_NEAR(r.word(268), d.total / feed.total, 1e-9);
  EXPECT_NEAR(r.word(269), b.total / feed.total, 1e-9);
  EXPECT_NEAR(r.word(271), b.total * b.mw / fm, 1e-9);
  EXPECT_NEAR(r.word(186), r.word(187) / b.total, 1e-9 * r.word(186));
  for (Int w : {182, 183, 184, 185, 186, 187, 189, 190, 192, 268, 269, 270, 271})
    EXPECT_NEAR(r.word(w), two.word(w), 1e-6 * std::fabs(two.word(w))) << w;
}

// Under 3P-NEWTON the stripper's liquid stays single, the three-phase start reacts the composite
// feed of the brine (the salt stays dissolved there) and the column ends where NEWTON ends it: the
// same products and crystals within the solves' tolerance (1e-7 of the flows), the same stage
// temperatures and result words; with the pumparound too, its crystals the NEWTON column's with
// the same pumparound.
TEST(IonicColumn, TheCrystallisingStripperUnderThreePhaseNewtonEndsAtTheNewtonColumn) {
  const auto& two = six_stage_brine(false, false);
  const auto& r = six_stage_brine(true, false);
  ASSERT_EQ(two.status, 0) << two.messages;
  const Real crystals = expect_saturated_reboiler_and_closed_balances(r);
  EXPECT_GT(crystals, 5e-4);
  ASSERT_EQ(r.status, 0);
  for (size_t p = 0; p < 2; ++p)
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(r.products[p].comp[i], two.products[p].comp[i], 1e-6 * two.products[p].comp[i] + 1e-15)
          << p << " " << i;
  for (Int j = 1; j <= r.n; ++j) EXPECT_NEAR(r.T[size_t(j - 1)], two.T[size_t(j - 1)], 1e-5) << j;
  expect_product_words(r, two);
  const auto& two_pa = six_stage_brine(false, true);
  const auto& pa = six_stage_brine(true, true);
  ASSERT_EQ(two_pa.status, 0) << two_pa.messages;
  const Real pa_crystals = expect_saturated_reboiler_and_closed_balances(pa);
  EXPECT_NEAR(pa_crystals, two_pa.products[1].comp[4], 1e-6 * pa_crystals);
  expect_product_words(pa, two_pa);
}

// The 6-stage stripper under the algorithm lines given, its distillate varied until a property
// specification holds the slurry drawn from its crystallising reboiler at the target: the mole
// flow of the property set's phase (T the whole, crystals counted; L its liquid).
toml::table slurry_spec_column(const std::string& algorithm, const std::string& phase, Real target) {
  const std::string value = "\"" + std::to_string(int(target)) + " kmol/hr\"";
  return toml::parse(brine_example_with(
                         {{"NSTAGE = 16", "NSTAGE = 6"},
                          {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
                          {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }",
                           "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
                          {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
                          {"ALGORITHM = \"NEWTON\"", algorithm}}) +
                     "\n[PROP-SETS.SL]\nPROPERTY = \"MOLEFLOW\"\nPHASE = \"" + phase +
                     "\"\n\n[[COLUMN.SPEC]]\nTYPE = \"PROP\"\nVALUE = " + value + "\nPROP-SET = \"SL\"\nSCALE = " +
                     value + "\nSTREAMS = [\"SLURRY\"]\n\n[[COLUMN.VARY]]\nTYPE = \"MOLE-D\"\nLB = \"700 kmol/hr\"\nUB = \"900 "
                     "kmol/hr\"\n");
}

// The slurry's whole mole flow: its fluids and its crystals.
Real slurry_flow(const kdx::test::ReactiveProfiles& r) {
  Real whole = 0.0;
  for (Real f : r.products[1].comp) whole += f;
  return whole;
}

// A property specification on the slurry the 3P-NEWTON stripper draws from its crystallising
// reboiler, solved with the column by the distillate: its whole mole flow, crystals counted, at
// 140 kmol/h, and its liquid's mole flow alone at 138 kmol/h. Each ends 0 with the specification
// met, the reboiler's liquid at the salt law and sodium and chloride closing with the crystals.
TEST(IonicColumn, APropertySpecificationOnTheSlurryCountsItsCrystals) {
  for (const auto& [phase, target] : std::vector<std::pair<std::string, Real>>{{"T", 140.0}, {"L", 138.0}}) {
    const auto r = kdx::test::solve_reactive(
        slurry_spec_column("ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 6 }]",
                           phase, target),
        true);
    ASSERT_EQ(r.status, 0) << phase << ": " << r.messages;
    const Real crystals = expect_saturated_reboiler_and_closed_balances(r);
    EXPECT_GT(crystals, 3e-4) << phase;
    const Real want = target / 3600.0;
    EXPECT_NEAR(phase == "T" ? slurry_flow(r) : slurry_flow(r) - crystals, want, 1e-7 * want) << phase;
  }
}

// The same specifications on the two-phase NEWTON stripper, solved with the column (its property
// row takes the reboiler's crystals with the drawn liquid) and by the nested middle loop (whose
// check of the specification counts them too: it used to read the liquid alone, and ended 0
// with the whole slurry 1.6 kmol/h over its target). Both end 0 with the specification met, the
// salt law held and the balances closed with the crystals, at one distillate.
TEST(IonicColumn, ATwoPhaseNewtonPropertySpecificationOnTheSlurryCountsItsCrystals) {
  for (const auto& [phase, target] : std::vector<std::pair<std::string, Real>>{{"T", 140.0}, {"L", 138.0}}) {
    Real distillate[2] = {};
    for (int nested = 0; nested < 2; ++nested) {
      const std::string label = phase + (nested ? " nested" : " with the column");
      const auto r = kdx::test::solve_reactive(
          slurry_spec_column(nested ? "ALGORITHM = \"NEWTON\"\nDSMETH = \"NESTED\"" : "ALGORITHM = \"NEWTON\"", phase,
                             target),
          true);
      ASSERT_EQ(r.status, 0) << label << ": " << r.messages;
      const Real crystals = expect_saturated_reboiler_and_closed_balances(r);
      EXPECT_GT(crystals, 3e-4) << label;
      const Real want = target / 3600.0;
      EXPECT_NEAR(phase == "T" ? slurry_flow(r) : slurry_flow(r) - crystals, want, 1e-7 * want) << label;
      for (Real f : r.products[0].comp) distillate[nested] += f;
    }
    EXPECT_NEAR(distillate[1], distillate[0], 1e-6 * distillate[0]) << phase;
  }
}

// A mass flow of the slurry under NEWTON, solved with the column by the distillate: the crystals
// weigh as sodium chloride wherever the salt stands in COMPONENTS. Listed second (before the
// fluids it dissolves into), its weight was once taken at the column list's place after the
// fluids (chloride's) and the run ended -61. Both orders end 0 at one column, the slurry's mass
// flow, by hand from the databank's weights, at its target.
TEST(IonicColumn, ASlurrysMassFlowWeighsItsCrystalsWhereverTheSaltIsListed) {
  const std::vector<std::string> names[2] = {{"WATER", "METHANOL", "NA+", "CL-", "NACL(S)"},
                                             {"WATER", "NACL(S)", "METHANOL", "NA+", "CL-"}};
  std::map<std::string, Real> slurry[2];
  const Real target = 2890.0 / 3600.0;
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    std::vector<std::pair<std::string, std::string>> edits = {
        {"NSTAGE = 16", "NSTAGE = 6"},
        {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
        {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
        {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"}};
    if (order == 1)
      edits.push_back({"COMPONENTS = [\"WATER\", \"METHANOL\", \"NA+\", \"CL-\", \"NACL(S)\"]",
                       "COMPONENTS = [\"WATER\", \"NACL(S)\", \"METHANOL\", \"NA+\", \"CL-\"]"});
    const auto r = kdx::test::solve_reactive(
        toml::parse(brine_example_with(edits) +
                    "\n[[COLUMN.SPEC]]\nTYPE = \"MASS-FLOW\"\nVALUE = \"2890 kg/hr\"\nSTREAMS = [\"SLURRY\"]\n\n"
                    "[[COLUMN.VARY]]\nTYPE = \"MOLE-D\"\nLB = \"700 kmol/hr\"\nUB = \"900 kmol/hr\"\n"),
        true);
    ASSERT_EQ(r.status, 0) << r.messages;
    const auto mix = ionic_column_mixture(names[order]);
    Real mass = 0.0;
    for (size_t i = 0; i < names[order].size(); ++i) {
      const Real f = r.products[1].comp[i];
      mass += f * mix.mw(int(i));
      slurry[order][names[order][i]] = f;
    }
    EXPECT_NEAR(mass, target, 1e-7 * target);
    EXPECT_GT(slurry[order]["NACL(S)"], 3e-4);
  }
  for (const auto& [name, f] : slurry[0]) EXPECT_NEAR(slurry[1][name], f, 1e-6 * f + 1e-15) << name;
}

// The 6-stage stripper under 3P-NEWTON (its one liquid labelled the second) with a 60 kmol/h
// pumparound drawn from the crystallising reboiler stage and pseudo streams of its reboiler and
// pumparound. The reboiler's outlet is the stage's liquid, vapour and crystals; a 10 kmol/h sample
// of it has its composition, crystals included; the stage's liquid and its second liquid (the one
// that holds the salt) carry the stage's crystals, its empty first liquid none; the pumparound
// takes the crystals in proportion to the liquid it draws, and the bottoms the rest, both at the
// slurry's state.
TEST(IonicColumn, ThreePhasePseudoStreamsAndAPumparoundCarryTheirCrystals) {
  std::string text = brine_example_with(
      {{"NSTAGE = 16", "NSTAGE = 6"},
       {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
       {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
       {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
       {"ALGORITHM = \"NEWTON\"",
        "ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 6 }]"},
       {"DP-COL = \"0.15 atm\"",
        "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 6, RETURN-STAGE = 5, DRAWOFF = \"PARTIAL\", "
        "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"60 kmol/hr\", DUTY = \"-0.01 MW\" }]"}});
  for (const char* ps : {"STREAM = \"RBOUT\"\nPHASE = \"REB-OUT\"",
                         "STREAM = \"SAMPLE\"\nPHASE = \"REB-OUT\"\nMOLE-FLOW = \"10 kmol/hr\"",
                         "STREAM = \"LIQ\"\nSTAGE = 6\nPHASE = \"L\"", "STREAM = \"LIQ1\"\nSTAGE = 6\nPHASE = \"L1\"",
                         "STREAM = \"LIQ2\"\nSTAGE = 6\nPHASE = \"L2\"", "STREAM = \"PADRAW\"\nPA = 1"})
    text += std::string("[[COLUMN.PSEUDO-STREAM]]\n") + ps + "\n";
  const auto r = kdx::test::solve_reactive(toml::parse(text), true);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.products.size(), 8u);
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  const Int n = r.n;
  const Real crystals = doc["stages"].arr.at(size_t(n - 1))["S"].n();
  ASSERT_GT(crystals, 1e-4);
  for (Int j = 1; j < n; ++j) EXPECT_EQ(doc["stages"].arr.at(size_t(j - 1))["S"].n(), 0.0) << j;
  const auto &bottoms = r.products[1], &out = r.products[2], &sample = r.products[3];
  const auto &liq = r.products[4], &liq1 = r.products[5], &liq2 = r.products[6], &pa = r.products[7];
  // The stage's whole liquid, the pumparound's draw among it.
  const auto& last = doc["stages"].arr.at(size_t(n - 1));
  const Real l = last["L"].n(), v = last["V"].n();
  EXPECT_NEAR(out.total, l + v + crystals, 1e-12);
  EXPECT_NEAR(out.comp[4], crystals, 1e-15);
  EXPECT_NEAR(sample.total, 10.0 / 3600.0, 1e-12);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(sample.comp[i] / sample.total, out.comp[i] / out.total, 1e-12) << i;
    EXPECT_NEAR(liq2.comp[i], liq.comp[i], 1e-15) << i;
  }
  EXPECT_NEAR(liq.total, l + crystals, 1e-12);
  EXPECT_NEAR(liq.comp[4], crystals, 1e-15);
  EXPECT_EQ(liq1.total, 0.0);
  // The pumparound and the bottoms share the stage's crystals in the ratio of their liquids (to
  // the solve's tolerance: the pumparound's crystals are unknowns of their own).
  const Real pa_liquid = pa.total - pa.comp[4], b_liquid = bottoms.total - bottoms.comp[4];
  EXPECT_GT(pa.comp[4], 0.0);
  EXPECT_NEAR(pa.comp[4] + bottoms.comp[4], crystals, 1e-6 * crystals);
  EXPECT_NEAR(pa.comp[4] / pa_liquid, bottoms.comp[4] / b_liquid, 1e-6 * bottoms.comp[4] / b_liquid);
  // Drawn from the same slurry at the same state, crystals and all, the two have one molar enthalpy
  // (the pumparound's own position holds its return temperature, not the draw's).
  const Real hb = bottoms.enthalpy / bottoms.total;
  EXPECT_NEAR(pa.enthalpy / pa.total, hb, 1e-9 * std::fabs(hb));
  for (size_t i : {2, 3})
    EXPECT_NEAR(r.products[0].comp[i] + bottoms.comp[i] + bottoms.comp[4], r.feeds[0].comp[i], 1e-12) << i;
}

// The 6-stage stripper under 3P-NEWTON with a 20 kmol/h pumparound drawn off its crystallising
// reboiler stage, cooled by 10 kW and returned to stage 4, whose liquid dissolves the crystals it
// brings. The end-of-run audit follows them (off stage 6 with the slurry, into stage 4's own
// crystal balance and energy balance, and into the pumparound's own energy balance; such a column
// was once left unaudited) and the converged column passes it well inside its limit.
TEST(IonicColumn, TheAuditFollowsTheCrystalsAThreePhasePumparoundCarries) {
  const std::string text = brine_example_with(
      {{"NSTAGE = 16", "NSTAGE = 6"},
       {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = 3 }]"},
       {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }", "{ STREAM = \"SLURRY\", STAGE = 6, PHASE = \"L\" }"},
       {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = 3, STAGE2 = 6"},
       {"ALGORITHM = \"NEWTON\"",
        "ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 6 }]"},
       {"DP-COL = \"0.15 atm\"",
        "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 6, RETURN-STAGE = 4, DRAWOFF = \"PARTIAL\", "
        "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"20 kmol/hr\", DUTY = \"-0.01 MW\" }]"}});
  kdx::test::HostRun r;
  kdx::test::run_column(toml::parse(text), r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0) << "stage " << UU_KDXAUD.i(kdx::uuaud::STAGE);
  EXPECT_LT(UU_KDXAUD.r(kdx::uuaud::MASS), 1e-9);
  EXPECT_LT(UU_KDXAUD.r(kdx::uuaud::ENERGY), 1e-9);
  // The pumparound carries crystals: its row of the solids profile (after the six stages), the
  // total last.
  const Int groups = KDXR_RDNSLD.i(kdx::words::NGROUPD), n = r.nstg();
  ASSERT_GE(groups, 1);
  EXPECT_GT(r.b.realv[size_t(r.I(882) - 1 + n * groups + groups - 1)], 1e-5);
}

// The example's 16-stage stripper under 3P-NEWTON: the salt is absent above the reboiler, and
// those stages report no crystals at all (their solid flows were left at the solve's round-off,
// some 1e-28 kmol/s either side of zero), the reboiler stage the bottoms' crystals.
TEST(IonicColumn, StagesWhoseSaltIsAbsentReportNoCrystalsUnderThreePhaseNewton) {
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{"ALGORITHM = \"NEWTON\"",
            "ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"WATER\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 16 }]"}})),
      true);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), 16u);
  for (size_t j = 0; j + 1 < stages.size(); ++j) EXPECT_EQ(stages[j]["S"].n(), 0.0) << j + 1;
  EXPECT_GT(stages.back()["S"].n(), 5e-4);
  EXPECT_EQ(stages.back()["S"].n(), r.products[1].comp[4]);
}

// The stripper (10 and 12 stages, feed half-way down) with a pumparound from stage 4 back to stage
// 2: the pumparound takes it onto the three-phase Newton system, whose vapour unknowns include the
// ions (the fitted K-values give them traces). Counted as traces they chose the logarithm of the
// flows, on which the bottom's trace methanol closed its balance 1.5 % off when the solve met its
// tolerance (-100). At the input's own tolerance each column ends 0 with every stage's balances
// closed, the reboiler's liquid at the salt's solubility and sodium, chloride and energy closing
// with the crystals and the duties.
TEST(IonicColumn, APumparoundOnTheStripperClosesTheBottomsTraceBalances) {
  for (const int n : {10, 12}) {
    const std::string ns = std::to_string(n), feed = std::to_string(n / 2);
    const auto r = kdx::test::solve_reactive(
        toml::parse(brine_example_with(
            {{"NSTAGE = 16", "NSTAGE = " + ns},
             {"FEEDS = [{ STREAM = \"BRINE\", STAGE = 7 }]", "FEEDS = [{ STREAM = \"BRINE\", STAGE = " + feed + " }]"},
             {"{ STREAM = \"SLURRY\", STAGE = 16, PHASE = \"L\" }",
              "{ STREAM = \"SLURRY\", STAGE = " + ns + ", PHASE = \"L\" }"},
             {"STAGE1 = 7, STAGE2 = 16", "STAGE1 = " + feed + ", STAGE2 = " + ns},
             {"DP-COL = \"0.15 atm\"",
              "DP-COL = \"0.15 atm\"\nPUMPAROUNDS = [{ DRAW-STAGE = 4, RETURN-STAGE = 2, DRAWOFF = \"PARTIAL\", "
              "PHASE = \"L\", NPHASE = 1, MOLE-FLOW = \"100 kmol/hr\", DUTY = \"-0.05 MW\" }]"}})),
        true, 0.0);
    ASSERT_EQ(r.status, 0) << n << ": " << r.messages;
    kdx::test::Json doc;
    ASSERT_TRUE(kdx::test::Parser(r.json).parse(doc)) << r.json;
    ASSERT_TRUE(doc["audit"]["passed"].b) << n;
    EXPECT_LT(doc["audit"]["component_balance"]["error"].n(), 1e-8) << n;
    const auto& x = r.x[size_t(n - 1)];
    const auto mix = ionic_column_mixture({"WATER", "METHANOL", "NA+", "CL-"});
    const auto laws = kdx::props::salt_laws(mix);
    ASSERT_EQ(laws.size(), 1u);
    std::vector<double> si;
    const Real t = r.T[size_t(n - 1)];
    ASSERT_TRUE(kdx::props::saturation(mix, laws, t, std::vector<double>(x.begin(), x.begin() + 4), si));
    EXPECT_NEAR(si[0] + laws[0].lnk(t) + 2.0 * std::log(18.01528e-3), 110.336 - 5504.15 / t - 16.8983 * std::log(t),
                1e-4)
        << n;
    const auto &d = r.products[0], &b = r.products[1];
    const Real crystals = b.comp[4];
    EXPECT_GT(crystals, 5e-4) << n;
    for (size_t i : {2, 3}) EXPECT_NEAR(d.comp[i] + b.comp[i] + crystals, r.feeds[0].comp[i], 1e-12) << n << " " << i;
    const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back() + doc["duties"]["pumparounds"].arr.at(0).n();
    EXPECT_NEAR(d.enthalpy + b.enthalpy, in, 1e-7 * std::fabs(in)) << n;
  }
}

// Water, butanol and methanol with a little brine under 3P-NEWTON: the butanol-rich liquid splits
// from the water below the feed, the ions in both. The ionic model cannot share them between two
// liquids, so the run fails (-4) naming the first such stage rather than reporting the split; a
// decanter whose liquids split the brine is named too.
TEST(IonicColumn, IonsInAStageOfTwoLiquidsFailTheThreePhaseNewtonRunNamingTheStage) {
  std::string text = kdx::test::water_butanol_with_brine("3P-NEWTON");
  ASSERT_FALSE(text.empty());
  const auto r = kdx::test::solve_reactive(toml::parse(text), false, 0.0);
  EXPECT_EQ(r.status, kdx::kInconsistentSetup) << r.messages;
  EXPECT_NE(r.messages.find("STAGE 5 HOLDS IONS IN TWO LIQUID PHASES"), std::string::npos) << r.messages;
  // A decanter on stage 6 (both liquids drawn, part of each returned) splits the brine too, and is
  // named beside the stages.
  const std::string products = "PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, "
                               "{ STREAM = \"BTMS\", STAGE = 10, PHASE = \"L\" }]";
  const size_t at = text.find(products);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, products.size(),
               "PRODUCTS = [{ STREAM = \"DIST\", STAGE = 1, PHASE = \"L\" }, { STREAM = \"S1\", STAGE = 6, PHASE = "
               "\"L1\" }, { STREAM = \"S2\", STAGE = 6, PHASE = \"L2\" }, { STREAM = \"BTMS\", STAGE = 10, PHASE = "
               "\"L\" }]\nDECANTERS = [{ STAGE = 6, L1-SPEC = 0.9, L2-SPEC = 0.5 }]");
  const auto d = kdx::test::solve_reactive(toml::parse(text), false, 0.0);
  EXPECT_EQ(d.status, kdx::kInconsistentSetup) << d.messages;
  EXPECT_NE(d.messages.find("DECANTERS (BY STAGE) WITH IONS IN TWO LIQUIDS: 6"), std::string::npos) << d.messages;
}

// The example's stripper with water's ionisation (molal, water by its mole fraction) as an
// equilibrium reaction of the salt's own paragraph: the start reacts the feed to both, and the
// solve meets both laws. On every reacting stage (7 to 16) ln(m H+ m OH- / x water) is water's
// ln K at the stage's temperature, the hydrogen and hydroxide ions made leave in equal amounts,
// and the reboiler still crystallises the salt: the ions too few to shift its liquid, the
// crystals those of the example within 1e-3. (The salts' rows read the rows of the equilibrium
// reaction before them: the salt took water's ln K and never came out; the start refused the pair.)
TEST(IonicColumn, WatersIonisationBesideTheSaltMeetsBothLawsOnTheReactingStages) {
  const std::string law = "SALT = [{ COEF";
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with(
          {{R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)"])K",
            R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)", "H+", "OH-"])K"},
           {law, R"K(STOIC = [{ TYPE = "EQUILIBRIUM", PHASE = "L", KBASIS = "MOLAL", COEF = { WATER = -1, "H+" = 1, "OH-" = 1 }, K-STOIC = [140.932, -13445.9, -22.4773, 0.0] }]
)K" + law}})),
      true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const Int n = r.n;
  constexpr size_t kWater = 0, kSodium = 2, kSolid = 4, kH = 5, kOH = 6;
  for (Int j = 7; j <= n; ++j) {
    const auto& x = r.x[size_t(j - 1)];
    const Real t = r.T[size_t(j - 1)], kg = x[kWater] * 18.01528e-3;
    const Real lnk = 140.932 - 13445.9 / t - 22.4773 * std::log(t);
    EXPECT_NEAR(std::log(x[kH] / kg * x[kOH] / kg / x[kWater]), lnk, 1e-5) << "stage " << j;
  }
  Real h = 0, oh = 0;
  for (const auto& p : r.products) h += p.comp[kH], oh += p.comp[kOH];
  EXPECT_GT(h, 0.0);
  EXPECT_NEAR(h, oh, 1e-9 * h);
  const auto plain = kdx::test::solve_reactive(
      toml::parse_file(std::string(KDX_SOURCE_DIR) + "/examples/brine-salt-stripper.toml"));
  ASSERT_EQ(plain.status, 0) << plain.messages;
  const auto &d = r.products[0], &b = r.products[1];
  const Real crystals = b.comp[kSolid];
  EXPECT_NEAR(crystals, plain.products[1].comp[kSolid], 1e-3 * crystals);
  EXPECT_NEAR(d.comp[kSodium] + b.comp[kSodium] + crystals, r.feeds[0].comp[kSodium], 1e-12);
  const Real in = r.feeds[0].enthalpy + r.Q.front() + r.Q.back(), out = d.enthalpy + b.enthalpy;
  EXPECT_NEAR(out, in, 1e-7 * std::fabs(in));
}

// A dissociation of a reactions paragraph over the column's components (water's ionisation, the
// ions fed as traces) is the paragraph's equilibrium reaction on its basis: the column is the
// one the same reaction gives as an EQUILIBRIUM sentence of STOIC, stage by stage, the salt
// crystallising in the reboiler as before and the audit closing every balance.
TEST(IonicColumn, ADissociationOfTheParagraphIsItsEquilibriumReaction) {
  const std::string salt = "SALT = [{ COEF", coef = R"K(COEF = { WATER = -1, "H+" = 1, "OH-" = 1 })K",
                    law = "[140.932, -13445.9, -22.4773, 0.0]";
  auto column = [&](const std::string& sentence) {
    return kdx::test::solve_reactive(
        toml::parse(brine_example_with(
            {{R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)"])K",
              R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)", "H+", "OH-"])K"},
             {R"K(MOLE-FRAC = { WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015 })K",
              R"K(MOLE-FRAC = { WATER = 0.805, METHANOL = 0.165, "NA+" = 0.015, "CL-" = 0.015, "H+" = 1e-8, "OH-" = 1e-8 })K"},
             {salt, sentence + "\n" + salt}})),
        true);
  };
  const auto d = column("DISSOCIATE = [{ " + coef + ", LNK = " + law + " }]");
  const auto e = column(R"K(STOIC = [{ TYPE = "EQUILIBRIUM", PHASE = "L", )K" + coef + ", K-STOIC = " + law + " }]");
  ASSERT_EQ(d.status, 0) << d.messages;
  ASSERT_EQ(e.status, 0) << e.messages;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(d.json).parse(doc)) << d.json;
  EXPECT_TRUE(doc["audit"]["passed"].b) << d.json;
  ASSERT_EQ(d.n, e.n);
  for (Int j = 1; j <= d.n; ++j) {
    EXPECT_NEAR(d.T[size_t(j - 1)], e.T[size_t(j - 1)], 1e-9) << j;
    for (size_t i = 0; i < d.x[size_t(j - 1)].size(); ++i)
      EXPECT_NEAR(d.x[size_t(j - 1)][i], e.x[size_t(j - 1)][i], 1e-9 * e.x[size_t(j - 1)][i] + 1e-300) << j << " " << i;
  }
  constexpr size_t kSolid = 4, kH = 5, kOH = 6;
  EXPECT_GT(d.x[size_t(d.n - 1)][kH], 1e-8);
  EXPECT_NEAR(d.products[1].comp[kSolid], e.products[1].comp[kSolid], 1e-12);
  EXPECT_GT(d.products[1].comp[kSolid], 0.0);
  Real h = 0, oh = 0;
  for (const auto& p : d.products) h += p.comp[kH], oh += p.comp[kOH];
  EXPECT_NEAR(h, oh, 1e-9 * h);
}

// Components listed but never fed nor made (hydrogen and hydroxide ions here) are no part of the
// column: the stripper is the example's, and the end-of-run check reads each stage's generation
// through the column's list (it read the rows spread over the simulation's seven components as
// five-wide, found the reboiler's crystals made from nothing and ended the column -100).
TEST(IonicColumn, ComponentsTheColumnDoesNotCarryLeaveTheSaltColumnAlone) {
  const auto r = kdx::test::solve_reactive(
      toml::parse(brine_example_with({{R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)"])K",
                                       R"K(COMPONENTS = ["WATER", "METHANOL", "NA+", "CL-", "NACL(S)", "H+", "OH-"])K"}})),
      true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  const auto plain = kdx::test::solve_reactive(
      toml::parse_file(std::string(KDX_SOURCE_DIR) + "/examples/brine-salt-stripper.toml"));
  ASSERT_EQ(plain.status, 0) << plain.messages;
  constexpr size_t kSolid = 4;
  EXPECT_GT(r.products[1].comp[kSolid], 0.0);
  EXPECT_NEAR(r.products[1].comp[kSolid], plain.products[1].comp[kSolid], 1e-12);
  for (Int j = 1; j <= r.n; ++j) EXPECT_NEAR(r.T[size_t(j - 1)], plain.T[size_t(j - 1)], 1e-9) << j;
}

const char* const kCausticWash = R"K(
COMPONENTS = ["WATER", "METHANE", "HYDROGEN SULFIDE", "NA+", "OH-", "H+", "HS-"]
PROPERTIES = "IDEAL"
[REACTIONS.CAUSTIC]
KBASIS = "MOLAL"
STOIC = [
  { TYPE = "EQUILIBRIUM", PHASE = "L", COEF = { "HYDROGEN SULFIDE" = -1, "H+" = 1, "HS-" = 1 }, K-STOIC = [218.599, -12995.4, -33.5471, 0.0] },
  { TYPE = "EQUILIBRIUM", PHASE = "L", COEF = { WATER = -1, "H+" = 1, "OH-" = 1 }, K-STOIC = [140.932, -13445.9, -22.4773, 0.0] },
]
[CHEMISTRY]
ID = "GASES"
HENRY = [
  { COMP = "HYDROGEN SULFIDE", LNH = [354.1211, -13236.8, -55.0551, 0.0595651] },
  { COMP = "METHANE", LNH = [23.450, -1600.0] },
]
[STREAMS.SOURGAS]
TEMP = "30 C"
PRES = "10 bar"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { METHANE = 0.99, "HYDROGEN SULFIDE" = 0.01 }
[STREAMS.CAUSTIC]
TEMP = "30 C"
PRES = "10 bar"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { WATER = 0.961, "NA+" = 0.0195, "OH-" = 0.0195 }
[COLUMN]
NSTAGE = 2
ALGORITHM = "NEWTON"
CONDENSER = "NONE"
REBOILER = "NONE"
FEEDS = [{ STREAM = "CAUSTIC", STAGE = 1 }, { STREAM = "SOURGAS", STAGE = 3 }]
PRODUCTS = [{ STREAM = "SWEET", STAGE = 1, PHASE = "V" }, { STREAM = "SPENT", STAGE = 2, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "10 bar" }]
REAC-STAGES = [{ STAGE1 = 1, STAGE2 = 2, REACTIONS = "CAUSTIC" }]
)K";

// The caustic wash's two laws on every stage, on the molality scale with water by its mole
// fraction (the liquid ideal, so the activity bases read the same), to 1e-6 in ln K.
void expect_caustic_laws(const kdx::test::ReactiveProfiles& r) {
  constexpr size_t kWater = 0, kH2S = 2, kOH = 4, kH = 5, kHS = 6;
  ASSERT_EQ(r.n, 2);
  for (Int j = 1; j <= r.n; ++j) {
    const auto& x = r.x[size_t(j - 1)];
    const Real t = r.T[size_t(j - 1)], kg = x[kWater] * 18.01528e-3;
    const Real lnk1 = 218.599 - 12995.4 / t - 33.5471 * std::log(t);
    const Real lnkw = 140.932 - 13445.9 / t - 22.4773 * std::log(t);
    EXPECT_NEAR(std::log(x[kH] / kg * x[kHS] / kg / (x[kH2S] / kg)), lnk1, 1e-6) << "stage " << j;
    EXPECT_NEAR(std::log(x[kH] / kg * x[kOH] / kg / x[kWater]), lnkw, 1e-6) << "stage " << j;
  }
}

// A caustic wash on the true-species approach: 100 kmol/hr of methane with 1 mol % hydrogen
// sulphide at 10 bar meets twice its equivalent of sodium hydroxide on two stages. The gas
// dissolves by its Henry constant and dissociates (with water's ionisation) on the molality
// scale, water by its mole fraction. The column's start cannot flash its reacting composite feed,
// so the set-up's notice names the estimates to give, word by word. The solved column meets both
// laws on both stages at their own temperatures, keeps sodium, sulphur and charge to round-off,
// sends every sulphur fed to the spent caustic as hydrosulphide (the sweet gas below 1e-9), and
// closes the adiabatic energy balance.
TEST(IonicColumn, CausticWashTurnsHydrogenSulphideIntoHydrosulphide) {
  const auto r = kdx::test::solve_reactive(toml::parse(kCausticWash), true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  EXPECT_NE(r.messages.find("SUPPLY T-EST AND OPTIONALLY BOTH X-EST AND Y-EST."), std::string::npos) << r.messages;
  constexpr size_t kH2S = 2, kNa = 3, kOH = 4, kH = 5, kHS = 6;
  ASSERT_EQ(r.n, 2);
  ASSERT_EQ(r.feeds.size(), 2u);
  ASSERT_EQ(r.products.size(), 2u);
  expect_caustic_laws(r);
  auto sum = [&](const std::vector<kdx::test::ColumnStream>& s, auto&& f) {
    Real a = 0;
    for (const auto& p : s) a += f(p.comp);
    return a;
  };
  auto sodium = [&](const std::vector<Real>& c) { return c[kNa]; };
  auto sulphur = [&](const std::vector<Real>& c) { return c[kH2S] + c[kHS]; };
  auto charge = [&](const std::vector<Real>& c) { return c[kNa] + c[kH] - c[kOH] - c[kHS]; };
  const Real s_in = sum(r.feeds, sulphur), na_in = sum(r.feeds, sodium);
  EXPECT_NEAR(sum(r.products, sodium), na_in, 1e-12 * na_in);
  EXPECT_NEAR(sum(r.products, sulphur), s_in, 1e-12 * s_in);
  EXPECT_NEAR(sum(r.products, charge), 0.0, 1e-12 * na_in);
  const auto &sweet = r.products[0], &spent = r.products[1];
  EXPECT_LT(sweet.comp[kH2S] / sweet.total, 1e-9);
  // What stays molecular is the acid's share at the spent caustic's pH, some parts in 1e7.
  EXPECT_NEAR(spent.comp[kHS], s_in, 1e-6 * s_in);
  EXPECT_NEAR(spent.comp[kOH], na_in - s_in, 1e-6 * na_in);
  const Real in = r.feeds[0].enthalpy + r.feeds[1].enthalpy, out = sweet.enthalpy + spent.enthalpy;
  EXPECT_NEAR(out, in, 1e-9 * std::fabs(in));
}

// The caustic wash with its two equilibria as a chemistry over the true species (TRUE-COMPS, on
// the chemistry's molality scale) instead of a reaction paragraph, the gases following their
// vapour pressures: the column converges, its audit (each stage's laws among them) passes, sodium,
// sulphur and charge close and the sulphur fed leaves as hydrosulphide in the spent caustic.
TEST(IonicColumn, TheCausticWashOnATrueSpeciesChemistryConverges) {
  std::string text = kCausticWash;
  const size_t from = text.find("[REACTIONS.CAUSTIC]"), to = text.find("[STREAMS.SOURGAS]");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  text.replace(from, to - from, R"K([CHEMISTRY]
TRUE-COMPS = true
DISSOCIATE = [
  { ID = "H2S", COEF = { "HYDROGEN SULFIDE" = -1, "H+" = 1, "HS-" = 1 }, LNK = [218.599, -12995.4, -33.5471, 0.0] },
  { ID = "W", COEF = { WATER = -1, "H+" = 1, "OH-" = 1 }, LNK = [140.932, -13445.9, -22.4773, 0.0] },
]
)K");
  const std::string stages = "REAC-STAGES = [{ STAGE1 = 1, STAGE2 = 2, REACTIONS = \"CAUSTIC\" }]\n";
  ASSERT_NE(text.find(stages), std::string::npos);
  text.erase(text.find(stages), stages.size());
  const auto r = kdx::test::solve_reactive(toml::parse(text), true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  ASSERT_EQ(r.products.size(), 2u);
  constexpr size_t kH2S = 2, kNa = 3, kOH = 4, kH = 5, kHS = 6;
  Real na_in = 0, s_in = 0, na_out = 0, s_out = 0, charge = 0;
  for (const auto& f : r.feeds) na_in += f.comp[kNa], s_in += f.comp[kH2S] + f.comp[kHS];
  for (const auto& p : r.products) {
    na_out += p.comp[kNa], s_out += p.comp[kH2S] + p.comp[kHS];
    charge += p.comp[kNa] + p.comp[kH] - p.comp[kOH] - p.comp[kHS];
  }
  EXPECT_NEAR(na_out, na_in, 1e-12 * na_in);
  EXPECT_NEAR(s_out, s_in, 1e-12 * s_in);
  EXPECT_NEAR(charge, 0.0, 1e-12 * na_in);
  EXPECT_NEAR(r.products[1].comp[kHS], s_in, 1e-6 * s_in);
}

// The sour-water stripper (examples/sour-water-stripper.toml) on its chemistry over the true
// species: the ions are components, the dissociations the column's rows, and ammonia and hydrogen
// sulphide dissolve by their Henry constants. Against physics: the column converges and its audit
// (every stage's laws) passes; nitrogen, sulphur and charge close; on every stage each gas's
// vapour is at its Henry's law, y P = H(T) m with m its ion-free mole fraction times 1000/MW_w
// (the ideal liquid's molecular activity, ideal gas), the law's H from Edwards et al. as the file
// gives it. It is the column of the same laws as a reaction paragraph on molal activities beside
// the Henry constants alone. Under an activity method a Henry solute in a law is refused: the rows
// would read its activity on the method's own coefficient, not on its constants' basis.
TEST(IonicColumn, TheSourWaterStripperOnATrueSpeciesChemistryTakesItsHenrySolutes) {
  std::ifstream file(std::string(KDX_SOURCE_DIR) + "/examples/sour-water-stripper.toml");
  std::stringstream buf;
  buf << file.rdbuf();
  std::string text = buf.str();
  auto put = [&text](const std::string& from, const std::string& to) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  };
  put("COMPONENTS = [\"WATER\", \"AMMONIA\", \"HYDROGEN SULFIDE\"]",
      "COMPONENTS = [\"WATER\", \"AMMONIA\", \"HYDROGEN SULFIDE\", \"H+\", \"OH-\", \"NH4+\", \"HS-\"]");
  put("IONS = [\"H+\", \"OH-\", \"NH4+\", \"HS-\"]", "TRUE-COMPS = true");
  const auto r = kdx::test::solve_reactive(toml::parse(text), true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  constexpr size_t kNH3 = 1, kH2S = 2, kH = 3, kOH = 4, kNH4 = 5, kHS = 6;
  const auto& feed = r.feeds[0].comp;
  Real n_out = 0, s_out = 0, charge = 0;
  for (const auto& p : r.products) {
    n_out += p.comp[kNH3] + p.comp[kNH4], s_out += p.comp[kH2S] + p.comp[kHS];
    charge += p.comp[kH] + p.comp[kNH4] - p.comp[kOH] - p.comp[kHS];
  }
  EXPECT_NEAR(n_out, feed[kNH3], 1e-10 * feed[kNH3]);
  EXPECT_NEAR(s_out, feed[kH2S], 1e-10 * feed[kH2S]);
  EXPECT_NEAR(charge, 0.0, 1e-10 * feed[kNH3]);
  // The ions formed: some ammonium and hydrosulphide on the feed stage.
  EXPECT_GT(r.x[2][kNH4], 1e-5);
  const auto ln_h = [](Real t, const Real (&a)[4]) { return a[0] + a[1] / t + a[2] * std::log(t) + a[3] * t; };
  const Real nh3[4] = {-137.4799, -157.552, 28.1001, -0.049227}, h2s[4] = {354.1211, -13236.8, -55.0551, 0.0595651};
  for (Int j = 1; j <= r.n; ++j) {
    const auto& x = r.x[size_t(j - 1)];
    const Real t = r.T[size_t(j - 1)], p = r.P[size_t(j - 1)], ions = x[kH] + x[kOH] + x[kNH4] + x[kHS];
    for (const auto& [i, a] : {std::pair{kNH3, &nh3}, std::pair{kH2S, &h2s}}) {
      const Real m = x[i] / (1.0 - ions) * 1000.0 / 18.01528;
      EXPECT_NEAR(r.y[size_t(j - 1)][i] * p / (std::exp(ln_h(t, *a)) * m), 1.0, 1e-8) << "stage " << j << " " << i;
    }
  }
  // The same laws as a paragraph's on molal activities, the Henry constants alone beside them.
  std::string paragraph = text;
  const size_t from = paragraph.find("TRUE-COMPS = true\n"), to = paragraph.find("HENRY = [");
  paragraph.replace(from, to - from, "");
  std::string laws = "[REACTIONS.SOUR]\nKBASIS = \"GAMMA-MOLAL\"\nSTOIC = [\n";
  for (const char* law : {"{ WATER = -1, \"H+\" = 1, \"OH-\" = 1 }, K-STOIC = [140.932, -13445.9, -22.4773, 0.0]",
                          "{ AMMONIA = -1, WATER = -1, \"NH4+\" = 1, \"OH-\" = 1 }, K-STOIC = [2.76, -3335.7, 1.4971, -0.0370566]",
                          "{ \"HYDROGEN SULFIDE\" = -1, \"H+\" = 1, \"HS-\" = 1 }, K-STOIC = [218.599, -12995.4, -33.5471, 0.0]"})
    laws += std::string("  { TYPE = \"EQUILIBRIUM\", PHASE = \"L\", COEF = ") + law + " },\n";
  paragraph.insert(paragraph.find("[CHEMISTRY]"), laws + "]\n\n");
  paragraph.insert(paragraph.find("[COLUMN.COL-SPECS]"), "REAC-STAGES = [{ STAGE1 = 1, STAGE2 = 14, REACTIONS = \"SOUR\" }]\n");
  const auto q = kdx::test::solve_reactive(toml::parse(paragraph));
  ASSERT_EQ(q.status, 0) << q.messages;
  for (size_t k = 0; k < r.products.size(); ++k)
    for (size_t i = 0; i < r.products[k].comp.size(); ++i)
      EXPECT_NEAR(q.products[k].comp[i], r.products[k].comp[i], 1e-8 * r.products[k].comp[i] + 1e-30) << k << " " << i;
  put("PROPERTIES = \"IDEAL\"", "PROPERTIES = \"NRTL\"");
  kdx::test::HostRun nrtl;
  kdx::test::run_column(toml::parse(text), nrtl);
  EXPECT_NE(nrtl.status, 0);
  EXPECT_NE(nrtl.messages.find("CHEMISTRY.TRUE-COMPS"), std::string::npos) << nrtl.messages;
  EXPECT_NE(nrtl.messages.find("the HENRY solute AMMONIA takes part in NH3"), std::string::npos) << nrtl.messages;
  // Named Henry components of a property section on every stage, the gases take their activities
  // referred to infinite dilution in the rows as in their Henry constants: with water/gas pairs
  // (ln gamma_inf 1 and -0.5) the dilute sour water's gamma / gamma_inf is near 1, so the stripped
  // water is the ideal column's within a few per cent (on the method's own coefficients it would
  // be off by the factors gamma_inf).
  put("PROPERTIES = \"NRTL\"", "PROPERTIES = \"NRTL\"\n[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = "
                               "\"HYDROGEN SULFIDE\", AIJ = 1.0, AJI = 0.0, ALPHA = 0.3 }, { I = \"WATER\", J = "
                               "\"AMMONIA\", AIJ = -0.5, AJI = 0.0, ALPHA = 0.3 }]");
  put("[COLUMN.COL-SPECS]", "PROP-SECTION = [{ STAGE1 = 1, STAGE2 = 14, HENRY-COMPS = [\"AMMONIA\", "
                            "\"HYDROGEN SULFIDE\"] }]\n[COLUMN.COL-SPECS]");
  const auto sec = kdx::test::solve_reactive(toml::parse(text), true);
  kdx::test::Json sdoc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(sec, sdoc));
  for (size_t i : {kNH3, kH2S, kNH4, kHS})
    EXPECT_NEAR(sec.products[1].comp[i] / r.products[1].comp[i], 1.0, 0.05) << i;
}

// The caustic wash on NRTL with a water/hydrogen sulphide pair (ln gamma_inf of the gas 1) and
// its laws on the activity basis: a property section naming the gas a Henry component of both
// stages gives its activity coefficient the unsymmetric basis its Henry and dissociation
// constants are on, in the two-phase Newton rows and the final check as where the K-value routine
// and the local model take it, and the report lists the section with its set. Without the
// section the rows read the method's own coefficient, gamma_inf = e at this dilution; with it the
// molecular gas's activity is e times smaller at one molality, so the laws hold with e times the
// molecular gas in the liquid, and with it the gas left in the sweet gas, every ion as before.
// The rows once took the method's coefficient with the section too, and the column was the one
// without it. A Henry component that is no HENRY solute is refused.
TEST(IonicColumn, APropertySectionsHenryComponentsReferTheGassActivityToInfiniteDilution) {
  auto with = [](const std::string& section) {
    std::string s = kCausticWash;
    auto put = [&s](const std::string& from, const std::string& to) { s.replace(s.find(from), from.size(), to); };
    put("PROPERTIES = \"IDEAL\"", "PROPERTIES = \"NRTL\"\n[PARAMETERS.NRTL]\nPAIRS = [{ I = \"WATER\", J = "
                                  "\"HYDROGEN SULFIDE\", AIJ = 1.0, AJI = 0.0, ALPHA = 0.3 }]");
    put("KBASIS = \"MOLAL\"", "KBASIS = \"GAMMA-MOLAL\"");
    return s + section;
  };
  const auto plain = kdx::test::solve_reactive(toml::parse(with("")));
  const auto r = kdx::test::solve_reactive(
      toml::parse(with("PROP-SECTION = [{ STAGE1 = 1, STAGE2 = 2, HENRY-COMPS = [\"HYDROGEN SULFIDE\"] }]")), true);
  kdx::test::Json doc;
  ASSERT_NO_FATAL_FAILURE(ionic_audited_json(r, doc));
  ASSERT_EQ(plain.status, 0) << plain.messages;
  ASSERT_EQ(r.n, 2);
  // Stage by stage up the column the gas's activity gains its factor e: on the bottom stage, where
  // the gas enters and nearly all of it is hydrosulphide, the molecular gas is e times as much; the
  // vapour it sends up carries that by Henry's law, and the top stage, where the hydrosulphide is
  // a trace too, multiplies it once more, as does the sweet gas in equilibrium with it.
  constexpr Int kH2S = 3, kNa = 4, kHS = 7;
  auto ratio = [&](Int i, Int j) { return r.x[size_t(j - 1)][size_t(i - 1)] / plain.x[size_t(j - 1)][size_t(i - 1)]; };
  const Real e = std::exp(1.0);
  EXPECT_NEAR(ratio(kH2S, 2), e, 0.01 * e);
  EXPECT_NEAR(ratio(kHS, 2), 1.0, 1e-6);
  EXPECT_NEAR(ratio(kH2S, 1), e * e, 0.01 * e * e);
  EXPECT_NEAR(ratio(kHS, 1), e, 0.01 * e);
  for (Int j = 1; j <= r.n; ++j) EXPECT_NEAR(ratio(kNa, j), 1.0, 1e-6) << j;
  EXPECT_NEAR(r.products[0].comp[size_t(kH2S - 1)] / plain.products[0].comp[size_t(kH2S - 1)], e * e, 0.01 * e * e);
  const Real in = r.feeds[0].enthalpy + r.feeds[1].enthalpy, out = r.products[0].enthalpy + r.products[1].enthalpy;
  EXPECT_NEAR(out, in, 1e-9 * std::fabs(in));
  bool listed = false;
  for (const auto& line : r.report) listed = listed || (line.find("HENRY1") != std::string::npos && line.find("VLL") != std::string::npos);
  EXPECT_TRUE(listed);
  kdx::test::HostRun bad;
  kdx::test::run_column(toml::parse(with("PROP-SECTION = [{ STAGE1 = 1, HENRY-COMPS = [\"WATER\"] }]")), bad);
  EXPECT_NE(bad.messages.find("COLUMN.PROP-SECTION[1].HENRY-COMPS[1]"), std::string::npos) << bad.messages;
  EXPECT_NE(bad.messages.find("not a HENRY solute"), std::string::npos) << bad.messages;
}

// The caustic wash on the activity basis under 3P-NEWTON, the gas stages allowed a second liquid.
// Its laws are the liquid's, read from liquid 1's activities wherever liquid 1 stands. With
// methane the second liquid's key the brine is liquid 1 and carries them. With water the key the
// brine is liquid 2 on every stage, where those laws have no rows: the sweet gas then kept its
// hydrogen sulphide with no ion formed, and the final check, which judged only the stages the
// rows covered, passed it. Such a column fails (-100), naming the first law in liquid 2; no run
// ends 0 with a law off on a stage.
TEST(IonicColumn, ACausticWashOnActivitiesUnderThreePhaseNewtonNeverEndsZeroWithoutItsReactions) {
  for (const char* key : {"METHANE", "WATER"}) {
    SCOPED_TRACE(key);
    std::string s = kCausticWash;
    auto put = [&s](const std::string& from, const std::string& to) { s.replace(s.find(from), from.size(), to); };
    put("KBASIS = \"MOLAL\"", "KBASIS = \"GAMMA-MOLAL\"");
    put("ALGORITHM = \"NEWTON\"", std::string("ALGORITHM = \"3P-NEWTON\"\nL2-COMPS = [\"") + key +
                                      "\"]\nL2-STAGES = [{ TRAY1 = 1, TRAY2 = 2 }]");
    const auto r = kdx::test::solve_reactive(toml::parse(s), false, 0.0);
    if (std::string(key) == "WATER") {
      EXPECT_EQ(r.status, kdx::kNotConverged) << r.messages;
      EXPECT_NE(r.messages.find("FINAL CHECK FAILED: REACTION EQUILIBRIUM ERROR"), std::string::npos) << r.messages;
      EXPECT_NE(r.messages.find("REACTION  1 IN LIQUID 2"), std::string::npos) << r.messages;
    } else if (r.status == 0) {
      expect_caustic_laws(r);
    }
  }
}

// The caustic scrubber (natural gas with 2 % CO2 at 10 bar against dilute caustic) on 3, 4 and 5
// stages: the spent caustic is a bicarbonate-carbonate buffer whose hydrogen ion is a trace on
// every stage. Each column keeps every element and the charge of every stage's liquid, meets the
// three mass-action laws on every stage on the molal activities of the property model, and each
// added stage slips less CO2. (From four stages on the first solve met its water and CO2 rows only
// at their exponential scale, the hydrogen ion at its floor, and every later solve stopped on a
// singular matrix, -6.)
TEST(IonicColumn, CausticScrubberMeetsItsLawsOnEveryStageAndSlipsLessCo2WithEachStage) {
  std::ifstream file(std::string(KDX_SOURCE_DIR) + "/tests/cases/columns/caustic-co2-scrubber.toml");
  std::stringstream whole;
  whole << file.rdbuf();
  const std::string four = whole.str();
  auto with_stages = [&](int n) {
    std::string text = four;
    auto all = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    const std::string s = std::to_string(n);
    all("NSTAGE = 4", "NSTAGE = " + s), all("STAGE = 5 }", "STAGE = " + std::to_string(n + 1) + " }");
    all("STAGE = 4, PHASE", "STAGE = " + s + ", PHASE"), all("STAGE2 = 4", "STAGE2 = " + s);
    return text;
  };
  const std::vector<std::string> names = {"WATER", "METHANE", "CARBON DIOXIDE", "NA+", "OH-", "H+", "HCO3-", "CO3--"};
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load(names, "IDEAL", mix, err), kdx::props::kOk) << err;
  // Coefficients of the three laws over the components, and their constants' A, B, C.
  const std::vector<std::vector<Real>> nu = {{-1, 0, 0, 0, 1, 1, 0, 0}, {-1, 0, -1, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, -1, 1}};
  const std::vector<std::vector<Real>> k = {{140.932, -13445.9, -22.4773}, {235.482, -12092.1, -36.7816},
                                            {220.067, -12431.7, -35.4819}};
  const std::vector<Real> charge = {0, 0, 0, 1, -1, 1, -1, -2};
  // Carbon, sodium, hydrogen and oxygen in each component.
  const std::vector<std::vector<Real>> elements = {
      {0, 1, 1, 0, 0, 0, 1, 1}, {0, 0, 0, 1, 0, 0, 0, 0}, {2, 4, 0, 0, 1, 1, 1, 0}, {1, 0, 2, 0, 1, 0, 3, 3}};
  Real slip = 1.0;
  for (int n : {3, 4, 5}) {
    SCOPED_TRACE(n);
    const auto r = kdx::test::solve_reactive(toml::parse(with_stages(n)), false, 0.0);
    ASSERT_EQ(r.status, 0) << r.messages;
    ASSERT_EQ(r.n, n);
    for (Int j = 1; j <= n; ++j) {
      SCOPED_TRACE(j);
      const auto& x = r.x[size_t(j - 1)];
      // A solute's molal activity is m x_w gamma* = x gamma* / (kg of water per kmol of water),
      // gamma* the model's rational coefficient of the solute.
      const Real t = r.T[size_t(j - 1)], kg = 18.01528e-3;
      std::vector<double> lng(x.size());
      ASSERT_EQ(mix.lngamma(t, std::vector<double>(x.begin(), x.end()), lng), 0);
      for (size_t m = 0; m < nu.size(); ++m) {
        Real lna = 0;
        for (size_t i = 0; i < x.size(); ++i)
          if (nu[m][i] != 0) lna += nu[m][i] * (std::log(i == 0 ? x[i] : x[i] / kg) + lng[i]);
        EXPECT_NEAR(lna, k[m][0] + k[m][1] / t + k[m][2] * std::log(t), 1e-5) << "law " << m + 1;
      }
      Real q = 0;
      for (size_t i = 0; i < x.size(); ++i) q += charge[i] * x[i];
      EXPECT_NEAR(q, 0.0, 1e-10);
    }
    for (const auto& e : elements) {
      Real in = 0, out = 0;
      for (size_t i = 0; i < e.size(); ++i) {
        for (const auto& f : r.feeds) in += e[i] * f.comp[i];
        for (const auto& p : r.products) out += e[i] * p.comp[i];
      }
      EXPECT_NEAR(out, in, 1e-9 * in);
    }
    const Real co2 = r.products[0].comp[2] / r.feeds[1].comp[2];
    EXPECT_LT(co2, slip);
    EXPECT_GT(co2, 0.0);
    slip = co2;
  }
}
