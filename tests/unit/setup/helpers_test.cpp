// Linear pressure profiles, the simple K-model option and the inside-loop unknown count.
#include <gtest/gtest.h>

#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/setup/setup.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

using PressureLine = test::SetupBlock;

// A missing sixth argument means no condenser drop, so the line starts at stage 1 itself. Mode 1
// in the seventh argument makes the 700 a drop per stage: stage 5 gets 1.0e5 + 4 * 700 = 1.028e5.
TEST_F(PressureLine, PressureProfileFromTopWithStageDrop) {
  std::vector<Real> p(5, 0.0);
  p[0] = 1.0e5;
  // Stage numbers count from 1 while the vector counts from 0, so known stage 1 is p[0].
  Int stages[] = {1}, start = 0;
  PRSLIN(1, IVec(stages, 1), 5, RVec(p.data(), 5), 700.0, M, 1, start, -1);
  EXPECT_EQ(start, 1);
  for (Int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(p[k], 1.0e5 + 700.0 * k);
}

TEST_F(PressureLine, PressureProfileWithCondenserDropAndColumnDrop) {
  std::vector<Real> p(6, 0.0);
  p[0] = 1.0e5;
  Int stages[] = {1}, start = 0;
  // The condenser drop gives stage 2; the column drop is spread over the four stages below it.
  PRSLIN(1, IVec(stages, 1), 6, RVec(p.data(), 6), 2000.0, 5000.0, 2, start, -1);
  // The start moves on from the known stage 1 to stage 2, because the condenser drop has already
  // fixed that pressure.
  EXPECT_EQ(start, 2);
  EXPECT_DOUBLE_EQ(p[1], 1.05e5);
  EXPECT_DOUBLE_EQ(p[5], 1.05e5 + 2000.0);
  // Stage 4 lies two of the four steps below stage 2, so it gets half of the column drop: 2000 * 2
  // / 4 = 1000.
  EXPECT_DOUBLE_EQ(p[3], 1.05e5 + 1000.0);
}

TEST_F(PressureLine, PressureProfileOfTwoStagesHasNoStageToSpreadOver) {
  std::vector<Real> p = {2.0e5, 0.0};
  Int stages[] = {1}, start = 0;
  PRSLIN(1, IVec(stages, 1), 2, RVec(p.data(), 2), 3000.0, 1000.0, 2, start, -1);
  EXPECT_EQ(start, 2);
  EXPECT_DOUBLE_EQ(p[1], 2.01e5);  // the condenser drop alone, no division by N - s = 0
}

TEST_F(PressureLine, PressureProfileStartStageOnlyAndFlat) {
  std::vector<Real> p = {1.0e5, 1.2e5, 0.0, 0.0};
  Int stages[] = {1, 2}, start = 0;
  // Two stage pressures are known, and the start is the later of them, stage 2. With the last
  // argument 0 the call reports that stage and leaves the profile alone.
  PRSLIN(2, IVec(stages, 2), 4, RVec(p.data(), 4), M, M, 1, start, 0);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(p[2], 0.0);  // fill flag clear: nothing written
  PRSLIN(2, IVec(stages, 2), 4, RVec(p.data(), 4), M, M, 1, start, -1);
  EXPECT_EQ(p[3], 1.2e5);  // a missing drop gives a flat profile
}

// Calls SKMOPT for 2 components and 3 stages with the block's own vectors as output. The length
// starts at a round 100 so that whatever the option adds can be read off directly. It is not reset
// between runs, so a second run in one test starts from the length the first one left.
struct Skm : test::SetupBlock {
  std::vector<Real> x = std::vector<Real>(6, 0.0), y = std::vector<Real>(6, 0.0), xr = std::vector<Real>(2, 0.0),
                    yr = std::vector<Real>(2, 0.0);
  Int veclen = 100;
  Real qn = -1.0;
  std::vector<Int> types, active;
  void run(bool profile, Int algflag, Int ialg) {
    // The types and the active flags go in as parallel lists with their own lengths, and both may
    // be empty, as in the tests that set no VARY.
    SKMOPT(profile ? -1 : 0, 2, 3, 0, realv(), 2.0e5, 350.0, RMat(x.data(), 2, 3), RMat(y.data(), 2, 3),
           RVec(xr.data(), 2), RVec(yr.data(), 2), veclen, qn, algflag, static_cast<Int>(types.size()),
           IVec(types.data(), static_cast<Int>(types.size())), ialg, IVec(active.data(), static_cast<Int>(active.size())));
  }
};

// One row of the option rule. A word number of 0 leaves that word at the missing marker, which is
// how an option is not given.
struct SkmCase {
  const char* label;
  int option_word;  // 97, 98, 99 or 0
  int tdep_word;    // 100, 101, 102 or 0
  Int option;
};

class SkmRule : public Skm, public ::testing::WithParamInterface<SkmCase> {};

TEST_P(SkmRule, OptionTable) {
  const auto& c = GetParam();
  // Word numbers count from 1, so word 97 is rv[96].
  if (c.option_word) rv[c.option_word - 1] = 380.0;
  if (c.tdep_word) rv[c.tdep_word - 1] = 1.0;
  run(false, -1, 1);
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::THERMO), c.option);
  EXPECT_EQ(UU_KDXC17.i(9), c.option);
  // The basis is the position of the temperature word in its group: 100 gives 1, 101 gives 2 and
  // 102 gives 3.
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::BASIS), c.tdep_word ? c.tdep_word - 99 : 0);
  // Options 5 to 7 add NC + 3 unknowns to a STANDARD inside loop, one more for option 7.
  EXPECT_EQ(veclen, 100 + (c.option >= 5 ? 5 : 0) + (c.option == 7 ? 1 : 0));
}

