// The SUM-RATES inside-loop routines on small hand-made columns: the component balance (its
// failure status, the base-factor search, the free-water split), the energy residuals (their
// scale, their independence of liquid draws), and the quasi-Newton step (its start, cut-backs,
// the guarded update and the adapting bounds).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/insideout/sumrates.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

void fresh_store() {
  dms::reset(Int(1) << 20);
  kdx::test::reset_records();
  Int len = 4096, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_WORK.i(dmsw::RAREA) = off;
  DMS_WORK.i(dmsw::RAREA_LEN) = len;
  UU_KDXRC1.i(uurc1::SCRATCH) = 1;
}

// CMBALQ on a hand-made column's arrays (one feed column), with or without the SB search.
template <class Column>
Int sumrates_balance_of(Column& c, Int search) {
  const Int n = Column::n, nc = Column::nc, a3 = nc * n, a4 = 1;
  RVec z(c.zero.data(), n);
  return CMBALQ(n, nc, a3, a4, IVec(c.ids.data(), nc), RMat(c.feed.data(), nc, 1), IVec(c.nofeed.data(), n),
                RMat(c.alpha.data(), nc, n), IVec(c.fl.data(), n), IVec(c.fv.data(), n), RVec(c.rl.data(), n),
                RVec(c.rv.data(), n), RVec(c.s.data(), n), RVec(c.kb.data(), n), RMat(c.l.data(), nc, n),
                RMat(c.v.data(), nc, n), RMat(c.x.data(), nc, n), RMat(c.y.data(), nc, n), z, z,
                RVec(c.lt.data(), n), RVec(c.vt.data(), n), RVec(c.wl.data(), n), RVec(c.wv.data(), n),
                RVec(c.ftot.data(), nc), RVec(c.tstar.data(), n), z, RVec(c.t.data(), n), RVec(c.xr.data(), nc),
                search, RVec(c.a.data(), n), RVec(c.b.data(), n), RVec(c.s0.data(), n), z,
                IVec(c.basis.data(), n), IVec(c.basis.data(), n), z, z);
}

// Three stages, two components (light first), one feed of 1 on stage 2.
struct SumratesInnerStepsColumn {
  static constexpr Int n = 3, nc = 2;
  std::vector<Real> feed{0.5, 0.5}, alpha{4.0, 0.25, 4.0, 0.25, 4.0, 0.25}, ftot{0.5, 0.5};
  std::vector<Real> rl{2.0, 1.0, 1.0}, rv{1.0, 1.0, 1.0}, s{1.0, 1.0, 1.0}, kb = std::vector<Real>(n, 0.0);
  std::vector<Real> l = std::vector<Real>(nc * n, 0.0), v = l, x = l, y = l;
  std::vector<Real> lt = std::vector<Real>(n, 0.0), vt = lt, wl = lt, wv = lt, xr = std::vector<Real>(nc, 0.0);
  std::vector<Real> tstar{330.0, 340.0, 350.0}, t = tstar, a{0.0, 0.0, 0.0}, b{-4000.0, -4000.0, -4000.0};
  std::vector<Real> s0 = std::vector<Real>(n, 0.0), zero = std::vector<Real>(nc * n, 0.0);
  std::vector<Int> nofeed{-1, 0, -1}, fl{-1, 0, -1}, fv{0, 0, 0}, ids{1, 2}, basis{0, 0, 0};
  Int search = 0;

  SumratesInnerStepsColumn() {
    fresh_store();
    KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;  // vapour distillate
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 1.0;
    UU_KDXRC1.i(uurc1::PAIR) = 13;
  }
  Int run() { return sumrates_balance_of(*this, search); }
};

// Component balances close; draws from the totals; the base K reproduces the stripping factor;
// the temperatures invert the base-K model.
TEST(SumRatesComponentBalance, BalancesDrawsAndTemperatures) {
  SumratesInnerStepsColumn c;
  ASSERT_EQ(c.run(), 0);
  for (Int i = 1; i <= 2; ++i) {
    const Real out = c.wv[0] * c.y[static_cast<size_t>(i - 1)] + c.wl[0] * c.x[static_cast<size_t>(i - 1)] +
                     c.wl[2] * c.x[static_cast<size_t>(4 + i - 1)];
    EXPECT_NEAR(out, 0.5, 1e-12) << i;
  }
  EXPECT_NEAR(c.wl[0], (c.rl[0] - 1.0) * c.lt[0], 1e-15);
  EXPECT_EQ(c.wv[0], c.vt[0]);
  EXPECT_EQ(c.wl[2], c.lt[2]);
  for (Int j = 1; j <= 3; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(c.kb[k] * c.vt[k] / c.lt[k], c.s[k], 1e-12) << j;
    EXPECT_NEAR(std::log(c.kb[k]), c.b[k] * (1.0 / c.t[k] - 1.0 / c.tstar[k]), 1e-12) << j;
  }
}

