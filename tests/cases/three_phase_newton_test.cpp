// The water-butanol column of the three-phase examples under 3P-NEWTON. Its set-up reaches the
// Newton driver with the stage feeds the Newton systems start from; the driver splits each
// stage's liquid, fits the local models there and goes on through its start sub-solves into the
// Newton solve, whose column is the three-phase inside-out path's: the same stages, products and
// duties, and a status of 0 only with the end-of-run check passed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/flash.h"
#include "engine/host/results_json.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kThreePhaseNewtonSource = KDX_SOURCE_DIR;

TEST(ThreePhaseNewton, TheWaterButanolColumnReachesTheDriverWithItsStageFeeds) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.messages.find("RD3VAR"), std::string::npos) << r.messages;
  // The start's energy and component balances are square systems that solve: the column's
  // specifications are in them.
  EXPECT_EQ(r.messages.find("EMBAL CALCULATIONS FAILURE"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("CMBAL CALCULATIONS FAILURE"), std::string::npos) << r.messages;
  const Int ns = r.nstg();
  const Real* rwork = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1));
  ASSERT_GE(KDXR_RDWORK.i(kdx::rdwork::K1), 1);
  ASSERT_GE(KDXR_RDWORK.i(kdx::rdwork::K2), 1);
  const auto flag = [&](int w, Int j) { return (r.b.intv[size_t(KDXR_RDINDX.i(w) + j - 2)] & 1) != 0; };
  // The split found two liquids on some stages (their equilibrium at the fit is the local-model
  // tests'; the compositions the run ends with are the Newton solve's).
  Int two = 0;
  for (Int j = 1; j <= ns; ++j) {
    EXPECT_TRUE(flag(81, j)) << "stage " << j << " has vapour";
    two += flag(79, j) && flag(80, j) ? 1 : 0;
  }
  EXPECT_GE(two, 1);
  EXPECT_EQ(r.status, 0) << r.messages;
  // The stage feed totals: the whole feed, 100 kmol/hr, on stage 5 and nothing elsewhere.
  ASSERT_GE(KDXR_RDREAC.i(kdx::rdreac::TOTAL_IN), 1);
  const Real* total = rwork + KDXR_RDREAC.i(kdx::rdreac::TOTAL_IN) - 1;
  for (Int j = 1; j <= r.nstg(); ++j)
    EXPECT_NEAR(total[j - 1], j == 5 ? 100.0 / 3600.0 : 0.0, 1e-12) << "stage " << j;
  EXPECT_NEAR(KDXR_RD3X2.r(15), 100.0 / 3600.0, 1e-12);
}

}  // namespace

namespace {

constexpr int kThreePhaseNewtonT = 107;  // INTV word of the temperature profile's REALV position

// What a run hands on: its product streams (DIST, BTMS) and its condenser and reboiler duties.
struct ThreePhaseNewtonEnd {
  std::vector<kdx::test::StreamFlow> products;
  Real qc = 0, qr = 0;
  kdx::test::StreamFlow feed;
};

ThreePhaseNewtonEnd three_phase_newton_end(const kdx::test::HostRun& r) {
  ThreePhaseNewtonEnd e;
  const Int nc = r.b.ncomp;
  for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k)
    e.products.push_back(kdx::test::read_stream(r.b.outlets[k], nc));
  e.feed = kdx::test::read_stream(r.b.inlets[0], nc);
  e.qc = r.b.realv[88 - 1], e.qr = r.b.realv[89 - 1];
  return e;
}

// A column converged once a process for the cases compared with it, and what it handed on, read
// straight after its run: the next run resets the engine's data store, where its streams' handles
// would then find the later run's streams.
struct ThreePhaseNewtonReference {
  kdx::test::HostRun run;
  ThreePhaseNewtonEnd end;
};

ThreePhaseNewtonReference three_phase_newton_reference(const toml::table& table, Real tol) {
  ThreePhaseNewtonReference ref;
  kdx::test::run_column(table, ref.run, tol);
  if (ref.run.status == 0) ref.end = three_phase_newton_end(ref.run);
  return ref;
}

// The products close each component's balance to a fraction cf of the feed; returns the enthalpy
// they carry out, for the energy balance.
Real three_phase_newton_closure(const ThreePhaseNewtonEnd& b, Int nc, Real cf) {
  for (Int i = 1; i <= nc; ++i) {
    Real out = 0.0;
    for (const auto& p : b.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(out, b.feed.comp[size_t(i - 1)], cf * b.feed.total) << "comp " << i;
  }
  Real hout = 0.0;
  for (const auto& p : b.products) hout += p.enthalpy;
  return hout;
}

// The Newton path's column is the three-phase inside-out path's column, whether the Newton solve
// takes the rigorous properties (3P-NEWTON) or the local models refitted by the outside loop
// (3P-NONIDEAL, both methods then held to a tight outside tolerance): every stage temperature
// within 1e-4 K; the distillate and bottoms, component by component, and the duties within 1e-6
// relative; the products close the component balance and, with the duties, the energy balance;
// and the run ends with status 0 and the end-of-run check passed. The products close the balance
// to the last solve's tolerance: the Newton solve on rigorous properties ends well inside it. The
// azeotropic start (the shortcut estimates of the whole column, no total draw-off cutting it)
// reaches the same column from its own start.
struct ThreePhaseNewtonCase {
  const char* label;
  const char* algorithm;
  Real tol;      // the outside tolerance of both runs (0: the default)
  Real closure;  // the products' component balance, a fraction of the feed
  const char* init = nullptr;  // the Newton path's INIT-OPTION (none: the default start)
};

class ThreePhaseNewtonPath : public ::testing::TestWithParam<ThreePhaseNewtonCase> {};

// The water-butanol example's inside-out column at an outside tolerance (0: the default), converged
// once a process for each tolerance the cases ask.
const ThreePhaseNewtonReference& three_phase_newton_water_butanol(Real tol) {
  static std::map<Real, ThreePhaseNewtonReference> kept;
  auto at = kept.find(tol);
  if (at == kept.end()) {
    const auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
    at = kept.emplace(tol, three_phase_newton_reference(table, tol)).first;
  }
  return at->second;
}

TEST_P(ThreePhaseNewtonPath, TheWaterButanolColumnIsTheInsideOutColumn) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  const ThreePhaseNewtonReference& ref = three_phase_newton_water_butanol(GetParam().tol);
  const kdx::test::HostRun& io = ref.run;
  ASSERT_EQ(io.status, 0) << io.messages;
  std::vector<Real> t;
  for (Int j = 1; j <= io.nstg(); ++j) t.push_back(io.stage(kThreePhaseNewtonT, j));
  const ThreePhaseNewtonEnd& a = ref.end;
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", GetParam().algorithm);
  if (GetParam().init) table["COLUMN"].as_table()->insert_or_assign("INIT-OPTION", GetParam().init);
  kdx::test::HostRun nt;
  kdx::test::run_column(table, nt, GetParam().tol);
  ASSERT_EQ(nt.status, 0) << nt.messages;
  EXPECT_EQ(nt.messages.find("NOT BUILT"), std::string::npos) << nt.messages;
  EXPECT_EQ(nt.messages.find("FINAL CHECK FAILED"), std::string::npos) << nt.messages;
  ASSERT_EQ(nt.nstg(), io.nstg());
  for (Int j = 1; j <= nt.nstg(); ++j)
    EXPECT_NEAR(nt.stage(kThreePhaseNewtonT, j), t[size_t(j - 1)], 1e-4) << "stage " << j << "\n" << nt.messages;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(nt);
  ASSERT_EQ(b.products.size(), 2u);
  ASSERT_EQ(a.products.size(), 2u);
  const Int nc = nt.b.ncomp;
  // The distillate is the specified 20 kmol/hr.
  EXPECT_NEAR(b.products[0].total, 20.0 / 3600.0, 1e-6 * 20.0 / 3600.0);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(b.products[k].total, a.products[k].total, 1e-6 * a.products[k].total) << "product " << k;
    for (Int i = 1; i <= nc; ++i) {
      const Real want = a.products[k].comp[size_t(i - 1)];
      EXPECT_NEAR(b.products[k].comp[size_t(i - 1)], want, 1e-6 * a.products[k].total) << "product " << k << " comp " << i;
    }
  }
  for (Int i = 1; i <= nc; ++i) {
    const Real out = b.products[0].comp[size_t(i - 1)] + b.products[1].comp[size_t(i - 1)];
    EXPECT_NEAR(out, b.feed.comp[size_t(i - 1)], GetParam().closure * b.feed.total) << "comp " << i;
  }
  EXPECT_NEAR(b.qc, a.qc, 1e-6 * std::abs(a.qc));
  EXPECT_NEAR(b.qr, a.qr, 1e-6 * std::abs(a.qr));
  // Energy in with the feed and the duties leaves with the products.
  const Real hin = b.feed.enthalpy + b.qc + b.qr, hout = b.products[0].enthalpy + b.products[1].enthalpy;
  EXPECT_NEAR(hout, hin, 1e-6 * std::abs(b.qr));
}

// The distillate rate moved until the bottoms carry the methanol fraction the inside-out column has
// at 22 kmol/hr of distillate, by the nested middle loop or solved with the column (whose
// specification row reads the bottom stage's liquid): the Newton path finds 22 kmol/hr and that
// column.
class ThreePhaseNewtonDesign : public ::testing::TestWithParam<const char*> {};

// That inside-out column at 22 kmol/hr of distillate, converged once a process for both methods.
const ThreePhaseNewtonReference& three_phase_newton_at_22() {
  static const ThreePhaseNewtonReference kept = [] {
    auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
    (*table["COLUMN"]["COL-SPECS"].as_table()).insert_or_assign("D", "22 kmol/hr");
    return three_phase_newton_reference(table, 0.0);
  }();
  return kept;
}

