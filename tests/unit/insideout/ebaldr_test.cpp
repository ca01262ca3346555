// The energy balance of the Newton drivers on the constant-molal-overflow column: without solids
// it is the standard energy balance on the arrays the driver work records locate; with solids in
// the distillate the balance runs on the fluid distillate alone (the vapour falls with it) and
// the specifications and totals are the caller's again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/words.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/unit/insideout/harness.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

constexpr Real kLambda = 3.0e7;  // J/kmol

// A binary column of n stages with one saturated-liquid feed of 1 kmol/s; D = 0.5, RR = 2.
struct Column {
  Int n, nc = 2, fs;
  std::vector<Int> ids, nofeed, ldraw, vdraw;
  std::vector<Real> f, feed, ftot, hf, q, wl, wv, tstar, x, y, t, tv, a18, l, v, rl, rv, tu, cu, ua;
  std::vector<Real> ssflow, sflow, scomp;
  std::vector<Int> ncsub;
  Int floorflag = 0, bound = 0, stepb = 0;
  Int next = 100000;  // model arrays high in the real work area, clear of the scratch region

  Int place(const std::vector<Real>& v) {
    const Int at = next;
    for (size_t k = 0; k < v.size(); ++k)
      DMS_PLEX[DMS_WORK.i(kdx::dmsw::RAREA) + at + static_cast<Int>(k) - 2].r =
          v[k];
    next += static_cast<Int>(v.size()) + 8;
    return at;
  }

  Column(Int n_, Int fs_) : n(n_), fs(fs_) {
    const size_t s = static_cast<size_t>(n);
    ids = {1, 2, 3}, nofeed.assign(s, -1), ldraw.assign(s, 0), vdraw.assign(s, 0);
    f.assign(s, 0.0), feed = {0.5, 0.5}, ftot = {0.5, 0.5}, hf.assign(s, 0.0), q.assign(s, 0.0);
    wl.assign(s, 0.0), wv.assign(s, 0.0), tstar.assign(s, 350.0), x.assign(2 * s, 0.0), y = x;
    t.assign(s, 300.0), tv.assign(s, 0.0), a18.assign(s, 0.0), l.assign(s, 0.0), v.assign(s, 0.0);
    rl.assign(s, 1.0), rv.assign(s, 1.0), tu.assign(s, 0.0), cu = tu, ua = tu;
    nofeed[fs - 1] = 0, f[fs - 1] = 1.0, hf[fs - 1] = -kLambda;
    std::vector<Real> kb(s), b(s, -3000.0), cl(s, -kLambda), zero(s, 0.0);
    for (Int j = 1; j <= n; ++j) {
      const Real tj = 340.0 + 3.0 * static_cast<Real>(j);
      kb[j - 1] = std::exp(b[j - 1] * (1.0 / tj - 1.0 / 350.0));
      x[2 * (j - 1)] = 0.9 - 0.08 * static_cast<Real>(j), x[2 * (j - 1) + 1] = 1.0 - x[2 * (j - 1)];
      y[2 * (j - 1)] = x[2 * (j - 1)] + 0.05, y[2 * (j - 1) + 1] = 1.0 - y[2 * (j - 1)];
      l[j - 1] = j < fs ? 1.1 : 1.9, v[j - 1] = 1.45;
    }
    v[0] = 0.0, l[s - 1] = 0.5, wl[0] = 0.5, wl[s - 1] = 0.5, ldraw[0] = -1;
    // The simple models and bounds where the driver work records point.
    KDXR_WUDL03.i(kdx::wudl03::KB) = place(kb),
    KDXR_WUDL03.i(kdx::wudl03::A) = place(zero),
    KDXR_WUDL03.i(kdx::wudl03::B) = place(b);
    KDXR_WUDL03.i(93) = place(kb), KDXR_WUDL03.i(91) = place(zero), KDXR_WUDL03.i(92) = place(b);
    KDXR_WUDL03.i(kdx::wudl03::HLA) = place(cl), KDXR_WUDL03.i(kdx::wudl03::HLB) = place(zero);
    KDXR_WUDL03.i(kdx::wudl03::HVA) = place(zero), KDXR_WUDL03.i(kdx::wudl03::HVB) = place(zero);
    KDXR_RDWORK.i(rdwork::WDEP) = place({1.0, 1.0});
    for (int w : {53, 9, 10, 11, 84, 85, 86, 87, 89}) KDXR_WUDL03.i(w) = place(zero);
    KDXR_RDCOOL.i(3) = place(zero);
    TPSR_RD3X1.i(kdx::rd3x1::NC) = nc, TPSR_RD3X1.i(kdx::rd3x1::NSTG) = n, KDXR_KDXC32.i(4) = 1;
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    sp.r(kdx::kdxrc4::RDV) = 0.0, sp.r(kdx::kdxrc4::RR) = 2.0, sp.r(kdx::kdxrc4::L1) = 1.0, sp.r(kdx::kdxrc4::D) = 0.5;
    UU_KDXRC1.i(kdx::uurc1::PAIR) = 1, UU_KDXRC1.i(kdx::uurc1::CLASS) = 1, UU_KDXRC1.i(kdx::uurc1::OUTER) = -1;
    KDXR_KDXRC5.r(kdx::kdxrc5::FH) = 1.0,
    KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 1.0,
    KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = -kLambda;
    KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = 1e-6, KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-6;
  }
  // One solid substream carrying the solids of stage 1.
  void solids(Real s1) {
    const size_t s = static_cast<size_t>(n);
    KDXR_RDNSLD.i(kdx::words::NSOLID) = 1,
    KDXR_RDNSLD.i(kdx::words::NGROUP) = 1,
    KDXR_RDNSLD.i(kdx::words::NGROUPD) = 2;
    ssflow.assign(2 * s, 0.0), ssflow[0] = ssflow[1] = s1;
    sflow.assign(s, -1.0), scomp.assign(s, 1.0), ncsub = {1};
  }
  void run() {
    Real* ss = ssflow.empty() ? nullptr : ssflow.data();
    EBALDR(ids.data(), f.data(), feed.data(), ftot.data(), nofeed.data(), hf.data(), q.data(), wl.data(), wv.data(),
           ldraw.data(), vdraw.data(), tstar.data(), x.data(), y.data(), scomp.empty() ? nullptr : scomp.data(),
           t.data(), tv.data(), a18.data(), l.data(), v.data(), ss, sflow.empty() ? nullptr : sflow.data(), rl.data(),
           rv.data(), tu.data(), cu.data(), ua.data(), ncsub.empty() ? nullptr : ncsub.data(), nullptr, &DMS_PLEX[0].i,
           &DMS_PLEX[0].r, floorflag, bound, stepb);
  }
};

