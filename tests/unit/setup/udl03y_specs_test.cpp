// The three-phase column-specification table: which specification is the first (end) one and
// which the second (internal) one, the forms and bases, heat streams and the stage-1 decanter
// taking the room the input leaves, the count, and RDV against T1.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "tests/unit/setup/fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

const std::map<std::string, int> kWord = {{"RDV", 51}, {"RR", 52}, {"BR", 53}, {"L1", 54}, {"VN", 55},
                                          {"D", 56},   {"B", 57},  {"Q1", 58}, {"QN", 59}, {"T1", 60},
                                          {"DF", 64},  {"BF", 65}, {"MASS-RR", 68}, {"MASS-L1", 72}};

struct ThreeSpecs : test::SetupBlock {
  std::vector<Int> blkctl = std::vector<Int>(30, 0), propopt = std::vector<Int>(20, 0);
  std::vector<Real> q = std::vector<Real>(8, 0.0);
  Word id[2] = {pack4("C1"), pack4("")};
  setup::ThreeSpec t;
  Int nstg = 6;

  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDINDX.clear();
    KDXR_RD3X2.clear();
    KDXR_RD3X4.clear();
    KDXR_RDREA8.clear();
    TPSR_RD3X1.clear();
    KDXR_RDINDX.i(kdx::rdindx::Q) = 1000;  // stage duties
    iv[64 - 1] = 0;            // no decanters
  }
  void give(const std::string& a, Real v) { rv[kWord.at(a) - 1] = v; }
  void run(bool top = false, bool bottom = false) {
    for (Int j = 1; j <= nstg; ++j) rv[1000 + j - 2] = q[static_cast<size_t>(j - 1)];
    setup::Setup s{nstg, 2, 1, 0, intv(), IVec(blkctl.data(), 30), IVec(propopt.data(), 20), realv(), id,
                   nullptr, nullptr, nullptr, nullptr, M, e, IM, false, setup::SpecState{}, "UDL03Y", true};
    s.spec.top_heat = top;
    s.spec.bottom_heat = bottom;
    setup::three_phase_specs(s, t);
    for (Int j = 1; j <= nstg; ++j) q[static_cast<size_t>(j - 1)] = rv[1000 + j - 2];
  }
};

TEST(Cndrys, EveryGivenFormCountsAndTheLastWins) {
  dms::reset(1 << 12);
  const Real M = DMS_RGLOB.r(kdx::dmsw::RMISS);
  Word code{}, dest{};
  code.i = 11;
  Int counter = 0, basis = 0;
  Real value = 0;
  CNDRYS(code, 2.0, 3.0, M, counter, dest, basis, value);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(basis, 2);
  EXPECT_EQ(dest.i, 11);
  EXPECT_EQ(value, 3.0);
  counter = 0;
  dest.i = 0;
  CNDRYS(code, M, M, M, counter, dest, basis, value);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(dest.i, 0);
  EXPECT_EQ(value, M);
}

// A distillate rate is the first specification, the reflux ratio the second.
TEST_F(ThreeSpecs, RateFirstRatioSecond) {
  give("RDV", 0.0);
  give("D", 40.0);
  give("RR", 2.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(TPSR_RD3X1.i(16), 2);   // D
  EXPECT_EQ(TPSR_RD3X1.i(9), 11);   // R
  EXPECT_EQ(KDXR_RD3X2.r(21), 40.0);
  EXPECT_EQ(KDXR_RD3X2.r(13), 2.0);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.ident[0], 1);
  EXPECT_EQ(t.ident[1], 6);
  EXPECT_EQ(t.ident[2], 2);
  EXPECT_EQ(KDXR_RD3X2.r(2), 1.0);  // one minus RDV
  EXPECT_TRUE(KDXR_RD3X4.on(4));    // a rate first, no duty given
}

// Q1 and QN alone: Q1 first (kind 3), QN second (type 8).
TEST_F(ThreeSpecs, TwoDutiesAlone) {
  give("RDV", 0.0);
  give("Q1", -1.0e6);
  give("QN", 1.2e6);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(TPSR_RD3X1.i(16), 3);
  EXPECT_EQ(TPSR_RD3X1.i(9), 8);
  EXPECT_EQ(KDXR_RD3X2.r(21), -1.0e6);
  EXPECT_EQ(KDXR_RD3X2.r(13), 1.2e6);
  EXPECT_EQ(KDXR_RD3X2.r(11), -1.0e6);
  EXPECT_EQ(KDXR_RD3X2.r(12), 1.2e6);
}

struct Failure {
  const char* label;
  std::vector<std::pair<std::string, Real>> given;
  std::string message;
};

class ThreeSpecFailures : public ThreeSpecs, public ::testing::WithParamInterface<Failure> {};

TEST_P(ThreeSpecFailures, StopsWithItsMessage) {
  give("RDV", 0.0);
  for (const auto& [k, v] : GetParam().given) give(k, v);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03Y"), std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    All, ThreeSpecFailures,
    ::testing::Values(
        // Both ends given: no first specification off the Newton path.
        Failure{"BothEnds", {{"D", 40.0}, {"B", 60.0}}, "7120/1"},
        Failure{"NoEnd", {{"RR", 2.0}, {"BR", 1.0}}, "7120/1"},
        Failure{"Under", {{"D", 40.0}}, "7140/1"},
        Failure{"Over", {{"D", 40.0}, {"RR", 2.0}, {"BR", 1.0}}, "7160/1"},
        // A quantity in two forms counts twice.
        Failure{"TwoForms", {{"D", 40.0}, {"RR", 2.0}, {"MASS-RR", 2.0}}, "7160/1"},
        // B:F sets B to 0: with D both end rates stand and neither is the first.
        Failure{"RateAndRatioOfFeed", {{"D", 40.0}, {"BF", 0.5}}, "7120/1"}),
    [](const auto& i) { return std::string(i.param.label); });

