// The pure-liquid reference of a component from its own terms (Mixture::pure_liquid_lnphi), which
// the activity refit of every stage takes for each component, against the full mixture call on the
// component's unit vector, for every property method, a supercritical component on the equations
// of state with and without pseudo roots, Henry solutes beside ions, and a speciated liquid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "tests/support/sour_water.h"

namespace kdx::props {

namespace {

Mixture pure_liquid_mixture(const std::vector<std::string>& comps, const std::string& method) {
  Mixture m;
  std::string err;
  EXPECT_EQ(load(comps, method, m, err), kOk) << err;
  return m;
}

// The full call: component i's ln phi in the liquid of its unit vector, and the call's status.
int pure_liquid_by_mixture(const Mixture& m, int i, double T, double P, double& out) {
  std::vector<double> e(size_t(m.nc()), 0.0), lp(size_t(m.nc()), 0.0);
  e[size_t(i)] = 1.0;
  const int st = m.lnphi(Phase::Liquid, T, P, e, lp);
  out = lp[size_t(i)];
  return st;
}

// Every component of m over a grid of states: the same status, and the same value within tol
// (relative to one where the value is small).
void expect_pure_liquids_agree(const Mixture& m, const std::vector<double>& temps, const std::vector<double>& pressures,
                               double tol, const std::string& label) {
  int compared = 0;
  for (double T : temps)
    for (double P : pressures)
      for (int i = 0; i < m.nc(); ++i) {
        double fast = 7, full = 9;
        const int sf = m.pure_liquid_lnphi(i, T, P, fast), sm = pure_liquid_by_mixture(m, i, T, P, full);
        ASSERT_EQ(sf, sm) << label << " " << m.name(i) << " T " << T << " P " << P;
        if (sm != kOk) continue;
        EXPECT_NEAR(fast, full, tol * std::max(1.0, std::fabs(full)))
            << label << " " << m.name(i) << " T " << T << " P " << P;
        ++compared;
      }
  EXPECT_GT(compared, 0) << label;
}

}  // namespace

// Methane is far above its critical temperature (190.6 K) at 300 and 400 K, where the cubic gives its
// liquid no root of its own: with pseudo roots on, both calls take the extrapolated volume. The
// own-terms state makes the same operations as a build on the unit vector, so the bits agree.
TEST(PureLiquidReference, EquationsOfStateMatchTheMixtureOnAUnitVector) {
  const std::vector<std::string> comps = {"METHANE", "PROPANE", "N-HEXANE", "BENZENE", "WATER"};
  for (const std::string method : {"PENG-ROB", "RK-SOAVE"}) {
    const Mixture m = pure_liquid_mixture(comps, method);
    for (bool roots : {false, true}) {
      const PseudoRoots pseudo{roots};
      expect_pure_liquids_agree(m, {150.0, 250.0, 300.0, 400.0}, {1e5, 2e6, 8e6}, 1e-15,
                                method + (roots ? " pseudo roots" : " own roots"));
    }
  }
}

// The activity models' pure liquid has gamma one: only the vapour-pressure standard state is left.
TEST(PureLiquidReference, ActivityModelsAndIdealMatchTheMixtureOnAUnitVector) {
  const std::vector<std::string> comps = {"WATER", "ETHANOL", "METHANOL", "ACETONE"};
  for (const std::string method : {"IDEAL", "NRTL", "WILSON", "UNIQUAC"}) {
    const Mixture m = pure_liquid_mixture(comps, method);
    expect_pure_liquids_agree(m, {300.0, 350.0, 420.0}, {1e5, 5e5}, 1e-13, method);
  }
  // Independently: the ideal liquid's reference is Raoult's, ln(psat / P).
  const Mixture ideal = pure_liquid_mixture(comps, "IDEAL");
  for (int i = 0; i < ideal.nc(); ++i) {
    double lp = 0;
    ASSERT_EQ(ideal.pure_liquid_lnphi(i, 350.0, 2e5, lp), kOk);
    EXPECT_NEAR(lp, std::log(ideal.psat(i, 350.0) / 2e5), 1e-13) << ideal.name(i);
  }
}

// Henry solutes take their Henry standard state (which refers the molecular model to infinite
// dilution in water), ions beside them their own; a speciated liquid has no shortcut and must still
// give the mixture's value.
TEST(PureLiquidReference, HenrySolutesIonsAndSpeciatedLiquidsMatchTheMixtureOnAUnitVector) {
  Chemistry henry;
  henry.name = "PURELQ";
  const double to_molal = std::log(18.01528 / 1000.0);
  henry.henry.push_back({"CARBON DIOXIDE", {138.746 + to_molal, -7345.89, -16.71, 0.0}});
  henry.henry.push_back({"METHANOL", {14.0, -1500.0, 0.0, 0.0}});
  for (const std::string method : {"IDEAL", "NRTL"}) {
    Mixture m = pure_liquid_mixture({"WATER", "METHANOL", "CARBON DIOXIDE", "NA+", "CL-"}, method);
    std::string err;
    ASSERT_EQ(attach_chemistry(m, henry, err), kOk) << err;
    expect_pure_liquids_agree(m, {298.15, 330.0}, {1e5, 2e5}, 1e-13, method + " with Henry solutes and ions");
  }
  Mixture sour = pure_liquid_mixture({"WATER", "AMMONIA", "HYDROGEN SULFIDE", "CARBON DIOXIDE"}, "IDEAL");
  std::string err;
  ASSERT_EQ(attach_chemistry(sour, kdx::test::sour_water_chemistry(true), err), kOk) << err;
  expect_pure_liquids_agree(sour, {298.15, 350.0}, {2e5}, 1e-15, "speciated");
}

// The statuses of the full call, for the states it refuses, and a position outside the list.
TEST(PureLiquidReference, RefusesWhatTheMixtureCallRefuses) {
  const Mixture m = pure_liquid_mixture({"PROPANE", "N-BUTANE"}, "PENG-ROB");
  double lp = 1;
  EXPECT_EQ(m.pure_liquid_lnphi(0, temperature_limit() + 10.0, 1e5, lp), kOutOfRange);
  EXPECT_EQ(lp, 0.0);
  for (double T : {0.0, -1.0, double(NAN)}) EXPECT_EQ(m.pure_liquid_lnphi(0, T, 1e5, lp), kBadState) << T;
  EXPECT_EQ(m.pure_liquid_lnphi(1, 300.0, double(INFINITY), lp), kBadState);
  EXPECT_EQ(m.pure_liquid_lnphi(2, 300.0, 1e5, lp), kBadSize);
  EXPECT_EQ(m.pure_liquid_lnphi(-1, 300.0, 1e5, lp), kBadSize);
  EXPECT_EQ(Mixture().pure_liquid_lnphi(0, 300.0, 1e5, lp), kNoMixture);
}

}  // namespace kdx::props
