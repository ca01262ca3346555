// Columns that used to fail where an engineer expects an answer, each solved by every algorithm
// that applies and checked from its converged profiles alone: status 0, the column's component
// and energy balances close, every stage is at equilibrium by the engine's own fugacities at its
// temperature and pressure, and no stage sits on the trivial root (x = y, every K = 1).
// - tests/cases/columns/rich-oil-absorber.toml: more oil than gas at 27 bar, gas rising into the
//   bottom stage or fed on it. Its start lay far above both feeds and every algorithm failed
//   (-10, -8) or fell to trivial stages. Its lean gas also agrees with the Kremser equation on the
//   solved absorption factors. NONIDEAL ended -10 while its local liquid models referred methane's
//   activity coefficient to a pseudo pure liquid.
// - tests/cases/columns/depropaniser*.toml: C2-C6 splitters on which SUM-RATES shut the stripping
//   section at its first energy balance and ended -8 (STANDARD and NEWTON solved them).
// - tests/cases/columns/acetone-methanol-water-draws.toml: a liquid and a vapour side draw, on
//   which SUM-RATES shut the column at its first energy balance and, because of the draws, kept
//   the shut flows (-4, every row insensitive).
// - tests/cases/columns/acetone-methanol-extractive.toml: extractive distillation with a cold
//   water solvent, on which SUM-RATES ended -4 ("INPUT ERROR") before its first outside iteration:
//   its start's distillate search kept a scale at which no vapour reached the top.
// - tests/cases/columns/reboiled-stripper.toml: a stripper specified by its bottoms rate, whose
//   SUM-RATES inside loop crawled on the Jacobian its solver was given once and ended -100.
// - tests/cases/columns/ethanol-water-*.toml: NRTL columns near the azeotrope, on which the
//   standard method's outside loop, damped at the heaviest level, crept and ended -100: the MILD
//   level of their files converges them, and so does NONIDEAL at any level.
// - tests/cases/columns/acetone-methanol-past-azeotrope.toml: fed on the acetone side of the
//   azeotrope, its distillate pinched against it, on which STANDARD and SUM-RATES under the
//   heaviest damping creep at any MAXOL; the MILD level of its file converges both.
// - tests/cases/columns/acetone-water.toml: a steep NRTL splitter on which the Newton steps
//   stalled and ended -10 at any iteration limit; measured in units-free steps they converge it.
// - tests/cases/columns/wide-boiling-splitter.toml at the lighter damping levels, whose outside
//   loop turns to Broyden steps early over more variables (23 a stage) than the update's matrix
//   holds: the update wrote past its area and the run crept (36 outside iterations at 30 stages),
//   ended -8 or stopped on input vectors it had overwritten.
// - tests/cases/columns/demethaniser.toml: from the default start every algorithm ended on the
//   trivial root at the condenser (or -6), where the start's vapour had no vapour root; the
//   property monitor's pseudo roots converge it from there, and given a T-EST at both ends
//   STANDARD and NEWTON converge it, its condenser at methane's boiling point and its split
//   within Fenske's minimum.
// - tests/cases/columns/sour-naphtha-stripper.toml, written for 3P-NEWTON, under NEWTON: free
//   water with no free-water reflux ratio, whose missing marker the start took for the ratio (a
//   stage-2 vapour of 5e31, end duties of 1e40) and ended -6 on a singular Jacobian.
// - tests/cases/columns/reboiled-absorber.toml: a deethaniser-type reboiled absorber that STANDARD
//   and NONIDEAL fail even from a start at the answer; their failures name SUM-RATES and NEWTON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/props/thermo.h"
#include "tests/support/reactive_profiles.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

struct ColumnRobustnessCase {
  const char* label;
  const char* file;       // under tests/cases/columns
  const char* algorithm;
  bool absorber = false;  // ABSORBER = "YES"
  Int gas_stage = 0;      // the second feed's stage when not 0
  // Smallest ratio of the largest to the smallest K on a stage: a real split, not the trivial
  // root of an equation of state. Lower where a stage holds only neighbouring components (a
  // splitter's bottom), 1 (no test) where the column itself nears an azeotrope.
  Real split = 10.0;
  Int maxil = 0;  // the Newton iteration limit (MAXIL) when not 0
  const char* damping = nullptr;  // DAMPING when given
  const char* options = nullptr;  // further COLUMN keys, TOML lines
  // The options change the path alone: the column without them has the same products and duties.
  bool like_default = false;
};

toml::table column(const ColumnRobustnessCase& c) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "tests/cases/columns" / c.file).string());
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", c.algorithm);
  col.insert_or_assign("ABSORBER", c.absorber ? "YES" : "NO");
  col.insert_or_assign("MAXOL", 100);
  if (c.maxil > 0) col.insert_or_assign("MAXIL", c.maxil);
  if (c.damping) col.insert_or_assign("DAMPING", c.damping);
  if (c.options)
    for (const auto& [k, v] : toml::parse(c.options)) col.insert_or_assign(k, v);
  // The gas enters that stage itself: above it, its vapour would rise into the stage above.
  if (c.gas_stage > 0) {
    auto& gas = *(*col["FEEDS"].as_array())[1].as_table();
    gas.insert_or_assign("STAGE", c.gas_stage);
    gas.insert_or_assign("FEED-CONV", "ON-STAGE");
  }
  return t;
}

std::vector<std::string> components(const toml::table& t) {
  std::vector<std::string> names;
  for (const auto& n : *t["COMPONENTS"].as_array()) names.push_back(n.value_or(std::string()));
  return names;
}

class ColumnRobustness : public ::testing::TestWithParam<ColumnRobustnessCase> {};

TEST_P(ColumnRobustness, ConvergesToTheColumnsEquations) {
  const toml::table table = column(GetParam());
  const Solved s = kdx::test::solve_reactive(table);
  ASSERT_EQ(s.status, 0) << s.messages;

  // Component and energy balances over the column.
  Real ftot = 0, hin = 0, hout = 0, q = 0;
  for (const auto& f : s.feeds) ftot += f.total, hin += f.enthalpy;
  for (const auto& p : s.products) hout += p.enthalpy;
  for (Real d : s.Q) q += d;
  for (Int i = 1; i <= s.nc; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : s.feeds) in += f.comp[size_t(i - 1)];
    for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(in, out, 1e-7 * ftot) << "component " << i;
  }
  EXPECT_NEAR(hin + q, hout, 1e-5 * std::max(std::fabs(hin), std::fabs(hout)));

  // Equilibrium on every stage: ln(y/x) = ln phi_L(x) - ln phi_V(y), and a real split.
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load(components(table), table["PROPERTIES"].value_or(std::string()), mix, err),
            kdx::props::kOk)
      << err;
  std::vector<Real> pl(size_t(s.nc)), pv(size_t(s.nc));
  for (Int j = 1; j <= s.n; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const auto& y = s.y[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)], p = s.P[size_t(j - 1)];
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x, pl), kdx::props::kOk);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p, y, pv), kdx::props::kOk);
    Real kmin = 1e300, kmax = 0;
    for (Int i = 1; i <= s.nc; ++i) {
      const size_t k = size_t(i - 1);
      if (x[k] < 1e-9 || y[k] < 1e-9) continue;
      EXPECT_NEAR(std::log(y[k] / x[k]), pl[k] - pv[k], 1e-4) << "stage " << j << " component " << i;
      kmin = std::min(kmin, y[k] / x[k]), kmax = std::max(kmax, y[k] / x[k]);
    }
    if (GetParam().split > 1.0) {
      EXPECT_GT(kmax / kmin, GetParam().split) << "stage " << j << " is trivial";
    }
  }

  if (!GetParam().like_default) return;
  ColumnRobustnessCase plain = GetParam();
  plain.options = nullptr;
  const Solved d = kdx::test::solve_reactive(column(plain));
  ASSERT_EQ(d.status, 0) << d.messages;
  ASSERT_EQ(d.products.size(), s.products.size());
  for (size_t p = 0; p < s.products.size(); ++p)
    for (Int i = 1; i <= s.nc; ++i)
      EXPECT_NEAR(s.products[p].comp[size_t(i - 1)], d.products[p].comp[size_t(i - 1)], 1e-4 * d.products[p].total)
          << "product " << p << " component " << i;
  Real qmax = 0;
  for (Real q : d.Q) qmax = std::max(qmax, std::fabs(q));
  for (Int j = 1; j <= s.n; ++j) EXPECT_NEAR(s.Q[size_t(j - 1)], d.Q[size_t(j - 1)], 1e-3 * qmax) << "stage " << j;
}

