// Property methods against published measurements and textbook values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/props/thermo.h"

using namespace kdx::props;

namespace {

Mixture must_load_published(const std::vector<std::string>& comps, const std::string& method) {
  Mixture m;
  std::string err;
  EXPECT_EQ(load(comps, method, m, err), kOk) << err;
  return m;
}

// Vapour pressure of a pure component from an equation of state: equal liquid and vapour
// fugacities, by successive substitution on P.
double eos_psat(const Mixture& m, double T, double p0) {
  const std::vector<double> x = {1.0};
  std::vector<double> l(1), v(1);
  double P = p0;
  for (int it = 0; it < 200; ++it) {
    m.lnphi(Phase::Liquid, T, P, x, l);
    m.lnphi(Phase::Vapour, T, P, x, v);
    const double next = P * std::exp(l[0] - v[0]);
    if (std::abs(next - P) < 1e-10 * P) break;
    P = next;
  }
  return P;
}

}  // namespace

// Peng-Robinson and Soave for propane and n-butane: the vapour pressure at 300 K (propane,
// 0.9976 MPa measured) and along the saturation curve of the databank correlation; both
// equations reproduce hydrocarbon vapour pressures within a few per cent.
TEST(PropsEos, VapourPressuresOfLightHydrocarbons) {
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    Mixture c3 = must_load_published({"propane"}, method);
    EXPECT_NEAR(eos_psat(c3, 300.0, 1e6) / 0.9976e6, 1.0, 0.03) << method;
    Mixture c4 = must_load_published({"n-butane"}, method);
    for (double T : {260.0, 300.0, 340.0, 380.0})
      EXPECT_NEAR(eos_psat(c4, T, c4.psat(0, T)) / c4.psat(0, T), 1.0, 0.04) << method << " " << T;
  }
  // The liquid and vapour roots differ below the critical point and the vapour is nearly ideal
  // at low pressure.
  Mixture c3 = must_load_published({"propane"}, "PENG-ROB");
  double vl = 0, vv = 0;
  const std::vector<double> x = {1.0};
  c3.volume(Phase::Vapour, 300, 1e4, x, vv);
  EXPECT_NEAR(vv / (kR * 300 / 1e4), 1.0, 0.01);
  // Saturated liquid of propane at 300 K: 489.4 kg/m3 measured.
  c3.volume(Phase::Liquid, 300, 1e6, x, vl);
  EXPECT_NEAR(44.097 / vl, 489.4, 5.0);
}

// Peng-Robinson departure: the heat of vaporization of propane at 250 K from the equation of
// state alone, against the DIPPR correlation of measured heats of vaporization (17.87 kJ/mol).
TEST(PropsEos, PropaneHeatOfVaporizationFromTheDepartureFunction) {
  Mixture c3 = must_load_published({"propane"}, "PENG-ROB");
  const double T = 250.0, P = eos_psat(c3, T, 2e5);
  EXPECT_NEAR(P / 2.177e5, 1.0, 0.03);   // measured 0.2177 MPa
  const std::vector<double> x = {1.0};
  double hv = 0, hl = 0;
  ASSERT_EQ(c3.enthalpy(Phase::Vapour, T, P, x, hv), kOk);
  ASSERT_EQ(c3.enthalpy(Phase::Liquid, T, P, x, hl), kOk);
  EXPECT_NEAR((hv - hl) / 1e6, 17.87, 0.5);
}

