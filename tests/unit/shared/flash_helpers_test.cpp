#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "src/shared/simple_flash.h"

using namespace kdx;

namespace {

struct IdealGas : ::testing::Test {
  Int idx[3] = {1, 2, 3};
  void SetUp() override {
    dms::reset(1 << 14);
    // A mixture an earlier test left loaded would answer instead of the entries below.
    props::clear_current();
    rt::close_all();
    rt::open_buffer(dms::kHistoryUnit);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
    // Formation enthalpies for the ideal-gas entries when no mixture is loaded.
    Int len = 3, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(8) = off - 1;
    dms::plex(off).r = -2.418e8;
    dms::plex(off + 1).r = -2.35e8;
    dms::plex(off + 2).r = -1.0e8;
  }
  std::vector<Real> pure(Real t) {
    std::vector<Real> h(3);
    Int n = 3, kw = 0, one = 1, zero = 0, st = 0;
    Word s[12]{};
    Real mix = 0, y[3] = {1, 0, 0};
    PPBASE_IDLGAS(&t, y, &n, idx, &kw, &one, &one, &s[0], &s[1], &zero, &s[2], &s[3], h.data(), &s[4], &s[5],
                  &s[6], &s[7], &s[8], &mix, &s[9], &s[10], &s[11], &s[11], &s[11], &st);
    return h;
  }
};

TEST_F(IdealGas, ModesAddSubtractOrLeave) {
  const Real y[3] = {0.2, 0.3, 0.5};
  std::vector<Real> h0 = pure(PPUTL_PPGLOB.r(2));
  Real hig = 0;
  for (int i = 0; i < 3; ++i) hig += y[i] * h0[i];
  ASSERT_NE(hig, 0.0);
  struct Case { Int mode; Real dh_sign; Real h_sign; };
  const Case cases[] = {{0, 0, 0}, {1, 0, -1}, {-1, 0, 1}, {2, -1, 0}, {-2, 1, 0}, {3, -1, -1}, {-3, 1, 1}};
  for (const Case& c : cases) {
    Real h = 5.0e6, dh[3] = {1, 2, 3}, work[3] = {};
    HIDLG(c.mode, 3, idx, 0, y, h, dh, work);
    EXPECT_NEAR(h, 5.0e6 + c.h_sign * hig, 1e-6 * std::abs(hig)) << c.mode;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(dh[i], (i + 1) + c.dh_sign * h0[i], 1e-6 * std::abs(h0[i])) << c.mode;
  }
}

// The derivative HIDLG gives with respect to the mole fractions is the pure-component enthalpy:
// an ideal-gas mixture has no mixing enthalpy, so the mixture value is linear in y.
TEST_F(IdealGas, DerivativeIsThePureComponentEnthalpy) {
  const Real y[3] = {0.2, 0.3, 0.5};
  Real h = 0, dh[3] = {}, work[3];
  HIDLG(-3, 3, idx, 0, y, h, dh, work);
  for (int i = 0; i < 3; ++i) {
    Real yp[3] = {y[0], y[1], y[2]};
    const Real d = 1e-3;
    yp[i] += d;
    Real hp = 0, dhp[3] = {}, wp[3];
    HIDLG(-1, 3, idx, 0, yp, hp, dhp, wp);
    EXPECT_NEAR((hp - h) / d, dh[i], 1e-6 * std::abs(dh[i]));
  }
}

// Closed form of the constant-relative-volatility flash: K_i = K alpha_i, and for a given
// vapour fraction V the base K solves sum z (K a - 1) / (1 + V (K a - 1)) = 0 (bisection on ln K).
Real base_k(const std::vector<Real>& z, const std::vector<Real>& a, Real v) {
  auto rr = [&](Real k) {
    Real s = 0;
    for (size_t i = 0; i < z.size(); ++i) s += z[i] * (k * a[i] - 1) / (1 + v * (k * a[i] - 1));
    return s;
  };
  Real lo = -20, hi = 20;
  for (int it = 0; it < 200; ++it) {
    Real mid = 0.5 * (lo + hi);
    (rr(std::exp(mid)) > 0 ? hi : lo) = mid;
  }
  return std::exp(0.5 * (lo + hi));
}

struct SimpleModel : IdealGas {
  std::vector<Real> z{0.3, 0.3, 0.4}, alpha{4.0, 2.0, 1.0}, c{0, 0, 0};
  Real t0 = 350, a = 0.0, b = -4000.0;
  Real x[3], y[3], w1[3], w2[3];
  Real t_of(Real k) { return 1.0 / (1.0 / t0 + (std::log(k) - a) / b); }
};

TEST_F(SimpleModel, FixedVapourFractionMatchesClosedForm) {
  for (Real vf : {0.1, 0.4, 0.75}) {
    Real k = base_k(z, alpha, vf);
    Real t = 0, h = 0;
    RDVFL1(3, idx, t, t0, nullptr, vf, z.data(), alpha.data(), 0.8, a, b, 0, 0, 0, 0, c.data(), 30, 1e-8, 0,
           nullptr, 0, h, x, y, w1, w2, nullptr);
    EXPECT_NEAR(t, t_of(k), 1e-5) << vf;
    for (int i = 0; i < 3; ++i) {
      Real xi = z[i] / (1 + vf * (k * alpha[i] - 1));
      EXPECT_NEAR(x[i], xi, 1e-7) << vf;
      EXPECT_NEAR(y[i], k * alpha[i] * xi, 1e-7) << vf;
      // Component balance of the stage.
      EXPECT_NEAR((1 - vf) * x[i] + vf * y[i], z[i], 1e-7);
    }
  }
}

TEST_F(SimpleModel, FixedVapourFractionEdges) {
  Real t = 0, h = 0;
  // Bubble point: x is the feed, and the temperature is where sum K_i z_i = 1.
  RDVFL1(3, idx, t, t0, nullptr, 0.0, z.data(), alpha.data(), 0.8, a, b, 0, 0, 0, 0, c.data(), 30, 1e-8, 0,
         nullptr, 0, h, x, y, w1, w2, nullptr);
  Real sa = 0.3 * 4 + 0.3 * 2 + 0.4;
  EXPECT_NEAR(t, t_of(1.0 / sa), 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(x[i], z[i]);
  // Dew point: y is the feed.
  RDVFL1(3, idx, t, t0, nullptr, 1.0, z.data(), alpha.data(), 0.8, a, b, 0, 0, 0, 0, c.data(), 30, 1e-8, 0,
         nullptr, 0, h, x, y, w1, w2, nullptr);
  Real sz = 0.3 / 4 + 0.3 / 2 + 0.4;
  EXPECT_NEAR(t, t_of(sz), 1e-5);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(y[i], z[i]);
}

TEST_F(SimpleModel, TemperatureBeyondTwiceTheReferenceFollowsTheTangent) {
  // Heavy feed with a low base K-value: the exact inverse would lie above 2 T0.
  std::vector<Real> zl{0.0, 0.0, 1.0};
  Real t = 0, h = 0, vf = 0.0;
  Real bb = -500.0;  // weak temperature dependence, so Kb(2 T0) = exp(0.714) < 1/0.1
  std::vector<Real> al{4.0, 2.0, 0.1};
  RDVFL1(3, idx, t, t0, nullptr, vf, zl.data(), al.data(), 0.8, a, bb, 0, 0, 0, 0, c.data(), 30, 1e-8, 0,
         nullptr, 0, h, x, y, w1, w2, nullptr);
  Real kn = 1.0 / 0.1;
  ASSERT_LT(std::exp(a - bb / (2 * t0)), kn);
  // Tangent of ln Kb at 2 T0: ln K = a - b T / (4 T0^2).
  EXPECT_NEAR(t, (a - std::log(kn)) * 4 * t0 * t0 / bb, 1e-6);
}

TEST_F(SimpleModel, StageEnthalpyIsPhaseWeighted) {
  Real t = 0, h = 0, vf = 0.4;
  std::vector<Real> cc{1.0, 2.0, 3.0};
  Real al = -3.0e7, bl = 1.0e4, av = 1.0e5, bv = 50.0;
  RDVFL1(3, idx, t, t0, nullptr, vf, z.data(), alpha.data(), 0.8, a, b, al, bl, av, bv, cc.data(), 30, 1e-9, 0,
         nullptr, 0, h, x, y, w1, w2, nullptr);
  std::vector<Real> hp = pure(t);
  Real hl = 0, hv = 0, cl = 0, cv = 0;
  for (int i = 0; i < 3; ++i) {
    hl += x[i] * hp[i];
    hv += y[i] * hp[i];
    cl += x[i] * cc[i];
    cv += y[i] * cc[i];
  }
  Real expect = (1 - vf) * (hl + cl * (al + bl * (t - t0))) + vf * (hv + cv * (av + bv * (t - t0)));
  EXPECT_NEAR(h, expect, 1e-6 * std::abs(expect));
}

TEST_F(SimpleModel, FixedTemperatureMatchesClosedForm) {
  // At K = 0.5 the feed is two-phase; the closed form is the Rachford-Rice root.
  Real k = 0.5;
  std::vector<Real> kv{k * 4, k * 2, k * 1};
  auto rr = [&](Real v) {
    Real s = 0;
    for (int i = 0; i < 3; ++i) s += z[i] * (kv[i] - 1) / (1 + v * (kv[i] - 1));
    return s;
  };
  Real lo = 0, hi = 1;
  for (int it = 0; it < 200; ++it) ((rr(0.5 * (lo + hi)) > 0) ? lo : hi) = 0.5 * (lo + hi);
  Real vexact = 0.5 * (lo + hi);
  for (Real start : {0.0, 0.5, 1.0}) {
    Real vf = start, h = 0;
    RDVFL2(3, idx, 330, t0, nullptr, vf, z.data(), kv.data(), 0, 0, 0, 0, c.data(), 30, 1e-10, 0, 0, 0, h, x, y,
           w1, w2, nullptr);
    EXPECT_NEAR(vf, vexact, 1e-8) << start;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], kv[i] * x[i], 1e-8);
  }
}

TEST_F(SimpleModel, FixedTemperatureWithUnitKValuesKeepsTheStart) {
  std::vector<Real> kv{1, 1, 1};
  Real vf = 0.37, h = 0;
  RDVFL2(3, idx, 330, t0, nullptr, vf, z.data(), kv.data(), 0, 0, 0, 0, c.data(), 30, 1e-10, 0, 7, 0, h, x, y,
         w1, w2, nullptr);
  EXPECT_DOUBLE_EQ(vf, 0.37);
  // The trace writes its heading and the one line of the last evaluation.
  const auto& lines = rt::buffer(dms::kHistoryUnit);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("ITER"), std::string::npos);
  EXPECT_EQ(lines[1].substr(3, 3), "  2");
}

}  // namespace