INSTANTIATE_TEST_SUITE_P(
    RichOilAbsorber, ColumnRobustness,
    ::testing::Values(ColumnRobustnessCase{"AbsorberForm", "rich-oil-absorber.toml", "STANDARD", true},
                      ColumnRobustnessCase{"Standard", "rich-oil-absorber.toml", "STANDARD"},
                      ColumnRobustnessCase{"SumRates", "rich-oil-absorber.toml", "SUM-RATES"},
                      ColumnRobustnessCase{"Newton", "rich-oil-absorber.toml", "NEWTON"},
                      ColumnRobustnessCase{"NonIdeal", "rich-oil-absorber.toml", "NONIDEAL"},
                      ColumnRobustnessCase{"GasOnTheBottomStageStandard", "rich-oil-absorber.toml", "STANDARD", false, 6},
                      ColumnRobustnessCase{"GasOnTheBottomStageNewton", "rich-oil-absorber.toml", "NEWTON", false, 6}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(LeanOilAbsorber, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"NonIdeal", "lean-oil-absorber.toml", "NONIDEAL"},
                                           ColumnRobustnessCase{"Standard", "lean-oil-absorber.toml", "STANDARD"}),
                         [](const auto& info) { return std::string(info.param.label); });

// NONIDEAL lands on STANDARD's column on absorbers: the lean-oil absorber, with 200 kmol/hr of
// oil and at 27 bar with more oil than gas (their first inside loops the continuation carries
// off, so they go on by substitution, stepping the logarithmic stripping factors as STANDARD's
// loop does; stepping the liquid flows, the 27-bar one swung stage by stage to thousands of
// kelvin, -100), the acetone absorber in water (NRTL; it wandered to -150 C, -100) and the
// rich-oil absorber (whose continuation converges) and the heavy-oil absorber at 400 psia (ethane,
// above its critical temperature, sits at the local model's Margules threshold on two stages; when
// the refit between full fits re-chose the form, the model swapped every outside iteration and the
// loop stalled at 40 times its tolerance, -100), and the lean-oil absorber with 50 kmol/hr of oil
// (its loops by substitution took the local model at the component flows over the energy balance's
// liquid totals, half the liquid on some stages: the stages ran off to 1000 K, -8): stage
// temperatures and the products, within the outside tolerances.
TEST(ColumnRobustness, NonidealAbsorbersLandOnStandardsColumn) {
  struct Row {
    const char* file;
    const char* oil = nullptr;  // the lean oil's n-decane flow when not the file's
    // The column it lands on: with 50 kmol/hr of oil STANDARD without the absorber form dries
    // stage 2 at this tolerance (-8), so NEWTON's is the reference there.
    const char* against = "STANDARD";
  };
  for (const Row& row :
       {Row{"lean-oil-absorber.toml"}, Row{"lean-oil-absorber.toml", "200 kmol/hr"},
        Row{"lean-oil-absorber.toml", "50 kmol/hr", "NEWTON"}, Row{"lean-oil-27-bar.toml"},
        Row{"acetone-absorber.toml"}, Row{"rich-oil-absorber.toml"}, Row{"heavy-oil-absorber-400-psia.toml"}}) {
    const auto solved = [&](const char* algorithm) {
      toml::table t = column(ColumnRobustnessCase{"", row.file, algorithm});
      if (row.oil) t["STREAMS"]["OIL"].as_table()->insert_or_assign("MOLE-FLOW", toml::table{{"N-DECANE", row.oil}});
      return kdx::test::solve_reactive(t);
    };
    const std::string label =
        std::string(row.file) + (row.oil ? std::string(" oil ") + row.oil : "") + " against " + row.against;
    const Solved ni = solved("NONIDEAL");
    const Solved st = solved(row.against);
    ASSERT_EQ(ni.status, 0) << label << "\n" << ni.messages;
    ASSERT_EQ(st.status, 0) << label << "\n" << st.messages;
    for (Int j = 1; j <= st.n; ++j) EXPECT_NEAR(ni.T[size_t(j - 1)], st.T[size_t(j - 1)], 0.1) << label << " stage " << j;
    ASSERT_EQ(ni.products.size(), st.products.size());
    for (size_t p = 0; p < st.products.size(); ++p)
      for (size_t i = 0; i < st.products[p].comp.size(); ++i)
        EXPECT_NEAR(ni.products[p].comp[i], st.products[p].comp[i],
                    3e-3 * st.products[p].comp[i] + 1e-9 * st.products[p].total)
            << label << " product " << p << " component " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Depropaniser, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"SumRates", "depropaniser.toml", "SUM-RATES", false, 0, 2.0},
                                           ColumnRobustnessCase{"Standard", "depropaniser.toml", "STANDARD", false, 0, 2.0},
                                           ColumnRobustnessCase{"Newton", "depropaniser.toml", "NEWTON", false, 0, 2.0},
                                           ColumnRobustnessCase{"PartialCondenserSumRates", "depropaniser-partial.toml", "SUM-RATES", false, 0, 2.0},
                                           ColumnRobustnessCase{"PartialCondenserStandard", "depropaniser-partial.toml", "STANDARD", false, 0, 2.0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(SideDraws, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"SumRates", "acetone-methanol-water-draws.toml", "SUM-RATES", false, 0, 1.0},
                                           ColumnRobustnessCase{"Newton", "acetone-methanol-water-draws.toml", "NEWTON", false, 0, 1.0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Extractive, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"SumRates", "acetone-methanol-extractive.toml", "SUM-RATES", false, 0, 1.0},
                                           ColumnRobustnessCase{"Nonideal", "acetone-methanol-extractive.toml", "NONIDEAL", false, 0, 1.0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Stripper, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"SumRates", "reboiled-stripper.toml", "SUM-RATES", false, 0, 4.0},
                                           ColumnRobustnessCase{"Newton", "reboiled-stripper.toml", "NEWTON", false, 0, 4.0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(PastTheAzeotrope, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Standard", "acetone-methanol-past-azeotrope.toml",
                                                                "STANDARD", false, 0, 1.0},
                                           ColumnRobustnessCase{"SumRates", "acetone-methanol-past-azeotrope.toml",
                                                                "SUM-RATES", false, 0, 1.0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(EthanolWater, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"DiluteStandard", "ethanol-water-dilute.toml", "STANDARD", false, 0, 1.0},
                                           ColumnRobustnessCase{"DiluteNonideal", "ethanol-water-dilute.toml", "NONIDEAL", false, 0, 1.0},
                                           ColumnRobustnessCase{"LongStandard", "ethanol-water-long.toml", "STANDARD", false, 0, 1.0},
                                           ColumnRobustnessCase{"LongNewton", "ethanol-water-long.toml", "NEWTON", false, 0, 1.0, 60}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(FreeWaterWithoutRefluxRatio, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Newton", "sour-naphtha-stripper.toml", "NEWTON", false, 0, 2.0}),
                         [](const auto& info) { return std::string(info.param.label); });

// Liquid air at 1 atm from the cryogenic start, whose top (90 K) lies above liquid nitrogen's
// boiling point (77 K): the inside-out methods converge from it, NEWTON needs more than its default
// Newton iterations, or the square roots of the flows as its unknowns (the trace oxygen above the
// front then falls without crossing zero), which converge it within them. The top stages
// are nitrogen to within 1e-9, so no split is asked of them.
INSTANTIATE_TEST_SUITE_P(NitrogenOxygen, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Standard", "nitrogen-oxygen.toml", "STANDARD", false, 0, 1.0},
                                           ColumnRobustnessCase{"SumRates", "nitrogen-oxygen.toml", "SUM-RATES", false, 0, 1.0},
                                           ColumnRobustnessCase{"Newton", "nitrogen-oxygen.toml", "NEWTON", false, 0, 1.0, 60},
                                           ColumnRobustnessCase{"NewtonSquareRoots", "nitrogen-oxygen.toml", "NEWTON", false, 0,
                                                                1.0, 0, nullptr, "NEWTON-TRANSFORM = \"SQRT\""}),
                         [](const auto& info) { return std::string(info.param.label); });

// A steep nonideal profile: NEWTON needs more than its default iterations (see below).
INSTANTIATE_TEST_SUITE_P(AcetoneWater, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Standard", "acetone-water.toml", "STANDARD", false, 0, 1.0},
                                           ColumnRobustnessCase{"Newton", "acetone-water.toml", "NEWTON", false, 0, 1.0, 60}),
                         [](const auto& info) { return std::string(info.param.label); });

// Pinched at a minimum-boiling azeotrope the simple models of the standard method cannot follow
// (below): the methods on the property method's own activity coefficients converge it.
INSTANTIATE_TEST_SUITE_P(MethanolEthylAcetate, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Nonideal", "methanol-ethyl-acetate.toml", "NONIDEAL", false, 0, 1.0},
                                           ColumnRobustnessCase{"Newton", "methanol-ethyl-acetate.toml", "NEWTON", false, 0, 1.0}),
                         [](const auto& info) { return std::string(info.param.label); });

// Started near its answer's end temperatures (the products' dew and bubble points).
constexpr const char* kDemethaniserEstimate =
    "T-EST = [{ STAGE = 1, TEMP = '160 K' }, { STAGE = 8, TEMP = '260 K' }]";
INSTANTIATE_TEST_SUITE_P(Demethaniser, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"Standard", "demethaniser.toml", "STANDARD", false, 0,
                                                                10.0, 0, nullptr, kDemethaniserEstimate},
                                           ColumnRobustnessCase{"Newton", "demethaniser.toml", "NEWTON", false, 0,
                                                                10.0, 0, nullptr, kDemethaniserEstimate}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(WideBoilingSplitter, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"MildDamping", "wide-boiling-splitter.toml", "STANDARD",
                                                                false, 0, 2.0, 0, "MILD"},
                                           ColumnRobustnessCase{"NoDamping", "wide-boiling-splitter.toml", "STANDARD",
                                                                false, 0, 2.0, 0, "NONE"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Solver options that choose another branch of the same equations: the column they converge
// meets the same balances and equilibrium. The inside-out local activity model by the bounded
// Margules fit; the absorber's enthalpy balance with short temperature steps and few iterations;
// the Newton systems with the stages' total flows as unknowns, in the full and in the diagonal
// form (the K-values' composition derivatives left out), and with a variable transformation held; the Newton driver's start with one
// initialisation pass; the simple enthalpy model's departures weighed by heats of vaporisation
// (ethanol and water: alike in heat of vaporisation, far apart in molecular weight), on which the
// column also has the products and duties of the default weights.
INSTANTIATE_TEST_SUITE_P(
    SolverOptions, ColumnRobustness,
    ::testing::Values(
        ColumnRobustnessCase{"MargulesFit", "ethanol-water-dilute.toml", "NONIDEAL", false, 0, 1.0, 0, nullptr,
                             "LOCAL-GAMMA-FIT = 'MARGULES'"},
        ColumnRobustnessCase{"AbsorberShortSteps", "rich-oil-absorber.toml", "STANDARD", true, 0, 10.0, 0, nullptr,
                             "DTMAX = 0.3\nABS-MAXIT = 5\nINIT-PASSES = 1"},
        ColumnRobustnessCase{"TotalFlowUnknowns", "depropaniser.toml", "NEWTON", false, 0, 2.0, 0, nullptr,
                             "NEWTON-FORM = 'TOTAL-FLOWS'"},
        ColumnRobustnessCase{"DiagonalForm", "depropaniser.toml", "NEWTON", false, 0, 2.0, 0, nullptr,
                             "NEWTON-FORM = 'DIAGONAL'"},
        ColumnRobustnessCase{"TransformHeld", "depropaniser.toml", "NEWTON", false, 0, 2.0, 0, nullptr,
                             "NEWTON-TRANSFORM = 'SQRT'"},
        ColumnRobustnessCase{"OneNewtonInitPass", "reboiled-stripper.toml", "NEWTON", false, 0, 4.0, 0, nullptr,
                             "MAX-INIT-PASSES = 1\nTOL-IL = 1e-5"},
        ColumnRobustnessCase{"EnergyWeights", "ethanol-water.toml", "STANDARD", false, 0, 1.0, 0, nullptr,
                             "ENERGY-WEIGHTS = 'YES'", true}),
    [](const auto& info) { return std::string(info.param.label); });

// Left at the heaviest damping level, the same column creeps and ends -100, and its message names
// the options that converge it.
TEST(ColumnRobustness, HeavilyDampedEthanolWaterSaysWhatRescuesIt) {
  toml::table t = column(ColumnRobustnessCase{"", "ethanol-water-dilute.toml", "STANDARD"});
  t["COLUMN"].as_table()->erase("DAMPING");
  t["COLUMN"].as_table()->insert_or_assign("MAXOL", 25);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kNotConverged);
  EXPECT_NE(r.messages.find("TRY DAMPING = \"MILD\" OR \"NONE\""), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("OR ALGORITHM = \"NONIDEAL\""), std::string::npos) << r.messages;
}

// The methanol-ethyl acetate column pinched at its azeotrope: under STANDARD the outside error
// rises and falls (between about 250 and 5000 times the tolerance), MILD too within the default
// iterations (it needs 82), so the failure names the other methods, which converge it in a few,
// not the damping. NONIDEAL's distillate lies at the published azeotrope, 69.4 mol % methanol at
// 62.3 C.
TEST(ColumnRobustness, AzeotropicPinchUnderStandardNamesTheOtherMethods) {
  for (const char* damping : {"SEVERE", "MILD"}) {
    toml::table t = column(ColumnRobustnessCase{"", "methanol-ethyl-acetate.toml", "STANDARD", false, 0, 1.0, 0, damping});
    t["COLUMN"].as_table()->insert_or_assign("MAXOL", 25);
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    EXPECT_EQ(r.status, kdx::kNotConverged) << damping;
    if (std::string(damping) == "SEVERE") {
      EXPECT_EQ(r.messages.find("TRY DAMPING"), std::string::npos) << r.messages;
      EXPECT_NE(r.messages.find("ERROR DOES NOT FALL: TRY ALGORITHM = \"NONIDEAL\""), std::string::npos) << r.messages;
    }
  }
  const Solved s = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "methanol-ethyl-acetate.toml", "NONIDEAL"}));
  ASSERT_EQ(s.status, 0) << s.messages;
  EXPECT_NEAR(s.products[0].comp[0] / s.products[0].total, 0.694, 0.015);
  EXPECT_NEAR(s.T[0], 273.15 + 62.3, 0.3);
}