// Transport properties of water, nitrogen and air at room temperature (measured values).
TEST(PropsTransport, PureComponentAndMixtureValues) {
  Mixture w = must_load_published({"water"}, "IDEAL");
  const std::vector<double> one = {1.0};
  double mu = 0, k = 0, sigma = 0;
  ASSERT_EQ(w.viscosity(Phase::Liquid, 298.15, 101325, one, mu), kOk);
  EXPECT_NEAR(mu / 0.890e-3, 1.0, 0.03);
  ASSERT_EQ(w.conductivity(Phase::Liquid, 298.15, 101325, one, k), kOk);
  EXPECT_NEAR(k / 0.607, 1.0, 0.03);
  ASSERT_EQ(w.surface_tension(298.15, 101325, one, sigma), kOk);
  EXPECT_NEAR(sigma / 0.0720, 1.0, 0.02);

  Mixture air = must_load_published({"nitrogen", "oxygen"}, "IDEAL");
  const std::vector<double> n2 = {1.0, 0.0}, a = {0.79, 0.21};
  ASSERT_EQ(air.viscosity(Phase::Vapour, 300, 101325, n2, mu), kOk);
  EXPECT_NEAR(mu / 17.9e-6, 1.0, 0.03);
  ASSERT_EQ(air.conductivity(Phase::Vapour, 300, 101325, n2, k), kOk);
  EXPECT_NEAR(k / 0.0259, 1.0, 0.05);
  ASSERT_EQ(air.viscosity(Phase::Vapour, 300, 101325, a, mu), kOk);
  EXPECT_NEAR(mu / 18.5e-6, 1.0, 0.04);
  ASSERT_EQ(air.conductivity(Phase::Vapour, 300, 101325, a, k), kOk);
  EXPECT_NEAR(k / 0.0263, 1.0, 0.05);
}

// Diffusivities: CO2 in N2 at 298 K and 1 atm (measured 0.165 cm2/s) by Fuller, inversely
// proportional to pressure; ethanol at infinite dilution in water at 298 K (measured
// 1.24e-9 m2/s) by Wilke-Chang, within that correlation's usual error.
TEST(PropsTransport, Diffusivities) {
  Mixture g = must_load_published({"carbon dioxide", "nitrogen"}, "IDEAL");
  std::vector<double> d(4), d2(4);
  const std::vector<double> y = {0.5, 0.5};
  ASSERT_EQ(g.diffusivity(Phase::Vapour, 298.15, 101325, y, d), kOk);
  EXPECT_NEAR(d[1] / 0.165e-4, 1.0, 0.1);
  EXPECT_DOUBLE_EQ(d[1], d[2]);
  g.diffusivity(Phase::Vapour, 298.15, 2 * 101325, y, d2);
  EXPECT_NEAR(d2[1] * 2, d[1], 1e-12 * d[1]);

  Mixture l = must_load_published({"ethanol", "water"}, "NRTL");
  const std::vector<double> x = {0.0, 1.0};
  ASSERT_EQ(l.diffusivity(Phase::Liquid, 298.15, 101325, x, d), kOk);
  EXPECT_NEAR(d[0 + 1 * 2] / 1.24e-9, 1.0, 0.2);
  EXPECT_DOUBLE_EQ(d[1], d[2]);
}

// Correlations continue smoothly outside their range and never hand back NaN.
TEST(PropsPure, CorrelationsStayFiniteFarOutsideTheirRange) {
  Mixture m = must_load_published({"water", "methane", "n-decane", "hydrogen"}, "PENG-ROB");
  const std::vector<double> x = {0.25, 0.25, 0.25, 0.25};
  for (double T : {5.0, 50.0, 200.0, 700.0, 1500.0, 5000.0}) {
    for (int i = 0; i < m.nc(); ++i) {
      double dp = 0;
      const double p = m.psat(i, T, &dp);
      EXPECT_TRUE(std::isfinite(p) && p > 0 && std::isfinite(dp)) << m.name(i) << " " << T;
      EXPECT_TRUE(std::isfinite(m.hvap(i, T)) && m.hvap(i, T) >= 0) << m.name(i) << " " << T;
      EXPECT_TRUE(std::isfinite(m.vliq(i, T)) && m.vliq(i, T) > 0) << m.name(i) << " " << T;
    }
    for (Phase ph : {Phase::Liquid, Phase::Vapour}) {
      double h = 0, s = 0, v = 0, mu = 0;
      std::vector<double> lp(4);
      EXPECT_EQ(m.lnphi(ph, T, 1e5, x, lp), kOk) << T;
      for (double e : lp) EXPECT_TRUE(std::isfinite(e));
      EXPECT_EQ(m.enthalpy(ph, T, 1e5, x, h), kOk);
      EXPECT_EQ(m.entropy(ph, T, 1e5, x, s), kOk);
      EXPECT_EQ(m.volume(ph, T, 1e5, x, v), kOk);
      EXPECT_EQ(m.viscosity(ph, T, 1e5, x, mu), kOk);
      EXPECT_TRUE(std::isfinite(h) && std::isfinite(s) && v > 0 && mu > 0) << T;
    }
  }
  // Across the upper bound of the vapour-pressure correlation value and slope are continuous.
  const double tmax = m.tc(0);
  double d1 = 0, d2 = 0;
  const double p1 = m.psat(0, tmax - 1e-6, &d1), p2 = m.psat(0, tmax + 1e-6, &d2);
  EXPECT_NEAR(p1, p2, 1e-6 * p1);
  EXPECT_NEAR(d1, d2, 1e-3 * d1);
}