// A total flow below the floor stops the call with a status instead of leaving a stale profile
// unannounced.
TEST(SumRatesComponentBalance, VanishingFlowReturnsAStatus) {
  SumratesInnerStepsColumn c;
  c.feed = {0.0, 0.0};
  c.ftot = {0.0, 0.0};
  EXPECT_EQ(c.run(), -1);
}

// The search on SB meets a distillate rate given on the mole basis.
TEST(SumRatesComponentBalance, SearchMeetsTheDistillateRate) {
  SumratesInnerStepsColumn c;
  UU_KDXRC1.i(uurc1::PAIR) = 1;
  KDXR_KDXRC4.r(kdxrc4::D) = 0.3;
  c.search = -1;
  ASSERT_EQ(c.run(), 0);
  EXPECT_NEAR(c.wv[0] + c.wl[0], 0.3, 2e-5);
  EXPECT_EQ(KDXR_KDXRC6.r(kdxrc6::SB), 1.0);
  EXPECT_NEAR(c.s[1] / c.s0[1], c.s[2] / c.s0[2], 1e-12);  // one factor scales every stage
}

// Twenty stages fed at the bottom with a vapour distillate: at every scale near 1 the light
// component goes up whole, so the distillate rate does not move and the root finder probes far
// down, where no vapour reaches the top stages at all. That probe is a failed point of the
// search, not the column's state: the search steps back and still meets the rate.
struct SumratesSearchColumn {
  static constexpr Int n = 20, nc = 2;
  std::vector<Real> feed{0.5, 0.5}, alpha, ftot{0.5, 0.5}, rl = std::vector<Real>(n, 1.0), rv = rl, s = rl;
  std::vector<Real> kb = std::vector<Real>(n, 0.0), l = std::vector<Real>(nc * n, 0.0), v = l, x = l, y = l;
  std::vector<Real> lt = kb, vt = kb, wl = kb, wv = kb, xr = std::vector<Real>(nc, 0.0);
  std::vector<Real> tstar = std::vector<Real>(n, 340.0), t = tstar, a = kb, b = std::vector<Real>(n, -4000.0);
  std::vector<Real> s0 = kb, zero = std::vector<Real>(nc * n, 0.0);
  std::vector<Int> nofeed = std::vector<Int>(n, -1), fl = std::vector<Int>(n, 0), fv = fl, ids{1, 2}, basis = fl;

  SumratesSearchColumn() {
    fresh_store();
    for (Int j = 0; j < n; ++j) alpha.insert(alpha.end(), {4.0, 0.25});
    nofeed[n - 1] = 0;
    fl[0] = fl[n - 1] = -1;
    KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;  // vapour distillate
    KDXR_KDXRC4.r(kdxrc4::D) = 0.3;  // its rate
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 1.0;
    UU_KDXRC1.i(uurc1::PAIR) = 1;
  }
  Int run() { return sumrates_balance_of(*this, -1); }
};

TEST(SumRatesComponentBalance, SearchStepsBackFromAScaleThatEmptiesTheTop) {
  SumratesSearchColumn c;
  ASSERT_EQ(c.run(), 0);
  EXPECT_NEAR(c.wv[0], 0.3, 2e-5);
  // The profile is the one of the scale kept: every stage has flow and the stage factors it
  // was solved with, and the light component's balance closes.
  for (Int j = 1; j <= c.n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_GT(c.lt[k], 1e-12) << j;
    EXPECT_GT(c.vt[k], 1e-12) << j;
    EXPECT_NEAR(c.kb[k] * c.vt[k] / c.lt[k], c.s[k], 1e-9 * c.s[k]) << j;
  }
  EXPECT_NEAR(c.wv[0] * c.y[0] + c.wl[c.n - 1] * c.x[static_cast<size_t>(2 * (c.n - 1))], 0.5, 1e-10);
}

