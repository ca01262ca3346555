// Degrees of freedom of the column specifications: pair and type codes, the end-stage heat
// streams, RDV against T1, and the COL-SPECS table.
#include <gtest/gtest.h>

#include <map>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "tests/unit/setup/fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

// Position of each specification in the real vector, counted from 1. The feed ratios DF and BF lie
// apart from the rest.
const std::map<std::string, int> kSpecsWord = {{"RR", 52}, {"BR", 53}, {"L1", 54}, {"VN", 55}, {"D", 56},
                                          {"B", 57},  {"Q1", 58}, {"QN", 59}, {"DF", 64}, {"BF", 65}};

// Runs the specification steps on a five-stage column. Tests fill words with give() and, for heat
// streams, the stage duties in q and the flags in s.
struct ColSpecs : test::SetupBlock {
  setup::SpecState s;
  std::vector<Real> q = std::vector<Real>(6, 0.0);
  // The default value serves tests where only the presence of a specification matters.
  void give(const std::string& a, Real v = 2.0) { rv[kSpecsWord.at(a) - 1] = v; }
  void run() {
    Int st = 0;
    std::vector<Real> flows(5, 0.0);
    RVec f(flows.data(), 5);
    KDXR_KDXRC8.set(2, true);
    // COLSPC has to run first, as it moves the input words into the records from which the pair is
    // then worked out.
    COLSPC(5, 2500, 2500, -1, intv(), realv(), f, f, f, RVec(), 5, st);
    // A failed ASSERT leaves run() only; the body of the calling test still goes on to its own
    // checks.
    ASSERT_EQ(st, 0);
    setup::column_spec_pairs(s, intv(), realv(), RVec(q.data(), 6), 5);
  }
};

// A pair code of 0 marks a combination that must be refused.
struct PairCase {
  const char* a;
  const char* b;
  Int pair;
  Int type;
};

class SpecPairs : public ColSpecs, public ::testing::WithParamInterface<PairCase> {};

TEST_P(SpecPairs, CodeAndType) {
  const auto& c = GetParam();
  // RDV is given so that the message about a missing RDV and T1, 7120, does not appear among those
  // checked.
  rv[51 - 1] = 0.0;
  give(c.a);
  give(c.b);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), c.pair);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::CLASS), c.type);
  if (c.pair == 0) {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
    EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7200/1"});
  } else {
    EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
    EXPECT_TRUE(issued("UDL03A").empty());
  }
}

// A feed ratio counts as its rate: DF with RR gives the code of D with RR, 1. The sign of the type
// matters: RR with BR is 9, but L1 with BR is -9.
INSTANTIATE_TEST_SUITE_P(
    All, SpecPairs,
    ::testing::Values(PairCase{"D", "RR", 1, 1}, PairCase{"D", "L1", 2, 1}, PairCase{"D", "BR", 3, 2},
                      PairCase{"D", "VN", 4, 2}, PairCase{"D", "Q1", 5, 4}, PairCase{"D", "QN", 6, 6},
                      PairCase{"B", "RR", 7, 1}, PairCase{"B", "L1", 8, 1}, PairCase{"B", "BR", 9, 2},
                      PairCase{"B", "VN", 10, 2}, PairCase{"B", "Q1", 11, 4}, PairCase{"B", "QN", 12, 6},
                      PairCase{"RR", "L1", 13, 1}, PairCase{"RR", "BR", 14, 9}, PairCase{"RR", "VN", 15, 3},
                      PairCase{"RR", "Q1", 16, 5}, PairCase{"RR", "QN", 17, 7}, PairCase{"L1", "BR", 18, -9},
                      PairCase{"BR", "VN", 19, 2}, PairCase{"BR", "Q1", 20, -5}, PairCase{"BR", "QN", 21, -7},
                      PairCase{"Q1", "QN", 22, 8}, PairCase{"DF", "RR", 1, 1}, PairCase{"BF", "QN", 12, 6},
                      PairCase{"D", "B", 0, 0}, PairCase{"L1", "VN", 0, 0}, PairCase{"L1", "Q1", 0, 0},
                      PairCase{"L1", "QN", 0, 0}, PairCase{"VN", "Q1", 0, 0}, PairCase{"VN", "QN", 0, 0}),
    [](const auto& i) { return std::string(i.param.a) + "_" + i.param.b; });

TEST_F(ColSpecs, UnderAndOverSpecified) {
  rv[51 - 1] = 0.0;
  give("RR");
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7160/1"});
  dms::clear_messages();
  // RR is still set from the first run, so D and B bring the count to three, one more than a
  // column takes.
  give("D");
  give("B");
  run();
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7180/1"});
}