// D:F stands for D: D is 0 until the feeds are summed, and D is the first specification.
TEST_F(ThreeSpecs, FeedRatioStandsForTheRate) {
  give("RDV", 0.0);
  give("DF", 0.4);
  give("RR", 2.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_TRUE(t.df);
  EXPECT_EQ(KDXR_RD3X2.r(4), 0.0);
  EXPECT_EQ(KDXR_RD3X2.r(26), 0.4);
  EXPECT_EQ(KDXR_RDRMOL.r(13), 0.4);
  EXPECT_EQ(TPSR_RD3X1.i(16), 2);
  EXPECT_EQ(t.ident[1], 11);
  // Once the feeds are summed: D = total x D:F into the records of a mole basis.
  KDXR_RD3X2.r(28) = 100.0;
  setup::Setup s{nstg, 2, 1, 0, intv(), IVec(blkctl.data(), 30), IVec(propopt.data(), 20), realv(), id,
                 nullptr, nullptr, nullptr, nullptr, M, e, IM, false, setup::SpecState{}, "UDL03Y", true};
  setup::three_phase_ratios(s, t);
  EXPECT_EQ(KDXR_RD3X2.r(4), 40.0);
  EXPECT_EQ(KDXR_RD3X2.r(21), 40.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::D), 40.0);
  // A dry column: nothing in the basis of the ratio.
  KDXR_RD3X2.r(28) = 0.0;
  setup::three_phase_ratios(s, t);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), kInconsistentInput);
  EXPECT_EQ(issued("UDL03Y"), std::vector<std::string>{"7580/1"});
}

// A heat stream on each end stage with one other specification: the top one becomes Q1, the
// bottom one is dropped with its stage duty and the block is marked.
TEST_F(ThreeSpecs, HeatStreamsOnBothEndStages) {
  give("RDV", 0.0);
  give("D", 40.0);
  q[0] = -2.0e6;
  q[5] = 3.0e6;
  run(true, true);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(TPSR_RD3X1.i(9), 7);
  EXPECT_EQ(KDXR_RD3X2.r(13), -2.0e6);
  EXPECT_EQ(KDXR_RD3X2.r(11), -2.0e6);
  EXPECT_EQ(q[5], 0.0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::DEFERRED), -1101);
  EXPECT_EQ(issued("UDL03Y"), std::vector<std::string>{"7080/3"});
}

// A stage-1 decanter with both return fractions fills the second place; with two other
// specifications it does not count.
TEST_F(ThreeSpecs, StageOneDecanterFillsTheRoomLeft) {
  iv[64 - 1] = 1;
  iv[50 - 1] = 1900;
  iv[1900 - 1] = 1;
  iv[57 - 1] = 1910;
  iv[52 - 1] = 1920;
  rv[1910 - 1] = 0.3;
  rv[1920 - 1] = 1.0;
  give("RDV", 0.0);
  give("D", 40.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(TPSR_RD3X1.i(9), 9);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(TPSR_RD3X1.i(kdx::rd3x1::NDEC), 1);

  SetUp();
  iv[64 - 1] = 1;
  iv[50 - 1] = 1900;
  iv[1900 - 1] = 1;
  iv[57 - 1] = 1910;
  iv[52 - 1] = 1920;
  rv[1910 - 1] = 0.3;
  rv[1920 - 1] = 1.0;
  give("RDV", 0.0);
  give("D", 40.0);
  give("RR", 2.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_EQ(TPSR_RD3X1.i(9), 11);
  EXPECT_EQ(TPSR_RD3X1.i(22), 10);
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::RDV_FREE));
  EXPECT_FALSE(KDXR_RD3X4.on(4));
}

// RDV against T1, and RDV snapped to its ends.
TEST_F(ThreeSpecs, CondenserSpecification) {
  give("D", 40.0);
  give("RR", 2.0);
  give("T1", 350.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(1), 1);       // T1 is the condenser specification
  EXPECT_EQ(KDXR_RD3X2.r(1), 0.5);
  EXPECT_EQ(KDXR_RDRMOL.r(10), 350.0);

  SetUp();
  give("D", 40.0);
  give("RR", 2.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(1), 0);
  EXPECT_EQ(KDXR_RD3X2.r(1), 0.0);
  EXPECT_EQ(issued("UDL03Y"), std::vector<std::string>{"7100/3"});

  SetUp();
  give("RDV", 1.0 - 1e-12);
  give("T1", 350.0);
  give("D", 40.0);
  give("RR", 2.0);
  run();
  EXPECT_EQ(UU_KDXRC1.i(1), 0);
  EXPECT_EQ(KDXR_RD3X2.r(1), 1.0);
  EXPECT_EQ(KDXR_RD3X2.r(2), 0.0);
  EXPECT_EQ(issued("UDL03Y"), std::vector<std::string>{"7110/3"});
}

}  // namespace
