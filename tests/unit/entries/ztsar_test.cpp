// Tray sizing and rating input check: the findings each section must give (and only those), the
// defaults written back, and the texts of the messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/words.h"
#include "src/entries/entries.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/sizing_sections.h"

using kdx::Int;
using kdx::Real;
using kdx::test::Sections;

namespace {

// Stands for a tray type, valve type or update flag that was not given. The overlap cases store it
// in word 639 because, under the block-wide flag, a section whose own flag is missing still
// updates.
constexpr Int kZtsarMiss = -2147483647;  // the integer missing marker
// Passed as the third argument of tray_size and tray_rate. The type decides which rules and
// defaults apply: a ballast tray must give valve thickness and material, a float valve tray its
// lift, and the default valve type and flooding method differ as well.
constexpr Int CAPS = 1, SIEVE = 2, BALLAST = 3, FLEXI = 4, FLOAT = 5;

// Empties the global message list so that findings show this call alone. The check fills defaults
// into the arrays of s, so a second run on the same object would start from values the first one
// wrote; the tests that vary an input therefore build a new Sections.
void run(Sections& s) {
  kdx::dms::clear_messages();
  kdx::ZTSAR(s.lintv(), s.iv(), s.lrealv(), s.rv());
}

// One row of the table: build edits an empty Sections, and findings lists what the check must then
// write, in order and with repeats. The narrow four-pass bubble-cap tray, for example, needs
// "ZTSAR 71" four times.
struct ZtsarCase {
  // Feeds the gtest parameter name, so labels have to stay distinct after test_name has converted
  // them.
  std::string label;
  std::function<void(Sections&)> build;
  std::vector<std::string> findings;
};

// A rated sieve section on stages 3 to 8, two metres across, one pass, unless a case says else.
Int sieve(Sections& s, Int npass = 1, Real diam = 2.0) { return s.tray_rate(3, 8, SIEVE, npass, diam); }

// Here 1e35 marks a real value as not given. Findings 1 to 6 belong to sizing sections, those from
// 21 on to rating sections. Downcomer data must suit the pass count: one pass takes neither centre
// nor off-centre widths, and two passes take a centre width (word 631) but no off-centre one
// (632). On three passes a centre value alone gets one finding and a centre with an off-centre
// value another: clearance 628 alone gives 61, together with 629 it gives 63.
const std::vector<ZtsarCase> kZtsarCases = {
    {"sieve section", [](Sections& s) { sieve(s); }, {}},
    {"sizing section at the condenser", [](Sections& s) { s.R(58) = 1e35; s.tray_size(1, 8, SIEVE); }, {"ZTSAR 1"}},
    {"sizing section at the reboiler", [](Sections& s) { s.R(59) = 2e6; s.tray_size(5, 20, SIEVE); }, {"ZTSAR 2"}},
    {"sizing at a thermosyphon reboiler", [](Sections& s) { s.R(59) = 2e6; s.R(97) = 400.0; s.tray_size(5, 20, SIEVE); },
     {}},
    {"sizing section reversed", [](Sections& s) { s.tray_size(8, 5, SIEVE); }, {"ZTSAR 3"}},
    {"sizing section of five passes", [](Sections& s) { s.tray_size(5, 8, SIEVE, 5); }, {"ZTSAR 4"}},
    {"sizing flexi with Glitsch flooding", [](Sections& s) { Int j = s.tray_size(5, 8, FLEXI); s.il(609, j) = 4; },
     {"ZTSAR 5"}},
    {"sizing sieve with B960 flooding", [](Sections& s) { Int j = s.tray_size(5, 8, SIEVE); s.il(609, j) = 7; },
     {"ZTSAR 6"}},
    {"rating at stage 1 without a condenser", [](Sections& s) { s.tray_rate(1, 8, SIEVE); }, {}},
    {"rating with condenser duty not given", [](Sections& s) { s.R(58) = 1e35; s.tray_rate(1, 8, SIEVE); },
     {"ZTSAR 21"}},
    {"rating at the reboiler", [](Sections& s) { s.R(59) = -1e6; s.tray_rate(9, 20, SIEVE); }, {"ZTSAR 22"}},
    {"rating reversed", [](Sections& s) { s.tray_rate(8, 3, SIEVE); }, {"ZTSAR 23"}},
    {"rating without a tray type", [](Sections& s) { s.tray_rate(3, 8, kZtsarMiss); }, {"ZTSAR 24"}},
    {"rating of five passes", [](Sections& s) { sieve(s, 5); }, {"ZTSAR 25"}},
    {"rating without a diameter", [](Sections& s) { sieve(s, 1, 1e35); }, {"ZTSAR 26"}},
    {"one pass with a weir on panel C", [](Sections& s) { Int j = sieve(s); s.rl(625, j) = 0.05; }, {"ZTSAR 27"}},
    {"one pass with an off-centre clearance", [](Sections& s) { Int j = sieve(s); s.rl(629, j) = 0.04; },
     {"ZTSAR 28"}},
    {"one pass with a centre top width", [](Sections& s) { Int j = sieve(s); s.rl(631, j) = 0.2; }, {"ZTSAR 29"}},
    {"one pass with a centre bottom width", [](Sections& s) { Int j = sieve(s); s.rl(634, j) = 0.2; },
     {"ZTSAR 30"}},
    {"one pass with an off-centre height", [](Sections& s) { Int j = sieve(s); s.rl(638, j) = 0.5; }, {"ZTSAR 31"}},
    {"two passes with a weir on panel D", [](Sections& s) { Int j = sieve(s, 2); s.rl(626, j) = 0.05; },
     {"ZTSAR 48"}},
    {"two passes with an off-centre clearance", [](Sections& s) { Int j = sieve(s, 2); s.rl(629, j) = 0.04; },
     {"ZTSAR 49"}},
    {"two passes with an off-centre top width", [](Sections& s) { Int j = sieve(s, 2); s.rl(632, j) = 0.1; },
     {"ZTSAR 50"}},
    {"two passes with an off-centre bottom width", [](Sections& s) { Int j = sieve(s, 2); s.rl(635, j) = 0.1; },
     {"ZTSAR 52"}},
    {"two-pass caps with an off-centre height",
     [](Sections& s) { Int j = s.tray_rate(3, 8, CAPS, 2, 0.3); s.rl(638, j) = 0.5; }, {"ZTSAR 54"}},
    {"two passes with a centre width", [](Sections& s) { Int j = sieve(s, 2); s.rl(631, j) = 0.15; }, {}},
    {"three passes with a weir on panel D", [](Sections& s) { Int j = sieve(s, 3); s.rl(626, j) = 0.05; },
     {"ZTSAR 62"}},
    {"three passes with a centre clearance only", [](Sections& s) { Int j = sieve(s, 3); s.rl(628, j) = 0.04; },
     {"ZTSAR 61"}},
    {"three passes with a centre top width only", [](Sections& s) { Int j = sieve(s, 3); s.rl(631, j) = 0.15; },
     {"ZTSAR 51"}},
    {"three passes with a centre bottom width only", [](Sections& s) { Int j = sieve(s, 3); s.rl(634, j) = 0.15; },
     {"ZTSAR 53"}},
    {"three passes with a centre height only", [](Sections& s) { Int j = sieve(s, 3); s.rl(637, j) = 0.5; },
     {"ZTSAR 62"}},
    {"three passes with both clearances",
     [](Sections& s) { Int j = sieve(s, 3); s.rl(628, j) = 0.04; s.rl(629, j) = 0.04; }, {"ZTSAR 63"}},
    {"three passes with both top widths",
     [](Sections& s) { Int j = sieve(s, 3); s.rl(631, j) = 0.15; s.rl(632, j) = 0.15; }, {"ZTSAR 64"}},
    {"three passes with both bottom widths",
     [](Sections& s) { Int j = sieve(s, 3); s.rl(634, j) = 0.15; s.rl(635, j) = 0.15; }, {"ZTSAR 65"}},
    {"three passes with both heights",
     [](Sections& s) { Int j = sieve(s, 3); s.rl(637, j) = 0.5; s.rl(638, j) = 0.5; }, {"ZTSAR 66"}},
    {"ballast without deck, valve thickness or material",
     [](Sections& s) { Int j = s.tray_rate(3, 8, BALLAST); s.rl(658, j) = 1e35; },
     {"ZTSAR 32", "ZTSAR 36", "ZTSAR 37"}},
    {"ballast with valve type A-14",
     [](Sections& s) { Int j = s.tray_rate(3, 8, BALLAST); s.il(646, j) = 3; s.rl(647, j) = 0.0015; s.il(648, j) = 2; },
     {"ZTSAR 33"}},
    {"flexi with valve type BDP", [](Sections& s) { Int j = s.tray_rate(3, 8, FLEXI); s.il(646, j) = 10; },
     {"ZTSAR 34"}},
    {"flexi with valve type S and B960 flooding",
     [](Sections& s) { Int j = s.tray_rate(3, 8, FLEXI); s.il(646, j) = 12; s.il(656, j) = 6; }, {"ZTSAR 69"}},
    {"flexi with Glitsch flooding", [](Sections& s) { Int j = s.tray_rate(3, 8, FLEXI); s.il(656, j) = 4; },
     {"ZTSAR 67"}},
    {"sieve with B960-1 flooding", [](Sections& s) { Int j = sieve(s); s.il(656, j) = 7; }, {"ZTSAR 68"}},
    {"float valve of valve type V-1 without lift",
     [](Sections& s) { Int j = s.tray_rate(3, 8, FLOAT); s.il(646, j) = 1; }, {"ZTSAR 35", "ZTSAR 39"}},
    {"float valve with its lift", [](Sections& s) { Int j = s.tray_rate(3, 8, FLOAT); s.rl(651, j) = 0.01; }, {}},
    {"more edge entries than passes", [](Sections& s) { Int j = sieve(s); s.count(650, j) = 2; }, {"ZTSAR 38"}},
    {"section updating without the block flag", [](Sections& s) { Int j = sieve(s); s.il(639, j) = 1; },
     {"ZTSAR 41"}},
    {"updating section with an over-design factor",
     [](Sections& s) { s.I(35) = 1; Int j = sieve(s); s.il(639, j) = kZtsarMiss; s.rl(622, j) = 1.2; }, {"ZTSAR 40"}},
    {"updating section without an over-design factor",
     [](Sections& s) { s.I(35) = 1; Int j = sieve(s); s.il(639, j) = kZtsarMiss; }, {}},
    {"updating sections crossing",
     [](Sections& s) {
       // The block-wide flag comes first in these overlap cases because a section cannot update
       // without it: a section flag of 1 on its own is refused with ZTSAR 41.
       s.I(35) = 1;
       // tray_rate adds the section and returns its number, which picks the entry of word 639 to
       // overwrite. The flag has to be set after the section exists, as tray_rate by itself leaves
       // it not updating.
       s.il(639, s.tray_rate(5, 10, SIEVE)) = kZtsarMiss;
       // Stages 7-12 begin inside 5-10 but end beyond it. Neither section holds the other, so this
       // crossing is accepted.
       s.il(639, s.tray_rate(7, 12, SIEVE)) = kZtsarMiss;
     },
     {}},
    {"updating section holding a later one",
     [](Sections& s) {
       s.I(35) = 1;
       s.il(639, s.tray_rate(5, 10, SIEVE)) = kZtsarMiss;
       // Stages 6-9 lie wholly inside 5-10, which is the overlap that is refused.
       s.il(639, s.tray_rate(6, 9, SIEVE)) = kZtsarMiss;
     },
     {"ZTSAR 42"}},
    {"updating sections on one first stage",
     [](Sections& s) {
       s.I(35) = 1;
       s.il(639, s.tray_rate(5, 10, SIEVE)) = kZtsarMiss;
       // The later section is the longer one here, 5-15 against 5-10. Sharing the first stage is
       // enough for a clash, whichever of the two ends first.
       s.il(639, s.tray_rate(5, 15, SIEVE)) = kZtsarMiss;
     },
     {"ZTSAR 42"}},
    {"overlap written skips the rest of the section",
     [](Sections& s) {
       s.I(35) = 1;
       Int j = s.tray_rate(5, 10, SIEVE);
       s.il(639, j) = kZtsarMiss;
       // Three cap counts on a one-pass tray would earn ZTSAR 43 on their own, as a count of two
       // does in the next case. Its absence from the findings proves that the section's remaining
       // checks were skipped after the overlap.
       s.count(640, j) = 3;
       s.il(639, s.tray_rate(6, 9, SIEVE)) = kZtsarMiss;
     },
     {"ZTSAR 42"}},
    {"more cap counts than passes", [](Sections& s) { Int j = sieve(s); s.count(640, j) = 2; }, {"ZTSAR 43"}},
    {"more row counts than passes", [](Sections& s) { Int j = sieve(s); s.count(654, j) = 2; }, {"ZTSAR 45"}},
    {"more valve counts than passes", [](Sections& s) { Int j = sieve(s); s.count(645, j) = 2; }, {"ZTSAR 46"}},
    {"valve counts with a valve density",
     [](Sections& s) { Int j = sieve(s); s.count(645, j) = 1; s.rl(653, j) = 120.0; }, {"ZTSAR 47"}},
    {"off-centre wall on two passes", [](Sections& s) { Int j = sieve(s, 2); s.rl(657, j) = 0.3; }, {"ZTSAR 55"}},
    {"off-centre wall and width above half the diameter",
     [](Sections& s) { Int j = sieve(s, 3, 1.0); s.rl(657, j) = 0.45; }, {"ZTSAR 56"}},
    {"one pass of one metre", [](Sections& s) { sieve(s, 1, 1.0); }, {}},
    {"one pass of one metre with wide side downcomers",
     [](Sections& s) { Int j = sieve(s, 1, 1.0); s.rl(630, j) = 0.5; }, {"ZTSAR 57"}},
    {"off-centre wall within the side downcomer",
     [](Sections& s) { Int j = sieve(s, 3); s.rl(657, j) = 0.1; s.rl(633, j) = 0.2; }, {"ZTSAR 58"}},
    {"off-centre top width of half the diameter",
     [](Sections& s) { Int j = sieve(s, 4, 1.0); s.rl(632, j) = 0.5; }, {"ZTSAR 57", "ZTSAR 59"}},
    {"off-centre bottom width of half the diameter",
     [](Sections& s) { Int j = s.tray_rate(3, 8, CAPS, 3, 2.0); s.rl(635, j) = 1.0; }, {"ZTSAR 60"}},
    {"bubble caps on a wide column", [](Sections& s) { s.tray_rate(3, 8, CAPS, 1, 2.0); }, {}},
    {"bubble caps on a narrow four-pass column", [](Sections& s) { s.tray_rate(3, 8, CAPS, 4, 0.25); },
     {"ZTSAR 71", "ZTSAR 71", "ZTSAR 71", "ZTSAR 71"}},
    {"narrow column with its caps given",
     [](Sections& s) {
       Int j = s.tray_rate(3, 8, CAPS, 1, 0.3);
       // Word 640 leads to pairs of count and address, one pair per section. For section 1 the
       // count is the first word of the list and the address the next, hence the + 1 below.
       s.count(640, j) = 1;
       // Index 6000 is a spot in the integer array chosen to hold the cap data; the value 4 stored
       // there is the cap count of the single pass.
       s.I(s.I(640) + 1) = 6000;
       s.I(6000) = 4;
     },
     {}},
    {"deck thicker than the thickest plate", [](Sections& s) { Int j = sieve(s); s.rl(658, j) = 0.01; },
     {"ZTSAR 72"}},
    {"deck not given on a sieve tray", [](Sections& s) { Int j = sieve(s); s.rl(658, j) = 1e35; }, {}},
};

class TrayChecks : public ::testing::TestWithParam<ZtsarCase> {};

// The check may also fill defaults into s, but this test looks at the messages alone; the
// TrayDefaults tests below cover the values written back.
TEST_P(TrayChecks, GiveTheirFindingsAndNoOthers) {
  Sections s;
  GetParam().build(s);
  run(s);
  EXPECT_EQ(s.findings(), GetParam().findings);
}

// The InputCheck prefix joins the fixture name, so these cases run under InputCheck/TrayChecks,
// each with its label as the suffix.
INSTANTIATE_TEST_SUITE_P(InputCheck, TrayChecks, ::testing::ValuesIn(kZtsarCases),
                         [](const auto& info) { return kdx::test::test_name(info.param.label); });

// Ballast and float valve sections lack required data here and draw findings, which this test does
// not read. It looks only at the valve type filled in, and expects the same one for sizing (word
// 603) and rating (word 646).
TEST(TrayDefaults, ValveTypesFollowTheTrayType) {
  Sections s;
  const Int types[] = {SIEVE, BALLAST, FLEXI, FLOAT};
  // Runs parallel to types: a sieve tray has no valves and stays missing, ballast gets 1, flexi 3
  // and float 10. The two arrays must be changed together.
  const Int valve[] = {kZtsarMiss, 1, 3, 10};
  for (Int t : types) {
    // Sizing and rating sections are numbered separately from 1, so after four rounds both kinds
    // have sections 1 to 4 and a single j serves both lists.
    s.tray_size(3, 8, t);
    s.tray_rate(3, 8, t);
  }
  run(s);
  for (Int j = 1; j <= 4; ++j) {
    EXPECT_EQ(s.il(603, j), valve[j - 1]) << j;
    EXPECT_EQ(s.il(646, j), valve[j - 1]) << j;
  }
}

// Word 931 switches the flexi default between methods 7 and 6. It has no effect on sieve trays,
// which get 4, nor on a flexi tray with valve type 13, which gets 7 under both options.
TEST(TrayDefaults, FloodingMethodsFollowTrayAndValveType) {
  for (Int option : {0, 1}) {
    Sections s;
    s.I(931) = option;
    Int size_flexi = s.tray_size(3, 8, FLEXI), size_sieve = s.tray_size(9, 12, SIEVE);
    Int ao = s.tray_rate(3, 8, FLEXI), a14 = s.tray_rate(9, 12, FLEXI), sv = s.tray_rate(13, 15, SIEVE);
    // These two rating sections differ in valve type so that the influence of word 931 can be told
    // apart: type 13 ignores it and type 3 follows it.
    s.il(646, ao) = 13;
    s.il(646, a14) = 3;
    run(s);
    // No valve type was given for this section. Its default is 3, the type that section a14 states
    // outright, so both must end on the same method.
    EXPECT_EQ(s.il(609, size_flexi), option == 1 ? 6 : 7);
    EXPECT_EQ(s.il(609, size_sieve), 4);
    EXPECT_EQ(s.il(656, ao), 7);
    EXPECT_EQ(s.il(656, a14), option == 1 ? 6 : 7);
    EXPECT_EQ(s.il(656, sv), 4);
  }
}

// A given thickness is replaced by the closest plate in use, and a missing one by 0.00635. Being
// thinner than the thinnest plate is corrected silently; being thicker than the thickest one is
// reported.
TEST(TrayDefaults, DeckThicknessTakesTheNearestStandardPlate) {
  struct Plate {
    Real given, used;
    bool message;
  };
  // 0.0030226 is exactly midway between 0.0026416 and 0.0034036 and goes to the thinner plate,
  // while 0.0031 is just past the middle and goes to the thicker. The row with 0.001 ends on the
  // thinnest plate, 0.0018796, and 0.01 on the thickest, 0.00635, with a message.
  const Plate plates[] = {{0.003, 0.0026416, false},   {0.0034036, 0.0034036, false}, {0.01, 0.00635, true},
                          {0.001, 0.0018796, false},   {0.0030226, 0.0026416, false}, {0.0031, 0.0034036, false},
                          {0.0018796, 0.0018796, false}, {1e35, 0.00635, false}};
  for (const auto& p : plates) {
    // A new object per plate, because the check overwrites the thickness in word 658 and sections
    // added earlier would be checked again.
    Sections s;
    Int j = sieve(s);
    s.rl(658, j) = p.given;
    run(s);
    EXPECT_DOUBLE_EQ(s.rl(658, j), p.used) << p.given;
    EXPECT_EQ(s.findings().size(), p.message ? 1u : 0u) << p.given;
  }
}

// Filling the density beside given valve counts would create the very combination that ZTSAR 47
// refuses, so section b must keep its density missing.
TEST(TrayDefaults, ValveDensityOnlyWithoutValveCounts) {
  Sections s;
  Int a = sieve(s), b = s.tray_rate(9, 12, SIEVE);
  s.count(645, b) = 1;
  // Address slot of section 2: each section has two words, count then address, so section j has
  // its address at offset 2(j - 1) + 1, which is 3 for j = 2.
  s.I(s.I(645) + 3) = 6100;
  s.I(6100) = 300;
  run(s);
  EXPECT_DOUBLE_EQ(s.rl(653, a), 139.92743);
  // Compared exactly, since the missing marker must be left as stored and not recomputed.
  EXPECT_EQ(s.rl(653, b), 1e35);
}

// At the normal level this input earns two findings: stage 1 with the condenser duty missing (21)
// and a deck of 0.02 above the thickest plate (72). With the level at 0 neither is written, yet
// valve type, flooding method and plate must still be filled in.
TEST(TrayDefaults, WrittenWhateverTheMessageLevel) {
  Sections s;
  Int j = s.tray_rate(1, 8, FLEXI);
  s.R(58) = 1e35;
  s.rl(658, j) = 0.02;
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 0;
  run(s);
  // Put back at once, as the level is shared by the whole process and later tests count on
  // receiving messages.
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 4;
  EXPECT_TRUE(s.findings().empty());
  EXPECT_EQ(s.il(646, j), 3);
  EXPECT_EQ(s.il(656, j), 7);
  EXPECT_DOUBLE_EQ(s.rl(658, j), 0.00635);
}

// Valve type 10 is printed by its name, BDP, whereas 17 appears as a number, right-aligned in
// eight columns. Neither is allowed on a flexi tray, so both sections are reported, in section
// order.
TEST(TrayCheckTexts, ValveTypesAreNamedOrNumbered) {
  Sections s;
  Int a = s.tray_rate(3, 8, FLEXI), b = s.tray_rate(9, 12, FLEXI);
  s.il(646, a) = 10;
  s.il(646, b) = 17;
  run(s);
  const auto& m = kdx::dms::messages();
  // Stops the test before m[0] and m[1] are read from a list that is too short.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].lines.at(0), "      \"VALVE-TYPE=BDP  IS NOT ALLOWED FOR FLEXI TRAYS.");
  EXPECT_EQ(m[0].lines.at(1), "      ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (         201).");
  EXPECT_EQ(m[1].lines.at(0), "      \"VALVE-TYPE=      17 IS NOT ALLOWED FOR FLEXI TRAYS.");
}

// The check overwrites the given thickness with the plate used, so the message has to carry the
// original 0.01 next to the 0.00635 that replaces it.
TEST(TrayCheckTexts, DeckThicknessWarningShowsBothPlates) {
  Sections s;
  Int j = sieve(s);
  s.rl(658, j) = 0.01;
  run(s);
  const auto& m = kdx::dms::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].level, 3);
  // The expected text is built with the program's own G formatter, so this test pins the wording
  // and the two values while the look of the numbers stays the formatter's business.
  EXPECT_EQ(m[0].lines.at(0), "      SPECIFIED DECK-THICK (" + kdx::fmt::G(0.01, 11, 4) + "<M>) FOR TRAY-RATE SECTION 201");
  EXPECT_EQ(m[0].lines.at(1), "      IS NOT VALID. DECK-THICK (" + kdx::fmt::G(0.00635, 11, 4) + "<M>) IS USED.");
}

// The centre clearance without an off-centre one draws warning 61, and the downcomer widths and
// wall on a one-metre column draw 57. The order matters: 61 must be written before 57.
TEST(TrayCheckTexts, ThreePassWarningAndDowncomerSumWithTheWall) {
  Sections s;
  Int j = sieve(s, 3, 1.0);
  s.rl(628, j) = 0.04;
  s.rl(630, j) = 0.45;
  s.rl(632, j) = 0.04;
  s.rl(635, j) = 0.1;
  s.rl(657, j) = 0.46;
  run(s);
  const auto& m = kdx::dms::messages();
  // At least two, not exactly two: these dimensions may break further rules, and the test is
  // concerned with the first two messages alone.
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0].number, 61);
  EXPECT_EQ(m[0].level, 3);
  EXPECT_EQ(m[0].lines.at(1), "      VALUE ENTERED IS TREATED AS THE OFF-CENTER DC SPECIFICATION");
  EXPECT_EQ(m[1].number, 57);
  EXPECT_EQ(m[1].lines.at(2), "      OR THE SUM OF DC WIDTH AND DC-OFC-WALL IS GREATER THAN COLUMN DIAMETER.");
}

}  // namespace
