#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"

using namespace kdx;

namespace {

// One value against each meaning of "given": the plain test, finite, either sign of the marker,
// positive, above a floor. The marker comes from the global record, as a run sees it.
struct GivenValueCase {
  const char* what;
  Real v;
  bool plain, finite, within, positive, above_floor;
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
}

INSTANTIATE_TEST_SUITE_P(
    Values, Given,
    ::testing::Values(GivenValueCase{"zero", 0.0, true, true, true, false, false},
                      GivenValueCase{"below the floor", 1.0e-12, true, true, true, true, false},
                      GivenValueCase{"the floor", kFloor, true, true, true, true, false},
                      GivenValueCase{"positive", 2.5, true, true, true, true, true},
                      GivenValueCase{"negative", -2.5, true, true, true, false, false},
                      GivenValueCase{"the marker", kRealMarker, false, false, false, false, false},
                      GivenValueCase{"above the marker", 2.0 * kRealMarker, false, false, false, false, false},
                      GivenValueCase{"minus the marker", -kRealMarker, true, true, false, false, false},
                      GivenValueCase{"minus infinity", -kInfinity, true, false, false, false, false},
                      GivenValueCase{"infinity", kInfinity, false, false, false, false, false},
                      GivenValueCase{"NaN", kNotANumber, false, false, false, false, false}));

TEST(GivenMarker, ExactlyTheMarkerIsMissing) {
  EXPECT_FALSE(dms::not_marker(1.0e35, 1.0e35));
  EXPECT_TRUE(dms::not_marker(2.0e35, 1.0e35));
  EXPECT_TRUE(dms::not_marker(kNotANumber, 1.0e35));
  EXPECT_TRUE(dms::not_marker(0.0, 1.0e35));
}

TEST(GivenInteger, OnlyTheIntegerMarkerIsMissing) {
  dms::reset(1 << 12);
  EXPECT_FALSE(dms::given(DMS_GLOBAL.i(dmsw::IMISS)));
  EXPECT_TRUE(dms::given(Int{0}));
  EXPECT_TRUE(dms::given(Int{-1}));
  dms::reset();
}