// SUM-RATES out of outside iterations tells a loop that still creeps from one that stalls. The
// dilute ethanol-water column stopped at 8 iterations is on its way (at 25 it converges); the
// methanol-ethyl acetate column pinched at its azeotrope cycles at any limit, and NEWTON
// converges it.
TEST(ColumnRobustness, SumRatesOutOfIterationsTellsACreepFromAStall) {
  for (const Int maxol : {8, 25}) {
    toml::table t = column(ColumnRobustnessCase{"", "ethanol-water-dilute.toml", "SUM-RATES"});
    t["COLUMN"].as_table()->insert_or_assign("MAXOL", maxol);
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    if (maxol == 25) {
      EXPECT_EQ(r.status, 0) << r.messages;
      continue;
    }
    EXPECT_EQ(r.status, kdx::kNotConverged);
    EXPECT_NE(r.messages.find("THE OUTSIDE LOOP'S ERROR STILL FALLS: GIVE A LARGER MAXOL."), std::string::npos)
        << r.messages;
  }
  toml::table t = column(ColumnRobustnessCase{"", "methanol-ethyl-acetate.toml", "SUM-RATES"});
  t["COLUMN"].as_table()->insert_or_assign("MAXOL", 25);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kNotConverged);
  EXPECT_NE(r.messages.find("ERROR DOES NOT FALL: TRY ALGORITHM = \"NEWTON\""), std::string::npos) << r.messages;
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  kdx::test::HostRun n;
  kdx::test::run_column(t, n);
  EXPECT_EQ(n.status, 0) << n.messages;
}

