// The input check entry and its check groups: tables of inputs with the messages they must give
// and the words they must correct.
#include <gtest/gtest.h>

#include <functional>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/ivab/ivab.h"
#include "engine/rt/rt.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// Real marker for "not given". A table entry with this value after the check means that the word
// was left open.
constexpr Real Zudl03M = 1e35;

// Condenser and reboiler completion.
struct CondCase {
  const char* name;
  Int condenser;  // missing marker for none
  Real rdv, t1;
  Int message;    // 0: none
  // What the two words must hold after the check, including when a finding stops the completion.
  Real rdv_after, q1_after;
};

TEST(InputCheckEntry, CondenserCompletion) {
  const Int none = -2147483647;
  // Where input and condenser option agree, the missing words are filled: NONE gives RDV 1 and Q1
  // 0, TOTAL gives RDV 0, PARTIAL-V gives RDV 1. Where they conflict, the message comes and the
  // words stay as entered: NONE with RDV 0.5 keeps 0.5 and gets no zero duty, and TOTAL with T1
  // keeps RDV missing. PARTIAL-V-L has no single answer, so nothing is filled in.
  const CondCase cases[] = {
      {"no condenser option, nothing given", none, Zudl03M, Zudl03M, 0, 1.0, Zudl03M},
      {"NONE without RDV", 0, Zudl03M, Zudl03M, 0, 1.0, 0.0},
      {"NONE with RDV 1", 0, 1.0, Zudl03M, 0, 1.0, 0.0},
      {"NONE with RDV 0.5", 0, 0.5, Zudl03M, 7002, 0.5, Zudl03M},
      {"TOTAL without RDV", 1, Zudl03M, Zudl03M, 0, 0.0, Zudl03M},
      {"TOTAL with RDV 0.2", 1, 0.2, Zudl03M, 7001, 0.2, Zudl03M},
      {"TOTAL with T1", 1, Zudl03M, 350.0, 7003, Zudl03M, Zudl03M},
      {"PARTIAL-V without RDV", 2, Zudl03M, Zudl03M, 0, 1.0, Zudl03M},
      {"PARTIAL-V-L without RDV", 3, Zudl03M, Zudl03M, 0, Zudl03M, Zudl03M},
      {"PARTIAL-V-L with T1", 3, Zudl03M, 350.0, 0, Zudl03M, Zudl03M},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh column for each row, since the check writes into the words it is given.
    Column col = Column::simple();
    col.I(intv::CONDENSER_CODE) = c.condenser;
    col.R(realv::RDV) = c.rdv;
    col.R(realv::T1) = c.t1;
    col.check();
    // Compares presence with expectation for each of the three numbers, so a wrong message fails
    // the row just as a missing one does.
    for (Int n : {7001, 7002, 7003}) EXPECT_EQ(col.has(n), n == c.message) << n;
    // Rows with message 0 have nothing to look up.
    if (c.message) {
      EXPECT_EQ(col.find(c.message)->level, 1);
    }
    // Exact comparison is right here: the values are assigned, not computed, and the missing
    // marker must come back unchanged.
    EXPECT_EQ(col.R(realv::RDV), c.rdv_after);
    EXPECT_EQ(col.R(realv::Q1), c.q1_after);
  }
}

TEST(InputCheckEntry, MissingReboilerSetsZeroDutyThatCountsAsSpecification) {
  Column col = Column::simple();
  // Reboiler code 0 makes the completion write QN = 0, and this zero is then counted beside RR as
  // the second specification. Without it the column would be reported as underspecified by 7320.
  col.I(intv::REBOILER_CODE) = 0;
  col.R(realv::RR) = 2.0;  // RR and the zero reboiler duty: exactly specified
  col.feed(10);     // a feed on the bottom stage keeps it wet
  col.check();
  EXPECT_EQ(col.R(realv::QN), 0.0);
  EXPECT_FALSE(col.has(7320));
  EXPECT_FALSE(col.has(7330));
  EXPECT_FALSE(col.has(7050));
}

// Every check group, by the input that must give a finding.
struct Zudl03Case {
  const char* name;
  std::function<void(Column&)> input;
  Int number;
  Int level;
  Int times = 1;
};

// RR and D specify the column exactly. Rows use this when their finding has nothing to do with the
// number of specifications.
void two_specs(Column& c) {
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
}

