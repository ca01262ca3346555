// The input check of a column in the rigorous rate-based mode: three-phase refusal, kinetic
// reactions and their hold-ups, packed and tray section rules, film increments, coverage of the
// column by rate-based sections, and the corrections written back into the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/vt.h"
#include "src/entries/entries.h"
#include "tests/support/param_name.h"
#include "tests/support/vectors.h"

namespace {

using kdx::Int;
using kdx::Real;
namespace rxn = kdx::rxn;

// Section kinds' lists: PACK-RATE 494 to 521, TRAY-RATE 614 to 658, PACK-RATE2 1684 to 1736,
// TRAY-RATE2 1746 to 1789, each list at its own place with room for ten sentences.
struct RateColumn : kdx::test::InputVectors {
  // The lists take 175 places of 20 words from 3000 on and end below 6500, so the cases can put
  // their own data at 9000 and above.
  static constexpr Int kLen = 12000;
  std::vector<Int> blkctl = std::vector<Int>(30, 0);

  explicit RateColumn(Int nstg = 20) : InputVectors(kLen) {
    // These counts must start at zero, because the builders below raise them by one and use the
    // new value as the entry number.
    for (int w : {367, 376, 381, 493, 525, 659, 1560, 1745, 1800}) I(w) = 0;
    I(kdx::intv::NSTG) = nstg;
    I(kdx::intv::IALG) = kdx::intv::STANDARD;
    // Mode 2 is the rate-based one; with any other value tried below the routine returns without a
    // finding.
    I(kdx::intv::ICMODE) = 2;
    Int next = 3000;
    // The position runs on from one call to the next, so no two lists overlap. Twenty words hold
    // ten entries even in the descriptor lists, which take two words a sentence.
    auto place = [&](int lo, int hi) {
      for (int w = lo; w <= hi; ++w, next += 20) I(w) = next;
    };
    place(364, 366);
    place(459, 459);
    place(483, 483);
    place(494, 521);
    place(614, 658);
    place(1684, 1736);
    place(1746, 1789);
  }
  // Word w holds the position of a list and k counts from 1: with I(364) = 3000, il(364, 2) is
  // I(3001). rl reads the same position in the real vector. An entry of 0 would fall on the word
  // before the list.
  Int& il(int w, Int k) { return I(I(w) + k - 1); }
  Real& rl(int w, Int k) { return R(I(w) + k - 1); }