TEST_P(ThreePhaseNewtonDesign, ABottomsSpecificationIsMetByMovingTheDistillate) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  auto& col = *table["COLUMN"].as_table();
  const ThreePhaseNewtonReference& ref = three_phase_newton_at_22();
  const kdx::test::HostRun& io = ref.run;
  ASSERT_EQ(io.status, 0) << io.messages;
  const ThreePhaseNewtonEnd& a = ref.end;
  ASSERT_EQ(a.products.size(), 2u);
  const Real target = a.products[1].comp[2] / a.products[1].total;  // methanol in the bottoms
  std::vector<Real> t;
  for (Int j = 1; j <= io.nstg(); ++j) t.push_back(io.stage(kThreePhaseNewtonT, j));
  col["COL-SPECS"].as_table()->insert_or_assign("D", "20 kmol/hr");
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("DSMETH", GetParam());
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", target},
                                                       {"COMPS", toml::array{"METHANOL"}},
                                                       {"STREAMS", toml::array{"BTMS"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-D"}, {"LB", 10.0 / 3600.0}, {"UB", 30.0 / 3600.0}}});
  kdx::test::HostRun nt;
  kdx::test::run_column(table, nt, 0.0);
  ASSERT_EQ(nt.status, 0) << nt.messages;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(nt);
  ASSERT_EQ(b.products.size(), 2u);
  EXPECT_NEAR(b.products[1].comp[2] / b.products[1].total, target, 1e-6 * target);
  EXPECT_NEAR(b.products[0].total, 22.0 / 3600.0, 1e-5 * 22.0 / 3600.0);
  for (Int j = 1; j <= nt.nstg(); ++j)
    EXPECT_NEAR(nt.stage(kThreePhaseNewtonT, j), t[size_t(j - 1)], 1e-3) << "stage " << j;
  for (Int i = 1; i <= nt.b.ncomp; ++i) {
    const Real out = b.products[0].comp[size_t(i - 1)] + b.products[1].comp[size_t(i - 1)];
    EXPECT_NEAR(out, b.feed.comp[size_t(i - 1)], 1e-9 * b.feed.total) << "comp " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ThreePhaseNewtonDesign, ::testing::Values("NESTED", "SIMULT"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Algorithms, ThreePhaseNewtonPath,
                         ::testing::Values(ThreePhaseNewtonCase{"Newton", "3P-NEWTON", 0.0, 1e-9},
                                           ThreePhaseNewtonCase{"OutsideLoop", "3P-NONIDEAL", 1e-7, 1e-8},
                                           ThreePhaseNewtonCase{"AzeotropicStart", "3P-NEWTON", 0.0, 1e-9, "AZEOTROPIC"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

constexpr int kThreePhaseNewtonP = 108, kThreePhaseNewtonX = 123, kThreePhaseNewtonY = 126;
// The liquid, liquid-1, liquid-2 and vapour flow profiles and the two liquids' compositions.
constexpr int kThreePhaseNewtonL = 109, kThreePhaseNewtonL1 = 110, kThreePhaseNewtonL2 = 111, kThreePhaseNewtonV = 112;
constexpr int kThreePhaseNewtonX1 = 124, kThreePhaseNewtonX2 = 125;

// Two liquids at T and P in liquid-liquid equilibrium: equal fugacities of every component. A
// trace is held only to what its flow rows can carry: 1e-13 in its mole fraction (a hydrocarbon
// at 1e-11 in the water liquid is met to its flow rows' tolerance, not to 1e-5 of itself).
void three_phase_newton_lle(Real t, Real p, const std::vector<Real>& x1, const std::vector<Real>& x2, Real tol) {
  const auto& mix = kdx::props::current();
  std::vector<Real> l1(x1.size()), l2(x2.size());
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x2, l2), 0);
  for (size_t i = 0; i < x1.size(); ++i)
    EXPECT_NEAR(x2[i] * std::exp(l2[i]) / (x1[i] * std::exp(l1[i])), 1.0, tol + 1.0e-13 / std::min(x1[i], x2[i]))
        << "component " << i + 1;
}

// Every stage's liquid is its own liquid-liquid equilibrium: the split of the stage's whole
// liquid at its T and P gives a second liquid of the share the column holds (to tol of the
// stage's liquid). A stage that keeps one liquid past its saturation, beside a trace of the
// other, fails here even when the trace liquid's own rows read as met.
void three_phase_newton_stable_liquids(const kdx::test::HostRun& r, Int nc, Real tol) {
  const kdx::flash::Thermo* th = kdx::flash::current_thermo();
  ASSERT_NE(th, nullptr);
  for (Int j = 1; j <= r.nstg(); ++j) {
    const Real l1 = r.stage(kThreePhaseNewtonL1, j), l2 = r.stage(kThreePhaseNewtonL2, j);
    if (!(l1 + l2 > 0.0)) continue;
    std::vector<Real> x(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = r.comp(kThreePhaseNewtonX, i, j);
    const kdx::flash::Result s = kdx::flash::liquid_split(*th, x, r.stage(kThreePhaseNewtonT, j),
                                                          r.stage(kThreePhaseNewtonP, j));
    ASSERT_TRUE(s.converged()) << "stage " << j << ": " << s.message;
    EXPECT_NEAR(std::min(s.beta1, s.beta2), std::min(l1, l2) / (l1 + l2), tol) << "stage " << j;
  }
}

// Stage j's two liquids, as the profiles give them, in liquid-liquid equilibrium.
void three_phase_newton_stage_lle(const kdx::test::HostRun& r, Int nc, Int j, Real tol) {
  std::vector<Real> x1(static_cast<size_t>(nc)), x2(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i)
    x1[size_t(i - 1)] = r.comp(kThreePhaseNewtonX1, i, j), x2[size_t(i - 1)] = r.comp(kThreePhaseNewtonX2, i, j);
  SCOPED_TRACE("stage " + std::to_string(j));
  three_phase_newton_lle(r.stage(kThreePhaseNewtonT, j), r.stage(kThreePhaseNewtonP, j), x1, x2, tol);
}

// The naphtha stabiliser with water: the decanter on its total condenser returns two thirds of the
// hydrocarbon liquid and none of the water, and water forms a second liquid on the condenser only.
// Solved by the outside loop around the Newton solve on the local models (3P-NONIDEAL), it is the
// inside-out column (3-PHASE, both to a tight tolerance): every stage temperature within 1e-4 K,
// each product's component flows within 1e-6 of the feed, the duties within 1e-5 relative. Against
// physics: the products close the component and energy balances; the hydrocarbon and water
// liquids drawn from the decanter are in liquid-liquid equilibrium (equal fugacities of every
// component at the condenser's T and P); below the condenser every stage's liquid and vapour are
// in vapour-liquid equilibrium.
TEST(ThreePhaseNewtonDecanter, TheStabiliserWithItsDecanterIsTheInsideOutColumn) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 1}}});
  kdx::test::HostRun io;
  kdx::test::run_column(table, io, 1e-7);
  ASSERT_EQ(io.status, 0) << io.messages;
  std::vector<Real> t;
  for (Int j = 1; j <= io.nstg(); ++j) t.push_back(io.stage(kThreePhaseNewtonT, j));
  const ThreePhaseNewtonEnd a = three_phase_newton_end(io);
  col.insert_or_assign("ALGORITHM", "3P-NONIDEAL");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  ASSERT_EQ(n, io.nstg());
  for (Int j = 1; j <= n; ++j)
    EXPECT_NEAR(r.stage(kThreePhaseNewtonT, j), t[size_t(j - 1)], 1e-4) << "stage " << j;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  ASSERT_EQ(b.products.size(), 3u);  // LPG, water, naphtha
  ASSERT_EQ(a.products.size(), 3u);
  const Real f = b.feed.total;
  for (size_t k = 0; k < 3; ++k)
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(b.products[k].comp[size_t(i - 1)], a.products[k].comp[size_t(i - 1)], 1e-6 * f)
          << "product " << k << " comp " << i;
  EXPECT_NEAR(b.qc, a.qc, 1e-5 * std::abs(a.qc));
  EXPECT_NEAR(b.qr, a.qr, 1e-5 * std::abs(a.qr));
  // The water drawn is the decanter's second liquid: nearly pure water, about 0.28 kmol/hr.
  ASSERT_GT(b.products[1].total, 0.0);
  EXPECT_GT(b.products[1].comp[size_t(nc - 1)] / b.products[1].total, 0.99);
  // Balances of the column as a whole, to the tolerance the solves were held to (a fraction of the
  // feed).
  const Real hout = three_phase_newton_closure(b, nc, 1e-7);
  EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
  // Liquid-liquid equilibrium between the two liquids drawn from the decanter.
  const auto& mix = kdx::props::current();
  const Real t1 = r.stage(kThreePhaseNewtonT, 1), p1 = r.stage(kThreePhaseNewtonP, 1);
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> x1(m), x2(m);
  for (Int i = 1; i <= nc; ++i) {
    x1[size_t(i - 1)] = b.products[0].comp[size_t(i - 1)] / b.products[0].total;
    x2[size_t(i - 1)] = b.products[1].comp[size_t(i - 1)] / b.products[1].total;
  }
  three_phase_newton_lle(t1, p1, x1, x2, 1e-4);
  // Vapour-liquid equilibrium below the condenser.
  for (Int j = 2; j <= n; ++j) {
    std::vector<Real> x(m), y(m), lx(m), ly(m);
    for (Int i = 1; i <= nc; ++i)
      x[size_t(i - 1)] = r.comp(kThreePhaseNewtonX, i, j), y[size_t(i - 1)] = r.comp(kThreePhaseNewtonY, i, j);
    const Real tj = r.stage(kThreePhaseNewtonT, j), pj = r.stage(kThreePhaseNewtonP, j);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tj, pj, x, lx), 0);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, tj, pj, y, ly), 0);
    for (size_t i = 0; i < size_t(nc); ++i)
      EXPECT_NEAR(x[i] * std::exp(lx[i]) / (y[i] * std::exp(ly[i])), 1.0, 1e-4) << "stage " << j << " comp " << i + 1;
  }
}

}  // namespace

namespace {

// The stabiliser's run with the decanter's shares given, to the tight tolerance the varied runs
// are held to: what they must reproduce.
ThreePhaseNewtonEnd three_phase_newton_fixed_share(const toml::table& table) {
  kdx::test::HostRun fixed;
  kdx::test::run_column(table, fixed, 1e-7);
  EXPECT_EQ(fixed.status, 0) << fixed.messages;
  return fixed.status == 0 ? three_phase_newton_end(fixed) : ThreePhaseNewtonEnd{};
}

// The stabiliser with a decanter's returned share varied (the column's SPEC and VARY already set)
// from another start, solved with the column and by the middle loop: each ends 0 with the
// specification met (`measured` of its products at `target`), the share found (`share`, the
// manipulated variable's result), the products and duties of the run `a` given that share, and the
// balances closed. The middle loop is given the tight tolerance on the outside loop alone: with the
// Newton solves held to it as well, a last step of the share moves the residuals by less than it
// and the solve takes no step, so the run rightly ends with the specification short of it.
void three_phase_newton_varied_share(toml::table& table, const ThreePhaseNewtonEnd& a, Real share,
                                     const std::function<Real(const ThreePhaseNewtonEnd&)>& measured, Real target) {
  auto& col = *table["COLUMN"].as_table();
  for (const char* method : {"SIMULT", "NESTED"}) {
    SCOPED_TRACE(method);
    col.insert_or_assign("DSMETH", method);
    const bool nested = std::string(method) == "NESTED";
    if (nested) col.insert_or_assign("TOL-OL", 1e-7);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r, nested ? 0.0 : 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
    ASSERT_EQ(b.products.size(), 3u);
    EXPECT_NEAR(measured(b), target, 1e-6 * target);
    EXPECT_NEAR(r.b.realv[size_t(r.I(2241) - 1)], share, 1e-5);
    const Real f = b.feed.total;
    const Int nc = r.b.ncomp;
    for (size_t k = 0; k < 3; ++k)
      for (Int i = 1; i <= nc; ++i)
        EXPECT_NEAR(b.products[k].comp[size_t(i - 1)], a.products[k].comp[size_t(i - 1)], 1e-6 * f)
            << "product " << k << " comp " << i;
    const Real hout = three_phase_newton_closure(b, nc, 1e-7);
    // The energy balance to the solve's tolerance, a fraction of the enthalpy the feed carries.
    EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.feed.enthalpy));
    EXPECT_NEAR(b.qc, a.qc, 1e-5 * std::abs(a.qc));
    EXPECT_NEAR(b.qr, a.qr, 1e-5 * std::abs(a.qr));
  }
}