TEST(InputCheckGroups, FindingsTable) {
  // A row asserts its own number, level and count, and other findings of the same input do not
  // fail it. This matters for rows that replace two_specs with a deliberate conflict, such as "D
  // and B". The row with three vapour products expects 7110 twice: the second and the third
  // product each give one.
  const Zudl03Case cases[] = {
      // Feeds and products.
      {"feed without a stage", [](Column& c) { two_specs(c); c.I(Column::FEED_STAGE) = -2147483647; }, 7009, 1},
      {"decanter feed on a two-phase column", [](Column& c) { two_specs(c); c.I(Column::FEED_CONV) = 4; }, 7010, 1},
      {"Q1 = 0 without a top feed", [](Column& c) { c.R(realv::Q1) = 0.0; c.R(realv::RR) = 2.0; }, 7040, 2},
      {"QN = 0 without a bottom feed", [](Column& c) { c.R(realv::QN) = 0.0; c.R(realv::RR) = 2.0; }, 7050, 2},
      {"product without a stage", [](Column& c) { two_specs(c); c.product(-2147483647, 1); }, 7060, 1},
      {"L1 distillate on NONIDEAL", [](Column& c) { two_specs(c); c.I(intv::IALG) = 2; c.product(1, 2); }, 7070, 1},
      {"L1 side product on two-phase column", [](Column& c) { two_specs(c); c.product(5, 2); }, 7090, 1},
      {"two vapour products from stage 1", [](Column& c) { two_specs(c); c.product(1, 1); c.product(1, 1); }, 7110, 1},
      {"three vapour products from stage 1",
       [](Column& c) { two_specs(c); c.product(1, 1); c.product(1, 1); c.product(1, 1); }, 7110, 1, 2},
      {"side flow given on two bases",
       [](Column& c) { two_specs(c); c.product(5, 0, 0.1); c.R(Column::PROD_F2 + 2) = 3.0; }, 7120, 2},
      {"total draw-off with a flow", [](Column& c) { two_specs(c); c.product(5, 4, 0.1); }, 7130, 2},
      {"side product without a flow", [](Column& c) { two_specs(c); c.product(5, 0); }, 7140, 2},
      {"distillate flow in PRODUCTS", [](Column& c) { two_specs(c); c.R(Column::PROD_F1) = 0.01; }, 7150, 2},
      {"three liquid products on a stage",
       [](Column& c) { two_specs(c); c.product(5, 0, 0.1); c.product(5, 2); c.product(5, 3); }, 7190, 1},
      {"L and L1 on one stage", [](Column& c) { two_specs(c); c.product(5, 0, 0.1); c.product(5, 2); }, 7200, 1},
      {"L1 without L2", [](Column& c) { two_specs(c); c.product(5, 2); }, 7210, 1},
      {"no bottom liquid", [](Column& c) { two_specs(c); c.I(Column::PROD_PHASE + 1) = 1; }, 7220, 1},
      // Pressures.
      {"no pressure", [](Column& c) { two_specs(c); c.I(intv::PRES_COUNT) = 0; }, 7230, 2},
      {"DP-COL with a stage-3 pressure only",
       [](Column& c) { two_specs(c); c.I(Column::PRES_STAGE) = 3; c.R(realv::DP_COL) = 1000.0; }, 7240, 2},
      {"DP-COL with a stage-3 pressure too", [](Column& c) { two_specs(c); c.pressure(3); c.R(realv::DP_COL) = 1000.0; }, 7250, 2},
      {"DP-COL and DP-STAGE", [](Column& c) { two_specs(c); c.R(realv::DP_COL) = 1000.0; c.R(realv::DP_STAGE) = 100.0; }, 7260, 2},
      {"stage-2 pressure and DP-COND", [](Column& c) { two_specs(c); c.pressure(2); c.R(realv::DP_COND) = 100.0; }, 7263, 2},
      {"segment pressure drop with DP-STAGE", [](Column& c) { two_specs(c); c.I(1220) = 1; c.R(realv::DP_STAGE) = 100.0; }, 7264, 2},
      {"segment pressure drop and a profile", [](Column& c) { two_specs(c); c.I(1220) = 1; c.pressure(5); }, 7266, 2},
      {"segment pressure drop without pressure", [](Column& c) { two_specs(c); c.I(1220) = 1; c.I(intv::PRES_COUNT) = 0; }, 7267, 2},
      {"segment pressure drop, stage-2 pressure",
       [](Column& c) { two_specs(c); c.I(1220) = 1; c.I(Column::PRES_STAGE) = 2; }, 7268, 2},
      // Top stage.
      {"PARTIAL-V-L without RDV or T1", [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; }, 7270, 2},
      {"RDV and T1", [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; c.R(realv::RDV) = 0.5; c.R(realv::T1) = 300.0; }, 7275, 2},
      {"T1 without a vapour distillate", [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; c.R(realv::T1) = 300.0; }, 7280, 2},
      {"RDV 0.5 with only a vapour distillate",
       [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; c.R(realv::RDV) = 0.5; c.I(Column::PROD_PHASE) = 1; }, 7285, 2},
      {"RDV 0.5 with only a liquid distillate", [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; c.R(realv::RDV) = 0.5; }, 7290, 2},
      // Column specifications.
      {"RR on two bases", [](Column& c) { two_specs(c); c.R(68) = 2.0; }, 7300, 2},
      {"mass distillate beside a repeated RR", [](Column& c) { c.R(realv::RR) = 2.0; c.R(68) = 2.0; c.R(76) = 1.0; }, 7310, 2},
      {"only RR", [](Column& c) { c.R(realv::RR) = 2.0; }, 7320, 2},
      {"RR, D and B", [](Column& c) { two_specs(c); c.R(realv::B) = 0.01; }, 7330, 2},
      {"D:F on two bases and RR", [](Column& c) { c.R(realv::RR) = 2.0; c.R(realv::D_F) = 0.5; c.R(80) = 0.5; }, 7330, 2},
      // Efficiencies, advice, subcooled reflux.
      {"STAGE-EFF and COMP-EFF", [](Column& c) { two_specs(c); c.I(255) = 1; c.I(258) = 1; }, 7350, 2},
      {"L1-STAGE-EFF on two-phase", [](Column& c) { two_specs(c); c.I(827) = 1; }, 7360, 3},
      {"L2-COMP-EFF on two-phase", [](Column& c) { two_specs(c); c.I(837) = 1; }, 7370, 3},
      {"segment STAGE-EFF and COMP-EFF", [](Column& c) { two_specs(c); c.I(1225) = 1; c.I(1231) = 1; }, 7376, 2},
      {"both duties without T-EST", [](Column& c) { c.R(realv::Q1) = -1e6; c.R(realv::QN) = 1e6; }, 7380, 4},
      {"both subcooling values", [](Column& c) { two_specs(c); c.R(86) = 5.0; c.R(87) = 300.0; }, 7430, 3},
      {"subcooled reflux with T1", [](Column& c) { two_specs(c); c.I(intv::CONDENSER_CODE) = 3; c.R(realv::T1) = 300.0; c.R(86) = 5.0; },
       7435, 2},
      {"L1-STAGE-EFF with Murphree on 3-PHASE", [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(23) = 1; c.I(827) = 1; },
       7365, 1},
      {"L2-STAGE-EFF with Murphree on 3-PHASE", [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(23) = 1; c.I(834) = 1; },
       7375, 1},
      {"segment L1-COMP-EFF on two-phase", [](Column& c) { two_specs(c); c.I(1247) = 1; }, 7377, 3},
      {"segment L1 efficiency with Murphree on 3-PHASE",
       [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(23) = 1; c.I(1236) = 1; }, 7378, 1},
      {"segment L2-STAGE-EFF on two-phase", [](Column& c) { two_specs(c); c.I(1241) = 1; }, 7379, 3},
      {"segment L2 efficiency with Murphree on 3-PHASE",
       [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(23) = 1; c.I(1253) = 1; }, 7381, 1},
      // Three-phase decanter input.
      {"decanter feed without decanters", [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(Column::FEED_CONV) = 4; },
       7020, 1},
      {"decanter feed to a stage without one",
       [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(Column::FEED_CONV) = 4; c.I(64) = 1; c.I(Column::DEC) = 3; },
       7030, 1},
      {"top decanter fully given, RDV as a guess",
       [](Column& c) {
         // The vapour share 0.3 is open to a guess because the decanter on stage 1 is given in
         // full. Words 57 and 52 hold list positions, so its two specifications are written
         // through them.
         two_specs(c); c.I(intv::IALG) = 3; c.I(intv::CONDENSER_CODE) = 3; c.R(realv::RDV) = 0.3; c.I(64) = 1; c.I(Column::DEC) = 1;
         // The first product is turned into vapour and a liquid one is added, so stage 1 has both
         // distillates, as an RDV between 0 and 1 requires.
         c.R(c.I(57)) = 0.5; c.R(c.I(52)) = 0.5; c.I(Column::PROD_PHASE) = 1; c.product(1, 0);
       },
       7340, 3},
      {"top decanter fully given, RDV outside (0, 1)",
       [](Column& c) {
         // RDV 1.0 is the edge of the interval and counts as outside it, so the finding is 7345 at
         // level 2 instead of 7340 at level 3.
         two_specs(c); c.I(intv::IALG) = 3; c.I(intv::CONDENSER_CODE) = 3; c.R(realv::RDV) = 1.0; c.I(64) = 1; c.I(Column::DEC) = 1;
         c.R(c.I(57)) = 0.5; c.R(c.I(52)) = 0.5; c.I(Column::PROD_PHASE) = 1;
       },
       7345, 2},
      {"subcooled reflux with a decanter on stage 1",
       [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.R(86) = 5.0; c.I(64) = 1; c.I(Column::DEC) = 1; }, 7315, 1},
      {"T1 with a decanter on stage 1",
       [](Column& c) { two_specs(c); c.I(intv::IALG) = 3; c.I(intv::CONDENSER_CODE) = 3; c.R(realv::T1) = 300.0; c.I(64) = 1; c.I(Column::DEC) = 1; },
       7316, 1},
      // Two-phase rules.
      {"L1 and VN", [](Column& c) { c.R(realv::L1) = 0.01; c.R(realv::VN) = 0.01; }, 7490, 2},
      {"L1 and QN", [](Column& c) { c.R(realv::L1) = 0.01; c.R(realv::QN) = 1e6; }, 7500, 2},
      {"L1 and Q1", [](Column& c) { c.R(realv::L1) = 0.01; c.R(realv::Q1) = -1e6; }, 7510, 2},
      {"VN and Q1", [](Column& c) { c.R(realv::VN) = 0.01; c.R(realv::Q1) = -1e6; }, 7520, 2},
      {"VN and QN", [](Column& c) { c.R(realv::VN) = 0.01; c.R(realv::QN) = 1e6; }, 7530, 2},
      {"D and B", [](Column& c) { c.R(realv::D) = 0.01; c.R(realv::B) = 0.01; }, 7540, 2},
      {"D:F and B:F", [](Column& c) { c.R(realv::D_F) = 0.5; c.R(realv::B_F) = 0.5; }, 7545, 2},
      {"decanters on a two-phase column", [](Column& c) { two_specs(c); c.I(64) = 1; c.I(Column::DEC) = 3; }, 7550, 2},
      {"L2-STAGES on a two-phase column", [](Column& c) { two_specs(c); c.I(220) = 1; }, 7560, 3},
      {"L2-COMPS on a two-phase column", [](Column& c) { two_specs(c); c.I(49) = 1; }, 7570, 3},
      {"X-EST without Y-EST", [](Column& c) { two_specs(c); c.I(131) = 2; }, 7580, 2},
      {"X1-EST on a two-phase column", [](Column& c) { two_specs(c); c.I(135) = 2; }, 7600, 2},
      {"X2-EST on a two-phase column", [](Column& c) { two_specs(c); c.I(139) = 2; }, 7610, 2},
      {"free water without RW", [](Column& c) { two_specs(c); c.blkctl[14] = 1; }, 7620, 2},
      {"free water on NONIDEAL", [](Column& c) { two_specs(c); c.blkctl[14] = 1; c.I(intv::IALG) = 2; }, 7630, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Column col = Column::simple();
    c.input(col);
    col.check();
    Int times = 0;
    // Remembers the first match; its level stands for the row even when the message comes more
    // than once.
    const kdx::dms::Message* m = nullptr;
    // Matches on the routine as well as the number, so a message of the same number from another
    // routine is not counted.
    for (const auto& x : kdx::dms::messages())
      if (x.number == c.number && x.routine == "ZUDL03") {
        ++times;
        if (!m) m = &x;
      }
    // Has to come before the level is read: each row expects at least one message, so m is set
    // once this holds. As an ASSERT it leaves the whole test, and the rows after a failing one are
    // not run.
    ASSERT_EQ(times, c.times);
    EXPECT_EQ(m->level, c.level);
  }
}

TEST(InputCheckGroups, ExactlySpecifiedColumnIsClean) {
  Column col = Column::simple();
  two_specs(col);
  col.check();
  // Looks at the complete message list, not a range of numbers, and names each unwanted message in
  // the failure.
  for (const auto& m : kdx::dms::messages()) ADD_FAILURE() << m.number << " " << m.routine;
}

TEST(InputCheckGroups, RepeatedBasisCountsOnceButFeedRatioWordsCountEach) {
  Column a = Column::simple();
  a.R(realv::RR) = 2.0;
  // The repeat is reported as 7300, yet RR and D still make two specifications: neither too few
  // (7320) nor too many (7330).
  a.R(68) = 2.0;  // RR twice: one specification
  a.R(realv::D) = 0.01;
  a.check();
  EXPECT_TRUE(a.has(7300));
  EXPECT_FALSE(a.has(7330));
  EXPECT_FALSE(a.has(7320));
  Column b = Column::simple();
  b.R(realv::D_F) = 0.5;
  // Nothing else is given on this column, so it is complete only if both ratio words are counted.
  // The table row with RR added reaches three and gives 7330.
  b.R(80) = 0.5;  // D:F twice: two specifications
  b.check();
  EXPECT_FALSE(b.has(7320));
  EXPECT_FALSE(b.has(7330));
}

TEST(InputCheckGroups, TwoStageColumnGivesOnlyTheTwoStageMessage) {
  // With two stages, stage 2 is also the bottom. The same pressure input on the ten-stage column
  // of the table gives 7263; here 7262 must take its place.
  Column col = Column::simple(2);
  two_specs(col);
  col.pressure(2);
  col.R(realv::DP_COND) = 100.0;
  col.check();
  EXPECT_TRUE(col.has(7262));
  EXPECT_FALSE(col.has(7263));
}

TEST(InputCheckGroups, HeatInputOnAnEndStageCountsAsItsDuty) {
  // No specification and a heat inlet on each end stage: exactly specified.
  Column col = Column::simple();
  Int q1 = col.stream("Q1"), qn = col.stream("QN");
  // The heat streams follow the material feed in the inlet list, so they are inlets 2 and 3 and
  // their stages go to entries 2 and 3 of the feed-stage list.
  col.inlets.push_back(q1);
  col.inlets.push_back(qn);
  col.I(Column::FEED_STAGE + 1) = 1;
  col.I(Column::FEED_STAGE + 2) = 10;
  // Tells the check how many inlets carry heat. Placed on stages 1 and 10, they count as the
  // condenser and reboiler duties.
  col.nqin = 2;
  col.check();
  EXPECT_FALSE(col.has(7320));
  // The heat inlets have stages of their own, so they must not be reported as feeds without a
  // stage.
  EXPECT_FALSE(col.has(7009));
  EXPECT_TRUE(col.has(7380));  // both duties now count as specified
}

TEST(InputCheckGroups, SubcooledRefluxAndPumparoundsDrawnFromTheTop) {
  Column col = Column::simple();
  two_specs(col);
  col.R(86) = 5.0;
  col.I(intv::NPA) = 2;
  // Entries 1 and 2 of the draw-stage list: both pumparounds draw from stage 1, where the reflux
  // is subcooled. The finding is given once for each, hence a count of two.
  col.I(Column::PA) = 1;
  col.I(Column::PA + 1) = 1;
  col.check();
  EXPECT_EQ(col.count(7480), 2);
}

TEST(InputCheckGroups, MessageLinesCarryStreamAndStage) {
  Column col = Column::simple();
  two_specs(col);
  // The third product of the column after its distillate and bottoms, hence the name P3, which the
  // text pads to eight characters.
  col.product(5, 2);
  col.check();
  const auto* m = col.find(7090);
  ASSERT_NE(m, nullptr);
  // Guards the indexing below. The first two lines are compared because they carry the stream name
  // and the stage number, the latter right-aligned in twelve columns.
  ASSERT_EQ(m->lines.size(), 3u);
  EXPECT_EQ(m->lines[0], "      INCORRECT PHASE SPECIFICATION FOR PRODUCT STREAM \"P3      \"");
  EXPECT_EQ(m->lines[1], "      FROM STAGE (           5).  \"PHASE=L1\" OR \"L2\" IS ONLY ALLOWED");
}

TEST(InputCheckGroups, FindingsAndCorrectionsDoNotDependOnTheMessageLevel) {
  // Below every level nothing prints, yet the completion still writes its words.
  Column col = Column::simple();
  col.I(intv::CONDENSER_CODE) = 0;
  col.I(intv::REBOILER_CODE) = 0;
  // The level is engine state shared beyond this column. With messages held back, the corrected
  // words are the remaining sign that the checks ran.
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 0;
  col.check();
  EXPECT_TRUE(kdx::dms::messages().empty());
  EXPECT_EQ(col.R(realv::RDV), 1.0);
  EXPECT_EQ(col.R(realv::Q1), 0.0);
  EXPECT_EQ(col.R(realv::QN), 0.0);
}

TEST(InputCheckGroups, MainBlockSkippedWhenEngineSaysSo) {
  Column col = Column::simple();
  col.R(realv::RR) = 2.0;  // underspecified, but the main block does not run
  col.I(intv::CONDENSER_CODE) = 1;
  // This engine word switches the main block off. The lone RR would otherwise give 7320, so the
  // absence of that number shows the skip.
  DMS_ERRTWO.i(49) = 0;
  col.check();
  EXPECT_FALSE(col.has(7320));
  EXPECT_EQ(col.R(realv::RDV), 0.0);  // the completion still runs
  // Puts the shared engine word back for the tests that follow. The checks above are EXPECTs, so a
  // failed one does not keep the test from getting here.
  DMS_ERRTWO.i(49) = 1;
}

}  // namespace