  // A rating sentence numbered by its place, and its rate-based companion (flag 1); returns the
  // companion's entry.
  Int companion(int count, int number, int flag, int ldesc, int vdesc, Int id) {
    // Raising the count first gives the 1-based number of the new entry.
    const Int k = ++I(count);
    il(number, k) = id;
    il(flag, k) = 1;
    for (int d : {ldesc, vdesc}) {
      // Each sentence has a pair of descriptor words, the number of film points and the position
      // of their values. Sentence 2 uses the third and fourth word of the list; zeros mean that no
      // points are listed.
      I(I(d) + 2 * k - 2) = 0;
      I(I(d) + 2 * k - 1) = 0;
    }
    return k;
  }
  // Adds a rating sentence and, unless rate is false, its rate-based companion. The result is the
  // companion's entry, not the rating sentence's: lists 494 to 521 are indexed by the rating entry
  // and 1684 to 1736 by the companion's. The two differ as soon as a rating sentence has no
  // companion. A result of 0 is no valid entry.
  Int packed(Int first, Int last, Int type = 2, Int size = 25, bool rate = true) {
    const Int j = ++I(525);
    il(494, j) = j;
    il(495, j) = first;
    il(496, j) = last;
    il(497, j) = type;
    il(500, j) = size;
    il(516, j) = 0;
    return rate ? companion(1745, 1684, 1685, 1706, 1708, j) : 0;
  }
  // The tray counterpart of packed, always with a companion. Type 1 is bubble caps, 2 a sieve
  // tray, 3 and 4 valve trays. The diameter goes into the real vector, the other entries into the
  // integer one.
  Int tray(Int first, Int last, Int type, Real diam = 1.5) {
    const Int j = ++I(659);
    il(614, j) = j;
    il(615, j) = first;
    il(616, j) = last;
    il(617, j) = type;
    rl(620, j) = diam;
    il(639, j) = 0;
    return companion(1800, 1746, 1747, 1767, 1769, j);
  }
  // A reaction paragraph on stages s1 to s2: its reactions' (type, phase) pairs.
  void reactions(Int s1, Int s2, std::vector<std::pair<Int, Int>> kinds) {
    rxn::Paragraph p;
    for (auto [type, phase] : kinds) {
      // Type 2 is a kinetic reaction, the only type tried here that needs a hold-up. Phase 1 is
      // vapour, 2 and 3 are liquid.
      rxn::Reaction r;
      r.type = type;
      r.phase = phase;
      r.coef = {-1.0, 1.0};
      p.reactions.push_back(r);
    }
    const Int e = ++I(367);
    il(364, e) = s1;
    il(365, e) = s2;
    // The list keeps only the id of the stored record, through which the reactions' types and
    // phases are reached.
    il(366, e) = rxn::store(p, 2);
  }
  // Clearing the messages first lets a test change a word and run the same column again.
  // Corrections the routine wrote into the input stay, though, so a second run starts from the
  // corrected vectors.
  void run() {
    kdx::dms::clear_messages();
    // The routine takes its arguments by address, so the two lengths need variables of their own.
    Int lintv = lintv_(), lrealv = lrealv_(), zero = 0, a5[20]{};
    kdx::Word w[16]{};
    kdx::VT_ZUDL3(&w[0], &w[1], blkctl.data(), &w[2], a5, &w[3], &zero, &w[4], &w[5], &lintv, intv.data(), &lrealv,
                  realv.data(), &zero, &zero, &zero, &zero, &zero, &zero, &w[6], &w[7], &w[8], &w[9], &w[10], &w[11]);
  }
  Int lintv_() const { return lintv(); }
  Int lrealv_() const { return lrealv(); }
};

// Findings as "ROUTINE number".
std::vector<std::string> findings() {
  // Keeps the order in which the messages were issued, which the expected lists rely on.
  std::vector<std::string> f;
  for (const auto& m : kdx::dms::messages()) f.push_back(m.routine + " " + std::to_string(m.number));
  return f;
}
// Returns the first message with this number, or null. Only the number is compared, not the
// routine, and VT_CHKBS and VT_ZUDL3 both have a 1001. The pointer leads into the engine's list,
// so it must not be used after the next run clears that list.
const kdx::dms::Message* find(Int number) {
  for (const auto& m : kdx::dms::messages())
    if (m.number == number) return &m;
  return nullptr;
}

class RateBasedCheck : public ::testing::Test {
 protected:
  // The message level is global and some tests lower it. Resetting it here, which happens even
  // after a failed assertion, keeps later tests from losing their warnings.
  void TearDown() override { DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 4; }
};

TEST_F(RateBasedCheck, OtherModesAreNotLookedAt) {
  // The third value is the engine's marker for an integer not given, so a column without a mode is
  // skipped as well.
  for (Int mode : {Int{0}, Int{1}, DMS_GLOBAL.i(kdx::dmsw::IMISS)}) {
    RateColumn c;
    c.I(kdx::intv::ICMODE) = mode;
    // Three phases and a kinetic reaction without a hold-up would both be reported in mode 2, so
    // an empty message list proves the early return.
    c.I(kdx::intv::IALG) = kdx::intv::THREE_PHASE;
    c.reactions(2, 4, {{2, 2}});
    DMS_PPRIV.i(14) = 0;
    const Int used = kdx::dms::store_used();
    c.run();
    EXPECT_TRUE(kdx::dms::messages().empty()) << mode;
    EXPECT_EQ(DMS_PPRIV.i(14), 0);
    EXPECT_EQ(kdx::dms::store_used(), used);  // nothing allocated
  }
}

TEST_F(RateBasedCheck, ThreePhasesAreRefusedAndNothingElseIsChecked) {
  for (int variant = 0; variant < 2; ++variant) {
    RateColumn c;
    // Each variant sets just one of the two conditions, since either alone must lead to the
    // refusal.
    if (variant == 0) c.I(kdx::intv::IALG) = kdx::intv::THREE_PHASE;
    if (variant == 1) c.blkctl[14] = 1;  // free water
    const Int k = c.tray(2, 6, 2);
    c.il(1752, k) = 2;  // a finding of its own, not reached
    c.run();
    EXPECT_EQ(findings(), std::vector<std::string>{"VT_ZUDL3 1001"});
    const auto* m = find(1001);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level, 2);
    EXPECT_EQ(m->lines, (std::vector<std::string>{"      FREE-WATER=YES, FREE-WATER=DIRTY OR NPHASE=3",
                                                  "      IS NOT ALLOWED WHEN CALC-MODE=RIG-RATE."}));
  }
}

TEST_F(RateBasedCheck, WithoutRateBasedSectionsOnlyKineticStagesWithoutHoldUpsAreReported) {
  RateColumn c(10);
  c.packed(1, 4, 2, 25, false);  // a rating sentence without companion
  c.reactions(6, 7, {{2, 2}});
  c.I(1560) = 1;  // NQ curves: not looked at without coverage
  c.I(493) = 1;
  c.il(459, 1) = 3;
  c.il(483, 1) = 1;  // a pressure-updating packed sizing section: not looked at either
  c.run();
  // 8001 comes once for the column, 8010 once for each kinetic stage, here 6 and 7. find(8010)
  // therefore returns the one for stage 6.
  EXPECT_EQ(findings(), (std::vector<std::string>{"VT_ZUDL3 8001", "VT_ZUDL3 8010", "VT_ZUDL3 8010"}));
  const auto* m = find(8010);
  EXPECT_EQ(m->level, 1);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"      EITHER HOLD-UP OR RESIDENCE TIME OR USER SUBROUTINE IS REQUIRED",
                                                "      FOR STAGE (     6) FOR KINETIC REACTIONS."}));
  // A lower number is more severe: 1 is an error, 3 a warning that disappears when the message
  // level is set below it.
  EXPECT_EQ(find(8001)->level, 3);
  // A HOLD-UP or a RES-TIME sentence answers for the kinetic stages.
  for (int w : {376, 381}) {
    // Both counts are cleared before one is set, so each sentence is shown to be enough alone.
    // 8001 remains because the column still has no rate-based section.
    c.I(376) = c.I(381) = 0;
    c.I(w) = 1;
    c.run();
    EXPECT_EQ(findings(), std::vector<std::string>{"VT_ZUDL3 8001"});
  }
}

