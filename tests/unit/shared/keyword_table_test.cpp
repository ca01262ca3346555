/*
 * Checks the specification table and the index of outlet streams. CSPTAB fills 17 values and their
 * basis codes from the real input words and from the active entries of a specification list;
 * SPCTYP then looks a value up by keyword and basis, so build must run before ask. NWTIDX is
 * tested apart: the Outlets fixture lays out stage, kind and pumparound words for a ten-stage
 * column, and call fills the fixture's output fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/keywords.h"
#include "src/shared/nwtidx.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

struct Specs : ::testing::Test {
  std::vector<Int> iv = std::vector<Int>(2600, 0);
  std::vector<Real> rv = std::vector<Real>(300, 0.0);
  Real values[17];
  Int bases[17];
  void SetUp() override {
    dms::reset(1 << 10);
    for (auto& x : rv) x = DMS_RGLOB.r(kdx::dmsw::RMISS);
    KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 0;
  }
  void build() { CSPTAB(IVec(iv.data(), 2600), RVec(rv.data(), 300), values, bases); }
  Real ask(const char* key, Int basis) {
    // Both the default passed in and the starting r are -1, so that value means no match, whether
    // the keyword or the basis differs.
    Real r = -1.0;
    SPCTYP(key, -1.0, basis, values, bases, r);
    return r;
  }
};

// Entry 5 keeps one basis only: the 150.0 in word 76 replaces the 2.0 from word 56, so asking for
// D on basis 0 then finds nothing.
TEST_F(Specs, LaterBasisWins) {
  rv[56 - 1] = 2.0;
  rv[76 - 1] = 150.0;
  build();
  EXPECT_EQ(values[5], 150.0);
  EXPECT_EQ(bases[5], 1);
  EXPECT_EQ(ask("D", 0), -1.0);
  EXPECT_EQ(ask("D", 1), 150.0);
  rv[77 - 1] = 0.2;
  build();
  EXPECT_EQ(ask("D", 2), 0.2);
}

TEST_F(Specs, KeywordsMatchWithBlankPadding) {
  rv[52 - 1] = 3.5;
  build();
  EXPECT_EQ(ask("RR", 0), 3.5);
  EXPECT_EQ(ask("RR    ", 0), 3.5);
  EXPECT_EQ(ask("RRX", 0), -1.0);
  EXPECT_EQ(ask("QN", 0), -1.0);  // not specified
}

TEST_F(Specs, ActiveEntryOfTheListReplacesTheValue) {
  KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 2;
  // Word 2217 places the active flags (1, 0) at 2400; codes 20 and 10 and values 0.5 and 99.0 are
  // reached through RDINDX. Only the first is active, so entry 0 becomes 0.5 and entry 5 stays
  // missing.
  iv[2217 - 1] = 2400;
  iv[2400 - 1] = 1;
  iv[2401 - 1] = 0;
  KDXR_RDINDX.i(29) = 2410;
  iv[2410 - 1] = 20;  // distillate vapour fraction
  iv[2411 - 1] = 10;  // D, inactive
  KDXR_RDINDX.i(64) = 200;
  rv[200 - 1] = 0.5;
  rv[201 - 1] = 99.0;
  build();
  EXPECT_EQ(values[0], 0.5);
  EXPECT_EQ(bases[0], 0);
  EXPECT_EQ(values[5], DMS_RGLOB.r(kdx::dmsw::RMISS));
  // With T1 given, word 168 takes entry 1 on the mole basis.
  rv[60 - 1] = 320.0;
  rv[168 - 1] = 0.25;
  rv[66 - 1] = 0.7;
  build();
  EXPECT_EQ(values[0], 0.25);
  EXPECT_EQ(bases[0], 0);
  Real t = 1.0;
  Int c = 5;
  // A missing value leaves the target as it was; a given one also stores its basis code, here 2.
  SETNMS(DMS_RGLOB.r(kdx::dmsw::RMISS), 2, t, c);
  EXPECT_EQ(t, 1.0);
  SETNMS(4.0, 2, t, c);
  EXPECT_EQ(c, 2);
}

// Outlet index: an ordinary outlet and two pseudo streams of a ten-stage column.
struct Outlets : ::testing::Test {
  std::vector<Int> ds = std::vector<Int>(400, 0);
  std::vector<Int> iv = std::vector<Int>(1200, 0);
  Int stage, kind, pseudo, partner, above, p1, p2, p3, source;
  // Incidence lists: stage 4's row holds stages 3, 4, 5; other rows empty.
  std::vector<Int> flag = std::vector<Int>(12, 0), row = std::vector<Int>(13, 1), ent{3, 4, 5};
  void SetUp() override {
    dms::reset(1 << 10);
    test::reset_records();
    UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 0;
    TPSR_RD3X1.i(kdx::rd3x1::NSTG) = 10;
    TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = 10;
    TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 2;
    KDXR_RDWORK.i(rdwork::PROD_STAGE) = 100;
    KDXR_RDWORK.i(rdwork::PROD_KIND) = 120;
    KDXR_WUDL03.i(63) = 140;
    for (Int s = 1; s <= 12; ++s) ds[140 + s - 2] = s;
    flag[3] = -1;
    // Row s starts at row[s - 1] and ends before the next row's start: stage 4 spans entries 1 to
    // 3, and neighbouring rows that share a start are empty.
    for (Int s = 5; s <= 12; ++s) row[s - 1] = 4;
    row[3] = 1;
    iv[1004 - 1] = 1000;  // phase codes
    iv[1008 - 1] = 1010;  // pumparound numbers
    iv[1009 - 1] = 1020;  // return flags
    KDXR_RDINDX.i(35) = 1100;
    KDXR_RDINDX.i(36) = 1110;
    KDXR_RDINDX.i(66) = 1120;
    KDXR_RDINDX.i(104) = 1130;
    // Pumparound 2 is the second entry of each list, so its draw stage is word 1101, which is
    // index 1100 in iv.
    iv[1100] = 3;  // pumparound 2: draw stage 3
    iv[1110] = 8;  //              return stage 8
    iv[1120] = 1;  //              feed convention 1
    iv[1130] = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  }
  void call(Int h) {
    NWTIDX(h, flag.data(), row.data(), ent.data(), flag.data(), row.data(), ent.data(), flag.data(), row.data(),
           ent.data(), ds.data(), IVec(iv.data(), 1200), stage, kind, pseudo, partner, above, p1, p2, p3, source);
  }
};

TEST_F(Outlets, BottomProductWithBottomConfigurationTwo) {
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 2;
  ds[100 - 1] = 10;
  ds[120 - 1] = 1;
  call(1);
  EXPECT_EQ(stage, 10 + 2 + 1);
  EXPECT_EQ(source, 13);
  EXPECT_EQ(pseudo, 0);
}

TEST_F(Outlets, PumparoundReturnStream) {
  ds[100 - 1] = 3;
  ds[120 - 1] = 12;
  iv[1000 - 1] = 0;
  iv[1010 - 1] = 2;
  iv[1020 - 1] = 1;
  call(1);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(partner, 8);
  EXPECT_EQ(above, 7);
  EXPECT_EQ(source, 3);
  EXPECT_EQ(p1, -2);
  EXPECT_EQ(p3, -2);
}

// With pumparound number 0 the stream ties stage 4 to its neighbours, 5 as partner and 3 above.
// Positions in a row count from 0, which makes the third entry 2.
TEST_F(Outlets, PseudoStreamOfAnInnerStage) {
  ds[100 - 1] = 4;
  ds[120 - 1] = 13;
  iv[1000 - 1] = 0;
  iv[1010 - 1] = 0;
  iv[1020 - 1] = 0;
  call(1);
  EXPECT_EQ(pseudo, 1);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(partner, 5);
  EXPECT_EQ(above, 3);
  EXPECT_EQ(p1, 2);  // stage 5 is the third entry of stage 4's row
  EXPECT_EQ(p3, 0);
}

}  // namespace
