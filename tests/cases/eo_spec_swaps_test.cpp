// Column specifications as unknowns the flowsheet holds, asked for by the block's flag file
// (BLOCKID.KOLDRAX.SPC beside the input): the reflux ratio is an unknown held at its value, so a
// flowsheet may free it and hold another quantity in its place (`koldrax eo --free/--hold`). The
// open solve must then land on the closed column that specifies that other quantity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/host/command.h"
#include "tests/support/command_json.h"
#include "tests/support/json.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSwapSource = KDX_SOURCE_DIR;

// One swap: the flags the file sets, the unknown freed and the one held in its place (with its
// value), and the closed column that specifies the held quantity: an example as it stands, or
// the benzene-toluene splitter with its column specifications replaced.
struct Swap {
  const char* label;
  std::set<int> flags;
  const char* freed;
  const char* held;
  const char* closed_example;
  const char* closed_specs = nullptr;  // TOML of [COLUMN.COL-SPECS], replacing the example's
};

fs::path swap_dir() {
  const char* dir = std::getenv("TEST_TMPDIR");
  return fs::path(dir ? dir : "/tmp");
}

std::string closed_copy(const Swap& s) {
  toml::table t = toml::parse_file((kSwapSource / s.closed_example).string());
  toml::table& col = *t["COLUMN"].as_table();
  if (s.closed_specs != nullptr) col.insert_or_assign("COL-SPECS", toml::parse(s.closed_specs));
  col.insert_or_assign("TOL-OL", 1e-10);
  const fs::path out = swap_dir() / (std::string("eo-swap-closed-") + s.label + ".toml");
  std::ofstream(out) << t;
  return out.string();
}

class EoSpecificationSwaps : public ::testing::TestWithParam<Swap> {};

// The splitter (reflux ratio 2.5, distillate 50 kmol/hr) converged as it stands; the flag file
// makes its reflux ratio an unknown held at 2.5; the flowsheet frees it and holds another
// quantity. The open solve's stages, duties and reflux are the closed column's.
TEST_P(EoSpecificationSwaps, AHeldQuantityTakesTheRefluxRatiosPlace) {
  const Swap& s = GetParam();
  // (a folder of its own: other tests' block BT must not find the flag file)
  const fs::path dir = swap_dir() / (std::string("eo-swap-") + s.label);
  fs::create_directories(dir);
  const std::string file = (dir / "column.toml").string();
  fs::copy_file(kSwapSource / "examples/benzene-toluene.toml", file, fs::copy_options::overwrite_existing);
  {
    std::ofstream f(dir / "BT.KOLDRAX.SPC");
    f << "SPECIFICATION FLAGS OF BLOCK BT\n";
    for (int flag = 1; flag <= 20; ++flag) f << (s.flags.count(flag) ? "true " : "FALSE") << "\n";
  }
  int rc = 0, rc_run = 0;
  // Before the swap the reflux ratio is an unknown the flowsheet holds.
  const kdx::test::Json as_is = kdx::test::command_json({"eo", "--json", file}, rc);
  ASSERT_EQ(rc, 0) << as_is["message"].str;
  bool held_ratio = false;
  for (const auto& v : as_is["variables"].arr) held_ratio = held_ratio || (v["name"].str == s.freed && v["held"].b);
  EXPECT_TRUE(held_ratio) << s.freed;

  const kdx::test::Json eo = kdx::test::command_json({"eo", "--json", "--free", s.freed, "--hold", s.held, file}, rc);
  const kdx::test::Json run = kdx::test::command_json({"run", "--json", closed_copy(s)}, rc_run);
  fs::remove_all(dir);
  ASSERT_EQ(rc_run, 0) << run["message"].str;
  ASSERT_EQ(rc, 0) << eo["message"].str;
  EXPECT_GE(eo["iterations"].n(), 1);
  EXPECT_LE(eo["residual_norm"].n(), 1e-9);
  const auto& open = eo["results"]["stages"].arr;
  const auto& closed = run["stages"].arr;
  ASSERT_EQ(open.size(), closed.size());
  for (size_t j = 0; j < open.size(); ++j) {
    EXPECT_NEAR(open[j]["T"].n(), closed[j]["T"].n(), 1e-6) << "stage " << j + 1;
    EXPECT_NEAR(open[j]["L"].n(), closed[j]["L"].n(), 1e-8 * closed[j]["L"].n()) << "stage " << j + 1;
  }
  for (const char* d : {"condenser", "reboiler"})
    EXPECT_NEAR(eo["results"]["duties"][d].n(), run["duties"][d].n(), 1e-7 * std::fabs(run["duties"][d].n())) << d;
  // The distillate's flow and purity as the closed column's: the reflux ratio moved, D did not.
  for (size_t k = 0; k < run["streams"].arr.size(); ++k) {
    const auto &o = eo["results"]["streams"].arr[k], &c = run["streams"].arr[k];
    EXPECT_NEAR(o["flow"].n(), c["flow"].n(), 1e-9 * c["flow"].n()) << c["id"].str;
    EXPECT_NEAR(o["x"]["BENZENE"].n(), c["x"]["BENZENE"].n(), 1e-9) << c["id"].str;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FlagFile, EoSpecificationSwaps,
    ::testing::Values(
        // The distillate's purity in place of the reflux ratio: the column that varies the reflux
        // ratio to meet 99.5 mol % benzene.
        Swap{"PurityForTheRefluxRatio", {8}, "BT.SPC.REFL_RATIO_MOLE", "BT.DIST.STR.BENZENE=0.995",
             "examples/benzene-toluene-purity.toml"},
        // Stage 1's total liquid (the stage flows as unknowns, flag 14) held at 120 kmol/hr: the
        // column with that reflux flow.
        Swap{"RefluxFlowForTheRefluxRatio", {8, 14}, "BT.SPC.REFL_RATIO_MOLE", "BT.BLK.LIQ_FLOW_1=120 kmol/hr",
             "examples/benzene-toluene.toml", "D = \"50 kmol/hr\"\nL1 = \"120 kmol/hr\""}),
    [](const auto& i) { return std::string(i.param.label); });

}  // namespace
