// The set-up's efficiency step: the block's stage, component, segment and section efficiencies
// expanded into the calculation's stage-by-component table.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "src/records/words.h"
#include "src/setup/steps.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

constexpr Int kStages = 5, kEfficienciesNodes = 7, kComps = 2;
constexpr int kTable = 1, kTable2 = 41;

struct SetupEfficiencies : test::SetupBlock {
  std::vector<Word> a1 = std::vector<Word>(100), a2 = std::vector<Word>(100);
  setup::Column c;
  setup::FeedState fs;

  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDWORK.clear();
    KDXR_RDEFFS.clear();
    KDXR_RDINDX.clear();
    TPSR_RD3X1.clear();
    UU_KDXEFF.clear();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;  // the column takes simulation components 3 and 1
    KDXR_RDINDX.i(kdx::rdindx::COMPS) = 1500;
    iv[1500 - 1] = 3;
    iv[1501 - 1] = 1;
    TPSR_RD3X1.i(rd3x1::NC) = kComps;
    TPSR_RD3X1.i(rd3x1::NSTG) = kStages;
    TPSR_RD3X1.i(rd3x1::NENTRY) = kEfficienciesNodes;
    KDXR_RDWORK.i(rdwork::E1) = kTable;
    KDXR_RDWORK.i(rdwork::E2) = kTable2;
    for (auto& w : a2) w.r = -7.0;  // what an earlier column left
    c.nstg = kStages;
    c.ncc = kComps;
    c.intv = intv();
    c.realv = realv();
    c.area1 = a1.data();
    c.area2 = a2.data();
  }
  Real e(Int i, Int j, int table = kTable) const { return a2[size_t(table + (j - 1) * kComps + i - 2)].r; }
  // Stage efficiencies: entry k on stage stg[k] with value val[k].
  void stage_input(const std::vector<Int>& stg, const std::vector<Real>& val) {
    KDXR_RDEFFS.i(4) = Int(stg.size());
    KDXR_RDEFFS.i(5) = 1200;
    KDXR_RDEFFS.i(6) = 1200;
    for (size_t k = 0; k < stg.size(); ++k) iv[1200 + k - 1] = stg[k], rv[1200 + k - 1] = val[k];
  }
  // One section efficiency over stages first..last.
  void section_input(Int first, Int last, Real val) {
    KDXR_RDEFFS.i(37) = 1;
    KDXR_RDEFFS.i(34) = 1300;
    KDXR_RDEFFS.i(35) = 1310;
    KDXR_RDEFFS.i(36) = 1300;
    iv[1300 - 1] = first, iv[1310 - 1] = last, rv[1300 - 1] = val;
  }
};

TEST_F(SetupEfficiencies, NoInputLeavesEveryStageAtEquilibrium) {
  setup::efficiencies(c, fs);
  for (Int j = 1; j <= kEfficienciesNodes; ++j)
    for (Int i = 1; i <= kComps; ++i) EXPECT_EQ(e(i, j), 1.0) << j;
  EXPECT_FALSE(UU_KDXEFF.on(3));
  EXPECT_FALSE(fs.packing_efficiency);
}

TEST_F(SetupEfficiencies, StageEfficienciesGoToTheirStagesForEveryComponent) {
  stage_input({2, 4}, {0.7, 0.55});
  setup::efficiencies(c, fs);
  for (Int i = 1; i <= kComps; ++i) {
    EXPECT_EQ(e(i, 1), 1.0);
    EXPECT_EQ(e(i, 2), 0.7);
    EXPECT_EQ(e(i, 3), 1.0);
    EXPECT_EQ(e(i, 4), 0.55);
    EXPECT_EQ(e(i, 5), 1.0);
    EXPECT_EQ(e(i, 6), 1.0) << "node past the stages";
    EXPECT_EQ(e(i, 7), 1.0) << "node past the stages";
  }
  EXPECT_TRUE(UU_KDXEFF.on(3));
}