// The stabiliser's decanter returning the share of the hydrocarbon liquid that a specification on
// the overhead asks for: the isopentane fraction of the LPG that a run with three quarters
// returned makes. Solved with the column (SIMULT) and by the middle loop (NESTED), each from the
// example's two thirds, the run ends 0 with the specification met, the returned share found to be
// the three quarters, the products those of the run given that share, and the balances closed.
TEST(ThreePhaseNewtonDecanter, TheReturnedShareOfTheHydrocarbonLiquidMeetsAnOverheadSpecification) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 1}}});
  const auto decanter = [&](Real l1) {
    col.insert_or_assign("DECANTERS", toml::array{toml::table{{"STAGE", 1}, {"L1-SPEC", l1}, {"L2-SPEC", 0.0}}});
  };
  decanter(0.75);
  const ThreePhaseNewtonEnd a = three_phase_newton_fixed_share(table);
  ASSERT_EQ(a.products.size(), 3u);  // LPG, water, naphtha
  const Int ic5 = 4;
  const Real target = a.products[0].comp[size_t(ic5 - 1)] / a.products[0].total;

  decanter(0.6667);
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", target},
                                                       {"COMPS", toml::array{"ISOPENTANE"}},
                                                       {"STREAMS", toml::array{"LPG"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "L1-SPEC"}, {"STAGE", 1}, {"LB", 0.5}, {"UB", 0.9}}});
  three_phase_newton_varied_share(
      table, a, 0.75, [&](const ThreePhaseNewtonEnd& b) { return b.products[0].comp[size_t(ic5 - 1)] / b.products[0].total; },
      target);
}

// The decanter's returned share of the water liquid, varied until the decanted water is what a run
// returning half of it decants: water may form a second liquid on every stage (on rigorous
// properties, 3P-NEWTON), and the distillate rate counts the decanted water, so the water returned
// moves the split between the water and the LPG. Solved with the column and by the middle loop,
// each from three tenths: status 0, the decanted water met, the share found to be the half, the
// products those of the run given it, and the balances closed.
TEST(ThreePhaseNewtonDecanter, TheReturnedShareOfTheWaterLiquidMeetsTheDecantedWater) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  const auto decanter = [&](Real l2) {
    col.insert_or_assign("DECANTERS", toml::array{toml::table{{"STAGE", 1}, {"L1-SPEC", 0.6667}, {"L2-SPEC", l2}}});
  };
  decanter(0.5);
  const ThreePhaseNewtonEnd a = three_phase_newton_fixed_share(table);
  ASSERT_EQ(a.products.size(), 3u);  // LPG, water, naphtha
  const size_t water = a.feed.comp.size() - 1;
  const Real target = a.products[1].comp[water];  // the water decanted, kmol/s
  // Returning half the water leaves less of it to decant than returning none (about 0.24 kmol/hr).
  EXPECT_LT(target, 0.2 / 3600.0);

  decanter(0.3);
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FLOW"}, {"VALUE", target},
                                                       {"COMPS", toml::array{"WATER"}},
                                                       {"STREAMS", toml::array{"H2O"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "L2-SPEC"}, {"STAGE", 1}, {"LB", 0.1}, {"UB", 0.9}}});
  three_phase_newton_varied_share(
      table, a, 0.5, [&](const ThreePhaseNewtonEnd& b) { return b.products[1].comp[water]; }, target);
}

// A condensate that is one liquid, the ester's, which the decanter returns whole: no liquid
// distillate can leave, and both three-phase solves end on it with -15. The Newton solve's
// equal-fugacity rows are met by the one liquid held as both liquids at any share; it used to
// end with status 0, all of the liquid drawn as the water liquid and no reflux. Against physics:
// stage 1's liquid at its T and P is one liquid phase, richer in the ester than in the water.
TEST(ThreePhaseNewtonDecanter, AOneLiquidCondensateReturnedWholeLeavesNoDistillate) {
  auto table = toml::parse_file(
      (kThreePhaseNewtonSource / "tests" / "cases" / "columns" / "ethyl-acetate-drying.toml").string());
  for (const char* alg : {"3-PHASE", "3P-NEWTON"}) {
    SCOPED_TRACE(alg);
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", alg);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    EXPECT_EQ(r.status, kdx::kTopStageOneLiquid) << r.messages;
    EXPECT_NE(r.messages.find("DOES NOT ALLOW A LIQUID"), std::string::npos) << r.messages;
    const kdx::flash::Thermo* th = kdx::flash::current_thermo();
    ASSERT_NE(th, nullptr);
    const std::vector<Real> x{r.comp(kThreePhaseNewtonX, 1, 1), r.comp(kThreePhaseNewtonX, 2, 1)};
    EXPECT_LT(x[0], 0.5);
    const kdx::flash::Result s =
        kdx::flash::liquid_split(*th, x, r.stage(kThreePhaseNewtonT, 1), r.stage(kThreePhaseNewtonP, 1));
    ASSERT_TRUE(s.converged()) << s.message;
    EXPECT_EQ(std::min(s.beta1, s.beta2), 0.0);
  }
}

// The liquid (both liquids) or vapour enthalpy flow leaving stage j, W.
Real three_phase_newton_hflow(const kdx::test::HostRun& r, Int j, bool vapour) {
  const auto& mix = kdx::props::current();
  const Int nc = r.b.ncomp;
  const Real t = r.stage(kThreePhaseNewtonT, j), p = r.stage(kThreePhaseNewtonP, j);
  const auto one = [&](kdx::props::Phase ph, int xw, Real flow) {
    if (flow <= 0.0) return 0.0;
    std::vector<Real> x(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = r.comp(xw, i, j);
    Real h = 0.0;
    EXPECT_EQ(mix.enthalpy(ph, t, p, x, h), 0);
    return flow * h;
  };
  if (vapour) return one(kdx::props::Phase::Vapour, kThreePhaseNewtonY, r.stage(kThreePhaseNewtonV, j));
  return one(kdx::props::Phase::Liquid, kThreePhaseNewtonX1, r.stage(kThreePhaseNewtonL1, j)) +
         one(kdx::props::Phase::Liquid, kThreePhaseNewtonX2, r.stage(kThreePhaseNewtonL2, j));
}

// The same stabiliser with water allowed on every stage is the inside-out column (both to a tight
// tolerance), solved by the Newton path on rigorous properties (3P-NEWTON) or on the local models
// the outside loop refits (3P-NONIDEAL, with the ideal water model or the water liquid's own
// composition-dependent one, L2-LOCAL-GAMMA): water splits out on the condenser and
// stage 2 only, in the same amounts (liquid-2 flows within a relative tolerance of the case),
// every stage temperature within 1e-4 K, each product within 1e-6 of the feed, the duties within
// 1e-6. Against physics: on both three-phase stages the two liquids are in liquid-liquid
// equilibrium; stages 3 to 11 (no draw, no duty; the feed on stage 5) balance every component and
// their enthalpy; the products close the column's balances. Under the local models the water
// liquid of stages 3 and 4 fades out within the Newton solves of the start and the first outside
// passes (the local models and the rigorous split disagree there until the fit settles): the run
// used to end -6 on the singular Jacobians of a liquid at its floor. The water liquid's own model,
// fitted at a trial composition that holds the water at its cap (0.99), gave the traces in the
// nearly pure water liquid K-values 20 % off the rigorous ones at the liquid itself: the outside
// loop settled off the column and the end-of-run check failed it (-100) on stage 2's bubble point.
struct ThreePhaseStabiliserCase {
  const char* label;
  const char* algorithm;
  const char* water_model;  // L2-LOCAL-GAMMA under 3P-NONIDEAL
  Real l2;   // the liquid-2 flows, relative to the inside-out column's
  Real lle;  // the two liquids' fugacity ratios, from 1
  Real balance;  // stage and column component balances, a fraction of the feed: the last solve's
                 // tolerance (a Newton solve on rigorous properties ends well inside it)
  Real energy;   // stage enthalpy balances on the rigorous enthalpies, a fraction of the reboiler
                 // duty: under the local models the last solves start inside their tolerance and
                 // keep the state the last outer step reached, which the Broyden steps near the
                 // solution reach sooner and by larger steps
};

class ThreePhaseNewtonStabiliser : public ::testing::TestWithParam<ThreePhaseStabiliserCase> {};

// The stabiliser's inside-out column to the tight tolerance, converged once a process for the three
// Newton paths compared with it.
const ThreePhaseNewtonReference& three_phase_newton_stabiliser_io() {
  static const ThreePhaseNewtonReference kept = three_phase_newton_reference(
      toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string()), 1e-7);
  return kept;
}

TEST_P(ThreePhaseNewtonStabiliser, WithWaterOnEveryStageItIsTheInsideOutColumn) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string());
  auto& col = *table["COLUMN"].as_table();
  const ThreePhaseNewtonReference& ref = three_phase_newton_stabiliser_io();
  const kdx::test::HostRun& io = ref.run;
  ASSERT_EQ(io.status, 0) << io.messages;
  col.insert_or_assign("ALGORITHM", GetParam().algorithm);
  col.insert_or_assign("L2-LOCAL-GAMMA", GetParam().water_model);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  ASSERT_EQ(n, io.nstg());
  for (Int j = 1; j <= n; ++j) {
    EXPECT_NEAR(r.stage(kThreePhaseNewtonT, j), io.stage(kThreePhaseNewtonT, j), 1e-4) << "stage " << j;
    const Real l2 = io.stage(kThreePhaseNewtonL2, j);
    EXPECT_EQ(l2 > 1e-9, j <= 2) << "stage " << j;
    EXPECT_NEAR(r.stage(kThreePhaseNewtonL2, j), l2, GetParam().l2 * l2 + 1e-15) << "stage " << j;
  }
  const ThreePhaseNewtonEnd& a = ref.end;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  ASSERT_EQ(b.products.size(), 3u);
  ASSERT_EQ(a.products.size(), 3u);
  const Real f = b.feed.total;
  for (size_t k = 0; k < 3; ++k)
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(b.products[k].comp[size_t(i - 1)], a.products[k].comp[size_t(i - 1)], 1e-6 * f)
          << "product " << k << " comp " << i;
  EXPECT_NEAR(b.qc, a.qc, 1e-6 * std::abs(a.qc));
  EXPECT_NEAR(b.qr, a.qr, 1e-6 * std::abs(a.qr));
  for (Int j = 1; j <= 2; ++j) {
    three_phase_newton_stage_lle(r, nc, j, GetParam().lle);
  }
  // Stage balances: liquid from above, vapour from below and the feed in; the stage's liquid and
  // vapour out.
  const Int fs = 5;
  for (Int j = 3; j <= n - 1; ++j) {
    for (Int i = 1; i <= nc; ++i) {
      Real in = r.stage(kThreePhaseNewtonL, j - 1) * r.comp(kThreePhaseNewtonX, i, j - 1) +
                r.stage(kThreePhaseNewtonV, j + 1) * r.comp(kThreePhaseNewtonY, i, j + 1);
      if (j == fs) in += b.feed.comp[size_t(i - 1)];
      const Real out = r.stage(kThreePhaseNewtonL, j) * r.comp(kThreePhaseNewtonX, i, j) +
                       r.stage(kThreePhaseNewtonV, j) * r.comp(kThreePhaseNewtonY, i, j);
      EXPECT_NEAR(out, in, GetParam().balance * f) << "stage " << j << " comp " << i;
    }
    Real hin = three_phase_newton_hflow(r, j - 1, false) + three_phase_newton_hflow(r, j + 1, true);
    if (j == fs) hin += b.feed.enthalpy;
    const Real hout = three_phase_newton_hflow(r, j, false) + three_phase_newton_hflow(r, j, true);
    EXPECT_NEAR(hout, hin, GetParam().energy * std::abs(b.qr)) << "stage " << j;
  }
  const Real hout = three_phase_newton_closure(b, nc, GetParam().balance);
  EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ThreePhaseNewtonStabiliser,
                         ::testing::Values(ThreePhaseStabiliserCase{"Newton", "3P-NEWTON", "NO", 1e-5, 1e-5, 1e-9, 1e-6},
                                           ThreePhaseStabiliserCase{"OutsideLoop", "3P-NONIDEAL", "NO", 1e-3, 1e-5, 1e-6,
                                                                    2e-6},
                                           ThreePhaseStabiliserCase{"OutsideLoopWaterModel", "3P-NONIDEAL", "YES", 1e-3,
                                                                    1e-5, 1e-6, 2e-6}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// The stabiliser under 3P-NEWTON with n-butane isomerising to isobutane on stages 2 to 6: one
// reaction of the given kind in the stage's liquid.
toml::table three_phase_newton_isomerising(const toml::table& reaction) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "stabiliser-decanter.toml").string());
  toml::table rx = reaction;
  rx.insert_or_assign("STOIC", toml::array{toml::table{{"TYPE", rx["TYPE"].value_or(std::string("KINETIC"))},
                                                       {"PHASE", "L"},
                                                       {"COEF", toml::table{{"N-BUTANE", -1}, {"ISOBUTANE", 1}}}}});
  if (auto* k = rx["K-STOIC"].as_array()) {
    (*rx["STOIC"].as_array()->get(0)->as_table())
        .insert_or_assign("KBASIS", rx["KBASIS"].value_or(std::string("MOLE-FRAC")));
    rx.erase("KBASIS");
    (*rx["STOIC"].as_array()->get(0)->as_table()).insert_or_assign("K-STOIC", *k);
    rx.erase("K-STOIC");
  }
  rx.erase("TYPE");
  table.insert_or_assign("REACTIONS", toml::table{{"ISOM", rx}});
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("REAC-STAGES",
                       toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 6}, {"REACTIONS", "ISOM"}}});
  return table;
}

