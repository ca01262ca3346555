// Water, 1-butanol and a little methanol (NRTL) in a ten-stage column whose liquid splits into a
// water-rich and a butanol-rich liquid, solved by the three-phase inside-out method and by the
// outside loop around the Newton solve (3P-NONIDEAL). Checked against physics on every stage: the
// component balance of every component and the energy balance (enthalpies of the property method:
// both liquids and the vapour at the stage's T and P), and the phase equilibrium of the two
// liquids with each other and with the vapour (equal fugacities of every component in the three
// phases). The two liquids of the stages that split are held to the water/1-butanol mutual
// solubilities published by Stephenson and Stuart (J. Chem. Eng. Data 31 (1986) 56-70): near 90 C
// about 24.5 mass % water in the butanol-rich liquid and 6.5 mass % butanol in the water-rich one,
// mole fractions of water 0.57 and 0.983.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/host/command.h"
#include "engine/uu/uu.h"
#include "src/report/audit.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kThreePhaseColumnSource = KDX_SOURCE_DIR;

// Positions (INTV words) of the REALV profiles: T, P, L, V, Q, X, X1, X2, Y, L1, L2.
constexpr int kThreePhaseColumnT = 107, kThreePhaseColumnP = 108, kL = 109, kV = 112, kThreePhaseColumnQ = 113, kThreePhaseColumnX = 123, kX1 = 124, kX2 = 125, kY = 126;

struct ThreePhaseColumnCase {
  const char* label;
  const char* algorithm;
};

// The water-butanol column of one algorithm, solved once a process for every check of it, with
// what the checks read of the engine taken straight after its run: the next run resets the data
// store, the property system and the audit's record.
struct ThreePhaseColumnRun {
  kdx::test::HostRun r;
  kdx::props::Mixture mix;
  std::vector<kdx::test::StreamFlow> inlets, outlets;
  bool audited = false;
  Int relation = 0;
};

const ThreePhaseColumnRun& three_phase_column_run(const std::string& algorithm) {
  static std::map<std::string, std::unique_ptr<ThreePhaseColumnRun>> runs;
  auto& c = runs[algorithm];
  if (!c) {
    c = std::make_unique<ThreePhaseColumnRun>();
    auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
    kdx::test::run_column(table, c->r, 1e-7);
    c->mix = kdx::props::current();
    for (Int h : c->r.b.inlets) c->inlets.push_back(kdx::test::read_stream(h, c->r.b.ncomp));
    for (Int h : c->r.b.outlets) c->outlets.push_back(kdx::test::read_stream(h, c->r.b.ncomp));
    c->audited = UU_KDXAUD.on(kdx::uuaud::AUDITED);
    c->relation = UU_KDXAUD.i(kdx::uuaud::RELATION);
  }
  return *c;
}

class ThreePhaseColumn : public ::testing::TestWithParam<ThreePhaseColumnCase> {
 protected:
  const ThreePhaseColumnRun& run = three_phase_column_run(GetParam().algorithm);
  const kdx::test::HostRun& r = run.r;
  const Int n = r.nstg(), nc = r.b.ncomp;
  std::vector<Real> comp(int w, Int j) const {
    std::vector<Real> c(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) c[size_t(i - 1)] = r.comp(w, i, j);
    return c;
  }
  // The first liquid's fraction of stage j's liquid, from the three compositions (the lever rule
  // on the component that differs most between the liquids).
  Real beta(Int j) const {
    const auto x = comp(kThreePhaseColumnX, j), x1 = comp(kX1, j), x2 = comp(kX2, j);
    size_t k = 0;
    for (size_t i = 1; i < x.size(); ++i)
      if (std::abs(x1[i] - x2[i]) > std::abs(x1[k] - x2[k])) k = i;
    return std::abs(x1[k] - x2[k]) < 1e-6 ? 1.0 : (x[k] - x2[k]) / (x1[k] - x2[k]);
  }
};

// The feed: 100 kmol/hr at 1.1 atm, saturated liquid, on stage 5.
constexpr Real kFeed = 100.0 / 3600.0;
const Real kZ[3] = {0.65, 0.30, 0.05};
constexpr Int kFeedStage = 5;
constexpr Real kD = 20.0 / 3600.0;

// Component i's balance over stage j of the water-butanol column, out less in: the liquid from
// above (stage 1's less the distillate), the vapour from below and the feed in; the stage's own
// liquid and vapour out.
Real three_phase_column_imbalance(const kdx::test::HostRun& r, Int i, Int j) {
  const Int n = r.nstg();
  Real in = j == kFeedStage ? kFeed * kZ[i - 1] : 0.0;
  if (j > 1) in += (j == 2 ? r.stage(kL, 1) - kD : r.stage(kL, j - 1)) * r.comp(kThreePhaseColumnX, i, j - 1);
  if (j < n) in += r.stage(kV, j + 1) * r.comp(kY, i, j + 1);
  return r.stage(kL, j) * r.comp(kThreePhaseColumnX, i, j) + r.stage(kV, j) * r.comp(kY, i, j) - in;
}

TEST_P(ThreePhaseColumn, EveryStageClosesItsBalancesAndMeetsItsSpecifications) {
  ASSERT_EQ(r.status, 0) << r.messages;
  // The run's own final check looked at the same relations before the status stood.
  EXPECT_TRUE(run.audited);
  EXPECT_EQ(run.relation, 0);
  // The specifications: 20 kmol/hr of liquid distillate at a reflux ratio of 3.
  const Real l1 = r.stage(kL, 1);
  EXPECT_NEAR(r.stage(kV, 1), 0.0, 1e-12);
  EXPECT_NEAR((l1 - kD) / kD, 3.0, 1e-6);
  EXPECT_NEAR(r.stage(kL, n), kFeed - kD, 1e-9);
  // Energy balance of every stage with the property method's enthalpies: a stage's liquid is its
  // two liquids, each at the stage's T and P; the feed brings its own enthalpy.
  const auto& mix = run.mix;
  const Real hfeed = run.inlets[0].enthalpy;
  std::vector<Real> hl(size_t(n) + 1), hv(size_t(n) + 1);
  for (Int j = 1; j <= n; ++j) {
    const Real t = r.stage(kThreePhaseColumnT, j), p = r.stage(kThreePhaseColumnP, j), b = beta(j);
    Real h1 = 0.0, h2 = 0.0, h = 0.0;
    ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, t, p, comp(kX1, j), h1), 0);
    ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, t, p, comp(kX2, j), h2), 0);
    ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Vapour, t, p, comp(kY, j), h), 0);
    hl[size_t(j)] = b * h1 + (1.0 - b) * h2;
    hv[size_t(j)] = h;
  }
  const Real scale = std::abs(r.stage(kThreePhaseColumnQ, 1));
  for (Int j = 1; j <= n; ++j) {
    Real in = r.stage(kThreePhaseColumnQ, j) + (j == kFeedStage ? hfeed : 0.0);
    if (j > 1) in += (j == 2 ? l1 - kD : r.stage(kL, j - 1)) * hl[size_t(j - 1)];
    if (j < n) in += r.stage(kV, j + 1) * hv[size_t(j + 1)];
    const Real out = r.stage(kL, j) * hl[size_t(j)] + r.stage(kV, j) * hv[size_t(j)];
    EXPECT_NEAR((out - in) / scale, 0.0, 1e-5) << "energy, stage " << j;
  }
  // The product streams close the column: each component and the enthalpy (the bottoms are both
  // liquids of the bottom stage, not one of them).
  ASSERT_EQ(r.b.outlets.size(), size_t(2 + r.b.nqout));
  const auto &dist = run.outlets[0], &btms = run.outlets[1];
  for (Int i = 1; i <= nc; ++i) {
    EXPECT_NEAR(dist.comp[size_t(i - 1)], kD * r.comp(kThreePhaseColumnX, i, 1), 1e-9 * kFeed) << "distillate, component " << i;
    EXPECT_NEAR(btms.comp[size_t(i - 1)], (kFeed - kD) * r.comp(kThreePhaseColumnX, i, n), 1e-9 * kFeed) << "bottoms, component " << i;
  }
  EXPECT_NEAR((dist.enthalpy + btms.enthalpy - hfeed - r.stage(kThreePhaseColumnQ, 1) - r.stage(kThreePhaseColumnQ, n)) / scale, 0.0, 1e-5);
  // Component balance of every stage.
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(three_phase_column_imbalance(r, i, j), 0.0, 1e-6 * kFeed) << "component " << i << ", stage " << j;
}

TEST_P(ThreePhaseColumn, TheLiquidsAndTheVapourAreInEquilibrium) {
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& mix = run.mix;
  Int split = 0;
  for (Int j = 1; j <= n; ++j) {
    const Real t = r.stage(kThreePhaseColumnT, j), p = r.stage(kThreePhaseColumnP, j), b = beta(j);
    const auto x1 = comp(kX1, j), x2 = comp(kX2, j), y = comp(kY, j);
    const size_t m = static_cast<size_t>(nc);
    std::vector<Real> l1(m), l2(m), lv(m);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x2, l2), 0);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p, y, lv), 0);
    const bool two = b > 1e-6 && b < 1.0 - 1e-6;
    if (two) ++split;
    for (size_t i = 0; i < size_t(nc); ++i) {
      // K1 x1 = y and, with a second liquid, K2 x2 = y: fugacities f = x phi P.
      const Real fv = y[i] * std::exp(lv[i]);
      EXPECT_NEAR(x1[i] * std::exp(l1[i]) / fv, 1.0, 1e-5) << "liquid 1, component " << i + 1 << ", stage " << j;
      if (two) {
        EXPECT_NEAR(x2[i] * std::exp(l2[i]) / fv, 1.0, 1e-5) << "liquid 2, component " << i + 1 << ", stage " << j;
      }
    }
  }
  EXPECT_GT(split, 0) << "no stage has two liquids";
}

// At the bottom, where the methanol has gone (below 0.5 %), the two liquids are the binary's own
// at the column's temperature (94-95 C).
TEST_P(ThreePhaseColumn, TheLiquidsSplitAsWaterAndButanolDo) {
  ASSERT_EQ(r.status, 0) << r.messages;
  for (Int j = n - 1; j <= n; ++j) {
    ASSERT_LT(r.comp(kThreePhaseColumnX, 3, j), 0.005) << "stage " << j;
    ASSERT_GT(beta(j), 0.05) << "stage " << j;
    ASSERT_LT(beta(j), 0.95) << "stage " << j;
    EXPECT_NEAR(r.comp(kX1, 1, j), 0.57, 0.04) << "butanol-rich liquid, stage " << j;
    EXPECT_NEAR(r.comp(kX2, 1, j), 0.983, 0.006) << "water-rich liquid, stage " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ThreePhaseColumn,
                         ::testing::Values(ThreePhaseColumnCase{"ThreePhase", "3-PHASE"},
                                           ThreePhaseColumnCase{"ThreePhaseNonideal", "3P-NONIDEAL"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The naphtha stabiliser two ways: decanting free water at the condenser of a STANDARD column,
// and as a three-phase column with water a rigorous second liquid everywhere and a decanter on
// the condenser that returns two thirds of the hydrocarbon liquid and no water. Both close their
// balances and pass their final checks; their hydrocarbon products agree to 2 %. The water drawn
// agrees to 20 %: the free-water model holds the hydrocarbon liquid to a water solubility of its
// own, the three-phase column to Peng-Robinson's liquid-liquid equilibrium, and lets water form
// a second liquid on the stages below the condenser too.
// Water-butanol with a thermosyphon reboiler a quarter vaporised: the reboiler outlet is the
// bottom liquid split into a vapour and two liquids in equilibrium (equal fugacities of every
// component in the three phases at the outlet's T and P), the phases add back to the bottom
// liquid, and the circulation carries the bottom duty (F (h_out - h_in) = Q, enthalpies of the
// property method). The column itself is the kettle column's: the reboiler only circulates.
TEST(ThreePhaseThermosyphon, OutletIsTheBottomLiquidSplitInThreePhases) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  const kdx::test::HostRun& kettle = three_phase_column_run("3-PHASE").r;
  ASSERT_EQ(kettle.status, 0) << kettle.messages;
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("REBOILER", "THERMOSIPHON");
  col.insert_or_assign("THERMOSYPHON", toml::table{{"VFRAC", 0.25}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  const Int n = r.nstg(), nc = r.b.ncomp;
  EXPECT_NEAR(r.stage(kThreePhaseColumnQ, n), kettle.stage(kThreePhaseColumnQ, n), 1e-5 * kettle.stage(kThreePhaseColumnQ, n));
  auto R = [&](int w) { return r.b.realv[size_t(w - 1)]; };
  auto run = [&](int word) {
    const Int at = UU_KDXC17.i(word);
    return std::vector<Real>(r.b.realv.begin() + (at - 1), r.b.realv.begin() + (at - 1 + nc));
  };
  const Real tout = R(107), pout = R(106), vf = R(108), circ = R(109), f1 = R(111);
  EXPECT_NEAR(vf, 0.25, 1e-6);
  const auto x = run(3), y = run(4), x1 = run(7), x2 = run(8);
  std::vector<Real> xb(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i) xb[size_t(i - 1)] = r.comp(kThreePhaseColumnX, i, n);
  ASSERT_GT(f1, 0.05);
  ASSERT_LT(f1, 0.95) << "two liquids leave the reboiler";
  const auto& mix = kdx::props::current();
  std::vector<Real> l1(static_cast<size_t>(nc)), l2(l1), lv(l1);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tout, pout, x1, l1), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tout, pout, x2, l2), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, tout, pout, y, lv), 0);
  for (size_t i = 0; i < size_t(nc); ++i) {
    const Real fv = y[i] * std::exp(lv[i]);
    EXPECT_NEAR(x1[i] * std::exp(l1[i]) / fv, 1.0, 1e-4) << "liquid 1, component " << i + 1;
    EXPECT_NEAR(x2[i] * std::exp(l2[i]) / fv, 1.0, 1e-4) << "liquid 2, component " << i + 1;
    EXPECT_NEAR(f1 * x1[i] + (1 - f1) * x2[i], x[i], 1e-6) << "component " << i + 1;
    EXPECT_NEAR((1 - vf) * x[i] + vf * y[i], xb[i], 1e-5) << "component " << i + 1;
  }
  // The circulation enters as the bottom stage's two liquids.
  Real hb1 = 0, hb2 = 0, h1 = 0, h2 = 0, hv = 0;
  std::vector<Real> xb1(static_cast<size_t>(nc)), xb2(xb1);
  for (Int i = 1; i <= nc; ++i) xb1[size_t(i - 1)] = r.comp(kX1, i, n), xb2[size_t(i - 1)] = r.comp(kX2, i, n);
  const Real tb = r.stage(kThreePhaseColumnT, n), pb = r.stage(kThreePhaseColumnP, n), fb = r.stage(1049, n);
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tb, pb, xb1, hb1), 0);
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tb, pb, xb2, hb2), 0);
  const Real hin = fb * hb1 + (1 - fb) * hb2;
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tout, pout, x1, h1), 0);
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tout, pout, x2, h2), 0);
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Vapour, tout, pout, y, hv), 0);
  const Real hout = (1 - vf) * (f1 * h1 + (1 - f1) * h2) + vf * hv;
  EXPECT_NEAR(circ * (hout - hin), r.stage(kThreePhaseColumnQ, n), 1e-5 * r.stage(kThreePhaseColumnQ, n));
}