// An all-liquid distillate: no vapour leaves stage 1.
TEST(SumRatesComponentBalance, AllLiquidDistillateHasNoTopVapour) {
  SumratesInnerStepsColumn c;
  KDXR_KDXRC4.r(kdxrc4::RDV) = 0.0;
  ASSERT_EQ(c.run(), 0);
  EXPECT_EQ(c.vt[0], 0.0);
  EXPECT_EQ(c.wv[0], 0.0);
  EXPECT_NEAR(c.wl[0] + c.wl[2], 1.0, 1e-12);
}

// Water as volatile as the liquid it sits in (KW = 1) dissolves whole rather than dividing by
// zero; the split's words stay finite and the water balance of stage 1 holds.
TEST(SumRatesComponentBalance, FreeWaterAtUnitSaturationDissolvesWhole) {
  SumratesInnerStepsColumn c;
  UU_KDXC12.set(1, true);
  UU_KDXC13.i(uufw::WATER) = 2;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1;  // subcooled reflux
  UU_KDXC10.r(uufw::TSUB) = 320.0;
  UU_KDXC11.r(9) = std::log(10.0);  // decant at the reflux temperature
  UU_KDXC11.r(1) = 0.0;              // KW = 1 at the top temperature
  UU_KDXC11.r(2) = 0.0;
  c.alpha = {4.0, 8.0, 4.0, 8.0, 4.0, 8.0};
  ASSERT_EQ(c.run(), 0);
  ASSERT_TRUE(UU_KDXC12.on(2));
  const Real wt = UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR) + UU_KDXC11.r(13) * 0.0;
  EXPECT_TRUE(std::isfinite(UU_KDXC11.r(14)));
  EXPECT_TRUE(std::isfinite(UU_KDXC11.r(15)));
  EXPECT_NEAR(UU_KDXC11.r(14), 0.0, 1e-15);  // no free water left
  EXPECT_GE(c.l[1], wt - 1e-15);
}

// ---- energy residuals --------------------------------------------------------------------------

Real ig_linear(Real t) { return 4.0 * 8314.462618 * (t - 298.15); }
void ig_source(Real t, Int ncomp, const Int*, Real* h) {
  for (Int i = 0; i < ncomp; ++i) h[i] = ig_linear(t) * (1.0 + 0.1 * static_cast<Real>(i));
}

struct Energy {
  static constexpr Int n = 3, nc = 2;
  std::vector<Real> f{0.0, 1.0, 0.0}, feed{0.5, 0.5}, hf{0.0, -2.0e7, 0.0}, q{0.0, 0.0, 0.0};
  std::vector<Real> wl{0.4, 0.0, 0.6}, wv{0.0, 0.0, 0.0}, kb{1.1, 1.0, 0.9}, a{0.0, 0.0, 0.0}, b{-4000, -4000, -4000};
  std::vector<Real> tstar{330.0, 340.0, 350.0}, cl{-3e7, -3e7, -3e7}, dl{4e4, 4e4, 4e4}, cv{-1e6, -1e6, -1e6}, dv{0, 0, 0};
  // Stages 2 and 3 balance in every component: x(2) from stage 3, y(2) from stage 2.
  std::vector<Real> u{1.0, 1.2}, x{0.8, 0.2, 1.0 / 3.0, 2.0 / 3.0, 0.2, 0.8};
  std::vector<Real> y{0.9, 0.1, 1.18 / 1.4, 0.22 / 1.4, 0.4, 0.6};
  std::vector<Real> t = std::vector<Real>(n, 0.0), l{1.0, 1.8, 0.6}, v{0.4, 1.4, 1.2}, work = std::vector<Real>(4, 0.0);
  std::vector<Real> r = std::vector<Real>(n, 0.0), xr{0.8, 0.2}, h0 = std::vector<Real>(nc * n, 0.0), dh0 = h0;
  std::vector<Real> dhl = std::vector<Real>(n, 0.0), dhv = dhl, cool = std::vector<Real>(2, 0.0);
  std::vector<Int> nofeed{-1, 0, -1}, ids{1, 2}, eqn{1, 1, 1}, kc{0, 0, 0};
  Int count = -1;