// Words 97, 98 and 99 choose options 2, 3 and 4, and a temperature word beside one of them adds 3,
// so 98 with 102 gives 6. A temperature word alone gives option 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, SkmRule,
    ::testing::Values(SkmCase{"none", 0, 0, 0}, SkmCase{"temperature_dependence_only", 0, 101, 1},
                      SkmCase{"w97", 97, 0, 2}, SkmCase{"w98", 98, 0, 3}, SkmCase{"w99", 99, 0, 4},
                      SkmCase{"w97_tdep", 97, 100, 5}, SkmCase{"w98_tdep", 98, 102, 6},
                      SkmCase{"w99_tdep", 99, 100, 7}),
    [](const auto& i) { return std::string(i.param.label); });

TEST_F(Skm, NoOptionClearsTheParameterWords) {
  // The words are filled with 7 first, since they start out missing and a clearing would not show
  // otherwise.
  for (Int w = 106; w <= 111; ++w) rv[w - 1] = 7.0;
  run(false, -1, 1);
  for (Int w : {106, 107, 108, 110, 111}) EXPECT_EQ(rv[w - 1], M);
  // Word 109 is the exception in this range: it is cleared to zero, not to the missing marker.
  EXPECT_EQ(rv[109 - 1], 0.0);
  EXPECT_EQ(UU_KDXC16.r(kdx::kdxc16::P), M);
}

TEST_F(Skm, ProfileReferencesAndDefaults) {
  // Values run component by component within a stage, so the last pair of each vector belongs to
  // stage 3. The reference compositions checked below come from that pair.
  x = {0.1, 0.9, 0.2, 0.8, 0.3, 0.7};
  y = {0.5, 0.5, 0.6, 0.4, 0.7, 0.3};
  rv[98 - 1] = 2.5;  // option 3
  run(true, -1, 1);
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::THERMO), 3);
  EXPECT_EQ(UU_KDXC16.r(kdx::kdxc16::P), 2.0e5);
  EXPECT_EQ(UU_KDXC16.r(kdx::kdxc16::TOUT), 350.0);
  EXPECT_EQ(UU_KDXC16.r(kdx::kdxc16::DT), 2.5);
  // Nothing in the input sets this word, so 0.5 is the default.
  EXPECT_EQ(UU_KDXC16.r(kdx::kdxc16::VF), 0.5);
  EXPECT_EQ(xr[0], 0.3);
  EXPECT_EQ(yr[1], 0.3);
}

TEST_F(Skm, ThermosyphonVaryOfSumRatesDecidesEffectiveOption) {
  rv[98 - 1] = 2.5;
  rv[100 - 1] = 1.0;  // option 6
  // Entries 1 and 3 are active. The last of them, type 51, decides, and option 6 becomes 6 - 3 =
  // 3.
  types = {50, 47, 51};
  active = {1, 0, 1};
  run(false, 0, 4);
  EXPECT_EQ(UU_KDXC17.i(kdx::kdxc17::THERMO), 6);
  EXPECT_EQ(UU_KDXC17.i(9), 3);  // the last active one, a flow: option - 3
  EXPECT_EQ(veclen, 100);
  // Now only the type-47 entry is active, and the effective option falls to 1 although the chosen
  // option is still 6.
  active = {0, 1, 0};
  run(false, 0, 4);
  EXPECT_EQ(UU_KDXC17.i(9), 1);
}

TEST_F(Skm, ThreePhaseAndNewtonNeverEnlarge) {
  // Both words stay set for all three runs, so option 5 holds throughout and an unchanged length
  // is due to the flag or algorithm alone. Each flag is taken back before the next run so that the
  // effects do not mix.
  rv[97 - 1] = 380.0;
  rv[100 - 1] = 1.0;
  PXDN_RDR3X4.set(1, true);
  run(false, 0, 3);
  EXPECT_EQ(veclen, 100);
  PXDN_RDR3X4.set(1, false);
  KDXR_RDREA1.set(2, true);
  run(false, 0, 6);
  EXPECT_EQ(veclen, 100);
  KDXR_RDREA1.set(2, false);
  run(false, 0, 2);
  EXPECT_EQ(veclen, 104);  // 2 NC without the algorithm flag
}

