// A column restarted from the profiles its converged run stored: started from them, the same
// column converges again at once, and a column with more or fewer stages converges from the
// profiles moved onto its stages, with its feeds and products in balance. A column edited to
// other stages starts from the profiles its block kept, mapped onto its stages through the
// correspondence its input gives or its feed gives, and converges to the column a fresh start
// finds. From the command line, a rerun starts from the profiles the last converged run stored in
// a file, and a sizing-only run sizes the column it kept again without solving it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/host/kept_state.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/zini/zini.h"
#include "src/records/records.h"
#include "tests/support/command_json.h"
#include "tests/support/json.h"
#include "src/records/words.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kRestartSource = KDX_SOURCE_DIR;

struct RestartSolved {
  kdx::host::Block b;
  Int outer = 0;
  Int status = 0;
  Real t(Int j) const { return b.realv[size_t(b.intv[kdx::intv::T_PROFILE - 1] + j - 2)]; }
  Int n() const { return b.intv[kdx::intv::NSTG - 1]; }
};

// The splitter's table with the stage count and feed stage given (0: the file's) and the stage
// pairs (old, new) of a STAGE-MAP.
toml::table splitter(Int nstage, Int feed, const std::vector<std::pair<Int, Int>>& map = {},
                     const char* example = "examples/benzene-toluene.toml") {
  auto table = toml::parse_file((kRestartSource / example).string());
  auto* column = table["COLUMN"].as_table();
  if (nstage > 0) {
    column->insert_or_assign("NSTAGE", nstage);
    auto* feeds = (*column)["FEEDS"].as_array();
    feeds->get(0)->as_table()->insert_or_assign("STAGE", feed);
    auto* products = (*column)["PRODUCTS"].as_array();
    products->get(1)->as_table()->insert_or_assign("STAGE", nstage);
  }
  toml::array pairs;
  for (const auto& [o, n] : map) pairs.push_back(toml::table{{"OLD", o}, {"NEW", n}});
  if (!map.empty()) column->insert_or_assign("STAGE-MAP", pairs);
  return table;
}

enum class Start { Fresh, Stored, Kept };

// Solves the splitter of `table`: afresh, from the stored profiles, or from the profiles its block
// kept; a positive `tol` binds the outside loop.
void solve_table(RestartSolved& r, const toml::table& table, Start start, Real tol = 0.0) {
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, r.b, t, err) && kdx::host::prepare_feeds(r.b, t, err))
      << err.key << ": " << err.problem;
  ASSERT_EQ(kdx::host::check(r.b), 0);
  if (tol > 0.0) r.b.realv[0] = tol;
  if (start == Start::Stored) {
    r.b.blkctl[22 - 1] = 1;
    r.b.blkctl[6 - 1] = 1;
    kdx::host::keep_working_temperatures(r.b);
  }
  if (start == Start::Kept) {
    ASSERT_TRUE(kdx::host::start_from_kept_state(r.b));
    // The profiles the block maps, printed at the set-up's trace level.
    ZMTH_KDXRC3.i(16) = 8;
  }
  kdx::host::calculate(r.b);
  r.outer = UU_KDXRC1.i(kdx::uurc1::OUTER);
  r.status = r.b.blkctl[4];
}