TEST_F(RateBasedCheck, KineticPhasesFollowTheReactionsOfEachParagraph) {
  RateColumn c(12);
  // The range 5 to 3 is read as 3 to 5. In the next paragraph the second stage is missing, so only
  // stage 8 counts.
  c.reactions(5, 3, {{2, 1}});          // reversed range, vapour
  c.reactions(8, c.missing(), {{2, 3}}); // one stage, a liquid phase
  c.reactions(10, 11, {{1, 2}, {3, 1}});  // no kinetic reaction: nothing to hold
  c.run();
  std::vector<Int> stages;
  for (const auto& m : kdx::dms::messages())
    if (m.number == 8010) stages.push_back(std::stoi(m.lines[1].substr(17, 6)));
  EXPECT_EQ(stages, (std::vector<Int>{3, 4, 5, 8}));
  // The phase decides which hold-up a packed section on those stages needs: vapour on 3 to 5.
  RateColumn v(12);
  v.reactions(5, 3, {{2, 1}});
  const Int k = v.packed(2, 6);
  v.il(1693, k) = 4;  // PERCENT-DATA
  v.run();
  // 2016 asks for the vapour hold-up and 2017 for the liquid one. Section 2-6 covers the vapour
  // reaction on 3 to 5, so just the first may appear.
  EXPECT_TRUE(find(2016) != nullptr);
  EXPECT_TRUE(find(2017) == nullptr);
}

TEST_F(RateBasedCheck, ABaffledThermosyphonKeepsTheLastTwoStagesForEquilibrium) {
  for (Int level : {Int{4}, Int{1}}) {
    RateColumn c(20);
    DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = level;
    // Value 3 is the thermosyphon with the auxiliary baffle. On 20 stages it takes stages 19 and
    // 20 out of the section 10-20, which must then end at 18.
    c.I(1263) = 3;
    c.packed(10, 20);
    // Stage 18 stays inside the shortened section, while 19 and 20 fall outside it and have no
    // hold-up. The two 8010 findings thus show that the later checks already use the corrected
    // range.
    c.reactions(18, 20, {{2, 2}});
    c.run();
    EXPECT_EQ(c.il(496, 1), 18);  // corrected whatever the message level
    if (level == 4) {
      const auto* m = find(2147);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->level, 3);
      EXPECT_EQ(m->lines,
                (std::vector<std::string>{
                    "      Stage NT-1 and NT for circulation with auxiliary baffle thermosyphon",
                    "      configuration are equilibrium stages.  Change the last stage of",
                    "      PACK RATING section   1 from  20 to  18 to avoid this warning."}));
      // Stages 19 and 20 are no longer in the rate-based section.
      std::vector<std::string> f = findings();
      EXPECT_EQ(std::count(f.begin(), f.end(), "VT_ZUDL3 8010"), 2);
    } else {
      // The level 3 warning about the change is held back at message level 1, but the correction
      // has been made and its two errors are still written.
      EXPECT_EQ(findings(), (std::vector<std::string>{"VT_ZUDL3 8010", "VT_ZUDL3 8010"}));
    }
  }
  // Configurations without the auxiliary baffle keep the section.
  RateColumn c(20);
  c.I(1263) = 2;
  c.packed(10, 20);
  c.run();
  EXPECT_EQ(c.il(496, 1), 20);
  EXPECT_TRUE(kdx::dms::messages().empty());
}

TEST_F(RateBasedCheck, OverlappingSectionsSkipTheBaseStageAndNqCurveChecks) {
  RateColumn c(12);
  // Both sections contain stage 5. That alone is reported, and the wrong base stage and the NQ
  // curves set below stay unmentioned until the overlap is gone.
  Int k1 = c.packed(1, 5), k2 = c.packed(5, 10);
  c.il(1709, k1) = 8;  // outside its section: a base-stage finding when the check runs
  c.il(1709, k2) = 7;
  c.I(1560) = 2;
  c.run();
  EXPECT_EQ(findings(), std::vector<std::string>{"VT_ZUDL3 8002"});
  const auto* m = find(8002);
  EXPECT_EQ(m->lines[2], "      OVERLAPPING SECTIONS ARE NOT ALLOWED.  STAGE (           5) APPEARS");
  // Apart, both checks run.
  c.il(495, 2) = 6;
  c.run();
  EXPECT_EQ(findings(), (std::vector<std::string>{"VT_CHKBS 1001", "VT_ZUDL3 7000"}));
}

TEST_F(RateBasedCheck, PressureUpdatingPackedSizingSectionsAreRefused) {
  RateColumn c(12);
  // The tray section supplies the rate-based coverage without which packed sizing sections are not
  // looked at. Bubble caps add no finding of their own.
  c.tray(2, 9, 1);
  c.I(493) = 2;
  c.il(459, 1) = 4;
  // Sizing section 4 does not update the pressure and section 5 does, so the message must name 5
  // even though it is the second entry.
  c.il(483, 1) = 0;
  c.il(459, 2) = 5;
  c.il(483, 2) = 1;
  c.run();
  EXPECT_EQ(findings(), std::vector<std::string>{"VT_ZUDL3 5001"});
  EXPECT_EQ(find(5001)->lines[2], "      (\"PACK-SIZE\" SECTION:            5)");
}

TEST_F(RateBasedCheck, TheEngineIsToldTheBlockIsRateBased) {
  RateColumn c;
  // The word is global and may still be set from an earlier run, so it is cleared to show that
  // this run sets it.
  DMS_PPRIV.i(14) = 0;
  c.packed(2, 6);
  c.run();
  EXPECT_EQ(DMS_PPRIV.i(14), 1);
}

// The rules of one section: what the case builds on a 20-stage column, and the findings in order.
struct Case {
  // Free text with blanks and hyphens; test_name turns it into a name that the test framework
  // accepts.
  std::string label;
  std::function<void(RateColumn&)> build;
  // Compared as a whole list, so the order matters and any additional finding fails the case.
  std::vector<std::string> findings;
};

