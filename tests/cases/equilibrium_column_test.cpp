// A column whose middle stages hold n-butane and isobutane at their liquid-phase isomerisation
// equilibrium (examples/butane-isomerisation-equilibrium.toml: ln K = -1 + 700/T on the mole
// fractions, stages 4 to 8). Checked from the converged profiles alone: the equilibrium relation
// holds on every reactive stage at its temperature; each stage's balances close with one extent
// (what isobutane gains n-butane loses, n-pentane and the other stages react nothing); the
// column's component and mass balances close with the extents; the energy balance closes with
// enthalpies referred to the elements, so the duties carry the heat of reaction.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

constexpr Int kIso = 1, kButane = 2, kPentane = 3;  // component order of the file
constexpr Int kFeedStage = 6, kFirst = 4, kLast = 8;

Real ln_k(Real t) { return -1.0 + 700.0 / t; }

const Solved& column() {
  static const Solved s = kdx::test::solve_reactive(
      toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples/butane-isomerisation-equilibrium.toml").string()));
  return s;
}

// Stage j's extent: what its isobutane balance gains.
Real extent(const Solved& s, Int j) { return s.outflow(kIso, j) - s.inflow(kIso, j, kFeedStage); }
bool reactive(Int j) { return j >= kFirst && j <= kLast; }

TEST(EquilibriumColumn, EveryReactiveStageMeetsTheEquilibriumRelation) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  for (Int j = kFirst; j <= kLast; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    EXPECT_NEAR(std::log(x[size_t(kIso - 1)]) - std::log(x[size_t(kButane - 1)]), ln_k(t), 1e-8) << "stage " << j;
  }
  // Off the reactive stages the isomers are far from that equilibrium: the relation is the
  // reaction's doing, not the separation's.
  const auto& x12 = s.x[size_t(s.n - 1)];
  EXPECT_GT(std::fabs(std::log(x12[size_t(kIso - 1)] / x12[size_t(kButane - 1)]) - ln_k(s.T[size_t(s.n - 1)])), 0.5);
}

TEST(EquilibriumColumn, StageBalancesCloseWithOneExtentEach) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real ftot = s.feeds[0].total;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, j);
    if (!reactive(j)) {
      EXPECT_NEAR(xi, 0.0, 1e-7 * ftot) << "stage " << j;
    }
    total += xi;
    EXPECT_NEAR(s.inflow(kButane, j, kFeedStage) - s.outflow(kButane, j) - xi, 0.0, 1e-7 * ftot) << "stage " << j;
    EXPECT_NEAR(s.inflow(kPentane, j, kFeedStage) - s.outflow(kPentane, j), 0.0, 1e-7 * ftot) << "stage " << j;
  }
  // The feed holds no isobutane: the reaction made a good share of the n-butane into it.
  EXPECT_EQ(s.feeds[0].comp[size_t(kIso - 1)], 0.0);
  EXPECT_GT(total, 0.2 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST(EquilibriumColumn, ColumnBalancesAndDutiesCloseWithTheExtentsAndTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) total += extent(s, j);
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
    Real out = 0;
    for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu * total, 0.0, 1e-7 * s.feeds[0].total) << "component " << i;
  }
  Real mout = 0;
  for (const auto& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
  // Energy: feed + duties = products with formation-referenced enthalpies; with the heats of
  // formation taken out, the balance is off by the extents times the heat of reaction.
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const auto& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  const std::vector<Real> hf = kdx::test::formation_enthalpies();
  ASSERT_EQ(hf.size(), 3u);
  const Real dhr = hf[size_t(kIso - 1)] - hf[size_t(kButane - 1)];
  EXPECT_LT(dhr, -1.0e6);
  Real fin = 0, fout = 0;
  for (Int i = 1; i <= s.nc; ++i) {
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[size_t(i - 1)];
    for (const auto& p : s.products) fout += p.comp[size_t(i - 1)] * hf[size_t(i - 1)];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
}

}  // namespace