void solve(RestartSolved& r, Int nstage, Int feed, bool restart) {
  solve_table(r, splitter(nstage, feed), restart ? Start::Stored : Start::Fresh);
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
    kdx::host::keep_block_state(first.b);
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

// The temperature profile the block printed after mapping its kept profiles onto its stages.
std::vector<Real> mapped_temperatures(Int n) {
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  std::vector<Real> t;
  for (size_t k = 0; k < h.size(); ++k) {
    if (h[k].find("VTKOLF") == std::string::npos || h[k].find("PROFILE    1") == std::string::npos) continue;
    for (Int j = 1; j <= n && k + size_t(j) < h.size(); ++j) t.push_back(std::stod(h[k + size_t(j)].substr(6)));
    break;
  }
  return t;
}

// The splitter (15 stages, feed on 8) edited to other stages and started from its kept profiles:
// new stage j starts from old stage from(j) (0: a stage the block interpolates).
struct Edited {
  const char* label;
  Int nstage, feed;
  std::vector<std::pair<Int, Int>> map;
  std::vector<Int> from;
  bool compare_fresh;
};
void PrintTo(const Edited& e, std::ostream* os) { *os << e.label; }
class RestartEdited : public Restart, public ::testing::WithParamInterface<Edited> {};

TEST_P(RestartEdited, StartsFromTheMappedKeptProfilesAndConvergesToTheFreshColumn) {
  const Edited& e = GetParam();
  RestartSolved kept;
  solve_table(kept, splitter(e.nstage, e.feed, e.map), Start::Kept, 1e-9);
  ASSERT_EQ(kept.status, 0);
  EXPECT_TRUE(kdx::host::results_complete(kept.b, true));
  // The block found its kept profiles usable and its layout changed.
  EXPECT_EQ(KDXR_RDREA6.i(kdx::rdrea6::NQ_PASS), 1);
  const std::vector<Real> start = mapped_temperatures(e.nstage);
  ASSERT_EQ(start.size(), size_t(e.nstage));
  for (Int j = 1; j <= e.nstage; ++j) {
    const Int old = e.from[size_t(j - 1)];
    if (old > 0) {
      EXPECT_NEAR(start[size_t(j - 1)], first.t(old), 1e-3) << "stage " << j << " from old stage " << old;
    }
  }
  expect_balanced(kept);
  if (!e.compare_fresh) return;
  RestartSolved fresh;
  solve_table(fresh, splitter(e.nstage, e.feed, e.map), Start::Fresh, 1e-9);
  ASSERT_EQ(fresh.status, 0);
  for (Int j = 1; j <= e.nstage; ++j) EXPECT_NEAR(kept.t(j), fresh.t(j), 1e-5) << "stage " << j;
}

// Taller: the feed moved from 8 to 10 anchors the map (ends to ends, stretches interpolated).
// Shorter: the map given, new 2 and 10 from old 4 and 12, and the stages between one to one.
// A map naming an old stage past the kept column is no map: the profiles are moved in proportion
// (new j from old trunc(15 j / 11)).
INSTANTIATE_TEST_SUITE_P(
    Columns, RestartEdited,
    ::testing::Values(
        Edited{"TallerAnchoredOnItsFeed", 20, 10, {}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15}, true},
        Edited{"ShorterByItsMap", 11, 6, {{4, 2}, {12, 10}}, {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}, true},
        Edited{"MapPastTheKeptColumn", 11, 6, {{16, 5}}, {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 15}, false}),
    [](const auto& info) { return info.param.label; });

// The block starts from its kept profiles only when they are this column's and its layout moved
// or its input maps the stages; else the stored profiles serve, as a file stored before the block
// kept its profiles has only those.
TEST_F(Restart, KeptProfilesServeAnEditedLayoutOrAMap) {
  struct Case {
    const char* label;
    toml::table table;
    bool kept_stored, kept;
  };
  const Case cases[] = {{"unchanged", splitter(0, 0), true, false},
                        {"feed moved", splitter(15, 6), true, true},
                        {"mapped", splitter(15, 8, {{5, 5}}), true, true},
                        {"older file", splitter(20, 10), false, false}};
  for (const Case& c : cases) {
    if (!c.kept_stored) {
      kdx::zini::clear();
      kdx::host::store_profiles(first.b);
    }
    kdx::host::start_engine("", "", false);
    kdx::host::Block b;
    kdx::host::Translation t;
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(c.table, b, t, err)) << c.label << ": " << err.key << ": " << err.problem;
    EXPECT_EQ(kdx::host::start_from_kept_state(b), c.kept) << c.label;
    EXPECT_EQ(b.blkctl[6 - 1], c.kept ? 2 : 0) << c.label;
    // Word 6 is 2 before the run: only the results' own words tell that they were written.
    EXPECT_FALSE(kdx::host::results_complete(b, true)) << c.label;
    kdx::host::discard(b);
  }
}

