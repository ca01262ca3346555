// Standard inner-loop component balance: a binary column with constant relative volatility and
// constant molal overflow, iterated with the stripping factors its base K-values imply, gives
// the McCabe-Thiele column: Fenske at (near) total reflux and a stage-by-stage construction at
// finite reflux. The key-component split is checked on its own.
#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/unit/insideout/harness.h"
#include "tests/support/param_name.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

// A binary column: total condenser (stage 1), stages 2..n with equilibrium, reboiler n;
// saturated-liquid feed on stage nf.
struct Binary {
  Int n, nc = 2, nf;
  Real alpha, f = 1.0, z, d, rr;
  IV ids{2}, nofeed, order{2}, split{2}, ldraw, vdraw;
  Mat feed{2, 1}, al, l, v, x, y, al0, p1, p2;
  IM ginv;
  Vec rl, rv, srel, s, kb, ftot{2}, fv, lt, vt, wl, wv, hf, q, a, b, tstar, cl, dl, cv, dv, u{2, 1.0}, t, dum;
  Int fail = 0;

  Binary(Int n_, Int nf_, Real alpha_, Real z_, Real d_, Real rr_, bool partial = false)
      : n(n_), nf(nf_), alpha(alpha_), z(z_), d(d_), rr(rr_), nofeed(n_, -1), ldraw(n_), vdraw(n_), al(2, n_),
        l(2, n_), v(2, n_), x(2, n_, 0.5), y(2, n_, 0.5), al0(2, n_), p1(2, n_), p2(2, n_), ginv(2, n_), rl(n_, 1.0),
        rv(n_, 1.0), srel(n_, 1.0), s(n_, 1.0), kb(n_, 1.0), fv(n_), lt(n_), vt(n_), wl(n_), wv(n_), hf(n_), q(n_),
        a(n_), b(n_, -3000), tstar(n_, 350), cl(n_), dl(n_), cv(n_), dv(n_), t(n_, 350), dum(n_) {
    ids(1) = 1;
    ids(2) = 2;
    order(1) = 1;  // lightest first
    order(2) = 2;
    nofeed(nf) = 0;
    feed(1, 1) = f * z;
    feed(2, 1) = f * (1 - z);
    ftot(1) = f * z;
    ftot(2) = f * (1 - z);
    fv(nf) = f;
    const Real bb = f - d, lr = rr * d, vr = lr + d;
    for (Int j = 1; j <= n; ++j) {
      al(1, j) = al0(1, j) = alpha;
      al(2, j) = al0(2, j) = 1.0;
      lt(j) = j < nf ? lr : lr + f;
      vt(j) = vr;
    }
    vt(1) = 0.0;
    lt(n) = bb;
    wl(1) = d;
    wl(n) = bb;
    ldraw(1) = -1;
    ldraw(n) = -1;  // the bottoms
    rl(1) = 1.0 + d / lr;
    s(1) = 0.0;  // no vapour leaves the condenser
    if (partial) {
      // Partial condenser: the distillate leaves stage 1 as vapour in equilibrium with the reflux.
      vt(1) = d;
      wl(1) = 0.0;
      ldraw(1) = 0;
      vdraw(1) = -1;
      rl(1) = 1.0;
      s(1) = d / lr;
    }
    UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;  // D + RR
    UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
    UU_KDXRC1.i(kdx::uurc1::OUTER) = 0;
    UU_KDXRC7.r(1) = 1e-6;
    UU_KDXRC7.r(6) = 1e-9;
    KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = f;
    KDXR_KDXRC8.set(3, true);  // rebuild S from SB and the profile; no continuation start
    KDXR_KDXRC6.r(kdx::kdxrc6::SB) = 1.0;     // the driver's start of SB
    Int nn = n, ncc = 2;
    CSTFLG(nn, ncc, wl.view(), wv.view(), ftot.view(), order.view(), split.view());
  }

  // The driver's part: stripping factors from the base K-values of the last balance.
  void update_profile() {
    Real m = 0;
    for (Int j = 2; j <= n; ++j) {
      s(j) = kb(j) * vt(j) / lt(j);
      m += std::log(s(j));
    }
    const Real sb = std::exp(m / static_cast<Real>(n - 1));
    for (Int j = 2; j <= n; ++j) srel(j) = s(j) / sb;
    KDXR_KDXRC6.r(kdx::kdxrc6::SB) = sb;
  }

