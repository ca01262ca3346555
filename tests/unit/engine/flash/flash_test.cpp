#include <gtest/gtest.h>

#include <cmath>

#include "engine/flash/flash.h"
#include "tests/unit/engine/flash/model.h"

using namespace kdx::flash::fixture;

// Inside the library's namespace, so that its names win over those another test file of a batch
// brings in.
namespace kdx::flash {


// A pure component boils at its normal boiling point at 1 atm: bubble and dew coincide.
TEST(Flash, PureComponentBubbleAndDewAtNormalBoilingPoint) {
  for (const Comp& c : {benzene(), toluene(), water(), hexane()}) {
    Model m({c});
    for (double vf : {0.0, 0.3, 1.0}) {
      Result r = flash(m, {1.0}, vfp(vf, 101325.0));
      ASSERT_TRUE(r.converged()) << c.name << " vf " << vf;
      EXPECT_NEAR(r.T, c.tb, 1e-6) << c.name << " vf " << vf;
      EXPECT_DOUBLE_EQ(r.vf, vf);
    }
  }
}

// Benzene-toluene by Raoult's law, solved by hand: at T and P the binary's phase compositions
// are fixed, x1 = (P - p2) / (p1 - p2), y1 = x1 p1 / P, and the lever rule gives the split.
TEST(Flash, RaoultBinaryIsothermalMatchesHandSolution) {
  Model m({benzene(), toluene()});
  const double T = 370.0, P = 101325.0, z1 = 0.4;
  const double p1 = m.psat(0, T), p2 = m.psat(1, T);
  const double x1 = (P - p2) / (p1 - p2), y1 = x1 * p1 / P, beta = (z1 - x1) / (y1 - x1);
  Result r = flash(m, {z1, 1 - z1}, tp(T, P));
  ASSERT_EQ(r.code, OK);
  EXPECT_NEAR(r.x1[0], x1, 1e-12);
  EXPECT_NEAR(r.y[0], y1, 1e-12);
  EXPECT_NEAR(r.vf, beta, 1e-12);
  EXPECT_NEAR(r.K[0], p1 / P, 1e-12);
  EXPECT_NEAR(r.K[1], p2 / P, 1e-12);
}

// Bubble, dew and an intermediate vapour fraction: the temperature found must make the hand
// solution at that temperature give the vapour fraction asked for.
TEST(Flash, RaoultBinaryVapourFractionSpecifications) {
  Model m({benzene(), toluene()});
  const double P = 2.0e5, z1 = 0.6;
  for (double vf : {0.0, 0.25, 0.5, 1.0}) {
    Result r = flash(m, {z1, 1 - z1}, vfp(vf, P));
    ASSERT_EQ(r.code, OK) << vf;
    const double p1 = m.psat(0, r.T), p2 = m.psat(1, r.T);
    if (vf == 0.0) {
      EXPECT_NEAR((z1 * p1 + (1 - z1) * p2) / P, 1.0, 1e-9);
    }
    if (vf == 1.0) {
      EXPECT_NEAR(z1 * P / p1 + (1 - z1) * P / p2, 1.0, 1e-9);
    }
    const double x1 = (P - p2) / (p1 - p2), y1 = x1 * p1 / P;
    EXPECT_NEAR((z1 - x1) / (y1 - x1), vf, 1e-8) << vf;
    EXPECT_NEAR(r.vf, vf, 1e-9);
  }
}

// The split at fixed K closes every component balance to round-off.
TEST(Flash, IsothermalComponentBalanceClosesToRoundOff) {
  Model m({hexane(), benzene(), toluene()});
  const std::vector<double> z = {0.3, 0.3, 0.4};
  Result r = flash(m, z, tp(360.0, 101325.0));
  ASSERT_EQ(r.code, OK);
  ASSERT_GT(r.vf, 0.0);
  ASSERT_LT(r.vf, 1.0);
  double sx = 0, sy = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x1[i], z[i], 4e-16);
    EXPECT_NEAR(r.y[i], r.K[i] * r.x1[i], 1e-13);
    sx += r.x1[i];
    sy += r.y[i];
  }
  EXPECT_NEAR(sx, 1.0, 1e-14);
  EXPECT_NEAR(sy, 1.0, 1e-14);
}