// A Raschig packing takes the Raschig correlations by default, which this build evaluates only on
// packings whose loading, flooding and hold-up constants the databank has (9998 elsewhere).
const std::vector<Case> kPacked = {
    {"pall rings from the databank", [](RateColumn& c) { c.packed(2, 8); }, {}},
    {"raschig vendor with billet hold-up and no reaction",
     [](RateColumn& c) { Int k = c.packed(2, 8, 1, 25); c.il(498, 1) = 9; c.il(1693, k) = 3; },
     {"VT_ZUDL3 2010", "VT_ZUDL3 2012", "VT_ZUDL3 9998"}},
    {"raschig vendor with user hold-up",
     [](RateColumn& c) { Int k = c.packed(2, 8, 1, 25); c.il(498, 1) = 9; c.il(1693, k) = 100; },
     {"VT_ZUDL3 2012", "VT_ZUDL3 9998"}},
    {"raschig type without hold-up", [](RateColumn& c) { c.packed(2, 8, 802, 25); c.rl(502, 1) = 300.0;
                                                          c.rl(503, 1) = 0.97; c.rl(1711, 1) = 1.5;
                                                          c.rl(1712, 1) = 0.4; }, {"VT_ZUDL3 9998"}},
    {"structured packing with onda", [](RateColumn& c) { Int k = c.packed(2, 8, 250); c.il(1690, k) = 1; },
     {"VT_ZUDL3 1010"}},
    {"structured packing with brf-85 from the databank",
     [](RateColumn& c) { Int k = c.packed(2, 8, 250); c.il(1690, k) = 11; }, {}},
    {"unknown structured packing with brf-85",
     [](RateColumn& c) { Int k = c.packed(2, 8, 300); c.il(1690, k) = 11; },
     {"VT_ZUDL3 2060", "VT_ZUDL3 2070", "VT_ZUDL3 2110", "VT_ZUDL3 2120", "VT_ZUDL3 2130"}},
    {"random packing with brf-92", [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1690, k) = 12; },
     {"VT_ZUDL3 1020", "VT_ZUDL3 2130"}},
    {"structured packing with onda area", [](RateColumn& c) { Int k = c.packed(2, 8, 250); c.il(1692, k) = 21; },
     {"VT_ZUDL3 1030"}},
    {"random packing with brf area", [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1692, k) = 22; },
     {"VT_ZUDL3 1040"}},
    {"random packing with brf hold-up for a reaction",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 2; c.reactions(4, 4, {{2, 2}}); },
     {"VT_ZUDL3 1050", "VT_ZUDL3 2130"}},
    {"unknown random packing with onda",
     [](RateColumn& c) { c.packed(2, 8, 3, 25); },
     {"VT_ZUDL3 2050", "VT_ZUDL3 2060", "VT_ZUDL3 2070"}},
    {"size code of the thousands ranges", [](RateColumn& c) { c.packed(2, 8, 2, 2025); }, {}},
    {"raschig mass transfer (no constants)",
     [](RateColumn& c) { Int k = c.packed(2, 8, 1, 25); c.il(1690, k) = 4; }, {"VT_ZUDL3 9998"}},
    {"billet-99 area (no constants)", [](RateColumn& c) { Int k = c.packed(2, 8, 1, 25); c.il(1692, k) = 5; },
     {"VT_ZUDL3 9998"}},
    {"billet-99 on pall rings (the databank's constants)",
     [](RateColumn& c) { Int k = c.packed(2, 8, 2, 50); c.il(1690, k) = 5; c.il(1692, k) = 5; c.il(1693, k) = 6;
                         // The kinetic reaction gives the chosen hold-up a use. Without one in the
                         // section, a hold-up choice is itself reported as 2012, as in the Raschig
                         // vendor cases above.
                         c.reactions(3, 4, {{2, 2}}); }, {}},
    {"raschig vendor on pall rings (its defaults run)", [](RateColumn& c) { c.packed(2, 8); c.il(498, 1) = 9; }, {}},
    {"modified-tsai area", [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1692, k) = 4; }, {}},
    {"montz hold-up for a reaction on corrugated sheets",
     [](RateColumn& c) { Int k = c.packed(2, 8, 250); c.il(1693, k) = 7; c.reactions(3, 4, {{2, 2}}); }, {}},
    {"raschig vendor's hold-up for a reaction (no constants)",
     [](RateColumn& c) { Int k = c.packed(2, 8, 1, 25); c.il(498, 1) = 9; c.il(1693, k) = 3; c.reactions(3, 4, {{2, 2}}); },
     {"VT_ZUDL3 2010", "VT_ZUDL3 9998"}},
    {"unknown random packing with billet",
     [](RateColumn& c) { Int k = c.packed(2, 8, 3, 25); c.il(1690, k) = 3; c.il(1692, k) = 100; },
     {"VT_ZUDL3 2060", "VT_ZUDL3 2070", "VT_ZUDL3 2080", "VT_ZUDL3 2090"}},
    {"liquid kinetics with percent data and nothing given",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 4; c.reactions(3, 4, {{2, 2}}); },
     {"VT_ZUDL3 2017"}},
    {"liquid kinetics with percent data and a liquid hold-up",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 4; c.rl(1698, k) = 10.0;
                         // The value in list 1698 answers the liquid reaction's need, so 2017 of
                         // the case before disappears and 2012 takes its place.
                         c.reactions(3, 4, {{2, 2}}); },
     {"VT_ZUDL3 2012"}},
    {"liquid kinetics with a liquid hold-up and its percentage",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 4; c.rl(1698, k) = 10.0; c.rl(1702, k) = 5.0;
                         // The hold-up is given both as a value and as a percentage, which adds
                         // 2015 to the finding of the case before.
                         c.reactions(3, 4, {{2, 2}}); },
     {"VT_ZUDL3 2012", "VT_ZUDL3 2015"}},
    {"vapour hold-up and its percentage",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.rl(1695, k) = 1.0; c.rl(1701, k) = 5.0; },
     {"VT_ZUDL3 2014"}},
    {"vapour kinetics with percent data",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 4; c.reactions(3, 4, {{2, 1}}); },
     {"VT_ZUDL3 2016"}},
    {"stichlmair without constants",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 1; c.reactions(3, 4, {{2, 2}}); },
     {"VT_ZUDL3 2135"}},
    {"stichlmair with its constants",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1693, k) = 1; c.reactions(3, 4, {{2, 2}});
                         // The three Stichlmair constants belong to the rating sentence, hence
                         // entry 1 and not k. Without them the same column gives 2135.
                         for (int w = 518; w <= 520; ++w) c.rl(w, 1) = 1.0; },
     {}},
    {"generalized mass transfer without its sentence",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1690, k) = 99; }, {"VT_ZUDL3 2145", "VT_ZUDL3 2260"}},
    {"generalized heat transfer without its sentence",
     [](RateColumn& c) { Int k = c.packed(2, 8); c.il(1691, k) = 99; }, {"VT_ZUDL3 2145"}},
    {"generalized area naming a sentence of another section",
     [](RateColumn& c) {
       Int k = c.packed(2, 8);
       c.il(1692, k) = 99;
       // The section asks for generalized sentence 4, while the only one in the input (count in
       // word 2028, numbers at the position in word 1978) is number 3. The search fails and gives
       // 2261.
       c.il(1725, k) = 4;
       c.I(2028) = 1;
       c.I(1978) = 9000;
       c.I(9000) = 3;
     },
     {"VT_ZUDL3 2261"}},
    {"generalized mass transfer and area with a constant missing",
     [](RateColumn& c) {
       Int k = c.packed(2, 8);
       c.il(1690, k) = 99;
       c.il(1692, k) = 99;
       // Matches the number stored at 9000, so the sentence is found and the check goes on to its
       // constants.
       c.il(1725, k) = 3;
       c.I(2028) = 1;
       c.I(1978) = 9000;
       c.I(9000) = 3;
       // Gives every constant a place of its own: kk = 1 sets word 1980 to 9101, so R(9101) below
       // is the value behind word 1980. Places left untouched count as not given.
       for (int kk = 1; kk <= 30; ++kk) c.I(1979 + kk) = 9100 + kk;
       c.R(9101) = 0.5;   // vapour constant given, liquid and area not
     },
     {"VT_ZUDL3 2207", "VT_ZUDL3 2214"}},
    {"liquid points out of order", [](RateColumn& c) {
       Int k = c.packed(2, 8);
       c.il(1705, k) = 2;
       // The companion's descriptor pair: two points, with their values from 9500 on. The count
       // also stands in list 1705 and has to agree, or the count rule would fire instead of the
       // order rule.
       c.I(c.I(1706) + 2 * k - 2) = 2;
       c.I(c.I(1706) + 2 * k - 1) = 9500;
       // 0.5 before 0.3 breaks the rising order. The number 2012 reads as rule 2, kind 1 for
       // packing, phase 2 for liquid.
       c.R(9500) = 0.5;
       c.R(9501) = 0.3;
     },
     {"VT_DISCR 2012"}},
};