  Real solve() {
    Real xd = -1;
    for (int it = 0; it < 400; ++it) {
      call();
      update_profile();
      const Real xdn = x(1, 1);
      if (std::fabs(xdn - xd) < 1e-13) break;
      xd = xdn;
    }
    return x(1, 1);
  }

  void call() {
    Int nn = n, ncc = 2, p = 2 * n, nfs = 1, strict = 0, ml = 1;
    Real tolil = 1e-6;
    CMBAL(nn, ncc, p, nfs, tolil, ids.view(), feed.view(), nofeed.view(), order.view(), split.view(), al.view(),
          ldraw.view(), vdraw.view(), rl.view(), rv.view(), srel.view(), s.view(), kb.view(), l.view(), v.view(),
          x.view(), y.view(), al0.view(), p1.view(), fv.view(), lt.view(), vt.view(), wl.view(), wv.view(),
          ftot.view(), hf.view(), q.view(), a.view(), b.view(), tstar.view(), cl.view(), dl.view(), cv.view(),
          dv.view(), u.view(), t.view(), dum.view(), strict, fail, dum.view(), ml, p2.view(), ginv.view(),
          DMS_PLEX);
  }
};

// McCabe-Thiele by shooting on the distillate composition: step down from the top along the
// equilibrium curve and the operating lines; the bottom must meet the overall balance.
Real mccabe_thiele_xd(Int n, Int nf, Real alpha, Real f, Real z, Real d, Real rr, bool partial = false) {
  const Real bb = f - d, l = rr * d, vv = l + d, ls = l + f;
  auto miss = [&](Real xd) {
    const Real xb = (f * z - d * xd) / bb;
    Real yv = xd, xl = 0;
    for (Int j = partial ? 1 : 2; j <= n; ++j) {
      xl = yv / (alpha - (alpha - 1) * yv);
      if (j == n) break;
      yv = j < nf ? (l * xl + d * xd) / vv : (ls * xl - bb * xb) / vv;
    }
    return xl - xb;
  };
  // Above the root the stepping leaves the diagram; bracket the first sign change from below.
  Real lo = f * z - bb > 0 ? (f * z - bb) / d : 1e-12, top = std::min(1.0, f * z / d), hi = top;
  for (int k = 1; k <= 4000; ++k) {
    const Real xk = lo + (top - lo) * k / 4000.0;
    if (miss(xk) > 0) {
      hi = xk;
      break;
    }
    lo = xk;
  }
  for (int k = 0; k < 200; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (miss(mid) > 0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(Cmbal, NearTotalRefluxFollowsFenske) {
  fresh_store();
  const Real alpha = 1.6;
  Binary col(10, 5, alpha, 0.5, 0.5, 1e6);
  const Real xd = col.solve();
  EXPECT_EQ(col.fail, 0);
  // Nine equilibrium stages below the total condenser; the symmetric split puts xB = 1 - xD.
  const Real r = std::pow(alpha, 4.5);
  EXPECT_NEAR(xd, r / (1 + r), 1e-5);
  EXPECT_NEAR(col.x(1, 10), 1 - xd, 1e-5);
}

// A partial condenser: the top-factor loop adjusts S(1) until the reflux matches L(1), and the
// column is McCabe-Thiele's with the condenser as its first equilibrium stage.
TEST(Cmbal, PartialCondenserTopFactorLoop) {
  fresh_store();
  Binary col(10, 5, 2.0, 0.5, 0.4, 2.5, true);
  UU_KDXRC7.r(6) = 1e-6;
  Real xd = -1;
  for (int it = 0; it < 400; ++it) {
    col.call();
    ASSERT_EQ(col.fail, 0) << "pass " << it;
    col.update_profile();
    Real yd = col.v(1, 1) / (col.v(1, 1) + col.v(2, 1));
    if (std::fabs(yd - xd) < 1e-12) break;
    xd = yd;
  }
  EXPECT_NEAR(xd, mccabe_thiele_xd(10, 5, 2.0, 1.0, 0.5, 0.4, 2.5, true), 1e-5);
  Real l1 = 0;
  for (Int i = 1; i <= 2; ++i) l1 += col.l(i, 1);
  EXPECT_NEAR(l1, col.lt(1), 1e-6 * col.lt(1));
  EXPECT_GT(col.s(1), 0.0);
}

// The whole inner loop: component balance and energy balance in turn, with a constant latent
// heat, settle on the McCabe-Thiele column with constant molal overflow.
TEST(InnerLoop, ComponentAndEnergyBalancesSettleOnMcCabeThiele) {
  fresh_store();
  const Real lambda = 3.0e7, d = 0.45, rr = 2.5;
  Binary col(12, 6, 1.8, 0.5, d, rr);
  col.hf(6) = -lambda;
  for (Int j = 1; j <= 12; ++j) col.cl(j) = -lambda;
  auto& sp = KDXR_KDXRC4;
  for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
  sp.r(kdx::kdxrc4::RDV) = 0.0;
  sp.r(kdx::kdxrc4::RR) = rr;
  sp.r(kdx::kdxrc4::L1) = rr * d;
  sp.r(kdx::kdxrc4::D) = d;
  KDXR_KDXRC5.r(kdx::kdxrc5::FH) = 1.0;
  KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = -lambda;
  KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-8;
  KDXR_KDXRC6.r(kdx::kdxrc6::SBSAVE) = 1.0;
  UU_KDXRC1.i(kdx::uurc1::INNER) = 5;
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 1;
  UU_KDXRC7.r(6) = 1e-8;
  const Int n = 12;
  Vec kbv(n), av(n), bv(n), tv(n), lns(n), lnsrel(n), lref(n), vref(n), llo(n), vlo(n), lup(n), one(1);
  IV uidx(n);
  Int floorflag = 0, bound = 0, stepb = 0, nn = n, nc = 2, nfc = 1;
  std::vector<Real> prev = col.s.d;
  int passes = 0;
  for (passes = 1; passes <= 100; ++passes) {
    col.call();
    ASSERT_EQ(col.fail, 0) << "pass " << passes;
    EMBAL(nn, nc, nfc, col.ids.view(), col.fv.view(), col.feed.view(), col.nofeed.view(), col.ftot.view(),
          col.hf.view(), col.q.view(), col.wl.view(), col.wv.view(), col.ldraw.view(), col.vdraw.view(),
          col.kb.view(), col.a.view(), col.b.view(), kbv.view(), av.view(), bv.view(), col.tstar.view(),
          col.cl.view(), col.dl.view(), col.cv.view(), col.dv.view(), col.u.view(), col.x.view(), col.y.view(),
          col.t.view(), tv.view(), col.dum.view(), col.lt.view(), col.vt.view(), col.rl.view(), col.rv.view(),
          col.s.view(), lns.view(), col.srel.view(), lnsrel.view(), floorflag, bound, lref.view(), vref.view(),
          llo.view(), vlo.view(), lup.view(), uidx.view(), one.view(), one.view(), one.view(), one.view(), stepb,
          DMS_PLEX);
    ASSERT_EQ(floorflag, 0);
    Real dmax = 0;
    for (Int j = 2; j <= n; ++j)
      dmax = std::max(dmax, std::fabs(std::log(col.s(j) / prev[static_cast<size_t>(j - 1)])));
    prev = col.s.d;
    if (dmax < 1e-9) break;
  }
  EXPECT_LT(passes, 100);
  EXPECT_NEAR(col.x(1, 1), mccabe_thiele_xd(n, 6, 1.8, 1.0, 0.5, d, rr), 1e-6);
  for (Int j = 2; j < n; ++j) EXPECT_NEAR(col.lt(j), j < 6 ? rr * d : rr * d + 1.0, 1e-9) << "stage " << j;
  for (Int j = 2; j <= n; ++j) EXPECT_NEAR(col.vt(j), (rr + 1) * d, 1e-9) << "stage " << j;
}

struct FiniteCase {
  Int n, nf;
  Real alpha, z, d, rr;
};

class CmbalFinite : public ::testing::TestWithParam<FiniteCase> {};

TEST_P(CmbalFinite, MatchesMcCabeThiele) {
  fresh_store();
  const auto c = GetParam();
  Binary col(c.n, c.nf, c.alpha, c.z, c.d, c.rr);
  const Real xd = col.solve();
  EXPECT_EQ(col.fail, 0);
  EXPECT_NEAR(xd, mccabe_thiele_xd(c.n, c.nf, c.alpha, 1.0, c.z, c.d, c.rr), 1e-7);
  // The products add up to the specified rates.
  Real dsum = 0, bsum = 0;
  for (Int i = 1; i <= 2; ++i) {
    dsum += (col.rl(1) - 1) * col.l(i, 1);
    bsum += col.l(i, c.n);
  }
  EXPECT_NEAR(bsum, 1.0 - c.d, 1e-7);
  EXPECT_NEAR(dsum, c.d, 1e-7);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), 1);  // scratch position restored
}

INSTANTIATE_TEST_SUITE_P(Columns, CmbalFinite,
                         ::testing::Values(FiniteCase{10, 5, 2.0, 0.5, 0.5, 2.0},
                                           FiniteCase{15, 9, 1.5, 0.4, 0.35, 4.0},
                                           FiniteCase{8, 3, 3.0, 0.6, 0.55, 1.2}),
                         kdx::test::named_by([](const FiniteCase& c) {
                           return std::to_string(c.n) + " stages feed " + std::to_string(c.nf) + " alpha " +
                                  kdx::test::decimal(c.alpha) + " RR " + kdx::test::decimal(c.rr);
                         }));

// Reflux and boil-up ratios given (no product rate): the energy-balance step inside each pass
// fixes D and B. With constant molal overflow and a saturated-liquid feed the vapour is the same
// above and below the feed, (RR + 1) D = BR B, so D = BR F / (RR + 1 + BR).
TEST(Cmbal, RatioSpecificationsTakeTheProductsFromTheEnergyBalance) {
  fresh_store();
  const Real rr = 2.5, br = 3.0, lambda = 3.0e7;
  Binary col(12, 6, 2.2, 0.45, 0.5, rr);
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 14;  // RR + BR
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 9;
  auto& sp = KDXR_KDXRC4;
  for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
  sp.r(kdx::kdxrc4::RDV) = 0.0;
  sp.r(kdx::kdxrc4::RR) = rr;
  sp.r(kdx::kdxrc4::BR) = br;
  KDXR_KDXRC5.r(kdx::kdxrc5::FH) = 1.0;
  KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = -lambda;
  col.hf(col.nf) = -lambda;
  for (Int j = 1; j <= col.n; ++j) col.cl(j) = -lambda;
  for (int k = 1; k <= 6; ++k) {
    KDXR_KDXC14.r(k) = 1e-9;
    KDXR_KDXC14.r(k + 6) = 1e9;
  }
  col.solve();
  EXPECT_EQ(col.fail, 0);
  const Real d = br / (rr + 1 + br);
  EXPECT_NEAR(sp.r(kdx::kdxrc4::D), d, 1e-10);
  EXPECT_NEAR(sp.r(kdx::kdxrc4::B), 1 - d, 1e-10);
  EXPECT_NEAR(KDXR_KDXRC6.r(kdx::kdxrc6::WBTOT), 1 - d, 1e-10);  // the split target follows
  Real bsum = 0;
  for (Int i = 1; i <= 2; ++i) bsum += col.l(i, col.n);
  EXPECT_NEAR(bsum, 1 - d, 1e-7);
  EXPECT_NEAR(col.vt(2), (rr + 1) * d, 1e-10);
  EXPECT_NEAR(col.q(1), -lambda * (rr + 1) * d, 1e-3);
}

// NONIDEAL: with the continuation start on, the component balance runs the path to the local
// liquid model on every call; the volatilities it returns carry the activity factors of the
// final liquid, and the converged column is in equilibrium with them.
TEST(Cmbal, LocalLiquidModelThroughTheContinuation) {
  fresh_store();
  Binary col(10, 5, 2.0, 0.5, 0.5, 2.0);
  KDXR_KDXRC8.set(3, false);
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 5;  // later outside pass: no corrector pre-pass
  UU_KDXRC7.r(7) = 0.1;
  UU_KDXRC7.r(8) = 1e-9;
  for (Int j = 1; j <= col.n; ++j) {
    col.p1(1, j) = 0.4;  // Margules
    col.p1(2, j) = 0.4;
  }
  // A start from the ideal column.
  KDXR_KDXRC8.set(3, true);
  col.solve();
  KDXR_KDXRC8.set(3, false);
  for (int it = 0; it < 60; ++it) {
    col.call();
    ASSERT_EQ(col.fail, 0) << "pass " << it;
    col.update_profile();
    col.s(1) = 0.0;
  }
  for (Int j = 2; j <= col.n; ++j)
    for (Int i = 1; i <= 2; ++i) {
      const Real x = col.x(i, j);
      const Real g = std::exp(0.4 * (1 - x) * (1 - x));
      EXPECT_NEAR(col.al(i, j), col.al0(i, j) * g, 1e-4) << i << "," << j;
    }
  Real bsum = 0;
  for (Int i = 1; i <= 2; ++i) bsum += col.l(i, col.n);
  EXPECT_NEAR(bsum, 0.5, 1e-6);
}

// A lower-half product above the total feed cannot be met: the bracket collapses, the call ends
// as failed with its history line, and the outputs stay finite.
TEST(Cmbal, ImpossibleSplitFailsWithItsMessage) {
  fresh_store();
  rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  ZMTH_KDXRC3.i(1) = 5;
  Binary col(8, 4, 2.0, 0.5, 0.5, 2.0);
  col.wl(8) = 1.5;  // more bottoms than feed
  Int n = 8, nc = 2;
  CSTFLG(n, nc, col.wl.view(), col.wv.view(), col.ftot.view(), col.order.view(), col.split.view());
  col.call();
  EXPECT_EQ(col.fail, 1);
  for (Real v : col.x.d) EXPECT_TRUE(std::isfinite(v));
  for (Real v : col.kb.d) EXPECT_TRUE(std::isfinite(v));
  bool said = false;
  for (const auto& line : rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY)))
    if (line.find("CMBAL ITERATIONS FAILED TO CONVERGE") != std::string::npos) said = true;
  EXPECT_TRUE(said);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), 1);
  rt::close(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
}

