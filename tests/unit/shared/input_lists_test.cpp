#include <gtest/gtest.h>

#include <string>

#include "src/shared/input_lists.h"
#include "tests/support/param_name.h"
#include "tests/support/vectors.h"

using namespace kdx;

namespace {

// A block of 40 words a vector: an INTV list of three entries at 30 (position in word 5) and a
// REALV list of three at 20 (position in word 6).
struct Lists : ::testing::Test {
  test::InputVectors v{40};
  void SetUp() override {
    v.I(5) = 30;
    v.I(6) = 20;
    for (int k = 0; k < 3; ++k) {
      v.I(30 + k) = 100 + k;
      v.R(20 + k) = 0.5 + k;
    }
  }
};

TEST_F(Lists, GivenValuesAreThoseOtherThanTheMarkers) {
  EXPECT_FALSE(input::given(input::imiss()));
  EXPECT_FALSE(input::given(input::rmiss()));
  EXPECT_TRUE(input::given(Int{0}));
  EXPECT_TRUE(input::given(-1.0e30));
  EXPECT_TRUE(input::given(0.999e35));
  EXPECT_EQ(input::imiss(), test::InputVectors::missing());
}

TEST_F(Lists, EntriesOfAPlacedListReadItsWords) {
  EXPECT_EQ(input::ientry(v.iv(), 5, 1), 100);
  EXPECT_EQ(input::ientry(v.iv(), 5, 3), 102);
  EXPECT_DOUBLE_EQ(input::rentry(v.iv(), v.rv(), 6, 2), 1.5);
  IVec l = input::ilist(v.iv(), 5, 3);
  ASSERT_EQ(l.size(), 3);
  l(2) = 7;  // the view writes the block's own vector
  EXPECT_EQ(v.I(31), 7);
  EXPECT_EQ(input::iaddr(v.iv(), 5), &v.I(30));
  EXPECT_EQ(input::raddr(v.iv(), v.rv(), 6), &v.R(20));
}

TEST_F(Lists, AnEntryPastTheEndOfItsVectorReadsAsMissing) {
  v.I(5) = 39;
  v.I(40) = 55;
  EXPECT_EQ(input::ientry(v.iv(), 5, 2), 55);
  EXPECT_EQ(input::ientry(v.iv(), 5, 3), input::imiss());
  EXPECT_EQ(input::ientry(v.iv(), 5, 0), input::imiss());
  v.I(6) = 40;
  EXPECT_EQ(input::rentry(v.iv(), v.rv(), 6, 2), input::rmiss());
  EXPECT_EQ(input::ilist(v.iv(), 5, 10).size(), 2);  // cut at the end of INTV
  EXPECT_EQ(input::rlist(v.iv(), v.rv(), 6, 10).size(), 1);
}

// Every way a list can be absent reads the same.
struct Absent {
  std::string label;
  Int word;      // the position word read
  Int position;  // what it holds (ignored when the word lies outside INTV)
  bool marker = false;  // it holds the missing marker instead
};

struct AbsentList : ::testing::TestWithParam<Absent> {};

TEST_P(AbsentList, ReadsMissingAndGoesOutAsNothing) {
  test::InputVectors v(40);
  const Absent& c = GetParam();
  if (c.word >= 1 && c.word <= 40) v.I(c.word) = c.marker ? test::InputVectors::missing() : c.position;
  EXPECT_EQ(input::position(v.iv(), c.word, 40), 0);
  EXPECT_EQ(input::ientry(v.iv(), c.word, 1), input::imiss());
  EXPECT_EQ(input::rentry(v.iv(), v.rv(), c.word, 1), input::rmiss());
  EXPECT_EQ(input::ilist(v.iv(), c.word, 3).size(), 0);
  EXPECT_EQ(input::rlist(v.iv(), v.rv(), c.word, 3).size(), 0);
  EXPECT_EQ(input::iaddr(v.iv(), c.word), nullptr);
  EXPECT_EQ(input::raddr(v.iv(), v.rv(), c.word), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Positions, AbsentList,
                         ::testing::Values(Absent{"missing marker", 5, 0, true},
                                           Absent{"zero", 5, 0}, Absent{"negative", 5, -3},
                                           Absent{"past the end", 5, 41},
                                           Absent{"position word outside INTV", 41, 1},
                                           Absent{"position word zero", 0, 1}),
                         test::named_by([](const Absent& c) { return c.label; }));

TEST(InputSections, AddressOfAPositionInsideItsVectorOnly) {
  test::InputVectors v(10);
  EXPECT_EQ(input::at(v.iv(), 10), &v.I(10));
  EXPECT_EQ(input::at(v.rv(), 1), &v.R(1));
  EXPECT_EQ(input::at(v.iv(), 11), nullptr);
  EXPECT_EQ(input::at(v.rv(), 0), nullptr);
  EXPECT_EQ(input::at(v.iv(), test::InputVectors::missing()), nullptr);
}

}  // namespace
