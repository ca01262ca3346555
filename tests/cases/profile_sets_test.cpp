// Profile sets of the report: which stages each set prints, how they are numbered, and that each
// printed row carries its own stage's values, checked on the converged benzene-toluene column.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kProfileSetsSource = KDX_SOURCE_DIR;

struct Row {
  Int stage;
  Real temperature;  // K: the example reports in SI
};

class ProfileSets : public ::testing::Test {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;
  std::vector<std::string> lines;

  // The example with the given profile sets and INCL-TRAYS ranges.
  void run(const toml::array& sets, const toml::array& ranges = {}) {
    auto table = toml::parse_file((kProfileSetsSource / "examples/benzene-toluene.toml").string());
    auto* col = table["COLUMN"].as_table();
    col->insert_or_assign("PROFILES", sets);
    if (!ranges.empty()) col->insert_or_assign("INCL-TRAYS", ranges);
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
    kdx::host::calculate(b);
    ASSERT_EQ(b.blkctl[4], 0);
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    lines.assign(all.begin() + static_cast<long>(from), all.end());
  }
  Real temperature(Int s) const { return b.realv[size_t(b.intv[kdx::intv::T_PROFILE - 1] + s - 2)]; }

  // The rows of every temperature table, one list a profile set, in printed order.
  std::vector<std::vector<Row>> sets() const {
    std::vector<std::vector<Row>> out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("  STAGE   TEMPERATURE", 0) != 0) continue;
      // The rows follow the three heading lines and a blank (a message the run writes to the
      // report may come between); they end at the next line that is not a row.
      std::vector<Row> rows;
      for (size_t k = i + 4; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        const bool row = l.size() > 8 && l.find_first_not_of(' ') < 7 &&
                         l.substr(0, 7).find_first_not_of(" 0123456789") == std::string::npos;
        if (row) rows.push_back({std::stoll(l.substr(0, 7)), std::stod(l.substr(7, 14))});
        else if (!rows.empty()) break;
      }
      out.push_back(rows);
    }
    return out;
  }
  static std::vector<Int> stages(const std::vector<Row>& rows) {
    std::vector<Int> s;
    for (const Row& r : rows) s.push_back(r.stage);
    return s;
  }
};

// Ranges given either way round, a range of one stage, ranges reaching past either end of the
// column: every stage they cover once, in column order, each with its own temperature.
TEST_F(ProfileSets, ListedRangesAreClampedAtBothEnds) {
  run(toml::array{toml::table{{"STAGES", "INCL-TRAYS"}}},
      toml::array{toml::table{{"STAGE1", 5}, {"STAGE2", 3}}, toml::table{{"STAGE1", 9}},
                  toml::table{{"STAGE1", 14}, {"STAGE2", 99}}, toml::table{{"STAGE1", 0}, {"STAGE2", 1}}});
  const auto s = sets();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(stages(s[0]), (std::vector<Int>{1, 3, 4, 5, 9, 14, 15}));
  for (const Row& r : s[0]) EXPECT_NEAR(r.temperature, temperature(r.stage), 1e-3 * temperature(r.stage)) << r.stage;
}

// Numbered from the bottom, the range 1 to 2 is the reboiler and the stage above it: internal
// stage NSTG - 1 printed first as 2, then the reboiler as 1, the hotter.
TEST_F(ProfileSets, BottomUpRangeIsTheBottomOfTheColumn) {
  run(toml::array{toml::table{{"STAGES", "INCL-TRAYS"}, {"NUMBERING", "BOTTOM"}}},
      toml::array{toml::table{{"STAGE1", 1}, {"STAGE2", 2}}});
  const auto s = sets();
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(stages(s[0]), (std::vector<Int>{2, 1}));
  EXPECT_NEAR(s[0][0].temperature, temperature(14), 1e-3 * temperature(14));
  EXPECT_NEAR(s[0][1].temperature, temperature(15), 1e-3 * temperature(15));
}

// Two sets print in turn: every stage, then the brief selection; listed stages asked for without
// ranges fall back to the brief selection.
TEST_F(ProfileSets, SetsPrintInTurnAndListedWithoutRangesIsBrief) {
  run(toml::array{toml::table{{"STAGES", "ALL"}}, toml::table{{"STAGES", "BRIEF"}},
                  toml::table{{"STAGES", "INCL-TRAYS"}}});
  const auto s = sets();
  ASSERT_EQ(s.size(), 3u);
  std::vector<Int> all;
  for (Int k = 1; k <= 15; ++k) all.push_back(k);
  EXPECT_EQ(stages(s[0]), all);
  // Brief: the products and duties on 1 and 15 and the feed on 8, with their neighbours.
  const std::vector<Int> brief = stages(s[1]);
  for (Int k : {1, 2, 7, 8, 9, 14, 15}) EXPECT_NE(std::find(brief.begin(), brief.end(), k), brief.end()) << k;
  EXPECT_LT(brief.size(), all.size());
  EXPECT_EQ(stages(s[2]), brief);
}

}  // namespace
