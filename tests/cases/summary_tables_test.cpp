// The column's result summary tables read back: the efficiency table of every stage and
// component and of every efficiency segment, and the table of the streams that flow to each
// stage, for the benzene-toluene splitter with Murphree efficiencies in two segments.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

constexpr int kSmtT = 107, kSmtX = 123, kSmtY = 126;

struct SmtRun {
  kdx::test::HostRun r;
  std::vector<const kdx::report::SummaryRecord*> r6, r7;
};

// The splitter with its Murphree efficiencies in two segments, or its rated sieve trays.
void smt_run(SmtRun& s, bool trays = false) {
  toml::table t = toml::parse_file(
      (fs::path(KDX_SOURCE_DIR) / "examples" /
       (trays ? "benzene-toluene-tray-rating.toml" : "benzene-toluene-efficiency.toml"))
          .string());
  auto* col = t["COLUMN"].as_table();
  if (!trays) {
    col->erase("STAGE-EFF");
    toml::array seg;
    seg.push_back(toml::table{{"STAGE1", 2}, {"STAGE2", 7}, {"EFF", 0.7}});
    seg.push_back(toml::table{{"STAGE1", 8}, {"STAGE2", 14}, {"EFF", 0.6}});
    col->insert_or_assign("SEG-STAGE-EFF", seg);
  }
  kdx::test::run_column(t, s.r, 1e-9);
  kdx::report::clear_summaries();
  kdx::rt::open_buffer(DMS_FLES.i(14));
  const Int mode = DMS_RPTGLB.i(12);
  DMS_RPTGLB.i(12) = 2;
  kdx::host::report(s.r.b);
  DMS_RPTGLB.i(12) = mode;
  for (const auto& rec : kdx::report::summary_records()) {
    if (rec.key == "R6_DPLS") s.r6.push_back(&rec);
    if (rec.key == "R7_DPLS") s.r7.push_back(&rec);
  }
}

// The reals of a record, in order, up to its closing bracket.
std::vector<Real> smt_reals(const kdx::report::SummaryRecord& rec) {
  std::vector<Real> v;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = rec.first + 1; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
    if (items[k].length == -1) v.push_back(items[k].real);
  return v;
}
std::vector<Int> smt_ints(const kdx::report::SummaryRecord& rec) {
  std::vector<Int> v;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = rec.first + 1; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
    if (items[k].length == 0 && items[k].item == 0) v.push_back(items[k].value);
  return v;
}

TEST(ResultSummaryTables, EfficiencyTablesHoldEveryStageAndEverySegment) {
  SmtRun s;
  smt_run(s);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  // The stage table, the segment table and the segments' numbers, first and last stages.
  ASSERT_EQ(s.r6.size(), 5u);
  const auto stages = smt_reals(*s.r6[0]);
  ASSERT_EQ(stages.size(), size_t(2 * n));
  for (Int k = 2; k <= 14; ++k)
    for (Int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(stages[size_t(2 * (k - 1) + j)], k <= 7 ? 0.7 : 0.6) << k;
  EXPECT_EQ(smt_reals(*s.r6[1]), (std::vector<Real>{0.7, 0.6}));
  EXPECT_EQ(smt_ints(*s.r6[2]), (std::vector<Int>{1, 2}));
  EXPECT_EQ(smt_ints(*s.r6[3]), (std::vector<Int>{2, 8}));
  EXPECT_EQ(smt_ints(*s.r6[4]), (std::vector<Int>{7, 14}));
  // The stage table's list set: properties, components, stages.
  const auto& items = kdx::dms::summary_items();
  Int nstage = 0;
  for (const auto& it : items) nstage += it.text == "NSTAGE  ";
  EXPECT_EQ(nstage, 1);  // no hydraulics asked: no table of the streams to each stage
  // Without the engine's dynamic-data request, none of the equipment tables.
  for (const auto& rec : kdx::report::summary_records())
    for (const char* key : {"R1_DPLS", "R2_DPLS", "R3_DPLS", "R4_DPLS", "R5_DPLS", "R8_DPLS"})
      EXPECT_NE(rec.key, key);
}

TEST(ResultSummaryTables, StreamsToEachStageComeFromItsNeighbours) {
  SmtRun s;
  smt_run(s, true);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  ASSERT_EQ(s.r7.size(), 1u);
  const auto v = smt_reals(*s.r7[0]);
  // A stage: vapour and liquid temperatures, then liquid and vapour fraction of each component.
  ASSERT_EQ(v.size(), size_t(6 * n));
  for (Int k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    const Real* row = &v[size_t(6 * (k - 1))];
    // The vapour that rises to a stage leaves the stage below at its temperature, with its
    // composition; the liquid that falls to it leaves the stage above.
    EXPECT_NEAR(row[0], s.r.stage(kSmtT, k + 1), 1e-6);
    EXPECT_NEAR(row[3], s.r.comp(kSmtY, 1, k + 1), 1e-12);
    EXPECT_NEAR(row[5], s.r.comp(kSmtY, 2, k + 1), 1e-12);
    EXPECT_NEAR(row[3] + row[5], 1.0, 1e-9);
    // The feed stage's liquid is the stage above's with the feed's (stage 8).
    if (k > 1 && k != 8) {
      EXPECT_NEAR(row[1], s.r.stage(kSmtT, k - 1), 1e-6);
      EXPECT_NEAR(row[2], s.r.comp(kSmtX, 1, k - 1), 1e-12);
      EXPECT_NEAR(row[2] + row[4], 1.0, 1e-9);
    }
  }
}

}  // namespace
