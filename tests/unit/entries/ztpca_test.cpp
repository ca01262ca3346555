// The INTERNALS translation into tray and packing sentences.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "src/entries/entries.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;

namespace {

// Vectors with every list of the translation at its own place: list of word w at 5000 + 20 (w - 400)
// would be too wide, so lists are placed on demand.
struct Vectors : kdx::test::InputVectors {
  Int next = 3000;
  Vectors() : InputVectors(40000) {
    for (int w : {2484, 659, 613, 525, 493, 1457, 1446, 1800, 1745, 1941}) I(w) = 0;
    I(2485) = 1;
    I(2486) = 100;
  }
  // List of word w, 8 entries (descriptor lists 16 words).
  Int& il(int w, Int k) { place(w); return I(I(w) + k - 1); }
  Real& rl(int w, Int k) { place(w); return R(I(w) + k - 1); }
  void place(int w) {
    if (I(w) == DMS_GLOBAL.i(kdx::dmsw::IMISS)) {
      I(w) = next;
      next += 16;
    }
  }
  void translate() {
    // Every list the translation may touch gets its place first.
    for (int w = 460; w <= 2447; ++w)
      if (w != 493 && w != 525 && w != 613 && w != 659 && w != 1446 && w != 1457 && w != 1745 && w != 1800 &&
          w != 1941 && !(w >= 2484 && w <= 2487))
        place(w);
    I(2487) = 39000;
    kdx::dms::clear_messages();
    kdx::ZTPCA(lintv(), iv(), lrealv(), rv());
  }
  std::vector<Int> numbers() const {
    std::vector<Int> n;
    for (const auto& m : kdx::dms::messages()) n.push_back(m.number);
    return n;
  }
};

// One INTERNALS tray-rating section on stages 2 to 9 and one TRAY-RATE sentence starting there.
Vectors tray_rating(Int passes) {
  Vectors v;
  v.I(2484) = 1;
  v.il(2267, 1) = 2;
  v.il(2268, 1) = 9;
  v.il(2269, 1) = 0;
  v.il(2270, 1) = 0;
  v.il(2271, 1) = 0;
  v.il(2273, 1) = 19;
  v.il(2275, 1) = passes;
  v.rl(2317, 1) = 0.05;
  v.rl(2318, 1) = 0.04;
  v.il(2295, 1) = 10;
  v.I(659) = 1;
  v.il(614, 1) = 1;
  v.il(615, 1) = 2;
  return v;
}

TEST(InternalsTranslation, ThreePassTrayRating) {
  Vectors v = tray_rating(3);
  v.translate();
  EXPECT_TRUE(v.numbers().empty());
  EXPECT_EQ(v.il(616, 1), 9);
  EXPECT_EQ(v.il(617, 1), 4);   // TRAYTYPE 19: FLEXI
  EXPECT_EQ(v.il(646, 1), 14);  // valve type TO
  EXPECT_EQ(v.il(618, 1), 3);
  for (int w : {623, 624, 625}) EXPECT_DOUBLE_EQ(v.rl(w, 1), 0.05) << w;
  EXPECT_EQ(v.rl(626, 1), 1e35);
  EXPECT_DOUBLE_EQ(v.rl(627, 1), 0.04);
  EXPECT_EQ(v.rl(628, 1), 1e35);  // no centre downcomer on three passes
  EXPECT_DOUBLE_EQ(v.rl(629, 1), 0.04);
  // 10 caps over 3 passes: 3 a pass.
  Int n = v.I(v.I(640)), at = v.I(v.I(640) + 1);
  ASSERT_EQ(n, 3);
  for (Int k = 0; k < 3; ++k) EXPECT_EQ(v.I(at + k), 3);
  EXPECT_EQ(v.il(2311, 1), DMS_GLOBAL.i(kdx::dmsw::IMISS));  // no flooding default for a FLEXI tray
}

TEST(InternalsTranslation, MissingPassCountBecomesOnePass) {
  Vectors v = tray_rating(kdx::dms::kIntMissing);
  v.il(2273, 1) = 3;
  v.il(2295, 1) = 1;
  v.translate();
  EXPECT_EQ(v.il(2275, 1), 1);  // written back into the INTERNALS list
  EXPECT_EQ(v.il(618, 1), 1);
  EXPECT_DOUBLE_EQ(v.rl(623, 1), 0.05);
  EXPECT_EQ(v.rl(624, 1), 1e35);
  EXPECT_EQ(v.rl(628, 1), 1e35);
  EXPECT_EQ(v.il(617, 1), 3);
  // A BALLAST tray named by its tray type alone carries V-1 valves, the input check's default.
  EXPECT_EQ(v.il(646, 1), 1);
}

TEST(InternalsTranslation, FourPassesOfOneCapGetOneEach) {
  Vectors v = tray_rating(4);
  v.il(2295, 1) = 1;
  v.translate();
  Int at = v.I(v.I(640) + 1);
  for (Int k = 0; k < 4; ++k) EXPECT_EQ(v.I(at + k), 1);
}

TEST(InternalsTranslation, SieveTrayGetsFloodingMethod8) {
  Vectors v = tray_rating(1);
  v.il(2273, 1) = 1;
  v.translate();
  EXPECT_EQ(v.il(2311, 1), 8);
}

TEST(InternalsTranslation, SectionWithoutTrayTypeGetsNoFloodingMethod) {
  // The missing marker is the most negative integer: it is no tray type at or below 2.
  Vectors v = tray_rating(1);
  v.il(2273, 1) = kdx::dms::kIntMissing;
  v.translate();
  EXPECT_EQ(v.il(2311, 1), kdx::dms::kIntMissing);
}

TEST(InternalsTranslation, SectionWithoutItsSentenceKeepsItsPassCountMissing) {
  // Reported, and nothing written: the pass count defaults only when a sentence receives it.
  Vectors v = tray_rating(kdx::dms::kIntMissing);
  v.il(615, 1) = 3;  // the only sentence starts elsewhere
  v.translate();
  EXPECT_EQ(v.numbers(), (std::vector<Int>{1}));
  EXPECT_EQ(v.il(2275, 1), kdx::dms::kIntMissing);
  EXPECT_EQ(v.il(618, 1), kdx::dms::kIntMissing);
}

TEST(InternalsTranslation, EverySectionLooksForItsOwnSentence) {
  // Two tray sections, one sentence for the first: the second is reported, and nothing of it
  // goes into the first section's sentence.
  Vectors v = tray_rating(1);
  v.I(2484) = 2;
  v.il(2267, 2) = 10;
  v.il(2268, 2) = 15;
  v.il(2269, 2) = 0;
  v.il(2270, 2) = 0;
  v.il(2273, 2) = 1;
  v.translate();
  EXPECT_EQ(v.numbers(), (std::vector<Int>{1}));
  EXPECT_EQ(v.il(615, 1), 2);
  EXPECT_EQ(v.il(616, 1), 9);
}

TEST(InternalsTranslation, WorkSpaceCheckedBeforeWriting) {
  Vectors v = tray_rating(3);
  v.I(2486) = 1;  // the last usable word is the first free one plus one
  v.translate();
  EXPECT_EQ(v.numbers(), (std::vector<Int>{9}));
  EXPECT_EQ(v.I(v.I(640)), 0);
  EXPECT_EQ(v.I(39000), DMS_GLOBAL.i(kdx::dmsw::IMISS));  // nothing appended
}

TEST(InternalsTranslation, CustomTrayDowncomerHeight) {
  struct Case {
    Real dcht;
    bool message16;
  };
  for (const auto& c : {Case{0.75, true}, Case{0.7, false}}) {
    Vectors v = tray_rating(1);
    v.il(2273, 1) = 10;
    v.il(2432, 1) = 1;
    v.il(2430, 1) = 0;
    v.rl(2433, 1) = 1.0;
    v.rl(2412, 1) = 0.5;
    v.rl(2317, 1) = 0.25;
    v.rl(2434, 1) = c.dcht;
    v.translate();
    EXPECT_EQ(v.numbers(), c.message16 ? std::vector<Int>{16} : std::vector<Int>{});
  }
}

TEST(InternalsTranslation, PackingSizingPercentageAndVendorCode) {
  Vectors v;
  v.I(2484) = 1;
  v.il(2267, 1) = 3;
  v.il(2268, 1) = 12;
  v.il(2269, 1) = 1;
  v.il(2270, 1) = 1;
  v.il(2360, 1) = 8;
  v.il(2368, 1) = 5;
  v.rl(2410, 1) = 80.0;
  v.I(493) = 1;
  v.il(460, 1) = 3;
  v.translate();
  EXPECT_TRUE(v.numbers().empty());
  EXPECT_DOUBLE_EQ(v.rl(473, 1), 0.8);
  EXPECT_EQ(v.il(461, 1), 12);
  EXPECT_EQ(v.il(2368, 1), 22);
  EXPECT_EQ(v.il(476, 1), 5);  // copied before the code was changed
}

TEST(InternalsTranslation, RatingFactorsNeedTheirSentenceOnlyWhenNotNeutral) {
  Vectors v = tray_rating(1);
  v.rl(2320, 1) = 0.85;
  v.rl(2322, 1) = 1.000001;
  v.translate();
  EXPECT_TRUE(v.numbers().empty());
  Vectors w = tray_rating(1);
  w.rl(2321, 1) = 0.6;
  w.translate();
  EXPECT_EQ(w.numbers(), (std::vector<Int>{2}));
}

}  // namespace
