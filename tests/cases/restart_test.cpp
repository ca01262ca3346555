// A column restarted from the profiles its converged run stored: started from them, the same
// column converges again at once, and a column with more or fewer stages converges from the
// profiles moved onto its stages, with its feeds and products in balance. From the command line,
// a rerun starts from the profiles the last converged run stored in a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/zini/zini.h"
#include "tests/support/json.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kRestartSource = KDX_SOURCE_DIR;

struct RestartSolved {
  kdx::host::Block b;
  Int outer = 0;
  Int status = 0;
  Real t(Int j) const { return b.realv[size_t(b.intv[107 - 1] + j - 2)]; }
  Int n() const { return b.intv[kdx::intv::NSTG - 1]; }
};

// Solves the benzene-toluene splitter with the stage count and feed stage given (0: the file's),
// from stored profiles when asked.
void solve(RestartSolved& r, Int nstage, Int feed, bool restart) {
  auto table = toml::parse_file((kRestartSource / "examples/benzene-toluene.toml").string());
  auto* column = table["COLUMN"].as_table();
  if (nstage > 0) {
    column->insert_or_assign("NSTAGE", nstage);
    auto* feeds = (*column)["FEEDS"].as_array();
    feeds->get(0)->as_table()->insert_or_assign("STAGE", feed);
    auto* products = (*column)["PRODUCTS"].as_array();
    products->get(1)->as_table()->insert_or_assign("STAGE", nstage);
  }
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, r.b, t, err) && kdx::host::prepare_feeds(r.b, t, err))
      << err.key << ": " << err.problem;
  ASSERT_EQ(kdx::host::check(r.b), 0);
  if (restart) {
    r.b.blkctl[22 - 1] = 1;
    r.b.blkctl[6 - 1] = 1;
  }
  kdx::host::calculate(r.b);
  r.outer = UU_KDXRC1.i(kdx::uurc1::OUTER);
  r.status = r.b.blkctl[4];
}

// Component balances over the feed and the two products.
void expect_balanced(const RestartSolved& r) {
  const Int nc = r.b.ncomp;
  const size_t nfeed = r.b.inlets.size() - size_t(r.b.nqin), nprod = r.b.outlets.size() - size_t(r.b.nqout);
  for (Int i = 0; i < nc; ++i) {
    Real in = 0, out = 0, scale = 0;
    for (size_t k = 0; k < nfeed; ++k) {
      Int h = r.b.inlets[k];
      const Int off = SHS_LOCATS(&h);
      in += kdx::dms::plex(off + i).r;
      scale += kdx::dms::plex(off + nc).r;
    }
    for (size_t k = 0; k < nprod; ++k) {
      Int h = r.b.outlets[k];
      out += kdx::dms::plex(SHS_LOCATS(&h) + i).r;
    }
    EXPECT_NEAR(out, in, 1e-7 * scale) << "component " << i + 1;
  }
}

class Restart : public ::testing::Test {
 protected:
  RestartSolved first;
  void SetUp() override {
    kdx::zini::clear();
    solve(first, 0, 0, false);
    ASSERT_EQ(first.status, 0);
    kdx::host::store_profiles(first.b);
  }
  void TearDown() override { kdx::zini::clear(); }
};

TEST_F(Restart, ConvergedColumnStartsConverged) {
  RestartSolved again;
  solve(again, 0, 0, true);
  EXPECT_EQ(again.status, 0);
  EXPECT_LE(again.outer, 2) << "first run " << first.outer;
  EXPECT_LT(again.outer, first.outer);
  for (Int j = 1; j <= again.n(); ++j) EXPECT_NEAR(again.t(j), first.t(j), 0.05) << "stage " << j;
  expect_balanced(again);
}

// A taller and a shorter column, the feed kept near the middle.
struct Resized {
  const char* label;
  Int nstage, feed;
};
class RestartResized : public Restart, public ::testing::WithParamInterface<Resized> {};

TEST_P(RestartResized, ConvergesFromTheMovedProfiles) {
  RestartSolved moved;
  solve(moved, GetParam().nstage, GetParam().feed, true);
  EXPECT_EQ(moved.status, 0);
  // The column's temperatures stay between the old condenser's and reboiler's (within the
  // pressure change of the stage count) and rise down the column.
  for (Int j = 1; j <= moved.n(); ++j) {
    EXPECT_GT(moved.t(j), first.t(1) - 2.0) << "stage " << j;
    EXPECT_LT(moved.t(j), first.t(first.n()) + 2.0) << "stage " << j;
    if (j > 1) {
      EXPECT_GE(moved.t(j), moved.t(j - 1) - 1e-6) << "stage " << j;
    }
  }
  expect_balanced(moved);
}

INSTANTIATE_TEST_SUITE_P(Columns, RestartResized,
                         ::testing::Values(Resized{"Taller", 20, 10}, Resized{"Shorter", 11, 6}),
                         [](const auto& info) { return info.param.label; });

// The command line's restart: `koldrax run --restart` of the splitter stores the converged
// column's profiles beside its input; run again, it starts from them and converges in fewer
// outside passes to the same column (its temperatures within the method's tolerance, its
// products the same and in balance with the feed).
kdx::test::Json restart_command_run(const std::string& file, int& rc) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command({"run", "--restart", "--json", file});
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  kdx::test::Json j;
  EXPECT_TRUE(kdx::test::Parser(out).parse(j)) << out.substr(0, 400);
  return j;
}

TEST(RestartCommand, RerunFromStoredProfilesConvergesSoonerToTheSameColumn) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "restart-command";
  fs::create_directories(folder);
  const fs::path input = folder / "splitter.toml", stored = folder / "splitter.prof";
  fs::copy_file(kRestartSource / "examples/benzene-toluene.toml", input, fs::copy_options::overwrite_existing);
  fs::remove(stored);
  int rc = 0;
  const kdx::test::Json first = restart_command_run(input.string(), rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(fs::exists(stored));
  kdx::zini::clear();
  const kdx::test::Json again = restart_command_run(input.string(), rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(again["status"].n(), 0);
  EXPECT_LT(again["iterations"].n(), first["iterations"].n());
  ASSERT_EQ(again["stages"].arr.size(), first["stages"].arr.size());
  for (size_t j = 0; j < first["stages"].arr.size(); ++j)
    EXPECT_NEAR(again["stages"].arr[j]["T"].n(), first["stages"].arr[j]["T"].n(), 0.05) << "stage " << j + 1;
  Real in = 0, out = 0;
  for (size_t k = 0; k < again["streams"].arr.size(); ++k) {
    const kdx::test::Json &s = again["streams"].arr[k], &r = first["streams"].arr[k];
    (s["kind"].str == "feed" ? in : out) += s["flow"].n();
    EXPECT_NEAR(s["flow"].n(), r["flow"].n(), 1e-4 * r["flow"].n()) << s["id"].str;
  }
  EXPECT_NEAR(out, in, 1e-9 * in);
  kdx::zini::clear();
}

// A stored file that is not one is refused by name, and the run does not start.
TEST(RestartCommand, AFileThatIsNotStoredProfilesIsRefused) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "restart-command-bad";
  fs::create_directories(folder);
  const fs::path input = folder / "splitter.toml";
  fs::copy_file(kRestartSource / "examples/benzene-toluene.toml", input, fs::copy_options::overwrite_existing);
  std::ofstream(folder / "splitter.prof") << "not profiles\n";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int rc = kdx::host::main_command({"run", "--restart", input.string()});
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 2);
  EXPECT_NE(err.find("not a file of stored profiles"), std::string::npos) << err;
  kdx::zini::clear();
}

}  // namespace
