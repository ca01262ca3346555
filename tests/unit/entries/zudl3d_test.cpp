// Option defaults, decanter order, property-section table and coolant checks of the first
// checker, through the input check entry.
#include <gtest/gtest.h>

#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// Columns with a few words set go through the input check, and the tests read back what it left in
// the same arrays: defaulted or overridden options, decanter lists in stage order and the
// property-section table. Other tests look at the messages about property sections and coolants.
// The check works on the column in place, so all input must be written before it and results read
// after it. This helper supplies RR and D, the two specifications the tests' columns start from.
void two_specs(Column& c) {
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
}

TEST(OptionDefaults, NewtonColumnWithNothingGiven) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 6;
  c.I(intv::MAXOL) = 30;
  c.check();
  EXPECT_EQ(c.I(intv::IILM), 0);   // not forced by the algorithm itself
  EXPECT_EQ(c.I(intv::MAXIL), 30);   // MAXIL = MAXOL
  EXPECT_EQ(c.I(16), 25);
  EXPECT_EQ(c.I(intv::IDSM), 2);
  EXPECT_DOUBLE_EQ(c.R(realv::OLTOL), 1e-5);
  EXPECT_DOUBLE_EQ(c.R(realv::NEWTOL), 1e-7);
  EXPECT_DOUBLE_EQ(c.R(3), 1e-4);
  EXPECT_DOUBLE_EQ(c.R(23), 0.001);
  EXPECT_DOUBLE_EQ(c.R(32), 5.0);
  EXPECT_EQ(c.I(19), 4);
  EXPECT_EQ(c.I(28), 2);
  EXPECT_EQ(c.I(intv::IINIT), 1);   // initialisation option defaulted
}

TEST(OptionDefaults, NewtonToleranceFollowsTheOutsideLoopToleranceAndIsCapped) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 6;
  c.R(realv::OLTOL) = 1e-3;
  c.I(intv::MAXIL) = 5;
  // The given MAXIL of 5 does not stand under algorithm 6: it comes back as MAXOL, 25.
  c.I(intv::MAXOL) = 25;
  c.check();
  EXPECT_DOUBLE_EQ(c.R(realv::NEWTOL), 1e-7);  // 0.001 x 1e-3 = 1e-6, capped at 1e-7
  EXPECT_EQ(c.I(intv::MAXIL), 25);
}

TEST(OptionDefaults, StandardColumnWithoutForcing) {
  Column c = Column::simple();
  two_specs(c);
  // The algorithm is left as the fixture has it. Compared with algorithm 6, the default OLTOL is
  // ten times looser, 1e-4 against 1e-5, and MAXIL is 10.
  c.check();
  EXPECT_EQ(c.I(intv::IILM), 0);
  EXPECT_DOUBLE_EQ(c.R(realv::OLTOL), 1e-4);
  EXPECT_DOUBLE_EQ(c.R(realv::NEWTOL), 3e-6);
  EXPECT_DOUBLE_EQ(c.R(3), 0.01);
  EXPECT_DOUBLE_EQ(c.R(23), 0.03);
  EXPECT_DOUBLE_EQ(c.R(32), 1.5);
  EXPECT_EQ(c.I(intv::MAXIL), 10);
  EXPECT_EQ(c.I(16), 4);
  EXPECT_EQ(c.I(intv::IDSM), 1);
  EXPECT_EQ(c.I(18), 5);
  EXPECT_DOUBLE_EQ(c.R(27), 1e-5);
}

TEST(OptionDefaults, SumRates) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 4;
  c.check();
  EXPECT_EQ(c.I(intv::IILM), 4);
  EXPECT_EQ(c.I(18), 3);
  EXPECT_EQ(c.I(intv::IDSM), 2);
  EXPECT_EQ(c.I(7), 1);
  EXPECT_EQ(c.I(15), 1);
}

