// A column whose middle stages isomerise n-butane to isobutane at a fixed conversion of the
// n-butane entering each stage (examples/butane-isomerisation.toml). Checked from the converged
// profiles alone: every stage's component balance closes with an extent equal to the conversion
// times the stage's n-butane inflow; the column's component and mass balances close with those
// extents; the energy balance closes with enthalpies referred to the elements, so the duties
// carry the heat of reaction (the ideal-gas heats of formation of the two butanes differ).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/reactive_profiles.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kReactiveColumnSource = KDX_SOURCE_DIR;
constexpr Int kIso = 1, kButane = 2;  // component order of the file
constexpr Int kReactiveFeedStage = 6, kFirst = 4, kLast = 8;
constexpr Real kConv = 0.1;

using Solved = kdx::test::ReactiveProfiles;

Solved solve() {
  return kdx::test::solve_reactive(toml::parse_file((kReactiveColumnSource / "examples/butane-isomerisation.toml").string()));
}

// Component i entering stage j from its neighbours and the feed.
Real inflow(const Solved& s, Int i, Int j) { return s.inflow(i, j, kReactiveFeedStage); }

// The extent of stage j as the conversion defines it.
Real extent(const Solved& s, Int j) { return j >= kFirst && j <= kLast ? kConv * inflow(s, kButane, j) : 0.0; }

// The example solved once for every check.
const Solved& column() {
  static const Solved s = solve();
  return s;
}

// n-butane to isobutane, the pentane taking no part.
const std::vector<Real> kNu = {1.0, -1.0, 0.0};

Real column_extent(const Solved& s) {
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  return total;
}

TEST(ReactiveColumn, StageBalancesCloseWithTheConversionExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  kdx::test::expect_stage_balances(s, kReactiveFeedStage, kNu, [&](Int j) { return extent(s, j); });
  // The reaction ran where it was asked to, and only there.
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) total += extent(s, j);
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST(ReactiveColumn, ColumnBalancesCloseWithTheExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  // Isomers weigh alike: the products carry the feed's mass too.
  kdx::test::expect_column_balances(s, kNu, column_extent(s));
  // No isobutane in the feed: all of it was made on the reactive stages.
  EXPECT_EQ(s.feeds[0].comp[size_t(kIso - 1)], 0.0);
}

TEST(ReactiveColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  const Real dhr = kdx::test::expect_duties_carry_the_heat_of_reaction(s, kNu, column_extent(s));
  EXPECT_LT(dhr, -1.0e6);  // isomerisation to the branched isomer gives heat
}

// The ether example (a liquid equilibrium on activities) under the outside loop of STANDARD does
// not settle at any damping level and ends -100; its message names NEWTON, which converges the
// file as given.
TEST(ReactiveColumn, AnUnsettledOutsideLoopNamesTheNewtonMethod) {
  auto table = toml::parse_file((kReactiveColumnSource / "examples/ether-equilibrium.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "STANDARD");
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-4);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  EXPECT_EQ(r.status, kdx::kNotConverged);
  EXPECT_NE(r.messages.find("HEAVILY DAMPED: TRY DAMPING = \"MILD\" OR \"NONE\","), std::string::npos) << r.messages;
  EXPECT_NE(r.messages.find("OR ALGORITHM = \"NEWTON\"."), std::string::npos) << r.messages;
  table["COLUMN"].as_table()->insert_or_assign("DAMPING", "MILD");
  kdx::test::HostRun mild;
  kdx::test::run_column(table, mild);
  EXPECT_EQ(mild.status, kdx::kNotConverged);
  EXPECT_NE(mild.messages.find("      TRY ALGORITHM = \"NEWTON\"."), std::string::npos) << mild.messages;
}

}  // namespace