// The products carry off the feed plus the isomerisation's generation (isobutane made, as much
// n-butane used, nothing else) to 1e-9 of the feed, and with the duties the feed's enthalpy (the
// heats of formation carry the heat of reaction).
constexpr Int kThreePhaseNewtonIC4 = 2, kThreePhaseNewtonNC4 = 3;
void three_phase_newton_isomerised(const ThreePhaseNewtonEnd& b, Int nc, Real made) {
  for (Int i = 1; i <= nc; ++i) {
    Real out = 0.0;
    for (const auto& p : b.products) out += p.comp[size_t(i - 1)];
    const Real gen = i == kThreePhaseNewtonIC4 ? made : i == kThreePhaseNewtonNC4 ? -made : 0.0;
    EXPECT_NEAR(out - b.feed.comp[size_t(i - 1)], gen, 1e-9 * b.feed.total) << "comp " << i;
  }
  Real hout = 0.0;
  for (const auto& p : b.products) hout += p.enthalpy;
  EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
}

// The kinetic form: the liquid held on stages 2 to 6 is 2 kmol each ( the built-in power law, first order in n-butane's fraction of the
// stage's liquid, k = 50 exp(-3e7 / R T) 1/s). Against physics: the products carry off the feed
// plus the generation, which is isobutane made and as much n-butane used and nothing else; the
// isobutane made is the rate law summed over the reacting stages at their own temperatures and
// liquids; the stages without feed or draw balance every component with their reaction; the
// column's energy balance closes with the duties alone (the enthalpies carry the heats of
// formation, so the heat of reaction is in them); water forms a second liquid on some of the
// reacting stages, and there the two liquids are in liquid-liquid equilibrium; every stage's
// liquid splits into the liquids the column holds (stage 4's hydrocarbon liquid is saturated
// with water and carries a little of it as a second liquid).
// The stabiliser's isomerisation at the power-law rate k0 exp(-3e7 / R T) x(nC4), 2 kmol of
// liquid held on each reacting stage.
toml::table three_phase_newton_kinetic_column(Real k0) {
  auto table = three_phase_newton_isomerising(toml::table{
      {"TYPE", "KINETIC"},
      {"RATE-CON", toml::array{toml::table{{"REACNO", 1}, {"PRE-EXP", k0}, {"ACT-ENERGY", 3.0e7}}}},
      {"POWLAW-EXP", toml::array{toml::table{{"REACNO", 1}, {"COMP", "N-BUTANE"}, {"EXPONENT", 1.0}}}}});
  table["COLUMN"].as_table()->insert_or_assign(
      "HOLD-UP", toml::array{toml::table{{"STAGE1", 2}, {"STAGE2", 6}, {"MOLE-LHLDP", 2.0}}});
  return table;
}

TEST(ThreePhaseNewtonReactions, AnIsomerisationInTheStabilisersLiquidMeetsItsRateLaw) {
  auto table = three_phase_newton_kinetic_column(50.0);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  ASSERT_EQ(b.products.size(), 3u);
  const Real f = b.feed.total;
  constexpr Int kIC4 = kThreePhaseNewtonIC4, kNC4 = kThreePhaseNewtonNC4;
  // The rate law on each reacting stage: first order in n-butane's fraction of the whole liquid.
  const Real rg = PPUTL_PPGLOB.r(3);
  ASSERT_GT(rg, 8000.0);
  std::vector<Real> rate(size_t(n + 1), 0.0);
  Real made = 0.0;
  bool two = false;
  for (Int j = 2; j <= 6; ++j) {
    const Real l1 = r.stage(kThreePhaseNewtonL1, j), l2 = r.stage(kThreePhaseNewtonL2, j);
    const Real z = (l1 * r.comp(kThreePhaseNewtonX1, kNC4, j) + l2 * r.comp(kThreePhaseNewtonX2, kNC4, j)) / (l1 + l2);
    rate[size_t(j)] = 50.0 * std::exp(-3.0e7 / (rg * r.stage(kThreePhaseNewtonT, j))) * 2.0 * z;
    made += rate[size_t(j)];
    if (l2 > 1e-9) {
      two = true;
      std::vector<Real> x1(static_cast<size_t>(nc)), x2(static_cast<size_t>(nc));
      for (Int i = 1; i <= nc; ++i)
        x1[size_t(i - 1)] = r.comp(kThreePhaseNewtonX1, i, j), x2[size_t(i - 1)] = r.comp(kThreePhaseNewtonX2, i, j);
      EXPECT_GT(x2[size_t(nc - 1)], 0.99) << "stage " << j;
      SCOPED_TRACE("stage " + std::to_string(j));
      three_phase_newton_lle(r.stage(kThreePhaseNewtonT, j), r.stage(kThreePhaseNewtonP, j), x1, x2, 1e-5);
    }
  }
  EXPECT_TRUE(two) << "no second liquid on a reacting stage";
  three_phase_newton_stable_liquids(r, nc, 1e-5);
  // A tenth of the feed or more turns over: the reaction is no rounding error.
  EXPECT_GT(made, 0.1 * b.feed.comp[size_t(kNC4 - 1)]);
  three_phase_newton_isomerised(b, nc, made);
  // Stages 3 to 11 (the feed on stage 5): in + made = out.
  for (Int j = 3; j <= n - 1; ++j)
    for (Int i = 1; i <= nc; ++i) {
      Real in = r.stage(kThreePhaseNewtonL, j - 1) * r.comp(kThreePhaseNewtonX, i, j - 1) +
                r.stage(kThreePhaseNewtonV, j + 1) * r.comp(kThreePhaseNewtonY, i, j + 1);
      if (j == 5) in += b.feed.comp[size_t(i - 1)];
      in += (i == kIC4 ? 1.0 : i == kNC4 ? -1.0 : 0.0) * rate[size_t(j)];
      const Real out = r.stage(kThreePhaseNewtonL, j) * r.comp(kThreePhaseNewtonX, i, j) +
                       r.stage(kThreePhaseNewtonV, j) * r.comp(kThreePhaseNewtonY, i, j);
      EXPECT_NEAR(out, in, 1e-9 * f) << "stage " << j << " comp " << i;
    }
}

}  // namespace

namespace {

// The same isomerisation at chemical equilibrium on the liquid's mole fractions (ln K = -1 +
// 700 / T; the extents are unknowns of the Newton system), water a second liquid on the condenser
// only: on every reacting stage the liquid's isobutane over n-butane is K at the stage's own
// temperature; the products carry off the feed plus isobutane made and as much n-butane used;
// the decanter's two liquids are in liquid-liquid equilibrium; the energy balance closes.
void three_phase_newton_isomers_at_equilibrium(toml::table& table);

TEST(ThreePhaseNewtonReactions, AnIsomerisationAtEquilibriumHoldsKOnEveryReactingStage) {
  auto table = three_phase_newton_isomerising(
      toml::table{{"TYPE", "EQUILIBRIUM"}, {"K-STOIC", toml::array{-1.0, 700.0, 0.0, 0.0}}});
  three_phase_newton_isomers_at_equilibrium(table);
  // Isomers weigh alike, the water factor of a molality is the same for both, and so is the
  // liquid's volume: on mass fractions, molalities or molarities the same K is the same ratio of
  // mole fractions.
  for (const char* basis : {"MASS-FRAC", "MOLAL", "MOLARITY"}) {
    SCOPED_TRACE(basis);
    auto other = three_phase_newton_isomerising(toml::table{
        {"TYPE", "EQUILIBRIUM"}, {"KBASIS", basis}, {"K-STOIC", toml::array{-1.0, 700.0, 0.0, 0.0}}});
    three_phase_newton_isomers_at_equilibrium(other);
  }
}

void three_phase_newton_isomers_at_equilibrium(toml::table& table) {
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 1}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
  const Int nc = r.b.ncomp;
  constexpr Int kIC4 = kThreePhaseNewtonIC4, kNC4 = kThreePhaseNewtonNC4;
  for (Int j = 2; j <= 6; ++j) {
    const Real ratio = r.comp(kThreePhaseNewtonX, kIC4, j) / r.comp(kThreePhaseNewtonX, kNC4, j);
    EXPECT_NEAR(ratio, std::exp(-1.0 + 700.0 / r.stage(kThreePhaseNewtonT, j)), 1e-8 * ratio) << "stage " << j;
  }
  // Below the reacting stages the liquid is off equilibrium: the rows hold only where they are.
  const Real below = r.comp(kThreePhaseNewtonX, kIC4, 8) / r.comp(kThreePhaseNewtonX, kNC4, 8);
  EXPECT_GT(std::fabs(below / std::exp(-1.0 + 700.0 / r.stage(kThreePhaseNewtonT, 8)) - 1.0), 0.05);
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  ASSERT_EQ(b.products.size(), 3u);
  Real made = 0.0;
  for (const auto& p : b.products) made += p.comp[size_t(kIC4 - 1)];
  made -= b.feed.comp[size_t(kIC4 - 1)];
  EXPECT_GT(made, 0.1 * b.feed.comp[size_t(kNC4 - 1)]);
  three_phase_newton_isomerised(b, nc, made);
  ASSERT_GT(b.products[1].total, 0.0);
  std::vector<Real> x1(static_cast<size_t>(nc)), x2(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i) {
    x1[size_t(i - 1)] = b.products[0].comp[size_t(i - 1)] / b.products[0].total;
    x2[size_t(i - 1)] = b.products[1].comp[size_t(i - 1)] / b.products[1].total;
  }
  three_phase_newton_lle(r.stage(kThreePhaseNewtonT, 1), r.stage(kThreePhaseNewtonP, 1), x1, x2, 1e-5);
}

}  // namespace