// The water-butanol column with a thermosyphon reboiler a quarter vaporised whose outlet holds
// both liquids, its bottom a divided sump (CONFIG 3) or the bottoms leaving at the outlet
// (CONFIG 2), under 3-PHASE and 3P-NEWTON.
toml::table water_butanol_thermosyphon(const char* algorithm, Int config) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("REBOILER", "THERMOSIPHON");
  col.insert_or_assign("THERMOSYPHON", toml::table{{"VFRAC", 0.25}, {"CONFIG", config}});
  return table;
}

struct OwnBottomCase {
  const char* algorithm;
  Int config;
};

class ThreePhaseThermosyphonBottom : public ::testing::TestWithParam<OwnBottomCase> {};

// The final check follows the reboiler as the pumparound it is, its outlet split at its state
// into the vapour and both liquids as the solve flashes it (split into one liquid and its vapour,
// the divided sump failed the check, -100); the bottoms at the outlet take both liquids alike (the
// energy-balance start and the Newton system were one row short of it, -6) and leave as the
// outlet's mixed liquid. Converged, every component fed leaves in the products and the feed's
// enthalpy with both duties is the products', by the document `koldrax run --json` writes.
TEST_P(ThreePhaseThermosyphonBottom, PassesTheFinalCheckWithItsBalancesClosed) {
  const OwnBottomCase& k = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_three_phase_thermosyphon";
  fs::create_directories(dir);
  const fs::path file = dir / ("config" + std::to_string(k.config) + "-" + k.algorithm + ".toml");
  std::ofstream(file) << water_butanol_thermosyphon(k.algorithm, k.config);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exit = kdx::host::main_command({"run", "--json", file.string()});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(exit, 0) << err;
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(out).parse(doc)) << err;
  ASSERT_EQ(doc["status"].n(), 0.0) << err;
  ASSERT_EQ(doc["audit"].kind, kdx::test::Json::Object) << out;
  EXPECT_TRUE(doc["audit"]["passed"].b) << err;
  // The check sees the solved column: its hot sump closed far inside the limit, where the outlet
  // split into one liquid missed it by four times the limit.
  const Real limit = doc["audit"]["limit"].n();
  EXPECT_LT(doc["audit"]["component_balance"]["error"].n(), 1e-2 * limit);
  EXPECT_LT(doc["audit"]["energy_balance"]["error"].n(), 1e-1 * limit);
  std::map<std::string, Real> in, leaving;
  Real h_in = 0, h_out = 0;
  for (const auto& st : doc["streams"].arr) {
    const bool feed = st["kind"].str == "feed";
    for (const auto& c : doc["components"].arr) (feed ? in : leaving)[c.str] += st["flows"][c.str].n();
    (feed ? h_in : h_out) += st["flow"].n() * st["enthalpy"].n();
  }
  for (const auto& [c, f] : in) EXPECT_NEAR(leaving[c], f, 1e-6 * kFeed) << c;
  const Real qc = doc["duties"]["condenser"].n(), qr = doc["duties"]["reboiler"].n();
  ASSERT_GT(qr, 0.0);
  EXPECT_NEAR(h_in + qc + qr, h_out, 1e-5 * qr);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, ThreePhaseThermosyphonBottom,
                         ::testing::Values(OwnBottomCase{"3-PHASE", 3}, OwnBottomCase{"3P-NEWTON", 3},
                                           OwnBottomCase{"3-PHASE", 2}, OwnBottomCase{"3P-NEWTON", 2}),
                         [](const auto& info) {
                           return std::string(info.param.config == 3 ? "DividedSump" : "BottomsAtOutlet") +
                                  (std::string(info.param.algorithm) == "3-PHASE" ? "ThreePhase" : "Newton");
                         });

// A vapour side product of the three-phase column, drawn from stage 3 as 0.05 of the feed: it is
// that stage's vapour, at its temperature and pressure with the vapour's enthalpy, and every
// component fed leaves in the three products. (The results met a vapour side product with no
// liquid to mix and the run crashed.)
TEST(ThreePhaseSideDraws, AVapourSideProductIsItsStagesVapour) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  auto& col = *table["COLUMN"].as_table();
  auto& products = *col["PRODUCTS"].as_array();
  products.insert(products.begin() + 1, toml::table{{"STREAM", "SIDE"}, {"STAGE", 3}, {"PHASE", "V"}});
  col.insert_or_assign("SDRAW:FEED", toml::array{toml::table{{"STREAM", "SIDE"}, {"FRAC", 0.05}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp, j = 3;
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto side = kdx::test::read_stream(r.b.outlets[1], nc);
  EXPECT_NEAR(side.total, 0.05 * feed.total, 1e-12 * feed.total);
  std::vector<Real> y(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i) {
    y[size_t(i - 1)] = r.comp(kY, i, j);
    EXPECT_NEAR(side.comp[size_t(i - 1)], side.total * y[size_t(i - 1)], 1e-12 * side.total) << "component " << i;
    Real out = 0;
    for (size_t k = 0; k < 3; ++k) out += kdx::test::read_stream(r.b.outlets[k], nc).comp[size_t(i - 1)];
    EXPECT_NEAR(out, feed.comp[size_t(i - 1)], 1e-9 * feed.total) << "component " << i;
  }
  Int h = r.b.outlets[1];
  const Int off = SHS_LOCATS(&h);
  EXPECT_EQ(kdx::dms::plex(off + nc + 4).r, 1.0);  // vapour fraction
  const Real t = r.stage(kThreePhaseColumnT, j), p = r.stage(kThreePhaseColumnP, j);
  EXPECT_NEAR(kdx::dms::plex(off + nc + 1).r, t, 1e-9);
  Real hv = 0;
  ASSERT_EQ(kdx::props::current().enthalpy(kdx::props::Phase::Vapour, t, p, y, hv), 0);
  EXPECT_NEAR(side.enthalpy, side.total * hv, 1e-6 * std::fabs(side.total * hv));
}

// The same vapour side product with its fraction of the feed varied to draw 0.8 kmol/hr of
// methanol: each three-phase method finds the fraction that does so, within its bounds, and the
// product is that fraction of the feed, of stage 3's vapour, with every component fed leaving in
// the three products.
TEST(ThreePhaseSideDraws, AVariedFractionOfTheFeedMeetsItsSpecification) {
  for (const char* algorithm : {"3-PHASE", "3P-NEWTON"}) {
    SCOPED_TRACE(algorithm);
    auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    auto& products = *col["PRODUCTS"].as_array();
    products.insert(products.begin() + 1, toml::table{{"STREAM", "SIDE"}, {"STAGE", 3}, {"PHASE", "V"}});
    col.insert_or_assign("SDRAW:FEED", toml::array{toml::table{{"STREAM", "SIDE"}, {"FRAC", 0.05}}});
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FLOW"}, {"VALUE", "0.8 kmol/hr"},
                                                         {"COMPS", toml::array{"METHANOL"}}, {"STREAMS", toml::array{"SIDE"}}}});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "SDRAW:FEED"}, {"STREAM", "SIDE"}, {"LB", 0.01}, {"UB", 0.5}}});
    kdx::test::HostRun r;
    kdx::test::run_column(table, r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp, j = 3, methanol = 3;
    const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
    const auto side = kdx::test::read_stream(r.b.outlets[1], nc);
    EXPECT_NEAR(side.comp[size_t(methanol - 1)], 0.8 / 3600.0, 1e-5 * 0.8 / 3600.0);
    const Real phi = r.b.realv[size_t(r.I(2241)) - 1];
    EXPECT_GT(phi, 0.01);
    EXPECT_LT(phi, 0.5);
    EXPECT_NEAR(side.total, phi * feed.total, 1e-6 * side.total);
    for (Int i = 1; i <= nc; ++i) {
      EXPECT_NEAR(side.comp[size_t(i - 1)], side.total * r.comp(kY, i, j), 1e-12 * side.total) << "component " << i;
      Real out = 0;
      for (size_t k = 0; k < 3; ++k) out += kdx::test::read_stream(r.b.outlets[k], nc).comp[size_t(i - 1)];
      EXPECT_NEAR(out, feed.comp[size_t(i - 1)], 1e-9 * feed.total) << "component " << i;
    }
  }
}

// A benzene-toluene column (one liquid) with a thermosyphon reboiler and a packed bed whose drops
// set the pressures: the three-phase method, which rates the bed with the reboiler's return
// between its outer iterations, and the Newton methods, which rate it between their solves with
// the reboiler solved as an item of the column, find the column the two-phase method finds.
TEST(ThreePhaseThermosyphon, RatedBedAgreesWithTheTwoPhaseMethod) {
  auto run = [&](const char* algorithm, kdx::test::HostRun& r) {
    auto t = toml::parse_file((kThreePhaseColumnSource / "examples" / "benzene-toluene-thermosyphon.toml").string());
    auto& col = *t["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("P-UPDATE", "YES");
    col.insert_or_assign("INTERNALS", toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 14}, {"KIND", "PACKING"},
                                                              {"MODE", "RATING"}, {"PACK-TYPE", 15}, {"PACK-SIZE", 114},
                                                              {"DIAM", 1.4}, {"PACK-HT", 6.5}, {"P-UPDATE", "YES"}}});
    if (std::string(algorithm) == "3-PHASE" || std::string(algorithm) == "3P-NEWTON") {
      col.insert_or_assign("L2-COMPS", toml::array{"TOLUENE"});
      col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 15}}});
    }
    kdx::test::run_column(t, r, 1e-7);
  };
  kdx::test::HostRun two;
  run("STANDARD", two);
  ASSERT_EQ(two.status, 0) << two.messages;
  const Int n = two.nstg();
  for (const char* algorithm : {"3-PHASE", "NEWTON", "3P-NEWTON"}) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun other;
    run(algorithm, other);
    ASSERT_EQ(other.status, 0) << other.messages;
    EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
    ASSERT_EQ(other.nstg(), n);
    for (Int j = 1; j <= n; ++j) {
      EXPECT_NEAR(other.stage(kThreePhaseColumnP, j), two.stage(kThreePhaseColumnP, j), 1.0) << "stage " << j;
      EXPECT_NEAR(other.stage(kThreePhaseColumnT, j), two.stage(kThreePhaseColumnT, j), 1e-2) << "stage " << j;
    }
    // The bed's pressure drop, not the input's 0.1 psi a stage, sets the packed stages.
    EXPECT_LT(other.stage(kThreePhaseColumnP, 14) - other.stage(kThreePhaseColumnP, 2), 12 * 689.5);
    EXPECT_NEAR(other.stage(kThreePhaseColumnQ, n), two.stage(kThreePhaseColumnQ, n),
                1e-4 * two.stage(kThreePhaseColumnQ, n));
    // The reboiler's outlet temperature and circulation.
    for (int w : {107, 109})
      EXPECT_NEAR(other.b.realv[size_t(w - 1)], two.b.realv[size_t(w - 1)], 1e-4 * two.b.realv[size_t(w - 1)]) << w;
  }
}

