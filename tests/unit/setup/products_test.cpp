// The product pass, the overhead checks, the completion of the pair and the mass balance.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/steps.h"
#include "tests/unit/setup/fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

// Work-area offsets of the arrays the pass writes.
enum : int { kU = 1, kW = 11, kLflag = 1, kVflag = 11, kLbas = 21, kVbas = 31, kLval = 21, kVval = 31,
             // Offsets count from 1. Integer and real arrays lie in separate areas, so equal
             // offsets such as kU and kLflag do not overlap. Arrays are ten words apart, and kFrac
             // takes four such blocks, 41 to 80, ending just before kFflow.
             kNode = 41, kCode = 51, kIds = 61, kFrac = 41, kFflow = 81, kFx = 91, kQout = 81, kQin = 91 };

// Builds by hand what the set-up steps expect to find: a five-stage column with one feed, the
// offsets of the work arrays in the records, and the outlet tables in the block's vectors. Tests
// add outlets with product(), run a step and read the work areas back.
struct ProductPass : test::SetupBlock {
  std::vector<Word> a1 = std::vector<Word>(200), a2 = std::vector<Word>(200);
  std::vector<Int> outlets = {0, 0, 0, 0};
  setup::Column c;
  setup::Products p;

  void SetUp() override {
    // This must come first: it clears records and fills the vectors with missing markers, and
    // would wipe the words written below.
    test::SetupBlock::SetUp();
    KDXR_RDWORK.clear();
    KDXR_RDWRK2.clear();
    KDXR_RDINDX.clear();
    KDXR_RDQSTM.clear();
    KDXR_RDNSLD.clear();
    TPSR_RD3X1.clear();
    KDXR_RDWRK2.i(rdwrk2::U) = kU;
    KDXR_RDWRK2.i(rdwrk2::W) = kW;
    KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG) = kLflag;
    KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG) = kVflag;
    KDXR_RDIBAS.i(5) = kLbas;
    KDXR_RDIBAS.i(6) = kVbas;
    KDXR_RDIBAS.i(7) = kLval;
    KDXR_RDIBAS.i(8) = kVval;
    KDXR_RDWORK.i(rdwork::PROD_STAGE) = kNode;
    KDXR_RDWORK.i(rdwork::PROD_KIND) = kCode;
    KDXR_RDWORK.i(rdwork::PROD_IDS) = kIds;
    KDXR_RDWORK.i(rdwork::FEEDF) = kFflow;
    KDXR_RDWORK.i(rdwork::ZFEED) = kFx;
    KDXR_RDWORK.i(rdwork::QOUT_STAGE) = kQout;
    KDXR_RDWORK.i(rdwork::QIN_STAGE) = kQin;
    // Four neighbouring words get the four blocks of kFrac: 41, 51, 61 and 71.
    for (int w = 49; w <= 52; ++w) KDXR_RDWRK2.i(w) = kFrac + (w - 49) * 10;
    // The component list starts at integer word 1500 and holds the ids 1 and 2.
    KDXR_RDINDX.i(kdx::rdindx::COMPS) = 1500;
    KDXR_RDNSLD.i(kdx::words::NCTOT) = 2;
    iv[1500 - 1] = 1;
    iv[1501 - 1] = 2;
    KDXR_KDXRC8.set(2, true);
    // These words hold addresses, not values. The outlet stages start at integer word 1200 and the
    // phase codes at 1210; the loop places the real tables at 1250, 1260, 1270 and 1280 for mole,
    // mass and volume flows and the translated mole flow.
    iv[269 - 1] = 1200;
    iv[270 - 1] = 1210;
    for (int w : {271, 272, 273, 274}) iv[w - 1] = 1200 + (w - 271) * 10 + 50;
    // The number of feed-fraction entries. The preset missing marker has to give way to a real
    // zero.
    iv[1277 - 1] = 0;
    c.nstg = 5;
    c.nfeed = 1;
    c.intv = intv();
    c.realv = realv();
    c.outlets = outlets.data();
    c.area1 = a1.data();
    c.area2 = a2.data();
    // A feed of 100 with fractions 0.4 and 0.6 carries 40 of component 1 and 60 of component 2.
    rdata(kFflow, 1) = 100.0;
    rdata(kFx, 1) = 0.4;
    rdata(kFx, 2) = 0.6;
  }
  // Both the offset and the element count from 1, hence the 2 taken off: rdata(kU, 3) is a2[2].
  Real& rdata(int off, int k) { return a2[off + k - 2].r; }
  Int& idata(int off, int k) { return a1[off + k - 2].i; }
  // Product k on stage s with phase code ph and flows in mole, mass, volume.
  void product(Int k, Int s, Int ph, Real m = -1, Real w = -1, Real v = -1) {
    // The outlet count grows to the highest number used. A negative flow argument stands for "not
    // given" and becomes the missing marker, so zero can still be passed as a flow.
    c.nprod = std::max(c.nprod, k);
    iv[1200 + k - 2] = s;
    iv[1210 + k - 2] = ph;
    rv[1250 + k - 2] = m < 0 ? M : m;
    rv[1260 + k - 2] = w < 0 ? M : w;
    rv[1270 + k - 2] = v < 0 ? M : v;
  }
};

