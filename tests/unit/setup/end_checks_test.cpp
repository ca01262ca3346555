// End-duty supply, basis data and the draw flags and withdrawal factors of the end stages.
#include <gtest/gtest.h>

#include "engine/dms/words.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/steps.h"
#include "tests/unit/setup/fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

struct EndChecks : test::SetupBlock {
  std::vector<Word> a1 = std::vector<Word>(200), a2 = std::vector<Word>(200);
  setup::Column c;
  setup::EndSupply e;
  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDWORK.clear();
    KDXR_RDWRK2.clear();
    KDXR_WUDL03.clear();
    KDXR_RDINDX.clear();
    KDXR_RDNSLD.clear();
    KDXR_KDXC32.clear();
    TPSR_RDR3X1.clear();
    KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG) = 1;
    KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG) = 11;
    KDXR_RDIBAS.i(5) = 21;
    KDXR_RDIBAS.i(6) = 31;
    KDXR_RDWRK2.i(rdwrk2::W) = 1;
    KDXR_RDWORK.i(rdwork::RL) = 11;
    KDXR_WUDL03.i(kdx::wudl03::PV) = 21;
    KDXR_RDINDX.i(kdx::rdindx::V) = 1000;
    KDXR_RDINDX.i(kdx::rdindx::COMPS) = 1500;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = 2;
    iv[1500 - 1] = 1;
    iv[1501 - 1] = 2;
    c.nstg = 5;
    c.intv = intv();
    c.realv = realv();
    c.area1 = a1.data();
    c.area2 = a2.data();
    KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = 0.0;
    KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 1.0e6;
  }
  void pumparound(Int from, Int to, Real duty) {
    TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = 1;
    iv[802 - 1] = 1600;
    iv[803 - 1] = 1610;
    iv[815 - 1] = 1620;
    iv[816 - 1] = 1630;
    iv[1600 - 1] = from;
    iv[1610 - 1] = to;
    rv[1620 - 1] = duty;
    iv[1630 - 1] = IM;
  }
};

TEST_F(EndChecks, ZeroCondenserDutyNeedsLiquidAtTheTop) {
  EXPECT_TRUE(setup::end_duty_checks(c, e));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7640/1"});
}

TEST_F(EndChecks, PumparoundReturningToTheTopSuppliesIt) {
  pumparound(3, 1, 0.0);
  EXPECT_FALSE(setup::end_duty_checks(c, e));
  EXPECT_TRUE(e.top_liquid);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
}

TEST_F(EndChecks, BothEndsDryGiveBothMessages) {
  KDXR_KDXRC4.r(kdx::kdxrc4::QN) = 0.0;
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 0;  // suppressed texts still stop the set-up
  EXPECT_TRUE(setup::end_duty_checks(c, e));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 5;
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  setup::end_duty_checks(c, e);
  EXPECT_EQ(issued("UDL03A"), (std::vector<std::string>{"7640/1", "7660/1"}));
}

TEST_F(EndChecks, MassBasisNeedsMolecularWeights) {
  Int len = 10, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(kdx::dmsw::MW) = off;
  DMS_IPOFF1.i(kdx::dmsw::VLSTD) = off;
  dms::plex(off + 1).r = 78.1;
  dms::plex(off + 2).r = M;
  KDXR_RDIBAS.i(10) = 1;
  setup::basis_checks(c);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7740/1"});
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  // A total standard-volume side draw (code 12) needs the standard volumes too.
  dms::clear_messages();
  KDXR_RDIBAS.i(10) = 0;
  a1[31 + 3 - 2].i = 12;
  setup::basis_checks(c);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7720/1"});
}