// Saturated-liquid densities: water 997.05 kg/m3 at 298.15 K and 958.35 kg/m3 at its normal
// boiling point (IAPWS-95), benzene 876.5 kg/m3 at 293.15 K and 873.6 at 298.15 K (CRC Handbook). Every method takes
// the liquid volume from the density correlation, so the answer does not depend on the method;
// the liquid's partial molar volumes are the pure ones.
TEST(PropsVolume, SaturatedLiquidDensities) {
  for (const char* method : {"IDEAL", "NRTL", "PENG-ROB"}) {
    Mixture w = must_load_published({"water", "benzene"}, method);
    double v = 0, vT = 0, vP = 0;
    std::vector<double> vbar(2);
    ASSERT_EQ(w.volume(Phase::Liquid, 298.15, 101325, std::vector<double>{1.0, 0.0}, v, &vT, &vP, vbar), kOk);
    EXPECT_NEAR(w.mw(0) / v, 997.05, 2.0) << method;
    EXPECT_GT(vT, 0.0) << method;  // water expands above 4 C
    EXPECT_NEAR(w.mw(1) / vbar[1], 873.6, 3.0) << method;  // benzene at 298.15 K (CRC: 873.6)
    ASSERT_EQ(w.volume(Phase::Liquid, 373.15, 101325, std::vector<double>{1.0, 0.0}, v), kOk);
    EXPECT_NEAR(w.mw(0) / v, 958.35, 2.0) << method;
    ASSERT_EQ(w.volume(Phase::Liquid, 293.15, 101325, std::vector<double>{0.0, 1.0}, v), kOk);
    EXPECT_NEAR(w.mw(1) / v, 876.5, 2.0) << method;
  }
}

// The ideal gas: v = RT/P, every partial molar volume RT/P, dv/dT = R/P, dv/dP = -v/P. An
// equation of state approaches it at low pressure.
TEST(PropsVolume, IdealGasAndTheLowPressureLimit) {
  Mixture ig = must_load_published({"n-butane", "isobutane"}, "IDEAL");
  const std::vector<double> y = {0.3, 0.7};
  double v = 0, vT = 0, vP = 0;
  std::vector<double> vbar(2);
  ASSERT_EQ(ig.volume(Phase::Vapour, 350, 5e5, y, v, &vT, &vP, vbar), kOk);
  EXPECT_DOUBLE_EQ(v, kR * 350 / 5e5);
  EXPECT_DOUBLE_EQ(vT, kR / 5e5);
  EXPECT_DOUBLE_EQ(vP, -v / 5e5);
  for (double b : vbar) EXPECT_DOUBLE_EQ(b, v);
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    Mixture m = must_load_published({"n-butane", "isobutane"}, method);
    ASSERT_EQ(m.volume(Phase::Vapour, 350, 1e3, y, v, &vT, &vP, vbar), kOk);
    const double ideal = kR * 350 / 1e3;
    EXPECT_NEAR(v / ideal, 1.0, 1e-3) << method;
    for (double b : vbar) EXPECT_NEAR(b / ideal, 1.0, 1e-3) << method;
    EXPECT_NEAR(vP / (-ideal / 1e3), 1.0, 2e-3) << method;
    // At 5 bar the attraction shrinks the gas below its ideal volume.
    ASSERT_EQ(m.volume(Phase::Vapour, 350, 5e5, y, v), kOk);
    EXPECT_LT(v, kR * 350 / 5e5) << method;
  }
}

