// The inside-out driver's progress records for the engine's monitor, on the splitter that finds
// its reflux ratio for a distillate purity: while the engine asks for them (word 1 of DMS_MAXWRK),
// every outside iteration gives one record with its number, its last middle pass, its inside
// iterations and its error, closed by an end mark, after one record per inside iteration and per
// middle-loop evaluation, all under the block's handle; the last outside error is the converged
// column's, below the tolerance. Without the request the run writes none. The end mark takes the
// place of the blank terminal line after each outside iteration, under SUM-RATES too.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/progress.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"

using kdx::Int;
using kdx::Real;

namespace {

toml::table progress_column(const char* file) {
  auto t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples" / file).string());
  // Level 7 puts the outside, middle and inside lines on the terminal, where the records go too.
  t["COLUMN"].as_table()->insert_or_assign("MSG-LEVEL", 7);
  return t;
}

toml::table progress_purity_column() { return progress_column("benzene-toluene-purity.toml"); }

// Terminal lines holding only blanks right after an outside iteration's banner line.
Int progress_blank_lines_after_outside_lines() {
  const auto& lines = kdx::rt::buffer(kdx::dms::kTerminalUnit);
  Int n = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k)
    if (lines[k].find("*** OUTSIDE LOOP ***") != std::string::npos &&
        lines[k + 1].find_first_not_of(' ') == std::string::npos)
      ++n;
  return n;
}

}  // namespace

TEST(ProgressRecords, FollowEveryLoopOfTheInsideOutDriver) {
  kdx::test::HostRun r;
  kdx::dms::set_progress_monitor(true);
  kdx::test::run_column(progress_purity_column(), r);
  kdx::dms::set_progress_monitor(false);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& recs = kdx::dms::progress_records();
  ASSERT_FALSE(recs.empty());
  Int outside = 0, inside = 0, last_pass = 0, all_inside = 0, all_middle = 0;
  Real last_error = -1.0;
  for (size_t k = 0; k < recs.size(); ++k) {
    const auto& rec = recs[k];
    SCOPED_TRACE(testing::Message() << "record " << k << " kind " << rec.kind);
    EXPECT_EQ(rec.handle, r.b.pointer);
    switch (rec.kind) {
      case 250:  // inside iteration: its number and its error
        ASSERT_EQ(rec.ints.size(), 1u);
        ASSERT_EQ(rec.reals.size(), 1u);
        ++inside, ++all_inside;
        break;
      case 280:  // middle pass: its number and the specifications' error
        ASSERT_EQ(rec.ints.size(), 1u);
        ASSERT_EQ(rec.reals.size(), 1u);
        last_pass = rec.ints[0], ++all_middle;
        break;
      case 270:  // outside iteration: number, last middle pass, inside iterations spent, error
        ASSERT_EQ(rec.ints.size(), 3u);
        ASSERT_EQ(rec.reals.size(), 1u);
        EXPECT_EQ(rec.ints[0], ++outside);
        EXPECT_EQ(rec.ints[2], inside);
        if (last_pass > 0) {
          EXPECT_EQ(rec.ints[1], last_pass);
        }
        last_error = rec.reals[0];
        ASSERT_LT(k + 1, recs.size());
        EXPECT_EQ(recs[k + 1].kind, 260);
        inside = 0, last_pass = 0;
        break;
      case 260:
        EXPECT_TRUE(rec.ints.empty() && rec.reals.empty());
        EXPECT_EQ(recs[k - 1].kind, 270);
        break;
      default:
        ADD_FAILURE() << "unexpected record kind";
    }
  }
  // One record per outside iteration the run made, the last with the error it converged with.
  EXPECT_EQ(outside, UU_KDXRC1.i(kdx::uurc1::OUTER));
  EXPECT_GE(outside, 2);
  EXPECT_GT(all_inside, outside);
  EXPECT_GT(all_middle, 0);
  EXPECT_GE(last_error, 0.0);
  EXPECT_LT(last_error, r.b.realv[size_t(kdx::realv::OLTOL - 1)]);
  EXPECT_EQ(recs.back().kind, 260);
}

TEST(ProgressRecords, NoneUnlessTheEngineAsks) {
  kdx::test::HostRun r;
  kdx::test::run_column(progress_purity_column(), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  EXPECT_TRUE(kdx::dms::progress_records().empty());
}

TEST(ProgressRecords, EndMarkTakesThePlaceOfTheBlankTerminalLine) {
  for (const char* file : {"benzene-toluene-purity.toml", "benzene-toluene-sumrates.toml"}) {
    for (const bool monitor : {false, true}) {
      SCOPED_TRACE(testing::Message() << file << (monitor ? " with" : " without") << " a monitor");
      kdx::test::HostRun r;
      kdx::dms::set_progress_monitor(monitor);
      kdx::test::run_column(progress_column(file), r);
      kdx::dms::set_progress_monitor(false);
      ASSERT_EQ(r.status, 0) << r.messages;
      const Int outside = UU_KDXRC1.i(kdx::uurc1::OUTER);
      ASSERT_GE(outside, 1);
      EXPECT_EQ(progress_blank_lines_after_outside_lines(), monitor ? 0 : outside);
    }
  }
}