TEST_F(SetupEfficiencies, ComponentEfficienciesFollowTheColumnList) {
  // One entry on stage 3 with a value per simulation component (1, 2, 3).
  KDXR_RDEFFS.i(1) = 1;
  KDXR_RDEFFS.i(2) = 1200;
  KDXR_RDEFFS.i(3) = 1200;
  iv[1200 - 1] = 3;
  rv[1200 - 1] = 0.4, rv[1201 - 1] = 0.5, rv[1202 - 1] = 0.6;
  setup::efficiencies(c, fs);
  EXPECT_EQ(e(1, 3), 0.6);  // column component 1 is simulation component 3
  EXPECT_EQ(e(2, 3), 0.4);
  EXPECT_EQ(e(1, 2), 1.0);
  EXPECT_TRUE(UU_KDXEFF.on(3));
}

TEST_F(SetupEfficiencies, SectionsFillTheirStagesWhenNothingElseIsGiven) {
  section_input(2, 4, 0.6);
  setup::efficiencies(c, fs);
  for (Int i = 1; i <= kComps; ++i) {
    EXPECT_EQ(e(i, 1), 1.0);
    for (Int j = 2; j <= 4; ++j) EXPECT_EQ(e(i, j), 0.6) << j;
    EXPECT_EQ(e(i, 5), 1.0);
  }
  EXPECT_TRUE(UU_KDXEFF.on(3));
}

TEST_F(SetupEfficiencies, StageInputOutranksSections) {
  stage_input({3}, {0.8});
  section_input(1, 5, 0.6);
  setup::efficiencies(c, fs);
  EXPECT_EQ(e(1, 3), 0.8);
  EXPECT_EQ(e(1, 1), 1.0);
  EXPECT_EQ(e(2, 5), 1.0);
}

TEST_F(SetupEfficiencies, SectionReachingPastTheColumnStopsAtItsLastStage) {
  section_input(4, 12, 0.5);
  setup::efficiencies(c, fs);
  EXPECT_EQ(e(1, 4), 0.5);
  EXPECT_EQ(e(2, 5), 0.5);
  EXPECT_EQ(e(1, 6), 1.0) << "node past the stages";
}

TEST_F(SetupEfficiencies, ListOutsideItsInputVectorReadsAsNoInput) {
  stage_input({2}, {0.7});
  KDXR_RDEFFS.i(5) = 2500;  // the stage list would run past INTV
  KDXR_RDEFFS.i(4) = 3;
  setup::efficiencies(c, fs);
  for (Int j = 1; j <= kEfficienciesNodes; ++j) EXPECT_EQ(e(1, j), 1.0) << j;
}

TEST_F(SetupEfficiencies, ThreePhaseColumnGivesBothLiquidsTheColumnsTable) {
  PXDN_RDR3X4.set(1, true);
  stage_input({2}, {0.7});
  setup::efficiencies(c, fs);
  for (Int i = 1; i <= kComps; ++i) {
    EXPECT_EQ(e(i, 2), 0.7);
    EXPECT_EQ(e(i, 2, kTable2), 0.7);
    EXPECT_EQ(e(i, 3, kTable2), 1.0);
    EXPECT_EQ(e(i, 7, kTable2), 1.0);
  }
  // One set for both liquids: the second liquid's efficiencies follow the first's.
  EXPECT_TRUE(UU_KDXEFF.on(3));
}

// Liquid 1 and liquid 2 given their own stage efficiencies: each liquid keeps its table, and the
// column is not marked as having one set for both (that mark makes a varied first-liquid
// efficiency overwrite the second liquid's).
TEST_F(SetupEfficiencies, ThreePhaseColumnKeepsEachLiquidsOwnTable) {
  PXDN_RDR3X4.set(1, true);
  KDXR_RDEFFS.i(15) = 1, KDXR_RDEFFS.i(16) = 1200, KDXR_RDEFFS.i(17) = 1200;
  KDXR_RDEFFS.i(26) = 1, KDXR_RDEFFS.i(27) = 1210, KDXR_RDEFFS.i(28) = 1210;
  iv[1200 - 1] = 2, rv[1200 - 1] = 0.7;
  iv[1210 - 1] = 2, rv[1210 - 1] = 0.5;
  setup::efficiencies(c, fs);
  for (Int i = 1; i <= kComps; ++i) {
    EXPECT_EQ(e(i, 2), 0.7);
    EXPECT_EQ(e(i, 2, kTable2), 0.5);
    EXPECT_EQ(e(i, 3), 1.0);
    EXPECT_EQ(e(i, 3, kTable2), 1.0);
  }
  EXPECT_FALSE(UU_KDXEFF.on(3));
}

}  // namespace