// Counts the unknowns of a five-stage column. A draw is flagged with -1 at its stage, and the
// basis vectors start at 0, the mole basis.
struct Ilv : test::SetupBlock {
  std::vector<Int> ld = std::vector<Int>(5, 0), vd = std::vector<Int>(5, 0), lb = std::vector<Int>(5, 0),
                   vb = std::vector<Int>(5, 0), types, active;
  Int run() {
    ILVCNT(5, 0, IVec(ld.data(), 5), IVec(vd.data(), 5), IVec(lb.data(), 5), IVec(vb.data(), 5),
           static_cast<Int>(types.size()), IVec(types.data(), static_cast<Int>(types.size())),
           IVec(active.data(), static_cast<Int>(active.size())));
    // ILVCNT leaves its result in this record word, so it has to be read back after the call.
    return UU_KDXRC1.i(kdx::uurc1::NUNK);
  }
};

TEST_F(Ilv, SumRatesCountsDrawsAndActiveFeedVaries) {
  UU_KDXRC2.i(kdx::uurc2::IALG) = 4;
  UU_KDXRC2.i(kdx::uurc2::IABS) = 1;  // an absorber too: SUM-RATES comes first
  // Liquid is flagged on stages 1, 3 and 5, but the stage 5 flag adds nothing to the count, and
  // neither does the type-10 entry below.
  ld = {-1, 0, -1, 0, -1};
  vd = {0, -1, 0, 0, -1};
  types = {17, 17, 10};
  active = {1, -1, 1};
  // N + top liquid + bottom vapour + stage-3 liquid + stage-2 vapour + one active feed VARY.
  EXPECT_EQ(run(), 5 + 1 + 1 + 1 + 1 + 1);
}

TEST_F(Ilv, AbsorberCountsDrawsWaterAndBases) {
  UU_KDXRC2.i(kdx::uurc2::IABS) = 1;
  UU_KDXC12.set(1, true);
  ld = {-1, 0, 0, -1, 0};
  vd = {-1, 0, -1, 0, 0};
  KDXR_RDIBAS.i(10) = 1;
  vb[2] = 2;
  EXPECT_EQ(run(), 5 + 1 + 1 + 2 + 1 + 1);
}

struct IlvCase {
  const char* label;
  Int type;
  bool standard;
  bool water;
  Int count;
};

class IlvRule : public Ilv, public ::testing::WithParamInterface<IlvCase> {};

// The draws are the same in every case, so the counts differ only by type, algorithm and water. In
// the newton cases type 1 stays at 3, type 4 gives 4 and type 8 gives 5, while STANDARD type 1
// reaches 3 + 1 + 2 = 6.
TEST_P(IlvRule, OtherAlgorithms) {
  const auto& c = GetParam();
  // The STANDARD cases set both this algorithm code and flag 3 below; the newton cases leave the
  // flag clear.
  UU_KDXRC2.i(kdx::uurc2::IALG) = c.standard ? 1 : 6;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = c.type;
  UU_KDXRC1.i(kdx::uurc1::NSTGM2) = 3;  // N - 2
  KDXR_KDXRC8.set(3, c.standard);
  UU_KDXC12.set(1, c.water);
  ld = {-1, 0, -1, 0, 0};
  vd = {-1, 0, 0, -1, 0};
  EXPECT_EQ(run(), c.count);
}

// Rule 3 on 5 stages: N - 2 = 3 to start; stage-3 liquid and stage-4 vapour draws count on the
// STANDARD path only.
INSTANTIATE_TEST_SUITE_P(
    Rules, IlvRule,
    ::testing::Values(IlvCase{"newton_type1", 1, false, false, 3}, IlvCase{"newton_type_m9", -9, false, false, 4},
                      IlvCase{"newton_type2", 2, false, false, 3}, IlvCase{"newton_type4", 4, false, false, 4},
                      IlvCase{"newton_type8", 8, false, false, 5}, IlvCase{"standard_type1", 1, true, false, 3 + 1 + 2},
                      IlvCase{"standard_type2", 2, true, false, 3 + 1 + 1 + 1 + 2},
                      IlvCase{"standard_type6", 6, true, false, 3 + 1 + 1 + 1 + 2},
                      IlvCase{"standard_type1_water", 1, true, true, 3 + 2 + 2 + 1}),
    [](const auto& i) { return std::string(i.param.label); });

// Ten is a mark added to the basis code: 10 is mole with the mark and 11 is mass with the mark.
TEST_F(Ilv, TotalDrawMarkIsNoBasis) {
  UU_KDXRC2.i(kdx::uurc2::IABS) = 1;
  lb[2] = 10;  // a total mole draw
  vb[3] = 11;  // a total mass draw
  EXPECT_EQ(run(), 5 + 1);
}

}  // namespace