TEST(Ebaldr, WithoutSolidsItIsTheStandardBalanceOnTheDriverArrays) {
  fresh_store();
  Column c(8, 4);
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  for (Int j = 1; j <= 7; ++j) EXPECT_NEAR(c.l[j - 1], j < 4 ? 1.0 : 2.0, 1e-12) << "stage " << j;
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.v[j - 1], 1.5, 1e-12) << "stage " << j;
  EXPECT_NEAR(c.q[0], -kLambda * 1.5, 1e-6);
  EXPECT_NEAR(c.q[7], kLambda * 1.5, 1e-6);
}

// Every component's ideal-gas enthalpy the same at every temperature: a feed's ideal-gas part
// then enters the energy balance of the stage it feeds, and no other.
constexpr Real kEbaldrIdealGas = 1.0e7;  // J/kmol
void ebaldr_flat_ideal_gas(Real, Int n, const Int*, Real* h) {
  for (Int i = 0; i < n; ++i) h[i] = kEbaldrIdealGas;
}

// The set-up keeps the component feeds compact, one column per fed stage; the Newton path of the
// energy balance reads them by stage. The column's flows and duties are those of the inside-out
// path, whatever the words that follow the compact matrix hold: read as the feeds of the other
// stages, their ideal-gas enthalpy would move every stage's vapour and both end duties.
TEST(Ebaldr, OnTheNewtonPathTheCompactFeedsAreSpreadOverTheStages) {
  fresh_store();
  insideout::set_ideal_gas_source(&ebaldr_flat_ideal_gas);
  Column c(8, 4);
  c.hf[c.fs - 1] = kEbaldrIdealGas - kLambda;  // saturated liquid: ideal gas less the latent heat
  KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = c.hf[c.fs - 1];
  c.feed.assign(static_cast<size_t>(2 * c.n), 0.7);  // the words beyond the one fed column
  c.feed[0] = c.feed[1] = 0.5;
  KDXR_RDREA1.set(words::LNEWTN, true);
  c.run();
  KDXR_RDREA1.set(words::LNEWTN, false);
  insideout::set_ideal_gas_source(&zero_ideal_gas);
  ASSERT_EQ(c.floorflag, 0);
  for (Int j = 1; j <= 7; ++j) EXPECT_NEAR(c.l[j - 1], j < 4 ? 1.0 : 2.0, 1e-12) << "stage " << j;
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.v[j - 1], 1.5, 1e-12) << "stage " << j;
  EXPECT_NEAR(c.q[0], -kLambda * 1.5, 1e-6);
  EXPECT_NEAR(c.q[7], kLambda * 1.5, 1e-6);
}

TEST(Ebaldr, SolidsInTheDistillateLeaveTheBalanceToTheFluidAndComeBackAfterIt) {
  fresh_store();
  Column c(8, 4);
  c.rl[0] = 1.5;  // reflux ratio 2: half the top liquid leaves
  c.solids(0.2);
  const Real rc3 = KDXR_KDXRC5.r(kdx::kdxrc5::FH),
             rc4 = KDXR_KDXRC5.r(kdx::kdxrc5::FTOT),
             rc5 = KDXR_KDXRC5.r(kdx::kdxrc5::HTOT);
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  // The fluid distillate is 0.5 - 0.2 (1.5 - 1) = 0.4: the vapour is the reflux (1) plus that
  // throughout; without the solids taken out it would be 1.5.
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.v[j - 1], 1.4, 1e-12) << "stage " << j;
  for (Int j = 1; j <= 3; ++j) EXPECT_NEAR(c.l[j - 1], 1.0, 1e-12) << "stage " << j;
  EXPECT_NEAR(c.sflow[0], 0.2, 1e-15);
  EXPECT_EQ(c.sflow[1], 0.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 0.5);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FH), rc3);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), rc4);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::HTOT), rc5);
}

TEST(Ebaldr, LiquidDistillateWithoutADrawKeepsTheTopLiquidFinite) {
  fresh_store();
  Column c(8, 4);
  c.solids(0.2);  // the top stage's draw factor is 1: nothing to divide by
  c.run();
  for (Int j = 1; j <= 8; ++j) {
    EXPECT_TRUE(std::isfinite(c.l[j - 1])) << j;
    EXPECT_TRUE(std::isfinite(c.v[j - 1])) << j;
  }
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 0.5);
}

}  // namespace
