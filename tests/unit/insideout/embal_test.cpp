// Standard inner-loop energy balance: constant molal overflow from a constant latent heat,
// stage temperatures from the base K-value model, and the guards of the temperature inversion.
#include <gtest/gtest.h>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/unit/insideout/harness.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

constexpr Real kEmbalLambda = 3.0e7;  // J/kmol

// A binary column of n stages with one saturated-liquid feed; every argument of EMBAL owned.
struct EnergyColumn {
  Int n, nc = 2, nfcol = 1, feedstage;
  IV ids, nofeed, ldraw, vdraw, uidx;
  Vec f, ftot, hf, q, wl, wv, kb, a, b, kbv, av, bv, tstar, cl, dl, cv, dv, u, t, tv, a31, l, v, rl, rv, s, lns,
      srel, lnsrel, lref, vref, llo, vlo, lup, tu, cu, ua, wu;
  Mat feed, x, y;
  Int floorflag = 0, bound = 0, stepb = 0;
  std::vector<Real> ttrue;

  EnergyColumn(Int n_, Int fs)
      : n(n_), feedstage(fs), ids(2), nofeed(n_, -1), ldraw(n_), vdraw(n_), uidx(n_), f(n_), ftot(2), hf(n_),
        q(n_), wl(n_), wv(n_), kb(n_), a(n_), b(n_, -3000.0), kbv(n_), av(n_), bv(n_), tstar(n_, 350.0),
        cl(n_, -kEmbalLambda), dl(n_), cv(n_), dv(n_), u(2, 1.0), t(n_, 300.0), tv(n_), a31(n_), l(n_), v(n_),
        rl(n_, 1.0), rv(n_, 1.0), s(n_), lns(n_), srel(n_), lnsrel(n_), lref(n_), vref(n_), llo(n_), vlo(n_),
        lup(n_), tu(1), cu(1), ua(1), wu(1), feed(2, 1), x(2, n_), y(2, n_) {
    ids(1) = 1;
    ids(2) = 2;
    nofeed(fs) = 0;
    feed(1, 1) = 0.5;
    feed(2, 1) = 0.5;
    f(fs) = 1.0;
    ftot(1) = ftot(2) = 0.5;
    hf(fs) = -kEmbalLambda;  // saturated liquid
    for (Int j = 1; j <= n; ++j) {
      const Real tj = 340.0 + 3.0 * static_cast<Real>(j);
      ttrue.push_back(tj);
      kb(j) = std::exp(b(j) * (1.0 / tj - 1.0 / tstar(j)));
      x(1, j) = 0.9 - 0.08 * static_cast<Real>(j);
      x(2, j) = 1.0 - x(1, j);
      y(1, j) = x(1, j) + 0.05;
      y(2, j) = 1.0 - y(1, j);
      l(j) = j < fs ? 1.1 : 1.9;
      v(j) = 1.45;
    }
    v(1) = 0.0;
    l(n) = 0.5;
    wl(1) = 0.5;
    wl(n) = 0.5;
    ldraw(1) = -1;
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    sp.r(kdx::kdxrc4::RDV) = 0.0;  // total condenser
    sp.r(kdx::kdxrc4::RR) = 2.0;
    sp.r(kdx::kdxrc4::L1) = 1.0;
    sp.r(kdx::kdxrc4::D) = 0.5;
    UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;
    UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
    UU_KDXRC1.i(kdx::uurc1::OUTER) = -1;
    KDXR_KDXRC5.r(kdx::kdxrc5::FH) = 1.0;
    KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 1.0;
    KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = -kEmbalLambda;
    KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = 1e-6;
    KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-6;
  }
  void run() {
    EMBAL(n, nc, nfcol, ids.view(), f.view(), feed.view(), nofeed.view(), ftot.view(), hf.view(), q.view(),
          wl.view(), wv.view(), ldraw.view(), vdraw.view(), kb.view(), a.view(), b.view(), kbv.view(), av.view(),
          bv.view(), tstar.view(), cl.view(), dl.view(), cv.view(), dv.view(), u.view(), x.view(), y.view(),
          t.view(), tv.view(), a31.view(), l.view(), v.view(), rl.view(), rv.view(), s.view(), lns.view(),
          srel.view(), lnsrel.view(), floorflag, bound, lref.view(), vref.view(), llo.view(), vlo.view(),
          lup.view(), uidx.view(), tu.view(), cu.view(), ua.view(), wu.view(), stepb, DMS_PLEX);
  }
};