const std::vector<Case> kTrays = {
    {"bubble caps with hughmark", [](RateColumn& c) { Int k = c.tray(2, 8, 1); c.il(1752, k) = 2; }, {}},
    {"sieve tray with hughmark ends the check",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 2);
       c.il(1752, k) = 2;
       // A second section with a conflict of its own. Its finding must not appear, because 4030 in
       // the first section ends the whole check.
       k = c.tray(10, 12, 3);
       c.il(1754, k) = 2;  // not reached
     },
     {"VT_ZUDL3 4030"}},
    {"bubble caps with scheffe", [](RateColumn& c) { Int k = c.tray(2, 8, 1); c.il(1752, k) = 11; },
     {"VT_ZUDL3 4040"}},
    {"valve tray with chan-fair", [](RateColumn& c) { Int k = c.tray(2, 8, 3); c.il(1752, k) = 21; },
     {"VT_ZUDL3 4050"}},
    {"valve tray with zuiderweg", [](RateColumn& c) { Int k = c.tray(2, 8, 4); c.il(1752, k) = 22; },
     {"VT_ZUDL3 4060"}},
    {"bubble caps with chen-chuang", [](RateColumn& c) { Int k = c.tray(2, 8, 1); c.il(1752, k) = 23; },
     {"VT_ZUDL3 4070"}},
    {"sieve tray with zuiderweg and scheffe area",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 2);
       c.il(1752, k) = 22;
       c.il(1754, k) = 1;
       // Hold-up 100 is the user's own, which keeps this case to the choice of area. The next case
       // changes the hold-up instead and gets 4090.
       c.il(1755, k) = 100;
       c.reactions(3, 3, {{2, 2}});
     },
     {"VT_ZUDL3 4080", "VT_ZUDL3 4110"}},
    {"sieve tray with zuiderweg and bennett hold-up",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 2);
       c.il(1752, k) = 22;
       c.il(1755, k) = 1;
       // With the hole diameter given, 4160 stays away and the unsuitable hold-up is the only
       // finding left.
       c.rl(643, 1) = 0.005;
       c.reactions(3, 3, {{2, 2}});
     },
     {"VT_ZUDL3 4090"}},
    {"valve tray with zuiderweg area and no pitch",
     [](RateColumn& c) { Int k = c.tray(2, 8, 3); c.il(1754, k) = 2; }, {"VT_ZUDL3 4120", "VT_ZUDL3 4160"}},
    {"valve tray with zuiderweg hold-up for a reaction",
     [](RateColumn& c) { Int k = c.tray(2, 8, 3); c.il(1755, k) = 2; c.reactions(3, 3, {{2, 2}}); },
     {"VT_ZUDL3 4130", "VT_ZUDL3 4170"}},
    {"valve tray with stichlmair hold-up for a reaction",
     [](RateColumn& c) { Int k = c.tray(2, 8, 3); c.il(1755, k) = 3; c.reactions(3, 3, {{2, 2}}); },
     {"VT_ZUDL3 4140"}},
    {"hold-up correlation without a reaction",
     [](RateColumn& c) { Int k = c.tray(2, 8, 3); c.il(1755, k) = 2; }, {"VT_ZUDL3 4012"}},
    {"sieve tray without a hole diameter", [](RateColumn& c) { c.tray(2, 8, 2); }, {"VT_ZUDL3 4160"}},
    {"sieve tray with the default pitch", [](RateColumn& c) { c.tray(2, 8, 2); c.rl(643, 1) = 0.005; }, {}},
    {"chen-chuang pitch above five holes",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 2);
       c.il(1752, k) = 23;
       c.rl(1772, k) = 0.02;
       // 0.02 / 0.003 is about 6.7 hole diameters, above the limit of five. The next case has 0.02
       // / 0.005 = 4 and passes.
       c.rl(643, 1) = 0.003;
     },
     {"VT_ZUDL3 4190"}},
    {"chen-chuang pitch of four holes",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 2);
       c.il(1752, k) = 23;
       c.rl(1772, k) = 0.02;
       c.rl(643, 1) = 0.005;
     },
     {}},
    {"chen-chuang without a pitch",
     [](RateColumn& c) { Int k = c.tray(2, 8, 2); c.il(1752, k) = 23; c.il(1754, k) = 100; }, {"VT_ZUDL3 4150"}},
    {"pitch wider than the column",
     [](RateColumn& c) { Int k = c.tray(2, 8, 2, 0.3); c.rl(1772, k) = 0.5; c.rl(643, 1) = 0.005; },
     {"VT_ZUDL3 4180"}},
    {"pitch below the hole", [](RateColumn& c) { Int k = c.tray(2, 8, 2); c.rl(1772, k) = 0.004;
                                                 // The pitch of 0.004 is smaller than the hole of
                                                 // 0.005, so neighbouring holes would run into each
                                                 // other.
                                                 c.rl(643, 1) = 0.005; }, {"VT_ZUDL3 4200"}},
    {"generalized mass transfer without its sentence",
     [](RateColumn& c) { Int k = c.tray(2, 8, 1); c.il(1752, k) = 99; }, {"VT_ZUDL3 4210", "VT_ZUDL3 2360"}},
    {"generalized area with its constant missing",
     [](RateColumn& c) {
       Int k = c.tray(2, 8, 1);
       c.il(1754, k) = 99;
       c.il(1780, k) = 2;
       c.I(2079) = 1;
       c.I(2029) = 9000;
       c.I(9000) = 2;
       // The tray counterpart of the packed constants: words 2032 to 2058 point to 9101 to 9127.
       // None of these places is filled, so the area constant is reported.
       for (int kk = 1; kk <= 27; ++kk) c.I(2031 + kk) = 9100 + kk;
     },
     {"VT_ZUDL3 2312"}},
    {"vapour points out of order", [](RateColumn& c) {
       Int k = c.tray(2, 8, 1);
       c.il(1768, k) = 2;
       c.I(c.I(1769) + 2 * k - 2) = 2;
       c.I(c.I(1769) + 2 * k - 1) = 9500;
       // Two equal points break two rules at once, 2021 for the order and 3021 beside it, whereas
       // falling points give only the first.
       c.R(9500) = 0.3;
       c.R(9501) = 0.3;
     },
     {"VT_DISCR 2021", "VT_DISCR 3021"}},
};