// Each row adds one feature that the sequential inside loop does not serve. The check must then
// turn the given IILM of 0 into 3 and set the matching tolerances.
TEST(OptionDefaults, ForcedNewtonInsideLoopOverridesTheUser) {
  struct Case {
    const char* name;
    void (*input)(Column&);
  };
  const Case cases[] = {
      {"pumparound",
       [](Column& c) {
         c.I(intv::NPA) = 1;
         c.I(Column::PA) = 5;
         c.I(Column::PA + 5) = 3;
       }},
      {"top-stage temperature",
       [](Column& c) {
         c.I(intv::CONDENSER_CODE) = 3;
         c.R(realv::T1) = 320.0;
       }},
      {"TH-MURPHREE efficiency", [](Column& c) { c.I(23) = 2; }},
      {"3P-NONIDEAL", [](Column& c) { c.I(intv::IALG) = 5; }},
      {"reactions", [](Column& c) { c.I(367) = 1; }},
      {"total draw-off from a side stage", [](Column& c) { c.product(5, 4); }},
      {"thermosyphon bottom configuration 4",
       [](Column& c) {
         c.R(99) = 0.25;
         c.I(1263) = 4;
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new column for each row keeps the feature of one row from forcing the loop in the next.
    Column c = Column::simple();
    two_specs(c);
    c.I(intv::IILM) = 0;
    k.input(c);
    c.check();
    EXPECT_EQ(c.I(intv::IILM), 3);
    EXPECT_DOUBLE_EQ(c.R(realv::OLTOL), 1e-4);
    EXPECT_DOUBLE_EQ(c.R(realv::NEWTOL), 1e-7);
    EXPECT_DOUBLE_EQ(c.R(32), 5.0);
  }
  // The first bottom configuration keeps the sequential inside loop.
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IILM) = 0;
  // R(99) is the same as in the thermosyphon row above; configuration 1 in place of 4 is what
  // leaves IILM at 0.
  c.R(99) = 0.25;
  c.I(1263) = 1;
  c.check();
  EXPECT_EQ(c.I(intv::IILM), 0);
}

TEST(OptionDefaults, DecanterLiquidReturnForcesNewtonWithoutADecanterFeed) {
  // A 3-PHASE column whose decanter returns liquid to another stage: no feed goes to the
  // decanter, yet only the NEWTON loop solves the return.
  auto inside_loop = [](int returns_word) {
    Column c = Column::simple();
    two_specs(c);
    c.I(intv::IALG) = 3;
    c.I(64) = 1;
    c.I(Column::DEC) = 1;
    c.I(858) = 0;
    c.I(862) = 0;
    // Zero stands for a decanter without a liquid return. That call must leave IILM at 0, which
    // shows that the return forces the loop and not the decanter.
    if (returns_word) c.I(returns_word) = 1;
    c.I(intv::IILM) = 0;
    c.check();
    return c.I(intv::IILM);
  };
  EXPECT_EQ(inside_loop(858), 3);
  EXPECT_EQ(inside_loop(862), 3);
  EXPECT_EQ(inside_loop(0), 0);
}

TEST(OptionDefaults, DesignSpecificationAndVaryCodesRenumberedByWord) {
  Column c = Column::simple();
  two_specs(c);
  // First list: 2236 entries, codes at 2207, flags at 2217.
  c.I(2236) = 3;
  c.I(2207) = 3800;
  c.I(2217) = 3810;
  // A code changes when its flag is 1 and it has a second number: 24 with flag 1 becomes 9, 24
  // with flag 0 stays, and 27 stays in spite of its flag.
  c.I(3800) = 24; c.I(3810) = 1;
  c.I(3801) = 24; c.I(3811) = 0;
  c.I(3802) = 27; c.I(3812) = 1;
  // Second list: 2205 entries, codes at 2176, flags at 2192.
  c.I(2205) = 2;
  c.I(2176) = 3820;
  c.I(2192) = 3830;
  // The second list has its own renumbering: 33 becomes 12, while 36 stays although its flag is 1
  // too.
  c.I(3820) = 33; c.I(3830) = 1;
  c.I(3821) = 36; c.I(3831) = 1;
  c.check();
  EXPECT_EQ(c.I(3800), 9);
  EXPECT_EQ(c.I(3801), 24);
  EXPECT_EQ(c.I(3802), 27);
  EXPECT_EQ(c.I(3820), 12);
  EXPECT_EQ(c.I(3821), 36);
}

TEST(Decanters, SortedByStageWithTheirLists) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 3;
  c.I(64) = 3;
  // Words 50 to 52 hold the positions of the stage, name and real lists. The sort is done in
  // place, so these positions serve after the check as well.
  const Int s = c.I(50), a = c.I(51);
  const Int r = c.I(52);
  // Two decanters share stage 4 to show that equals keep their order: names 21, 22 stay before 31,
  // 32, and 0.4 before 0.41. The decanter of stage 9 moves to the end with its name pair and its
  // 0.9.
  c.I(s) = 9; c.I(s + 1) = 4; c.I(s + 2) = 4;
  // Names of two words each: (11, 12), (21, 22), (31, 32).
  for (Int d = 0; d < 3; ++d) {
    c.I(a + 2 * d) = 10 * (d + 1) + 1;
    c.I(a + 2 * d + 1) = 10 * (d + 1) + 2;
  }
  c.R(r) = 0.9; c.R(r + 1) = 0.4; c.R(r + 2) = 0.41;
  c.check();
  EXPECT_EQ(c.I(s), 4); EXPECT_EQ(c.I(s + 1), 4); EXPECT_EQ(c.I(s + 2), 9);
  const Int names[6] = {21, 22, 31, 32, 11, 12};
  for (Int k = 0; k < 6; ++k) EXPECT_EQ(c.I(a + k), names[k]) << k;
  EXPECT_DOUBLE_EQ(c.R(r), 0.4); EXPECT_DOUBLE_EQ(c.R(r + 1), 0.41); EXPECT_DOUBLE_EQ(c.R(r + 2), 0.9);
}

