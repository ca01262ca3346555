#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/utl/utl.h"
#include "engine/uu/uu.h"
#include "tests/cases/driver/column_fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;
using FeedStageColumn = kdx::test::Column;

namespace {

TEST_F(FeedStageColumn, NoStagesIsRejected) {
  b.intv[0] = 0;
  host::calculate(b);
  EXPECT_EQ(status(), kInconsistentInput);
  const dms::Message* m = find(7020);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->level, 1);
  EXPECT_EQ(m->lines.at(0), "      NUMBER OF STAGES HAS BEEN RESET TO \"           0\". BLOCK BYPASSED.");
}

TEST_F(FeedStageColumn, MoreStagesThanSpecifiedIsRejected) {
  b.intv[412 - 1] = 2 * 10;  // 10 / 1 - 0 - 3 = 7 stages specified
  host::calculate(b);
  EXPECT_EQ(status(), kInconsistentInput);
  const dms::Message* m = find(7040);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->lines.size(), 4u);
  EXPECT_NE(m->lines[0].find("(          10), WHICH IS GREATER"), std::string::npos);
  EXPECT_NE(m->lines[1].find("(           7). INCREASING THE"), std::string::npos);
  EXPECT_EQ(m->lines[3], "      IS NOT ALLOWED.  BLOCK BYPASSED.");
}

TEST_F(FeedStageColumn, FeedStageOneBelowTheColumnIsAccepted) {
  b.intv[2510 - 1] = kNstg + 1;
  host::calculate(b);
  EXPECT_FALSE(has_message(1450));
  EXPECT_NE(status(), kInconsistentInput);
}

TEST_F(FeedStageColumn, FeedStageBeyondTheColumnIsRejected) {
  b.intv[2510 - 1] = kNstg + 2;
  host::calculate(b);
  EXPECT_EQ(status(), kInconsistentInput);
  const dms::Message* m = find(1450);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->lines[0].find("(          12) WHICH IS GREATER"), std::string::npos);
  EXPECT_NE(m->lines[1].find("(          10). BLOCK BYPASSED."), std::string::npos);
}

TEST_F(FeedStageColumn, SingleComponentFeedBypassesTheBlock) {
  flows(feed, {0.0, 1.0, 0.0});
  host::calculate(b);
  EXPECT_EQ(status(), kSingleComponentFeed);
  const dms::Message* m = find(7080);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->level, 3);
  EXPECT_EQ(m->lines[0], "      FEED(S) CONTAINS ONLY ONE COMPONENT - BLOCK BYPASSED.");
  EXPECT_EQ(uu::last_block_message().text, "FEED(S) TO BLOCK CONTAINS ONLY ONE COMPONENT.");
  EXPECT_EQ(vec(dist)[0], DMS_RGLOB.r(kdx::dmsw::RMISS));  // outlets set to missing
  EXPECT_EQ(b.intv[103 - 1], 1);
  EXPECT_EQ(uu::last_balance().flag, -2);   // no balance check for a bypassed single component
}

TEST_F(FeedStageColumn, ZeroFeedBypassesTheBlock) {
  flows(feed, {0.0, 0.0, 0.0});
  host::calculate(b);
  EXPECT_EQ(status(), kZeroFeed);
  const dms::Message* m = find(7060);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->level, 3);
  EXPECT_EQ(m->lines[0], "      ZERO FEED - BLOCK BYPASSED.");
  EXPECT_EQ(uu::last_block_message().text, "ZERO FEED TO BLOCK");
  // Nothing came in and nothing goes out.
  EXPECT_TRUE(uu::last_balance().checked);
  EXPECT_EQ(uu::last_balance().in, 0.0);
  EXPECT_EQ(uu::last_balance().out, 0.0);
}

TEST_F(FeedStageColumn, LevelTwoHidesTheBypassWarning) {
  b.blkctl[0] = 2;
  flows(feed, {0.0, 0.0, 0.0});
  host::calculate(b);
  EXPECT_EQ(status(), kZeroFeed);
  EXPECT_FALSE(has_message(7060));
}

// The set-up refuses the fixture's column, which gives no pressure specification: the set-up
// status stands, the block says the rest is bypassed, and the status still reaches the engine.
TEST_F(FeedStageColumn, FailedSetUpEndsTheRunWithItsStatus) {
  host::calculate(b);
  EXPECT_EQ(status(), kMissingInput);
  const dms::Message* why = find(7060);
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(why->routine, "UDL03A");
  const dms::Message* m = find(7200);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines[0], "      REST OF BLOCK BYPASSED DUE TO SEVERE ERROR.");
  EXPECT_EQ(b.intv[103 - 1], 3);  // the column's component list was built
  EXPECT_EQ(b.intv[2500 - 1], 1);
  EXPECT_EQ(b.intv[2502 - 1], 3);
  EXPECT_EQ(dms::status_record().mstas1_calls, 1);
  EXPECT_EQ(utl::last_handover().status, -2);
}

TEST_F(FeedStageColumn, RunModeTwoWithABypassStatusSkipsTheSetUp) {
  DMS_GLOBAL.i(kdx::dmsw::RUN_MODE) = 2;
  b.blkctl[4] = -12;
  host::calculate(b);
  EXPECT_FALSE(has_message(7200));
  EXPECT_FALSE(has_message(9998));
  EXPECT_EQ(status(), kSingleComponentFeed);
}

}  // namespace

namespace {

// The block's chemistry, known to the validation library through the property options, is
// linked as minus its number and copied into the integer work area behind the three lists the
// validation library fills.
TEST_F(FeedStageColumn, ChemistryOfThePropertyOptionsIsLinked) {
  b.intv[367 - 1] = 0;
  b.propopt[3 - 1] = 5;
  host::calculate(b);
  // The three lists start at the utility library's free integer space.
  const Word* area = DMS_PLEX + (DMS_WORK.i(kdx::dmsw::IAREA) - 1) + (b.wkoffv[78 - 1] - 1);
  EXPECT_EQ(area[2 * kNstg].i, -5);
  EXPECT_EQ(area[3 * kNstg].i, -5);
}

}  // namespace
