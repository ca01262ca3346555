// The report status: which block statuses still get their results written (turned positive),
// which forbid them (stay negative), and the component-count statuses of the report itself.
#include <gtest/gtest.h>

#include <string>

#include "src/report/pass.h"

namespace kdx {
namespace {

// Runs report::report_status over a table of block statuses and component counts, one independent
// test a row with no shared state. In the table a zero status is decided by the count, -1999 to
// -1001 give zero, and the other negative statuses either change sign or pass through. Many rows
// sit in pairs where that choice flips.
struct StatusCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only characters
  // googletest accepts there.
  const char* label;
  Int block, ncl, report;
};

class ReportStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ReportStatus, MapsTheBlockStatus) {
  const auto& c = GetParam();
  EXPECT_EQ(report::report_status(c.block, c.ncl), c.report);
}

// An edge needs a row on each side: -99 gives 99 while -98 stays -98. Nonzero statuses run with
// ncl 3, which keeps the -5 and -12 of too few components out of their results.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportStatus,
    ::testing::Values(StatusCase{"Converged", 0, 2, 0}, StatusCase{"NoComponents", 0, 0, -5},
                      StatusCase{"OneComponent", 0, 1, -12}, StatusCase{"EquationOrientedRange", -1500, 3, 0},
                      StatusCase{"EquationOrientedLow", -1999, 3, 0}, StatusCase{"EquationOrientedHigh", -1001, 3, 0},
                      StatusCase{"NotBuilt", -9998, 3, 9998}, StatusCase{"LowEndOfNotBuilt", -9993, 3, 9993},
                      StatusCase{"BelowNotBuilt", -9999, 3, -9999}, StatusCase{"IterationLimit", -100, 3, 100},
                      StatusCase{"NinetyNine", -99, 3, 99}, StatusCase{"NinetyEight", -98, 3, -98},
                      StatusCase{"TwoHundred", -200, 3, -200}, StatusCase{"SixtyEight", -68, 3, 68},
                      StatusCase{"SixtyFive", -65, 3, -65}, StatusCase{"SixtyOne", -61, 3, 61},
                      StatusCase{"FiftyNine", -59, 3, -59}, StatusCase{"FiftyEight", -58, 3, 58},
                      StatusCase{"FiftyOne", -51, 3, -51}, StatusCase{"RateBasedFortySix", -46, 3, 46},
                      StatusCase{"ThirtyFour", -34, 3, -34}, StatusCase{"ThirtyOne", -31, 3, 31},
                      StatusCase{"TwentyEight", -28, 3, -28}, StatusCase{"TwentyOne", -21, 3, 21},
                      StatusCase{"Seventeen", -17, 3, -17}, StatusCase{"Thirteen", -13, 3, 13},
                      StatusCase{"Eleven", -11, 3, -11}, StatusCase{"Eight", -8, 3, 8},
                      StatusCase{"Seven", -7, 3, -7}, StatusCase{"One", -1, 3, -1}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace kdx
