// The end of the input check: the input check library's plot, heating-curve and NZC checks
// inside the main check block, and the block utility library's set-up after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ichk/ichk.h"
#include "engine/utl/utl.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
namespace ichk = kdx::ichk;
using kdx::test::Column;

namespace {

// Column with the two operating values given and no specifications, variables or curves; each test
// adds what it needs.
Column specified() {
  Column c = Column::simple();
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
  return c;
}

TEST(InputCheckHandOver, PlotsAreCheckedWithTheWordsOfThePlotSentence) {
  // The recorded calls are shared by the tests, so each starts by clearing them.
  ichk::reset();
  Column c = specified();
  c.check();
  ASSERT_EQ(ichk::calls().plots, 1);
  const std::vector<Int>& k = ichk::calls().plot_codes;
  ASSERT_EQ(k.size(), 17u);
  EXPECT_EQ(std::vector<Int>(k.begin(), k.begin() + 2), (std::vector<Int>{302, 279}));
  // The third code is passed over because it can still hold the value an earlier column left
  // there, as the next test shows.
  EXPECT_EQ(std::vector<Int>(k.begin() + 3, k.end()),
            (std::vector<Int>{278, 289, 280, 281, 282, 285, 286, 287, 288, 283, 284, 300, 301, 1}));
}

TEST(InputCheckHandOver, AThreePhaseColumnLeavesItsPlotWordForTheNextBlock) {
  ichk::reset();
  Column c = specified();
  c.I(intv::IALG) = 3;
  c.check();
  EXPECT_EQ(ichk::calls().plot_codes.at(2), 3);
  // The second column does not ask for algorithm 3, yet its third plot code is still 3: the word
  // outlives the block that set it.
  Column d = specified();
  d.check();
  EXPECT_EQ(ichk::calls().plot_codes.at(2), 3);
}

// Two condenser curves and one reboiler curve, their parameter lists at fixed places.
void curves(Column& c) {
  c.I(323) = 2;
  // The list positions must be stored first, since the lines below write through them. Four places
  // per word leave room for a count and a position for each of the two curves.
  for (int w = 303; w <= 322; ++w) c.I(w) = 3850 + 4 * (w - 303);
  c.I(c.I(303)) = 11;
  c.I(c.I(303) + 1) = 12;
  c.I(344) = 1;
  for (int w = 324; w <= 343; ++w) c.I(w) = 3930 + 3 * (w - 324);
  c.I(c.I(324)) = 21;
  // Word 308 holds pairs: a count of 1 and the position 3990, just past the reboiler lists that
  // end at 3989.
  c.I(c.I(308)) = 1;  // the first condenser curve lists one value
  c.I(c.I(308) + 1) = 3990;
  c.R(3990) = 350.0;
}

TEST(InputCheckHandOver, EveryHeatingCurveIsCheckedCondenserFirst) {
  ichk::reset();
  Column c = specified();
  curves(c);
  c.check();
  const auto& k = ichk::calls();
  EXPECT_EQ(k.curves, 3);
  EXPECT_EQ(k.curve_numbers, (std::vector<Int>{11, 12, 21}));
  EXPECT_EQ(k.exchangers, (std::vector<Int>{7, 7, 6}));
  EXPECT_EQ(k.curve_names, (std::vector<std::string>{"COND-HCURVE", "COND-HCURVE", "REB-HCURVE"}));
}

TEST(InputCheckHandOver, TheNzcCheckRunsOnlyForABlockWithNzcWords) {
  ichk::reset();
  Column c = specified();
  // Words equal to the global words 9 and 10 mean that the block has none of its own. Changing
  // just one of them, as in the second column, is enough to start the check.
  c.I(1298) = DMS_GLOBAL.i(9);
  c.I(1299) = DMS_GLOBAL.i(10);
  c.check();
  EXPECT_EQ(ichk::calls().nzc, 0);
  Column d = specified();
  d.I(1298) = 1313;
  d.I(1299) = DMS_GLOBAL.i(10);
  d.check();
  EXPECT_EQ(ichk::calls().nzc, 1);
  EXPECT_EQ(ichk::calls().nzc_words[0], 1313);
}

TEST(InputCheckHandOver, TheBlockIsSetUpWhetherOrNotTheMainChecksRan) {
  kdx::utl::reset();
  ichk::reset();
  Column c = specified();
  // Zero in this shared word skips the main check block, so it is set back to 1 after the check.
  // The set-up count runs on over both columns, from 1 to 2.
  DMS_ERRTWO.i(49) = 0;
  c.check();
  DMS_ERRTWO.i(49) = 1;
  EXPECT_EQ(kdx::utl::last_handover().setups, 1);
  EXPECT_EQ(ichk::calls().plots, 0);  // inside the main check block
  Column d = specified();
  d.check();
  EXPECT_EQ(kdx::utl::last_handover().setups, 2);
}

}  // namespace