// NONIDEAL out of outside iterations under the heaviest damping names the damping alone, not the
// algorithm it is already running.
TEST(ColumnRobustness, HeavilyDampedNonidealNamesTheDampingOnly) {
  toml::table t = column(ColumnRobustnessCase{"", "ethanol-water-dilute.toml", "NONIDEAL"});
  t["COLUMN"].as_table()->erase("DAMPING");
  t["COLUMN"].as_table()->insert_or_assign("MAXOL", 2);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kNotConverged);
  EXPECT_NE(r.messages.find("TRY DAMPING = \"MILD\" OR \"NONE\"."), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("ALGORITHM = \"NONIDEAL\""), std::string::npos) << r.messages;
}

// The file's column solved under another algorithm.
kdx::test::HostRun run_under(toml::table t, const char* algorithm) {
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  kdx::test::HostRun n;
  kdx::test::run_column(t, n);
  return n;
}

// A free-water column cannot go to NONIDEAL, which takes no free water: the steam stripper that
// STANDARD dries up (its outside loop wandered at 1e17 before the component balances carried a
// capped flow's balance past its cap) names NEWTON and SUM-RATES, and both converge it, to the
// same condenser (the hexane layer and the free water boiling together at 77.9 C).
TEST(ColumnRobustness, WanderingFreeWaterColumnNamesTheMethodsThatTakeFreeWater) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "tests/cases/columns/hexane-steam-stripper.toml").string());
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kColumnDriesUp);
  EXPECT_EQ(r.messages.find("NONIDEAL"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("STANDARD DRIED UP THIS COLUMN WITH FREE WATER: TRY ALGORITHM ="), std::string::npos)
      << r.messages;
  EXPECT_NE(r.messages.find("\"NEWTON\" OR \"SUM-RATES\"."), std::string::npos) << r.messages;
  for (const char* algorithm : {"NEWTON", "SUM-RATES"}) {
    const kdx::test::HostRun n = run_under(t, algorithm);
    ASSERT_EQ(n.status, 0) << algorithm << n.messages;
    EXPECT_NEAR(n.stage(107, 1) - 273.15, 77.9, 0.1) << algorithm;  // INTV 107: the temperature profile
  }
}

// NEWTON on the long column stops at its default 25 Newton iterations short of the answer
// (-10); its message names the option that converges it (the table's LongNewton row).
TEST(ColumnRobustness, NewtonOutOfIterationsSaysWhatRescuesIt) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "tests/cases/columns/ethanol-water-long.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kComponentBalanceFailed);
  EXPECT_NE(r.messages.find("ITERATIONS: TRY A LARGER MAXIL."), std::string::npos) << r.messages;
}

// On the acetone-water splitter the default 25 Newton iterations end short of the answer (-10):
// the message names a larger MAXIL and, should that not do, the inside-out method. At MAXIL 60
// NEWTON converges it (the table's AcetoneWater rows check its balances and equilibrium), onto
// the column the inside-out method finds.
TEST(ColumnRobustness, NewtonOutOfIterationsOnAcetoneWaterNamesWhatConvergesIt) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "tests/cases/columns/acetone-water.toml").string());
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(t, r);
  EXPECT_EQ(r.status, kdx::kComponentBalanceFailed);
  EXPECT_NE(r.messages.find("TRY A LARGER MAXIL."), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("IF THAT DOES NOT CONVERGE IT, TRY ALGORITHM = \"STANDARD\"."), std::string::npos)
      << r.messages;
  const Solved nt = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "acetone-water.toml", "NEWTON", false, 0, 1.0, 60}));
  const Solved io = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "acetone-water.toml", "STANDARD"}));
  ASSERT_EQ(nt.status, 0) << nt.messages;
  ASSERT_EQ(io.status, 0) << io.messages;
  ASSERT_EQ(nt.n, io.n);
  ASSERT_EQ(nt.products.size(), 2u);
  ASSERT_EQ(io.products.size(), 2u);
  for (size_t p = 0; p < 2; ++p)
    for (size_t k = 0; k < 2; ++k)
      EXPECT_NEAR(nt.products[p].comp[k], io.products[p].comp[k], 1e-5 * io.products[p].total) << "product " << p;
  for (Int j = 1; j <= nt.n; ++j) EXPECT_NEAR(nt.T[size_t(j - 1)], io.T[size_t(j - 1)], 1e-3) << "stage " << j;
}