// Below the bubble point and above the dew point the answer is one phase, with the feed as it.
TEST(Flash, OnePhaseOutsideTheEnvelope) {
  Model m({benzene(), toluene()});
  Result cold = flash(m, {0.5, 0.5}, tp(300.0, 101325.0));
  Result hot = flash(m, {0.5, 0.5}, tp(420.0, 101325.0));
  ASSERT_EQ(cold.code, OK);
  ASSERT_EQ(hot.code, OK);
  EXPECT_EQ(cold.vf, 0.0);
  EXPECT_EQ(hot.vf, 1.0);
  EXPECT_NEAR(cold.x1[0], 0.5, 1e-14);
  EXPECT_NEAR(hot.y[0], 0.5, 1e-14);
}

// A duty flash given the enthalpy of an isothermal flash returns that state and that enthalpy,
// in the two-phase region, in the liquid, in the vapour, and on a pure component's plateau.
TEST(Flash, DutyFlashReturnsTheEnthalpyItWasGiven) {
  struct Case {
    std::vector<Comp> comps;
    std::vector<double> z;
    double T;
  };
  const std::vector<Case> cases = {
      {{benzene(), toluene()}, {0.4, 0.6}, 370.0},
      {{benzene(), toluene()}, {0.4, 0.6}, 330.0},
      {{benzene(), toluene()}, {0.4, 0.6}, 450.0},
      {{hexane(), benzene(), toluene()}, {0.2, 0.3, 0.5}, 365.0},
  };
  for (const Case& c : cases) {
    Model m(c.comps);
    Result a = flash(m, c.z, tp(c.T, 101325.0));
    ASSERT_EQ(a.code, OK);
    Spec s;
    s.kind = Kind::DutyP;
    s.P = 101325.0;
    s.h = a.h;
    Result b = flash(m, c.z, s);
    ASSERT_EQ(b.code, OK) << c.T;
    EXPECT_NEAR(b.h, a.h, 1e-9 * std::fabs(a.h)) << c.T;
    EXPECT_NEAR(b.T, c.T, 1e-6) << c.T;
    EXPECT_NEAR(b.vf, a.vf, 1e-8) << c.T;
  }
  // Pure water at 1 atm, halfway between saturated liquid and vapour.
  Model w({water()});
  const Comp wc = water();
  const double hl = w.hvap_ideal(0, wc.tb) - wc.hvap, hv = w.hvap_ideal(0, wc.tb);
  Spec s;
  s.kind = Kind::DutyP;
  s.P = 101325.0;
  s.h = 0.5 * (hl + hv);
  Result r = flash(w, {1.0}, s);
  ASSERT_EQ(r.code, OK);
  EXPECT_NEAR(r.T, wc.tb, 1e-6);
  EXPECT_NEAR(r.vf, 0.5, 1e-6);
  EXPECT_NEAR(r.h, s.h, 1e-6 * std::fabs(s.h));
}

// A bubble point beyond the temperature range is a failure, never a success.
TEST(Flash, NoSolutionInRangeIsReportedAsFailure) {
  Model m({benzene(), toluene()});
  Spec s = vfp(0.0, 1.0e12);
  Result r = flash(m, {0.5, 0.5}, s);
  EXPECT_EQ(r.code, NO_SOLUTION);
  EXPECT_FALSE(r.converged());
  Spec d;
  d.kind = Kind::DutyP;
  d.P = 101325.0;
  d.h = 1.0e15;  // more heat than any temperature in range holds
  EXPECT_EQ(flash(m, {0.5, 0.5}, d).code, NO_SOLUTION);
}

TEST(Flash, BadInputIsRefused) {
  Model m({benzene(), toluene()});
  EXPECT_EQ(flash(m, {0.5, 0.5}, tp(350.0, 0.0)).code, BAD_INPUT);
  EXPECT_EQ(flash(m, {0.0, 0.0}, tp(350.0, 1e5)).code, BAD_INPUT);
  EXPECT_EQ(flash(m, {0.5, -0.5}, tp(350.0, 1e5)).code, BAD_INPUT);
  EXPECT_EQ(flash(m, {0.5, 0.5}, vfp(1.5, 1e5)).code, BAD_INPUT);
  EXPECT_EQ(flash(m, {0.5}, tp(350.0, 1e5)).code, BAD_INPUT);
  EXPECT_EQ(flash(m, {0.5, 0.5}, tp(std::nan(""), 1e5)).code, BAD_INPUT);
}