// The isomerisation at equilibrium on the activities of the stage's hydrocarbon liquid (GAMMA-MOLE
// in the liquid: liquid 1), water allowed as a second liquid on the condenser and on stage 2, a
// reacting stage, which takes it. Against physics: on every reacting stage the activities
// x gamma (gamma = phi / phi of the pure liquid at the stage's T and P) of liquid 1 hold
// a(iC4) / a(nC4) = K(T); on the stage with two liquids liquid 2's activities hold the same K, and
// the two liquids have equal fugacities; the stages' generation in the results closes every
// component's balance, column-wide and stage by stage, and is isomerisation alone.
namespace {

// ln(x_i phi_i(x) / phi_i(pure)) of a liquid at T and P.
Real three_phase_newton_ln_activity(Real t, Real p, const std::vector<Real>& x, size_t i) {
  const auto& mix = kdx::props::current();
  std::vector<Real> lp(x.size()), pure(x.size(), 0.0), lp0(x.size());
  pure[i] = 1.0;
  EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x, lp), 0);
  EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, pure, lp0), 0);
  return std::log(x[i]) + lp[i] - lp0[i];
}

// The isomerisation at equilibrium (ln K = -1 + 700 / T) on the given basis, water allowed as a
// second liquid on stages 1 to last_l2, solved to 1e-7; the run must end 0 with nothing unbuilt.
void three_phase_newton_reacting_column(toml::table& table, const char* basis, Int last_l2, kdx::test::HostRun& r,
                                        const char* phase = "L") {
  table = three_phase_newton_isomerising(
      toml::table{{"TYPE", "EQUILIBRIUM"}, {"K-STOIC", toml::array{-1.0, 700.0, 0.0, 0.0}}});
  auto& stoic = *table["REACTIONS"]["ISOM"]["STOIC"].as_array()->get(0)->as_table();
  stoic.insert_or_assign("KBASIS", basis);
  stoic.insert_or_assign("PHASE", phase);
  table["COLUMN"].as_table()->insert_or_assign("L2-STAGES",
                                               toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", last_l2}}});
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
}

// The isomerisation's law on fugacities at the column's answer: on every reacting stage x phi
// (or, for the vapour's law, y phi) of isobutane over that of n-butane is K at the stage's
// temperature, phi the property system's coefficients of that phase at the stage's T and P.
void fugacity_law_holds_on_every_reacting_stage(bool vapour) {
  toml::table table;
  kdx::test::HostRun r;
  three_phase_newton_reacting_column(table, "FUGACITY", 1, r, vapour ? "V" : "L");
  if (::testing::Test::HasFatalFailure()) return;
  const Int nc = r.b.ncomp;
  constexpr size_t kIC4 = kThreePhaseNewtonIC4 - 1, kNC4 = kThreePhaseNewtonNC4 - 1;
  const auto& mix = kdx::props::current();
  const auto phase = vapour ? kdx::props::Phase::Vapour : kdx::props::Phase::Liquid;
  for (Int j = 2; j <= 6; ++j) {
    const Real t = r.stage(kThreePhaseNewtonT, j), p = r.stage(kThreePhaseNewtonP, j);
    std::vector<Real> z(static_cast<size_t>(nc)), lp(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) z[size_t(i - 1)] = r.comp(vapour ? kThreePhaseNewtonY : kThreePhaseNewtonX, i, j);
    ASSERT_EQ(mix.lnphi(phase, t, p, z, lp), 0);
    const Real lnr = std::log(z[kIC4]) + lp[kIC4] - std::log(z[kNC4]) - lp[kNC4];
    EXPECT_NEAR(lnr, -1.0 + 700.0 / t, 1e-7) << "stage " << j;
  }
}

}  // namespace

// The isomerisation at equilibrium on the fugacities of the stage's liquid (FUGACITY: x phi P over
// the reference pressure, which cancels between isomers): on every reacting stage x phi of
// isobutane over x phi of n-butane is K at the stage's temperature, phi the property system's
// fugacity coefficients of the stage's liquid at its T and P.
TEST(ThreePhaseNewtonReactions, AnEquilibriumOnTheLiquidsFugacitiesHoldsOnEveryReactingStage) {
  fugacity_law_holds_on_every_reacting_stage(false);
}

// The isomerisation at equilibrium on the vapour's fugacities (PHASE V, FUGACITY: y phi P over the
// reference pressure): on every reacting stage y phi of isobutane over y phi of n-butane is K at the
// stage's temperature, phi the property system's vapour fugacity coefficients at its T and P. (The
// set-up once stored this basis as liquid 2's activity: the column solved no reaction on stages
// without a second liquid and failed its final check.)
TEST(ThreePhaseNewtonReactions, AnEquilibriumOnTheVapoursFugacitiesHoldsOnEveryReactingStage) {
  fugacity_law_holds_on_every_reacting_stage(true);
}

TEST(ThreePhaseNewtonReactions, AnEquilibriumOnTheLiquidsActivitiesHoldsInBothLiquidsOfAStage) {
  toml::table table;
  kdx::test::HostRun r;
  three_phase_newton_reacting_column(table, "GAMMA-MOLE", 2, r);
  if (HasFatalFailure()) return;
  const Int n = r.nstg(), nc = r.b.ncomp;
  constexpr size_t kIC4 = kThreePhaseNewtonIC4 - 1, kNC4 = kThreePhaseNewtonNC4 - 1;
  int two = 0;
  for (Int j = 2; j <= 6; ++j) {
    SCOPED_TRACE("stage " + std::to_string(j));
    const Real t = r.stage(kThreePhaseNewtonT, j), p = r.stage(kThreePhaseNewtonP, j), lnk = -1.0 + 700.0 / t;
    std::vector<Real> x1(static_cast<size_t>(nc)), x2(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i)
      x1[size_t(i - 1)] = r.comp(kThreePhaseNewtonX1, i, j), x2[size_t(i - 1)] = r.comp(kThreePhaseNewtonX2, i, j);
    EXPECT_NEAR(three_phase_newton_ln_activity(t, p, x1, kIC4) - three_phase_newton_ln_activity(t, p, x1, kNC4), lnk,
                1e-6);
    const Real l1 = r.stage(kThreePhaseNewtonL1, j), l2 = r.stage(kThreePhaseNewtonL2, j);
    if (!(l2 > 1e-3 * (l1 + l2))) continue;
    ++two;
    EXPECT_GT(x2[size_t(nc - 1)], 0.99);
    EXPECT_NEAR(three_phase_newton_ln_activity(t, p, x2, kIC4) - three_phase_newton_ln_activity(t, p, x2, kNC4), lnk,
                1e-4);
    three_phase_newton_lle(t, p, x1, x2, 1e-5);
  }
  EXPECT_GE(two, 1) << "no reacting stage holds two liquids";
  // The generation the results report.
  kdx::host::Translation tr;
  for (const auto& c : *table["COMPONENTS"].as_array()) tr.components.push_back(c.value_or(std::string()));
  kdx::test::Json doc;
  const std::string json = kdx::host::results_json(r.b, tr);
  ASSERT_TRUE(kdx::test::Parser(json).parse(doc));
  const auto& stages = doc["stages"].arr;
  ASSERT_EQ(stages.size(), size_t(n));
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  const Real f = b.feed.total;
  Real made = 0.0;
  for (Int i = 1; i <= nc; ++i) {
    const std::string& id = tr.components[size_t(i - 1)];
    Real out = 0.0, gen = 0.0;
    for (const auto& pr : b.products) out += pr.comp[size_t(i - 1)];
    for (const auto& st : stages) gen += st["generation"][id].n();
    EXPECT_NEAR(out - b.feed.comp[size_t(i - 1)], gen, 1e-9 * f) << id;
    if (size_t(i - 1) == kIC4) made = gen;
  }
  EXPECT_GT(made, 0.1 * b.feed.comp[kNC4]);
  three_phase_newton_isomerised(b, nc, made);
  // Stages 3 to 11, the feed on stage 5: in + generation = out, component by component.
  for (Int j = 3; j <= n - 1; ++j)
    for (Int i = 1; i <= nc; ++i) {
      Real in = r.stage(kThreePhaseNewtonL, j - 1) * r.comp(kThreePhaseNewtonX, i, j - 1) +
                r.stage(kThreePhaseNewtonV, j + 1) * r.comp(kThreePhaseNewtonY, i, j + 1) +
                stages[size_t(j - 1)]["generation"][tr.components[size_t(i - 1)]].n();
      if (j == 5) in += b.feed.comp[size_t(i - 1)];
      const Real out = r.stage(kThreePhaseNewtonL, j) * r.comp(kThreePhaseNewtonX, i, j) +
                       r.stage(kThreePhaseNewtonV, j) * r.comp(kThreePhaseNewtonY, i, j);
      EXPECT_NEAR(out, in, 1e-9 * f) << "stage " << j << " comp " << i;
    }
}

namespace {

// A property specification solved with the three-phase column: the water-butanol column's
// distillate (both liquids of the condenser) held at a mean molecular weight of 30.2 kg/kmol by
// moving the reflux ratio, the value taken over the distillate stream or at the condenser's own
// liquid (a value without a location list, whose stage carries its entries). Against physics: the
// distillate's molecular weight from its component flows and the components' own weights is the
// target; the reflux ratio moved off its given 3, the same in both forms; the products close the
// balances; on stage 5 the two liquids are in liquid-liquid equilibrium.
TEST(ThreePhaseNewtonDesign, APropertySpecificationOfTheDistillateIsMetByMovingTheReflux) {
  Real first = 0.0;
  for (bool stage : {false, true}) {
    SCOPED_TRACE(stage ? "at the condenser" : "over the distillate");
    auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
    table.insert_or_assign("PROP-SETS", toml::table{{"MWL", toml::table{{"PROPERTY", "MW"}, {"PHASE", "L"}}}});
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", "3P-NEWTON");
    constexpr Real kTarget = 30.2;
    toml::table spec{{"TYPE", "PROP"}, {"VALUE", kTarget}, {"PROP-SET", "MWL"}};
    // (at the condenser with a scale of 0, which the specification takes as not given)
    if (stage) spec.insert_or_assign("STAGE", 1), spec.insert_or_assign("SCALE", 0.0);
    else spec.insert_or_assign("STREAMS", toml::array{"DIST"});
    col.insert_or_assign("SPEC", toml::array{spec});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-RR"}, {"LB", 1.0}, {"UB", 10.0}}});
    kdx::test::HostRun r;
    // Solved well inside the closure asked of the products below: at 1e-7 the last solve leaves
    // the component balances about 1e-8 of the feed open, the check's own limit.
    kdx::test::run_column(table, r, 1e-9);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.messages.find("NOT BUILT"), std::string::npos) << r.messages;
    const Int nc = r.b.ncomp;
    const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
    ASSERT_EQ(b.products.size(), 2u);
    const auto& mix = kdx::props::current();
    Real mass = 0.0;
    for (Int i = 1; i <= nc; ++i) mass += b.products[0].comp[size_t(i - 1)] * mix.mw(int(i - 1));
    EXPECT_NEAR(mass / b.products[0].total, kTarget, 1e-6 * kTarget);
    // The reflux ratio it took: the liquid sent back from the condenser over the distillate.
    const Real rr = r.stage(kThreePhaseNewtonL, 1) / b.products[0].total - 1.0;
    EXPECT_GT(std::fabs(rr - 3.0), 0.05) << "reflux ratio " << rr;
    if (stage) {
      EXPECT_NEAR(rr, first, 1e-5 * first);
    }
    first = rr;
    const Real hout = three_phase_newton_closure(b, nc, 1e-8);
    EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
    ASSERT_GT(r.stage(kThreePhaseNewtonL2, 5), 1e-6);
    three_phase_newton_stage_lle(r, nc, 5, 1e-5);
  }
}