// Stage j's energy balance from the profiles and the engine's enthalpies, relative as the final
// check measures it: (out - in - Q) / (3e7 J/kmol x the stage's outflow).
Real wide_stage_energy_error(const Solved& s, const kdx::props::Mixture& mix, Int j, Int feed_stage) {
  const auto h = [&](kdx::props::Phase ph, Int k) {
    const size_t sk = size_t(k - 1);
    Real v = 0;
    EXPECT_EQ(mix.enthalpy(ph, s.T[sk], s.P[sk], ph == kdx::props::Phase::Liquid ? s.x[sk] : s.y[sk], v),
              kdx::props::kOk);
    return v;
  };
  const size_t sj = size_t(j - 1);
  const Real out = s.L[sj] * h(kdx::props::Phase::Liquid, j) + s.V[sj] * h(kdx::props::Phase::Vapour, j);
  Real in = s.Q[sj] + s.L[sj - 1] * h(kdx::props::Phase::Liquid, j - 1) + s.V[sj + 1] * h(kdx::props::Phase::Vapour, j + 1);
  if (j == feed_stage) in += s.feeds[0].enthalpy;
  return (out - in) * 3e-8 / (s.L[sj] + s.V[sj]);
}

// The wide-boiling splitter cut to 32 stages under STANDARD at the MILD damping level: the outside
// loop meets its tolerance on the mean change of its simple models in its seventh iteration, while
// the models next to the feed stage still move and the feed stage's energy balance misses by more
// than 5 times the tolerance. The loop goes on until every stage balances. Held to those seven
// iterations it cannot, and ends -100 saying which balance misses, by how much, and why.
TEST(ColumnRobustness, WideSplitterWhoseModelsLagGoesOnUntilEveryStageBalances) {
  constexpr Int kStages = 32, kFeed = 16, kTestMet = 7;
  const auto forty = [&](Int maxol) {
    toml::table t = column(ColumnRobustnessCase{"", "wide-boiling-splitter.toml", "STANDARD", false, 0, 2.0, 0, "MILD"});
    auto& col = *t["COLUMN"].as_table();
    col.insert_or_assign("NSTAGE", kStages);
    col.insert_or_assign("MAXOL", maxol);
    col["FEEDS"].as_array()->get(0)->as_table()->insert_or_assign("STAGE", kFeed);
    col["PRODUCTS"].as_array()->get(1)->as_table()->insert_or_assign("STAGE", kStages);
    return t;
  };
  const toml::table whole = forty(50);
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load(components(whole), "PENG-ROB", mix, err), kdx::props::kOk) << err;

  const Solved done = kdx::test::solve_reactive(whole, false, 0.0);
  ASSERT_EQ(done.status, 0) << done.messages;
  ASSERT_EQ(done.n, kStages);
  for (Int j = 2; j < kStages; ++j)
    EXPECT_LT(std::fabs(wide_stage_energy_error(done, mix, j, kFeed)), 5e-4) << "stage " << j;

  const Solved lag = kdx::test::solve_reactive(forty(kTestMet), false, 0.0);
  EXPECT_EQ(lag.status, kdx::kNotConverged) << lag.messages;
  ASSERT_EQ(lag.n, kStages);
  const Real missed = wide_stage_energy_error(lag, mix, kFeed, kFeed);
  EXPECT_GT(std::fabs(missed), 5e-4);
  const std::string head = "FINAL CHECK FAILED: ENERGY BALANCE ERROR";
  const size_t at = lag.messages.find(head);
  ASSERT_NE(at, std::string::npos) << lag.messages;
  EXPECT_NEAR(std::stod(lag.messages.substr(at + head.size(), 12)), std::fabs(missed), 0.01 * std::fabs(missed));
  EXPECT_EQ(lag.messages.substr(at + head.size() + 12, 13), " AT STAGE  " + std::to_string(kFeed)) << lag.messages;
  EXPECT_NE(lag.messages.find("KOLDRAX NOT CONVERGED IN   " + std::to_string(kTestMet) + " OUTSIDE LOOP ITERATIONS."),
            std::string::npos)
      << lag.messages;
  EXPECT_NE(lag.messages.find("THE OUTSIDE LOOP MET ITS TOLERANCE ON THE MEAN CHANGE OF THE SIMPLE"), std::string::npos)
      << lag.messages;
}

// With the example's 150 kmol/hr of oil NONIDEAL's inside loop gives way: its top stage dries up
// (-8), its component balance fails with a stage dried (-10), or its outside loop settles on
// simple models that do not follow the property method (-100, the dew point off by millions at
// stage 3). Neither the flow messages nor the final check name a way out of their own: the
// failure names the two methods that converge the column, and both do, to one column.
TEST(ColumnRobustness, NonidealAbsorberBalanceFailureNamesTheWayOut) {
  const Solved ni = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "absorber-form-little-oil.toml", "NONIDEAL"}));
  EXPECT_TRUE(ni.status == -8 || ni.status == -10 || ni.status == -100) << ni.status << "\n" << ni.messages;
  EXPECT_NE(ni.messages.find("\"NEWTON\""), std::string::npos) << ni.messages;
  EXPECT_NE(ni.messages.find("\"STANDARD\" WITH ABSORBER = \"YES\"."), std::string::npos) << ni.messages;
  const Solved nt = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "absorber-form-little-oil.toml", "NEWTON"}));
  const Solved io =
      kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "absorber-form-little-oil.toml", "STANDARD", true}));
  ASSERT_EQ(nt.status, 0) << nt.messages;
  ASSERT_EQ(io.status, 0) << io.messages;
  // The lean gas of both, component by component, within the methods' tolerances.
  ASSERT_EQ(nt.products[0].comp.size(), io.products[0].comp.size());
  for (size_t i = 0; i < nt.products[0].comp.size(); ++i)
    EXPECT_NEAR(io.products[0].comp[i], nt.products[0].comp[i], 1e-3 * nt.products[0].comp[i] + 1e-12) << i;
}

