// Tray froth functions, the BRF-92 residual pair and the dual numbers their twins run on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "core/dual.h"
#include "engine/dms/dms.h"
#include "src/ratebased/correlations/brf92.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

// The derivative rules at the points where a step is not differentiable, which the Jacobian
// relies on: a power or a root of zero contributes nothing, |x| has slope +1 at 0, a floor at a
// tie passes half the slope.
TEST(Dual, RulesAtNonDifferentiablePoints) {
  ad::DualScope scope(2);
  ad::Dual z = ad::seed(0.0, std::array<Real, 2>{1.0, 2.0}.data());
  EXPECT_EQ(ad::pw(z, 0.5).d[1], 0.0);
  EXPECT_EQ(ad::pw(z, -0.5).d[0], 0.0);
  EXPECT_EQ(ad::sq(z).d[0], 0.0);
  EXPECT_EQ(ad::ab(z).d[1], 2.0);
  EXPECT_EQ(ad::mx(z, 0.0).d[1], 1.0);
  ad::Dual x = ad::seed(2.0, std::array<Real, 2>{1.0, -1.0}.data());
  const ad::Dual y = ad::pw(x, 3.0) / x - ad::ex(x) * 2.0 + ad::ab(-x);
  EXPECT_DOUBLE_EQ(y.v, 4.0 - 2.0 * std::exp(2.0) + 2.0);
  EXPECT_DOUBLE_EQ(y.d[0], 4.0 - 2.0 * std::exp(2.0) + 1.0);
  EXPECT_DOUBLE_EQ(y.d[1], -y.d[0]);
  // A twin called inside another sees the count it set and gives the outer one back.
  {
    ad::DualScope inner(1);
    EXPECT_EQ(ad::live_dirs(), 1);
  }
  EXPECT_EQ(ad::live_dirs(), 2);
}

TEST(Bennett, FunctionValues) {
  Real zero = 0.0, big = 1e6, rl = 700.0, rv = 3.0, hw = 0.05, one = 1.0, lw = 0.7, c = 0.6;
  EXPECT_EQ(VT_BENNETTA(&zero, &rl, &rv), 1.0);
  EXPECT_EQ(VT_BENNETTA(&big, &rl, &rv), 1e-20);
  EXPECT_DOUBLE_EQ(VT_BENNETTC(&zero), 0.938);
  // Bennett et al. (1983): C = 0.5 + 0.438 exp(-137.8 hw).
  EXPECT_NEAR(VT_BENNETTC(&hw), 0.5 + 0.438 * std::exp(-137.8 * 0.05), 1e-9);
  EXPECT_EQ(VT_BENNETTHL(&one, &hw, &c, &zero, &lw), hw);
  // Froth density of a sieve tray at Ks = 0.05 m/s: exp(-12.55 0.05^0.91) = 0.440.
  Real u = 0.05 / std::sqrt(rv / (rl - rv));
  EXPECT_NEAR(VT_BENNETTA(&u, &rl, &rv), 0.440, 5e-4);
}

// Each function twin against central differences of its plain function.
TEST(Bennett, TwinsMatchCentralDifferences) {
  Int p = 3, ld = 100;
  std::array<std::array<Real, 100>, 3> g{};
  for (int k = 0; k < 3; ++k) g[k][k] = 1.0;
  std::array<Real, 100> gr{};
  Real u = 0.8, rl = 700.0, rv = 3.0;
  const Real a = G_VT_BENNETTA(p, u, g[0].data(), ld, rl, g[1].data(), ld, rv, g[2].data(), ld, gr.data(), ld);
  EXPECT_EQ(a, VT_BENNETTA(&u, &rl, &rv));
  std::array<Real, 3> x{u, rl, rv};
  for (int k = 0; k < 3; ++k) {
    auto up = x, dn = x;
    const Real h = 1e-6 * x[k];
    up[k] += h, dn[k] -= h;
    const Real fd = (VT_BENNETTA(&up[0], &up[1], &up[2]) - VT_BENNETTA(&dn[0], &dn[1], &dn[2])) / (2 * h);
    EXPECT_NEAR(gr[k], fd, 1e-6 * std::fabs(fd) + 1e-12) << k;
  }
  Real al = 0.4, hw = 0.05, c = 0.6, ql = 0.002, lw = 0.7;
  const Real hl = G_VT_BENNETTHL(p, al, g[0].data(), ld, hw, c, ql, g[1].data(), ld, lw, g[2].data(), ld, gr.data(), ld);
  EXPECT_EQ(hl, VT_BENNETTHL(&al, &hw, &c, &ql, &lw));
  std::array<Real, 3> y{al, ql, lw};
  for (int k = 0; k < 3; ++k) {
    auto up = y, dn = y;
    const Real h = 1e-6 * y[k];
    up[k] += h, dn[k] -= h;
    const Real fd = (VT_BENNETTHL(&up[0], &hw, &c, &up[1], &up[2]) - VT_BENNETTHL(&dn[0], &hw, &c, &dn[1], &dn[2])) / (2 * h);
    EXPECT_NEAR(gr[k], fd, 1e-6 * std::fabs(fd) + 1e-12) << k;
  }
  // Below the floor the froth density is the floor, with no slope.
  Real big = 1e6;
  gr.fill(5.0);
  EXPECT_EQ(G_VT_BENNETTA(p, big, g[0].data(), ld, rl, g[1].data(), ld, rv, g[2].data(), ld, gr.data(), ld), 1e-20);
  EXPECT_EQ(gr[0], 0.0);
}