namespace {

TEST(InputCheckEntry, ListOutsideTheVectorsIsReportedAndTheCheckGoesOn) {
  Column col = Column::simple();
  col.R(realv::RR) = 2.0;
  col.R(realv::D) = 0.01;
  col.I(intv::PRES_COUNT) = 0;                   // a finding of the group after the faulty one
  // Lies 50 past the vector's length, so reading the feed stages fails in the feed and product
  // group. The other inputs plant one finding each in later groups; if the check stopped at the
  // fault, those would be missing.
  col.I(intv::FEED_STAGES) = Column::kLen + 50;  // the feed-stage list points past the end of INTV
  col.I(2205) = 1;                               // and a later group's finding: a SPEC without VARY
  col.I(Column::MISC) = 1;
  col.I(intv::ICMODE) = 2;  // rate-based mode without a rate-based section: the last checker's finding
  // Collects the history output in memory. It has to be open before the check runs, and it is read
  // before being closed.
  kdx::rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  EXPECT_NO_THROW(col.check());
  const auto& h = kdx::rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  // True when a line of the history contains the text; the position within the line does not
  // matter.
  auto has = [&](const std::string& text) {
    for (const auto& l : h)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("FEEDS AND PRODUCTS NOT FULLY CHECKED"));
  EXPECT_TRUE(has(std::to_string(Column::kLen + 50)));  // the bad position itself
  kdx::rt::close(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  EXPECT_TRUE(col.has(8001));  // the last checker still ran
  EXPECT_TRUE(col.has(7230));  // the pressure group still ran
  EXPECT_TRUE(col.has(7840));  // and so did the design-specification group
  // The fault is reported in the history, and no message numbered 9000 or above may appear for it
  // in the message list.
  for (const auto& m : kdx::dms::messages()) EXPECT_LT(m.number, 9000) << m.number;
}

}  // namespace

namespace {

TEST(InputCheckEntry, NoCheckerIsNamedAsNotBuilt) {
  Column col = Column::simple();
  // RR and D complete the column, so the check runs through its groups on ordinary input while the
  // history is collected for the search below.
  col.R(realv::RR) = 2.0;
  col.R(realv::D) = 0.01;
  kdx::rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  col.check();
  const auto& h = kdx::rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  auto has = [&](const std::string& text) {
    for (const auto& l : h)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(has("REACTIONS, CHEMISTRY AND HOLD-UPS"));  // checked, so not named
  EXPECT_FALSE(has("PLOTS, HEATING CURVES AND NZC"));
  EXPECT_FALSE(has("DESIGN SPECIFICATIONS AND MANIPULATED VARIABLES"));  // checked, so not named
  EXPECT_FALSE(has("NQ CURVES"));
  EXPECT_FALSE(has("LIQUID-LIQUID INPUT"));
  // The general phrase catches a group whose own title is not listed here.
  EXPECT_FALSE(has("NOT BUILT YET"));
  EXPECT_FALSE(has("THREE-PHASE AND DECANTER INPUT"));  // a two-phase column has none to skip
  kdx::rt::close(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
}

}  // namespace

namespace {

TEST(InputCheckGroups, FeedsBelowTheBottomStageCountAsBottomFeeds) {
  // NSTG + 1 is the engine's way of feeding below the bottom stage; a stage further out is the
  // run driver's to refuse. Neither leaves the bottom stage dry.
  for (Int stage : {11, 15}) {
    SCOPED_TRACE(stage);
    Column col = Column::simple();
    col.R(realv::RR) = 2.0;
    // A zero reboiler duty is acceptable when a feed reaches the bottom, so 7050 shows whether the
    // added feed was taken as a bottom feed.
    col.R(realv::QN) = 0.0;
    col.feed(stage);
    col.check();
    EXPECT_FALSE(col.has(7050));
  }
  // The same input without the extra feed does give 7050. This proves that the loop above passes
  // because of the feed and not because the rule is asleep.
  Column dry = Column::simple();
  dry.R(realv::RR) = 2.0;
  dry.R(realv::QN) = 0.0;
  dry.check();
  EXPECT_TRUE(dry.has(7050));
}

TEST(InputCheckGroups, ProductStagesOutsideTheColumnAreCheckedWithoutHarm) {
  // The per-stage counters cover stages 1 to NSTG only; an outlet beyond them is still classified
  // and must not touch a neighbouring area.
  Column col = Column::simple();
  col.R(realv::RR) = 2.0;
  col.R(realv::D) = 0.01;
  // One outlet beyond each end of a ten-stage column: a liquid at 14 and a vapour at 0. Counting
  // the second one in the place of stage 1 could raise 7110, the finding for several vapour
  // products there.
  col.product(14, 0, 0.1);
  col.product(0, 1, 0.1);
  EXPECT_NO_THROW(col.check());
  EXPECT_FALSE(col.has(7110));
}

// The engine's data management library learns the bound options the column needs: -15 for a
// rate-based calculation mode, 5 for a three-phase algorithm, 8 for extra chemistry input; the
// block's algorithm goes into the engine's algorithm map.
TEST(InputCheckEntry, BoundOptionsAndAlgorithmMapGoToTheEngine) {
  // Local to this test, where it hides the struct of the same name that the findings table uses.
  struct Zudl03Case {
    const char* name;
    Int icmode, ialg, w367;
    std::vector<Int> codes;
  };
  // The codes are compared in order: with both conditions met, the three-phase 5 comes before the
  // chemistry 8. A plain two-phase column must send no option.
  const Zudl03Case cases[] = {
      {"equilibrium two-phase", 0, 1, 0, {}},
      {"rate-based mode", 1, 1, 0, {-15}},
      {"three-phase", 0, 3, 0, {5}},
      {"three-phase with INTV 367", 0, 3, 1, {5, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Column col = Column::simple();
    // Clears what earlier checks left in the algorithm map, so that the call count below belongs
    // to this row's check alone.
    kdx::ivab::reset();
    // Words 78, 4 and 367 are written by number: the calculation mode, the algorithm and the count
    // of reaction entries.
    col.I(78) = c.icmode;
    col.I(4) = c.ialg;
    col.I(367) = c.w367;
    col.check();
    EXPECT_EQ(kdx::dms::bound_options(), c.codes);
    // The map must be set exactly once per check, also when no bound option is needed.
    EXPECT_EQ(kdx::ivab::last_algorithm_map().calls, 1);
    EXPECT_EQ(kdx::ivab::last_algorithm_map().mode, 2);
    // The algorithm is passed on as entered: 1 for the two-phase rows and 3 for the three-phase
    // ones.
    EXPECT_EQ(kdx::ivab::last_algorithm_map().algorithm, c.ialg);
  }
}

}  // namespace