// Same input, same bits; a warm start changes the path, not the answer.
TEST(Flash, DeterministicAndWarmStartAgrees) {
  Model m({hexane(), benzene(), toluene()});
  Spec s = vfp(0.3, 1.5e5);
  Result a = flash(m, {0.3, 0.3, 0.4}, s);
  Result b = flash(m, {0.3, 0.3, 0.4}, s);
  ASSERT_EQ(a.code, OK);
  EXPECT_EQ(a.T, b.T);
  EXPECT_EQ(a.x1, b.x1);
  s.T_estimate = a.T + 3.0;
  Result c = flash(m, {0.3, 0.3, 0.4}, s);
  ASSERT_EQ(c.code, OK);
  EXPECT_NEAR(c.T, a.T, 1e-7);
}

TEST(RachfordRice, BoundedAndNegativeSplits) {
  std::vector<double> z = {0.5, 0.5}, x, y;
  double b = 0;
  // K = 2 and 0.5: f(b) = 0.5/(1+b) - 0.25/(1-0.5b) = 0 gives b = 1/3... solved by hand.
  ASSERT_TRUE(rachford_rice(z, {2.0, 0.5}, b, x, y));
  EXPECT_NEAR(b, 0.5, 1e-14);
  EXPECT_NEAR(x[0], 0.5 / 1.5, 1e-14);
  // Both K above 1 but a subcooled-looking split: bounded gives all vapour.
  ASSERT_TRUE(rachford_rice(z, {3.0, 1.2}, b, x, y));
  EXPECT_EQ(b, 1.0);
  // Negative flash: K = 1.5 and 1.1 has its root above 1: f(b) = 0.25/(1+0.5b) + 0.05/(1+0.1b).
  ASSERT_TRUE(rachford_rice(z, {1.5, 0.9}, b, x, y, true));
  double f = 0.5 * 0.5 / (1 + 0.5 * b) - 0.5 * 0.1 / (1 - 0.1 * b);
  EXPECT_NEAR(f, 0.0, 1e-14);
  EXPECT_NEAR(b, (0.25 - 0.05) / (0.025 + 0.025), 1e-12);  // 0.25(1-0.1b) = 0.05(1+0.5b)
  EXPECT_FALSE(rachford_rice(z, {1.0}, b, x, y));
}

// Two liquids and a vapour: water with n-hexane, strongly non-ideal (Margules A = 5), with
// benzene distributed between them. The second liquid must be found by the stability test and
// every component's fugacity must be the same in all three phases.
TEST(Flash, ThreePhasesWithEqualFugacities) {
  std::vector<std::vector<double>> A = {{0, 5.0, 4.0}, {5.0, 0, 0.3}, {4.0, 0.3, 0}};
  Model m({water(), hexane(), benzene()}, A);
  const std::vector<double> z = {0.5, 0.3, 0.2};
  const double T = 336.0, P = 101325.0;
  Result two = flash(m, z, tp(T, P, 2));
  Result r = flash(m, z, tp(T, P, 3));
  ASSERT_EQ(r.code, OK);
  ASSERT_GT(r.beta2, 1e-3);
  ASSERT_GT(r.beta1, 1e-3);
  ASSERT_GT(r.vf, 1e-3);
  EXPECT_GT(r.x2[0], 0.9);  // the second liquid is the water-rich one
  for (int i = 0; i < 3; ++i) {
    const double f1 = r.x1[i] * std::exp(m.lngamma(i, r.x1.data())) * m.psat(i, T);
    const double f2 = r.x2[i] * std::exp(m.lngamma(i, r.x2.data())) * m.psat(i, T);
    const double fv = r.y[i] * P;
    EXPECT_NEAR(f1 / fv, 1.0, 1e-9) << i;
    EXPECT_NEAR(f2 / fv, 1.0, 1e-9) << i;
    EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i], 1e-14);
  }
  // The one-liquid answer at the same state has a higher Gibbs energy: it is not stable.
  std::vector<double> w;
  EXPECT_LT(liquid_stability(m, T, P, two.x1, w), 0.0);
}