TEST_F(ProductPass, EndProductsSetTheOverheadFlagsAndRefuseFlows) {
  // A liquid outlet on stage 1 is the distillate. Its rate comes from the column specifications,
  // so the flow of 5 is dropped with a level 3 message, while outlet 2, without a flow, draws
  // none.
  product(1, 1, 0, 5.0);
  product(2, 5, 0);
  setup::product_pass(c, p);
  EXPECT_TRUE(p.liquid_overhead);
  EXPECT_FALSE(p.vapour_overhead);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7680/3"});
  EXPECT_EQ(rdata(kU, 1), 0.0);  // nothing stored
  // The stage is recorded for an end product too, even though no flow is stored.
  EXPECT_EQ(idata(kNode, 2), 5);
}

TEST_F(ProductPass, VapourDrawOnTheBottomStageIsASideDraw) {
  // Phase code 1 is vapour. On stage N only liquid counts as the bottoms, so this outlet keeps its
  // flow.
  product(1, 5, 1, 5.0);
  setup::product_pass(c, p);
  EXPECT_EQ(rdata(kW, 5), 5.0);
  EXPECT_EQ(rdata(kVval, 5), 5.0);
  EXPECT_EQ(idata(kVbas, 5), 0);
  EXPECT_TRUE(on(idata(kVflag, 5)));
  EXPECT_EQ(idata(kCode, 1), 1);
}

TEST_F(ProductPass, VolumeWinsOverMassAndTotalDrawIsMarked) {
  rv[1280 - 1] = 7.5;  // the translation's mole flow of outlet 1
  // Mass and volume are both given; basis 2 and the value 0.6 show that volume was taken. The mole
  // rate is the translated 7.5, since the pass does not convert.
  product(1, 3, 0, -1, 400.0, 0.6);
  product(2, 4, 4, -1, 300.0);  // total liquid draw in mass
  rv[1281 - 1] = 2.0;
  setup::product_pass(c, p);
  EXPECT_EQ(idata(kLbas, 3), 2);
  EXPECT_EQ(rdata(kLval, 3), 0.6);
  EXPECT_EQ(rdata(kU, 3), 7.5);
  // Mass basis 1 plus the total-draw mark 10. The phase code 4 is reported below as plain liquid,
  // 0.
  EXPECT_EQ(idata(kLbas, 4), 11);
  EXPECT_EQ(idata(kCode, 2), 0);
}

TEST_F(ProductPass, FractionOfFeed) {
  product(1, 3, 0);
  iv[1277 - 1] = 1;
  // The outlet numbers and the fractions share address 1300 without clashing, because one is read
  // from the integer vector and the other from the real one.
  iv[1269 - 1] = 1300;
  iv[1300 - 1] = 1;  // outlet 1
  iv[1270 - 1] = 1300;
  rv[1300 - 1] = 0.25;
  iv[1271 - 1] = 1310;
  iv[1310 - 1] = 0;  // no feed named: every feed
  iv[1272 - 1] = 1320;
  // Word 1320 counts the components that form the basis; zero means the whole feed flow, so the
  // draw is 0.25 * 100 = 25.
  iv[1320 - 1] = 0;
  setup::product_pass(c, p);
  EXPECT_DOUBLE_EQ(rdata(kU, 3), 25.0);
  EXPECT_EQ(rdata(kFrac, 3), 0.25);
  EXPECT_EQ(rdata(kFrac + 10, 3), 100.0);
  // A component named: the basis is the feed's flow of that component.
  iv[1320 - 1] = 1;
  iv[1321 - 1] = 1330;
  iv[1330 - 1] = 2;
  // Cleared so that the result of the first pass cannot be taken for that of the second.
  rdata(kU, 3) = 0.0;
  setup::product_pass(c, p);
  EXPECT_DOUBLE_EQ(rdata(kU, 3), 0.25 * 60.0);
}

TEST_F(ProductPass, DerivedProductWithoutEntriesHasNoFlow) {
  product(1, 3, 1);
  setup::product_pass(c, p);
  // With neither a flow nor a fraction the rate is zero, yet the draw flag is still set, so the
  // stage counts as having a draw.
  EXPECT_EQ(rdata(kW, 3), 0.0);
  EXPECT_TRUE(on(idata(kVflag, 3)));
}

