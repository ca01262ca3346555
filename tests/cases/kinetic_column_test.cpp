// A column whose middle stages isomerise n-butane to isobutane at a rate k(T) x hold-up x the
// n-butane mole fraction of the stage's liquid (examples/butane-isomerisation-kinetic.toml).
// Checked from the converged profiles alone: on every reactive stage the extent the balances
// carry equals the rate law evaluated here at the stage's temperature and liquid, with the
// hold-up of the input; stage, column component and mass balances close with those extents; the
// energy balance closes with enthalpies referred to the elements, so the duties carry the heat
// of reaction. The same column with a liquid residence time instead: the hold-up is the stage's
// liquid flow times that time. And with a rate law over two concentrations, n-butane's times
// n-pentane's (two exponents of one reaction, which the input check once took for two reactions'
// kinetic data and refused as reactions not defined kinetic, without their rate constants).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/props/pputl.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kKineticSource = KDX_SOURCE_DIR;
constexpr Int kButane = 2;  // component order of the file: isobutane, n-butane, n-pentane
constexpr Int kFeedStage = 6, kFirst = 4, kLast = 8;
// The rate law and hold-up of the file: k0 (1/s), E (J/kmol), liquid hold-up (kmol).
constexpr Real kK0 = 50.0, kE = 3.0e7, kHold = 2.0;
constexpr Real kTime = 60.0;  // s, the residence-time variant

constexpr Int kPentane = 3;
enum Variant { kHeld, kTimed, kSecondOrder };

struct Solved : kdx::test::ReactiveProfiles {
  Variant variant = kHeld;
  Real R = 0;
};

Solved solve(Variant variant) {
  auto table = toml::parse_file((kKineticSource / "examples/butane-isomerisation-kinetic.toml").string());
  if (variant == kTimed) {
    table["COLUMN"].as_table()->erase("HOLD-UP");
    table["COLUMN"].as_table()->insert_or_assign(
        "RES-TIME", toml::array{toml::table{{"STAGE1", 4}, {"STAGE2", 8}, {"LIQUID", kTime}}});
  }
  if (variant == kSecondOrder)
    table["REACTIONS"]["ISOM"]["POWLAW-EXP"].as_array()->push_back(
        toml::table{{"REACNO", 1}, {"COMP", "N-PENTANE"}, {"EXPONENT", 1.0}});
  Solved s;
  static_cast<kdx::test::ReactiveProfiles&>(s) = kdx::test::solve_reactive(table);
  s.variant = variant;
  s.R = PPUTL_PPGLOB.r(3);
  return s;
}

// The extent of stage j from the rate law, at the stage's own temperature and liquid.
Real extent(const Solved& s, Int j) {
  if (j < kFirst || j > kLast) return 0.0;
  const Real T = s.T[size_t(j - 1)];
  const Real hold = s.variant == kTimed ? s.L[size_t(j - 1)] * kTime : kHold;
  const Real pentane = s.variant == kSecondOrder ? s.x[size_t(j - 1)][size_t(kPentane - 1)] : 1.0;
  return kK0 * std::exp(-kE / (s.R * T)) * hold * s.x[size_t(j - 1)][size_t(kButane - 1)] * pentane;
}

struct KineticColumn : ::testing::TestWithParam<Variant> {
  // The column solved once for every check of its variant.
  const Solved& column() const {
    static const Solved solved[] = {solve(kHeld), solve(kTimed), solve(kSecondOrder)};
    return solved[GetParam()];
  }
};

// n-butane to isobutane, the pentane taking no part.
const std::vector<Real> kNu = {1.0, -1.0, 0.0};

Real column_extent(const Solved& s) {
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  return total;
}

TEST_P(KineticColumn, StageBalancesCloseWithTheRateLawExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  const Real ftot = s.feeds[0].total;
  kdx::test::expect_stage_balances(s, kFeedStage, kNu, [&](Int j) { return extent(s, j); });
  // The reaction ran on every reactive stage and made a real share of the product.
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) {
    EXPECT_GT(extent(s, j), 1e-3 * ftot) << "stage " << j;
    total += extent(s, j);
  }
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST_P(KineticColumn, ColumnBalancesCloseWithTheExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  // Isomers weigh alike: the products carry the feed's mass too.
  kdx::test::expect_column_balances(s, kNu, column_extent(s));
}

TEST_P(KineticColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  kdx::test::expect_duties_carry_the_heat_of_reaction(s, kNu, column_extent(s));
}

INSTANTIATE_TEST_SUITE_P(Holdup, KineticColumn, ::testing::Values(kHeld, kTimed, kSecondOrder), [](const auto& info) {
  return info.param == kTimed ? "ResidenceTime" : info.param == kSecondOrder ? "SecondOrder" : "HoldUp";
});

}  // namespace
