// Toluene stripped from wastewater (examples/toluene-wastewater-stripper.toml): a column that is
// water almost throughout, its condensate decanted, the toluene layer drawn and the water layer
// returned. Checked against the published heteroazeotrope and against its own physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/props/thermo.h"
#include "tests/support/host_run.h"
#include "tests/support/streams.h"

using kdx::Int;
using kdx::Real;

namespace {

const std::filesystem::path kWastewaterSource = KDX_SOURCE_DIR;
constexpr int kWastewaterT = 107, kWastewaterP = 108, kWastewaterX1 = 124, kWastewaterX2 = 125,
              kWastewaterY = 126;

}  // namespace

// The condensed layers boil at the heteroazeotrope (published 84.1 C at 1 atm: Horsley, Azeotropic
// Data), their vapour that of two immiscible liquids (water's vapour pressure over 1 atm, 55 %),
// the two layers at their liquid-liquid equilibrium, the drawn layer nearly all toluene, the water
// stripped to below a ppm, and every component fed leaves. 3P-NEWTON reaches the same column: its
// feed is one liquid, and the condenser's decanter starts from the condensate, which splits (from
// the feed's own liquid it drew the one liquid whole and ended -100).
class WastewaterStripper : public ::testing::TestWithParam<const char*> {};

TEST_P(WastewaterStripper, TheLayersBoilAtTheHeteroazeotropeAndTheWaterLeavesClean) {
  auto table = toml::parse_file((kWastewaterSource / "examples" / "toluene-wastewater-stripper.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", GetParam());
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int water = 1, toluene = 2, nc = r.b.ncomp;
  EXPECT_NEAR(r.stage(kWastewaterT, 1) - 273.15, 84.1, 0.5);
  EXPECT_NEAR(r.comp(kWastewaterY, water, 1), 0.55, 0.015);
  const Real t = r.stage(kWastewaterT, 1), p = r.stage(kWastewaterP, 1);
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> x1(m), x2(m), l1(m), l2(m);
  for (Int i = 1; i <= nc; ++i) {
    x1[size_t(i - 1)] = r.comp(kWastewaterX1, i, 1);
    x2[size_t(i - 1)] = r.comp(kWastewaterX2, i, 1);
  }
  EXPECT_GT(x1[size_t(toluene - 1)], 0.99);
  EXPECT_GT(x2[size_t(water - 1)], 0.999);
  const auto& mix = kdx::props::current();
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x2, l2), 0);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(x1[i] * std::exp(l1[i]) / (x2[i] * std::exp(l2[i])), 1.0, 1e-6) << "component " << i + 1;
  const auto feed = kdx::test::read_stream(r.b.inlets[0], nc);
  const auto drawn = kdx::test::read_stream(r.b.outlets[0], nc), returned = kdx::test::read_stream(r.b.outlets[1], nc);
  const auto clean = kdx::test::read_stream(r.b.outlets[2], nc);
  EXPECT_NEAR(drawn.comp[size_t(toluene - 1)] / drawn.total, x1[size_t(toluene - 1)], 1e-9);
  EXPECT_LT(clean.comp[size_t(toluene - 1)] / clean.total, 1e-6);
  for (size_t i = 0; i < size_t(nc); ++i)
    EXPECT_NEAR(drawn.comp[i] + returned.comp[i] + clean.comp[i], feed.comp[i], 1e-9 * feed.total) << "component " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Algorithms, WastewaterStripper, ::testing::Values("3-PHASE", "3P-NONIDEAL", "3P-NEWTON"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// 3-PHASE's inside loop once sent the liquid of a stage it was splitting whole to the water liquid
// whenever a Newton step threw its split below zero, though that liquid still held too much toluene
// for water alone: with the water's volatilities the toluene left it, the bubble point ran away and
// the run failed (-15). Held at its own split, the inside loop reaches the column 3P-NEWTON does:
// stage by stage the same temperatures and liquid flows.
TEST(WastewaterStripperInsideOut, ReachesTheNewtonColumn) {
  auto table = toml::parse_file((kWastewaterSource / "examples" / "toluene-wastewater-stripper.toml").string());
  kdx::test::HostRun io, nt;
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3-PHASE");
  kdx::test::run_column(table, io);
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::run_column(table, nt);
  ASSERT_EQ(io.status, 0) << io.messages;
  ASSERT_EQ(nt.status, 0) << nt.messages;
  ASSERT_EQ(io.nstg(), nt.nstg());
  constexpr int kLiquid = 839;
  for (Int j = 1; j <= io.nstg(); ++j) {
    EXPECT_NEAR(io.stage(kWastewaterT, j), nt.stage(kWastewaterT, j), 0.01) << "stage " << j;
    const Real l = nt.stage(kLiquid, j);
    EXPECT_NEAR(io.stage(kLiquid, j), l, 1e-4 * std::abs(l) + 1e-12) << "stage " << j;
  }
}