// A phase the cubic has no root for: a demethaniser's starting liquid (10 % methane, 35 % ethane,
// the rest C3-C5) at 333 K and 15 bar lies above its dew point, its starting vapour (69 %
// methane) at 150 K below its bubble point. On the cubic's one root both phases are one fluid, K
// = 1 for every component; the property monitor's pseudo roots keep each phase's character, and
// their K-values (the phases at one composition) follow the components' volatilities, and at
// 333 K their vapour pressures: propane, n-butane and n-pentane within a factor of three of
// psat/P (21, 6.4 and 2.1 bar). States that have their own roots are the same with and without them.
TEST(PropsEos, APhaseWithoutARootOfItsOwnKeepsItsCharacterUnderPseudoRoots) {
  const Mixture m = must_load_published({"methane", "ethane", "propane", "n-butane", "n-pentane"}, "PENG-ROB");
  const std::vector<double> liquid = {0.1056, 0.3472, 0.3128, 0.155, 0.0794};
  const std::vector<double> vapour = {0.6944, 0.2528, 0.0472, 0.005, 0.0006};
  struct Point {
    const std::vector<double>* x;
    double T;
    Phase rootless;
  };
  for (const Point& pt : {Point{&liquid, 333.0, Phase::Liquid}, Point{&vapour, 150.0, Phase::Vapour}}) {
    const double P = 1.5e6;
    const Phase other = pt.rootless == Phase::Liquid ? Phase::Vapour : Phase::Liquid;
    bool own = true;
    ASSERT_EQ(m.own_root(pt.rootless, pt.T, P, *pt.x, own), kOk);
    EXPECT_FALSE(own);
    ASSERT_EQ(m.own_root(other, pt.T, P, *pt.x, own), kOk);
    EXPECT_TRUE(own);
    std::vector<double> l(5), v(5);
    double vl = 0, vv = 0;
    ASSERT_EQ(m.lnphi(Phase::Liquid, pt.T, P, *pt.x, l), kOk);
    ASSERT_EQ(m.lnphi(Phase::Vapour, pt.T, P, *pt.x, v), kOk);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l[i], v[i]) << "one fluid on the cubic's root, component " << i;
    {
      const PseudoRoots pseudo;
      ASSERT_EQ(m.lnphi(Phase::Liquid, pt.T, P, *pt.x, l), kOk);
      ASSERT_EQ(m.lnphi(Phase::Vapour, pt.T, P, *pt.x, v), kOk);
      ASSERT_EQ(m.volume(Phase::Liquid, pt.T, P, *pt.x, vl), kOk);
      ASSERT_EQ(m.volume(Phase::Vapour, pt.T, P, *pt.x, vv), kOk);
    }
    EXPECT_LT(2 * vl, vv);
    for (int i = 0; i + 1 < 5; ++i) EXPECT_GT(l[i] - v[i], l[i + 1] - v[i + 1]) << "volatility order at " << i;
    EXPECT_LT(l[4] - v[4], 0.0);
    if (pt.rootless == Phase::Liquid) {
      EXPECT_GT(l[0] - v[0], 0.0);
      const double psat[3] = {21e5, 6.4e5, 2.1e5};
      for (int i = 2; i < 5; ++i) {
        const double K = std::exp(l[i] - v[i]), ratio = K / (psat[i - 2] / P);
        EXPECT_GT(ratio, 1 / 3.0) << "component " << i << " K " << K;
        EXPECT_LT(ratio, 3.0) << "component " << i << " K " << K;
      }
    }
  }
  // A subcooled liquid and a superheated vapour of the same mixture: their own roots either way.
  const std::vector<double> z = {0.4, 0.3, 0.18, 0.08, 0.04};
  for (const auto& [ph, T] : {std::pair{Phase::Liquid, 170.0}, std::pair{Phase::Vapour, 330.0}}) {
    std::vector<double> a(5), b(5);
    ASSERT_EQ(m.lnphi(ph, T, 1.5e6, z, a), kOk);
    {
      const PseudoRoots pseudo;
      ASSERT_EQ(m.lnphi(ph, T, 1.5e6, z, b), kOk);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
  }
}