  Energy() {
    fresh_store();
    KDXR_KDXCSR.r(1) = DMS_RGLOB.r(dmsw::RMISS);
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 1.0;
    insideout::set_ideal_gas_source(ig_source);
  }
  ~Energy() { insideout::set_ideal_gas_source(nullptr); }
  void run() {
    const Int a3 = 0, a33 = 0;
    RVec z(work.data(), 1);
    IVec iz(ids.data(), 1);
    RVec c(cool.data(), 2);
    EMBALQ(n, nc, a3, IVec(ids.data(), nc), RVec(f.data(), n), RMat(feed.data(), nc, 1), IVec(nofeed.data(), n), z,
           RVec(hf.data(), n), RVec(q.data(), n), RVec(wl.data(), n), RVec(wv.data(), n), iz, iz, RVec(kb.data(), n),
           RVec(a.data(), n), RVec(b.data(), n), RVec(tstar.data(), n), RVec(cl.data(), n), RVec(dl.data(), n),
           RVec(cv.data(), n), RVec(dv.data(), n), RVec(u.data(), nc), RMat(x.data(), nc, n), RMat(y.data(), nc, n),
           RVec(t.data(), n), RVec(l.data(), n), RVec(v.data(), n), RVec(work.data(), 4), RVec(r.data(), n),
           IVec(eqn.data(), n), count, a33, RVec(xr.data(), nc), IVec(kc.data(), n), c, c, c, c,
           RMat(h0.data(), nc, n), RMat(dh0.data(), nc, n), RVec(dhl.data(), n), RVec(dhv.data(), n));
  }
  // The stage's heat out minus heat in with full enthalpies, over the scale.
  Real direct(Int j) const {
    const size_t k = static_cast<size_t>(j - 1);
    auto h = [&](const std::vector<Real>& z, size_t s, Real dep) {
      return z[2 * s] * ig_linear(t[s]) + z[2 * s + 1] * ig_linear(t[s]) * 1.1 + dep;
    };
    const Real lo = l[k] + (j == 1 ? wl[0] : 0.0), vo = v[k] + (j > 1 ? wv[k] : 0.0);
    Real out = lo * h(x, k, dhl[k]) + vo * h(y, k, dhv[k]);
    Real in = q[k] + (nofeed[k] ? 0.0 : hf[k]);
    if (j > 1) in += l[k - 1] * h(x, k - 1, dhl[k - 1]);
    if (j < n) in += v[k + 1] * h(y, k + 1, dhv[k + 1]);
    return (out - in) / KDXR_KDXCSR.r(1);
  }
};

// On a column whose stage totals balance, each residual is the stage's energy imbalance over
// the scale; one residual per equation stage, in order.
TEST(SumRatesEnergyResiduals, ResidualIsTheStageImbalance) {
  Energy e;
  e.eqn = {0, 1, 1};
  e.run();
  EXPECT_EQ(e.count, 2);
  EXPECT_NEAR(KDXR_KDXCSR.r(1), (e.dhl[0] - e.dhv[0]) * 1.0, 1e-6);
  EXPECT_NEAR(e.r[0], e.direct(2), 1e-9);
  EXPECT_NEAR(e.r[1], e.direct(3), 1e-9);
}

// A liquid draw leaves at the stage's own liquid enthalpy: the residual does not see its rate.
TEST(SumRatesEnergyResiduals, LiquidDrawRateLeavesTheResidual) {
  Energy e;
  e.run();
  const auto r1 = e.r;
  Energy e2;
  e2.wl[1] = 0.3;
  e2.run();
  for (size_t k = 0; k < r1.size(); ++k) EXPECT_DOUBLE_EQ(e2.r[k], r1[k]);
}

// The scale is formed once per run of the driver; with equal departures of stage 1 it would be
// zero and the feed's thermal energy takes its place.
TEST(SumRatesEnergyResiduals, ScaleFormedOnceAndNeverZero) {
  Energy e;
  e.run();
  const Real first = KDXR_KDXCSR.r(1);
  e.cl = {-5e7, -5e7, -5e7};
  e.run();
  EXPECT_EQ(KDXR_KDXCSR.r(1), first);
  Energy z;
  z.cl = {-1e6, -1e6, -1e6};
  z.dl = {0, 0, 0};
  z.u = {1.0, 1.0};  // equal weighted totals: DHL(1) = DHV(1)
  z.run();
  EXPECT_GT(std::abs(KDXR_KDXCSR.r(1)), 0.0);
  for (Real e1 : z.r) EXPECT_TRUE(std::isfinite(e1));
}

