// Binary parameters given by the user: each pair overrides the databank's, the databank's pairs
// can be declined, and a pair that cannot belong to the mixture is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/props/mixdata.h"
#include "engine/props/thermo.h"

using namespace kdx::props;

namespace {

Mixture must_load(const std::vector<std::string>& comps, const std::string& method, const UserParameters& u) {
  Mixture m;
  std::string err;
  EXPECT_EQ(load(comps, method, u, m, err), kOk) << err;
  return m;
}

// ln gamma of both components of a binary at x1 (the first component's mole fraction).
std::vector<double> lngamma(const Mixture& m, double T, double x1) {
  const double x[2] = {x1, 1.0 - x1};
  std::vector<double> g(2);
  EXPECT_EQ(m.lngamma(T, x, g), kOk);
  return g;
}

UserParameters pair(int i, int j, double aij, double aji, double bij, double bji, double alpha = 0.3) {
  UserParameters u;
  UserPair p;
  p.i = i;
  p.j = j;
  p.aij = aij;
  p.aji = aji;
  p.bij = bij;
  p.bji = bji;
  p.alpha = alpha;
  u.pairs.push_back(p);
  return u;
}

}  // namespace

// Without the databank's pairs an activity method with no pair given is the ideal solution.
TEST(UserParameters, DecliningTheDatabankGivesZeroInteraction) {
  UserParameters none;
  none.databank = false;
  for (const char* method : {"NRTL", "WILSON"}) {
    SCOPED_TRACE(method);
    const Mixture with = must_load({"ethanol", "water"}, method, {});
    const Mixture without = must_load({"ethanol", "water"}, method, none);
    EXPECT_GT(std::fabs(lngamma(with, 340.0, 0.3)[0]), 0.1);
    for (double g : lngamma(without, 340.0, 0.3)) EXPECT_EQ(g, 0.0);
    EXPECT_TRUE(without.warnings().empty());
  }
  const Mixture pr = must_load({"propane", "n-butane"}, "PENG-ROB", {});
  const Mixture pr0 = must_load({"propane", "n-butane"}, "PENG-ROB", none);
  EXPECT_DOUBLE_EQ(pr.data()->kij[1], 0.0033);
  for (double k : pr0.data()->kij) EXPECT_EQ(k, 0.0);
}

// Infinite dilution of component I in J: NRTL ln gamma_I = tau_JI + tau_IJ exp(-alpha tau_IJ),
// Wilson ln gamma_I = 1 - ln Lambda_IJ - Lambda_JI, with tau = a + b/T and Lambda = exp(a + b/T).
TEST(UserParameters, GivenPairMatchesTheInfiniteDilutionLimit) {
  const double T = 330.0, aij = 0.4, aji = -0.2, bij = 500.0, bji = 150.0, alpha = 0.35;
  // Given as I = WATER (position 1), J = ETHANOL (position 0).
  const Mixture nrtl = must_load({"ethanol", "water"}, "NRTL", pair(1, 0, aij, aji, bij, bji, alpha));
  const double tij = aij + bij / T, tji = aji + bji / T;
  EXPECT_NEAR(lngamma(nrtl, T, 1.0 - 1e-9)[1], tji + tij * std::exp(-alpha * tij), 1e-6);
  const Mixture wilson = must_load({"ethanol", "water"}, "WILSON", pair(1, 0, aij, aji, bij, bji));
  const double lij = std::exp(aij + bij / T), lji = std::exp(aji + bji / T);
  EXPECT_NEAR(lngamma(wilson, T, 1.0 - 1e-9)[1], 1.0 - std::log(lij) - lji, 1e-6);
}

