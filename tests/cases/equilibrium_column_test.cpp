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
#include <string>
#include <vector>

#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

constexpr Int kEquilibriumIso = 1, kEquilibriumButane = 2;  // component order of the file
constexpr Int kEquilibriumFeedStage = 6, kEquilibriumFirst = 4, kEquilibriumLast = 8;

Real ln_k(Real t) { return -1.0 + 700.0 / t; }

const Solved& equilibrium_column() {
  static const Solved s = kdx::test::solve_reactive(
      toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples/butane-isomerisation-equilibrium.toml").string()));
  return s;
}

// Stage j's extent: what its isobutane balance gains.
Real equilibrium_extent(const Solved& s, Int j) { return s.outflow(kEquilibriumIso, j) - s.inflow(kEquilibriumIso, j, kEquilibriumFeedStage); }
bool reactive(Int j) { return j >= kEquilibriumFirst && j <= kEquilibriumLast; }
// n-butane to isobutane, the pentane taking no part.
const std::vector<Real> kEquilibriumNu = {1.0, -1.0, 0.0};

TEST(EquilibriumColumn, EveryReactiveStageMeetsTheEquilibriumRelation) {
  const Solved& s = equilibrium_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  for (Int j = kEquilibriumFirst; j <= kEquilibriumLast; ++j) {
    const auto& x = s.x[size_t(j - 1)];
    const Real t = s.T[size_t(j - 1)];
    EXPECT_NEAR(std::log(x[size_t(kEquilibriumIso - 1)]) - std::log(x[size_t(kEquilibriumButane - 1)]), ln_k(t), 1e-8) << "stage " << j;
  }
  // Off the reactive stages the isomers are far from that equilibrium: the relation is the
  // reaction's doing, not the separation's.
  const auto& x12 = s.x[size_t(s.n - 1)];
  EXPECT_GT(std::fabs(std::log(x12[size_t(kEquilibriumIso - 1)] / x12[size_t(kEquilibriumButane - 1)]) - ln_k(s.T[size_t(s.n - 1)])), 0.5);
}

TEST(EquilibriumColumn, StageBalancesCloseWithOneExtentEach) {
  const Solved& s = equilibrium_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real ftot = s.feeds[0].total;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = equilibrium_extent(s, j);
    if (!reactive(j)) {
      EXPECT_NEAR(xi, 0.0, 1e-7 * ftot) << "stage " << j;
    }
    total += xi;
  }
  // What isobutane gains n-butane loses; n-pentane passes through.
  kdx::test::expect_stage_balances(s, kEquilibriumFeedStage, kEquilibriumNu, [&](Int j) { return equilibrium_extent(s, j); });
  // The feed holds no isobutane: the reaction made a good share of the n-butane into it.
  EXPECT_EQ(s.feeds[0].comp[size_t(kEquilibriumIso - 1)], 0.0);
  EXPECT_GT(total, 0.2 * s.feeds[0].comp[size_t(kEquilibriumButane - 1)]);
}

TEST(EquilibriumColumn, ColumnBalancesAndDutiesCloseWithTheExtentsAndTheHeatOfReaction) {
  const Solved& s = equilibrium_column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = kEquilibriumFirst; j <= kEquilibriumLast; ++j) total += equilibrium_extent(s, j);
  kdx::test::expect_column_balances(s, kEquilibriumNu, total);
  const Real dhr = kdx::test::expect_duties_carry_the_heat_of_reaction(s, kEquilibriumNu, total);
  EXPECT_LT(dhr, -1.0e6);
}

// The same column on every basis per volume and in either phase, with Peng-Robinson properties:
// the isomers share their molecular weight and the reaction keeps the moles, so each of these laws
// reads ln K = ln(iC4 / nC4) in the reacting phase's mole fractions. A fugacity law would miss it
// by the ratio of the isomers' fugacity coefficients (0.3 in ln in the liquid, 0.02 in the vapour).
struct PerVolumeBasis {
  const char* kbasis;
  const char* phase;
};
class EquilibriumOnABasisPerVolume : public testing::TestWithParam<PerVolumeBasis> {};

TEST_P(EquilibriumOnABasisPerVolume, EveryReactiveStageMeetsTheLawOfItsBasis) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples/butane-isomerisation-equilibrium.toml").string());
  t.insert_or_assign("PROPERTIES", "PENG-ROB");
  toml::table& r = *t["REACTIONS"]["ISOM"]["STOIC"].as_array()->get(0)->as_table();
  r.insert_or_assign("KBASIS", GetParam().kbasis);
  r.insert_or_assign("PHASE", GetParam().phase);
  const Solved s = kdx::test::solve_reactive(t);
  ASSERT_EQ(s.status, 0) << s.messages;
  const bool vapour = std::string(GetParam().phase) == "V";
  for (Int j = kEquilibriumFirst; j <= kEquilibriumLast; ++j) {
    const auto& c = vapour ? s.y[size_t(j - 1)] : s.x[size_t(j - 1)];
    EXPECT_NEAR(std::log(c[size_t(kEquilibriumIso - 1)] / c[size_t(kEquilibriumButane - 1)]), ln_k(s.T[size_t(j - 1)]), 1e-7)
        << "stage " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Keywords, EquilibriumOnABasisPerVolume,
                         testing::Values(PerVolumeBasis{"MASS-CONC", "L"}, PerVolumeBasis{"MASS-CONC", "V"},
                                         PerVolumeBasis{"MOLE-CONC", "L"}, PerVolumeBasis{"MOLE-CONC", "V"},
                                         PerVolumeBasis{"MOLARITY", "L"}));

}  // namespace