// At exactly the base K of 2 T* both branches give T = 2 T*.
TEST(SumRatesEnergyResiduals, TemperatureAtTwiceTheReference) {
  Energy e;
  e.kb = {std::exp(0.0 - (-4000.0) / (2.0 * 330.0)), 1.0, 1.0};
  e.run();
  EXPECT_NEAR(e.t[0], 660.0, 1e-9);
}

// ---- the quasi-Newton step --------------------------------------------------------------------

struct Stepper {
  Int n;
  std::vector<Real> xv, s, r, rp, h, work, blo, bhi;
  Real rms = 0, prev = 1e30, ftot = 1.0, rdv = 1.0, rmin = 1e-5, uref = 1.0;
  Int cutting = 0, cuts = 0, status = 0, ns = 0;
  explicit Stepper(Int nn)
      : n(nn), xv(nn, 0.0), s(nn, 0.0), r(nn, 0.0), rp(nn, 0.0), h(nn * nn, 0.0), work(2 * nn, 0.0),
        blo(nn, 1e-3), bhi(nn, 1e3) {
    fresh_store();
  }
  void step(bool first, bool update, bool given, Int iter, Int end_iter = 99) {
    const Int f = first ? -1 : 0, u = update ? -1 : 0, g = given ? -1 : 0, bounded = -1;
    AQSTEP(f, u, bounded, n, RVec(xv.data(), n), RVec(s.data(), n), RVec(r.data(), n), RVec(rp.data(), n),
           RVec(h.data(), n * n), rms, RVec(work.data(), 2 * n), g, prev, cutting, cuts, iter, end_iter, n,
           RVec(blo.data(), n), RVec(bhi.data(), n), ftot, status, rdv, ns, rmin, uref);
  }
};

TEST(SumRatesStep, FirstCallWithoutMatrixMovesByTheResidual) {
  Stepper st(2);
  st.r = {0.2, -0.1};
  st.step(true, false, false, 1);
  EXPECT_EQ(st.h, (std::vector<Real>{-1.0, 0.0, 0.0, -1.0}));
  EXPECT_EQ(st.xv, (std::vector<Real>{0.2, -0.1}));
  EXPECT_EQ(st.s, st.r);
  EXPECT_EQ(st.rp, st.r);
  EXPECT_NEAR(st.rms, std::sqrt((0.04 + 0.01) / 2.0), 1e-15);
}

// A rising residual is answered by cuts of 0.18 of the step, five at most; the step then
// recorded is the fraction actually taken.
TEST(SumRatesStep, RisingResidualIsCutBackFiveTimesAtMost) {
  Stepper st(1);
  st.xv = {1.0};
  st.s = {0.5};
  st.prev = 0.01;
  st.r = {1.0};
  st.step(false, false, true, 2);
  EXPECT_EQ(st.cutting, -1);
  for (int k = 0; k < 4; ++k) {
    st.step(false, false, true, 3);
    EXPECT_EQ(st.cuts, k + 2);
  }
  EXPECT_NEAR(st.xv[0], 1.0 - 5 * 0.18 * 0.5, 1e-12);  // a tenth of the step is left
  st.step(false, false, true, 3);
  EXPECT_EQ(st.cutting, 0);
  EXPECT_EQ(st.cuts, 0);
  EXPECT_NEAR(st.xv[0], 0.55, 1e-12);  // H = 0: no new step
}

// Where s'HR = -10 s's the damped update's denominator vanishes: the matrix stays as it was.
TEST(SumRatesStep, UpdateSkippedWhereItsDenominatorVanishes) {
  Stepper st(1);
  st.h = {-2.0};
  st.bhi = {1e30};
  st.s = {1.0};
  st.r = {5.0};  // s'HR = -10
  st.rp = {4.0};
  st.step(false, true, true, 2);
  EXPECT_EQ(st.h[0], -2.0);
  EXPECT_NEAR(st.s[0], 10.0 * 1.0, 1e-12);
}

// With a good inverse of a linear residual one step lands on the root; the update then keeps the
// secant condition H y = s.
TEST(SumRatesStep, ExactInverseLandsOnTheRoot) {
  Stepper st(2);
  // R(x) = J x - c with J = [[2, 1], [0, 3]]; H = -J^-1 so that s = -H R.
  auto resid = [](const std::vector<Real>& xv) {
    return std::vector<Real>{2 * xv[0] + xv[1] - 1.0, 3 * xv[1] - 2.0};
  };
  st.h = {0.5, 0.0, -1.0 / 6.0, 1.0 / 3.0};
  st.r = resid(st.xv);
  st.step(true, false, true, 1);
  st.r = resid(st.xv);
  EXPECT_NEAR(st.r[0], 0.0, 1e-12);
  EXPECT_NEAR(st.r[1], 0.0, 1e-12);
}