// Packed and tray cases have separate fixture types, so that each table is run by its own test
// body and listed under its own name.
class PackedSectionRules : public ::testing::TestWithParam<Case> {};
class TraySectionRules : public ::testing::TestWithParam<Case> {};

// The section's own findings; 8001 and 8010 belong to the column as a whole.
std::vector<std::string> section_findings() {
  std::vector<std::string> f;
  // Only 8010 is filtered out. Each case builds a rate-based section, so an 8001 would be a real
  // difference and still fails the comparison.
  for (const auto& s : findings())
    if (s != "VT_ZUDL3 8010") f.push_back(s);
  return f;
}

TEST_P(PackedSectionRules, GiveTheirFindingsAndNoOthers) {
  // A fresh column for each case: the build functions only add entries, and most address the first
  // one.
  RateColumn c;
  GetParam().build(c);
  c.run();
  EXPECT_EQ(section_findings(), GetParam().findings);
}
TEST_P(TraySectionRules, GiveTheirFindingsAndNoOthers) {
  RateColumn c;
  GetParam().build(c);
  c.run();
  EXPECT_EQ(section_findings(), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(RateBased, PackedSectionRules, ::testing::ValuesIn(kPacked),
                         [](const auto& info) { return kdx::test::test_name(info.param.label); });
INSTANTIATE_TEST_SUITE_P(RateBased, TraySectionRules, ::testing::ValuesIn(kTrays),
                         [](const auto& info) { return kdx::test::test_name(info.param.label); });

TEST_F(RateBasedCheck, PackedSectionTextsCarryTheSectionNumber) {
  RateColumn c;
  c.packed(2, 8);
  // The faults are all put into the second section, so a text that named the first one, or a fixed
  // number, would fail.
  Int k = c.packed(9, 12);
  c.il(498, 2) = 9;
  c.il(1693, k) = 3;
  c.il(1690, k) = 99;
  c.run();
  const auto* m = find(2010);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->level, 3);
  EXPECT_EQ(m->lines, (std::vector<std::string>{
                          "      WHEN \"VENDOR=RASCHIG\", HOLDUP CAN ONLY BE \"USER\" OR LEFT BLANK.",
                          "      IF LEFT BLANK, A MODIFIED VERSION OF BILLET AND SCHULTES (1993)",
                          "      WILL BE USED (\"PACK-RATE\" SECTION:            2)"}));
  EXPECT_EQ(find(2145)->lines.back(), "      (\"PACK-RATE\" SECTION:            2)");
  // This text pads the section number to a narrower field than the 2145 text above, so the two
  // expected strings differ on purpose.
  EXPECT_EQ(find(2260)->lines.back(), "      (\"PACK-RATE\" SECTION:      2)");
  EXPECT_EQ(find(2012)->level, 3);
  EXPECT_EQ(find(2145)->level, 2);
}

TEST_F(RateBasedCheck, SulzerVendorsNewCorrelationExcludesStichlmair) {
  // Vendor 8 with option 0 refuses the Stichlmair hold-up. With option 1 it is admitted and its
  // missing constants are reported instead. Both findings have the number 2135, so only the first
  // line tells them apart.
  for (Int option : {Int{0}, Int{1}}) {
    RateColumn c;
    c.I(1941) = option;
    Int k = c.packed(2, 8, 250);
    c.il(498, 1) = 8;
    c.il(1693, k) = 1;
    c.reactions(3, 4, {{2, 2}});
    c.run();
    const auto* m = find(2135);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lines[0], option == 0 ? "      HOLDUP CORRELATION STICHLMAIR89 IS NOT ALLOWED"
                                       : "      STICHLMAIR CONSTANTS C1, C2 AND C3 MUST BE AVAILABLE");
  }
}

