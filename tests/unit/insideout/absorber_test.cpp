// The absorber form of the inside-out method: the whole column through the STANDARD driver with
// ABSORBER on agrees with an independent dense Newton solve of the stage equations, and its
// balances close; the absorber component and energy balances on small hand-made stages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/unit/insideout/column_checks.h"

namespace kdx {
namespace {

using iotest::AbsorberColumn;
using iotest::AbsorberSpec;
using iotest::lean_oil;
using iotest::Profile;


class AbsorberDriver : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
};

// Stage temperatures, compositions and flows against the dense solve; component and energy
// balances over the column; every stage at its bubble point.
TEST_P(AbsorberDriver, IdealAbsorberMatchesDenseStageSolve) {
  AbsorberSpec s = lean_oil();
  s.reference_enthalpies = GetParam();
  AbsorberColumn c;
  std::string err;
  ASSERT_TRUE(c.build(s, err)) << err;
  ASSERT_EQ(c.solve(), 0) << c.transcript();
  EXPECT_GE(UU_KDXRC1.i(uurc1::OUTER), 2);  // the models were refitted at least once
  iotest::expect_solved_absorber(c);
  const Int n = c.nstg();
  // The oil takes up heavy gas components more than light ones.
  EXPECT_GT(c.l[static_cast<size_t>(n - 1)] * c.xm(3, n) / c.feed_of(3), c.l[static_cast<size_t>(n - 1)] * c.xm(1, n) / c.feed_of(1));
}

INSTANTIATE_TEST_SUITE_P(Enthalpies, AbsorberDriver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RelativeToReference" : "Absolute"; });

// ---- the absorber component balance on a hand-made three-stage column -----------------------

struct Small {
  static constexpr Int n = 3, nc = 2;
  std::vector<Real> feed{0.0, 1.0, 1.0, 0.0};  // stage 1: heavy liquid; stage 3: light vapour
  std::vector<Real> alpha{4.0, 0.25, 4.0, 0.25, 4.0, 0.25}, ftot{1.0, 1.0};
  std::vector<Real> rl = std::vector<Real>(n, 1.0), rv = std::vector<Real>(n, 1.0), s{1.0, 1.0, 1.0};
  std::vector<Real> l = std::vector<Real>(nc * n, 0.0), v = l, x = std::vector<Real>(nc * n, 0.5), y = x;
  std::vector<Real> lt{1.0, 1.0, 1.0}, vt{1.0, 1.0, 1.0}, wl = std::vector<Real>(n, 0.0), wv = wl;
  std::vector<Real> t{300.0, 300.0, 300.0}, tstar = t, zero = std::vector<Real>(nc * n + n, 0.0);
  std::vector<Int> nofeed{0, -1, 0}, ldraw = std::vector<Int>(n, 0), vdraw = std::vector<Int>(n, 0), ids{1, 2};
  Int fail = -7;

  Small() {
    dms::reset(Int(1) << 20);
    kdx::test::reset_records();
    Int len = 4096, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_WORK.i(dmsw::RAREA) = off;
    DMS_WORK.i(dmsw::RAREA_LEN) = len;
    UU_KDXRC1.i(uurc1::SCRATCH) = 1;
    KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 2.0;
    KDXR_KDXRC5.r(kdxrc5::LFLOOR) = KDXR_KDXRC5.r(kdxrc5::VFLOOR) = 1e-5;
  }
  void run() {
    const Int p = nc * n, nfs = 2, strict = 0, ml = 1;
    const Real tol = 1e-6;
    RVec z(zero.data(), n);
    RMat zm(zero.data(), nc, n);
    IVec iz(ids.data(), nc);
    CMBABS(n, nc, p, nfs, tol, IVec(ids.data(), nc), RMat(feed.data(), nc, 2), IVec(nofeed.data(), n), iz, iz,
           RMat(alpha.data(), nc, n), IVec(ldraw.data(), n), IVec(vdraw.data(), n), RVec(rl.data(), n),
           RVec(rv.data(), n), RVec(s.data(), n), z, z, RMat(l.data(), nc, n), RMat(v.data(), nc, n),
           RMat(x.data(), nc, n), RMat(y.data(), nc, n), zm, zm, z, RVec(lt.data(), n), RVec(vt.data(), n),
           RVec(wl.data(), n), RVec(wv.data(), n), RVec(ftot.data(), nc), z, z, z, z, RVec(tstar.data(), n), z, z,
           z, z, RVec(ftot.data(), nc), RVec(t.data(), n), z, strict, fail, z, ml);
  }
  Real lf(Int i, Int j) const { return l[static_cast<size_t>((j - 1) * nc + i - 1)]; }
  Real vf(Int i, Int j) const { return v[static_cast<size_t>((j - 1) * nc + i - 1)]; }
  Real xf(Int i, Int j) const { return x[static_cast<size_t>((j - 1) * nc + i - 1)]; }
};

// Each stage's component balance closes with v = alpha S l; SB stays 1; products from the
// totals; the failure flag is cleared.
TEST(AbsorberComponentBalance, StageBalancesCloseWithTheStageFactors) {
  Small c;
  KDXR_KDXRC6.r(kdxrc6::SB) = 0.3;
  c.run();
  EXPECT_EQ(c.fail, 0);
  EXPECT_EQ(KDXR_KDXRC6.r(kdxrc6::SB), 1.0);
  for (Int j = 1; j <= Small::n; ++j)
    for (Int i = 1; i <= Small::nc; ++i) {
      const Real fed = j == 1 ? c.feed[static_cast<size_t>(i - 1)] : j == 3 ? c.feed[static_cast<size_t>(i + 1)] : 0.0;
      const Real in = fed + (j > 1 ? c.lf(i, j - 1) : 0.0) + (j < 3 ? c.vf(i, j + 1) : 0.0);
      EXPECT_NEAR(in, c.lf(i, j) + c.vf(i, j), 1e-12) << j << "/" << i;
      EXPECT_NEAR(c.vf(i, j), c.alpha[static_cast<size_t>((j - 1) * 2 + i - 1)] * c.s[static_cast<size_t>(j - 1)] * c.lf(i, j), 1e-12);
    }
  EXPECT_NEAR(c.wv[0], c.vt[0], 1e-15);
  EXPECT_NEAR(c.wl[2], c.lt[2], 1e-15);
  EXPECT_NEAR(c.wv[0] + c.wl[2], 2.0, 1e-12);
  EXPECT_EQ(c.wl[0], 0.0);  // an all-vapour top product has no liquid part
}

// With the stripping factors unchanged the next call gives the same flows.
TEST(AbsorberComponentBalance, SameFactorsSameFlows) {
  Small c;
  c.run();
  const auto l1 = c.l, v1 = c.v;
  c.run();
  for (size_t k = 0; k < l1.size(); ++k) {
    EXPECT_DOUBLE_EQ(c.l[k], l1[k]);
    EXPECT_DOUBLE_EQ(c.v[k], v1[k]);
  }
}

// The liquid of a stage is held at twice the liquid of the previous pass.
TEST(AbsorberComponentBalance, LiquidHeldAtItsCap) {
  Small c;
  c.lt = {1.0, 0.05, 1.0};
  c.s = {0.01, 0.01, 0.01};  // almost everything goes down
  c.run();
  EXPECT_LE(c.lf(1, 2), 0.1 + 1e-15);
  EXPECT_LE(c.lf(2, 2), 0.1 + 1e-15);
}

// A distillate vapour fraction of 0 would divide by zero: the liquid part stays as it was.
TEST(AbsorberComponentBalance, ZeroVapourFractionLeavesTheLiquidProduct) {
  Small c;
  KDXR_KDXRC4.r(kdxrc4::RDV) = 0.0;
  c.wl[0] = 0.123;
  c.run();
  EXPECT_EQ(c.wl[0], 0.123);
  for (Real e : c.l) EXPECT_TRUE(std::isfinite(e));
}

// Stages without flow keep their last compositions (no 0/0), and their totals are floored.
TEST(AbsorberComponentBalance, EmptyStageKeepsItsComposition) {
  Small c;
  c.feed.assign(4, 0.0);
  c.ftot.assign(2, 0.0);
  c.run();
  for (Int j = 1; j <= Small::n; ++j) {
    EXPECT_EQ(c.lt[static_cast<size_t>(j - 1)], 1e-5);
    EXPECT_EQ(c.vt[static_cast<size_t>(j - 1)], 1e-5);
    EXPECT_EQ(c.xf(1, j), 0.5);
    EXPECT_EQ(c.xf(2, j), 0.5);
  }
  for (Real e : c.y) EXPECT_EQ(e, 0.5);
}

// Side-draw factors from the floored totals, only on flagged stages and never RL(NSTG), RV(1).
TEST(AbsorberComponentBalance, DrawFactorsUseFlooredTotals) {
  Small c;
  c.ldraw = {-1, -1, -1};
  c.vdraw = {-1, -1, -1};
  c.wl = {0.0, 0.2, 0.0};
  c.wv = {0.0, 0.1, 0.0};
  c.rl = {7.0, 7.0, 7.0};
  c.rv = {7.0, 7.0, 7.0};
  c.run();
  EXPECT_NEAR(c.rl[1], 1.0 + 0.2 / c.lt[1], 1e-14);
  EXPECT_NEAR(c.rv[1], 1.0 + 0.1 / c.vt[1], 1e-14);
  EXPECT_EQ(c.rl[2], 7.0);
  EXPECT_EQ(c.rv[0], 7.0);
}

// ---- the absorber energy balance -------------------------------------------------------------

// Three stages with fixed flows; the ideal-gas enthalpy without a loaded mixture is 4R (T - Tref)
// for every component, so the balances are checked in closed form.
struct Heat {
  static constexpr Int n = 3, nc = 2;
  std::vector<Real> hf{0.0, 0.0, 0.0}, q{0.0, 0.0, 0.0}, wl{0.0, 0.0, 0.0}, wv{0.0, 0.0, 0.0};
  std::vector<Real> kb = std::vector<Real>(n, 0.0), a{0.0, 0.0, 0.0}, b{-3000.0, -3000.0, -3000.0};
  std::vector<Real> tstar{320.0, 320.0, 320.0}, cl{-3.0e7, -3.0e7, -3.0e7}, dl{5e4, 5e4, 5e4};
  std::vector<Real> cv{0.0, 0.0, 0.0}, dv{0.0, 0.0, 0.0}, u{1.0, 1.0};
  std::vector<Real> x{0.2, 0.8, 0.3, 0.7, 0.4, 0.6}, y{0.7, 0.3, 0.8, 0.2, 0.9, 0.1};
  std::vector<Real> t{310.0, 315.0, 320.0}, l{1.0, 1.1, 1.2}, v{1.3, 1.4, 1.5};
  std::vector<Real> s = std::vector<Real>(n, 0.0), lns = s, work = std::vector<Real>(2 * nc, 0.0), z = std::vector<Real>(16, 0.0);
  std::vector<Int> nofeed{0, -1, 0}, ldraw{0, 0, 0}, vdraw{0, 0, 0}, ids{1, 2}, kc{0, 0, 0};
  Int clamp = 5;

  Heat() {
    dms::reset(Int(1) << 20);
    kdx::test::reset_records();
    props::clear_current();
    UU_KDXRC2.i(20) = 30;
    UU_KDXRC7.r(28) = 1e-14;
    UU_KDXRC7.r(29) = 1e-6;
    UU_KDXRC7.r(32) = 100.0;
    // Feeds: hot vapour below, cold liquid above, so that the balances need other temperatures.
    hf[0] = 1.0 * hl_at(290.0, 0.2);
    hf[2] = 1.0 * hv_at(340.0, 0.8);
  }
  static Real hig(Real tk) { return 4.0 * props::kR * (tk - props::kTref); }
  Real hl_at(Real tk, Real) const { return hig(tk) + (cl[0] + dl[0] * (tk - tstar[0])) * 1.0; }
  Real hv_at(Real tk, Real) const { return hig(tk); }
  Real hl(Int j) const {
    const size_t k = static_cast<size_t>(j - 1);
    return hig(t[k]) + (cl[k] + dl[k] * (t[k] - tstar[k]));
  }
  Real hv(Int j) const { return hig(t[static_cast<size_t>(j - 1)]); }
  Real imbalance(Int j) const {
    const size_t k = static_cast<size_t>(j - 1);
    Real in = q[k] + (nofeed[k] ? 0.0 : hf[k]);
    if (j > 1) in += l[k - 1] * hl(j - 1);
    if (j < n) in += v[k + 1] * hv(j + 1);
    return in - l[k] * hl(j) - v[k] * hv(j);
  }
  void run(Real tol = 1e-4) {
    RVec zv(z.data(), n);
    RMat zm(z.data(), nc, n);
    IVec iz(ids.data(), nc);
    Int a3 = 0;
    std::vector<Real> cool(4, 0.0);
    RVec cr(cool.data(), 4);
    EMBABS(n, nc, a3, iz, zv, zm, IVec(nofeed.data(), n), zv, RVec(hf.data(), n), RVec(q.data(), n),
           RVec(wl.data(), n), RVec(wv.data(), n), IVec(ldraw.data(), n), IVec(vdraw.data(), n), RVec(kb.data(), n),
           RVec(a.data(), n), RVec(b.data(), n), RVec(tstar.data(), n), RVec(cl.data(), n), RVec(dl.data(), n),
           RVec(cv.data(), n), RVec(dv.data(), n), RVec(u.data(), nc), RMat(x.data(), nc, n), RMat(y.data(), nc, n),
           RVec(t.data(), n), RVec(l.data(), n), RVec(v.data(), n), zv, zv, RVec(s.data(), n), zv, RVec(s.data(), n),
           RVec(lns.data(), n), clamp, RVec(work.data(), 2 * nc), tol, IVec(kc.data(), n), cr, cr, cr, cr);
  }
};

TEST(AbsorberEnergyBalance, TemperaturesCloseEveryStageBalance) {
  Heat h;
  h.run();
  EXPECT_EQ(h.clamp, 0);
  for (Int j = 1; j <= Heat::n; ++j) EXPECT_NEAR(h.imbalance(j), 0.0, 1e-6) << "stage " << j;
  // Base K and stripping factors at the new temperatures.
  for (Int j = 1; j <= Heat::n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(std::log(h.kb[k]), h.b[k] * (1.0 / h.t[k] - 1.0 / h.tstar[k]), 1e-12);
    EXPECT_NEAR(h.s[k], h.v[k] * h.kb[k] / h.l[k], 1e-12);
    EXPECT_NEAR(h.lns[k], std::log(h.s[k]), 1e-12);
  }
}

// A liquid departure model through zero at T* leaves no residual scale: the balances are solved
// all the same.
TEST(AbsorberEnergyBalance, ZeroDepartureScaleStillSolves) {
  Heat h;
  h.cl = {0.0, 0.0, 0.0};
  h.hf[0] = 1.0 * (Heat::hig(290.0) + 5e4 * (290.0 - 320.0));
  h.run();
  for (Int j = 1; j <= Heat::n; ++j) {
    EXPECT_NEAR(h.imbalance(j), 0.0, 1e-6) << "stage " << j;
    EXPECT_TRUE(std::isfinite(h.t[static_cast<size_t>(j - 1)]));
  }
}

// One call moves a temperature at most by the step limit, and stops with the bounded stage kept.
TEST(AbsorberEnergyBalance, StepLimitBoundsTheMove) {
  Heat h;
  UU_KDXRC7.r(32) = 0.5;
  const auto t0 = h.t;
  h.run();
  bool at_bound = false;
  for (size_t k = 0; k < t0.size(); ++k) {
    EXPECT_LE(std::abs(h.t[k] - t0[k]), 0.5 + 1e-12);
    at_bound = at_bound || std::abs(std::abs(h.t[k] - t0[k]) - 0.5) < 1e-12;
  }
  EXPECT_TRUE(at_bound);
}

// Above 2 T* the base-K model continues along its tangent: same value and slope at the joint.
TEST(AbsorberEnergyBalance, BaseKContinuesSmoothlyAboveTwiceTheReference) {
  auto kb_at = [](Real tk) {
    Heat h;
    UU_KDXRC2.i(20) = 0;
    h.t = {tk, tk, tk};
    h.tstar = {100.0, 100.0, 100.0};
    h.run();
    return std::log(h.kb[0]);
  };
  const Real a = kb_at(200.0 - 1e-6), b = kb_at(200.0), c = kb_at(200.0 + 1e-6);
  EXPECT_NEAR(b, -3000.0 * (1.0 / 200.0 - 1.0 / 100.0), 1e-12);
  EXPECT_NEAR((b - a) / 1e-6, (c - b) / 1e-6, 1e-4);
  EXPECT_NEAR((c - b) / 1e-6, 3000.0 / (200.0 * 200.0), 1e-4);
}

// A coolant stage's duty follows its temperature and is returned, for the bottom stage also in
// word 9 of the specification record.
TEST(AbsorberEnergyBalance, CoolantDutyFollowsTheTemperature) {
  Heat h;
  h.kc = {0, 0, 1};
  std::vector<Real> tc{280.0}, cpc{4000.0}, ua{2000.0}, fc{10.0};
  RVec zv(h.z.data(), Heat::n);
  RMat zm(h.z.data(), Heat::nc, Heat::n);
  IVec iz(h.ids.data(), Heat::nc);
  Int a3 = 0;
  const Real tol = 1e-4;
  const Int n = Heat::n, nc = Heat::nc;
  EMBABS(n, nc, a3, iz, zv, zm, IVec(h.nofeed.data(), n), zv, RVec(h.hf.data(), n), RVec(h.q.data(), n),
         RVec(h.wl.data(), n), RVec(h.wv.data(), n), IVec(h.ldraw.data(), n), IVec(h.vdraw.data(), n),
         RVec(h.kb.data(), n), RVec(h.a.data(), n), RVec(h.b.data(), n), RVec(h.tstar.data(), n),
         RVec(h.cl.data(), n), RVec(h.dl.data(), n), RVec(h.cv.data(), n), RVec(h.dv.data(), n),
         RVec(h.u.data(), nc), RMat(h.x.data(), nc, n), RMat(h.y.data(), nc, n), RVec(h.t.data(), n),
         RVec(h.l.data(), n), RVec(h.v.data(), n), zv, zv, RVec(h.s.data(), n), zv, RVec(h.s.data(), n),
         RVec(h.lns.data(), n), h.clamp, RVec(h.work.data(), 2 * nc), tol, IVec(h.kc.data(), n),
         RVec(tc.data(), 1), RVec(cpc.data(), 1), RVec(ua.data(), 1), RVec(fc.data(), 1));
  const Real uaeff = 2000.0 / (2000.0 / (2.0 * 10.0 * 4000.0) + 1.0);
  EXPECT_NEAR(h.q[2], (280.0 - h.t[2]) * uaeff, 1e-9);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::QN), h.q[2]);
  for (Int j = 1; j <= n; ++j) EXPECT_NEAR(h.imbalance(j), 0.0, 1e-6) << "stage " << j;
}

}  // namespace
}  // namespace kdx