// A stage variable blocking at its upper bound widens it by 1.5 (up to 1/RMIN); at its lower
// bound narrows it by 0.6667 (down to RMIN); no room at all gives minus the position.
TEST(SumRatesStep, BoundsAdaptToTheBlockingStage) {
  Stepper st(2);
  st.h = {-1.0, 0.0, 0.0, -1.0};
  st.bhi = {1e3, 2.0};
  st.blo = {1e-3, 0.5};
  st.r = {0.0, 5.0};  // s = -H R = (0, 5): ln S(2) runs past ln 2
  st.step(true, false, true, 1);
  EXPECT_NEAR(st.xv[1], std::log(2.0), 1e-12);
  EXPECT_NEAR(st.bhi[1], 3.0, 1e-12);
  EXPECT_EQ(st.status, 0);
  Stepper lo(2);
  lo.h = {-1.0, 0.0, 0.0, -1.0};
  lo.blo = {1e-3, 1.0};
  lo.r = {0.0, -1.0};  // x(2) = ln 1 = 0 already: no room
  lo.step(true, false, true, 1);
  EXPECT_NEAR(lo.blo[1], 0.6667, 1e-12);
  EXPECT_EQ(lo.status, -2);
}


// ---- the equation system's helpers --------------------------------------------------------------

// Specification residuals in their order; a zero distillate specification is measured against
// the flow scale instead of dividing by zero.
TEST(SumRatesSpecifications, ResidualsInOrderAndZeroSpecificationMeasuredOnTheScale) {
  fresh_store();
  const Int nc = 2, n = 3;
  std::vector<Int> bas(7, 0), flags{1, 1, 0, 0, 0, 1, 0}, zeroi(n, 0), ids{1, 2};
  std::vector<Real> mole{0.0, 0.6, 0.0, 0.0, 0.5, 2.0, 0.0}, massvol(14, 0.0);
  std::vector<Real> x{0.8, 0.2, 0.5, 0.5, 0.1, 0.9}, y{0.9, 0.1, 0.6, 0.4, 0.2, 0.8};
  std::vector<Real> wl{0.1, 0.0, 0.0}, wv(n, 0.0), l{0.5, 1.0, 0.6}, v{0.3, 0.8, 0.7}, f(5, 0.0), zr(n, 0.0), comp(nc, 0.0);
  Int pos = 1;
  const Real scale = 2.0;
  FLBASQ(nc, n, bas.data(), mole.data(), massvol.data(), flags.data(), IVec(zeroi.data(), n), IVec(zeroi.data(), n),
         RVec(zr.data(), n), RVec(zr.data(), n), IVec(zeroi.data(), n), IVec(zeroi.data(), n), IVec(ids.data(), nc),
         RMat(x.data(), nc, n), RMat(y.data(), nc, n), RVec(wl.data(), n), RVec(wv.data(), n), RVec(l.data(), n),
         RVec(v.data(), n), RVec(f.data(), 5), pos, RVec(comp.data(), nc), scale);
  EXPECT_EQ(pos, 4);
  EXPECT_NEAR(f[1], 0.5 - 0.3 / 0.4, 1e-15);          // vapour fraction, not divided
  EXPECT_NEAR(f[2], (0.0 - 0.4) / scale, 1e-15);      // D = 0 given: against the scale
  EXPECT_NEAR(f[3], (2.0 - 0.5 / 0.4) / 2.0, 1e-15);  // RR
}

