// The Newton solves' deepest reaction dump: the tables in their order, each integer table read from
// the integer view and each real one from the real view of the work area; nothing without
// reactions, and no rate parameters without rate-controlled reactions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/reaction_dump.h"

using namespace kdx;

namespace {

struct ReactionDump : ::testing::Test {
  void SetUp() override {
    dms::reset();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    saved_rdreac = KDXR_RDREAC, saved_rdrea2 = UU_RDREA2;
    // Two reactions in one block over three positions and two components. Integer tables from
    // word 1 of iw, real ones from word 1 of rw, each at its own place.
    UU_RDREA2.i(8) = 2, UU_RDREA2.i(9) = 1, UU_RDREA2.i(7) = 1;
    const int ints[] = {10, 11, 12, 14, 20, 23}, reals[] = {15, 16, 17, 18, 19, 21, 22, 24, 25};
    Int at = 1;
    for (int w : ints) KDXR_RDREAC.i(w) = at, at += 10;
    at = 1;
    for (int w : reals) KDXR_RDREAC.i(w) = at, at += 10;
    for (int k = 0; k < 60; ++k) iw[k] = 100 + k, rw[k] = 0.5 * k;
  }
  void TearDown() override {
    KDXR_RDREAC = saved_rdreac, UU_RDREA2 = saved_rdrea2;
    rt::close(DMS_GLOBAL.i(dmsw::HISTORY));
    dms::reset();
  }
  // The headings' last words (label code or label) in order.
  static std::vector<std::string> headings() {
    std::vector<std::string> out;
    for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)))
      if (l.find("PROFILE") != std::string::npos) out.push_back(l.substr(l.rfind(' ') + 1));
    return out;
  }
  static Int second_number(const std::string& line) {
    std::istringstream in(line);
    Int a = 0, b = 0;
    in >> a >> b;
    return b;
  }
  Int iw[60] = {}, list[2] = {3, 7};
  Real rw[60] = {};
  decltype(KDXR_RDREAC) saved_rdreac;
  decltype(UU_RDREA2) saved_rdrea2;
};

TEST_F(ReactionDump, TablesInOrderFromTheirViews) {
  reaction_tables_dump(name8("RD3SLV"), iw, rw, 3, 2, list);
  const std::vector<std::string> want = {"6",  "7",      "8",  "STOIC", "12", "72", "73", "74",
                                         "POWEXP", "10", "64", "11",    "65", "77", "78"};
  EXPECT_EQ(headings(), want);
  const auto& lines = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  // The reaction block of position 2 (table at word 12, third integer table: iw[21]) and the type
  // code of reaction 2 (word 14, fourth: iw[31]).
  size_t k8 = 0, k12 = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("PROFILE    8") != std::string::npos) k8 = k;
    if (lines[k].find("PROFILE   12") != std::string::npos) k12 = k;
  }
  ASSERT_GT(k8, 0u);
  ASSERT_GT(k12, 0u);
  EXPECT_EQ(second_number(lines[k8 + 2]), 121);
  EXPECT_EQ(second_number(lines[k12 + 2]), 131);
}

TEST_F(ReactionDump, NothingWithoutReactionsAndNoRatesWithoutRateControl) {
  UU_RDREA2.i(8) = 0;
  reaction_tables_dump(name8("RD3SLV"), iw, rw, 3, 2, list);
  EXPECT_TRUE(headings().empty());
  UU_RDREA2.i(8) = 2, UU_RDREA2.i(7) = 0;
  reaction_tables_dump(name8("RD3SLV"), iw, rw, 3, 2, list);
  EXPECT_EQ(headings(), (std::vector<std::string>{"6", "7", "8", "STOIC", "12"}));
}

}  // namespace
