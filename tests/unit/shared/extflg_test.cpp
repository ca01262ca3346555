/*
 * Checks how EXTFLG turns single reboiler and reflux words into an extra entry in the pumparound
 * lists. The fixture describes a 20-stage column with one pumparound, so entry 1 belongs to the
 * input and the first appended entry is entry 2. The tests set a few words, run EXTFLG and read
 * back the lists and, in some, the BOTTOM word.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/shared/option_flags.h"

using namespace kdx;

namespace {

struct Ext : ::testing::Test {
  std::vector<Int> iv = std::vector<Int>(1300, 0);
  std::vector<Real> rv = std::vector<Real>(1300, 0.0);
  Int miss = 0;
  void SetUp() override {
    dms::reset(1 << 10);
    miss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
    for (auto& x : rv) x = DMS_RGLOB.r(kdx::dmsw::RMISS);
    iv[0] = 20;   // NSTG
    iv[3] = 1;    // IALG
    iv[21] = 1;   // one pumparound
    iv[1263 - 1] = miss;
    iv[386 - 1] = 1;
    int p = 1000;
    for (int w : {802, 803, 804, 805, 806, 818, 819}) { iv[w - 1] = p; p += 10; }
    p = 1000;
    for (int w = 808; w <= 815; ++w) { iv[w - 1] = p; p += 10; }
  }
  IVec I() { return IVec(iv.data(), static_cast<Int>(iv.size())); }
  RVec R() { return RVec(rv.data(), static_cast<Int>(rv.size())); }
  // List word w holds a 1-based start position, so entry e sits at index start + e - 2: with start
  // 1000, entry 2 is iv[1000].
  Int list(int w, int e) { return iv[iv[w - 1] + e - 2]; }
  Real rlist(int w, int e) { return rv[iv[w - 1] + e - 2]; }
};

TEST_F(Ext, NothingGivenLeavesTheLists) {
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 9;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::BOTTOM), 0);
  EXPECT_EQ(list(802, 2), 0);
}

TEST_F(Ext, OneThermosyphonWordAppendsTheReboiler) {
  rv[99 - 1] = 7.0;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::BOTTOM), 1);
  EXPECT_EQ(list(802, 2), 20);
  EXPECT_EQ(list(803, 2), 20);
  EXPECT_EQ(list(819, 2), miss);
  EXPECT_EQ(list(806, 2), 2);
  EXPECT_EQ(rlist(812, 2), 7.0);
  EXPECT_EQ(rlist(808, 2), DMS_RGLOB.r(kdx::dmsw::RMISS));
}

TEST_F(Ext, SideDrawReboilerCode) {
  rv[96 - 1] = 1.0;
  iv[1263 - 1] = 6;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(list(802, 2), 19);
  EXPECT_EQ(list(819, 2), 18);
  // Running again over the same vectors rewrites entry 2: with word 386 at 2, the earlier 18 in
  // list 819 must give way to the missing marker.
  iv[386 - 1] = 2;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(list(802, 2), 19);
  EXPECT_EQ(list(819, 2), miss);
}

TEST_F(Ext, SubcooledRefluxEntry) {
  rv[86 - 1] = 5.0;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(list(802, 2), 1);
  EXPECT_EQ(list(803, 2), 2);
  EXPECT_EQ(list(806, 2), 1);
  EXPECT_EQ(rlist(814, 2), -5.0);
  EXPECT_EQ(rlist(813, 2), DMS_RGLOB.r(kdx::dmsw::RMISS));
  // With a thermosyphon reboiler as well, the subcooled reflux comes second.
  rv[96 - 1] = 1.0;
  EXTFLG(I(), R(), 0);
  EXPECT_EQ(list(802, 3), 1);
  EXPECT_EQ(list(802, 2), 20);
}

}  // namespace