// A miscible liquid is stable: the tangent-plane test finds no negative distance.
TEST(Flash, StabilityTestOfAMiscibleLiquidFindsNothing) {
  Model m({benzene(), toluene()}, {{0, 0.5}, {0.5, 0}});
  std::vector<double> w;
  EXPECT_GE(liquid_stability(m, 350.0, 101325.0, {0.4, 0.6}, w), 0.0);
  Result r = flash(m, {0.4, 0.6}, tp(300.0, 101325.0, 3));
  ASSERT_EQ(r.code, OK);
  EXPECT_EQ(r.beta2, 0.0);
}

// Free water: the water phase is pure and fixes the water fugacity of the other phases.
TEST(Flash, FreeWaterPhaseIsPureWater) {
  std::vector<std::vector<double>> A = {{0, 6.0}, {6.0, 0}};
  Model m({water(), hexane()}, A);
  const std::vector<double> z = {0.4, 0.6};
  Spec s = tp(340.0, 101325.0, 2);
  s.water = 1;
  // Vapour and free water: the vapour holds water at its vapour pressure.
  Result r = flash(m, z, s);
  ASSERT_EQ(r.code, OK);
  ASSERT_GT(r.beta2, 0.0);
  ASSERT_GT(r.vf, 0.0);
  EXPECT_EQ(r.x2[0], 1.0);
  EXPECT_NEAR(r.y[0] * 101325.0 / m.psat(0, 340.0), 1.0, 1e-9);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(r.vf * r.y[i] + r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i], 1e-14);
  // Hydrocarbon liquid and free water: the hydrocarbon is saturated with water (x gamma = 1).
  s.T = 325.0;
  r = flash(m, z, s);
  ASSERT_EQ(r.code, OK);
  ASSERT_GT(r.beta1, 0.0);
  ASSERT_GT(r.beta2, 0.0);
  EXPECT_EQ(r.vf, 0.0);
  EXPECT_NEAR(r.x1[0] * std::exp(m.lngamma(0, r.x1.data())), 1.0, 1e-9);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(r.beta1 * r.x1[i] + r.beta2 * r.x2[i], z[i], 1e-14);
}

// The temperature loops with three phases: a duty flash given the enthalpy of a three-phase
// state returns it, and the bubble point of the two liquids is where vapour starts.
TEST(Flash, ThreePhaseTemperatureLoops) {
  std::vector<std::vector<double>> A = {{0, 5.0, 4.0}, {5.0, 0, 0.3}, {4.0, 0.3, 0}};
  Model m({water(), hexane(), benzene()}, A);
  const std::vector<double> z = {0.5, 0.3, 0.2};
  const double P = 101325.0;
  Result a = flash(m, z, tp(336.0, P, 3));
  ASSERT_EQ(a.code, OK);
  ASSERT_GT(a.beta2, 0.0);
  Spec s;
  s.kind = Kind::DutyP;
  s.P = P;
  s.h = a.h;
  s.phases = 3;
  Result b = flash(m, z, s);
  ASSERT_EQ(b.code, OK);
  EXPECT_NEAR(b.T, 336.0, 1e-6);
  EXPECT_NEAR(b.h, a.h, 1e-9 * std::fabs(a.h));
  EXPECT_NEAR(b.beta2, a.beta2, 1e-6);
  Result bub = flash(m, z, vfp(0.0, P, 3));
  ASSERT_EQ(bub.code, OK);
  EXPECT_EQ(bub.vf, 0.0);
  EXPECT_GT(bub.beta2, 0.0);
  // At the bubble point the incipient vapour is in equilibrium with both liquids: its partial
  // pressures add up to P.
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += bub.x1[i] * std::exp(m.lngamma(i, bub.x1.data())) * m.psat(i, bub.T);
  EXPECT_NEAR(sum / P, 1.0, 1e-8);
  EXPECT_LT(bub.T, 336.0);
}

}  // namespace kdx::flash
