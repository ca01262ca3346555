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

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "tests/support/reactive_profiles.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;
constexpr Int kIso = 1, kButane = 2;  // component order of the file
constexpr Int kFeedStage = 6, kFirst = 4, kLast = 8;
constexpr Real kConv = 0.1;

using Solved = kdx::test::ReactiveProfiles;
using Stream = kdx::test::ColumnStream;

Solved solve() {
  return kdx::test::solve_reactive(toml::parse_file((kSource / "examples/butane-isomerisation.toml").string()));
}

// Component i entering stage j from its neighbours and the feed.
Real inflow(const Solved& s, Int i, Int j) { return s.inflow(i, j, kFeedStage); }

// The extent of stage j as the conversion defines it.
Real extent(const Solved& s, Int j) { return j >= kFirst && j <= kLast ? kConv * inflow(s, kButane, j) : 0.0; }

// The example solved once for every check.
const Solved& column() {
  static const Solved s = solve();
  return s;
}

TEST(ReactiveColumn, StageBalancesCloseWithTheConversionExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  ASSERT_EQ(s.n, 12);
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(s, j);
    for (Int i = 1; i <= s.nc; ++i) {
      const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
      // The condenser's liquid profile is its reflux: the distillate leaves beside it, and no
      // vapour leaves a total condenser.
      const Real out = s.outflow(i, j);
      EXPECT_NEAR(inflow(s, i, j) - out + nu * xi, 0.0, 1e-7 * ftot) << "stage " << j << " component " << i;
    }
  }
  // The reaction ran where it was asked to, and only there.
  Real total = 0;
  for (Int j = kFirst; j <= kLast; ++j) total += extent(s, j);
  EXPECT_GT(total, 0.05 * s.feeds[0].comp[size_t(kButane - 1)]);
}

TEST(ReactiveColumn, ColumnBalancesCloseWithTheExtents) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  Real min = 0, mout = 0;
  for (Int i = 1; i <= s.nc; ++i) {
    const Real nu = i == kButane ? -1.0 : i == kIso ? 1.0 : 0.0;
    Real out = 0;
    for (const Stream& p : s.products) out += p.comp[size_t(i - 1)];
    const Real in = s.feeds[0].comp[size_t(i - 1)];
    EXPECT_NEAR(in - out + nu * total, 0.0, 1e-7 * s.feeds[0].total) << "component " << i;
  }
  // Isomers weigh alike: the products carry the feed's mass.
  for (const Stream& p : s.products) mout += p.total * p.mw;
  min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
  // No isobutane in the feed: all of it was made on the reactive stages.
  EXPECT_EQ(s.feeds[0].comp[size_t(kIso - 1)], 0.0);
}

TEST(ReactiveColumn, DutiesCarryTheHeatOfReaction) {
  const Solved& s = column();
  ASSERT_EQ(s.status, 0) << s.messages;
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const Stream& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  // Heats of formation: the ideal-gas enthalpies at 298.15 K.
  const Int n = s.nc;
  const std::vector<Real> hf = kdx::test::formation_enthalpies();
  ASSERT_EQ(hf.size(), 3u);
  const Real dhr = hf[size_t(kIso - 1)] - hf[size_t(kButane - 1)];
  EXPECT_LT(dhr, -1.0e6);  // isomerisation to the branched isomer gives heat
  // Without the heats of formation the same streams leave a balance off by the reaction's heat.
  Real total = 0;
  for (Int j = 1; j <= s.n; ++j) total += extent(s, j);
  Real fin = 0, fout = 0;
  for (Int i = 1; i <= n; ++i) {
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[size_t(i - 1)];
    for (const Stream& p : s.products) fout += p.comp[size_t(i - 1)] * hf[size_t(i - 1)];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
}

}  // namespace
