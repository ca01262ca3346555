// The built-in kinetics of the rate-based model: the Arrhenius power law on every concentration
// basis, the generation it gives, its guards, and every derivative column against central
// differences of the rates themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "tests/unit/ratebased/props_fixture.h"

using namespace kdx;

namespace {

class Kinetics : public test::RateBasedReacting {};

// Two reactions (one vapour, one liquid) over ethanol (1), water (2), methanol (3), with a
// molar volume and activity coefficients of a small model of the test's own, so the derivative
// columns can be checked against differences of the rates.
struct KnCase {
  Int nc = 3, nr = 2, nv = 1, nliq = 1, kbv = 0, kbl = 0, lvap = 1, lliq = 1, lpdir = -1;
  Real tl = 340.0, tv = 345.0, p = 1.2e5, fv = 2.0, fl = 3.0, hv = 0.4, hl = 2.5;
  Real tauv = 1.0e35, taul = 1.0e35;
  std::vector<Real> x{0.3, 0.5, 0.2}, y{0.45, 0.25, 0.3};
  std::vector<Int> comps{1, 2, 3}, basis{14, 4};
  std::vector<Real> nu{-1.0, 0.0, 1.0, -1.0, 1.0, 0.0}, k0{2.0e3, -5.0e2}, nexp{0.5, 1.0}, eact{3.0e7, 2.0e7};
  std::vector<Real> aexp{1.0, 0.0, 0.5, 1.5, 0.0, 1.0}, t0{1.0e35, 300.0};
  std::vector<Real> r, s, u, g, d;
  Real vv = 0.0, vl = 0.0;
  std::vector<Real> dvv, dvl, gam, dgam;

  // The test's phase models: volumes linear in composition, T and P; ln gamma quadratic.
  void models() {
    vv = 8.314 * tv / p * (1.0 + 0.1 * y[0] - 0.05 * y[2]);
    dvv = {8.314 * tv / p * 0.1, 0.0, -8.314 * tv / p * 0.05, vv / tv, -vv / p};
    vl = 0.05 * (1.0 + 0.3 * x[0] - 0.2 * x[1] + 0.1 * x[2]) * (1.0 + 1e-3 * (tl - 300.0)) * (1.0 - 1e-9 * p);
    const Real ft = (1.0 + 1e-3 * (tl - 300.0)), fp = (1.0 - 1e-9 * p);
    dvl = {0.05 * 0.3 * ft * fp, -0.05 * 0.2 * ft * fp, 0.05 * 0.1 * ft * fp, vl / ft * 1e-3, -vl / fp * 1e-9};
    gam.assign(3, 0.0), dgam.assign(3 * 5, 0.0);
    for (Int i = 0; i < 3; ++i) {
      const Real a = 0.4 * (i + 1) * (1.0 - x[size_t(i)]) * (1.0 - x[size_t(i)]) * 300.0 / tl + 1e-7 * p;
      gam[size_t(i)] = std::exp(a);
      dgam[size_t(i) + 3 * size_t(i)] = gam[size_t(i)] * (-0.8 * (i + 1) * (1.0 - x[size_t(i)]) * 300.0 / tl);
      dgam[size_t(i) + 9] = gam[size_t(i)] * (-0.4 * (i + 1) * (1.0 - x[size_t(i)]) * (1.0 - x[size_t(i)]) * 300.0 / (tl * tl));
      dgam[size_t(i) + 12] = gam[size_t(i)] * 1e-7;
    }
  }
  void run(Int mode) {
    models();
    r.assign(2, -7.0), s.assign(3, 0.0), u.assign(3, 0.0), g.assign(3, 0.0), d.assign(2 * 6, -7.0);
    Int ld = 2;
    VTKINP(nc, nr, nv, nliq, tl, tv, p, fv, fl, x.data(), y.data(), comps.data(), basis.data(), nu.data(), k0.data(),
           nexp.data(), eact.data(), aexp.data(), kbv, hv, tauv, kbl, hl, taul, vv, dvv.data(), vl, dvl.data(), lvap,
           lliq, lpdir, r.data(), s.data(), u.data(), g.data(), ld, d.data(), t0.data(), mode, gam.data(),
           dgam.data());
  }
  Real D(Int j, Int col) const { return d[size_t((col - 1) * 2 + j - 1)]; }
};

TEST_F(Kinetics, PowerLawRatesAndGeneration) {
  KnCase k;
  k.run(1);
  const Real rg = 8314.46;
  // Vapour: molar concentrations, no reference temperature.
  const Real kv = 2.0e3 * std::pow(k.tv, 0.5) * std::exp(-3.0e7 / (rg * k.tv));
  const Real rv = kv * k.hv * (k.y[0] / k.vv) * std::sqrt(k.y[2] / k.vv);
  EXPECT_NEAR(k.r[0], rv, 1e-12 * std::fabs(rv));
  // Liquid: negative k0 runs the reaction backwards; reference temperature 300 K.
  const Real kl = 5.0e2 * (k.tl / 300.0) * std::exp(-2.0e7 / rg * (1.0 / k.tl - 1.0 / 300.0));
  const Real rl = -kl * k.hl * std::pow(k.x[0] / k.vl, 1.5) * (k.x[2] / k.vl);
  EXPECT_NEAR(k.r[1], rl, 1e-12 * std::fabs(rl));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(k.s[i], k.nu[i] * k.r[0], 1e-15);
    EXPECT_NEAR(k.u[i], k.nu[3 + i] * k.r[1], 1e-15);
    EXPECT_NEAR(k.g[i], k.s[i] + k.u[i], 1e-15);
  }
}