// The report's stage profiles of a three-phase column show each liquid: the flows of the first
// and second liquid, which add up to the stage's liquid, and each one's mole fractions as the
// column left them.
TEST(ThreePhaseReport, StageProfilesShowBothLiquids) {
  kdx::test::HostRun r;
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("PROFILES", toml::array{toml::table{{"STAGES", "ALL"}}});
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  const std::vector<std::string> rep(all.begin() + long(from), all.end());
  auto find = [&](const std::string& text) {
    for (size_t k = 0; k < rep.size(); ++k)
      if (rep[k].find(text) != std::string::npos) return k;
    return rep.size();
  };
  // The rows after a heading, read as stage number and values.
  auto rows = [&](size_t head) {
    std::vector<std::vector<Real>> out;
    for (size_t k = head + 1; k < rep.size() && out.size() < size_t(r.nstg()); ++k) {
      std::istringstream in(rep[k]);
      std::vector<Real> v;
      for (Real x; in >> x;) v.push_back(x);
      if (!v.empty() && v[0] == Real(out.size() + 1)) out.push_back(v);
    }
    return out;
  };
  const size_t flows = find("LIQUID1       LIQUID2");
  ASSERT_LT(flows, rep.size());
  const auto f = rows(flows);
  ASSERT_EQ(f.size(), size_t(r.nstg()));
  Int split = 0;
  for (Int j = 1; j <= r.nstg(); ++j) {
    const auto& row = f[size_t(j - 1)];
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[1] + row[2], r.stage(kL, j), 1e-4 * r.stage(kL, j)) << "stage " << j;
    EXPECT_NEAR(row[1], r.stage(110, j), 1e-4 * r.stage(kL, j)) << "stage " << j;
    split += row[2] > 0.0;
  }
  EXPECT_GE(split, r.nstg() - 1) << "water splits off below the condenser";
  for (const auto& [title, word] : {std::pair<const char*, int>{"MOLE-X1-PROFILE", kX1}, {"MOLE-X2-PROFILE", kX2}}) {
    const size_t at = find(title);
    ASSERT_LT(at, rep.size()) << title;
    const auto x = rows(at);
    ASSERT_EQ(x.size(), size_t(r.nstg())) << title;
    for (Int j = 1; j <= r.nstg(); ++j)
      for (Int i = 1; i <= r.b.ncomp; ++i)
        EXPECT_NEAR(x[size_t(j - 1)][size_t(i)], r.comp(word, i, j), 1e-4) << title << " stage " << j;
  }
}

// Liquid-liquid K-value sets (ln KLL = A + B/T + C ln T + D T, KLL = x2/x1) on stages 6 to 8 of
// the water-butanol column: there the two liquids hold the set's ratio at each stage's own
// temperature, the other stages keep the rigorous split, the balances still close, a set short
// of a component is dropped with its warning, and the report lists the kept set.
TEST(ThreePhaseKllSets, StagesOfASetSplitByItsRatioAndTheReportListsIt) {
  // Near the rigorous ratios of stage 7 (366.6 K), with a temperature dependence of their own.
  const Real b[3] = {300.0, -500.0, 0.0}, k7[3] = {1.6352, 0.051447, 0.54362}, t7 = 366.555;
  Real a[3];
  for (int i = 0; i < 3; ++i) a[i] = std::log(k7[i]) - b[i] / t7;
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  const char* names[3] = {"WATER", "1-BUTANOL", "METHANOL"};
  toml::table coef;
  for (int i = 0; i < 3; ++i) coef.insert(names[i], toml::array{a[i], b[i]});
  toml::table kept{{"ID", 7}, {"BASIS", "MOLE"}, {"COEF", coef}};
  // No methanol: the run drops this set and says so.
  toml::table short_set{{"ID", 8}, {"BASIS", "MOLE"},
                        {"COEF", toml::table{{"WATER", toml::array{0.5}}, {"1-BUTANOL", toml::array{-3.0}}}}};
  table["COLUMN"].as_table()->insert_or_assign("KLL", toml::array{kept, short_set});
  table["COLUMN"].as_table()->insert_or_assign("KLL-STAGES",
                                               toml::array{toml::table{{"STAGE1", 6}, {"STAGE2", 8}, {"ID", 7}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_NE(r.messages.find("MOLE-KLL MUST BE SPECIFIED FOR ALL COMPONENTS."), std::string::npos) << r.messages;
  // One basis for all sets: the input check has nothing to say.
  EXPECT_EQ(r.messages.find("ZUDL03"), std::string::npos) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  for (Int j = 2; j <= n; ++j) {
    const Real t = r.stage(kThreePhaseColumnT, j);
    for (Int i = 1; i <= nc; ++i) {
      const Real ratio = r.comp(kX2, i, j) / r.comp(kX1, i, j), kll = std::exp(a[i - 1] + b[i - 1] / t);
      if (j >= 6 && j <= 8) {
        EXPECT_NEAR(ratio / kll, 1.0, 1e-7) << "stage " << j << " component " << i;
      } else if (j <= 3) {
        EXPECT_GT(std::fabs(ratio / kll - 1.0), 0.02) << "stage " << j << " component " << i;
      }
    }
  }
  // Component balance of every stage, as the rigorous column has it.
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(three_phase_column_imbalance(r, i, j), 0.0, 1e-6 * kFeed) << "component " << i << ", stage " << j;
  // The report: the kept set with its number, basis and coefficients, the dropped one absent.
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  const std::vector<std::string> rep(all.begin() + long(from), all.end());
  size_t head = rep.size();
  Int sets = 0;
  for (size_t k = 0; k < rep.size(); ++k) {
    if (rep[k].find("****  KLL-EXPRESSION  ****") != std::string::npos) head = k;
    if (rep[k].find("KLL-ID =") != std::string::npos) ++sets;
  }
  ASSERT_LT(head, rep.size());
  EXPECT_EQ(sets, 1);
  const auto id = std::find_if(rep.begin() + long(head), rep.end(),
                               [](const std::string& l) { return l.find("KLL-ID =    7") != std::string::npos; });
  ASSERT_NE(id, rep.end());
  EXPECT_NE(id->find("BASIS = MOLE"), std::string::npos) << *id;
  const char* shown[3] = {"WATER", "1-BUTANO", "METHANOL"};
  for (int i = 0; i < 3; ++i) {
    const std::string lead = std::string("    ") + shown[i];
    const auto row = std::find_if(id, rep.end(), [&](const std::string& l) { return l.rfind(lead, 0) == 0; });
    ASSERT_NE(row, rep.end()) << shown[i];
    std::istringstream in(row->substr(12));
    Real c[4] = {};
    in >> c[0] >> c[1] >> c[2] >> c[3];
    ASSERT_FALSE(in.fail()) << *row;
    EXPECT_NEAR(c[0], a[i], 1e-4 * std::fabs(a[i])) << *row;
    EXPECT_NEAR(c[1], b[i], 1e-4 * std::fabs(b[i])) << *row;
    EXPECT_EQ(c[2], 0.0) << *row;
    EXPECT_EQ(c[3], 0.0) << *row;
  }
}

TEST(StabiliserWithWater, DecanterAndFreeWaterAgree) {
  // A run's products are read before the next run resets the data store their handles point into.
  auto products = [](const kdx::test::HostRun& r) {
    std::vector<kdx::test::StreamFlow> p;
    for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k)
      p.push_back(kdx::test::read_stream(r.b.outlets[k], r.b.ncomp));
    return p;
  };
  kdx::test::HostRun fw, dec;
  kdx::test::run_column(toml::parse_file((kThreePhaseColumnSource / "examples" / "stabiliser-free-water.toml").string()), fw, 1e-7);
  ASSERT_EQ(fw.status, 0) << fw.messages;
  const auto a = products(fw);
  kdx::test::run_column(toml::parse_file((kThreePhaseColumnSource / "examples" / "stabiliser-decanter.toml").string()), dec, 1e-7);
  ASSERT_EQ(dec.status, 0) << dec.messages;
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  const Int nc = dec.b.ncomp, water = 7;
  const auto b = products(dec);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  // The decanter column's products close its feed, and its water draw is the water liquid.
  const auto feed = kdx::test::read_stream(dec.b.inlets[0], nc);
  for (Int i = 1; i <= nc; ++i) {
    const size_t k = size_t(i - 1);
    EXPECT_NEAR(b[0].comp[k] + b[1].comp[k] + b[2].comp[k], feed.comp[k], 1e-9 * feed.total) << "component " << i;
    if (i != water) {
      EXPECT_LT(b[1].comp[k], 1e-4 * b[1].total) << "component " << i << " in the water";
      for (size_t q : {size_t(0), size_t(2)})
        EXPECT_NEAR(b[q].comp[k], a[q].comp[k], 0.02 * a[q].comp[k] + 1e-4 * a[q].total)
            << "product " << q + 1 << ", component " << i;
    }
  }
  const size_t w = size_t(water - 1);
  EXPECT_NEAR(b[1].total, a[1].total, 0.2 * a[1].total);
  EXPECT_NEAR(b[0].comp[w] + b[1].comp[w], a[0].comp[w] + a[1].comp[w], 0.05 * (a[0].comp[w] + a[1].comp[w]));
  // The report's mass table: the decanter stage's liquid product is the LPG and the water drawn,
  // each at its own composition (published molecular weights, kg/kmol).
  const Real mw[7] = {44.097, 58.123, 58.123, 72.150, 72.150, 86.177, 18.015};
  Real top = 0;
  for (size_t q : {size_t(0), size_t(1)})
    for (size_t i = 0; i < 7; ++i) top += b[q].comp[i] * mw[i];
  const auto rep = kdx::test::report_lines(dec);
  size_t at = 0;
  while (at < rep.size() && rep[at].find("**** MASS FLOW PROFILES ****") == std::string::npos) ++at;
  ASSERT_LT(at + 6, rep.size());
  std::istringstream row(rep[at + 6]);
  Int stage = 0;
  Real liquid = 0, vapour = 0, fed = 0, product = 0;
  ASSERT_TRUE(row >> stage >> liquid >> vapour >> fed >> product) << rep[at + 6];
  EXPECT_EQ(stage, 1);
  EXPECT_NEAR(product, top, 2e-4 * top);
}

// The stabiliser's decanter cooled below its condenser: at a temperature of its own, or by a
// number of degrees, solved by the three-phase Newton method and by the inside-out method. Its two
// liquids part at that temperature (equal fugacities there), its duty is what the cooling of the
// condenser's liquid takes, and the column's heat balance closes with it: feed, condenser,
// reboiler and decanter against the products' enthalpies, here and in the report's block balance.
// Under 3-PHASE the duty was left missing, and the report's balance missed it by 1.6 %.
struct SubcooledDecanterCase {
  const char* label;
  const char* algorithm;
  const char* key;
  const char* value;
  Real below;  // degrees below the condenser, 0: the temperature is `kelvin`
  Real kelvin;
};
class SubcooledDecanter : public ::testing::TestWithParam<SubcooledDecanterCase> {};

TEST_P(SubcooledDecanter, TheLiquidsPartAtTheDecanterTemperatureAndItsDutyClosesTheBalance) {
  const auto& c = GetParam();
  auto t = toml::parse_file((kThreePhaseColumnSource / "examples" / "stabiliser-decanter.toml").string());
  auto* col = t["COLUMN"].as_table();
  col->insert_or_assign("ALGORITHM", c.algorithm);
  toml::table dec{{"STAGE", 1}, {"L1-SPEC", 0.6667}, {"L2-SPEC", 0.0}, {c.key, c.value}};
  col->insert_or_assign("DECANTERS", toml::array{dec});
  kdx::test::HostRun r;
  // A tolerance tight enough for the equal-fugacity check below: the water layer's trace rows
  // weigh by that layer's small flow, and at 1e-7 a Newton column may end with a trace's
  // fugacities 2e-5 apart, inside its tolerance.
  kdx::test::run_column(t, r, 1e-9);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  const auto mix = kdx::props::current();
  const Int n = r.nstg(), nc = r.b.ncomp, d = n + 1;
  const Real td = r.stage(kThreePhaseColumnT, d), pd = r.stage(kThreePhaseColumnP, d);
  EXPECT_NEAR(td, c.below > 0.0 ? r.stage(kThreePhaseColumnT, 1) - c.below : c.kelvin, 1e-6);
  auto comp = [&](int w, Int j) {
    std::vector<Real> x(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = r.comp(w, i, j);
    return x;
  };
  const auto x1 = comp(kX1, d), x2 = comp(kX2, d);
  std::vector<Real> l1(static_cast<size_t>(nc)), l2(static_cast<size_t>(nc));
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, td, pd, x1, l1), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, td, pd, x2, l2), 0);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(x1[i] * std::exp(l1[i]), x2[i] * std::exp(l2[i]), 1e-5 * x1[i] * std::exp(l1[i]) + 1e-12)
        << "component " << i + 1;
  EXPECT_GT(x2[6], 0.99);  // the water layer
  // The decanter's balance: the condenser's two liquids in at its temperature, the decanter's out.
  auto h = [&](const std::vector<Real>& x, Real tk, Real pk) {
    Real v = 0.0;
    EXPECT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tk, pk, x, v), 0);
    return v;
  };
  const Real t1 = r.stage(kThreePhaseColumnT, 1), p1 = r.stage(kThreePhaseColumnP, 1);
  const Real in = r.stage(110, 1) * h(comp(kX1, 1), t1, p1) + r.stage(111, 1) * h(comp(kX2, 1), t1, p1);
  const Real out = r.stage(110, d) * h(x1, td, pd) + r.stage(111, d) * h(x2, td, pd);
  const Real qd = r.stage(kThreePhaseColumnQ, d), q1 = r.stage(kThreePhaseColumnQ, 1), qn = r.stage(kThreePhaseColumnQ, n);
  EXPECT_LT(qd, 0.0);
  EXPECT_NEAR(r.stage(kL, d), r.stage(kL, 1), 1e-9 * r.stage(kL, 1));
  EXPECT_NEAR(in + qd, out, 1e-5 * std::abs(q1));
  Real products = 0.0;
  for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k)
    products += kdx::test::read_stream(r.b.outlets[k], nc).enthalpy;
  const Real feed = kdx::test::read_stream(r.b.inlets[0], nc).enthalpy;
  EXPECT_NEAR(feed + q1 + qn + qd, products, 1e-5 * std::abs(q1));
  const auto rep = kdx::test::report_lines(r);
  const auto row = std::find_if(rep.begin(), rep.end(), [](const std::string& l) { return l.find("ENTHALPY(WATT)") != std::string::npos; });
  ASSERT_NE(row, rep.end());
  std::istringstream words(row->substr(row->find(')') + 1));
  Real bin = 0, bout = 0, gen = 0, diff = 1;
  ASSERT_TRUE(words >> bin >> bout >> gen >> diff) << *row;
  EXPECT_LT(std::abs(diff), 1e-5) << *row;
}