TEST_F(EndChecks, DrawFlagsAndWithdrawalFactors) {
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.5;
  KDXR_KDXRC4.r(kdx::kdxrc4::RR) = 2.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 10.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::B) = 0.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::VN) = M;
  setup::draw_flags(c);
  setup::withdrawal_factors(c);
  EXPECT_TRUE(on(a1[1 - 1].i));    // liquid draw of stage 1
  EXPECT_TRUE(on(a1[11 - 1].i));   // vapour draw of stage 1
  EXPECT_FALSE(on(a1[1 + 4 - 1].i));  // no bottoms
  EXPECT_DOUBLE_EQ(a2[11 - 1].r, 1.0 + 0.5 / 2.0);
  EXPECT_EQ(a2[11 + 4 - 1].r, 2.0);
  EXPECT_EQ(a2[21 - 1].r, 2.0);
  // No distillate and no VARY of it: both top flags clear whatever RDV.
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 0.0;
  setup::draw_flags(c);
  EXPECT_FALSE(on(a1[1 - 1].i));
  EXPECT_FALSE(on(a1[11 - 1].i));
}

// A VARY of RDV with a distillate sets both top draw flags; a VARY of B keeps the bottoms draw
// even at B = 0.
TEST_F(EndChecks, VariedEndsKeepTheirDraws) {
  KDXR_KDXC32.i(kdx::kdxc32::NVARY) = 2;
  iv[2207 - 1] = 1700;
  iv[1700 - 1] = 5;
  iv[1701 - 1] = 11;
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 3.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::B) = 0.0;
  setup::draw_flags(c);
  EXPECT_TRUE(on(a1[1 - 1].i));
  EXPECT_TRUE(on(a1[11 - 1].i));
  EXPECT_TRUE(on(a1[1 + 4 - 1].i));
}

// End flows: with L1 and D given (type 1) the vapour into the top stage closes the top balance,
// V(2) = L1 + D - F(1); the products of stage 1 split by RDV; the bottoms leave as L(N).
struct EndFlows : EndChecks {
  void SetUp() override {
    EndChecks::SetUp();
    KDXR_RDINDX.i(kdx::rdindx::L) = 1100;
    KDXR_RDWRK2.i(rdwrk2::U) = 41;
    KDXR_RDWORK.i(rdwork::FTOT) = 61;
    KDXR_RDWORK.i(rdwork::NOFEED) = 41;
    KDXR_KDXRC8.set(2, true);
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 0;
    UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
    KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.25;
    KDXR_KDXRC4.r(kdx::kdxrc4::L1) = 6.0;
    KDXR_KDXRC4.r(kdx::kdxrc4::VN) = M;
    KDXR_KDXRC4.r(kdx::kdxrc4::D) = 4.0;
    KDXR_KDXRC4.r(kdx::kdxrc4::B) = 5.0;
    a2[61 - 1].r = 1.0;  // a feed of 1 onto stage 1
  }
  Real L(Int j) { return rv[1100 + j - 2]; }
  Real V(Int j) { return rv[1000 + j - 2]; }
};

TEST_F(EndFlows, TopBalanceAndProducts) {
  ASSERT_TRUE(setup::end_flows(c));
  EXPECT_DOUBLE_EQ(V(2), 6.0 + 4.0 - 1.0);
  EXPECT_DOUBLE_EQ(L(1), 6.0);
  EXPECT_DOUBLE_EQ(a2[41 - 1].r, 0.75 * 4.0);  // U(1)
  EXPECT_DOUBLE_EQ(a2[1 - 1].r, 0.25 * 4.0);   // W(1)
  EXPECT_DOUBLE_EQ(V(1), 1.0);
  EXPECT_DOUBLE_EQ(L(5), 5.0);
  EXPECT_DOUBLE_EQ(a2[41 + 4 - 1].r, 5.0);
  // Flows nobody set become a tenth of the feed.
  KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 20.0;
  setup::flow_defaults(c);
  EXPECT_DOUBLE_EQ(L(3), 2.0);
  EXPECT_DOUBLE_EQ(V(2), 9.0);
}