// Water at 53 % in the distillate by moving the distillate rate: the column starts at 20 kmol/hr
// (60 % water) and must draw less, which dries stage 2's second liquid on the way. The phase
// change calls the energy-balance sub-solve while the distillate rate is an unknown of the Newton
// system; its balances then need the rate held at its current value, or they are a row short (the
// run ended -6 on a system that was not square). Against physics: the distillate holds 53 % water;
// the rate lies between the free columns' 10 kmol/hr (52.7 %) and 20 kmol/hr (60.4 %); the
// products close every balance; on stage 5 the two liquids are in liquid-liquid equilibrium.
TEST(ThreePhaseNewtonDesign, ADistillateSpecificationMovesTheDistillateAcrossAPhaseChange) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  constexpr Real kWater = 0.53;
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", kWater},
                                                       {"COMPS", toml::array{"WATER"}},
                                                       {"STREAMS", toml::array{"DIST"}}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MOLE-D"}, {"LB", 5.0 / 3600.0}, {"UB", 40.0 / 3600.0}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  ASSERT_EQ(b.products.size(), 2u);
  EXPECT_NEAR(b.products[0].comp[0] / b.products[0].total, kWater, 1e-6);
  EXPECT_GT(b.products[0].total, 10.0 / 3600.0);
  EXPECT_LT(b.products[0].total, 20.0 / 3600.0);
  EXPECT_EQ(r.stage(kThreePhaseNewtonL2, 2), 0.0);
  const Real hout = three_phase_newton_closure(b, nc, 1e-8);
  EXPECT_NEAR(hout, b.feed.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
  ASSERT_GT(r.stage(kThreePhaseNewtonL2, 5), 1e-6);
  three_phase_newton_stage_lle(r, nc, 5, 1e-5);
}

// Murphree efficiencies on a three-phase Newton column: water-butanol with a small saturated-steam
// feed on stage 7 besides the liquid feed on stage 5 (both entering on their stages), E = 0.7 on
// stages 3 and 7. Against physics: each component's vapour leaving a Murphree stage is
// y = y_in + E (y* - y_in), y* the vapour in equilibrium with the stage's liquid 1 at its T and P
// (fugacities of the property system) and y_in the mixed vapour entering it: stage 4's on stage 3,
// the steam with stage 8's on stage 7; stage 5 is an equilibrium stage (y = y*); both liquids of a
// Murphree stage are in liquid-liquid equilibrium; the products close the component and energy
// balances. With E = 1 the column is the plain one (no efficiencies).
toml::table three_phase_newton_murphree(const char* eff, const char* type = "MURPHREE") {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  table["STREAMS"].as_table()->insert_or_assign(
      "STEAM", toml::table{{"VFRAC", 1.0}, {"PRES", "1.1 atm"}, {"TOTAL-FLOW", "5 kmol/hr"},
                           {"MOLE-FRAC", toml::table{{"WATER", 1.0}}}});
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "3P-NEWTON");
  col.insert_or_assign("FEEDS", toml::array{toml::table{{"STREAM", "FEED"}, {"STAGE", 5}, {"FEED-CONV", "ON-STAGE"}},
                                            toml::table{{"STREAM", "STEAM"}, {"STAGE", 7}, {"FEED-CONV", "ON-STAGE"}}});
  if (eff) {
    col.insert_or_assign("EFF", type);
    col.insert_or_assign("STAGE-EFF", toml::array{toml::table{{"STAGE", 3}, {"EFF", std::stod(eff)}},
                                                  toml::table{{"STAGE", 7}, {"EFF", std::stod(eff)}}});
  }
  return table;
}

// The vapour in equilibrium with stage j's liquid 1 (or 2) at its T and P, by the fugacities of both
// phases (the vapour's at the stage's own vapour).
std::vector<Real> three_phase_newton_y_star(const kdx::test::HostRun& r, Int j, int liquid = 1) {
  const auto& mix = kdx::props::current();
  const size_t nc = size_t(r.b.ncomp);
  std::vector<Real> x(nc), y(nc), lx(nc), ly(nc), ys(nc);
  const int xw = liquid == 1 ? kThreePhaseNewtonX1 : kThreePhaseNewtonX2;
  for (Int i = 1; i <= r.b.ncomp; ++i)
    x[size_t(i - 1)] = r.comp(xw, i, j), y[size_t(i - 1)] = r.comp(kThreePhaseNewtonY, i, j);
  const Real t = r.stage(kThreePhaseNewtonT, j), p = r.stage(kThreePhaseNewtonP, j);
  EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x, lx), 0);
  EXPECT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p, y, ly), 0);
  for (size_t i = 0; i < nc; ++i) ys[i] = x[i] * std::exp(lx[i] - ly[i]);
  return ys;
}

// The products of the column with steam close the component and energy balances of both feeds.
void three_phase_newton_steam_balances(const kdx::test::HostRun& r) {
  const Int nc = r.b.ncomp;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  const kdx::test::StreamFlow s = kdx::test::read_stream(r.b.inlets[1], nc);
  Real hout = 0.0;
  for (const auto& p : b.products) hout += p.enthalpy;
  for (Int i = 1; i <= nc; ++i) {
    Real out = 0.0;
    for (const auto& p : b.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(out, b.feed.comp[size_t(i - 1)] + s.comp[size_t(i - 1)], 1e-9 * b.feed.total) << "comp " << i;
  }
  EXPECT_NEAR(hout, b.feed.enthalpy + s.enthalpy + b.qc + b.qr, 1e-6 * std::abs(b.qr));
}

TEST(ThreePhaseNewtonMurphree, StagesMeetTheirEfficiencyAgainstTheVapourEnteringThem) {
  kdx::test::HostRun r;
  kdx::test::run_column(three_phase_newton_murphree("0.7"), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int nc = r.b.ncomp;
  ASSERT_EQ(nc, 3);
  const auto y = [&](Int i, Int j) { return r.comp(kThreePhaseNewtonY, i, j); };
  const Real steam = 5.0 / 3600.0, v8 = r.stage(kThreePhaseNewtonV, 8);
  for (Int j : {3, 5, 7}) {
    SCOPED_TRACE("stage " + std::to_string(j));
    const std::vector<Real> ys = three_phase_newton_y_star(r, j);
    for (Int i = 1; i <= nc; ++i) {
      Real yin = y(i, j + 1), e = 0.7;
      if (j == 7) yin = ((i == 1 ? steam : 0.0) + v8 * y(i, 8)) / (steam + v8);
      if (j == 5) e = 1.0;
      EXPECT_NEAR(y(i, j), yin + e * (ys[size_t(i - 1)] - yin), 1e-7) << "component " << i;
    }
    // Off equilibrium with the vapour, the stage is still a three-phase stage whose liquids agree.
    ASSERT_GT(r.stage(kThreePhaseNewtonL2, j), 1e-6);
    three_phase_newton_stage_lle(r, nc, j, 1e-5);
  }
  // The efficiency moves the vapour: stage 3's water is well short of equilibrium.
  EXPECT_GT(std::abs(y(1, 3) - three_phase_newton_y_star(r, 3)[0]), 1e-3);
  three_phase_newton_steam_balances(r);

  // E = 1 is the column without efficiencies.
  kdx::test::HostRun one, plain;
  kdx::test::run_column(three_phase_newton_murphree("1.0"), one);
  kdx::test::run_column(three_phase_newton_murphree(nullptr), plain);
  ASSERT_EQ(one.status, 0) << one.messages;
  ASSERT_EQ(plain.status, 0) << plain.messages;
  for (Int j = 1; j <= r.nstg(); ++j) {
    EXPECT_NEAR(one.stage(kThreePhaseNewtonT, j), plain.stage(kThreePhaseNewtonT, j), 1e-6) << "stage " << j;
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(one.comp(kThreePhaseNewtonY, i, j), plain.comp(kThreePhaseNewtonY, i, j), 1e-8) << "stage " << j;
  }
}

// Thermal Murphree trays on the same column (E = 0.7 on stages 3 and 7): the vapour's composition
// follows the Murphree relation at the stage temperature, y = y_in + E (y* - y_in) with y* in
// equilibrium with liquid 1 at T, and the vapour leaves at a temperature TV of its own, its dew
// point against the stage's liquid 1: sum y / K(TV) = 1, K(TV) = phiL(x1, TV) / phiV(y, TV) from
// the property system. Elsewhere TV is T. The vapour leaving stage 3 is part equilibrium vapour,
// part the heavier vapour from below: its TV lies above T. 3P-NEWTON and 3-PHASE (its local models
// refitted at TV as well) give one column, and each run's end-of-run audit closes every stage's
// energy balance with the vapour at TV (both end 0).
TEST(ThreePhaseNewtonMurphree, ThermalTraysSendTheirVapourOutAtItsDewPoint) {
  constexpr int kTV = 1459;  // INTV word of the vapour temperature profile's REALV position
  const auto& mix = kdx::props::current();
  kdx::test::HostRun runs[2];
  const char* algorithms[2] = {"3P-NEWTON", "3-PHASE"};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(algorithms[a]);
    auto table = three_phase_newton_murphree("0.7", "TH-MURPHREE");
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithms[a]);
    kdx::test::HostRun& r = runs[a];
    kdx::test::run_column(table, r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp;
    const auto y = [&](Int i, Int j) { return r.comp(kThreePhaseNewtonY, i, j); };
    const Real steam = 5.0 / 3600.0, v8 = r.stage(kThreePhaseNewtonV, 8);
    for (Int j = 1; j <= r.nstg(); ++j) {
      SCOPED_TRACE("stage " + std::to_string(j));
      const Real t = r.stage(kThreePhaseNewtonT, j), tv = r.stage(kTV, j), p = r.stage(kThreePhaseNewtonP, j);
      if (j != 3 && j != 7) {
        EXPECT_NEAR(tv, t, 1e-6);
        continue;
      }
      // Stage 3's entering vapour is stage 4's, heavier than its equilibrium vapour; stage 7's
      // carries the steam too.
      if (j == 3) {
        EXPECT_GT(tv, t + 0.05);
      }
      EXPECT_GT(std::fabs(tv - t), 1e-3);
      const std::vector<Real> ys = three_phase_newton_y_star(r, j);
      std::vector<Real> x1(static_cast<size_t>(nc)), yv(x1), lx(x1), ly(x1);
      for (Int i = 1; i <= nc; ++i) {
        const Real yin = j == 7 ? ((i == 1 ? steam : 0.0) + v8 * y(i, 8)) / (steam + v8) : y(i, j + 1);
        EXPECT_NEAR(y(i, j), yin + 0.7 * (ys[size_t(i - 1)] - yin), 1e-6) << "component " << i;
        x1[size_t(i - 1)] = r.comp(kThreePhaseNewtonX1, i, j), yv[size_t(i - 1)] = y(i, j);
      }
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tv, p, x1, lx), 0);
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, tv, p, yv, ly), 0);
      Real dew = 0.0;
      for (size_t i = 0; i < size_t(nc); ++i) dew += yv[i] / std::exp(lx[i] - ly[i]);
      EXPECT_NEAR(dew, 1.0, 1e-6);
    }
    three_phase_newton_steam_balances(r);
  }
  for (Int j = 1; j <= runs[0].nstg(); ++j) {
    EXPECT_NEAR(runs[1].stage(kThreePhaseNewtonT, j), runs[0].stage(kThreePhaseNewtonT, j), 1e-4) << "stage " << j;
    EXPECT_NEAR(runs[1].stage(kTV, j), runs[0].stage(kTV, j), 1e-4) << "stage " << j;
  }
}

