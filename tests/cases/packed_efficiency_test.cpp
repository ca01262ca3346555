// Tray efficiencies on the stages of a rated packed section that updates the pressure profile:
// the packing's stages are theoretical stages of its bed, so the given efficiency is ignored there
// (the run ends with the warning status -54 and says so) and kept on every other stage. The
// benzene-toluene splitter of examples/benzene-toluene-packing-rating.toml, packed on stages 2 to
// 7, with a vaporization efficiency of 0.7 on stages 2 to 14: the converged column is checked
// against Raoult's law stage by stage (y = K x on the packing, y = 0.7 K x on the trays below).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host/block.h"
#include "engine/props/thermo.h"
#include "tests/support/host_run.h"
#include "tests/support/raoult.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

constexpr int kPackedEffT = 107, kPackedEffP = 108, kPackedEffX = 123, kPackedEffY = 126;

// The example packed on stages 2 to 7 (3 m of the same rings), trays below with efficiency 0.7
// on stages 2 to 14; `update` gives the block and the section P-UPDATE = YES.
toml::table packed_efficiency_column(bool update) {
  auto t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples/benzene-toluene-packing-rating.toml").string());
  auto& col = *t["COLUMN"].as_table();
  auto& section = *(*col["INTERNALS"].as_array())[0].as_table();
  section.insert_or_assign("STAGE2", 7);
  section.insert_or_assign("PACK-HT", 3.0);
  section.insert_or_assign("P-UPDATE", update ? "YES" : "NO");
  if (update) col.insert_or_assign("P-UPDATE", "YES");
  col.insert_or_assign("EFF", "VAPORIZATION");
  toml::array effs;
  for (Int j = 2; j <= 14; ++j) effs.push_back(toml::table{{"STAGE", j}, {"EFF", 0.7}});
  col.insert_or_assign("STAGE-EFF", effs);
  return t;
}

// y_i / (K_i x_i) of stage j, K by Raoult's law at the stage's temperature and pressure.
Real packed_eff_ratio(const kdx::test::HostRun& r, Int i, Int j) {
  const Real k = kdx::test::raoult_k(kdx::props::current(), i - 1, r.stage(kPackedEffT, j), r.stage(kPackedEffP, j));
  return r.comp(kPackedEffY, i, j) / (k * r.comp(kPackedEffX, i, j));
}

}  // namespace

// With P-UPDATE the packed stages 2-7 are equilibrium stages and the trays 8-14 keep 0.7; the run
// ends -54 with the warning, and the report's audit (which applies the same tables) finds the
// dew and bubble points met. Without P-UPDATE every given efficiency holds and the run ends 0.
TEST(PackedSectionEfficiency, IgnoredOnAPackedSectionThatUpdatesThePressures) {
  for (const bool update : {true, false}) {
    SCOPED_TRACE(update ? "P-UPDATE" : "no P-UPDATE");
    kdx::test::HostRun r;
    kdx::test::run_column(packed_efficiency_column(update), r, 1e-8);
    ASSERT_EQ(r.status, update ? -54 : 0) << r.messages;
    for (Int j = 2; j <= 14; ++j)
      for (Int i = 1; i <= 2; ++i)
        EXPECT_NEAR(packed_eff_ratio(r, i, j), update && j <= 7 ? 1.0 : 0.7, 1e-5) << "stage " << j << " comp " << i;
    const std::vector<std::string> report = kdx::test::report_lines(r);
    std::string all;
    for (const auto& l : report) all += l + "\n";
    EXPECT_EQ(all.find("P-UPDATE=YES IGNORED") != std::string::npos, update) << all;
    // NaN (not listed) fails these too.
    EXPECT_LT(std::fabs(kdx::test::report_final_error(report, "DEW POINT")), 1e-4);
    EXPECT_LT(std::fabs(kdx::test::report_final_error(report, "BUBBLE POINT")), 1e-4);
  }
}