// Constant latent heat, no sensible heat: the liquid steps up by the feed at the feed stage and
// is constant elsewhere; the vapour is (RR + 1) D throughout; the condenser removes and the
// reboiler supplies lambda per mole of vapour.
TEST(Embal, ConstantLatentHeatGivesConstantMolalOverflow) {
  fresh_store();
  EnergyColumn c(8, 4);
  c.uidx(3) = 1;  // an exchanger without flow: no duty
  c.q(3) = 5.0e6;
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  EXPECT_EQ(c.bound, 0);
  for (Int j = 1; j <= 7; ++j) EXPECT_NEAR(c.l(j), j < 4 ? 1.0 : 2.0, 1e-12) << "stage " << j;
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.v(j), 1.5, 1e-12) << "stage " << j;
  EXPECT_NEAR(c.l(8), 0.5, 1e-12);
  EXPECT_NEAR(c.q(1), -kEmbalLambda * 1.5, 1e-6);
  EXPECT_NEAR(c.q(8), kEmbalLambda * 1.5, 1e-6);
  EXPECT_EQ(c.q(3), 0.0);
  EXPECT_NEAR(KDXR_KDXRC5.r(kdx::kdxrc5::HTOT), -kEmbalLambda, 1e-6);
}

// Temperatures invert the base K-value model; stripping factors and their geometric mean follow.
TEST(Embal, TemperaturesAndStrippingFactors) {
  fresh_store();
  EnergyColumn c(8, 4);
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  Real mean = 0;
  for (Int j = 1; j <= 8; ++j) {
    EXPECT_NEAR(c.t(j), c.ttrue[static_cast<size_t>(j - 1)], 1e-9) << "stage " << j;
    if (j >= 2) {
      EXPECT_NEAR(c.s(j), c.kb(j) * c.v(j) / c.l(j), 1e-14 * c.s(j));
      mean += std::log(c.s(j)) / 7.0;
    }
  }
  EXPECT_EQ(c.s(1), 0.0);  // total condenser
  EXPECT_EQ(c.lns(1), 0.0);
  EXPECT_NEAR(KDXR_KDXRC6.r(kdx::kdxrc6::SB), std::exp(mean), 1e-12);
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.srel(j) * KDXR_KDXRC6.r(kdx::kdxrc6::SB), c.s(j), 1e-12);
  // First outside pass: the reference flows are kept.
  EXPECT_EQ(c.lref(5), c.l(5));
  EXPECT_NEAR(KDXR_KDXC14.r(17), 1.0, 1e-12);
}

// Beyond twice the reference temperature the model continues along its tangent.
TEST(Embal, TangentBranchBeyondTwiceTheReference) {
  fresh_store();
  const Real a = 0.3, b = -2500.0, ts = 200.0, t = 520.0;
  const Real kb = std::exp(a - b * t / (4 * ts * ts));
  Real out = 0;
  ASSERT_TRUE(insideout::simple_temperature(kb, a, b, ts, 500.0, true, out));
  EXPECT_NEAR(out, t, 1e-9);
  ASSERT_TRUE(insideout::simple_temperature(kb, a, b, ts, 100.0, true, out));
  EXPECT_NEAR(out, 350.0, 1e-12);  // at most 250 above the previous value
}

// The base K-value model, hyperbolic in T up to 2 T* and its tangent beyond, is monotone in T for
// either sign of its slope, so every temperature is the one its K-value gives back: a K that
// rises with temperature (B < 0) and one that falls (B > 0, a stage full of a gas above its
// critical point) alike, on both branches. A falling K between T* and 2 T* once took the tangent
// and gave temperatures below absolute zero.
TEST(Embal, BaseKTemperatureInvertsTheModelForEitherSlope) {
  const Real a = 0.3, ts = 320.0;
  for (Real b : {-2500.0, 1500.0})
    for (Real t : {150.0, 300.0, 500.0, 639.0, 641.0, 900.0, 1500.0}) {
      const Real lnk = t <= 2 * ts ? a + b * (1 / t - 1 / ts) : a - b / (4 * ts) - (t - ts) * b / (4 * ts * ts);
      EXPECT_NEAR(insideout::base_k_temperature(lnk, a, b, ts), t, 1e-9 * t) << "B " << b << " T " << t;
    }
}