// The splitter with a pumparound solves its network by Newton's method, whose local models take
// the working copy of the stage temperatures as their reference temperatures: only a fresh start
// fills it, and a rerun in a new process found it empty (residuals not a number, -100). Rerun
// unchanged from its stored profiles it converges again on its own column; edited to 20 stages,
// from its kept profiles, to a column in balance.
TEST(RestartPumparound, RerunsFromItsStoredAndItsKeptProfiles) {
  const char* example = "examples/benzene-toluene-pumparound.toml";
  kdx::zini::clear();
  RestartSolved first;
  solve_table(first, splitter(0, 0, {}, example), Start::Fresh);
  ASSERT_EQ(first.status, 0);
  kdx::host::store_profiles(first.b);
  kdx::host::keep_block_state(first.b);
  RestartSolved again;
  solve_table(again, splitter(0, 0, {}, example), Start::Stored);
  EXPECT_EQ(again.status, 0);
  for (Int j = 1; j <= again.n(); ++j) EXPECT_NEAR(again.t(j), first.t(j), 0.05) << "stage " << j;
  expect_balanced(again);
  RestartSolved taller;
  solve_table(taller, splitter(20, 10, {}, example), Start::Kept);
  EXPECT_EQ(taller.status, 0);
  expect_balanced(taller);
  kdx::zini::clear();
}

// The ethanol-benzene dehydration column with 8 kmol/hr of benzene makeup: converged at B = 77.5
// kmol/hr from the column of QN = 1.6 MW, and rerun from the profiles it stored, it starts on the
// column it found, every stage's temperature and flows (each liquid's too) where it left them, in
// balance. The condensate of stage 1 lies at its bubble point, where the phase test's own trial
// split did not converge: the restart lost the stored liquids (each taken as half the liquid)
// and ended -15.
TEST(RestartTwoLiquids, TheDecanterColumnStartsOnTheColumnItStored) {
  kdx::zini::clear();
  auto table = toml::parse_file((kRestartSource / "tests/cases/columns/ethanol-benzene-dehydration.toml").string());
  table["STREAMS"]["BENZ"].as_table()->insert_or_assign("TOTAL-FLOW", "8 kmol/hr");
  auto* specs = table["COLUMN"]["COL-SPECS"].as_table();
  specs->erase("B");
  specs->insert_or_assign("QN", "1.6 MW");
  RestartSolved duty;
  solve_table(duty, table, Start::Fresh);
  ASSERT_EQ(duty.status, 0);
  kdx::host::store_profiles(duty.b);
  kdx::host::keep_block_state(duty.b);
  specs->erase("QN");
  specs->insert_or_assign("B", "77.5 kmol/hr");
  RestartSolved first;
  solve_table(first, table, Start::Stored);
  ASSERT_EQ(first.status, 0);
  kdx::zini::clear();
  kdx::host::store_profiles(first.b);
  kdx::host::keep_block_state(first.b);
  RestartSolved again;
  solve_table(again, table, Start::Stored);
  EXPECT_EQ(again.status, 0);
  EXPECT_LE(again.outer, 1) << "first run " << first.outer;
  auto section = [](const RestartSolved& r, int w, Int j) { return r.b.realv[size_t(r.b.intv[size_t(w - 1)] + j - 2)]; };
  for (Int j = 1; j <= again.n(); ++j) {
    EXPECT_NEAR(again.t(j), first.t(j), 1e-4) << "stage " << j;
    // Total liquid, first and second liquid, vapour.
    for (int w : {109, 110, 111, 112})
      EXPECT_NEAR(section(again, w, j), section(first, w, j), 1e-5 * std::fabs(section(first, w, j)) + 1e-12)
          << "stage " << j << ", section " << w;
  }
  expect_balanced(again);
  kdx::zini::clear();
}