TEST(PropertySections, EveryRecordHoldsTheMainSet) {
  Column c = Column::simple();
  two_specs(c);
  for (int k = 0; k < 6; ++k) c.propopt[k] = 10 + k;
  c.check();
  // One half of the table has z = 11 records of six words, so both halves make 22. Record r starts
  // 6 * (r - 1) words in, and its six words must read 10 to 15.
  const Int z = 10 + 0 + 0 + 1;
  for (Int r = 1; r <= 2 * z; ++r)
    for (int k = 1; k <= 6; ++k) ASSERT_EQ(c.I(Column::PROPSEC + 6 * (r - 1) + k - 1), 9 + k) << r;
}

TEST(PropertySections, ThreePhaseWithoutFreeWaterUsesSoluWater3) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 3;
  c.propopt[5] = 1;
  c.check();
  EXPECT_EQ(c.count(7020), 1);
  EXPECT_EQ(c.find(7020)->routine, "ZUDL3D");
  EXPECT_EQ(c.find(7020)->level, 3);
  EXPECT_EQ(c.I(Column::PROPSEC + 5), 3);
  EXPECT_EQ(c.propopt[5], 1);  // the record itself is not changed
}

TEST(PropertySections, DirtyWaterRaisesSoluWaterByTen) {
  Column c = Column::simple();
  two_specs(c);
  c.I(intv::IALG) = 3;
  // With dirty water the option becomes 1 + 10 = 11 in the table. It is not replaced by 3, so 7020
  // must stay away.
  c.blkctl[14] = 2;
  c.propopt[5] = 1;
  c.check();
  EXPECT_FALSE(c.has(7020));
  EXPECT_EQ(c.I(Column::PROPSEC + 5), 11);
}

TEST(PropertySections, StageRangeEntryAndApparentApproach) {
  Column c = Column::simple();
  two_specs(c);
  c.propopt[3] = 1;
  c.I(876) = 1;
  const Int base = 3700;
  // Words 867 to 875 point to nine lists placed two words apart, which leaves room for two entries
  // in each.
  for (int w = 867; w <= 875; ++w) c.I(w) = base + 2 * (w - 867);
  c.I(base) = 3;                // S1
  c.I(base + 2) = 5;            // S2
  // The six options sit in the third to eighth lists, so option k goes to base + 4 + 2k and gets
  // 50 to 55.
  for (int k = 0; k < 6; ++k) c.I(base + 4 + 2 * k) = 50 + k;
  c.I(base + 4 + 2 * 3) = 0;    // true/apparent differs from the main set
  c.I(base + 16) = 1;           // both halves
  c.check();
  EXPECT_EQ(c.count(7040), 1);
  const Int z = 11;
  for (Int r : {3, 4, 5})
    for (int half = 0; half < 2; ++half) {
      // The second half starts 6 * 11 = 66 words after the first. For stage 3 the records begin at
      // offsets 12 and 78.
      Int v = Column::PROPSEC + half * 6 * z + 6 * (r - 1);
      EXPECT_EQ(c.I(v), 50);
      EXPECT_EQ(c.I(v + 3), 1);  // the main set's approach
      EXPECT_EQ(c.I(v + 5), 55);
    }
  EXPECT_EQ(c.I(Column::PROPSEC + 6 * 5), 0);  // stage 6 keeps the main set
}

TEST(PropertySections, DecanterEntryWithoutDecanter) {
  Column c = Column::simple();
  two_specs(c);
  c.I(876) = 1;
  const Int base = 3700;
  for (int w = 867; w <= 875; ++w) c.I(w) = base + 2 * (w - 867);
  c.I(base) = 7;
  // An end stage of -1 makes this an entry for the decanter of stage 7, which the column does not
  // have.
  c.I(base + 2) = -1;
  c.check();
  ASSERT_EQ(c.count(7060), 1);
  EXPECT_NE(c.find(7060)->lines[0].find("\"STAGE=           7\" IS"), std::string::npos);
}

TEST(Coolants, NothingGivenGivesEveryMessageInOrder) {
  Column c = Column::simple();
  two_specs(c);
  c.I(587) = 1;
  // Word 562 holds the position of the stage list, so the inner read gives the place to write to.
  c.I(c.I(562)) = 4;
  c.check();
  std::vector<Int> got;
  for (const auto& m : kdx::dms::messages())
    if (m.routine == "ZUDL3D") got.push_back(m.number);
  EXPECT_EQ(got, (std::vector<Int>{7100, 7120, 7140, 7160, 7180}));
  EXPECT_EQ(c.find(7100)->lines[0], "      \"COOLANT PRESSURE\" SPECIFICATION MISSING FOR STAGE=           4");
}

TEST(Coolants, StandInWordsSupplyPressureAndComponent) {
  Column c = Column::simple();
  two_specs(c);
  c.I(587) = 1;
  c.I(c.I(562)) = 4;
  // These four values are enough to silence all five messages of the test above.
  c.R(c.I(583)) = 2e5;
  c.R(c.I(577)) = 1.0;
  c.R(c.I(571)) = 300.0;
  c.R(c.I(574)) = 500.0;
  c.check();
  for (Int n : {7100, 7120, 7140, 7160, 7180}) EXPECT_FALSE(c.has(n)) << n;
}

}  // namespace