// A water wash of carbon dioxide at 30 bar, both gases dissolving by Henry's law: SUM-RATES once
// dried it up from the set-up's vapour guess (its water ran into the gas); from its feeds' flows
// it converges, as NEWTON and the absorber form of STANDARD do, to one column: every stage's CO2
// K-value is Henry's law at the stage's temperature (an ideal liquid beside it, an ideal gas), and
// the CO2 left in the gas is the exact stagewise absorption of its own absorption factors
// A = L / (K V) (Horton and Franklin), 12 % of it.
TEST(ColumnRobustness, SumRatesWaterWashAgreesWithNewtonAndTheAbsorberForm) {
  const Solved sr = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "co2-water-wash.toml", "SUM-RATES"}));
  ASSERT_EQ(sr.status, 0) << sr.messages;
  const Solved nt = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "co2-water-wash.toml", "NEWTON"}));
  const Solved io = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "co2-water-wash.toml", "STANDARD", true}));
  ASSERT_EQ(nt.status, 0) << nt.messages;
  ASSERT_EQ(io.status, 0) << io.messages;
  constexpr size_t kCO2 = 1;
  const Real gas = nt.feeds[1].comp[kCO2], left = nt.products[0].comp[kCO2];
  EXPECT_NEAR(io.products[0].comp[kCO2] / left, 1.0, 1e-3);
  EXPECT_NEAR(sr.products[0].comp[kCO2] / left, 1.0, 1e-3);
  Real sum = 1.0, prod = 1.0;
  for (Int j = nt.n; j >= 1; --j) {
    const size_t s = size_t(j - 1);
    const Real T = nt.T[s], K = nt.y[s][kCO2] / nt.x[s][kCO2];
    const Real henry = std::exp(134.729465 - 7345.89 / T - 16.71 * std::log(T)) * (1000.0 / 18.01528) / nt.P[s];
    EXPECT_NEAR(K / henry, 1.0, 1e-6) << "stage " << j;
    prod *= nt.L[s] / (K * nt.V[s]);
    sum += prod;
  }
  EXPECT_NEAR(left / gas, 1.0 / sum, 1e-8);
  EXPECT_GT(left / gas, 0.1);
  EXPECT_LT(left / gas, 0.14);
}

// A lean-oil absorber whose oil outweighs its gas (500 lbmol/hr of n-decane against 800 of rich
// gas, 400 psia, Peng-Robinson). The start's energy balance on one temperature kept the set-up's
// vapour guess there and stripped the middle stages (V/L near 5, stage 2 at 558 K), and SUM-RATES
// dried the column up (-8). Started from its feeds' flows it converges within the default
// outside-loop limit to NEWTON's column: the same stage temperatures, the same lean gas.
TEST(ColumnRobustness, SumRatesHeavyOilAbsorberAgreesWithNewton) {
  toml::table t = column(ColumnRobustnessCase{"", "heavy-oil-absorber-400-psia.toml", "SUM-RATES"});
  t["COLUMN"].as_table()->erase("MAXOL");
  const Solved sr = kdx::test::solve_reactive(t);
  const Solved nt =
      kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "heavy-oil-absorber-400-psia.toml", "NEWTON"}));
  ASSERT_EQ(sr.status, 0) << sr.messages;
  ASSERT_EQ(nt.status, 0) << nt.messages;
  for (Int j = 1; j <= sr.n; ++j) EXPECT_NEAR(sr.T[size_t(j - 1)], nt.T[size_t(j - 1)], 0.05) << "stage " << j;
  // Every component leaves at its feed rate, and the lean gas holds what NEWTON's does.
  for (size_t i = 0; i < size_t(sr.nc); ++i) {
    Real in = 0, out = 0;
    for (const auto& f : sr.feeds) in += f.comp[i];
    for (const auto& p : sr.products) out += p.comp[i];
    EXPECT_NEAR(out, in, 1e-7 * in + 1e-15) << "component " << i + 1;
    const Real lean = nt.products[0].comp[i];
    EXPECT_NEAR(sr.products[0].comp[i], lean, 3e-3 * lean + 1e-12) << "component " << i + 1;
  }
  // Nearly all the propane and heavier is absorbed, and most of the ethane.
  EXPECT_LT(sr.products[0].comp[2], 0.01 * sr.feeds[1].comp[2]);
  EXPECT_LT(sr.products[0].comp[1], 0.3 * sr.feeds[1].comp[1]);
}

// A live-steam stripper of dilute methanol: every stage nearly pure water at its boiling point.
// The absorber form sets each stage's temperature by its energy balance with the flows held, where
// here the boiling point sets the temperature and the energy balance the vapour: it dries the
// column up and ends -100, saying to rerun without the absorber form. STANDARD without it and
// NEWTON converge it to one column, whose bottoms keep the exact stagewise share of the methanol
// for its own stripping factors S = K V / L (the steam brings none): 1 / (1 + S1 + S1 S2 + ...).
TEST(ColumnRobustness, AbsorberFormOnASteamStripperOfWaterNamesTheOrdinaryForm) {
  toml::table t = column(ColumnRobustnessCase{"", "methanol-steam-stripper.toml", "STANDARD", true});
  t["COLUMN"].as_table()->erase("MAXOL");
  const Solved ab = kdx::test::solve_reactive(t);
  EXPECT_EQ(ab.status, kdx::kNotConverged) << ab.messages;
  EXPECT_NE(ab.messages.find("PLEASE TRY RERUNNING PROBLEM WITH \"ABSORBER=NO\""), std::string::npos) << ab.messages;
  const Solved io = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "methanol-steam-stripper.toml", "STANDARD"}));
  const Solved nt = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "methanol-steam-stripper.toml", "NEWTON"}));
  constexpr size_t kMeOH = 0;
  for (const Solved* c : {&io, &nt}) {
    ASSERT_EQ(c->status, 0) << c->messages;
    Real sum = 1.0, prod = 1.0;
    for (Int j = 1; j <= c->n; ++j) {
      const size_t s = size_t(j - 1);
      prod *= c->y[s][kMeOH] / c->x[s][kMeOH] * c->V[s] / c->L[s];
      sum += prod;
    }
    const Real left = c->products[1].comp[kMeOH] / c->feeds[0].comp[kMeOH];
    EXPECT_NEAR(left, 1.0 / sum, 1e-4 * left);
    EXPECT_GT(left, 0.07);
    EXPECT_LT(left, 0.1);
  }
  EXPECT_NEAR(io.products[1].comp[kMeOH] / nt.products[1].comp[kMeOH], 1.0, 5e-3);
}

// The generated splitter of fifty stages and twenty components. Its start shuts the middle boilers
// into the column (stripped up below, absorbed above), and SUM-RATES' inside loop failed in each of
// its first ten outside iterations; solved whole, those components still leave, and SUM-RATES
// converges it as STANDARD does: every component leaves at its feed rate, the distillate is its
// 48 kmol/hr, propane goes overhead and n-heptadecane below, and both split each component alike.
TEST(ColumnRobustness, SumRatesSplitterShuttingComponentsInAgreesWithStandard) {
  // Within eight outside iterations at the file's tolerance (it took twenty while they were shut in).
  toml::table t = column(ColumnRobustnessCase{"", "splitter-50x20-ideal.toml", "SUM-RATES"});
  t["COLUMN"].as_table()->insert_or_assign("MAXOL", 8);
  const Solved sr = kdx::test::solve_reactive(t, false, 0.0);
  const Solved io =
      kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "splitter-50x20-ideal.toml", "STANDARD"}));
  for (const Solved* c : {&sr, &io}) {
    ASSERT_EQ(c->status, 0) << c->messages;
    ASSERT_EQ(c->products.size(), 2u);
    const auto& d = c->products[0];
    const auto& b = c->products[1];
    EXPECT_NEAR(d.total, 48.0 / 3600.0, 1e-9);
    for (size_t i = 0; i < size_t(c->nc); ++i)
      EXPECT_NEAR(d.comp[i] + b.comp[i], c->feeds[0].comp[i], 1e-6 * c->feeds[0].comp[i]) << "component " << i + 1;
    EXPECT_GT(d.comp[0], 0.999 * c->feeds[0].comp[0]);
    EXPECT_GT(b.comp[size_t(c->nc - 1)], 0.999 * c->feeds[0].comp[size_t(c->nc - 1)]);
  }
  for (size_t i = 0; i < size_t(sr.nc); ++i)
    EXPECT_NEAR(sr.products[0].comp[i], io.products[0].comp[i], 1e-4 * sr.feeds[0].comp[i]) << "component " << i + 1;
}