TEST_F(RateBasedCheck, StructuredPackingDataIsWrittenBackUnlessTheVendorKeepsIt) {
  for (Int vendor : {Int{1}, Int{8}}) {
    RateColumn c;
    Int k = c.packed(2, 8, 250);
    c.il(498, 1) = vendor;
    // Set for both vendors: a value in the input must survive whether or not the missing ones are
    // filled in from the databank.
    c.rl(1716, k) = 0.02;  // a given side stands
    c.run();
    if (vendor == 1) {
      EXPECT_EQ(c.rl(512, 1), 45.0);
      EXPECT_EQ(c.rl(1715, k), 0.0241);
      EXPECT_EQ(c.rl(1717, k), 0.0119);
    } else {
      // For vendor 8 the entries keep the marker 1e35, so the databank values are not written into
      // the input.
      EXPECT_EQ(c.rl(512, 1), 1e35);
      EXPECT_EQ(c.rl(1715, k), 1e35);
    }
    EXPECT_EQ(c.rl(1716, k), 0.02);
  }
}

TEST_F(RateBasedCheck, TrayTypeFindingsEndTheCheckAtEveryMessageLevel) {
  for (Int mt : {Int{2}, Int{1}}) {
    RateColumn c;
    DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 1;
    Int k = c.tray(2, 8, 2);
    c.il(1752, k) = mt;
    // Rules out the finding for a missing hole diameter, so the choice of correlation alone
    // separates the two passes.
    c.rl(643, 1) = 0.005;
    // Stage 15 lies outside section 2-8 and has no hold-up, so 8010 is due whenever the check gets
    // that far. With mt = 1, which suits a sieve tray, it does.
    c.reactions(15, 15, {{2, 2}});  // an error-level finding after the sections
    c.run();
    // A correlation outside its tray type is an error, written at the lowest level too, and the
    // error after the sections is never reached.
    EXPECT_EQ(findings(),
              mt == 2 ? std::vector<std::string>{"VT_ZUDL3 4030"} : std::vector<std::string>{"VT_ZUDL3 8010"})
        << mt;
    if (mt == 2) {
      EXPECT_EQ(find(4030)->level, 1);
    }
  }
}

TEST_F(RateBasedCheck, AFilmIncrementThatRunsPastTheFilmIsDroppedOnce) {
  for (Int kind : {Int{1}, Int{2}}) {
    for (Int level : {Int{4}, Int{2}}) {
      RateColumn c;
      DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = level;
      Int k = kind == 1 ? c.packed(2, 8) : c.tray(2, 8, 1);
      // Both the liquid and the vapour film get ten points and share the increment in R(260). Once
      // the first has been refused the word holds the missing marker, so the second gives no
      // message and the count is 1.
      c.il(kind == 1 ? 1705 : 1766, k) = 10;
      c.il(kind == 1 ? 1707 : 1768, k) = 10;
      // Ten steps of 0.1 use up the whole film, taken as 1, and leave nothing for the last piece.
      // The steps of 0.09 further down end at 0.9 and leave 0.1.
      c.R(260) = -0.1;
      c.run();
      // Checked at both message levels: at level 2 the warning is held back, but the increment
      // must be dropped all the same.
      EXPECT_EQ(c.R(260), 1e35);
      const Int number = kind == 1 ? 7100 : 7200;
      std::vector<std::string> f = findings();
      EXPECT_EQ(std::count(f.begin(), f.end(), "VT_ZUDL3 " + std::to_string(number)), level == 4 ? 1 : 0);
      if (level == 4) {
        EXPECT_EQ(find(number)->level, 3);
        EXPECT_EQ(find(number)->lines,
                  (std::vector<std::string>{
                      std::string("      THE LAST DISCRETIZED FILM THICKNESS IS NEGATIVE FOR ") +
                          (kind == 1 ? "PACK" : "TRAY") + "-RATE    1.",
                      "      DISC-INCR IS IGNORED AND THE DEFAULT DISC-RATIO IS USED."}));
      }
    }
  }
  // Ten points of -0.09 end inside the film.
  RateColumn c;
  Int k = c.packed(2, 8);
  c.il(1705, k) = 10;
  c.R(260) = -0.09;
  c.run();
  EXPECT_EQ(c.R(260), -0.09);
  EXPECT_TRUE(kdx::dms::messages().empty());
}