// v = 22: every energy balance an equation, no flow or ratio residual; v = 1: the end balances
// follow from the column targets; a VARY on a side draw takes that draw's residual over.
TEST(SumRatesSpecifications, FlagsFollowThePairCodeAndTheVaries) {
  fresh_store();
  const Int n = 4, a1 = 0, n1 = 3, nvary = 1;
  std::vector<Real> kb{2.0, 1.5, 1.0, 0.5}, l{1.0, 1.0, 1.0, 1.0}, v{0.5, 1.0, 1.0, 1.0}, s(n), slo(n), shi(n);
  std::vector<Int> eqn(n), ldraw{0, -1, 0, 0}, vdraw(n, 0), lspec(n), vspec(n), cool(n, 0), idx{2}, type{1}, sub{0}, act{1};
  Int m, nd, ob, pl, qv, rr, sb;
  const Real vf = 1.0, ft = 1.0, lt1 = 0.0;
  const Int subex = 0;
  for (Int v22 : {22, 1}) {
    BNDSQ(a1, n, n1, v22, nvary, IVec(idx.data(), 1), IVec(type.data(), 1), vf, RVec(kb.data(), n), RVec(l.data(), n),
          RVec(v.data(), n), RVec(s.data(), n), RVec(slo.data(), n), RVec(shi.data(), n), IVec(eqn.data(), n),
          IVec(ldraw.data(), n), IVec(vdraw.data(), n), m, nd, ob, pl, qv, rr, sb, IVec(lspec.data(), n),
          IVec(vspec.data(), n), IVec(cool.data(), n), ft, subex, lt1, IVec(sub.data(), 1), IVec(act.data(), 1));
    if (v22 == 22) {
      EXPECT_EQ(eqn, (std::vector<Int>{1, 1, 1, 1}));
      EXPECT_EQ(nd + ob + pl + qv + rr + sb, 0);
    } else {
      EXPECT_EQ(eqn, (std::vector<Int>{0, 1, 1, 0}));
      EXPECT_EQ(nd, 1);
      EXPECT_EQ(rr, 1);
    }
    EXPECT_EQ(lspec[1], -1);
    EXPECT_NEAR(s[1], 1.5, 1e-15);
    EXPECT_NEAR(s[0], 2.0 * 0.5 / 1.0, 1e-15);
    EXPECT_NEAR(slo[1], 0.001, 1e-15);
    EXPECT_NEAR(shi[1], 1000.0, 1e-12);
  }
}

// A partial condenser with vapour fraction 0.5 starts with as much liquid as vapour distillate.
TEST(SumRatesStart, PartialCondenserSplitsTheDistillate) {
  fresh_store();
  const Int n = 3, restart = 0, n1 = 2, w6 = 0, sumr = 0, v = 1;
  const Real vf = 0.5, d = 0.4, b = 0.6, rr = 2.0, ft = 1.0, lmin = 1e-5, vmin = 1e-5;
  std::vector<Real> l(n, 0.0), vt{0.2, 1.0, 1.0}, f{0.0, 1.0, 0.0}, wl(n, 0.0), wv(n, 0.0), kb{1.0, 1.0, 1.0};
  std::vector<Real> rl(n), rv(n), s(n);
  std::vector<Int> draws(n, 0);
  INIFLQ(restart, n, n1, w6, sumr, v, vf, d, b, rr, ft, lmin, vmin, RVec(l.data(), n), RVec(vt.data(), n),
         RVec(f.data(), n), IVec(draws.data(), n), IVec(draws.data(), n), RVec(wl.data(), n), RVec(wv.data(), n),
         RVec(kb.data(), n), RVec(rl.data(), n), RVec(rv.data(), n), RVec(s.data(), n));
  EXPECT_NEAR(wl[0], vt[0], 1e-15);
  EXPECT_NEAR(l[0], 1.0 - 0.2 - 0.2, 1e-15);
  EXPECT_NEAR(l[2], l[1] + 0.0 - vt[2], 1e-15);
  EXPECT_NEAR(s[0], kb[0] / l[0] * vt[0], 1e-15);
  EXPECT_NEAR(rl[0], 1.0 + wl[0] / l[0], 1e-15);
}

// An unknown on both of its bounds reports the lower one.
TEST(SumRatesBounds, UnknownOnBothBoundsReportsTheLower) {
  std::vector<Real> x{0.5, 1.0, 2.0}, lo{0.0, 1.0, 0.0}, hi{1.0, 1.0, 2.0};
  Int code = 7;
  const Int nstg = 1, n = 3;
  FNDEQL(nstg, n, RVec(x.data(), n), RVec(lo.data(), n), RVec(hi.data(), n), code);
  EXPECT_EQ(code, -2 - 3);
  lo[1] = 0.0;
  FNDEQL(nstg, n, RVec(x.data(), n), RVec(lo.data(), n), RVec(hi.data(), n), code);
  EXPECT_EQ(code, -2);
  hi[1] = 5.0;
  hi[2] = 5.0;
  FNDEQL(nstg, n, RVec(x.data(), n), RVec(lo.data(), n), RVec(hi.data(), n), code);
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace kdx