// The toluene wastewater stripper under 3-PHASE restarted from the profiles its converged run
// stored: a restart takes one initial pass of split and balances, not a cold start's count. Its
// inside map does not hold the answer (the steam condensing on the feed leaves the upper stages a
// vapour some 1e-3 of their liquid), and the cold passes walked the restart away from it until
// the column dried up (-8 after three outer iterations). Restarted, it converges in a few outer
// iterations to the column it stored, and restarted from that one, again.
TEST(RestartTwoLiquids, TheWastewaterStripperRestartsUnderThreePhaseOnTheColumnItStored) {
  kdx::zini::clear();
  auto table = toml::parse_file((kRestartSource / "examples/toluene-wastewater-stripper.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3-PHASE");
  RestartSolved first;
  solve_table(first, table, Start::Fresh);
  ASSERT_EQ(first.status, 0);
  const Int fresh = first.outer;
  for (int rerun = 1; rerun <= 2; ++rerun) {
    kdx::zini::clear();
    kdx::host::store_profiles(first.b);
    kdx::host::keep_block_state(first.b);
    RestartSolved again;
    solve_table(again, table, Start::Stored);
    ASSERT_EQ(again.status, 0) << "restart " << rerun;
    EXPECT_LT(again.outer, fresh) << "restart " << rerun;
    for (Int j = 1; j <= again.n(); ++j)
      EXPECT_NEAR(again.t(j), first.t(j), 1e-2) << "restart " << rerun << ", stage " << j;
    expect_balanced(again);
    first = std::move(again);
  }
  kdx::zini::clear();
}

// A column with a design specification restarted from its stored profiles: the restart gives the
// manipulated variable its starting value from those profiles, and the input translation makes
// no list of the variables' working steps. The restart indexed that list at the missing marker
// and ended -9997 ("INPUT VECTORS ARE INCONSISTENT"; unchecked, it wrote outside the vector).
// It now converges, its distillate at the specified purity (0.995 benzene) and in balance.
TEST(RestartDesignSpec, TheSpecifiedColumnRestartsFromItsStoredProfiles) {
  kdx::zini::clear();
  const auto table = splitter(0, 0, {}, "examples/benzene-toluene-purity.toml");
  RestartSolved first;
  solve_table(first, table, Start::Fresh);
  ASSERT_EQ(first.status, 0);
  kdx::host::store_profiles(first.b);
  kdx::host::keep_block_state(first.b);
  RestartSolved again;
  solve_table(again, table, Start::Stored);
  ASSERT_EQ(again.status, 0);
  Int h = again.b.outlets[0];
  const Int off = SHS_LOCATS(&h), nc = again.b.ncomp;
  EXPECT_NEAR(kdx::dms::plex(off).r / kdx::dms::plex(off + nc).r, 0.995, 1e-5);
  for (Int j = 1; j <= again.n(); ++j) EXPECT_NEAR(again.t(j), first.t(j), 0.05) << "stage " << j;
  expect_balanced(again);
  kdx::zini::clear();
}

// The command line's restart: `koldrax run --restart` of the splitter stores the converged
// column's profiles beside its input; run again, it starts from them and converges in fewer
// outside passes to the same column (its temperatures within the method's tolerance, its
// products the same and in balance with the feed).
kdx::test::Json restart_command_run(const std::string& file, int& rc, std::string* said = nullptr) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command({"run", "--restart", "--json", file});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (said) *said = err;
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

// The file keeps the block's profiles with their layout: the splitter edited to 20 stages (its
// feed on 10) and rerun starts from them, mapped onto its stages, converges and stores its own.
TEST(RestartCommand, AnEditedColumnStartsFromTheKeptProfilesOfTheFile) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "restart-command-edited";
  fs::create_directories(folder);
  const fs::path input = folder / "splitter.toml", stored = folder / "splitter.prof";
  fs::remove(stored);
  auto write = [&](Int nstage, Int feed) { std::ofstream(input) << splitter(nstage, feed); };
  write(0, 0);
  int rc = 0;
  std::string said;
  restart_command_run(input.string(), rc);
  ASSERT_EQ(rc, 0);
  kdx::zini::clear();
  write(20, 10);
  const kdx::test::Json edited = restart_command_run(input.string(), rc, &said);
  ASSERT_EQ(rc, 0) << said;
  EXPECT_NE(said.find("started from the kept profiles of " + stored.string() + ", mapped onto the edited column"),
            std::string::npos)
      << said;
  EXPECT_EQ(edited["stages"].arr.size(), 20u);
  Real in = 0, out = 0;
  for (const auto& s : edited["streams"].arr) (s["kind"].str == "feed" ? in : out) += s["flow"].n();
  EXPECT_NEAR(out, in, 1e-9 * in);
  // Rerun as it stands, the column's layout is the one kept: the stored profiles serve.
  kdx::zini::clear();
  restart_command_run(input.string(), rc, &said);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(said.find("started from the stored profiles of"), std::string::npos) << said;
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

// A sizing-only run: the column a converged --restart run kept in the file is sized again without
// a solve. With the input as it stood, everything the document shows (status, stages, products,
// the heat outlet's duty, the segment sizing and equipment) is the kept run's to the last bit, no
// iteration ran and no check of a solve is shown; with the segments and a key component edited,
// the kept column is sized in two segments whose key transfer units follow its own profiles. Input
// beyond the sizing input refuses the run, as does a file that keeps no column.
// The first place where two documents differ (numbers by more than `rel` of the larger), or "".
std::string same_document(const kdx::test::Json& a, const kdx::test::Json& b, Real rel = 0.0,
                          const std::string& at = "") {
  if (a.kind != b.kind || std::abs(a.num - b.num) > rel * std::max(std::abs(a.num), std::abs(b.num)) ||
      a.b != b.b || a.str != b.str || a.arr.size() != b.arr.size() || a.obj.size() != b.obj.size())
    return at.empty() ? "/" : at;
  for (size_t k = 0; k < a.arr.size(); ++k)
    if (auto d = same_document(a.arr[k], b.arr[k], rel, at + "/" + std::to_string(k)); !d.empty()) return d;
  for (const auto& [key, v] : a.obj)
    if (auto d = same_document(v, b[key], rel, at + "/" + key); !d.empty()) return d;
  return "";
}

// The document of a --restart run of an example with sizing data, and of the sizing-only run after it.
std::pair<kdx::test::Json, kdx::test::Json> kept_and_sized(const std::string& example, const fs::path& input) {
  std::ifstream in(kRestartSource / "examples" / example);
  std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  t.replace(t.find("[COLUMN]\n") + 9, 0, "SIZE-DATA = \"YES\"\n");
  std::ofstream(input) << t;
  fs::remove(fs::path(input).replace_extension(".prof"));
  int rc = 0;
  std::string said;
  kdx::test::Json kept = kdx::test::command_json({"run", "--restart", "--json", input.string()}, rc);
  EXPECT_EQ(rc, 0);
  kdx::zini::clear();
  kdx::test::Json sized = kdx::test::command_json({"run", "--size-only", "--json", input.string()}, rc, &said);
  EXPECT_EQ(rc, 0) << said;
  kdx::zini::clear();
  return {kept, sized};
}

TEST(SizeOnlyCommand, SizesTheKeptColumnAgainWithoutSolvingIt) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "size-only-command";
  fs::create_directories(folder);
  const fs::path input = folder / "splitter.toml";
  fs::remove(folder / "splitter.prof");
  std::ifstream in(kRestartSource / "examples/benzene-toluene.toml");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&](const std::string& sizing, const std::string& rr = "RR = 2.5") {
    std::string t = text;
    t.replace(t.find("RR = 2.5"), 8, rr);
    t.replace(t.find("[COLUMN]\n") + 9, 0,
              "SIZE-DATA = \"YES\"\n" + sizing + "HEAT-OUTLETS = [{ STREAM = \"QCOND\", STAGE = 1 }]\n");
    std::ofstream(input) << t;
  };
  write("");
  int rc = 0;
  std::string said;
  kdx::test::Json kept = kdx::test::command_json({"run", "--restart", "--json", input.string()}, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_GT(kept["iterations"].n(), 0);
  kdx::zini::clear();
  kdx::test::Json sized = kdx::test::command_json({"run", "--size-only", "--json", input.string()}, rc, &said);
  ASSERT_EQ(rc, 0) << said;
  EXPECT_EQ(sized["iterations"].n(), 0);
  EXPECT_EQ(sized["audit"].kind, kdx::test::Json::Null);
  EXPECT_EQ(kept["audit"]["passed"].b, true);
  // Its own timing: a pass that solved nothing counts no iteration.
  EXPECT_EQ(sized["timing"]["outer"].n(), 0);
  EXPECT_EQ(sized["timing"]["newton"].n(), 0);
  for (const char* key : {"iterations", "audit", "timing"}) kept.obj.erase(key), sized.obj.erase(key);
  EXPECT_EQ(same_document(kept, sized), "");
  // The heat outlet carries the condenser's duty.
  EXPECT_EQ(sized["heat_streams"].arr.at(0)["duty"].n(), -sized["duties"]["condenser"].n());
  EXPECT_NE(said.find("not solved in this run"), std::string::npos) << said;

  // Two segments, benzene the key: lambda = m V / L with m = dy / dx between neighbouring stages.
  write("SIZE-SEGMENTS = [8]\nSIZE-KEY = \"BENZENE\"\n");
  kdx::zini::clear();
  sized = kdx::test::command_json({"run", "--size-only", "--json", input.string()}, rc, &said);
  ASSERT_EQ(rc, 0) << said;
  const auto& segs = sized["equipment"]["segments"].arr;
  const auto& st = sized["stages"].arr;
  ASSERT_EQ(segs.size(), 2u);
  for (size_t s = 0; s < 2; ++s) {
    const Int f = Int(segs[s]["first_stage"].n()), e = Int(segs[s]["last_stage"].n());
    EXPECT_EQ(f, s == 0 ? 2 : 8);
    EXPECT_EQ(e, s == 0 ? 7 : 14);
    Real ntu = 0;
    for (Int k = f; k <= e; ++k) {
      const Int a = k == f ? k : k - 1, b = k == f ? k + 1 : k;
      auto row = [&](Int j) -> const kdx::test::Json& { return st[size_t(j - 1)]; };
      const Real lambda = std::abs(row(a)["y"]["BENZENE"].n() - row(b)["y"]["BENZENE"].n()) * row(k)["V"].n() /
                          (std::abs(row(a)["x"]["BENZENE"].n() - row(b)["x"]["BENZENE"].n()) * row(k)["L"].n());
      ntu += std::log(lambda) / (lambda - 1.0);
    }
    EXPECT_NEAR(segs[s]["transfer_units"].n(), ntu, 1e-9 * ntu) << s;
  }
  // The bottom segment's design is the one-segment column's: the stripping section carries the load.
  EXPECT_EQ(segs[1]["tray_diameter"].n(), kept["equipment"]["segments"].arr.at(0)["tray_diameter"].n());

  // Another reflux ratio is another column, not the one kept.
  write("", "RR = 3.0");
  kdx::zini::clear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rc = kdx::host::main_command({"run", "--size-only", input.string()});
  ::testing::internal::GetCapturedStdout();
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 2);
  EXPECT_NE(said.find("is not the one the column kept in"), std::string::npos) << said;
  kdx::zini::clear();
}