// A reboiled absorber on Peng-Robinson (lean oil on top, rich gas fed low, a kettle reboiler, no
// condenser): SUM-RATES and NEWTON converge it and agree on its products.
INSTANTIATE_TEST_SUITE_P(ReboiledAbsorber, ColumnRobustness,
                         ::testing::Values(ColumnRobustnessCase{"SumRates", "reboiled-absorber.toml", "SUM-RATES"},
                                           ColumnRobustnessCase{"Newton", "reboiled-absorber.toml", "NEWTON"},
                                           ColumnRobustnessCase{"StandardNewtonInside", "reboiled-absorber.toml",
                                                                "STANDARD", false, 0, 10.0, 0, nullptr,
                                                                "IL-METHOD = \"NEWTON\""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ColumnRobustness, ReboiledAbsorberMethodsAgree) {
  const Solved a = kdx::test::solve_reactive(column({"", "reboiled-absorber.toml", "SUM-RATES"}));
  const Solved b = kdx::test::solve_reactive(column({"", "reboiled-absorber.toml", "NEWTON"}));
  ASSERT_EQ(a.status, 0) << a.messages;
  ASSERT_EQ(b.status, 0) << b.messages;
  ASSERT_EQ(a.products.size(), b.products.size());
  for (size_t p = 0; p < a.products.size(); ++p)
    for (Int i = 1; i <= a.nc; ++i)
      EXPECT_NEAR(a.products[p].comp[size_t(i - 1)], b.products[p].comp[size_t(i - 1)], 1e-4 * a.products[p].total)
          << "product " << p << " component " << i;
  EXPECT_NEAR(a.T.front(), b.T.front(), 0.05);
  EXPECT_NEAR(a.T.back(), b.T.back(), 0.05);
}

// The inside-out updates fail it even from a start at the answer; each failure names what
// converges it (above), never NONIDEAL or STANDARD with its own inside updates.
TEST(ColumnRobustness, ReboiledAbsorberInsideOutFailureNamesTheWayOut) {
  const char* start = "T-EST = [{ STAGE = 1, TEMP = \"317.5 K\" }, { STAGE = 12, TEMP = \"372.3 K\" }]";
  const struct {
    const char* algorithm;
    const char* options;
    Int status;
    const char* advice;
  } cases[] = {
      {"STANDARD", start, -8, "TRY IL-METHOD = \"NEWTON\", OR ALGORITHM = \"SUM-RATES\" OR \"NEWTON\"."},
      {"NONIDEAL", start, -8, "TRY ALGORITHM = \"STANDARD\" WITH IL-METHOD = \"NEWTON\", OR \"SUM-RATES\""},
      // From its own start NONIDEAL's outside loop settles on simple models the property method
      // does not follow (the energy balance of stage 4 off by 7).
      {"NONIDEAL", nullptr, -100, "TRY ALGORITHM = \"NEWTON\" OR \"SUM-RATES\"."},
  };
  for (const auto& c : cases) {
    ColumnRobustnessCase rc{"", "reboiled-absorber.toml", c.algorithm};
    rc.options = c.options;
    const Solved s = kdx::test::solve_reactive(column(rc));
    EXPECT_EQ(s.status, c.status) << c.algorithm << "\n" << s.messages;
    EXPECT_NE(s.messages.find(c.advice), std::string::npos) << c.algorithm << "\n" << s.messages;
    EXPECT_EQ(s.messages.find("OR \"STANDARD\"."), std::string::npos) << c.algorithm << "\n" << s.messages;
  }
}

// A live-steam benzene stripper fed two liquids. Its stages below the top hold one liquid, nearly
// all water: 3-PHASE fitted their base K-value's slope over the benzene dissolved in it alone
// and dried the upper stages up (-8). Weighed as the water it is, that liquid gives 3-PHASE the
// column 3P-NEWTON converges to: in balance, stage by stage the same temperatures, and the benzene
// stripped from the water.
TEST(ColumnRobustness, ThreePhaseStripperOfAWaterLiquidConvergesToTheNewtonColumn) {
  const char* file = "benzene-steam-stripper-two-liquids.toml";
  const Solved nt = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", file, "3P-NEWTON"}));
  ASSERT_EQ(nt.status, 0) << nt.messages;
  const Solved io = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", file, "3-PHASE"}));
  ASSERT_EQ(io.status, 0) << io.messages;
  for (const Solved* s : {&nt, &io}) {
    for (size_t i = 0; i < 2; ++i) {
      Real in = 0, out = 0;
      for (const auto& f : s->feeds) in += f.comp[i];
      for (const auto& p : s->products) out += p.comp[i];
      EXPECT_NEAR(out / in, 1.0, 1e-4) << "component " << i;
    }
    constexpr size_t kBenzene = 1;
    EXPECT_LT(s->products[2].comp[kBenzene] / s->feeds[0].comp[kBenzene], 0.01);
  }
  ASSERT_EQ(io.n, nt.n);
  for (Int j = 1; j <= io.n; ++j) {
    EXPECT_NEAR(io.T[size_t(j - 1)], nt.T[size_t(j - 1)], 0.02) << "stage " << j;
    EXPECT_NEAR(io.L[size_t(j - 1)], nt.L[size_t(j - 1)], 1e-3 * nt.L[size_t(j - 1)] + 1e-9) << "stage " << j;
  }
}

// A column pinched at an azeotrope of its property method is a column, not the trivial root: its
// pinched stages have x = y and K = 1, but each phase is its own (an activity method's liquid and
// an ideal gas, the latent heat between them). The final check failed it as trivial (-100 under
// NEWTON and NONIDEAL, advising a T-EST). Both converge it now, and its distillate is the method's
// azeotrope: at the top stage's temperature and pressure that liquid's K-values are 1.
INSTANTIATE_TEST_SUITE_P(
    AceticAcidWater, ColumnRobustness,
    ::testing::Values(ColumnRobustnessCase{"Newton", "acetic-acid-water.toml", "NEWTON", false, 0, 1.0},
                      ColumnRobustnessCase{"Nonideal", "acetic-acid-water.toml", "NONIDEAL", false, 0, 1.0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ColumnRobustness, AzeotropicPinchLeavesTheAzeotropeOverhead) {
  const toml::table table = column(ColumnRobustnessCase{"", "acetic-acid-water.toml", "NEWTON"});
  const Solved s = kdx::test::solve_reactive(table);
  ASSERT_EQ(s.status, 0) << s.messages;
  EXPECT_EQ(s.messages.find("TRIVIAL"), std::string::npos) << s.messages;
  kdx::props::Mixture mix;
  std::string err;
  ASSERT_EQ(kdx::props::load(components(table), "UNIQUAC", mix, err), kdx::props::kOk) << err;
  const auto& top = s.products[0];  // the distillate, the file's first product
  std::vector<Real> xd{top.comp[0] / top.total, top.comp[1] / top.total}, pl(2), pv(2);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, s.T[0], s.P[0], xd, pl), kdx::props::kOk);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, s.T[0], s.P[0], xd, pv), kdx::props::kOk);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(pl[i] - pv[i], 0.0, 2e-3) << "component " << i;
  EXPECT_GT(xd[0], 0.8);
  EXPECT_LT(xd[0], 0.86);
}

