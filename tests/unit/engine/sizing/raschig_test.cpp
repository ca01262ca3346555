// The Billet-Schultes packing routines of the sizing library: one operating point on 50 mm metal
// Pall rings against a hand computation of the published equations (solved there in their own
// implicit forms), the hold-up's rise to the flooding point, the databank's constants and the
// twins against central differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/sizing/raschig.h"

using namespace kdx;

namespace {

// 50 mm metal Pall rings (a 112.6 m2/m3, eps 0.951, CS 2.725, CFl 1.580, Ch 0.784) in a 0.5 m2
// column: 2 kg/s of liquid at 800 kg/m3 and 0.5 mPa s, 1.5 kg/s of vapour at 3 kg/m3 and
// 0.01 mPa s, 25 mN/m; uL = 5 mm/s, uV = 1 m/s, flow parameter 0.08165.
struct Point {
  Real ml = 2.0, mv = 1.5, rhol = 800.0, rhov = 3.0, mul = 5e-4, muv = 1e-5, sigma = 0.025, area = 0.5;
  Real at = 112.6, eps = 0.951, cs = 2.725, cfl = 1.580, ch = 0.784;
  Real ql() const { return ml / rhol; }
  Real qv() const { return mv / rhov; }
  Real ul() const { return ql() / area; }
  Real uv() const { return qv() / area; }
  Real fp() const { return ml / mv * std::sqrt(rhov / rhol); }
  std::array<Real, 5> flood() const {
    std::array<Real, 5> r{};
    Real a = ml, b = mv, c = ql(), d = qv(), e = rhol, f = rhov, g = mul, h = muv, x = fp(), ep = eps, t = at, fl = cfl,
         s = cs;
    Int variant = 1;
    TPSR_RASCHFS(&a, &b, &c, &d, &e, &f, &g, &h, &x, &ep, &t, &fl, &s, &r[0], &r[1], &r[2], &variant, &r[3], &r[4]);
    return r;
  }
  std::array<Real, 3> films(const std::array<Real, 5>& r) const {
    std::array<Real, 3> o{};
    Real u = ul(), v = uv(), sw = 0.072;
    TPSR_RASCHHA(&ml, &mv, &u, &rhol, &rhov, &mul, &at, &eps, &ch, &v, &r[2], &r[0], &r[1], &sigma, &sw, &o[0], &o[1],
                 &o[2]);
    return o;
  }
  Real holdup(const std::array<Real, 5>& r) const {
    Real u = ul(), v = uv(), rw = 1000.0, mw = 0.00089, h = 0.0;
    TPSR_RASCHH2(&u, &rhol, &mul, &rw, &mw, &at, &ch, &v, &r[2], &r[0], &h);
    return h;
  }
};

TEST(Raschig, PallRingPointAgreesWithTheHandComputation) {
  const Point p;
  const auto r = p.flood();
  EXPECT_NEAR(r[0], 1.399606283091114, 1e-9);    // flooding vapour velocity, m/s
  EXPECT_NEAR(r[1], 0.3173364451979064, 1e-10);  // hold-up at the flooding point
  EXPECT_NEAR(r[2], 0.9941647400318052, 1e-9);   // loading vapour velocity, m/s
  EXPECT_NEAR(r[4], r[0] * p.ql() / p.qv(), 1e-12);
  // Hold-up: ReL 71.05, ah/a 0.85586, hS 0.032866, 1 m/s is 71 % of flooding.
  const auto f = p.films(r);
  EXPECT_NEAR(f[0], 0.03334885419453112, 1e-12);
  EXPECT_NEAR(f[1], 1.1982589043145044, 1e-11);  // aPh/a
  EXPECT_NEAR(f[2], 0.1499301886305872, 1e-11);  // uL/h, m/s
  EXPECT_EQ(p.holdup(r), f[0]);
}

// Below the loading point the hold-up is the gas-free one (the loading term adds about 1 %); it
// rises steeply past the loading point and reaches 2.2 times (corrected for viscosity and
// density) the gas-free hold-up at the flooding point. More liquid floods the bed earlier.
TEST(Raschig, HoldUpRisesToTheFloodingPoint) {
  Point p;
  const auto r = p.flood();
  const Real h_free = 0.03286615493680897;
  const Real h_flood = 2.2 * h_free * std::pow(p.mul * 1000.0 / (0.00089 * p.rhol), 0.05);
  Real prev = 0.0;
  for (Real frac : {0.2, 0.5, 0.7, 0.9, 0.95, 1.0}) {
    p.area = p.qv() / (frac * r[0]);  // same flows through a column sized for the fraction of flooding
    const auto rr = p.flood();
    EXPECT_NEAR(rr[0], r[0], 1e-12) << "flooding depends on the flow ratio only";
    Point q = p;
    q.area = 0.5;  // keep the liquid velocity of the hand point
    Real uv = frac * r[0], ul = q.ul(), rw = 1000.0, mw = 0.00089, h = 0.0;
    TPSR_RASCHH2(&ul, &q.rhol, &q.mul, &rw, &mw, &q.at, &q.ch, &uv, &rr[2], &rr[0], &h);
    EXPECT_GT(h, prev) << frac;
    prev = h;
    if (frac <= 0.5) {
      EXPECT_NEAR(h, h_free, 5e-4 * h_free) << frac;  // 1.2 (0.5)^13 = 1.5e-4
    }
    if (frac == 1.0) {
      EXPECT_NEAR(h, h_flood, 1e-12);
    }
  }
  EXPECT_LT(r[2], r[0]);  // loading before flooding
  Point wet = Point{};
  wet.ml = 8.0;
  EXPECT_LT(wet.flood()[0], r[0]);
  EXPECT_LT(wet.flood()[2], r[2]);
  // Past a flow parameter of 0.4 the high-load constants apply; the points stay ordered.
  Point heavy = Point{};
  heavy.ml = 60.0;
  const auto hr = heavy.flood();
  EXPECT_GT(heavy.fp(), 0.4);
  EXPECT_TRUE(hr[2] > 0.0 && hr[2] < hr[0] && hr[0] < r[0]);
}

TEST(Raschig, DegenerateInputsGiveNaN) {
  Point p;
  p.ml = 0.0;
  const auto r = p.flood();
  EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]) && std::isnan(r[2]));
  Point q;
  q.eps = 1.0;
  EXPECT_TRUE(std::isnan(q.films(Point{}.flood())[1]));
  Point c;
  c.ch = 0.0;
  EXPECT_TRUE(std::isnan(c.holdup(Point{}.flood())));
}