// Columns whose solution is more than their profiles: a feed the column varies (the absorber's
// lean oil, found by its design specification), a salt stripper's precipitation by stage (a
// section its results' counts would lay out afresh). Each sizing-only document is its kept run's,
// to the last bits of the compositions the electrolyte column maps between its component lists.
TEST(SizeOnlyCommand, KeptColumnsAreSizedAsTheirRunsLeftThem) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "size-only-kinds";
  fs::create_directories(folder);
  for (const char* example : {"absorber-recovery-sumrates.toml", "brine-salt-stripper.toml"}) {
    SCOPED_TRACE(example);
    auto [kept, sized] = kept_and_sized(example, folder / example);
    EXPECT_EQ(sized["status"].n(), 0);
    EXPECT_EQ(sized["iterations"].n(), 0);
    EXPECT_EQ(sized["timing"]["outer"].n(), 0);
    for (const char* key : {"iterations", "audit", "timing"}) kept.obj.erase(key), sized.obj.erase(key);
    EXPECT_EQ(same_document(kept, sized, 1e-15), "");
  }
}

// Without a kept column, or without sizing input, there is nothing to size: the run is refused
// before it starts and the report of an earlier run is left as it was.
TEST(SizeOnlyCommand, RefusedWithoutAKeptColumnOrSizingInput) {
  const char* dir = std::getenv("TEST_TMPDIR");
  const fs::path folder = fs::path(dir ? dir : "/tmp") / "size-only-refused";
  fs::create_directories(folder);
  const fs::path input = folder / "splitter.toml", report = folder / "splitter.rep";
  fs::remove(folder / "splitter.prof");
  std::ofstream(report) << "earlier\n";
  const struct {
    const char* sizing;
    const char* said;
  } cases[] = {{"SIZE-DATA = \"YES\"\n", "no kept column to size"},
               {"", "COLUMN.SIZE-DATA is not \"YES\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::ifstream in(kRestartSource / "examples/benzene-toluene.toml");
    std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    t.replace(t.find("[COLUMN]\n") + 9, 0, c.sizing);
    std::ofstream(input) << t;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int rc = kdx::host::main_command({"run", "--size-only", input.string()});
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    std::ifstream r(report);
    std::string line;
    std::getline(r, line);
    EXPECT_EQ(line, "earlier");
  }
}

}  // namespace