// A thermal Murphree tray given liquid by liquid (stage 3: liquid 1 at 0.7, liquid 2 at 0.5) under
// 3P-NEWTON: the first liquid's efficiency is in force on its own (counted only with the column's
// STAGE-EFF, it was left out of the solve and the end check failed the column, -100). The vapour
// of stage 3 follows the Murphree relation against liquid 1 at 0.7, and against liquid 2 at 0.5
// (the liquids are then not in equilibrium with each other). A design specification on stage 3's
// vapour, met by varying the first liquid's efficiency there in the nested middle loop
// (MURPHREE-LIQ1), moves it off 0.7 to the value at which the relation holds with the target met;
// solved with the column (DSMETH SIMULT) the first liquid's efficiency there is an unknown of the
// system, and the same value is found. Varying the second liquid's efficiency (MURPHREE-LIQ2) for a
// target between the given column's vapour and the one at 0.7 moves it off 0.5 alone: both ways
// (nested, and as an unknown of the system) one value is found, at which the vapour follows the
// relation against liquid 2 and still against liquid 1 at 0.7.
TEST(ThreePhaseNewtonMurphree, EfficienciesGivenLiquidByLiquidAreInForceAndEitherCanBeVaried) {
  const auto column = [] {
    auto table = three_phase_newton_murphree(nullptr);
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("EFF", "TH-MURPHREE");
    col.insert_or_assign("L1-STAGE-EFF", toml::array{toml::table{{"STAGE", 3}, {"EFF", 0.7}}});
    col.insert_or_assign("L2-STAGE-EFF", toml::array{toml::table{{"STAGE", 3}, {"EFF", 0.5}}});
    return table;
  };
  // Stage 3's vapour against y_in + E (y* - y_in), y_in stage 4's vapour, y* against the liquid.
  const auto murphree = [](const kdx::test::HostRun& r, Real e, int liquid = 1) {
    const std::vector<Real> ys = three_phase_newton_y_star(r, 3, liquid);
    for (Int i = 1; i <= r.b.ncomp; ++i) {
      const Real yin = r.comp(kThreePhaseNewtonY, i, 4);
      EXPECT_NEAR(r.comp(kThreePhaseNewtonY, i, 3), yin + e * (ys[size_t(i - 1)] - yin), 1e-6) << "component " << i;
    }
  };
  kdx::test::HostRun given;
  kdx::test::run_column(column(), given, 1e-7);
  ASSERT_EQ(given.status, 0) << given.messages;
  murphree(given, 0.7);
  murphree(given, 0.5, 2);
  three_phase_newton_steam_balances(given);

  auto table = column();
  auto& col = *table["COLUMN"].as_table();
  const Real target = given.comp(kThreePhaseNewtonY, 1, 3) - 0.004;
  col.insert_or_assign("DSMETH", "NESTED");
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", target},
                                                       {"COMPS", toml::array{"WATER"}}, {"STAGE", 3}, {"PHASE", "V"}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MURPHREE-LIQ1"}, {"STAGE1", 3}, {"STAGE2", 3},
                                                       {"LB", 0.1}, {"UB", 1.0}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Real e = r.b.realv[size_t(r.I(2241) - 1)];
  EXPECT_LT(e, 0.65);
  EXPECT_NEAR(r.comp(kThreePhaseNewtonY, 1, 3), target, 1e-6);
  murphree(r, e);
  three_phase_newton_steam_balances(r);

  col.insert_or_assign("DSMETH", "SIMULT");
  kdx::test::HostRun s;
  kdx::test::run_column(table, s, 1e-7);
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real es = s.b.realv[size_t(s.I(2241) - 1)];
  EXPECT_NEAR(es, e, 1e-5);
  EXPECT_NEAR(s.comp(kThreePhaseNewtonY, 1, 3), target, 1e-6);
  murphree(s, es);
  three_phase_newton_steam_balances(s);

  const Real target2 = given.comp(kThreePhaseNewtonY, 1, 3) - 0.002;
  col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", target2},
                                                       {"COMPS", toml::array{"WATER"}}, {"STAGE", 3}, {"PHASE", "V"}}});
  col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MURPHREE-LIQ2"}, {"STAGE1", 3}, {"STAGE2", 3},
                                                       {"LB", 0.1}, {"UB", 1.0}}});
  Real e2[2] = {};
  for (const char* method : {"NESTED", "SIMULT"}) {
    SCOPED_TRACE(method);
    col.insert_or_assign("DSMETH", method);
    kdx::test::HostRun l2;
    kdx::test::run_column(table, l2, 1e-7);
    ASSERT_EQ(l2.status, 0) << l2.messages;
    const Real e = l2.b.realv[size_t(l2.I(2241) - 1)];
    e2[method[0] == 'S'] = e;
    EXPECT_GT(e, 0.55);
    EXPECT_LT(e, 0.65);
    EXPECT_NEAR(l2.comp(kThreePhaseNewtonY, 1, 3), target2, 1e-6);
    ASSERT_GT(l2.stage(kThreePhaseNewtonL2, 3), 1e-6);
    murphree(l2, e, 2);
    murphree(l2, 0.7);
    three_phase_newton_steam_balances(l2);
  }
  EXPECT_NEAR(e2[1], e2[0], 1e-5);
}

// The column with steam and Murphree trays on stages 2 to 9 (E = 0.7) whose trays' efficiency the
// design specification moves until the bottoms hold 0.5 mol % methanol. Solved with the column
// (DSMETH SIMULT), the range's efficiency is one unknown of the three-phase system that both
// liquids' rows read; the nested middle loop moves it outside the solve. Against physics: the
// bottoms meet the target; every tray of the range follows y = y_in + E (y* - y_in) against its
// liquid 1 at the efficiency found (stage 7's entering vapour with the steam), its two liquids in
// equilibrium where both are present; the products close the balances; both methods find one
// efficiency.
TEST(ThreePhaseNewtonMurphree, AVariedTrayEfficiencyMeetsABottomsMethanolTarget) {
  const char* methods[2] = {"SIMULT", "NESTED"};
  Real found[2] = {};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(methods[a]);
    auto table = three_phase_newton_murphree(nullptr);
    auto& col = *table["COLUMN"].as_table();
    toml::array trays;
    for (int j = 2; j <= 9; ++j) trays.push_back(toml::table{{"STAGE", j}, {"EFF", 0.7}});
    col.insert_or_assign("EFF", "MURPHREE");
    col.insert_or_assign("STAGE-EFF", std::move(trays));
    col.insert_or_assign("DSMETH", methods[a]);
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.005},
                                                         {"COMPS", toml::array{"METHANOL"}},
                                                         {"STREAMS", toml::array{"BTMS"}}}});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "MURPHREE"}, {"STAGE1", 2}, {"STAGE2", 9},
                                                         {"LB", 0.1}, {"UB", 1.0}}});
    kdx::test::HostRun r;
    kdx::test::run_column(table, r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp;
    const Real e = r.b.realv[size_t(r.I(2241) - 1)];
    found[a] = e;
    EXPECT_LT(e, 0.68);  // moved off the 0.7 given
    const kdx::test::StreamFlow btms = kdx::test::read_stream(r.b.outlets[1], nc);
    EXPECT_NEAR(btms.comp[2] / btms.total, 0.005, 1e-7);
    const auto y = [&](Int i, Int j) { return r.comp(kThreePhaseNewtonY, i, j); };
    const Real steam = 5.0 / 3600.0, v8 = r.stage(kThreePhaseNewtonV, 8);
    for (Int j = 2; j <= 9; ++j) {
      SCOPED_TRACE("stage " + std::to_string(j));
      const std::vector<Real> ys = three_phase_newton_y_star(r, j);
      for (Int i = 1; i <= nc; ++i) {
        const Real yin = j == 7 ? ((i == 1 ? steam : 0.0) + v8 * y(i, 8)) / (steam + v8) : y(i, j + 1);
        EXPECT_NEAR(y(i, j), yin + e * (ys[size_t(i - 1)] - yin), 1e-6) << "component " << i;
      }
      if (r.stage(kThreePhaseNewtonL2, j) > 1e-6) three_phase_newton_stage_lle(r, nc, j, 1e-5);
    }
    if (a == 0) three_phase_newton_steam_balances(r);
  }
  EXPECT_NEAR(found[0], found[1], 1e-5);
}

// The column with steam and Murphree trays (E = 0.7 on stages 3 and 7) whose steam flow the design
// specification moves until the bottoms hold 69 mol % water. 3P-NEWTON solves the steam's flow
// factor with the column (its terms in the balances, the energy rows and stage 7's entering
// vapour); 3-PHASE moves the steam in its middle loop. Against physics: the bottoms meet the
// target; stage 7's vapour is y_in + E (y* - y_in) with the steam found mixed into its entering
// vapour; the Newton column's products close the component and energy balances of both feeds as
// reported; and the two methods find one steam flow and one column.
TEST(ThreePhaseNewtonMurphree, AVariedSteamFlowMeetsABottomsWaterTarget) {
  kdx::test::HostRun runs[2];
  const char* algorithms[2] = {"3P-NEWTON", "3-PHASE"};
  Real found[2] = {};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(algorithms[a]);
    auto table = three_phase_newton_murphree("0.7");
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithms[a]);
    col.insert_or_assign("SPEC", toml::array{toml::table{{"TYPE", "MOLE-FRAC"}, {"VALUE", 0.69},
                                                         {"COMPS", toml::array{"WATER"}},
                                                         {"STREAMS", toml::array{"BTMS"}}}});
    col.insert_or_assign("VARY", toml::array{toml::table{{"TYPE", "FEED-FLOW"}, {"STREAM", "STEAM"},
                                                         {"LB", "1 kmol/hr"}, {"UB", "50 kmol/hr"}}});
    kdx::test::HostRun& r = runs[a];
    kdx::test::run_column(table, r, 1e-7);
    ASSERT_EQ(r.status, 0) << r.messages;
    const Int nc = r.b.ncomp;
    const kdx::test::StreamFlow steam = kdx::test::read_stream(r.b.inlets[1], nc);
    const kdx::test::StreamFlow btms = kdx::test::read_stream(r.b.outlets[1], nc);
    found[a] = steam.total;
    EXPECT_GT(steam.total * 3600.0, 6.0);  // moved off the 5 kmol/hr given
    EXPECT_NEAR(steam.total, r.b.realv[size_t(r.I(2241) - 1)], 1e-12 * steam.total);
    EXPECT_NEAR(btms.comp[0] / btms.total, 0.69, 1e-6);
    const auto y = [&](Int i, Int j) { return r.comp(kThreePhaseNewtonY, i, j); };
    const Real v8 = r.stage(kThreePhaseNewtonV, 8);
    const std::vector<Real> ys = three_phase_newton_y_star(r, 7);
    for (Int i = 1; i <= nc; ++i) {
      const Real yin = ((i == 1 ? steam.total : 0.0) + v8 * y(i, 8)) / (steam.total + v8);
      EXPECT_NEAR(y(i, 7), yin + 0.7 * (ys[size_t(i - 1)] - yin), 1e-6) << "component " << i;
    }
    if (a == 0) three_phase_newton_steam_balances(r);
  }
  EXPECT_NEAR(found[1], found[0], 1e-5 * found[0]);
  for (Int j = 1; j <= runs[0].nstg(); ++j)
    EXPECT_NEAR(runs[1].stage(kThreePhaseNewtonT, j), runs[0].stage(kThreePhaseNewtonT, j), 1e-4) << "stage " << j;
}

}  // namespace

