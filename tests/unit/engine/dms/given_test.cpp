#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"

using namespace kdx;

namespace {

// One value against each meaning of "given": the plain test, finite, either sign of the marker,
// positive, above a floor; and the two tests of a value not given, which NaN fails as well (so
// that neither is the plain test negated). The marker comes from the global record, as a run sees it.
struct GivenValueCase {
  const char* what;
  Real v;
  bool plain, finite, within, positive, above_floor, at_or_above, beyond;
};

class Given : public ::testing::TestWithParam<GivenValueCase> {
 protected:
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override { dms::reset(); }
};

constexpr Real kInfinity = std::numeric_limits<Real>::infinity();
constexpr Real kNotANumber = std::numeric_limits<Real>::quiet_NaN();
const Real kRealMarker = 1.0e35;
const Real kFloor = 1.0e-10;  // a flow floor, as the column's floor word holds it

}  // namespace

TEST_P(Given, EachMeaningTellsTheMarkerFromAValue) {
  const GivenValueCase& c = GetParam();
  ASSERT_EQ(DMS_RGLOB.r(dmsw::RMISS), kRealMarker);
  const Real v = c.v;
  EXPECT_EQ(dms::given(v), c.plain) << c.what;
  EXPECT_EQ(dms::given_finite(v), c.finite) << c.what;
  EXPECT_EQ(dms::given_within(v), c.within) << c.what;
  EXPECT_EQ(dms::given_positive(v), c.positive) << c.what;
  // The held-marker forms agree with the record's.
  EXPECT_EQ(dms::below_marker(v, kRealMarker), c.plain) << c.what;
  EXPECT_EQ(dms::within_markers(v, kRealMarker), c.within) << c.what;
  EXPECT_EQ(dms::positive_below_marker(v, kRealMarker), c.positive) << c.what;
  EXPECT_EQ(dms::above_floor_below_marker(v, kFloor, kRealMarker), c.above_floor) << c.what;
  EXPECT_EQ(dms::marker_or_above(v, kRealMarker), c.at_or_above) << c.what;
  EXPECT_EQ(dms::beyond_markers(v, kRealMarker), c.beyond) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Values, Given,
    ::testing::Values(GivenValueCase{"zero", 0.0, true, true, true, false, false, false, false},
                      GivenValueCase{"below the floor", 1.0e-12, true, true, true, true, false, false, false},
                      GivenValueCase{"the floor", kFloor, true, true, true, true, false, false, false},
                      GivenValueCase{"positive", 2.5, true, true, true, true, true, false, false},
                      GivenValueCase{"negative", -2.5, true, true, true, false, false, false, false},
                      GivenValueCase{"the marker", kRealMarker, false, false, false, false, false, true, true},
                      GivenValueCase{"above the marker", 2.0 * kRealMarker, false, false, false, false, false, true, true},
                      GivenValueCase{"minus the marker", -kRealMarker, true, true, false, false, false, false, true},
                      GivenValueCase{"minus infinity", -kInfinity, true, false, false, false, false, false, true},
                      GivenValueCase{"infinity", kInfinity, false, false, false, false, false, true, true},
                      GivenValueCase{"NaN", kNotANumber, false, false, false, false, false, false, false}));

TEST(GivenMarker, ExactlyTheMarkerIsMissing) {
  EXPECT_FALSE(dms::not_marker(1.0e35, 1.0e35));
  EXPECT_TRUE(dms::not_marker(2.0e35, 1.0e35));
  EXPECT_TRUE(dms::not_marker(kNotANumber, 1.0e35));
  EXPECT_TRUE(dms::not_marker(0.0, 1.0e35));
  EXPECT_TRUE(dms::is_marker(1.0e35, 1.0e35));
  EXPECT_FALSE(dms::is_marker(kNotANumber, 1.0e35));
  EXPECT_FALSE(dms::is_marker(-1.0e35, 1.0e35));
  EXPECT_TRUE(dms::is_marker(Int{-7}, Int{-7}));
  EXPECT_FALSE(dms::is_marker(Int{7}, Int{-7}));
}

// A count is 0 or more and not the integer marker.
TEST(GivenCount, ZeroOrMoreAndNotTheMarker) {
  for (const Int marker : {Int{-2147483647}, Int{99}}) {
    EXPECT_FALSE(dms::count_given(marker, marker)) << marker;
    EXPECT_FALSE(dms::count_given(-1, marker)) << marker;
    EXPECT_TRUE(dms::count_given(0, marker)) << marker;
    EXPECT_TRUE(dms::count_given(5, marker)) << marker;
  }
}

// A position is 1 or more and not the integer marker (a negative marker is below 1 anyway; a
// positive one must be told apart).
TEST(GivenPosition, OneOrMoreAndNotTheMarker) {
  for (const Int marker : {Int{-2147483647}, Int{99}}) {
    EXPECT_FALSE(dms::position_given(marker, marker)) << marker;
    EXPECT_FALSE(dms::position_given(0, marker)) << marker;
    EXPECT_FALSE(dms::position_given(-3, marker)) << marker;
    EXPECT_TRUE(dms::position_given(1, marker)) << marker;
    EXPECT_TRUE(dms::position_given(42, marker)) << marker;
  }
}

TEST(GivenInteger, OnlyTheIntegerMarkerIsMissing) {
  dms::reset(1 << 12);
  EXPECT_FALSE(dms::given(DMS_GLOBAL.i(dmsw::IMISS)));
  EXPECT_TRUE(dms::given(Int{0}));
  EXPECT_TRUE(dms::given(Int{-1}));
  dms::reset();
}
