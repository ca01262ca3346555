// The rate-based report's paged component tables: every row printed once in its column block,
// whatever the page length (a page of ten lines or fewer used to loop for ever), headings
// repeated on each page and block, stages numbered from the bottom on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/ratebased/vtreport.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

struct VtrhdrTable {
  std::vector<std::string> lines;
  Int rows = 0;  // data lines (those that begin with four blanks and a stage label)
  Int headings = 0;
};

// A stage table of `rows` stages and `cols` components printed on pages of `page` lines.
VtrhdrTable vtrhdr_print(Int page, Int rows, Int cols, Int wide, Int numbering) {
  test::reset_records();
  dms::reset(1 << 14);
  DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
  rt::open_buffer(dms::kReportUnit);
  report::reset(page, report::UnitSet::SI);
  ZREP_RPT.i(report::RPT_PAGE) = 1;
  std::vector<Real> v;
  std::vector<Int> list, comps;
  for (Int s = 1; s <= rows; ++s) {
    list.push_back(s);
    for (Int c = 1; c <= cols; ++c) v.push_back(Real(s) + 0.01 * Real(c));
  }
  for (Int c = 1; c <= cols; ++c) comps.push_back(c);
  const size_t from = rt::buffer(dms::kReportUnit).size();
  Int nstg = rows, offset = 1, mode = 0;
  VTRHDR(nstg, cols, rows, v.data(), comps.data(), numbering, list.data(), offset, wide, mode);
  VtrhdrTable t;
  const auto& all = rt::buffer(dms::kReportUnit);
  t.lines.assign(all.begin() + long(from), all.end());
  for (const std::string& l : t.lines) {
    if (l.rfind("   STAGE ", 0) == 0) ++t.headings;
    if (l.size() > 8 && l.rfind("    ", 0) == 0 && l[6] != ' ') ++t.rows;
  }
  return t;
}

struct VtrhdrCase {
  const char* name;
  Int page, rows, cols, wide, blocks;
};

class VtrhdrPaging : public ::testing::TestWithParam<VtrhdrCase> {};

TEST_P(VtrhdrPaging, EveryRowOncePerColumnBlock) {
  const VtrhdrCase& c = GetParam();
  const VtrhdrTable t = vtrhdr_print(c.page, c.rows, c.cols, c.wide, 1);
  EXPECT_EQ(t.rows, c.rows * c.blocks);
  EXPECT_GE(t.headings, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Pages, VtrhdrPaging,
                         ::testing::Values(VtrhdrCase{"LongPage", 60, 12, 2, 1, 1},
                                           VtrhdrCase{"TenLinePage", 10, 12, 2, 1, 1},
                                           VtrhdrCase{"SixLinePage", 6, 7, 2, 1, 1},
                                           VtrhdrCase{"OneLinePage", 1, 3, 2, 1, 1},
                                           VtrhdrCase{"UnbrokenPage", 0, 40, 2, 1, 1},
                                           VtrhdrCase{"NineComponentsWide", 60, 5, 9, 1, 2},
                                           VtrhdrCase{"SixComponentsNarrow", 20, 25, 6, 0, 2}),
                         [](const auto& i) { return std::string(i.param.name); });

// A table longer than its page goes on over several pages, the heading above each part.
TEST(VtrhdrTable, LongTableRepeatsItsHeadingOnEveryPage) {
  const VtrhdrTable t = vtrhdr_print(20, 50, 2, 1, 1);
  EXPECT_EQ(t.rows, 50);
  EXPECT_GE(t.headings, 3);
}

// Stages counted from the bottom: the first row of a 5-stage table is labelled 5.
TEST(VtrhdrTable, ReversedNumberingLabelsFromTheBottom) {
  const VtrhdrTable t = vtrhdr_print(60, 5, 1, 1, -1);
  std::vector<std::string> data;
  for (const std::string& l : t.lines)
    if (l.size() > 8 && l.rfind("    ", 0) == 0 && l[6] != ' ') data.push_back(l);
  ASSERT_EQ(data.size(), 5u);
  EXPECT_EQ(data.front().substr(4, 3), "  5");
  EXPECT_EQ(data.back().substr(4, 3), "  1");
}

// A value a rounding below 1 prints as 1.
TEST(VtrhdrTable, ValueWithinRoundingOfOnePrintsAsOne) {
  EXPECT_EQ(rbrep::value12(0.999996), rbrep::value12(1.0));
  EXPECT_NE(rbrep::value12(0.99990), rbrep::value12(1.0));
}

}  // namespace
}  // namespace kdx