namespace {

// The isomerisation of the rate-law case at a smaller rate, the algorithm 3-PHASE: the reaction
// sends the column down the Newton path on the local models the outside loop refits. Its start
// goes half-way to the local models' bubble points; from the profile's flat 388 K the first solves
// stalled and the column ended -100 even at a negligible rate. Against physics: it is the
// 3P-NEWTON column (temperatures within 1e-4 K, liquid-2 flows within 1e-6 of the feed); the
// isobutane made is the rate law summed over the reacting stages at their solved temperatures and
// liquids, and the products carry it (to the column's tolerance, 1e-7); every stage's liquid is its own liquid-liquid split (the share of the rigorous split's
// second liquid within 1e-4).
struct ThreePhaseKineticCase {
  const char* label;
  Real k0;  // pre-exponential factor, 1/s
};

class ThreePhaseNewtonLocalKinetics : public ::testing::TestWithParam<ThreePhaseKineticCase> {};

TEST_P(ThreePhaseNewtonLocalKinetics, TheOutsideLoopColumnIsTheNewtonColumn) {
  const Real k0 = GetParam().k0;
  auto table = three_phase_newton_kinetic_column(k0);
  auto& col = *table["COLUMN"].as_table();
  kdx::test::HostRun nw;
  kdx::test::run_column(table, nw, 1e-7);
  ASSERT_EQ(nw.status, 0) << nw.messages;
  col.insert_or_assign("ALGORITHM", "3-PHASE");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  ASSERT_EQ(n, nw.nstg());
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  const Real f = b.feed.total;
  for (Int j = 1; j <= n; ++j) {
    EXPECT_NEAR(r.stage(kThreePhaseNewtonT, j), nw.stage(kThreePhaseNewtonT, j), 1e-4) << "stage " << j;
    EXPECT_NEAR(r.stage(kThreePhaseNewtonL2, j), nw.stage(kThreePhaseNewtonL2, j), 1e-6 * f) << "stage " << j;
  }
  const Real rg = PPUTL_PPGLOB.r(3);
  Real made = 0.0;
  for (Int j = 2; j <= 6; ++j) {
    const Real l1 = r.stage(kThreePhaseNewtonL1, j), l2 = r.stage(kThreePhaseNewtonL2, j);
    const Real z = (l1 * r.comp(kThreePhaseNewtonX1, kThreePhaseNewtonNC4, j) +
                    l2 * r.comp(kThreePhaseNewtonX2, kThreePhaseNewtonNC4, j)) / (l1 + l2);
    made += k0 * std::exp(-3.0e7 / (rg * r.stage(kThreePhaseNewtonT, j))) * 2.0 * z;
  }
  // The products carry the feed and what the stages made, to the tolerance the column was solved to.
  for (Int i = 1; i <= nc; ++i) {
    Real out = 0.0;
    for (const auto& p : b.products) out += p.comp[size_t(i - 1)];
    const Real gen = i == kThreePhaseNewtonIC4 ? made : i == kThreePhaseNewtonNC4 ? -made : 0.0;
    EXPECT_NEAR(out - b.feed.comp[size_t(i - 1)], gen, 1e-7 * f) << "comp " << i;
  }
  three_phase_newton_stable_liquids(r, nc, 1e-4);
}

// Near the edge of two liquids: the stabiliser isomerising n-butane on stages 2 to 6 at its own
// rate (k0 = 50/s) or by a conversion of 15 % of the n-butane entering each stage. 3P-NEWTON finds
// a small water liquid on stage 4 (0.3 % of its liquid), so near the edge that the local models
// refitted with it predict none and refitted without it predict it again. The outside loop of
// 3-PHASE cycled at the rate (the liquid came and went every few iterations, -100); with the
// conversion it settled where its solve had slid to the root of the fading liquid's rows, the
// water liquid gone and the hydrocarbon liquid holding 4.5 % more water than it can (the final
// check's dew point at stage 4 failed, -100). Now a liquid that came and went twice is held, and
// its rows stay whole while the vapour is supersaturated in it: the column converges at the
// default tolerance to the 3P-NEWTON column, stage 4's water liquid within 5 % of 3P-NEWTON's,
// the stage temperatures within 0.01 K and the products within 1e-4 of the feed. The condenser's
// liquid, which 3P-NEWTON has saturated in water (its second liquid 1e-13 of it), is held 0.07 K
// off by the outside loop's local model: a bubble-point error of 1.3e-3, inside the final check
// at this tolerance, failed by it at 1e-7.
struct EdgeCase {
  const char* label;
  bool kinetic;
};

toml::table edge_column(const EdgeCase& c) {
  if (c.kinetic) return three_phase_newton_kinetic_column(50.0);
  auto table = three_phase_newton_isomerising(toml::table{{"TYPE", "CONVERSION"}});
  toml::array conv;
  for (Int j = 2; j <= 6; ++j) conv.push_back(toml::table{{"STAGE", j}, {"REACNO", 1}, {"CONV", 0.15}});
  table["COLUMN"].as_table()->insert_or_assign("CONVERSION", conv);
  return table;
}

class ThreePhaseNewtonLocalKineticsEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ThreePhaseNewtonLocalKineticsEdge, AWaterLiquidAtTheEdgeOfTwoLiquidsIsTheNewtonColumns) {
  auto table = edge_column(GetParam());
  auto& col = *table["COLUMN"].as_table();
  kdx::test::HostRun nw;
  kdx::test::run_column(table, nw, 1e-7);
  ASSERT_EQ(nw.status, 0) << nw.messages;
  // Read before the next run resets the data store its streams are in.
  const ThreePhaseNewtonEnd bn = three_phase_newton_end(nw);
  col.insert_or_assign("ALGORITHM", "3-PHASE");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.nstg(), nw.nstg());
  const Real l2 = nw.stage(kThreePhaseNewtonL2, 4);
  ASSERT_GT(l2, 0.0);
  EXPECT_NEAR(r.stage(kThreePhaseNewtonL2, 4), l2, 0.05 * l2);
  EXPECT_NEAR(r.stage(kThreePhaseNewtonT, 1), nw.stage(kThreePhaseNewtonT, 1), 0.1);
  for (Int j = 2; j <= r.nstg(); ++j)
    EXPECT_NEAR(r.stage(kThreePhaseNewtonT, j), nw.stage(kThreePhaseNewtonT, j), 0.01) << "stage " << j;
  const ThreePhaseNewtonEnd b = three_phase_newton_end(r);
  for (size_t k = 0; k < b.products.size() && k < bn.products.size(); ++k)
    EXPECT_NEAR(b.products[k].total, bn.products[k].total, 1e-4 * b.feed.total) << "product " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Reactions, ThreePhaseNewtonLocalKineticsEdge,
                         ::testing::Values(EdgeCase{"RateLaw", true}, EdgeCase{"Conversion", false}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Rates, ThreePhaseNewtonLocalKinetics,
                         ::testing::Values(ThreePhaseKineticCase{"Negligible", 1e-12}, ThreePhaseKineticCase{"Slow", 10.0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// The butane isomerisation example (10 % of the n-butane entering each of stages 4 to 8 turns to
// isobutane: a conversion reaction) with a second liquid allowed on every stage, under 3P-NEWTON.
// Against physics: each reacting stage without feed or draw balances every component with its
// conversion of the n-butane entering it (the liquid from above, the vapour from below, the feed
// on stage 6), the products carry off the feed plus the isobutane made and as much n-butane used;
// and the column is the one the two-phase Newton and the three-phase inside-out methods find.
TEST(ThreePhaseNewtonReactions, AConversionTurnsItsShareOfTheKeyEnteringEachStage) {
  const char* algorithms[3] = {"3P-NEWTON", "NEWTON", "3-PHASE"};
  kdx::test::HostRun runs[3];
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(algorithms[a]);
    auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "butane-isomerisation.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithms[a]);
    if (a != 1) {
      col.insert_or_assign("L2-COMPS", toml::array{"N-PENTANE"});
      col.insert_or_assign("L2-STAGES", toml::array{toml::table{{"TRAY1", 1}, {"TRAY2", 12}}});
    }
    kdx::test::run_column(table, runs[a], 1e-7);
    ASSERT_EQ(runs[a].status, 0) << runs[a].messages;
  }
  const kdx::test::HostRun& r = runs[0];
  const Int nc = r.b.ncomp, ic4 = 1, nc4 = 2;
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto dist = kdx::test::read_stream(r.b.outlets[0], nc), btms = kdx::test::read_stream(r.b.outlets[1], nc);
  const auto L = [&](Int j) { return r.stage(kThreePhaseNewtonL, j); };
  const auto V = [&](Int j) { return r.stage(kThreePhaseNewtonV, j); };
  Real made = 0.0;
  for (Int j = 4; j <= 8; ++j) {
    const auto in = [&](Int i) {
      return L(j - 1) * r.comp(kThreePhaseNewtonX, i, j - 1) + V(j + 1) * r.comp(kThreePhaseNewtonY, i, j + 1) +
             (j == 6 ? feed.comp[size_t(i - 1)] : 0.0);
    };
    const Real turned = 0.1 * in(nc4);
    made += turned;
    for (Int i = 1; i <= nc; ++i) {
      const Real out = L(j) * r.comp(kThreePhaseNewtonX, i, j) + V(j) * r.comp(kThreePhaseNewtonY, i, j);
      const Real gen = i == ic4 ? turned : i == nc4 ? -turned : 0.0;
      EXPECT_NEAR(out, in(i) + gen, 1e-9 * feed.total) << "stage " << j << " component " << i;
    }
  }
  EXPECT_GT(made, 0.1 * feed.comp[size_t(nc4 - 1)]);
  for (Int i = 1; i <= nc; ++i) {
    const Real gen = i == ic4 ? made : i == nc4 ? -made : 0.0;
    // The conversions the law gives at the end profiles match those the solve made to its
    // tolerance (1e-7 of the rows), not to round-off: the products against them to 1e-6.
    EXPECT_NEAR(dist.comp[size_t(i - 1)] + btms.comp[size_t(i - 1)], feed.comp[size_t(i - 1)] + gen, 1e-6 * feed.total)
        << "component " << i;
  }
  for (int a = 1; a < 3; ++a) {
    SCOPED_TRACE(algorithms[a]);
    const auto d = kdx::test::read_stream(runs[a].b.outlets[0], nc);
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(d.comp[size_t(i - 1)] / d.total, dist.comp[size_t(i - 1)] / dist.total, 1e-6) << "component " << i;
    for (Int j = 1; j <= r.nstg(); ++j)
      EXPECT_NEAR(runs[a].stage(kThreePhaseNewtonT, j), r.stage(kThreePhaseNewtonT, j), 1e-4) << "stage " << j;
  }
}

}  // namespace