// The residual pair's Jacobian against central differences of its residuals, on both sides of
// 1 - K h = 0: the slope of r2 in h changes sign with 1 - K h.
TEST(Brfg, JacobianMatchesCentralDifferences) {
  for (Real h0 : {0.05, 0.8}) {
    auto eval = [&](Real h, Real p, Real& r1, Real& r2, Real& j12, Real& j21) {
      Real s = 0.017, th = 0.7853981634, eps = 0.95, mu = 3e-4, rl = 750.0, rv = 2.25, ul = 0.0017, pd = 150.0;
      Real pf = 1025.0, ft = 0.6, j11, j22;
      VTBRFG(s, th, eps, mu, rl, rv, ul, pd, pf, ft, h, p, r1, r2, j11, j12, j21, j22);
      EXPECT_EQ(j11, 1.0);
      EXPECT_EQ(j22, 1.0);
    };
    Real r1, r2, j12, j21, a1, a2, b1, b2, d;
    const Real p0 = 200.0, hh = 1e-7, hp = 1e-4;
    eval(h0, p0, r1, r2, j12, j21);
    eval(h0 + hh, p0, a1, a2, d, d);
    eval(h0 - hh, p0, b1, b2, d, d);
    EXPECT_NEAR(j21, (a2 - b2) / (2 * hh), 1e-5 * std::fabs(j21)) << h0;
    eval(h0, p0 + hp, a1, a2, d, d);
    eval(h0, p0 - hp, b1, b2, d, d);
    EXPECT_NEAR(j12, (a1 - b1) / (2 * hp), 1e-5 * std::fabs(j12)) << h0;
  }
}

// The twin of the residual pair against central differences in every active input, and the
// pressure-drop gradient at flood pulled back with no slope.
TEST(Brfg, TwinMatchesCentralDifferences) {
  // Active inputs: viscosity, liquid and vapour density, liquid velocity, dry gradient, Ft, h, P.
  const std::array<Real, 8> x0{3e-4, 750.0, 2.25, 0.0017, 150.0, 0.6, 0.05, 200.0};
  auto plain = [](std::array<Real, 8> x, std::array<Real, 4>& out) {
    Real s = 0.017, th = 0.7853981634, eps = 0.95, pf = 1025.0, j11, j22;
    VTBRFG(s, th, eps, x[0], x[1], x[2], x[3], x[4], pf, x[5], x[6], x[7], out[0], out[1], j11, out[2], out[3], j22);
  };
  std::array<std::array<Real, 100>, 8> g{};
  for (int k = 0; k < 8; ++k) g[k][k] = 1.0;
  std::array<std::array<Real, 100>, 4> go{};
  auto x = x0;
  Real s = 0.017, th = 0.7853981634, eps = 0.95, pf = 1025.0, j11, j22;
  std::array<Real, 4> o{};
  Int p = 8, ld = 100;
  G_VTBRFG(p, s, th, eps, x[0], g[0].data(), ld, x[1], g[1].data(), ld, x[2], g[2].data(), ld, x[3], g[3].data(), ld,
           x[4], g[4].data(), ld, pf, x[5], g[5].data(), ld, x[6], g[6].data(), ld, x[7], g[7].data(), ld, o[0],
           go[0].data(), ld, o[1], go[1].data(), ld, j11, o[2], go[2].data(), ld, o[3], go[3].data(), ld, j22);
  std::array<Real, 4> ref{};
  plain(x0, ref);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(o[r], ref[r]);
  for (int k = 0; k < 8; ++k) {
    auto up = x0, dn = x0;
    const Real h = 1e-6 * x0[k];
    up[k] += h, dn[k] -= h;
    std::array<Real, 4> fu{}, fdn{};
    plain(up, fu);
    plain(dn, fdn);
    for (int r = 0; r < 4; ++r) {
      const Real fd = (fu[r] - fdn[r]) / (2 * h);
      EXPECT_NEAR(go[r][k], fd, 1e-6 * std::fabs(fd) + 1e-6 * std::fabs(ref[r]) / std::fabs(x0[k])) << r << " " << k;
    }
  }
  // At 99 % of the flood gradient P becomes 10 % of it, derivatives zero, both written back.
  x = x0;
  x[7] = 0.99 * pf;
  for (auto& col : g) col.fill(0.0);
  g[7][0] = 1.0;
  G_VTBRFG(p, s, th, eps, x[0], g[0].data(), ld, x[1], g[1].data(), ld, x[2], g[2].data(), ld, x[3], g[3].data(), ld,
           x[4], g[4].data(), ld, pf, x[5], g[5].data(), ld, x[6], g[6].data(), ld, x[7], g[7].data(), ld, o[0],
           go[0].data(), ld, o[1], go[1].data(), ld, j11, o[2], go[2].data(), ld, o[3], go[3].data(), ld, j22);
  EXPECT_DOUBLE_EQ(x[7], 0.1 * pf);
  EXPECT_EQ(g[7][0], 0.0);
}