// A feed to stage 1 above L1 + D leaves no vapour to carry it: 7820 and -4; equation-oriented
// evaluation and a SUM-RATES column restarting from its results pass.
TEST_F(EndFlows, NoVapourIntoTheTopStage) {
  a2[61 - 1].r = 12.0;
  EXPECT_FALSE(setup::end_flows(c));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentSetup);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7820/1"});
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  UU_STEXTR.set(2, true);
  EXPECT_TRUE(setup::end_flows(c));
  UU_STEXTR.set(2, false);
  UU_KDXRC2.i(kdx::uurc2::IALG) = 4;
  KDXR_KDXRC8.set(2, false);
  EXPECT_TRUE(setup::end_flows(c));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
}

// A zero bottoms specification becomes 1.1 times the scaled feed: as B, or through B:F times
// the D:F/B:F feed total; the bottom liquid and the bottoms draw follow.
TEST_F(EndFlows, ZeroBottomsBecomesASmallFlow) {
  KDXR_KDXRC8.set(4, true);
  KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = 2.0;
  KDXR_KDXRC5.r(9) = 8.0;
  setup::SpecState spec;
  setup::zero_bottoms(c, spec);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 2.2);
  EXPECT_DOUBLE_EQ(KDXR_RDRMOL.r(7), 2.2);
  EXPECT_DOUBLE_EQ(L(5), 2.2);
  EXPECT_DOUBLE_EQ(a2[41 + 4 - 1].r, 2.2);
  spec.bf = true;
  setup::zero_bottoms(c, spec);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::BF), 2.2);
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 2.2 * 8.0);
}

// Left open, the K-value word is 2; hydrogen above 2 % of the vapour distillate makes it 1.
TEST_F(EndFlows, KValueWordFromHydrogen) {
  UU_KDXRC2.i(10) = IM;
  KDXR_RDWORK.i(rdwork::FCOMP) = 101;
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 1.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 10.0;
  a2[101 - 1].r = 0.1;
  c.ncc = 2;
  setup::kvalue_word(c);
  EXPECT_EQ(iv[11 - 1], 2);
  EXPECT_EQ(UU_KDXRC2.i(10), 2);
  Int len = 4, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF4.i(2) = off - 1;
  dms::plex(off) = pack4("H2");
  dms::plex(off + 1) = pack4("");
  UU_KDXRC2.i(10) = IM;
  a2[101 - 1].r = 0.3;  // above 0.02 x RDV x D = 0.2
  setup::kvalue_word(c);
  EXPECT_EQ(iv[11 - 1], 1);
  UU_KDXRC2.i(10) = 2;
  iv[11 - 1] = 7;
  setup::kvalue_word(c);  // a given word stands
  EXPECT_EQ(iv[11 - 1], 7);
  DMS_IPOFF4.i(2) = 0;
}

// The deferred block status: a failed feed flash before a low feed pressure, the low feed
// pressure before an on-stage flash failure; a status already deferred stands.
TEST_F(EndFlows, DeferredStatusInItsOrder) {
  setup::SpecState spec;
  setup::FeedState fs;
  fs.low_pressure = true;
  fs.flash_status = 59;
  setup::settle(spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -59);
  UU_KDXRC1.i(kdx::uurc1::DEFERRED) = 0;
  fs.flash_status = -33;
  setup::settle(spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -27);
  UU_KDXRC1.i(kdx::uurc1::DEFERRED) = 0;
  fs.low_pressure = false;
  setup::settle(spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -33);
  UU_KDXRC1.i(kdx::uurc1::DEFERRED) = -1101;
  setup::settle(spec, fs);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -1101);
  spec.top_heat = true;
  KDXR_RDRMOL.r(8) = M;
  KDXR_RDRMOL.r(9) = M;
  setup::settle(spec, fs);
  EXPECT_EQ(KDXR_RDRMOL.r(8), -100000.0);
  EXPECT_EQ(KDXR_RDRMOL.r(9), M);
}

}  // namespace
