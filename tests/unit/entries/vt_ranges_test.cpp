// Rate-based input: stage ranges and their overlap rule, common sections with their base stages,
// and the discretisation points of a film.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "src/entries/entries.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;

namespace {

// Message numbers in the order the engine holds them, so a comparison checks order and repeats
// too. The message list is global: a test that expects exact numbers clears it before the call.
std::vector<Int> numbers() {
  std::vector<Int> n;
  for (const auto& m : kdx::dms::messages()) n.push_back(m.number);
  return n;
}

// With merging asked for, 4-7 and 7-9 share stage 7 and the union 4 to 9 comes back.
TEST(StageRanges, OverlapIncludesASharedStageButNotTouchingRanges) {
  Int lo = -1, hi = -1;
  const Int merge = 1, no = 0;
  Int a = 4, b = 7, c = 7, d = 9;
  EXPECT_TRUE(kdx::VTOVLP(&a, &b, &c, &d, &merge, &lo, &hi));
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 9);
  // 4-6 and 7-9 are neighbours without a shared stage. The bounds still hold 4 and 9 from the
  // first call, so the zeros show that a refusal resets them.
  b = 6;
  EXPECT_FALSE(kdx::VTOVLP(&a, &b, &c, &d, &no, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(StageRanges, AnOverlappingOrReversedRangeIsNotListed) {
  const Int nmax = 20;
  std::vector<Int> lo(nmax), hi(nmax);
  Int n = 0;
  // 1-10 is listed, 5-15 overlaps it, 12-11 is reversed, and 11-14 only touches 1-10. The refused
  // 5-15 must leave no trace, or 11-14 would overlap it and be refused as well.
  for (auto [a, b] : std::vector<std::pair<Int, Int>>{{1, 10}, {5, 15}, {12, 11}, {11, 14}}) kdx::VTRNGI(&a, &b, &n, lo.data(), hi.data(), &nmax);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(lo[1], 11);
  EXPECT_EQ(hi[1], 14);
}

// The common sections of the rate-based ranges and the pressure-update ranges, and the base-stage
// messages they give.
struct VtRangesSections {
  static constexpr Int kMax = 20;
  // lo1 has to be declared first: members are initialised in declaration order and the other lists
  // copy its size.
  std::vector<Int> lo1 = std::vector<Int>(kMax), hi1 = lo1, lo2 = lo1, hi2 = lo1, ids = lo1, kinds = lo1, bases = lo1,
                   clo = lo1, chi = lo1, nbase = lo1;
  Int n1 = 0, n2 = 0, nc = 0;
  kdx::test::InputVectors store{1};
  void update(Int a, Int b) { kdx::VTRNGI(&a, &b, &n1, lo1.data(), hi1.data(), &kMax); }
  void rate(Int a, Int b, Int id, Int kind, Int base) {
    kdx::VTRNGC(&a, &b, &n2, lo2.data(), hi2.data(), &kMax, &id, ids.data(), &kind, kinds.data(), &base, bases.data());
  }
  // Clears the global messages first, so that what a test reads afterwards comes from this check
  // alone.
  void check() {
    kdx::dms::clear_messages();
    kdx::VT_CHKBS(&n1, &n2, &nc, lo1.data(), hi1.data(), lo2.data(), hi2.data(), clo.data(), chi.data(), ids.data(),
                  kinds.data(), bases.data(), nbase.data(), &kMax);
  }
};

// 3-6 and 8-12 do not meet each other, but both overlap the update range 1-10, so all three form
// 1-12 with the base stages 4 and 9 in it.
TEST(BaseStages, TwoBaseStagesInOneCommonSection) {
  VtRangesSections s;
  s.update(1, 10);
  s.rate(3, 6, 1, 1, 4);
  s.rate(8, 12, 2, 2, 9);
  s.check();
  ASSERT_EQ(s.nc, 1);
  EXPECT_EQ(s.clo[0], 1);
  EXPECT_EQ(s.chi[0], 12);
  EXPECT_EQ(s.nbase[0], 2);
  // The last digit follows the section's kind, 1 for PACK-RATE and 2 for TRAY-RATE, not its id:
  // section 7 of kind 2 below gives 1002.
  EXPECT_EQ(numbers(), (std::vector<Int>{2001, 2002}));
  const auto& m = kdx::dms::messages().front();
  EXPECT_EQ(m.routine, "VT_CHKBS");
  EXPECT_EQ(m.level, 2);
  ASSERT_EQ(m.lines.size(), 3u);
  EXPECT_EQ(m.lines[1], "      IN THE COMMON SECTION TO WHICH THIS PACK-RATE SECTION");
  EXPECT_EQ(m.lines[2], "      BELONGS. (\"PACK-RATE\" SECTION:            1)");
}

// A lone section is its own common section, here 3-6, and base stage 8 lies beyond it.
TEST(BaseStages, ABaseStageOutsideItsCommonSection) {
  VtRangesSections s;
  s.rate(3, 6, 7, 2, 8);
  s.check();
  EXPECT_EQ(numbers(), std::vector<Int>{1002});
  const auto& m = kdx::dms::messages().front();
  EXPECT_EQ(m.lines[1], "      TO WHICH THIS TRAY-RATE SECTION BELONGS.");  // a line ends at its last character
  EXPECT_EQ(m.lines[2], "      (\"TRAY-RATE\" SECTION:            7)");
}

// Stages 5 and 6 are neighbours but not shared, so the sections stay apart and each may have its
// own base stage.
TEST(BaseStages, SeparateSectionsWithOneBaseStageEach) {
  VtRangesSections s;
  s.rate(1, 5, 1, 1, 2);
  s.rate(6, 9, 2, 1, 7);
  s.check();
  EXPECT_EQ(s.nc, 2);
  EXPECT_TRUE(numbers().empty());
}

TEST(BaseStages, RangesJoinedLaterMergeIntoOneSection) {
  // 1-3 and 7-9 stand apart until 3-7 joins the first and reaches the second.
  VtRangesSections s;
  s.update(1, 3);
  s.update(7, 9);
  s.rate(3, 7, 1, 1, 0);
  s.check();
  ASSERT_EQ(s.nc, 1);
  EXPECT_EQ(s.clo[0], 1);
  EXPECT_EQ(s.chi[0], 9);
}

// One film's listed points and the messages they give.
struct FilmCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  // np is the number of points the section asks for; the size of points is the number really
  // listed, and the two may differ.
  Int kind, phase, np;
  std::vector<Real> points;
  std::vector<Int> expected;
};

class FilmPoints : public testing::TestWithParam<FilmCase> {};

TEST_P(FilmPoints, GiveTheirMessages) {
  const FilmCase& k = GetParam();
  kdx::test::InputVectors store{1};
  kdx::dms::clear_messages();
  Int id = 3, descriptor[2] = {static_cast<Int>(k.points.size()), 0};
  std::vector<Real> p = k.points;
  // Gives the vector an element even when no point is listed, so data() points to real storage.
  p.push_back(0.0);
  kdx::VT_DISCR(&k.kind, &id, &k.phase, &k.np, descriptor, p.data());
  EXPECT_EQ(numbers(), k.expected);
}

constexpr Real kMissing = 1e35;

// The numbers are built as 1000 times the rule, plus 10 times the kind, plus the phase: falling
// points in kind 2, phase 1 break rule 2 and give 2021. Rule 1 is a wrong count or a point not
// given; listing no points at all is accepted.
INSTANTIATE_TEST_SUITE_P(
    VT_DISCR, FilmPoints,
    testing::Values(FilmCase{"nothing_listed", 1, 2, 5, {}, {}},
                    FilmCase{"three_rising_points", 1, 2, 3, {0.2, 0.5, 0.8}, {}},
                    FilmCase{"one_point_not_given", 1, 2, 3, {0.2, kMissing, 0.8}, {1012}},
                    FilmCase{"falling_points", 2, 1, 2, {0.5, 0.3}, {2021}},
                    FilmCase{"a_point_twice", 2, 2, 2, {0.3, 0.3}, {2022, 3022}},
                    FilmCase{"a_point_on_the_interface", 1, 1, 2, {0.5, 1.0}, {3011}},
                    FilmCase{"a_point_on_the_wall", 2, 2, 2, {0.0, 0.5}, {2022, 3022}},
                    FilmCase{"fewer_than_counted", 2, 1, 4, {0.2, 0.4}, {1021}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FilmPointsText, NamesTheFilmAndTheSection) {
  kdx::test::InputVectors store{1};
  kdx::dms::clear_messages();
  const Int kind = 1, id = 12, phase = 1, np = 1;
  // Two points against np = 1: too many are refused under rule 1, just as too few are in the table
  // above.
  Int descriptor[2] = {2, 0};
  const Real p[2] = {0.2, 0.4};
  kdx::VT_DISCR(&kind, &id, &phase, &np, descriptor, p);
  ASSERT_EQ(kdx::dms::messages().size(), 1u);
  const auto& m = kdx::dms::messages().front();
  EXPECT_EQ(m.number, 1011);
  EXPECT_EQ(m.lines[0], "      THE NUMBER OF SPECIFIED DATA POINTS FOR VDISCPT MUST MATCH");
  EXPECT_EQ(m.lines[1], "      THE VALUE OF NVPOINTS IF SOME POINTS ARE SPECIFIED.");
  EXPECT_EQ(m.lines[2], "      (\"PACK-RATE\" SECTION:           12)");
}

}  // namespace