INSTANTIATE_TEST_SUITE_P(
    Decanters, SubcooledDecanter,
    ::testing::Values(SubcooledDecanterCase{"AtItsOwnTemperatureNewton", "3P-NEWTON", "TEMP", "40 C", 0.0, 313.15},
                      SubcooledDecanterCase{"DegreesBelowItsStageNewton", "3P-NEWTON", "DEGSUB", "15 K", 15.0, 0.0},
                      SubcooledDecanterCase{"AtItsOwnTemperatureInsideOut", "3-PHASE", "TEMP", "40 C", 0.0, 313.15},
                      SubcooledDecanterCase{"DegreesBelowItsStageInsideOut", "3-PHASE", "DEGSUB", "15 K", 15.0, 0.0}),
    [](const auto& i) { return std::string(i.param.label); });

// The stabiliser with water as a second liquid, its stages 2 to 11 a packed bed rated with the
// column: with P-UPDATE the three-phase method rates the bed between outer iterations and solves
// the column at the pressures it gives, the vapour losing each packed stage's drop crossing it
// (the stage below the bed too), and the column still closes its balances and equilibria (the
// run's final check).
TEST(StabiliserWithWater, PressuresFollowThePackedBed) {
  auto t = toml::parse_file((kThreePhaseColumnSource / "examples" / "stabiliser-decanter.toml").string());
  auto* col = t["COLUMN"].as_table();
  col->insert_or_assign("P-UPDATE", "YES");
  toml::table bed{{"STAGE1", 2},        {"STAGE2", 11},     {"KIND", "PACKING"}, {"MODE", "RATING"},
                  {"PACK-TYPE", 15},    {"PACK-SIZE", 114}, {"DIAM", 1.2},       {"PACK-HT", 5.0},
                  {"P-UPDATE", "YES"}};
  col->insert_or_assign("INTERNALS", toml::array{bed});
  kdx::test::HostRun r;
  kdx::test::run_column(t, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  auto list = [&](int w, Int k) { return r.b.realv[size_t(r.I(w) + k - 2)]; };
  for (Int j = 2; j <= 11; ++j) {
    SCOPED_TRACE(j);
    // A packed stage of a lightly loaded bed: a few pascals of friction over the vapour's head
    // across the stage's 0.5 m, far below the 0.3 bar the input spreads over the column when the
    // bed does not set the pressures.
    const Real friction = list(553, j) - 0.5 * 9.80665 * list(1059, j);
    EXPECT_GT(friction, 1.0);
    EXPECT_LT(friction, 100.0);
    EXPECT_NEAR(r.stage(kThreePhaseColumnP, j + 1) - r.stage(kThreePhaseColumnP, j), list(553, j), 1e-4 * r.stage(kThreePhaseColumnP, j));
  }
  // The bed's reported drop lies between its top stage and the stage below it.
  EXPECT_NEAR(r.stage(kThreePhaseColumnP, 12) - r.stage(kThreePhaseColumnP, 2), list(537, 1),
              1e-4 * r.stage(kThreePhaseColumnP, 12));
}

// Three-phase columns with a product target that the middle loop meets by moving a column
// specification: the methanol left in the water-butanol bottoms (moving the reflux ratio), and the
// n-butane left in the stabiliser's naphtha (moving the distillate rate, decanted water included).
// Checked against physics, not against the run itself: a plain column given the value the middle
// loop found leaves the same impurity in its product, so the value is the root of the target; the
// run's own final check closes the balances and the three-phase equilibrium before 0 stands.
struct TargetCase {
  const char* label;
  const char* file;
  const char* product;    // the product whose impurity is the target
  size_t outlet;          // its place among the products, in file order
  const char* component;  // the impurity
  Int index;              // its position in the component list
  Real value;             // the target mole fraction
  const char* vary;       // the column specification moved
  const char* key;        // its key in COL-SPECS
  Real lb, ub;            // bounds, in the units the key's value is written in below
  Real short_ub;          // an upper bound above the file's value but short of the target
  const char* units;      // "" for a ratio
};

const TargetCase kTargets[] = {
    {"MethanolInTheBottoms", "water-butanol.toml", "BTMS", 1, "METHANOL", 3, 0.001, "MOLE-RR", "RR", 1.0, 10.0, 3.5, ""},
    {"ButaneInTheNaphtha", "stabiliser-decanter.toml", "NAPHTHA", 2, "N-BUTANE", 3, 0.02, "MOLE-D", "D", 30.0, 40.0, 35.0,
     " kmol/hr"},
};

toml::table target_table(const TargetCase& c, Real ub) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / c.file).string());
  auto* col = table["COLUMN"].as_table();
  toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", c.value}, {"COMPS", toml::array{c.component}},
                   {"STREAMS", toml::array{c.product}}};
  toml::table vary{{"TYPE", c.vary}};
  if (*c.units == '\0') {
    vary.insert("LB", c.lb);
    vary.insert("UB", ub);
  } else {
    vary.insert("LB", std::to_string(c.lb) + c.units);
    vary.insert("UB", std::to_string(ub) + c.units);
  }
  col->insert_or_assign("SPEC", toml::array{spec});
  col->insert_or_assign("VARY", toml::array{vary});
  return table;
}

// The mole fraction of component i in product k (file order).
Real product_fraction(const kdx::test::HostRun& r, size_t k, Int i) {
  const auto s = kdx::test::read_stream(r.b.outlets[k], r.b.ncomp);
  return s.comp[size_t(i - 1)] / s.total;
}

class ThreePhaseTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ThreePhaseTarget, TheMovedSpecificationIsTheRootOfTheTarget) {
  const TargetCase& c = GetParam();
  kdx::test::HostRun r;
  kdx::test::run_column(target_table(c, c.ub), r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  EXPECT_NEAR(product_fraction(r, c.outlet, c.index) / c.value, 1.0, 1e-5);
  // The value found, in the units of the bounds, strictly inside them.
  const Real found = r.b.realv[size_t(r.I(2241) - 1)] * (*c.units == '\0' ? 1.0 : 3600.0);
  EXPECT_GT(found, c.lb + 0.01);
  EXPECT_LT(found, c.ub - 0.01);
  // A plain column at that value.
  auto plain = toml::parse_file((kThreePhaseColumnSource / "examples" / c.file).string());
  auto* specs = plain["COLUMN"]["COL-SPECS"].as_table();
  if (*c.units == '\0')
    specs->insert_or_assign(c.key, found);
  else {
    char text[64];
    std::snprintf(text, sizeof text, "%.12g%s", found, c.units);
    specs->insert_or_assign(c.key, std::string(text));
  }
  kdx::test::HostRun p;
  kdx::test::run_column(plain, p, 1e-7);
  ASSERT_EQ(p.status, 0) << p.messages;
  EXPECT_NEAR(product_fraction(p, c.outlet, c.index) / c.value, 1.0, 1e-4);
}

// With a bound short of the target the variable ends on it and the run says so: a manipulated
// variable at its bound, not a met target.
TEST_P(ThreePhaseTarget, ABoundShortOfTheTargetEndsTheRunThere) {
  const TargetCase& c = GetParam();
  kdx::test::HostRun r;
  const Real ub = c.short_ub;
  kdx::test::run_column(target_table(c, ub), r, 1e-7);
  EXPECT_EQ(r.status, kdx::kManipulatedOutOfBounds) << r.messages;
  EXPECT_NE(r.messages.find("DESIGN SPEC IS NOT SATIFIED BECAUSE ONE OR MORE MANIPULATED"), std::string::npos)
      << r.messages;
  const Real found = r.b.realv[size_t(r.I(2241) - 1)] * (*c.units == '\0' ? 1.0 : 3600.0);
  EXPECT_NEAR(found, ub, 1e-6 * ub);
  EXPECT_GT(std::abs(product_fraction(r, c.outlet, c.index) / c.value - 1.0), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Targets, ThreePhaseTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.label); });

// The water-butanol column of 3-PHASE whose feed flow the middle loop moves until the bottoms
// carry 0.28 mol % methanol (D and the reflux ratio held). Checked against physics: the feed
// stream the run reports is the flow found, every component of it leaves in the two products, and
// a plain column fed that flow leaves the same methanol in its bottoms.
toml::table varied_feed_table() {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  auto* col = table["COLUMN"].as_table();
  toml::table spec{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.0028}, {"COMPS", toml::array{"METHANOL"}},
                   {"STREAMS", toml::array{"BTMS"}}};
  toml::table vary{{"TYPE", "FEED-FLOW"}, {"STREAM", "FEED"}, {"LB", "80 kmol/hr"}, {"UB", "150 kmol/hr"}};
  col->insert_or_assign("SPEC", toml::array{spec});
  col->insert_or_assign("VARY", toml::array{vary});
  return table;
}

TEST(ThreePhaseVariedFeed, TheFeedFlowFoundMeetsTheTargetAndLeavesAsTheProducts) {
  kdx::test::HostRun r;
  kdx::test::run_column(varied_feed_table(), r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED));
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
  EXPECT_NEAR(product_fraction(r, 1, 3) / 0.0028, 1.0, 1e-5);
  const Real found = r.b.realv[size_t(r.I(2241) - 1)];
  EXPECT_GT(found * 3600.0, 101.0);  // moved off the file's 100 kmol/hr
  EXPECT_LT(found * 3600.0, 149.0);
  const auto feed = kdx::test::read_stream(r.b.inlets[0], r.b.ncomp);
  const auto dist = kdx::test::read_stream(r.b.outlets[0], r.b.ncomp);
  const auto btms = kdx::test::read_stream(r.b.outlets[1], r.b.ncomp);
  EXPECT_NEAR(feed.total / found, 1.0, 1e-12);
  EXPECT_NEAR(dist.total * 3600.0, 20.0, 1e-9);
  for (Int i = 1; i <= r.b.ncomp; ++i) {
    EXPECT_NEAR(feed.comp[size_t(i - 1)] / feed.total, kZ[i - 1], 1e-12) << i;
    EXPECT_NEAR(dist.comp[size_t(i - 1)] + btms.comp[size_t(i - 1)], feed.comp[size_t(i - 1)], 1e-9 * found) << i;
  }
  // A plain column fed the flow found.
  auto plain = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  char text[64];
  std::snprintf(text, sizeof text, "%.12g kmol/hr", found * 3600.0);
  plain["STREAMS"]["FEED"].as_table()->insert_or_assign("TOTAL-FLOW", std::string(text));
  kdx::test::HostRun p;
  kdx::test::run_column(plain, p, 1e-7);
  ASSERT_EQ(p.status, 0) << p.messages;
  EXPECT_NEAR(product_fraction(p, 1, 3) / 0.0028, 1.0, 1e-4);
}

// Beside a distillate or bottoms given as a share of the feeds (D:F, MASS-B:F, STDVOL-D:F), a
// steam feed on stage 7 whose flow the design specification moves until the bottoms hold 69 mol %
// water: 3-PHASE moves the steam in its middle loop, 3P-NEWTON solves its flow factor with the
// column and holds the ratio in its own row. The ratio counts the steam: the product is its share
// of both feeds as they end (the streams reported), in the ratio's basis, not of the feeds the run
// began with; the bottoms meet the target, the products close the balances of both feeds, and the
// two methods find one steam flow and one column. (3-PHASE once stopped such a column; 3P-NEWTON
// stopped it by name, and without the ratio's own row held the distillate to the first feed.)
struct VariedFeedRatioCase {
  const char* key;
  Real value;
  int basis;  // 0 mole, 1 mass, 2 standard liquid volume
  bool bottoms;
};

class ThreePhaseVariedFeedRatio : public ::testing::TestWithParam<VariedFeedRatioCase> {};

toml::table varied_steam_with_ratio(const VariedFeedRatioCase& c, const char* algorithm) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
  table["STREAMS"].as_table()->insert_or_assign(
      "STEAM", toml::table{{"VFRAC", 1.0}, {"PRES", "1.1 atm"}, {"TOTAL-FLOW", "5 kmol/hr"},
                           {"MOLE-FRAC", toml::table{{"WATER", 1.0}}}});
  auto* col = table["COLUMN"].as_table();
  col->insert_or_assign("ALGORITHM", algorithm);
  col->insert_or_assign("FEEDS", toml::array{toml::table{{"STREAM", "FEED"}, {"STAGE", 5}, {"FEED-CONV", "ON-STAGE"}},
                                             toml::table{{"STREAM", "STEAM"}, {"STAGE", 7}, {"FEED-CONV", "ON-STAGE"}}});
  col->insert_or_assign("COL-SPECS", toml::table{{"RR", 3.0}, {c.key, c.value}});
  col->insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.69},
                                                        {"COMPS", toml::array{"WATER"}},
                                                        {"STREAMS", toml::array{"BTMS"}}}});
  col->insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "FEED-FLOW"}, {"STREAM", "STEAM"},
                                                        {"LB", "1 kmol/hr"}, {"UB", "50 kmol/hr"}}});
  return table;
}

