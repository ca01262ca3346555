// A column whose middle stages isomerise n-butane to isobutane at a rate k(T) x hold-up x the
// n-butane mole fraction of the stage's liquid (examples/butane-isomerisation-kinetic.toml).
// Checked from the converged profiles alone: on every reactive stage the extent the balances
// carry equals the rate law evaluated here at the stage's temperature and liquid, with the
// hold-up of the input; stage, column component and mass balances close with those extents; the
// energy balance closes with enthalpies referred to the elements, so the duties carry the heat
// of reaction. The same column with a liquid residence time instead: the hold-up is the stage's
// liquid flow times that time.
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

const fs::path kSource = KDX_SOURCE_DIR;
constexpr Int kIso = 1, kButane = 2;  // component order of the file
constexpr Int kFeedStage = 6, kFirst = 4, kLast = 8;
// The rate law and hold-up of the file: k0 (1/s), E (J/kmol), liquid hold-up (kmol).
constexpr Real kK0 = 50.0, kE = 3.0e7, kHold = 2.0;
constexpr Real kTime = 60.0;  // s, the residence-time variant

struct Solved : kdx::test::ReactiveProfiles {
  bool timed = false;
  Real R = 0;
};

Solved solve(bool timed) {
  auto table = toml::parse_file((kSource / "examples/butane-isomerisation-kinetic.toml").string());
  if (timed) table["COLUMN"].as_table()->erase("HOLD-UP");
  if (timed)
    table["COLUMN"].as_table()->insert_or_assign(
        "RES-TIME", toml::array{toml::table{{"STAGE1", 4}, {"STAGE2", 8}, {"LIQUID", kTime}}});
  Solved s;
  static_cast<kdx::test::ReactiveProfiles&>(s) = kdx::test::solve_reactive(table);
  s.timed = timed;
  s.R = PPUTL_PPGLOB.r(3);
  return s;
}

// The extent of stage j from the rate law, at the stage's own temperature and liquid.
Real extent(const Solved& s, Int j) {
  if (j < kFirst || j > kLast) return 0.0;
  const Real T = s.T[size_t(j - 1)];
  const Real hold = s.timed ? s.L[size_t(j - 1)] * kTime : kHold;
  return kK0 * std::exp(-kE / (s.R * T)) * hold * s.x[size_t(j - 1)][size_t(kButane - 1)];
}

struct KineticColumn : ::testing::TestWithParam<bool> {
  // The column solved once for every check of its variant.
  const Solved& column() const {
    if (GetParam()) {
      static const Solved timed = solve(true);
      return timed;
    }
    static const Solved held = solve(false);
    return held;
  }
};

TEST_P(KineticColumn, StageBalancesCloseWithTheRateLawExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, j);
    for (Int i = 1; i <= s.nc; ++i) {
      const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
      EXPECT_NEAR(s.inflow(i, j, kFeedStage) - s.outflow(i, j) + nu * xi, 0.0, 1e-7 * ftot)
          << "stage " << j << " component " << i;
    }
  }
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
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
    Real out = 0;
    for (const kdx::test::ColumnStream& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu * total, 0.0, 1e-7 * s.feeds[0].total)
        << "component " << i;
  }
  // Isomers weigh alike: the products carry the feed's mass.
  Real mout = 0;
  for (const kdx::test::ColumnStream& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
}

TEST_P(KineticColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const kdx::test::ColumnStream& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  // Without the heats of formation the same streams leave a balance off by the reaction's heat.
  const std::vector<Real> hf = kdx::test::formation_enthalpies();
  ASSERT_EQ(hf.size(), 3u);
  const Int n = s.nc;
  const Real dhr = hf[size_t(kIso - 1)] - hf[size_t(kButane - 1)];
  Real total = 0, fin = 0, fout = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  for (Int i = 1; i <= n; ++i) {
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[size_t(i - 1)];
    for (const kdx::test::ColumnStream& p : s.products) fout += p.comp[size_t(i - 1)] * hf[size_t(i - 1)];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
}

INSTANTIATE_TEST_SUITE_P(Holdup, KineticColumn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ResidenceTime" : "HoldUp"; });

}  // namespace