// NRTL keeps its pairs' temperature terms between calls: two mixtures of the same components at
// the same temperature, their pairs apart, each keep their own coefficients (the first one's again
// after the second's and other temperatures have passed), the infinite-dilution limit each, and a
// call asking for the temperature derivative gives the values of one that asks for none, bit for
// bit.
TEST(UserParameters, KeptPairTermsFollowTheirParameters) {
  const double T = 330.0, alpha = 0.35;
  const Mixture a = must_load({"ethanol", "water"}, "NRTL", pair(1, 0, 0.4, -0.2, 500.0, 150.0, alpha));
  const Mixture b = must_load({"ethanol", "water"}, "NRTL", pair(1, 0, 0.1, 0.3, 200.0, 400.0, alpha));
  const auto limit = [&](double aij, double aji, double bij, double bji) {
    const double tij = aij + bij / T, tji = aji + bji / T;
    return tji + tij * std::exp(-alpha * tij);
  };
  const std::vector<double> b0 = lngamma(b, T, 1.0 - 1e-9);
  EXPECT_NEAR(b0[1], limit(0.1, 0.3, 200.0, 400.0), 1e-6);
  EXPECT_NEAR(lngamma(a, T, 1.0 - 1e-9)[1], limit(0.4, -0.2, 500.0, 150.0), 1e-6);
  for (double t : {300.0, 310.0, 320.0, 340.0, 350.0}) lngamma(a, t, 0.5);
  const std::vector<double> b1 = lngamma(b, T, 1.0 - 1e-9);
  EXPECT_EQ(b1[0], b0[0]);
  EXPECT_EQ(b1[1], b0[1]);
  const double x[2] = {0.3, 0.7};
  std::vector<double> plain(2), with(2), dT(2);
  ASSERT_EQ(a.lngamma(T, x, plain), kOk);
  ASSERT_EQ(a.lngamma(T, x, with, dT), kOk);
  EXPECT_EQ(plain[0], with[0]);
  EXPECT_EQ(plain[1], with[1]);
  EXPECT_NE(dT[0], 0.0);
}

// A pair given replaces that pair alone; the others keep the databank's values.
TEST(UserParameters, GivenPairOverridesOnlyItself) {
  const std::vector<std::string> comps = {"water", "ethanol", "methanol"};
  const Mixture db = must_load(comps, "NRTL", {});
  const Mixture user = must_load(comps, "NRTL", pair(0, 1, 1.0, 2.0, 300.0, -100.0, 0.25));
  const auto& d = *db.data();
  const auto& u = *user.data();
  const int n = 3;
  EXPECT_EQ(u.pa[0 * n + 1], 1.0);
  EXPECT_EQ(u.pa[1 * n + 0], 2.0);
  EXPECT_EQ(u.pb[0 * n + 1], 300.0);
  EXPECT_EQ(u.pb[1 * n + 0], -100.0);
  EXPECT_EQ(u.alpha[0 * n + 1], 0.25);
  EXPECT_EQ(u.alpha[1 * n + 0], 0.25);
  for (int k : {0 * n + 2, 2 * n + 0, 1 * n + 2, 2 * n + 1}) {
    EXPECT_EQ(u.pa[k], d.pa[k]) << k;
    EXPECT_EQ(u.pb[k], d.pb[k]) << k;
    EXPECT_EQ(u.alpha[k], d.alpha[k]) << k;
  }
  // The user's k_ij of an equation of state is symmetric.
  UserParameters k;
  k.pairs.push_back({});
  k.pairs[0].i = 1;
  k.pairs[0].j = 0;
  k.pairs[0].kij = 0.05;
  const Mixture pr = must_load({"propane", "n-butane"}, "PENG-ROB", k);
  EXPECT_EQ(pr.data()->kij[1], 0.05);
  EXPECT_EQ(pr.data()->kij[2], 0.05);
}

TEST(UserParameters, PairThatCannotBelongIsRefused) {
  Mixture m;
  std::string err;
  EXPECT_EQ(load({"ethanol", "water"}, "NRTL", pair(1, 1, 0, 0, 0, 0), m, err), kBadSize);
  EXPECT_NE(err.find("twice"), std::string::npos) << err;
  EXPECT_EQ(load({"ethanol", "water"}, "NRTL", pair(0, 2, 0, 0, 0, 0), m, err), kBadSize);
  EXPECT_NE(err.find("outside"), std::string::npos) << err;
}