TEST_P(ThreePhaseVariedFeedRatio, TheRatioFollowsTheFeedFound) {
  const VariedFeedRatioCase& c = GetParam();
  const char* algorithms[2] = {"3-PHASE", "3P-NEWTON"};
  kdx::test::HostRun runs[2];
  Real found[2] = {};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(algorithms[a]);
    kdx::test::HostRun& r = runs[a];
    kdx::test::run_column(varied_steam_with_ratio(c, algorithms[a]), r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp;
    const auto feed = kdx::test::read_stream(r.b.inlets[0], nc), steam = kdx::test::read_stream(r.b.inlets[1], nc);
    const auto dist = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
    // The amount in the ratio's basis: the property data's molecular weights and standard liquid
    // volumes.
    const auto& mix = kdx::props::current();
    const auto amount = [&](const kdx::test::StreamFlow& s) {
      Real a = 0.0;
      for (int i = 0; i < int(nc); ++i)
        a += s.comp[size_t(i)] * (c.basis == 1 ? mix.mw(i) : c.basis == 2 ? mix.vstd(i) : 1.0);
      return a;
    };
    const Real product = amount(c.bottoms ? btms : dist) / (amount(feed) + amount(steam));
    EXPECT_NEAR(product, c.value, 1e-9);
    // The report's ratio in that basis.
    EXPECT_NEAR(r.b.realv[size_t(268 + 2 * c.basis + (c.bottoms ? 1 : 0) - 1)], c.value, 1e-9);
    EXPECT_GT(steam.total * 3600.0, 6.0);  // moved off the 5 kmol/hr given
    EXPECT_NEAR(btms.comp[0] / btms.total, 0.69, 1e-6);
    for (size_t i = 0; i < size_t(nc); ++i)
      EXPECT_NEAR(dist.comp[i] + btms.comp[i], feed.comp[i] + steam.comp[i], 1e-7 * feed.total) << i;
    found[a] = steam.total;
  }
  EXPECT_NEAR(found[1], found[0], 1e-5 * found[0]);
  for (Int j = 1; j <= runs[0].nstg(); ++j)
    EXPECT_NEAR(runs[1].stage(kThreePhaseColumnT, j), runs[0].stage(kThreePhaseColumnT, j), 1e-4) << "stage " << j;
}

INSTANTIATE_TEST_SUITE_P(Bases, ThreePhaseVariedFeedRatio,
                         ::testing::Values(VariedFeedRatioCase{"D:F", 0.19, 0, false},
                                           VariedFeedRatioCase{"MASS-B:F", 0.83, 1, true},
                                           VariedFeedRatioCase{"STDVOL-D:F", 0.17, 2, false}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Mole" : info.index == 1 ? "Mass" : "StandardVolume"); });

// The benzene drying example under each three-phase method. Its condensate boils at the
// benzene-water heteroazeotrope, published at 69.25 C under 1 atm with 8.83 mass % water, 29.6 mol %
// in the vapour (Horsley, Azeotropic Data), so the vapour rising to the condenser has that
// composition; the dry benzene leaves at benzene's normal boiling point (80.09 C); the water drawn
// is the water fed, a water liquid all but free of benzene (its NRTL fitted to benzene's published
// solubility, 1.79 g/l at 25 C), and every component fed leaves in the products.
class BenzeneDrying : public ::testing::TestWithParam<const char*> {};

// The stage rows of the first profile `code` of the history's first "  INITIAL PROFILES:" dump
// (a row per item: the item, then each component's number and value).
std::vector<std::vector<Real>> first_start_profile(const std::string& code, Int items) {
  const auto& lines = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  size_t k = 0;
  while (k < lines.size() && lines[k] != "  INITIAL PROFILES:") ++k;
  const std::string head = " RD3SLV   PROFILE " + code;
  while (k < lines.size() && lines[k] != head) ++k;
  std::vector<std::vector<Real>> rows;
  for (++k; k < lines.size() && Int(rows.size()) < items; ++k) {
    std::istringstream in(lines[k]);
    Int j = 0, c = 0;
    Real v = 0.0;
    if (!(in >> j) || j != Int(rows.size()) + 1) break;
    std::vector<Real> row;
    while (in >> c >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// The 3P-NEWTON start of this column (every stage at the heteroazeotrope), whose sharp split (the water overhead, boiling at 100 C,
// above the benzene) comes out reversed: every stage above the bottom starts from the composite
// liquid, two liquids that the engine's own split of it at the stage's temperature gives, and the
// bottom from the dry benzene. From the first liquid alone the first solve's local models held
// the water in one liquid and walked the upper stages 33 K below the heteroazeotrope.
void benzene_drying_start(const kdx::test::HostRun& r) {
  const Int n = r.nstg(), nc = r.b.ncomp;
  const auto x = first_start_profile("XI", n), x1 = first_start_profile("XI1", n), x2 = first_start_profile("XI2", n);
  ASSERT_EQ(x.size(), size_t(n));
  ASSERT_EQ(x1.size(), size_t(n));
  ASSERT_EQ(x2.size(), size_t(n));
  const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
  ASSERT_NE(thermo, nullptr);
  for (Int j = 1; j < n; ++j) {
    ASSERT_EQ(x[size_t(j - 1)].size(), size_t(nc));
    const kdx::flash::Result f =
        kdx::flash::liquid_split(*thermo, x[size_t(j - 1)], 342.40, r.stage(kThreePhaseColumnP, j));
    ASSERT_EQ(f.code, kdx::flash::OK) << "stage " << j;
    EXPECT_GT(std::min(f.beta1, f.beta2), 1e-3) << "stage " << j;
    const std::vector<Real>& w = f.x1[0] > f.x2[0] ? f.x1 : f.x2;  // the water liquid
    const std::vector<Real>& b = f.x1[0] > f.x2[0] ? f.x2 : f.x1;
    EXPECT_NEAR(x2[size_t(j - 1)][0], w[0], 1e-4) << "stage " << j;
    EXPECT_NEAR(x1[size_t(j - 1)][0], b[0], 1e-4) << "stage " << j;
  }
  EXPECT_LT(x[size_t(n - 1)][0], 1e-9);
}

TEST_P(BenzeneDrying, TheTopIsTheHeteroazeotropeAndTheWaterIsDrawnOff) {
  auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "benzene-drying.toml").string());
  const bool newton = std::string(GetParam()) == "3P-NEWTON";
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", GetParam());
  if (newton) table["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", 5);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  if (newton) benzene_drying_start(r);
  const Int water = 1, nc = r.b.ncomp, n = r.nstg();
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, 1) - 273.15, 69.25, 0.2);
  EXPECT_NEAR(r.comp(kY, water, 2), 0.296, 0.005);
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, n) - 273.15, 80.09, 0.2);
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto drawn = kdx::test::read_stream(r.b.outlets[1], nc), dry = kdx::test::read_stream(r.b.outlets[2], nc);
  EXPECT_GT(drawn.comp[0] / drawn.total, 0.998);
  EXPECT_LT(dry.comp[0] / dry.total, 1e-4);
  EXPECT_NEAR(drawn.comp[0], feed.comp[0], 1e-3 * feed.comp[0]);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(drawn.comp[i] + dry.comp[i], feed.comp[i], 1e-9 * feed.total) << "component " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Algorithms, BenzeneDrying, ::testing::Values("3-PHASE", "3P-NEWTON", "3P-NONIDEAL"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// The ethanol-benzene dehydration column under 3P-NONIDEAL with a reboiler duty in place of the
// bottoms rate once ended 0 with its decanter holding "two liquids" that agree to 4e-4 in every
// mole fraction (liquid-liquid K within 3e-3 of 1) and drawing 3 % of that liquid as the water
// layer. Against physics: the decanter's liquid is stable as one liquid at its temperature and
// pressure, so the split is the trivial one, and the final check fails the run naming the decanter.
TEST(EthanolBenzeneDecanter, ATrivialSplitOfTheDecanterLiquidFailsTheFinalCheck) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "ethanol-benzene-dehydration.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NONIDEAL");
  toml::table qn;
  qn.insert("QN", "1.5 MW");
  table["COLUMN"].as_table()->insert_or_assign("COL-SPECS", qn);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.status, kdx::kNotConverged);
  EXPECT_NE(r.messages.find("FINAL CHECK FAILED: DECANTER OF STAGE   1 HOLDS TWO EQUAL LIQUIDS"), std::string::npos)
      << r.messages;
  EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), static_cast<Int>(kdx::report::Relation::TrivialSplit));
  const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
  ASSERT_NE(thermo, nullptr);
  const Int nc = r.b.ncomp, d = r.nstg() + 1;  // the decanter's row, after the stages
  std::vector<Real> x(static_cast<size_t>(nc)), w;
  for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = r.comp(kThreePhaseColumnX, i, d);
  const Real t = r.stage(kThreePhaseColumnT, d), p = r.stage(kThreePhaseColumnP, d);
  EXPECT_GE(kdx::flash::liquid_stability(*thermo, t, p, x, w), -1e-6);
  const kdx::flash::Result f = kdx::flash::liquid_split(*thermo, x, t, p);
  ASSERT_EQ(f.code, kdx::flash::OK);
  EXPECT_EQ(std::min(f.beta1, f.beta2), 0.0);
}

// The dehydration column as given, under 3P-NEWTON from its own start: its Newton solve stalls
// (the start holds no benzene beyond the makeup, and the bottoms asked for are 99.998 % ethanol).
// It ends either on the not-converged status, the repeats of the diverged solve giving up at once
// from the same point, or where its start's solves searched the steps in scaled rows, at a column
// whose condensate is one liquid that the decanter returns whole (-15). Either way a failure whose
// message tells the user what to change: the specifications (the decanter's) or the estimates,
// and, its benzene makeup being a feed of given rate, the design specification that holds the
// benzene front by the makeup instead.
TEST(EthanolBenzeneDecanter, TheStalledNewtonColumnAsksForSpecificationsOrEstimates) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "ethanol-benzene-dehydration.toml").string());
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_TRUE(r.status == -100 || r.status == -15) << r.status << r.messages;
  const auto note = r.messages.find("THE ENTRAINER ENTERS IN A FEED OF GIVEN RATE (ITS MAKEUP)");
  ASSERT_NE(note, std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("WITH THE MAKEUP VARIED (VARY TYPE = \"FEED-FLOW\"),", note), std::string::npos)
      << r.messages;
  // 3P-NEWTON is this run's algorithm: the note does not send it to itself.
  EXPECT_EQ(r.messages.find("3P-NEWTON ALSO HOLDS", note), std::string::npos) << r.messages;
  if (r.status == -100) {
    EXPECT_NE(r.messages.find("MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS"), std::string::npos)
        << r.messages;
    EXPECT_NE(r.messages.find("OR SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES."), std::string::npos)
        << r.messages;
  } else {
    EXPECT_NE(r.messages.find("ONLY ONE LIQUID PHASE IS PRESENT ON STAGE 1"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("DOES NOT ALLOW A LIQUID"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("COMPOSITION ESTIMATES MAY BE"), std::string::npos) << r.messages;
  }
}

// Isobutanol dried with a decanter on the condenser, fed a saturated liquid that is two liquids
// at its bubble point (a one-liquid flash finds no bubble point there, and the feed was refused).
// A binary boils as two liquids at one temperature a pressure, the heteroazeotrope's: the feed
// boils on the curve the column's two-liquid stages trace (Clausius-Clapeyron through the
// condenser and the feed stage), the condenser sits at the published heteroazeotrope (89.8 C,
// water mole fraction 0.671: Horsley, Azeotropic Data) and the vapour reaching it has that
// composition, the water layer drawn is the condenser's second liquid, and every component
// balances.
class IsobutanolDrying : public ::testing::TestWithParam<const char*> {};

toml::table isobutanol_drying_column(const char* algorithm) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "isobutanol-drying.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  return table;
}

