// Equilibrium-reaction columns start from the reactive composite flash: each reaction section's
// feed reacted to equilibrium and flashed, its extents the start of the Newton system's reaction
// unknowns. The butane isomerisation example takes no more Newton steps than it did from a
// non-reactive start (four), and a column whose reaction is strongly favoured (ln K = 5 + 700/T,
// some 600 times more isobutane than n-butane at equilibrium), which from a non-reactive start
// found a singular Jacobian at once, converges in four steps too; its stages meet the relation
// and its balances close with the extents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/rt/rt.h"
#include "tests/support/history.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
using Solved = kdx::test::ReactiveProfiles;

namespace {

constexpr int kHistory = 7;
constexpr Int kReactiveStartIso = 1, kReactiveStartButane = 2, kReactiveStartPentane = 3;  // component order of the file
constexpr Int kReactiveStartFeedStage = 6, kReactiveStartFirst = 4, kReactiveStartLast = 8;

toml::table reactive_start_example() {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples/butane-isomerisation-equilibrium.toml").string());
}

// The example with the reaction's ln K = a + 700/T.
toml::table with_constant(Real a) {
  toml::table t = reactive_start_example();
  auto* stoic = t["REACTIONS"]["ISOM"]["STOIC"].as_array();
  auto* k = stoic->get(0)->as_table();
  k->insert_or_assign("K-STOIC", toml::array{a, 700.0, 0.0, 0.0});
  return t;
}

struct ColumnRun {
  Solved s;
  std::vector<Real> errors;  // Err/Tol after each Newton iteration
};

ColumnRun run(const toml::table& t) {
  ColumnRun r;
  r.s = kdx::test::solve_reactive(t);
  r.errors = kdx::test::iteration_errors(kdx::rt::buffer(kHistory));
  return r;
}

TEST(ReactiveStart, EquilibriumExampleTakesNoMoreNewtonSteps) {
  const ColumnRun r = run(reactive_start_example());
  ASSERT_EQ(r.s.status, 0) << r.s.messages;
  ASSERT_GE(r.errors.size(), 2u);
  EXPECT_LE(r.errors.size() - 1, 4u);
  EXPECT_LT(r.errors.back(), 1.0);
}

TEST(ReactiveStart, StronglyFavouredReactionConverges) {
  const ColumnRun r = run(with_constant(5.0));
  const Solved& s = r.s;
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_GE(r.errors.size(), 2u);
  EXPECT_LE(r.errors.size() - 1, 4u);
  const Real ftot = s.feeds[0].total;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = s.outflow(kReactiveStartIso, j) - s.inflow(kReactiveStartIso, j, kReactiveStartFeedStage);
    const bool reactive = j >= kReactiveStartFirst && j <= kReactiveStartLast;
    if (reactive) {
      const auto& x = s.x[size_t(j - 1)];
      const Real lnk = 5.0 + 700.0 / s.T[size_t(j - 1)];
      EXPECT_NEAR(std::log(x[size_t(kReactiveStartIso - 1)] / x[size_t(kReactiveStartButane - 1)]), lnk, 1e-8) << "stage " << j;
      EXPECT_GT(lnk, 6.0);
    } else {
      EXPECT_NEAR(xi, 0.0, 1e-7 * ftot) << "stage " << j;
    }
    // What isobutane gains n-butane loses; n-pentane does not react.
    EXPECT_NEAR(s.inflow(kReactiveStartButane, j, kReactiveStartFeedStage) - s.outflow(kReactiveStartButane, j) - xi, 0.0, 1e-7 * ftot) << "stage " << j;
    EXPECT_NEAR(s.inflow(kReactiveStartPentane, j, kReactiveStartFeedStage) - s.outflow(kReactiveStartPentane, j), 0.0, 1e-7 * ftot) << "stage " << j;
    total += xi;
  }
  // The column's balances with the extents: isomerisation keeps the moles and the mass.
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kReactiveStartButane ? -1.0 : i == kReactiveStartIso ? 1.0 : 0.0;
    Real out = 0;
    for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu * total, 0.0, 1e-7 * ftot) << "component " << i;
  }
  // Most of the n-butane fed leaves as isobutane.
  EXPECT_GT(total, 0.8 * s.feeds[0].comp[size_t(kReactiveStartButane - 1)]);
}

}  // namespace
