// The report library: pages that always advance (short pages included), page headers with the
// block ID, page number and unit set, and conversions against the units' defining factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "tests/support/param_name.h"

using namespace kdx;

namespace {

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    rt::open_buffer(dms::kReportUnit);
    report::reset();
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  static Int used() { return ZREP_RPT.i(report::RPT_LINES_USED); }
  static Int page() { return ZREP_RPT.i(report::RPT_PAGE); }
  static void reserve(Int n, Int flag = 0) {
    Int three = 3, glb = 0;
    ZREP_RPTHDR(&n, &flag, &three, &glb);
  }
  static void block(const std::string& id) {
    Word w[2] = {pack4(id.substr(0, 4)), pack4(id.size() > 4 ? id.substr(4, 4) : "")};
    Int engine_word = 0;
    ZREP_UOSHDR(&engine_word, w);
  }
  static int count_with(const std::string& text) {
    int n = 0;
    for (const auto& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }
};

class ShortPages : public Report, public ::testing::WithParamInterface<Int> {};

// Every call either fits on the page or starts exactly one new page; a page that holds only its
// header takes a section of any length, so no request can make the pages stand still or run away.
TEST_P(ShortPages, EveryRequestFitsOrStartsOnePage) {
  const Int length = GetParam();
  report::set_page_length(length);
  block("B1");
  reserve(0);  // the banner
  const Int sizes[] = {1, 2, 4, 5, 7, 9, 12, 3};
  for (int k = 0; k < 64; ++k) {
    const Int n = sizes[k % 8];
    const Int u0 = used(), p0 = page();
    const bool fresh = u0 <= report::kHeaderLines;
    reserve(n);
    if (page() == p0 + 1) {
      EXPECT_FALSE(fresh) << "call " << k;
      EXPECT_EQ(used(), report::kHeaderLines + n);
    } else {
      ASSERT_EQ(page(), p0) << "call " << k;
      EXPECT_TRUE(fresh || u0 + n <= length) << "call " << k << ": " << n << " lines past the page end";
      EXPECT_EQ(used(), u0 + n);
    }
  }
  // No page holds more than its length or one overlong section after its header.
  EXPECT_GE(page(), ZREP_RPT.i(report::RPT_LINES_TOTAL) / (length + 12));
  EXPECT_EQ(count_with("PAGE "), page());
}

// A table printed in chunks that fill the lines left on the page (two heading lines a chunk, at
// least one row; a new page asked for when not even that fits) ends for every page length: each
// new page leaves room for rows.
TEST_P(ShortPages, ChunkedTableEnds) {
  const Int length = GetParam();
  report::set_page_length(length);
  block("B1");
  reserve(length - 1);  // a page nearly full before the table
  Int rows = 40, chunks = 0;
  while (rows > 0 && chunks < 100) {
    Int left = length - used();
    if (left < 3) {
      reserve(0, 1);
      left = length - used();
    }
    Int chunk = std::min<Int>(rows, std::max<Int>(left - 2, 1));
    reserve(chunk + 2);
    rows -= chunk;
    ++chunks;
  }
  EXPECT_EQ(rows, 0);
  EXPECT_LE(chunks, 40 / (length - report::kHeaderLines - 2) + 2);
}

INSTANTIATE_TEST_SUITE_P(PageLengths, ShortPages, ::testing::Values(Int{8}, Int{10}, Int{60}),
                         [](const auto& info) { return "lines_" + std::to_string(info.param); });

TEST_F(Report, HeadersCarryBlockPageAndUnits) {
  report::reset(10, report::UnitSet::Eng);
  block("COLUMN1");
  EXPECT_TRUE(lines().empty());  // the banner waits for its block header's lines
  reserve(0);
  ASSERT_GE(lines().size(), 5u);
  EXPECT_NE(lines()[0].find("PAGE     1"), std::string::npos) << lines()[0];
  EXPECT_NE(lines()[1].find("BLOCK: COLUMN1"), std::string::npos) << lines()[1];
  EXPECT_NE(lines()[1].find("REPORT UNITS: ENG"), std::string::npos) << lines()[1];
  EXPECT_NE(lines()[4].find("BLOCK:  COLUMN1"), std::string::npos) << lines()[4];  // the banner
  reserve(3);
  block("B2");  // its banner would still fit on page 1, but not with its header's lines
  reserve(4);   // a page under the second block's ID, its banner on top
  EXPECT_EQ(page(), 2);
  const auto& l = lines();
  const size_t at = l.size() - 5;
  EXPECT_NE(l[at].find("PAGE     2"), std::string::npos) << l[at];
  EXPECT_NE(l[at + 1].find("BLOCK: B2 "), std::string::npos) << l[at + 1];
  EXPECT_NE(l[at + 4].find("BLOCK:  B2"), std::string::npos) << l[at + 4];
}

TEST_F(Report, NewPageOnDemandButNeverTwiceRunning) {
  report::set_page_length(10);
  reserve(0);
  reserve(4, 1);  // the page holds only its header: no blank page before the section
  EXPECT_EQ(page(), 1);
  report::reset();
  block("B1");
  reserve(2, 1);  // the block's banner comes with its header: the first page holds them
  EXPECT_EQ(page(), 1);
  reserve(2, 1);  // the page holds a section: another page
  EXPECT_EQ(page(), 2);
  reserve(2, 1);
  EXPECT_EQ(page(), 3);
  report::set_page_length(0);  // one unbroken page: no request breaks it
  for (int k = 0; k < 50; ++k) reserve(7);
  EXPECT_EQ(page(), 3);
  EXPECT_EQ(ZREP_RPT.i(report::RPT_LINES_TOTAL), 3 * report::kHeaderLines + 2 + 2 + 2 + 2 + 50 * 7);
}

// Report values against the defining factors of each unit.
struct Case {
  const char* label;
  report::UnitSet set;
  Int code;
  Real si, expected;
  const char* unit;
};

class Conversion : public Report, public ::testing::WithParamInterface<Case> {};

TEST_P(Conversion, MatchesKnownFactorAndReturns) {
  const Case& c = GetParam();
  report::reset_units(c.set);
  auto r = report::from_si(c.code, c.si);
  EXPECT_TRUE(r.known);
  EXPECT_NEAR(r.value, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
  EXPECT_EQ(r.label, c.unit);
  EXPECT_NEAR(report::to_si(c.code, r.value), c.si, 1e-12 * std::max(1.0, std::fabs(c.si)));
}

using report::UnitSet;
INSTANTIATE_TEST_SUITE_P(
    Factors, Conversion,
    ::testing::Values(Case{"SI mole flow", UnitSet::SI, 11, 2.5, 2.5, "KMOL/SEC"},
                      Case{"METRIC mole flow", UnitSet::Metric, 11, 1.0, 3600.0, "KMOL/HR"},
                      Case{"ENG mole flow", UnitSet::Eng, 11, 1.0, 3600.0 / 0.45359237, "LBMOL/HR"},
                      Case{"ENG mass flow", UnitSet::Eng, 10, 0.45359237 / 3600.0, 1.0, "LB/HR"},
                      Case{"METRIC temperature", UnitSet::Metric, 22, 373.15, 100.0, "C"},
                      Case{"ENG temperature", UnitSet::Eng, 22, 373.15, 212.0, "F"},
                      Case{"ENG temperature at minus 40", UnitSet::Eng, 22, 233.15, -40.0, "F"},
                      Case{"ENG temperature difference", UnitSet::Eng, 31, 10.0, 18.0, "F"},
                      Case{"METRIC pressure", UnitSet::Metric, 20, 101325.0, 1.01325, "BAR"},
                      Case{"ENG pressure", UnitSet::Eng, 20, 101325.0, 14.695948775513449, "PSIA"},
                      Case{"ENG duty", UnitSet::Eng, 13, 1055.05585262, 3600.0, "BTU/HR"},
                      Case{"METRIC duty", UnitSet::Metric, 13, 4186.8, 1000.0, "CAL/SEC"},
                      Case{"ENG mass enthalpy", UnitSet::Eng, 40, 2326.0, 1.0, "BTU/LB"},
                      Case{"ENG mass heat capacity", UnitSet::Eng, 49, 4186.8, 1.0, "BTU/LB-R"},
                      Case{"METRIC mole heat capacity", UnitSet::Metric, 15, 4186.8, 1.0, "CAL/MOLK"},
                      Case{"ENG volume hold-up", UnitSet::Eng, 27, 0.028316846592, 1.0, "CUFT"},
                      Case{"ENG mole hold-up", UnitSet::Eng, 51, 0.45359237, 1.0, "LBMOL"},
                      Case{"ENG mass hold-up", UnitSet::Eng, 18, 0.45359237, 1.0, "LB"},
                      Case{"METRIC time", UnitSet::Metric, 24, 7200.0, 2.0, "HR"},
                      Case{"ENG dimensionless", UnitSet::Eng, 0, 0.25, 0.25, ""}),
    [](const auto& info) { return test::test_name(info.param.label); });

TEST_F(Report, EntriesPackLabelAndTextAndPassMissingThrough) {
  report::reset_units(UnitSet::Eng);
  Int code = 22, format = 10, sixth = 0;
  Real v = 373.15, out = 0;
  Word label[4], text[5];
  ZREP_RCONV1(&code, &v, &out, label, &format, &sixth, text);
  EXPECT_NEAR(out, 212.0, 1e-9);
  EXPECT_EQ(unpack_words(label, 2), "F       ");
  std::string t = unpack_words(text, 5);
  EXPECT_EQ(t.size(), 20u);
  EXPECT_NEAR(std::stod(t), 212.0, 1e-6) << t;
  // The missing marker is what callers compare with afterwards: it comes back untouched.
  v = DMS_RGLOB.r(kdx::dmsw::RMISS);
  ZREP_RCONV1(&code, &v, &out, label, &format, &sixth, text);
  EXPECT_EQ(out, DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_EQ(rtrim(unpack_words(text, 5)), "             MISSING");
  // A code without a unit: unchanged, no label.
  code = 999;
  v = 5.0;
  ZREP_RCONV1(&code, &v, &out, label, &format, &sixth, text);
  EXPECT_EQ(out, 5.0);
  EXPECT_EQ(rtrim(unpack_words(label, 2)), "");

  code = 20;
  Int n = 3;
  Real in[3] = {101325.0, 2e5, DMS_RGLOB.r(kdx::dmsw::RMISS)}, vec[3] = {0, 0, 0};
  report::reset_units(UnitSet::Metric);
  ZREP_VCONV1(&code, &n, in, vec, label);
  EXPECT_NEAR(vec[0], 1.01325, 1e-12);
  EXPECT_NEAR(vec[1], 2.0, 1e-12);
  EXPECT_EQ(vec[2], DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_EQ(rtrim(unpack_words(label, 2)), "BAR");
  // Labels longer than two words come back whole: the hydraulic pages printed the F-factor's
  // unit as "(KG-CUM)" and the viscosity's as "N-SEC/SQ".
  report::reset_units(UnitSet::SI);
  for (const auto& [q, text] : {std::pair<Int, const char*>{101, "(KG-CUM)**.5/S"}, {26, "N-SEC/SQM"}}) {
    code = q;
    n = 1;
    Word whole[4];
    ZREP_VCONV1(&code, &n, in, vec, whole);
    EXPECT_EQ(rtrim(unpack_words(whole, 4)), text);
  }
}

TEST_F(Report, UnitSetsByName) {
  EXPECT_TRUE(report::set_units("eng"));
  EXPECT_EQ(report::units(), UnitSet::Eng);
  EXPECT_TRUE(report::set_units("METRIC"));
  EXPECT_FALSE(report::set_units("IMPERIAL"));
  EXPECT_EQ(report::units(), UnitSet::Metric);  // an unknown name changes nothing
}

}  // namespace