TEST_P(IsobutanolDrying, TheFeedBoilsAsTwoLiquidsAndTheTopIsTheHeteroazeotrope) {
  kdx::test::HostRun r;
  kdx::test::run_column(isobutanol_drying_column(GetParam()), r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int water = 1, nc = r.b.ncomp, feed_stage = 3;
  const Real t1 = r.stage(kThreePhaseColumnT, 1), p1 = r.stage(kThreePhaseColumnP, 1);
  const Real tf = r.stage(kThreePhaseColumnT, feed_stage), pf = r.stage(kThreePhaseColumnP, feed_stage);
  ASSERT_GT(r.comp(kX2, water, feed_stage), 0.95);
  Int handle = r.b.inlets[0];
  const Int off = SHS_LOCATS(&handle);
  const Real t_feed = kdx::dms::plex(off + nc + 1).r, p_feed = kdx::dms::plex(off + nc + 2).r;
  const Real slope = std::log(pf / p1) / (1.0 / tf - 1.0 / t1);
  EXPECT_NEAR(t_feed, 1.0 / (1.0 / t1 + std::log(p_feed / p1) / slope), 0.05);
  EXPECT_NEAR(t1 - 273.15, 89.8, 0.5);
  EXPECT_NEAR(r.comp(kY, water, 2), 0.671, 0.01);
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto aq = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
  EXPECT_NEAR(aq.comp[0] / aq.total, r.comp(kX2, water, 1), 1e-9);
  EXPECT_NEAR(btms.total * 3600.0, 29.0, 1e-9);
  // Solved to 1e-7, the column's balances close to a tenth of it: the last Newton solves start
  // inside their tolerance and leave the state as the outer step put it.
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(aq.comp[i] + btms.comp[i], feed.comp[i], 1e-8 * feed.total) << "component " << i + 1;
}

// Every stage of a converged binary column is its own liquids and vapour as the engine's
// three-phase flash finds them at the stage's pressure, overall composition and vapour fraction
// (for a binary of two liquids that flash fixes T and every phase). Answers the number of stages
// with two liquids.
Int expect_stages_are_their_three_phase_flash(const kdx::test::HostRun& r) {
  const Int nc = r.b.ncomp, n = r.nstg();
  const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
  EXPECT_NE(thermo, nullptr);
  if (!thermo) return 0;
  Int two = 0;
  for (Int j = 1; j <= n; ++j) {
    const Real l = r.stage(kL, j), v = r.stage(kV, j);
    const size_t m = static_cast<size_t>(nc);
    std::vector<Real> z(m), x(m), x1(m), x2(m), y(m);
    for (Int i = 1; i <= nc; ++i) {
      const size_t k = size_t(i - 1);
      x[k] = r.comp(kThreePhaseColumnX, i, j), x1[k] = r.comp(kX1, i, j), x2[k] = r.comp(kX2, i, j);
      y[k] = r.comp(kY, i, j);
      z[k] = (l * x[k] + v * y[k]) / (l + v);
    }
    kdx::flash::Spec s;
    s.kind = kdx::flash::Kind::VfP;
    s.P = r.stage(kThreePhaseColumnP, j);
    s.vf = v / (l + v);
    s.phases = 3;
    const kdx::flash::Result f = kdx::flash::flash(*thermo, z, s);
    EXPECT_EQ(f.code, kdx::flash::OK) << "stage " << j;
    if (f.code != kdx::flash::OK) continue;
    EXPECT_NEAR(f.T, r.stage(kThreePhaseColumnT, j), 0.01) << "stage " << j;
    // The second liquid's share of the stage's liquid, by the lever rule on water.
    const Real share = std::abs(x1[0] - x2[0]) > 1e-6 ? (x[0] - x1[0]) / (x2[0] - x1[0]) : 0.0;
    const Real fshare = f.beta1 + f.beta2 > 0 ? f.beta2 / (f.beta1 + f.beta2) : 0.0;
    EXPECT_NEAR(fshare, share, 1e-3) << "stage " << j;
    for (size_t k = 0; k < size_t(nc); ++k) {
      EXPECT_NEAR(f.x[k], x[k], 1e-4) << "stage " << j << ", component " << k + 1;
      if (v > 0) {
        EXPECT_NEAR(f.y[k], y[k], 1e-4) << "stage " << j << ", component " << k + 1;
      }
      if (share > 1e-3 && share < 1.0 - 1e-3) {
        EXPECT_NEAR(f.x1[k], x1[k], 1e-4) << "stage " << j << ", component " << k + 1;
        EXPECT_NEAR(f.x2[k], x2[k], 1e-4) << "stage " << j << ", component " << k + 1;
      }
    }
    two += share > 1e-3 && share < 1.0 - 1e-3 ? 1 : 0;
  }
  return two;
}

// The same column from the default start, without estimates: the composite feed boils as two
// liquids at the heteroazeotrope whatever its vapour fraction, and the start takes its first
// liquid for every stage (the decanter's keeps the composite liquid, of which the first is the
// lesser part). Checked against physics: every component balances over the column, the
// top is the published heteroazeotrope, and every stage is its own liquids and vapour as the
// engine's three-phase flash finds them at the stage's pressure, overall composition and vapour
// fraction (for a binary of two liquids that flash fixes T and every phase).
class IsobutanolDryingDefaultStart : public ::testing::TestWithParam<const char*> {};

TEST_P(IsobutanolDryingDefaultStart, ConvergesWithEveryStageInEquilibrium) {
  auto table = isobutanol_drying_column(GetParam());
  for (const char* key : {"T-EST", "X-EST", "Y-EST"}) table["COLUMN"].as_table()->erase(key);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int water = 1, nc = r.b.ncomp;
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, 1) - 273.15, 89.8, 0.5);
  EXPECT_NEAR(r.comp(kY, water, 2), 0.671, 0.01);
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto aq = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
  EXPECT_NEAR(btms.total * 3600.0, 29.0, 1e-9);
  EXPECT_GT(aq.comp[0] / aq.total, 0.95);
  EXPECT_GT(btms.comp[1] / btms.total, 0.95);
  // To a tenth of the tolerance, as above.
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(aq.comp[i] + btms.comp[i], feed.comp[i], 1e-8 * feed.total) << "component " << i + 1;

  EXPECT_GT(expect_stages_are_their_three_phase_flash(r), 0) << "no stage has two liquids";
}

// The column with its estimates under 3-PHASE at the default tolerance: its errors meet the
// tolerance while the stages beside the two-liquid zone sit on the edge of their second liquid, and
// the inside loop's split and the last rigorous one then disagree on how many stages hold two
// liquids. The loop goes on until they agree (one more outer iteration), not into a failed split
// check: the column converges, and every stage is its own liquids and vapour as the engine's
// three-phase flash finds them.
TEST(IsobutanolDryingEdgeOfTheSecondLiquid, ConvergesOnceTheSplitsAgreeOnTheTwoLiquidStages) {
  kdx::test::HostRun r;
  kdx::test::run_column(isobutanol_drying_column("3-PHASE"), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto aq = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(aq.comp[i] + btms.comp[i], feed.comp[i], 1e-5 * feed.total) << "component " << i + 1;
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, 1) - 273.15, 89.8, 0.5);
  EXPECT_GT(expect_stages_are_their_three_phase_flash(r), 0) << "no stage has two liquids";
}

INSTANTIATE_TEST_SUITE_P(Algorithms, IsobutanolDryingDefaultStart, ::testing::Values("3-PHASE", "3P-NONIDEAL"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// The dehydration column (tests/cases/columns/ethanol-benzene-dehydration.toml) with the given
// benzene makeup and a reboiler duty of 1.6 MW in place of its specifications.
toml::table dehydration_with_makeup(const std::string& makeup) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "ethanol-benzene-dehydration.toml").string());
  table["STREAMS"]["BENZ"].as_table()->insert_or_assign("TOTAL-FLOW", makeup);
  toml::table qn;
  qn.insert("QN", "1.6 MW");
  table["COLUMN"].as_table()->insert_or_assign("COL-SPECS", qn);
  return table;
}

// A converged ethanol-benzene dehydration column against physics: the decanter's two liquids
// have equal activities x gamma of every component (x phi at the same T and P) and differ, the
// organic layer is all returned and the water layer drawn, every component and the enthalpy
// balance over the column, and the condensate boils within a few tenths of a kelvin of the
// ternary heteroazeotrope (published 64.86 C, mole fractions 0.228 ethanol, 0.233 water, 0.539
// benzene: Horsley; the property method's own bubble point there is 64.2 C). Each component's
// balance closes to `closure` of the feed. Returns the bottoms' mole fractions.
std::vector<Real> expect_dehydration_column(const kdx::test::HostRun& r, Real closure) {
  const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
  EXPECT_NE(thermo, nullptr);
  if (!thermo) return {};
  const Int nc = r.b.ncomp, n = r.nstg(), d = n + 1, water = 2, benzene = 3;
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> x1(m), x2(m), l1(m), l2(m);
  for (Int i = 1; i <= nc; ++i) x1[size_t(i - 1)] = r.comp(kX1, i, d), x2[size_t(i - 1)] = r.comp(kX2, i, d);
  const Real td = r.stage(kThreePhaseColumnT, d), pd = r.stage(kThreePhaseColumnP, d);
  EXPECT_TRUE(thermo->lnphi(kdx::flash::Phase::Liquid, td, pd, x1.data(), l1.data()));
  EXPECT_TRUE(thermo->lnphi(kdx::flash::Phase::Liquid, td, pd, x2.data(), l2.data()));
  for (size_t i = 0; i < m; ++i)
    EXPECT_NEAR(std::log(x1[i]) + l1[i], std::log(x2[i]) + l2[i], 1e-5) << "decanter, component " << i + 1;
  EXPECT_GT(x2[size_t(water - 1)] - x1[size_t(water - 1)], 0.2);
  EXPECT_GT(x1[size_t(benzene - 1)] - x2[size_t(benzene - 1)], 0.4);
  // Products: the organic layer is all returned, the water layer drawn, the bottoms below.
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc), benz = kdx::test::read_stream(r.b.inlets[1], nc);
  const auto org = kdx::test::read_stream(r.b.outlets[0], nc), aq = kdx::test::read_stream(r.b.outlets[1], nc),
             btms = kdx::test::read_stream(r.b.outlets[2], nc);
  EXPECT_EQ(org.total, 0.0);
  std::vector<Real> xb(m);
  for (size_t i = 0; i < m; ++i) {
    EXPECT_NEAR(aq.comp[i] / aq.total, x2[i], 1e-9) << "component " << i + 1;
    EXPECT_NEAR(aq.comp[i] + btms.comp[i], feed.comp[i] + benz.comp[i], closure * feed.total) << "component " << i + 1;
    xb[i] = btms.comp[i] / btms.total;
  }
  const Real q1 = r.stage(kThreePhaseColumnQ, 1), qn_ = r.stage(kThreePhaseColumnQ, n);
  EXPECT_NEAR((aq.enthalpy + btms.enthalpy - feed.enthalpy - benz.enthalpy - q1 - qn_) / qn_, 0.0, 1e-6);
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::VfP;
  s.P = r.stage(kThreePhaseColumnP, 1);
  s.vf = 0.0;
  s.phases = 3;
  const kdx::flash::Result az = kdx::flash::flash(*thermo, {0.228, 0.233, 0.539}, s);
  EXPECT_EQ(az.code, kdx::flash::OK);
  EXPECT_NEAR(az.T - 273.15, 64.86, 0.7);
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, 1), az.T, 0.2);
  return xb;
}

// The ethanol-benzene dehydration column given a reboiler duty (1.6 MW) and 8 kmol/hr of benzene
// makeup, a set 3P-NEWTON converges from its own start (the file's own set does not; see the
// file). Against physics: every stage is its own liquids and vapour as the three-phase flash finds
// them (only the condenser splits), the column and its decanter as above, the benzene leaves in
// the water layer and the bottoms are nearly pure ethanol.
TEST(EthanolBenzeneDehydration, WithMoreEntrainerTheNewtonColumnIsInEquilibriumEverywhere) {
  kdx::test::HostRun r;
  kdx::test::run_column(dehydration_with_makeup("8 kmol/hr"), r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(expect_stages_are_their_three_phase_flash(r), 1);
  const std::vector<Real> xb = expect_dehydration_column(r, 1e-9);
  ASSERT_EQ(xb.size(), 3u);
  const Int nc = r.b.ncomp, ethanol = 1, benzene = 3;
  const auto benz = kdx::test::read_stream(r.b.inlets[1], nc), aq = kdx::test::read_stream(r.b.outlets[1], nc);
  EXPECT_GT(aq.comp[size_t(benzene - 1)], 0.999 * benz.total);
  EXPECT_GT(xb[size_t(ethanol - 1)], 0.99);
}

// examples/ethanol-benzene-dehydration.toml: the same column at 20 stages with INIT-OPTION
// AZEOTROPIC, which starts it at the entrainer's heteroazeotrope. Its default start, the
// composite feed on every stage, gave the condensate one liquid and nothing to draw. Both methods
// that solve it reach dry ethanol (99.5 % or better) with only the condenser split and every
// stage its own three-phase flash, at two steady states of the one specification: 3P-NONIDEAL,
// from this start, brings the benzene front down to the reboiler (more benzene than water in
// the bottoms); 3P-NEWTON, from its shortcut start, holds the front higher and lets water by.
class EthanolBenzeneDehydrationExample : public ::testing::TestWithParam<const char*> {};

TEST_P(EthanolBenzeneDehydrationExample, ReachesDryEthanolWithEveryStageInEquilibrium) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "examples" / "ethanol-benzene-dehydration.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", GetParam());
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(expect_stages_are_their_three_phase_flash(r), 1);
  // The outside loop of 3P-NONIDEAL closes the balances to about its tolerance (some 1e-7 of the
  // feed), not to Newton's 1e-9.
  const std::vector<Real> xb = expect_dehydration_column(r, std::string(GetParam()) == "3P-NEWTON" ? 1e-9 : 1e-6);
  ASSERT_EQ(xb.size(), 3u);
  const Int ethanol = 1, water = 2, benzene = 3;
  EXPECT_GT(xb[size_t(ethanol - 1)], 0.995);
  if (std::string(GetParam()) == "3P-NONIDEAL")
    EXPECT_GT(xb[size_t(benzene - 1)], xb[size_t(water - 1)]);
  else
    EXPECT_GT(xb[size_t(water - 1)], xb[size_t(benzene - 1)]);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EthanolBenzeneDehydrationExample, ::testing::Values("3P-NONIDEAL", "3P-NEWTON"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// 3-PHASE cannot hold this column: its inside loop's constant liquid-liquid distribution ratios
// answer a change of the condensate with a change of the decanter's split (and so of the
// distillate and the whole column) that drives the decanter to one liquid in the first outside
// iteration. The run fails, and says that the rigorous split had two liquids there and which
// algorithms solve the column (the test above converges it under both).
TEST(EthanolBenzeneDehydrationInsideOut, FailsNamingTheLostSecondLiquidAndTheAlgorithmsToUse) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "examples" / "ethanol-benzene-dehydration.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3-PHASE");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.status, kdx::kTopStageOneLiquid);
  EXPECT_NE(r.messages.find("ONLY ONE LIQUID PHASE IS PRESENT ON STAGE 1"), std::string::npos) << r.messages;
  const auto lost = r.messages.find("THE RIGOROUS LIQUID-LIQUID SPLIT GIVES STAGE 1 TWO LIQUIDS");
  ASSERT_NE(lost, std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("USE \"ALGORITHM=3P-NONIDEAL\" OR \"3P-NEWTON\".", lost), std::string::npos) << r.messages;
}