// Methane's vapour pressure by the Ambrose-Walton corresponding-states equation (Tc 190.56 K,
// Pc 45.99 bar, acentric factor 0.011), which shares nothing with the equation of state.
Real methane_vapour_pressure(Real t) {
  const Real tr = t / 190.56, tau = 1.0 - tr;
  const Real f0 = (-5.97616 * tau + 1.29874 * std::pow(tau, 1.5) - 0.60394 * std::pow(tau, 2.5) - 1.06841 * std::pow(tau, 5)) / tr;
  const Real f1 = (-5.03365 * tau + 1.11505 * std::pow(tau, 1.5) - 5.41217 * std::pow(tau, 2.5) - 7.46628 * std::pow(tau, 5)) / tr;
  return 45.99e5 * std::exp(f0 + 0.011 * f1);
}

// The demethaniser's default start puts its condenser's vapour below its bubble point, and the
// cryogenic start its bottom stages' liquid above its dew point: there the cubic has no root of
// the phase's own, and on the other phase's root every K was 1 (the condenser ran down to the
// temperature floor, or the bottom dried up, and every algorithm failed). The property monitor's
// pseudo roots keep each phase's character, and both starts converge to one column, whose
// condenser sits at methane's boiling point and whose final check finds every phase on a root.
TEST(ColumnRobustness, DemethaniserConvergesFromTheDefaultAndTheCryogenicStart) {
  const Solved s = kdx::test::solve_reactive(column(ColumnRobustnessCase{"", "demethaniser.toml", "STANDARD"}));
  ASSERT_EQ(s.status, 0) << s.messages;
  const Solved c = kdx::test::solve_reactive(column(ColumnRobustnessCase{
      "", "demethaniser.toml", "STANDARD", false, 0, 10.0, 0, nullptr, "INIT-OPTION = 'CRYOGENIC'"}));
  ASSERT_EQ(c.status, 0) << c.messages;
  ASSERT_EQ(s.products.size(), 2u);
  ASSERT_EQ(c.products.size(), 2u);
  for (size_t p = 0; p < 2; ++p)
    for (size_t i = 0; i < s.products[p].comp.size(); ++i)
      EXPECT_NEAR(s.products[p].comp[i], c.products[p].comp[i], 1e-4 * s.products[p].total) << p << " " << i;
  Real lo = 120, hi = 190;
  for (int k = 0; k < 60; ++k) (methane_vapour_pressure(0.5 * (lo + hi)) < s.P[0] ? lo : hi) = 0.5 * (lo + hi);
  EXPECT_NEAR(s.T[0], 0.5 * (lo + hi), 1.0);
  EXPECT_NEAR(c.T[0], s.T[0], 0.01);
}

// The converged demethaniser against shortcuts: its distillate is methane to within 0.1 %, so the
// partial condenser sits at methane's boiling point at its pressure; and the split of methane
// from ethane, by the Fenske equation on the end stages' volatility, needs fewer stages at total
// reflux than the column's eight, but more than two.
TEST(ColumnRobustness, DemethaniserAgreesWithShortcuts) {
  const Solved s = kdx::test::solve_reactive(
      column(ColumnRobustnessCase{"", "demethaniser.toml", "NEWTON", false, 0, 10.0, 0, nullptr, kDemethaniserEstimate}));
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.products.size(), 2u);
  constexpr size_t kMethane = 0, kEthane = 1;
  const auto& top = s.products[0].total < s.products[1].total ? s.products[0] : s.products[1];
  const auto& bottom = &top == &s.products[0] ? s.products[1] : s.products[0];
  EXPECT_GT(top.comp[kMethane], 0.999 * top.total);
  Real lo = 120, hi = 190;
  for (int k = 0; k < 60; ++k) (methane_vapour_pressure(0.5 * (lo + hi)) < s.P[0] ? lo : hi) = 0.5 * (lo + hi);
  EXPECT_NEAR(s.T[0], 0.5 * (lo + hi), 1.0);
  const auto alpha = [&](size_t j) { return (s.y[j][kMethane] / s.x[j][kMethane]) / (s.y[j][kEthane] / s.x[j][kEthane]); };
  const Real a = std::sqrt(alpha(0) * alpha(size_t(s.n - 1)));
  const Real nmin = std::log(top.comp[kMethane] / top.comp[kEthane] * bottom.comp[kEthane] / bottom.comp[kMethane]) /
                    std::log(a);
  EXPECT_LT(nmin, Real(s.n));
  EXPECT_GT(nmin, 2.0);
}

// The fraction of a gas component the Kremser equation leaves unabsorbed over N stages,
// (A - 1) / (A^(N+1) - 1), with A the geometric mean of the stages' L / (K V) on the solved
// profile: within a few per cent of the column for methane, whose absorption factor hardly
// changes, and within a fifth for ethane, whose factor falls by a third down the column.
TEST(ColumnRobustness, RichOilAbsorberAgreesWithKremser) {
  const ColumnRobustnessCase c{"", "rich-oil-absorber.toml", "STANDARD", true};
  const Solved s = kdx::test::solve_reactive(column(c));
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.feeds.size(), 2u);
  ASSERT_EQ(s.products.size(), 2u);
  const auto unabsorbed = [&](Int i) {
    Real lnA = 0;
    for (Int j = 1; j <= s.n; ++j) {
      const size_t k = size_t(i - 1), sj = size_t(j - 1);
      lnA += std::log(s.L[sj] * s.x[sj][k] / (s.V[sj] * s.y[sj][k]));
    }
    const Real a = std::exp(lnA / Real(s.n));
    return (a - 1.0) / (std::pow(a, Real(s.n + 1)) - 1.0);
  };
  constexpr Int kMethane = 1, kEthane = 2;
  const auto lean = [&](Int i) { return s.products[0].comp[size_t(i - 1)] / s.feeds[1].comp[size_t(i - 1)]; };
  EXPECT_NEAR(lean(kMethane), unabsorbed(kMethane), 0.03 * lean(kMethane));
  EXPECT_NEAR(lean(kEthane), unabsorbed(kEthane), 0.2 * lean(kEthane));
  // Half the gas goes into the oil, most of the ethane with it.
  EXPECT_GT(s.products[1].total - s.feeds[0].total, 0.4 * s.feeds[1].total);
  EXPECT_LT(lean(kEthane), 0.15);
}

}  // namespace