struct SplitCase {
  const char* name;
  std::vector<Real> ftot;
  Real wbtot;
  std::vector<Int> flags;
  Real top, bottom;
};

class Cstflg : public ::testing::TestWithParam<SplitCase> {};

// Components taken heaviest first fill the lower-half products; the first that overflows is
// split in the ratio of what is left.
TEST_P(Cstflg, Split) {
  fresh_store();
  const auto c = GetParam();
  const Int nc = static_cast<Int>(c.ftot.size()), n = 4;
  Vec wl(n), wv(n), ft(nc);
  IV order(nc), split(nc);
  for (Int i = 1; i <= nc; ++i) {
    ft(i) = c.ftot[static_cast<size_t>(i - 1)];
    order(i) = i;
  }
  wl(4) = 0.75 * c.wbtot;
  wv(3) = 0.25 * c.wbtot;
  wl(2) = 5.0;  // upper half: not counted
  KDXR_KDXRC6.r(kdx::kdxrc6::TOPSHARE) = -1;
  KDXR_KDXRC6.r(kdx::kdxrc6::BOTSHARE) = -1;
  CSTFLG(n, nc, wl.view(), wv.view(), ft.view(), order.view(), split.view());
  EXPECT_EQ(split.d, c.flags) << c.name;
  EXPECT_DOUBLE_EQ(KDXR_KDXRC6.r(kdx::kdxrc6::WBTOT), c.wbtot);
  EXPECT_NEAR(KDXR_KDXRC6.r(kdx::kdxrc6::TOPSHARE), c.top, 1e-15);
  EXPECT_NEAR(KDXR_KDXRC6.r(kdx::kdxrc6::BOTSHARE), c.bottom, 1e-15);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::NHALF), 2);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::NHALF1), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cstflg,
    ::testing::Values(SplitCase{"split", {1.0, 1.0, 1.0}, 1.5, {-1, 0, 1}, 0.5, 0.5},
                      SplitCase{"exact fit", {1.0, 1.0, 1.0}, 2.0, {-1, 1, 1}, 1.0, 0.0},
                      SplitCase{"all fit", {1.0, 1.0}, 3.0, {1, 1}, -1, -1},
                      SplitCase{"zero total", {1.0, 2.0, 0.0}, 0.0, {-1, -1, 1}, 1.0, 0.0}),
    kdx::test::named_by([](const SplitCase& c) { return std::string(c.name); }));

}  // namespace