// With 1 kmol/hr of makeup the same column once ended 0 with its condenser's liquid held as one
// liquid beside a trace (1e-20) of a first liquid, 0.1 K below its bubble point as two liquids:
// that liquid splits off 8 % of a benzene layer at its temperature, and the decanter returned a
// "first liquid" 1.6e-3 from its second, so the water layer drawn was the condensate itself. The
// condenser keeps both liquids in its rows, and its trace was let pass unjudged. Now the
// condensate's stability is tested as any stage's, and the solve starts again from its split:
// no status 0 unless every stage is its own three-phase flash.
TEST(EthanolBenzeneDehydration, ACondenserLiquidThatSplitsIsNoSolution) {
  kdx::test::HostRun r;
  kdx::test::run_column(dehydration_with_makeup("1 kmol/hr"), r, 1e-7);
  if (r.status == 0) {
    expect_stages_are_their_three_phase_flash(r);
    return;
  }
  // Either failure tells the user what stood in the way: the condensate that splits, or a solve
  // that did not converge (the solve's flows kept off zero no longer bring it back to the split).
  EXPECT_EQ(r.status, kdx::kNotConverged);
  const bool split =
      r.messages.find("STARTED AGAIN FROM THE LIQUID-LIQUID SPLIT OF STAGES\n         1\n") != std::string::npos;
  const bool unconverged = r.messages.find(
                               "MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS\n      "
                               "OR SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES.") != std::string::npos;
  EXPECT_TRUE(split || unconverged) << r.messages;
}

// A water stripper whose decanter draws the butanol layer whole and returns the water layer: the
// first liquid (butanol-rich) is the lesser part of the feed's liquid, and a decanter stage
// started from it alone had one liquid, drew it whole and gave no reflux (-15). Checked against
// physics: the column balance, the top at the published heteroazeotrope, the distillate the
// decanter's butanol layer, and every stage its own three-phase flash. 3P-NEWTON from the same
// start ended -100: its first start solves, on local models, tested the liquids every few
// iterations, the top stage stayed the butanol layer, boiled the water reflux away and dried.
// It now reaches the same column: the products to 1e-6 of the feed, every stage's temperature to
// 1e-4 K but the top stage's, where 3-PHASE keeps a sliver of the butanol layer (0.07 % of the
// stage's liquid) that the Newton phase test leaves out, and the stage boils 3.5 mK lower. (That
// is why the Newton column runs at the default tolerances: at 1e-7 the end-of-run audit finds the
// stage's bubble point 6.5e-4 off and rightly fails it.)
TEST(ButanolWaterStripper, ConvergesFromTheDefaultStartWithEveryStageInEquilibrium) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "butanol-water-stripper.toml").string());
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int water = 1, nc = r.b.ncomp;
  EXPECT_NEAR(r.stage(kThreePhaseColumnT, 1) - 273.15, 92.7, 0.5);
  EXPECT_NEAR(r.comp(kY, water, 2), 0.753, 0.02);
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto org = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
  EXPECT_NEAR(btms.total * 3600.0, 78.0, 1e-9);
  EXPECT_NEAR(org.comp[0] / org.total, r.comp(kX1, water, 1), 1e-9);
  EXPECT_LT(org.comp[0] / org.total, 0.7);
  EXPECT_GT(btms.comp[0] / btms.total, 0.95);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(org.comp[i] + btms.comp[i], feed.comp[i], 1e-9 * feed.total) << "component " << i + 1;
  EXPECT_GT(expect_stages_are_their_three_phase_flash(r), 0) << "no stage has two liquids";

  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::HostRun n;
  kdx::test::run_column(table, n);
  ASSERT_EQ(n.status, 0) << n.messages;
  for (Int j = 1; j <= r.nstg(); ++j)
    EXPECT_NEAR(n.stage(kThreePhaseColumnT, j), r.stage(kThreePhaseColumnT, j), j == 2 ? 5e-3 : 1e-4) << "stage " << j;
  const auto norg = kdx::test::read_stream(n.b.outlets[0], nc), nbtms = kdx::test::read_stream(n.b.outlets[1], nc);
  for (size_t i = 0; i < size_t(nc); ++i) {
    EXPECT_NEAR(norg.comp[i], org.comp[i], 1e-6 * feed.total) << "component " << i + 1;
    EXPECT_NEAR(norg.comp[i] + nbtms.comp[i], feed.comp[i], 1e-9 * feed.total) << "component " << i + 1;
  }
  EXPECT_NEAR(norg.comp[0] / norg.total, n.comp(kX1, water, 1), 1e-9);
}

