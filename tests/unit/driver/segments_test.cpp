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

}  // namespace