TEST_F(Kinetics, GuardsAndHoldups) {
  // A residence time sets the holdup (written back, basis word 3); a zero holdup counts as 1e-20.
  KnCase a;
  a.taul = 2.0;
  a.run(1);
  EXPECT_DOUBLE_EQ(a.hl, 6.0);
  EXPECT_EQ(a.kbl, 3);
  EXPECT_EQ(a.kbv, 0);
  // A negative mole fraction turns the rate's sign, a zero one stops it.
  KnCase b, c;
  b.run(1);
  c.y[0] = -c.y[0];
  c.run(1);
  EXPECT_NEAR(c.r[0], -b.r[0] * std::pow(c.vv / b.vv, -1.5), 1e-9 * std::fabs(b.r[0]));
  c.y[0] = 0.0;
  c.run(1);
  EXPECT_EQ(c.r[0], 0.0);
  // Basis 13, an unknown vapour basis, or k0 = 0: no rate and no derivatives.
  for (Int code : {13, 18}) {
    KnCase e;
    e.basis[0] = code;
    e.run(3);
    EXPECT_EQ(e.r[0], 0.0) << code;
    for (Int col = 1; col <= 6; ++col) EXPECT_EQ(e.D(1, col), 0.0) << code;
  }
  // The rate constant's exponent is capped: a huge k0 stays finite.
  KnCase f;
  f.k0[0] = 1.0e300, f.eact[0] = 0.0;
  f.run(1);
  EXPECT_TRUE(std::isfinite(f.r[0]));
}

struct KnBasis {
  Int vap, liq;
};

class KineticsDerivatives : public Kinetics, public ::testing::WithParamInterface<KnBasis> {};

// Every column of both derivative rows against central differences: compositions of the own
// phase, temperature, pressure and holdup.
TEST_P(KineticsDerivatives, EveryColumnAgainstCentralDifferences) {
  const KnBasis& b = GetParam();
  UU_KDXC13.i(uufw::WATER) = 2, UU_KDXC13.i(uufw::WATERID) = 2;
  KnCase k;
  k.basis = {b.vap, b.liq};
  k.run(3);
  const std::vector<Real> d = k.d;
  const auto rate = [&](KnCase c, int which, Int col, Real h) {
    Real* v = nullptr;
    if (col <= 3) v = which == 0 ? &c.y[size_t(col - 1)] : &c.x[size_t(col - 1)];
    else if (col == 4) v = which == 0 ? &c.tv : &c.tl;
    else if (col == 5) v = &c.p;
    else v = which == 0 ? &c.hv : &c.hl;
    *v += h;
    c.run(1);
    return c.r[size_t(which)];
  };
  // A mass-fraction basis is differentiated at a fixed sum of fractions (the average molecular
  // weight's own normalisation left out): its composition columns are compared along
  // directions that keep the sum, i.e. less the first column.
  for (int which : {0, 1}) {
    const bool mass = (which == 0 ? b.vap : b.liq) == (which == 0 ? 15 : 5);
    const auto fdiff = [&](Int col) {
      const Real h = col <= 3 ? 1e-5 : (col == 4 ? 1e-3 : (col == 5 ? 1.0 : 1e-5));
      return (rate(k, which, col, h) - rate(k, which, col, -h)) / (2 * h);
    };
    const Real fd1 = fdiff(1), an1 = d[size_t(which)];
    for (Int col = 1; col <= 6; ++col) {
      Real fd = fdiff(col), an = d[size_t((col - 1) * 2 + which)];
      if (mass && col <= 3) fd -= fd1, an -= an1;
      EXPECT_NEAR(an, fd, 1e-6 * std::fabs(k.r[size_t(which)]) + 1e-7 * std::fabs(fd))
          << "bases " << b.vap << "/" << b.liq << " row " << which + 1 << " column " << col;
    }
  }
  UU_KDXC13.i(uufw::WATER) = 0, UU_KDXC13.i(uufw::WATERID) = 0;
}

INSTANTIATE_TEST_SUITE_P(Bases, KineticsDerivatives,
                         ::testing::Values(KnBasis{12, 2}, KnBasis{14, 4}, KnBasis{15, 5}, KnBasis{16, 6},
                                           KnBasis{17, 0}, KnBasis{19, 1}, KnBasis{12, 3}),
                         [](const auto& info) {
                           return "V" + std::to_string(info.param.vap) + "L" + std::to_string(info.param.liq);
                         });

}  // namespace