// The same column under 3P-NEWTON from the azeotropic start. Its solve once slid stage 2's butanol
// liquid to no flow, where that liquid's rows (scaled by its flows) hold for any composition, and
// ended converged with the stage's water liquid 2.4e-5 in water inside the two-liquid region
// (tangent-plane distance -2.5e-4; the stage 3.6 mK below the heteroazeotrope). Against physics:
// every stage's liquid splits at its own T and P into the shares the column gives its two
// liquids, each liquid of every stage is stable (no negative tangent-plane distance), a stage of
// two liquids boils at the three-phase bubble point of its liquid (for a binary the
// heteroazeotrope at its pressure), and stage 2 holds both liquids.
TEST(ButanolWaterStripper, NewtonFromTheAzeotropicStartKeepsNoLiquidInsideTheTwoLiquidRegion) {
  auto table = toml::parse_file(
      (kThreePhaseColumnSource / "tests" / "cases" / "columns" / "butanol-water-stripper.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  table["COLUMN"].as_table()->insert_or_assign("INIT-OPTION", "AZEOTROPIC");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const kdx::flash::Thermo* thermo = kdx::flash::current_thermo();
  ASSERT_NE(thermo, nullptr);
  const Int nc = r.b.ncomp;
  const size_t m = static_cast<size_t>(nc);
  Int two = 0;
  Real second = 0.0;  // stage 2's lesser liquid, of its liquid
  for (Int j = 1; j <= r.nstg(); ++j) {
    SCOPED_TRACE("stage " + std::to_string(j));
    const Real t = r.stage(kThreePhaseColumnT, j), p = r.stage(kThreePhaseColumnP, j);
    std::vector<Real> x(m), x1(m), x2(m), w;
    for (Int i = 1; i <= nc; ++i) {
      x[size_t(i - 1)] = r.comp(kThreePhaseColumnX, i, j);
      x1[size_t(i - 1)] = r.comp(kX1, i, j), x2[size_t(i - 1)] = r.comp(kX2, i, j);
    }
    const kdx::flash::Result f = kdx::flash::liquid_split(*thermo, x, t, p);
    ASSERT_EQ(f.code, kdx::flash::OK);
    const Real share = std::abs(x1[0] - x2[0]) > 1e-6 ? std::clamp((x[0] - x1[0]) / (x2[0] - x1[0]), 0.0, 1.0) : 0.0;
    const Real lesser = std::min(f.beta1, f.beta2);
    EXPECT_NEAR(std::min(share, 1.0 - share), lesser, 1e-7 + 1e-3 * lesser);
    if (j == 2) second = std::min(share, 1.0 - share);
    EXPECT_GE(kdx::flash::liquid_stability(*thermo, t, p, x1, w), -1e-6);
    EXPECT_GE(kdx::flash::liquid_stability(*thermo, t, p, x2, w), -1e-6);
    if (lesser <= 0.0) continue;
    ++two;
    kdx::flash::Spec s;
    s.kind = kdx::flash::Kind::VfP, s.vf = 0.0, s.P = p, s.phases = 3;
    const kdx::flash::Result b = kdx::flash::flash(*thermo, x, s);
    ASSERT_TRUE(b.converged()) << b.message;
    EXPECT_NEAR(b.T, t, 1e-4);
  }
  EXPECT_GT(two, 1);
  EXPECT_GT(second, 1e-4);
}

// A reboiler duty far below what the distillate asks for: the outer iterations hold the upper
// stages' flows at their bounds, and a column stopped there has not met its equations. It ends
// -8 naming the stages that dried up, never as converged: exactly those whose liquid or vapour
// sits at the imposed limit, 1e-5 of the feed (the total condenser's vapour aside: it has none).
// No other method converges it either, so the failure names none.
TEST(WaterButanolStarved, AReboilerTooSmallForTheDistillateEndsDriedUp) {
  for (const char* duty : {"0.01 MW", "0.05 MW"}) {
    auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
    auto* specs = table["COLUMN"]["COL-SPECS"].as_table();
    specs->erase("RR");
    specs->insert_or_assign("QN", duty);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    EXPECT_EQ(r.status, kdx::kColumnDriesUp) << duty << "\n" << r.messages;
    EXPECT_EQ(r.messages.find("TRY ALGORITHM"), std::string::npos) << duty << "\n" << r.messages;
    const std::string head = "THE FOLLOWING STAGES DRIED UP (VAPOR AND/OR LIQUID FLOW APPROACHES 0):\n";
    const size_t at = r.messages.find(head);
    ASSERT_NE(at, std::string::npos) << duty << "\n" << r.messages;
    const size_t from = at + head.size();
    std::istringstream listed(r.messages.substr(from, r.messages.find('\n', from) - from));
    const std::vector<Int> named{std::istream_iterator<Int>(listed), std::istream_iterator<Int>()};
    const auto floor = [](Real flow) { return std::fabs(flow - 1e-5 * kFeed) <= 1e-9 * kFeed; };
    std::vector<Int> at_limit;
    for (Int j = 1; j <= r.nstg(); ++j)
      if (floor(r.stage(kL, j)) || (j > 1 && floor(r.stage(kV, j)))) at_limit.push_back(j);
    EXPECT_EQ(named, at_limit) << duty << "\n" << r.messages;
    EXPECT_FALSE(named.empty()) << duty;
    EXPECT_LT(named.size(), size_t(r.nstg())) << duty;
  }
}

// The same feed to a column of one liquid: no bubble point of one liquid exists, and the
// refusal says the feed is two liquids and which algorithms take it.
TEST(IsobutanolDryingFeed, AColumnOfOneLiquidRefusesItNamingTheThreePhaseAlgorithms) {
  kdx::test::HostRun r;
  kdx::test::run_column(isobutanol_drying_column("NEWTON"), r);
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(r.messages.find("STREAMS.FEED: "), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("it is two liquids there"), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("\"3P-NEWTON\""), std::string::npos) << r.messages;
}

INSTANTIATE_TEST_SUITE_P(Algorithms, IsobutanolDrying, ::testing::Values("3-PHASE", "3P-NEWTON", "3P-NONIDEAL"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// Water-butanol with vaporization efficiencies given liquid by liquid on stages 3 and 4, where the
// column splits into two liquids: liquid 1 0.7, liquid 2 0.5. One vapour cannot be 0.7 of the way
// to equilibrium with liquid 1 and 0.5 of the way with liquid 2 while the liquids are in
// equilibrium with each other, so neither method converges; each run ends -100 and says which
// stage and which two efficiencies. Given one efficiency for both liquids the column converges and
// nothing is said.
TEST(ThreePhaseEfficiencies, LiquidsGivenDifferentEfficienciesOnAStageOfTwoLiquidsFailNamingIt) {
  const auto column = [](const char* algorithm, Real e2) {
    auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("EFF", "VAPORIZATION");
    col.insert_or_assign("L1-STAGE-EFF", toml::array{toml::table{{"STAGE", 3}, {"EFF", 0.7}},
                                                     toml::table{{"STAGE", 4}, {"EFF", 0.7}}});
    col.insert_or_assign("L2-STAGE-EFF", toml::array{toml::table{{"STAGE", 3}, {"EFF", e2}},
                                                     toml::table{{"STAGE", 4}, {"EFF", e2}}});
    return table;
  };
  const std::string said = "STAGE   4 HOLDS TWO LIQUIDS WHOSE EFFICIENCIES DIFFER:";
  for (const char* algorithm : {"3-PHASE", "3P-NEWTON"}) {
    SCOPED_TRACE(algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(column(algorithm, 0.5), r);
    ASSERT_EQ(r.status, kdx::kNotConverged) << r.messages;
    // The stage named holds both liquids at the end.
    EXPECT_GT(r.stage(110, 4), 1e-6);
    EXPECT_GT(r.stage(111, 4), 1e-6);
    EXPECT_NE(r.messages.find(said), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("LIQUID 1  0.70000, LIQUID 2  0.50000."), std::string::npos) << r.messages;
  }
  kdx::test::HostRun same;
  kdx::test::run_column(column("3-PHASE", 0.7), same);
  ASSERT_EQ(same.status, 0) << same.messages;
  EXPECT_GT(same.stage(111, 4), 1e-6);
  EXPECT_EQ(same.messages.find("HOLDS TWO LIQUIDS"), std::string::npos) << same.messages;
}

}  // namespace

namespace {

// Water-butanol with one vaporization efficiency for both liquids on the trays of a segment, given
// by segment and stage, or by segment and component with every component's the same: one column.
// A component section keeps each component's stages apart, so no component past the first is left
// at equilibrium.
TEST(ThreePhaseEfficiencies, ComponentSegmentsOfTheLiquidsAreTheStageSegmentsWhenAllAgree) {
  const auto column = [](bool by_component) {
    auto table = toml::parse_file((kThreePhaseColumnSource / "examples" / "water-butanol.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", "3-PHASE");
    col.insert_or_assign("EFF", "VAPORIZATION");
    toml::table eff;
    if (by_component) {
      for (const auto& name : *table["COMPONENTS"].as_array()) eff.insert_or_assign(*name.value<std::string>(), 0.8);
    }
    for (const char* liquid : {"L1", "L2"}) {
      toml::table seg{{"STAGE1", 2}, {"STAGE2", 9}};
      if (by_component)
        seg.insert_or_assign("EFF", eff);
      else
        seg.insert_or_assign("EFF", 0.8);
      col.insert_or_assign(std::string("SEG-") + liquid + (by_component ? "-COMP-EFF" : "-STAGE-EFF"),
                           toml::array{seg});
    }
    return table;
  };
  kdx::test::HostRun stage, comp;
  kdx::test::run_column(column(false), stage);
  kdx::test::run_column(column(true), comp);
  ASSERT_EQ(stage.status, 0) << stage.messages;
  ASSERT_EQ(comp.status, 0) << comp.messages;
  for (Int j = 1; j <= stage.nstg(); ++j) EXPECT_NEAR(comp.stage(107, j), stage.stage(107, j), 1e-8) << "stage " << j;
  EXPECT_NEAR(comp.stage(113, 1), stage.stage(113, 1), 1e-6 * std::fabs(stage.stage(113, 1)));
}


// The stabiliser under 3-PHASE with a stage held at a temperature and a vapour-to-liquid ratio
// (T-VL-HOLD): the hold takes the place of the stage's energy balance, so held at the column's
// own temperature and ratio the column converges to the same column, its balances closed; held
// hotter, the converged column cannot close that stage's energy balance and the final check fails
// it there. 3P-NEWTON reads the held temperature as an estimate only and ends on its own column.
TEST(StabiliserHeldStage, HeldAtItsOwnTemperatureTheColumnIsTheSame) {
  const std::string file = (kThreePhaseColumnSource / "examples" / "stabiliser-decanter.toml").string();
  auto products = [](const kdx::test::HostRun& r) {
    std::vector<kdx::test::StreamFlow> p;
    for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k)
      p.push_back(kdx::test::read_stream(r.b.outlets[k], r.b.ncomp));
    return p;
  };
  constexpr Int held = 9;
  kdx::test::HostRun free;
  kdx::test::run_column(toml::parse_file(file), free);
  ASSERT_EQ(free.status, 0) << free.messages;
  const auto p0 = products(free);
  const Real t0 = free.stage(kThreePhaseColumnT, held), r0 = free.stage(kV, held) / free.stage(kL, held);
  auto hold = [&](const char* algorithm, Real t, kdx::test::HostRun& r) {
    auto table = toml::parse_file(file);
    auto* col = table["COLUMN"].as_table();
    col->insert_or_assign("ALGORITHM", algorithm);
    toml::table entry;
    entry.insert("STAGE", held);
    entry.insert("TEMP", t);
    entry.insert("RATIO", r0);
    col->insert_or_assign("T-VL-HOLD", toml::array{entry});
    kdx::test::run_column(table, r);
  };
  auto same_products = [&](const kdx::test::HostRun& r, const std::string& what) {
    const auto p = products(r);
    ASSERT_EQ(p.size(), p0.size());
    const auto feed = kdx::test::read_stream(r.b.inlets[0], r.b.ncomp);
    for (size_t i = 0; i < feed.comp.size(); ++i) {
      Real out = 0.0;
      for (size_t q = 0; q < p.size(); ++q) {
        out += p[q].comp[i];
        // The water draw, a four-hundredth of the feed, moves with the loops' tolerance.
        EXPECT_NEAR(p[q].comp[i], p0[q].comp[i], 1e-3 * p0[q].total + 1e-5 * feed.total) << what << ": product " << q + 1 << ", component " << i + 1;
      }
      EXPECT_NEAR(out, feed.comp[i], 1e-9 * feed.total) << what << ": component " << i + 1;
    }
  };
  {
    kdx::test::HostRun r;
    hold("3-PHASE", t0, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.stage(kThreePhaseColumnT, held), t0);
    EXPECT_NEAR(r.stage(kV, held) / r.stage(kL, held), r0, 1e-3 * r0);
    same_products(r, "3-PHASE held at its own temperature");
  }
  {
    kdx::test::HostRun r;
    hold("3-PHASE", t0 + 3.0, r);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.stage(kThreePhaseColumnT, held), t0 + 3.0);
    EXPECT_NE(r.messages.find("FINAL CHECK FAILED: ENERGY BALANCE ERROR"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("AT STAGE   9"), std::string::npos) << r.messages;
  }
  {
    kdx::test::HostRun r;
    hold("3P-NEWTON", t0 + 3.0, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NEAR(r.stage(kThreePhaseColumnT, held), t0, 0.01);
    same_products(r, "3P-NEWTON started hotter");
  }
}


// The steam stripper with a decanter: the condenser's water layer holds decane at some 1e-29,
// whose K-value in that liquid (about 1e26) the inside-out method's relative volatilities used to
// be cut at 1e20. Its water layer then held a million times the decane that liquid can, the
// bubble-point sum of that liquid missed by 1e4 and the run ended -100 on the final check,
// the products where 3P-NEWTON has them. Now 3-PHASE converges to the Newton column.
TEST(HexaneSteamStripper, TheInsideOutColumnIsTheNewtonColumn) {
  const std::string file = (kThreePhaseColumnSource / "tests/cases/columns/hexane-steam-stripper-decanter.toml").string();
  constexpr Int decane = 2;
  std::vector<std::vector<kdx::test::StreamFlow>> products;
  std::vector<Real> decane_in_water;
  for (const char* algorithm : {"3P-NEWTON", "3-PHASE"}) {
    auto table = toml::parse_file(file);
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    ASSERT_EQ(r.status, 0) << algorithm << r.messages;
    decane_in_water.push_back(r.comp(kX2, decane, 1));
    products.emplace_back();
    for (Int k = 0; k < 3; ++k) products.back().push_back(kdx::test::read_stream(r.b.outlets[size_t(k)], r.b.ncomp));
  }
  for (size_t q = 0; q < 3; ++q)
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(products[1][q].comp[i], products[0][q].comp[i], 1e-3 * products[0][q].total)
          << "product " << q + 1 << ", component " << i + 1;
  EXPECT_LT(decane_in_water[0], 1e-27);
  EXPECT_LT(decane_in_water[1], 100 * decane_in_water[0]);
}

// The same stripper with free water in place of the second liquid, at a tight outside-loop
// tolerance. Stage 7's liquid is just past its water saturation: the free water's row, scaled by
// the water's flow, let the Newton solve drop its 2.9e-5 kmol/s of free water and end 0 on a
// column 0.16 K colder with the water product 4.6e-4 off, while every phase test found it there.
// 3P-NEWTON now gives the inside-out column: stage 7 with its free water, the same products.
TEST(HexaneSteamStripper, FreeWaterOfASaturatedStageIsKeptByTheNewtonColumn) {
  const std::string file = (kThreePhaseColumnSource / "tests/cases/columns/hexane-steam-stripper-decanter.toml").string();
  constexpr Int saturated = 7;
  std::vector<std::vector<kdx::test::StreamFlow>> products;
  std::vector<Real> t7;
  // 3-PHASE reaches the same column within the default MAXOL: its inside loops are held to the
  // outer error as that falls (left at the largest inside tolerance, each stopped after two
  // iterations a hundred times above this tolerance, and the run crept to -100 at 25). Stopped
  // at a MAXOL of 5 it ends -100, saying a larger one helps.
  struct Run {
    const char* algorithm;
    Int maxol;
  };
  constexpr Int kShort = 5;
  for (const auto [algorithm, maxol] : {Run{"3P-NONIDEAL", 0}, Run{"3P-NEWTON", 0}, Run{"3-PHASE", kShort}, Run{"3-PHASE", 0}}) {
    auto table = toml::parse_file(file);
    toml::table& col = *table["COLUMN"].as_table();
    col.erase("L2-COMPS"), col.erase("L2-STAGES");
    col.insert_or_assign("FREE-WATER", "YES");
    col.insert_or_assign("ALGORITHM", algorithm);
    if (maxol > 0) col.insert_or_assign("MAXOL", maxol);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r, 1e-7);
    if (maxol == kShort) {
      EXPECT_EQ(r.status, kdx::kNotConverged) << r.messages;
      EXPECT_NE(r.messages.find("A LARGER MAXOL, OR ALGORITHM = \"3P-NONIDEAL\" OR \"3P-NEWTON\"."), std::string::npos)
          << r.messages;
      // The final iteration's decanter comes back with it (its row after the 8 stages was left
      // unset): it takes stage 1's liquid, and its layers are the products and the reflux.
      constexpr Int decanter = 9;
      const auto hexane = kdx::test::read_stream(r.b.outlets[0], r.b.ncomp);
      const auto water = kdx::test::read_stream(r.b.outlets[1], r.b.ncomp);
      EXPECT_NEAR(r.stage(kL, decanter), r.stage(kL, 1), 1e-12);
      EXPECT_NEAR(r.stage(kL + 1, decanter) + r.stage(kL + 2, decanter), r.stage(kL, 1), 1e-12);
      EXPECT_NEAR(r.stage(kL + 2, decanter), water.total, 1e-9);
      EXPECT_NEAR((1.0 - 0.333333) * r.stage(kL + 1, decanter), hexane.total, 1e-6 * hexane.total);
      continue;
    }
    ASSERT_EQ(r.status, 0) << algorithm << r.messages;
    EXPECT_GT(r.stage(111, saturated), 1e-3 * r.stage(kL, saturated)) << algorithm;
    t7.push_back(r.stage(kThreePhaseColumnT, saturated));
    products.emplace_back();
    for (Int k = 0; k < 3; ++k) products.back().push_back(kdx::test::read_stream(r.b.outlets[size_t(k)], r.b.ncomp));
    // All the steam leaves as the water product, the hexane layer's and the lean oil's water.
    Real water = 0.0;
    for (const auto& q : products.back()) water += q.comp[2];
    EXPECT_NEAR(water, 25.0 / 3600.0, 1e-9) << algorithm;
  }
  for (size_t a = 1; a < t7.size(); ++a) {
    EXPECT_NEAR(t7[a], t7[0], 1e-3) << a;
    for (size_t q = 0; q < 3; ++q)
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(products[a][q].comp[i], products[0][q].comp[i], 1e-5 * products[0][q].total)
            << "run " << a + 1 << ", product " << q + 1 << ", component " << i + 1;
  }
}

// The butanol drying column with a decanter under 3-PHASE at the heaviest damping level ends -100
// and says what converges it; at the MILD level it converges to the 3P-NEWTON column, its top at
// the heteroazeotrope (published 92.7 C at 1 atm; the databank's NRTL puts it 0.4 K higher).
TEST(ButanolDecanter, HeavilyDampedInsideOutSaysWhatConvergesIt) {
  const std::string file = (kThreePhaseColumnSource / "tests/cases/columns/butanol-decanter.toml").string();
  kdx::test::HostRun severe;
  kdx::test::run_column(toml::parse_file(file), severe);
  EXPECT_EQ(severe.status, kdx::kNotConverged);
  EXPECT_NE(severe.messages.find("HEAVILY DAMPED: TRY DAMPING = \"MILD\""), std::string::npos) << severe.messages;
  EXPECT_NE(severe.messages.find("OR ALGORITHM = \"3P-NONIDEAL\" OR \"3P-NEWTON\"."), std::string::npos) << severe.messages;
  std::vector<Real> butanol_drawn, top;
  for (const char* algorithm : {"3P-NEWTON", "3-PHASE"}) {
    auto table = toml::parse_file(file);
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
    table["COLUMN"].as_table()->insert_or_assign("DAMPING", "MILD");
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    ASSERT_EQ(r.status, 0) << algorithm << r.messages;
    butanol_drawn.push_back(kdx::test::read_stream(r.b.outlets[1], r.b.ncomp).comp[1]);  // in the water layer
    top.push_back(r.stage(kThreePhaseColumnT, 1) - 273.15);
  }
  EXPECT_NEAR(butanol_drawn[1], butanol_drawn[0], 1e-3 * butanol_drawn[0]);
  EXPECT_NEAR(top[1], top[0], 0.01);
  EXPECT_NEAR(top[0], 92.7, 0.5);
}

}  // namespace