// A stage whose base K-value model has no temperature slope cannot give a temperature: the call
// ends with the failure value of the floor flag and a message, and no temperature becomes NaN.
TEST(Embal, ZeroSlopeEndsTheCallWithAStatus) {
  fresh_store();
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
  EnergyColumn c(8, 4);
  c.b(3) = 0.0;
  c.run();
  EXPECT_EQ(c.floorflag, -1);
  EXPECT_EQ(c.t(3), 300.0);
  for (Int j = 1; j <= 8; ++j) {
    EXPECT_TRUE(std::isfinite(c.t(j)));
    EXPECT_TRUE(std::isfinite(c.l(j)));
  }
  ASSERT_FALSE(dms::messages().empty());
  EXPECT_EQ(dms::messages().back().routine.substr(0, 5), "EMBAL");
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::SCRATCH), 1);  // scratch position restored
}

// A stage whose vapour from below carries no enthalpy over its liquid leaves the energy balance
// without a vapour flow: the call ends with the failure value and a message, not a division.
TEST(Embal, VapourWithoutLatentHeatEndsTheCall) {
  fresh_store();
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
  EnergyColumn c(8, 4);
  c.cv(4) = -kEmbalLambda;  // vapour of stage 4 as enthalpic as the liquid of stage 3
  c.run();
  EXPECT_EQ(c.floorflag, -1);
  for (Int j = 1; j <= 8; ++j) {
    EXPECT_TRUE(std::isfinite(c.v(j)));
    EXPECT_TRUE(std::isfinite(c.l(j)));
  }
  ASSERT_FALSE(dms::messages().empty());
  EXPECT_EQ(dms::messages().back().routine.substr(0, 5), "EMBAL");
}

TEST(Embal, NonPositiveBaseKValueIsRefused) {
  Real t = 123.0;
  EXPECT_FALSE(insideout::simple_temperature(0.0, 0.0, -3000.0, 350.0, 300.0, true, t));
  EXPECT_FALSE(insideout::simple_temperature(std::nan(""), 0.0, -3000.0, 350.0, 300.0, true, t));
  EXPECT_EQ(t, 123.0);
}

// A liquid held at its lower bound takes the vapour from below down with it.
TEST(Embal, HeldLiquidKeepsTheMassBalance) {
  fresh_store();
  EnergyColumn c(8, 4);
  c.l(2) = 1.5;  // lower bound 0.8 * 1.5 = 1.2 > 1.0
  c.run();
  EXPECT_EQ(c.bound, -1);
  EXPECT_NEAR(c.l(2), 0.8 * 1.5 + 0.2e-6, 1e-12);
  EXPECT_NEAR(c.v(3), c.l(2) - c.l(1) + c.v(2), 1e-12);
}

// The top of a total condenser has no vapour to draw from: its vapour draw ratio is 1, and
// every ratio is finite.
TEST(Embal, TotalCondenserHasUnitVapourDrawRatio) {
  fresh_store();
  EnergyColumn c(8, 4);
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  EXPECT_EQ(c.v(1), 0.0);
  EXPECT_EQ(c.rv(1), 1.0);
  EXPECT_NEAR(c.rl(1), 1.5, 1e-12);  // D/L(1) + 1 with D = 0.5, L(1) = 1
  for (Int j = 1; j <= 8; ++j) {
    EXPECT_TRUE(std::isfinite(c.rl(j))) << "stage " << j;
    EXPECT_TRUE(std::isfinite(c.rv(j))) << "stage " << j;
  }
}

// On the first inside pass of an outside iteration the bounds come from the reference flows and
// the bound factor; a factor of 0 bounds nothing, so constant molal overflow still results and
// the base stripping factor stays finite.
TEST(Embal, ZeroBoundFactorLeavesFlowsUnbounded) {
  fresh_store();
  EnergyColumn c(8, 4);
  UU_KDXRC1.i(kdx::uurc1::OUTER) = 1;
  UU_KDXRC1.i(kdx::uurc1::INNER) = 1;
  KDXR_KDXC14.r(kdx::kdxc14::FACTOR) = 0.0;
  for (Int j = 1; j <= 8; ++j) c.lref(j) = c.vref(j) = 0.0;  // no reference kept
  c.run();
  ASSERT_EQ(c.floorflag, 0);
  for (Int j = 2; j <= 7; ++j) EXPECT_NEAR(c.l(j), j < 4 ? 1.0 : 2.0, 1e-12) << "stage " << j;
  for (Int j = 2; j <= 8; ++j) EXPECT_NEAR(c.v(j), 1.5, 1e-12) << "stage " << j;
  EXPECT_TRUE(std::isfinite(KDXR_KDXRC6.r(kdx::kdxrc6::SB)));
  EXPECT_GT(KDXR_KDXRC6.r(kdx::kdxrc6::SB), 0.0);
  for (Int j = 2; j <= 8; ++j) EXPECT_TRUE(std::isfinite(c.srel(j))) << "stage " << j;
}

}  // namespace