TEST_F(ProductPass, MoleLiquidDrawWithSolids) {
  KDXR_RDCALS.set(3, true);
  product(1, 3, 0, 2.0);
  setup::product_pass(c, p);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7700/1"});
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 0;  // the stop does not hang on the message level
  // The status is reset so that the check below sees the stop of the second pass, not the one left
  // by the first.
  UU_KDXRC1.i(kdx::uurc1::STATUS) = 0;
  setup::product_pass(c, p);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
}

TEST_F(ProductPass, OutletHeatStreamsOnTheEndStages) {
  product(1, 1, 0);
  KDXR_RDQSTM.i(kdx::words::NQOUT) = 2;
  // Stages of the two heat streams. These words would hold the stages of outlets 2 and 3, which
  // this test does not have.
  iv[1201 - 1] = 1;
  iv[1202 - 1] = 5;
  setup::product_pass(c, p);
  EXPECT_TRUE(p.b);
  EXPECT_TRUE(p.d);
  EXPECT_EQ(idata(kQout, 2), 5);
}

// One row of the overhead rule. An empty message means that the combination is accepted and the
// status stays 0.
struct OverheadCase {
  const char* label;
  Real rdv;
  bool t1, liquid, vapour;
  const char* msg;
};

class OverheadProducts : public ProductPass, public ::testing::WithParamInterface<OverheadCase> {};

TEST_P(OverheadProducts, Table) {
  const auto& k = GetParam();
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = k.rdv;
  // Word 10 holds T1; the missing marker means it was not given.
  KDXR_KDXRC4.r(10) = k.t1 ? 330.0 : M;
  // The flags are set directly instead of by product_pass, so the checks are tested on their own.
  p.liquid_overhead = k.liquid;
  p.vapour_overhead = k.vapour;
  setup::overhead_checks(c, p);
  if (*k.msg) {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
    EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{k.msg});
  } else {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    EXPECT_TRUE(issued().empty());
  }
}

// RDV 0 needs a liquid overhead outlet and RDV 1 a vapour one. Giving T1 does not lift the rule
// but changes the message: 7760 in place of 7770, and 7780 in place of 7790.
INSTANTIATE_TEST_SUITE_P(
    Table, OverheadProducts,
    ::testing::Values(OverheadCase{"liquid_distillate", 0.0, false, true, false, ""},
                      OverheadCase{"rdv0_vapour_only", 0.0, false, false, true, "7770/1"},
                      OverheadCase{"t1_vapour_only", 0.0, true, false, true, "7760/1"},
                      OverheadCase{"rdv1_liquid_only", 1.0, false, true, false, "7790/1"},
                      OverheadCase{"t1_rdv1_liquid_only", 1.0, true, true, false, "7780/1"},
                      OverheadCase{"partial_both", 0.5, false, true, true, ""}),
    [](const auto& i) { return std::string(i.param.label); });

TEST_F(ProductPass, SideDrawsBelowTheFloorAreClearedAndSummed) {
  rdata(kU, 3) = 4.0;
  // Far below the floor, so it is set to zero; the side-draw total is then 4 + 2 = 6.
  rdata(kW, 4) = 1e-20;
  rdata(kW, 5) = 2.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.0;
  p.liquid_overhead = true;
  setup::overhead_checks(c, p);
  EXPECT_EQ(rdata(kW, 4), 0.0);
  EXPECT_EQ(UU_KDXC11.r(8), 6.0);
}

TEST_F(ProductPass, MassBalanceClosesTheEndRates) {
  KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 100.0;
  // The side-draw total, in the word where overhead_checks leaves it.
  UU_KDXC11.r(8) = 10.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;  // D and RR
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 40.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::RR) = 2.0;
  // The pair is completed from its own two values first, L1 = RR * D = 2 * 40 = 80. The balance
  // then takes the side draws off the feed, 100 - 10 = 90, and D off that, leaving B = 50.
  setup::complete_pair();
  setup::mass_balance(c);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::L1), 80.0);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FH), 90.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 50.0);  // F - side draws - D
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
}

TEST_F(ProductPass, ProductsBeyondTheFeedAreOutOfBalance) {
  KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 100.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 1;
  // More distillate than feed would need a bottoms rate of -20.
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 120.0;
  setup::mass_balance(c);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentSetup);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7800/1"});
}

TEST_F(ProductPass, ZeroBottomsLeavesTheBoilupRatioFinite) {
  KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 100.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 10;  // B and VN, B zero
  KDXR_KDXRC4.r(kdx::kdxrc4::B) = 0.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::VN) = 30.0;
  KDXR_KDXRC4.r(kdx::kdxrc4::BR) = M;
  setup::complete_pair();
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::BR), M);
  // VN stays at 30 from the first half, so a boilup ratio here would be 30 / 0.
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 4;  // D and VN: B = F - D = 0, BR = VN / B not formed
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 100.0;
  setup::mass_balance(c);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 0.0);
  EXPECT_TRUE(std::isfinite(KDXR_KDXRC4.r(kdx::kdxrc4::BR)));
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
}

}  // namespace