// The holdup iteration: converged holdup satisfies both residuals; a NaN residual or a singular
// step is a failure, never a convergence.
TEST(Brfg, HoldupIterationConvergesOrFails) {
  dms::reset();
  const Real side = 0.017, th = 0.7853981634, eps = 0.95;
  Real rv = 2.25;
  const auto ok = corr::brf92_holdup<Real>(side, th, eps, 3e-4, 750.0, rv, 0.0017, 150.0, 0.6);
  ASSERT_TRUE(ok.converged);
  EXPECT_GT(ok.hl, 0.0);
  EXPECT_LT(ok.hl, 0.2);
  Real r1, r2, j11, j12, j21, j22, s = side, t = th, e = eps, mu = 3e-4, rl = 750.0, ul = 0.0017, pd = 150.0;
  Real pf = 1025.0, ft = 0.6, h = ok.hl;
  const Real k = 71.35 * side + 0.614;
  Real p = pd / std::pow(1.0 - k * h, 5);
  VTBRFG(s, t, e, mu, rl, rv, ul, pd, pf, ft, h, p, r1, r2, j11, j12, j21, j22);
  EXPECT_NEAR(r1, 0.0, 1e-10);
  rv = 2.25;
  const auto bad = corr::brf92_holdup<Real>(side, th, eps, 3e-4, 750.0, rv, 0.0017, std::nan(""), 0.6);
  EXPECT_FALSE(bad.converged);
}

// The report's holdup is the same iteration: an irrigated bed gives a holdup below the pole of
// the pressure-drop relation that zeroes the first residual at the vapour's dry gradient; a
// liquid load of 720 m3/m2h settles only on the flooded mirror root (hL = 0.81, 1 - k hL < 0),
// which the report takes as a failed iteration (0.05), not as a holdup.
TEST(Brfg, ReportHoldupIsTheSharedIteration) {
  dms::reset();
  const Real side = 0.017, th = 0.7853981634, eps = 0.95, mul = 3e-4, rhol = 750.0, rhov = 2.25, muv = 1e-5;
  const Real sigma = 0.02, uv = 0.5, k = 71.35 * side + 0.614;
  const auto report = [&](Real ul) {
    const Real rel = rhol * ul * side / mul, frl = ul * ul / (side * 9.81), wel = rhol * ul * ul * side / sigma;
    return rbrep::brf92_report_holdup(side, th, eps, mul, rhol, rhov, muv, ul, uv, sigma, rel, frl, wel);
  };
  Real h = report(0.002);
  EXPECT_GT(h, 0.0);
  EXPECT_LT(k * h, 1.0);
  EXPECT_NE(h, 0.05);
  {
    const Real ul = 0.002, rel = rhol * ul * side / mul, frl = ul * ul / (side * 9.81),
               wel = rhol * ul * ul * side / sigma;
    Real ft = 29.12 * std::pow(frl * wel, 0.15) * std::pow(side, 0.359) /
              (std::pow(rel, 0.2) * std::pow(eps, 0.6) * std::pow(std::sin(th), 0.3)) / (1.0 - 0.93 * 0.9);
    Real r1, r2, j11, j12, j21, j22, s = side, t = th, e = eps, mu = mul, rl = rhol, rv = rhov, u = ul, pf = 1025.0;
    Real pd = 0.177 * rhov * uv * uv / (side * eps * eps * std::pow(std::sin(th), 2)) +
              88.774 * muv * uv / (side * side * eps * std::sin(th));
    Real p = pd / std::pow(1.0 - k * h, 5);
    VTBRFG(s, t, e, mu, rl, rv, u, pd, pf, ft, h, p, r1, r2, j11, j12, j21, j22);
    EXPECT_NEAR(r1, 0.0, 1e-10);
  }
  EXPECT_EQ(report(0.2), 0.05);
}

}  // namespace
