// The reaction arrays handed to the chemistry set-up: each argument at its record word's offset in
// its own work area, none where the word holds no offset or the area is absent.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

struct ReactionArrays : ::testing::Test {
  std::vector<Word> area1 = std::vector<Word>(200), area2 = std::vector<Word>(200);
  Int imiss = 0;
  void SetUp() override {
    dms::reset(1 << 12);
    reset_records();
    imiss = DMS_GLOBAL.i(dmsw::IMISS);
  }
};

// Every argument's word set to its own offset: the pointer lands in the argument's area at it.
TEST_F(ReactionArrays, EachArgumentAtItsWordsOffsetInItsArea) {
  // Record words of RDREAC, RDWRK2, RDWORK and UU_KDXRC1, offsets distinct so that a swapped row
  // or a wrong area shows.
  KDXR_RDREAC.i(rdreac::KIND) = 3;
  KDXR_RDREAC.i(rdreac::RX_TYPE) = 5;
  KDXR_RDWRK2.i(15) = 7;
  KDXR_RDREAC.i(rdreac::KEQ_COEF) = 11;
  KDXR_RDWRK2.i(9) = 13;
  KDXR_RDREAC.i(rdreac::COMP_PHASE) = 17;
  KDXR_RDWORK.i(rdwork::LLTEST) = 19;
  KDXR_RDWRK2.i(19) = 23;
  KDXR_RDWRK2.i(53) = 29;
  UU_KDXRC1.i(uurc1::ISCRATCH) = 31;
  KDXR_RDREAC.i(rdreac::SET_CANDIDATES) = 37;
  KDXR_RDREAC.i(rdreac::CAND_POS) = 41;
  RxinitArgs a;
  rxinit_arrays(a, area1.data(), area2.data());
  Word* const w1 = area1.data();
  Word* const w2 = area2.data();
  EXPECT_EQ(a.arrays8to37[8 - 8], w1 + 2);
  EXPECT_EQ(a.arrays8to37[13 - 8], w1 + 4);
  EXPECT_EQ(a.arrays8to37[14 - 8], w1 + 6);
  EXPECT_EQ(a.arrays8to37[16 - 8], w2 + 10);
  EXPECT_EQ(a.arrays8to37[24 - 8], w2 + 12);
  EXPECT_EQ(a.arrays8to37[31 - 8], w1 + 16);
  EXPECT_EQ(a.arrays8to37[33 - 8], w1 + 18);
  EXPECT_EQ(a.arrays8to37[37 - 8], w1 + 22);
  EXPECT_EQ(a.a41, w2 + 28);
  EXPECT_EQ(a.a42, w1 + 30);
  EXPECT_EQ(a.a43, nullptr);
  EXPECT_EQ(a.a44, w1 + 36);
  EXPECT_EQ(a.a45, w1 + 40);
  // Words left at 0 hold no offset; the set-up's own array (argument 32) has no word at all.
  EXPECT_EQ(a.arrays8to37[9 - 8], nullptr);
  EXPECT_EQ(a.arrays8to37[32 - 8], nullptr);
}

// The integer marker, 0 and a negative word hold no offset; without an area nothing is located.
TEST_F(ReactionArrays, NoOffsetOrNoAreaLocatesNothing) {
  for (const Int off : {imiss, Int(0), Int(-4)}) {
    KDXR_RDREAC.i(rdreac::STOICH) = off;
    RxinitArgs a;
    rxinit_arrays(a, area1.data(), area2.data());
    EXPECT_EQ(a.arrays8to37[17 - 8], nullptr) << off;
  }
  KDXR_RDREAC.i(rdreac::STOICH) = 1;
  RxinitArgs a;
  rxinit_arrays(a, area1.data(), area2.data());
  EXPECT_EQ(a.arrays8to37[17 - 8], area2.data());
  RxinitArgs b;
  rxinit_arrays(b, area1.data(), nullptr);
  EXPECT_EQ(b.arrays8to37[17 - 8], nullptr);
}

}  // namespace
}  // namespace kdx::test