TEST(Raschig, DatabankHasThePallRingConstantsOnly) {
  Real cs = -1, cfl = -1, ch = -1;
  for (auto [type, size] : {std::pair<Int, Int>{15, 119}, {2, 50}}) {
    EXPECT_EQ(TPSR_BSCONST(&type, &size, &cs, &cfl, &ch), 1);
    EXPECT_EQ(cs, 2.725);
    EXPECT_EQ(cfl, 1.580);
    EXPECT_EQ(ch, 0.784);
  }
  cs = cfl = ch = -1;
  for (auto [type, size] : {std::pair<Int, Int>{16, 114}, {1, 25}, {250, 0}}) {
    EXPECT_EQ(TPSR_BSCONST(&type, &size, &cs, &cfl, &ch), 0);
    EXPECT_EQ(cs, -1.0);
  }
}

// Each twin against central differences of its plain routine in every active input, and the
// twin's values are the plain routine's.
TEST(Raschig, TwinsMatchCentralDifferences) {
  const Point p;
  // Flooding routine: nine active inputs.
  std::array<Real, 9> x = {p.ml, p.mv, p.ql(), p.qv(), p.rhol, p.rhov, p.mul, p.muv, p.fp()};
  auto fs = [&](const std::array<Real, 9>& v) {
    std::array<Real, 5> r{};
    Real ep = p.eps, t = p.at, fl = p.cfl, s = p.cs;
    Int var = 0;
    TPSR_RASCHFS(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &ep, &t, &fl, &s, &r[0], &r[1], &r[2],
                 &var, &r[3], &r[4]);
    return r;
  };
  Int np = 9, ld = 100, var = 0;
  std::vector<std::vector<Real>> g(9, std::vector<Real>(100, 0.0));
  for (int k = 0; k < 9; ++k) g[k][k] = 1.0;
  std::array<std::vector<Real>, 3> gr;
  for (auto& v : gr) v.assign(100, 0.0);
  auto xv = x;
  Real ep = p.eps, t = p.at, fl = p.cfl, s = p.cs, r1, r2, r3, r4, r5;
  G_TPSR_RASCHFS(np, xv[0], g[0].data(), ld, xv[1], g[1].data(), ld, xv[2], g[2].data(), ld, xv[3], g[3].data(), ld,
                 xv[4], g[4].data(), ld, xv[5], g[5].data(), ld, xv[6], g[6].data(), ld, xv[7], g[7].data(), ld, xv[8],
                 g[8].data(), ld, ep, t, fl, s, r1, gr[0].data(), ld, r2, gr[1].data(), ld, r3, gr[2].data(), ld, var,
                 r4, r5);
  const auto base = fs(x);
  EXPECT_EQ(r1, base[0]);
  EXPECT_EQ(r2, base[1]);
  EXPECT_EQ(r3, base[2]);
  EXPECT_EQ(xv, x);
  for (int k = 0; k < 9; ++k) {
    auto up = x, dn = x;
    const Real h = 1e-6 * x[k];
    up[k] += h, dn[k] -= h;
    const auto fu = fs(up), fd = fs(dn);
    for (int r = 0; r < 3; ++r) {
      const Real cd = (fu[r] - fd[r]) / (2 * h);
      EXPECT_NEAR(gr[r][k], cd, 1e-6 * std::fabs(base[r]) / x[k] + 1e-6 * std::fabs(cd)) << "R" << r + 1 << " input " << k;
    }
  }
  // Films and hold-up: liquid velocity, densities, viscosity, vapour velocity, R1, surface tension.
  std::array<Real, 8> y = {p.ul(), p.rhol, p.rhov, p.mul, p.uv(), base[0], p.sigma, base[2]};
  auto ha = [&](const std::array<Real, 8>& v) {
    std::array<Real, 4> o{};
    Real at = p.at, eps = p.eps, ch = p.ch, sw = 0.072, r2v = base[1], rw = 1000.0, mw = 0.00089;
    TPSR_RASCHHA(&p.ml, &p.mv, &v[0], &v[1], &v[2], &v[3], &at, &eps, &ch, &v[4], &v[7], &v[5], &r2v, &v[6], &sw, &o[0],
                 &o[1], &o[2]);
    TPSR_RASCHH2(&v[0], &v[1], &v[3], &rw, &mw, &at, &ch, &v[4], &v[7], &v[5], &o[3]);
    return o;
  };
  Int n8 = 8;
  std::vector<std::vector<Real>> gy(8, std::vector<Real>(100, 0.0));
  for (int k = 0; k < 8; ++k) gy[k][k] = 1.0;
  std::array<std::vector<Real>, 4> go;
  for (auto& v : go) v.assign(100, 0.0);
  std::vector<Real> gz(100, 0.0);
  auto yv = y;
  Real ml = p.ml, mv = p.mv, at = p.at, eps = p.eps, ch = p.ch, sw = 0.072, r2v = base[1], rw = 1000.0, mw = 0.00089;
  std::array<Real, 4> o{};
  G_TPSR_RASCHHA(n8, ml, gz.data(), ld, mv, gz.data(), ld, yv[0], gy[0].data(), ld, yv[1], gy[1].data(), ld, yv[2],
                 gy[2].data(), ld, yv[3], gy[3].data(), ld, at, eps, ch, yv[4], gy[4].data(), ld, yv[7], gy[7].data(), ld,
                 yv[5], gy[5].data(), ld, r2v, gz.data(), ld, yv[6], gy[6].data(), ld, sw, o[0], go[0].data(), ld, o[1],
                 go[1].data(), ld, o[2], go[2].data(), ld);
  G_TPSR_RASCHH2(n8, yv[0], gy[0].data(), ld, yv[1], gy[1].data(), ld, yv[3], gy[3].data(), ld, rw, mw, at, ch, yv[4],
                 gy[4].data(), ld, yv[7], gy[7].data(), ld, yv[5], gy[5].data(), ld, o[3], go[3].data(), ld);
  const auto b2 = ha(y);
  EXPECT_EQ(o, b2);
  for (int k = 0; k < 8; ++k) {
    auto up = y, dn = y;
    const Real h = 1e-6 * y[k];
    up[k] += h, dn[k] -= h;
    const auto fu = ha(up), fd = ha(dn);
    for (int r = 0; r < 4; ++r) {
      const Real cd = (fu[r] - fd[r]) / (2 * h);
      EXPECT_NEAR(go[r][k], cd, 1e-6 * std::fabs(b2[r]) / y[k] + 1e-6 * std::fabs(cd)) << "H" << r + 1 << " input " << k;
    }
  }
}

}  // namespace