// The library's default hole pitch lays the holes on a triangular pitch that opens the given
// fraction of the tray: one half hole per equilateral triangle of side p.
TEST(RateBasedLibrary, DefaultHolePitchGivesTheOpenAreaOfATriangularLayout) {
  kdx::test::InputVectors store(1);  // the engine's markers
  const Real d = 0.005;
  for (Real f : {0.06, 0.1, 0.14}) {
    Real p = 1e35;
    TPSR_HOLEPITCHDEF(&d, &f, &p);
    // Turns the pitch back into an open fraction: half a hole over the area of a triangle of side
    // p. For d = 0.005 and f = 0.1 the pitch comes to about 0.0151, roughly three hole diameters.
    const Real open = 0.5 * (M_PI * d * d / 4.0) / (std::sqrt(3.0) / 4.0 * p * p);
    EXPECT_NEAR(open, f, 1e-3 * f);
  }
  // Without a diameter and a fraction there is nothing to derive, and the pitch must keep its
  // missing marker.
  Real none = 1e35, p = 1e35, d2 = 1e35;
  TPSR_HOLEPITCHDEF(&d2, &none, &p);
  EXPECT_EQ(p, 1e35);
}

// A corrugated sheet packing of base B, side S and height h holds 4 S / (B h) of sheet per unit
// volume: the databank's geometry agrees with its specific area.
TEST(RateBasedLibrary, CorrugationGeometryAgreesWithTheSpecificArea) {
  kdx::test::InputVectors store(1);
  Int type = 250, vendor = 1, material = 0, size = 0;
  Real record[12], work = 0, area = 1e35, voidf = 1e35, c[3] = {1e35, 1e35, 1e35}, psize = 1e35, w[5], cl = 1e35,
                   cv = 1e35, value = 1e35;
  // Every field starts as not given, so the values checked below must come from the databank
  // lookups.
  for (Real& r : record) r = 1e35;
  kdx::Word text[10]{};
  VT_RTRSPP(&type, &vendor, &material, &size, &work, record, &work);
  TPSR_RETRPF(&type, &vendor, &material, &size, &value, &area, &voidf, &c[0], &c[1], &c[2], &work, &psize, &w[0],
              &w[1], &w[2], &w[3], &w[4], &cl, &cv, text, &work);
  // Entries 5, 6 and 7 are the base, side and height. They come from one lookup and the area from
  // another, so agreement within 6 percent is asked for, not equality.
  EXPECT_NEAR(4.0 * record[6] / (record[5] * record[7]), area, 0.06 * area);
  EXPECT_GT(voidf, 0.9);
  EXPECT_LT(voidf, 1.0);
}

// The reaction record carries the class table the rate-based check reads: one entry per reaction
// with its type and phase.
TEST(RateBasedLibrary, ReactionRecordsCarryTheirClassTable) {
  kdx::test::InputVectors store(1);
  rxn::Paragraph p;
  // The reactions differ in type and phase, so columns that were swapped or shifted by one would
  // show.
  for (auto [type, phase] : std::vector<std::pair<Int, Int>>{{1, 2}, {2, 1}, {2, 4}}) {
    rxn::Reaction r;
    r.type = type;
    r.phase = phase;
    p.reactions.push_back(r);
  }
  p.rates = {rxn::Kinetic{2, true, true, 1.0, 1.0}};
  const Int id = rxn::store(p, 3);
  Int b = 0, x = 0, y = 0;
  // Turns the record's id into its offset b in the store. The reads below go through plex with
  // offsets from there.
  DMS_LOCATM(&id, &b, &x, &y);
  auto w = [](Int k) { return kdx::dms::plex(k).i; };
  // Word 6 of the record holds the 1-based position of the header, hence the minus one. The table
  // positions read from the header are counted from h.
  const Int h = b + w(b + 6) - 1;
  ASSERT_EQ(w(h + 49), 3);
  for (Int r = 1; r <= 3; ++r) {
    // The position in word 4 is used without the minus one that words 38 to 40 need, so the two
    // forms must not be made alike.
    const Int ident = w(h + w(h + 4) + r - 1);
    // The class table is three parallel columns, found through words 38 to 40: the reaction's
    // identifier, its type and its phase.
    EXPECT_EQ(w(h + w(h + 38) - 1 + r - 1), ident);
    EXPECT_EQ(w(h + w(h + 39) - 1 + r - 1), p.reactions[r - 1].type);
    EXPECT_EQ(w(h + w(h + 40) - 1 + r - 1), p.reactions[r - 1].phase);
  }
  // The table lies inside the record.
  EXPECT_LE(h + w(h + 40) - 1 + 3, b + DMS_LENTHI(&id));
}

}  // namespace