TEST_F(ColSpecs, MassFeedRatioCountsAndSetsItsBasis) {
  rv[51 - 1] = 0.0;
  // The ratio stands in for B, so with RR it makes pair 7.
  rv[82 - 1] = 0.3;  // MASS-B:F only
  give("RR");
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 7);
  EXPECT_EQ(KDXR_RDIBAS.i(12), 1);
  // Basis 1 is mass. The ratio is kept as given, 0.3, while B stays zero and the mole word stays
  // missing, as no mole value was specified.
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), 0.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::BF), 0.3);
  EXPECT_EQ(KDXR_RDRBAS.r(16), 0.3);
  EXPECT_EQ(KDXR_RDRMOL.r(14), M);
  EXPECT_TRUE(s.bf);
}

TEST_F(ColSpecs, NoFeedRatiosLeaveTheirWordsMissing) {
  rv[51 - 1] = 0.0;
  give("D");
  give("RR");
  run();
  // Ratios that were not given must stay missing; a zero would read as a specified ratio.
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::DF), M);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::BF), M);
  for (int w = 15; w <= 18; ++w) EXPECT_EQ(KDXR_RDRBAS.r(w), M);
  EXPECT_EQ(KDXR_RDIBAS.i(12), 0);
}

TEST_F(ColSpecs, HeatStreamsOnBothEndStages) {
  rv[51 - 1] = 0.0;
  give("D");
  // Index 0 is stage 1 and index 4 is stage 5, the bottom.
  q[0] = -3.0e6;
  q[4] = 4.0e6;
  s.top_heat = s.bottom_heat = true;
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  // D needs one partner and two heat streams are on offer. The top one becomes Q1, giving pair 5;
  // the bottom one is dropped with a level 3 message and its duty cleared.
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 5);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::Q1), -3.0e6);
  EXPECT_EQ(KDXR_RDRMOL.r(8), -3.0e6);
  EXPECT_EQ(q[4], 0.0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -1101);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7080/3"});
}

TEST_F(ColSpecs, BottomHeatStreamTakenAsReboilerDuty) {
  rv[51 - 1] = 0.0;
  give("RR");
  q[4] = 4.0e6;
  s.bottom_heat = true;
  run();
  // RR alone is one short, so the bottom heat stream fills the gap as QN: pair 17.
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 17);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::QN), 4.0e6);
  EXPECT_EQ(iv[1261 - 1], 1);
}

TEST_F(ColSpecs, RdvAgainstT1) {
  // Unlike the other tests, this one leaves the RDV word missing at first, and each run changes
  // the input left by the one before.
  give("D");
  give("RR");
  run();  // neither
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RDV), 0.0);
  EXPECT_EQ(issued("UDL03A"), std::vector<std::string>{"7120/3"});
  dms::clear_messages();
  rv[60 - 1] = 330.0;
  run();  // T1 only
  EXPECT_EQ(UU_KDXRC1.i(1), 1);
  // With T1 alone RDV is unknown, and 0.5 is put in as its value.
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RDV), 0.5);
  EXPECT_EQ(KDXR_RDRMOL.r(1), 0.5);
  // Close enough to 1 to count as exactly 1; the run further down does the same near 0.
  rv[51 - 1] = 1.0 - 1e-12;
  run();  // both: T1 ignored, RDV snapped to exactly 1
  EXPECT_EQ(UU_KDXRC1.i(1), 0);
  EXPECT_EQ(KDXR_KDXRC4.r(10), M);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RDV), 1.0);
  rv[60 - 1] = M;
  rv[51 - 1] = 1e-12;
  run();
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::RDV), 0.0);
}

TEST_F(ColSpecs, DutiesOfTypeEightGoOnTheEndStages) {
  rv[51 - 1] = 0.0;
  give("Q1", -1.0e6);
  give("QN", 1.5e6);
  run();
  // Q1 with QN is pair 22, type 8. Both duties are then known and are copied to the heat of stages
  // 1 and 5.
  EXPECT_EQ(q[0], -1.0e6);
  EXPECT_EQ(q[4], 1.5e6);
}

TEST_F(ColSpecs, ColSpecsTable) {
  // The history unit must be open as a buffer before the table is written, so that its lines can
  // be read back.
  rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  ZMTH_KDXRC3.i(16) = 5;
  rv[51 - 1] = 0.0;
  rv[64 - 1] = 0.5;
  give("RR", 2.5);
  run();
  // The block name is passed as two packed words; the second is blank here.
  Word id[2] = {pack4("BT"), pack4("")};
  setup::spec_table(s, id);
  std::string h;
  // Each line gets a newline at its end so that the searches below can match a whole line, spacing
  // included.
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY))) h += l + "\n";
  EXPECT_NE(h.find("      **** COL-SPECS FOR BT       ****"), std::string::npos) << h;
  EXPECT_NE(h.find("\n        RDV                   0.0000    \n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n        R                     2.5000    \n"), std::string::npos) << h;
  EXPECT_NE(h.find("\n        D:F                  0.50000    \n"), std::string::npos) << h;
  EXPECT_EQ(s.rows[0], 1);
  EXPECT_EQ(s.rows[2], 6);
}

}  // namespace
