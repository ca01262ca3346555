#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/driver/segsiz.h"

using namespace kdx;

namespace {

std::vector<Int> firsts(const SegmentTable& t) { return std::vector<Int>(t.s, t.s + t.n + 1); }

TEST(Segments, WholeColumnBetweenCondenserAndReboiler) {
  SegmentTable t = segment_table(20, 0, nullptr, 1, 1, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{2, 20}));
  EXPECT_EQ(t.ignored, 0);
}

TEST(Segments, AtMostTenSegments) {
  const Int list[] = {2, 4, 6, 8, 10, 12, 14, 16, 17, 18, 3, 5};
  SegmentTable t = segment_table(20, 12, list, 1, 1, 300);
  EXPECT_EQ(t.n, 10);
  EXPECT_EQ(t.ignored, 2);
  EXPECT_EQ(t.s[0], 2);
  EXPECT_EQ(t.s[10], 20);
}

TEST(Segments, FirstSegmentPutInFront) {
  const Int list[] = {8};
  SegmentTable t = segment_table(20, 1, list, 0, 0, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{1, 8, 21}));
  EXPECT_EQ(t.ignored, 0);
}

TEST(Segments, CondenserStageIsNotASegment) {
  const Int both[] = {1, 2};
  SegmentTable t = segment_table(20, 2, both, 1, 1, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{2, 20}));
  EXPECT_EQ(t.ignored, 1);
  const Int one[] = {1, 5};
  t = segment_table(20, 2, one, 1, 1, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{2, 5, 20}));
  EXPECT_EQ(t.ignored, 0);
}

// A stage given twice starts one segment: the second would be a segment ending above its start.
TEST(Segments, AStageGivenTwiceStartsOneSegment) {
  const Int list[] = {9, 5, 5};
  SegmentTable t = segment_table(14, 3, list, 1, 1, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{2, 5, 9, 14}));
  EXPECT_EQ(t.ignored, 1);
  for (Int j = 0; j < t.n; ++j) EXPECT_LT(t.s[j], t.s[j + 1]);
}

TEST(Segments, StageBelowTheLastSizingStageIsDropped) {
  const Int list[] = {5, 20};
  SegmentTable t = segment_table(20, 2, list, 1, 1, 300);
  EXPECT_EQ(firsts(t), (std::vector<Int>{2, 5, 20}));
  EXPECT_EQ(t.ignored, 1);
}

// Each segment needs 30 words of the size-results vector; a short vector takes fewer segments
// instead of being written past its end.
TEST(Segments, NoMoreSegmentsThanTheSizeVectorHolds) {
  const Int list[] = {5, 10, 15};
  SegmentTable t = segment_table(20, 3, list, 1, 1, 65);
  EXPECT_EQ(t.n, 2);
  EXPECT_EQ(t.s[2], 20);
}

TEST(Segments, TransferUnitTerm) {
  // lambda = 2: ln 2 / 1.
  EXPECT_NEAR(transfer_unit_term(0.1, 0.2, 1.0, 1.0), std::log(2.0), 1e-15);
  // lambda = 1 is the limit 1, not 0/0.
  EXPECT_EQ(transfer_unit_term(0.1, 0.1, 2.0, 2.0), 1.0);
  EXPECT_NEAR(transfer_unit_term(0.1, 0.1, 2.0 * (1 + 1e-9), 2.0), 1.0, 1e-8);
  // No vapour, no liquid, no change of x: nothing added and never a NaN.
  EXPECT_EQ(transfer_unit_term(0.1, 0.2, 0.0, 1.0), 0.0);
  EXPECT_EQ(transfer_unit_term(0.1, 0.2, 1.0, 0.0), 0.0);
  EXPECT_EQ(transfer_unit_term(0.0, 0.2, 1.0, 1.0), 0.0);
}

// Feeds of segment 2..9 of a 10-stage column: two on one interior stage enter at one point, two on
// different stages at two; a feed on the segment's end stage or past the column's end adds its own
// point; a feed outside the segment is not the segment's.
TEST(Segments, FeedsAndFeedPointsOfASegment) {
  struct Case {
    std::vector<Int> stages;
    Int count, points;
  };
  const Case cases[] = {{{5, 5}, 2, 2}, {{4, 6}, 2, 3}, {{2, 5}, 2, 3}, {{12}, 0, 1}, {{}, 0, 1}};
  for (const Case& c : cases) {
    const SegmentFeeds f = segment_feeds(2, 9, 10, c.stages.data(), static_cast<Int>(c.stages.size()));
    EXPECT_EQ(f.count, c.count) << c.stages.size();
    EXPECT_EQ(f.points, c.points) << c.stages.size();
  }
  // The bottom segment reaches past the last stage: a feed to the reboiler's vapour inlet (stage
  // 11) is its own, and one at stage 1 belongs to a top segment from stage 1.
  const Int below[] = {11};
  EXPECT_EQ(segment_feeds(5, 10, 10, below, 1).count, 1);
  EXPECT_EQ(segment_feeds(5, 10, 10, below, 1).points, 2);
  const Int top[] = {1, 0};
  EXPECT_EQ(segment_feeds(1, 4, 10, top, 2).count, 2);
}

}  // namespace
