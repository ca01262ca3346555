// The input echo of the block report: INPUT PARAMETERS in both layouts, COL-SPECS with its
// subcooling and free-water lines, the thermosyphon reboiler's input and its duty move, heaters,
// input profiles and efficiencies. Labels are checked as the engineer reads them; values in
// report units against the units' defining factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

// Shared length of INTV and REALV. It has to clear the highest words the tests touch: fixed words
// up to 1225, lists growing from 2000, and the rate-based stage flags at 2500 to 2509.
constexpr Int kLen = 3000;

// Each test writes input words into INTV and REALV, calls one report section with the Pass that
// points at them, then reads back the lines collected in the report unit's buffer. Nothing is
// computed by a column solve, so the words set here are the section's whole input.
class Echo : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  // Identity mapping: column components 1, 2, 3 are components 1, 2, 3 of the full list.
  std::vector<Int> idx{1, 2, 3};
  report::Pass p;

  // The global stores are reset before the missing-value markers are read from them, and the
  // buffer is open before fresh_page makes the report write its header.
  void SetUp() override {
    dms::reset(1 << 14);
    rt::open_buffer(dms::kReportUnit);
    report::reset(0);
    fresh_page();
    VT_VTMODE.clear();
    VT_VTGPAR.clear();
    VT_VTIDX1.clear();
    // Every word starts as missing, which the sections read as "not given". A test therefore sets
    // only the input it is about, and zero stays distinct from absent: word 17 at 0 prints NO,
    // while missing prints no line.
    intv.assign(kLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kLen, DMS_RGLOB.r(dmsw::RMISS));
    p.lintv = kLen, p.lrealv = kLen;
    // The Pass keeps raw pointers into the two vectors, so a test may change their elements but
    // must not resize them afterwards.
    p.intv = intv.data(), p.realv = realv.data();
    p.imiss = DMS_GLOBAL.i(dmsw::IMISS), p.rmiss = DMS_RGLOB.r(dmsw::RMISS), p.floor = DMS_RGLOB.r(dmsw::FLOOR);
    p.nstg = 10, p.ncomp = 3, p.ncl = 3, p.nctot = 3;
    p.idxcl_arg = idx.data();
    // Baseline input of a plain column: 10 stages, 25 outside and 10 inside iterations, algorithm
    // 1 and 30 flash iterations. The limits 25 and 10 differ so that a test can tell which one was
    // printed.
    iv(1) = 10, iv(2) = 25, iv(3) = 10, iv(4) = 1, iv(6) = 30, iv(10) = 0, iv(17) = 0, iv(25) = 1, iv(27) = 1;
    iv(34) = 0, iv(23) = 1;
    rv(1) = 1e-4, rv(2) = 1e-6;
    p.flash_tol = 1e-4;
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  // Words are numbered from 1 as in the report code, so iv(1) is intv[0]. There is no bounds
  // check; k must lie in 1 to kLen.
  Int& iv(Int k) { return intv[static_cast<size_t>(k - 1)]; }
  Real& rv(Int k) { return realv[static_cast<size_t>(k - 1)]; }
  // The report's first page opened and its header set aside, so a test sees its section alone.
  static void fresh_page() {
    // Starting a section forces the page header out, and reopening the unit then empties the
    // buffer. Tests that count lines or index into them depend on this.
    report::section(1);
    rt::open_buffer(dms::kReportUnit);
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  // The line whose text starts with `head` (after the three leading blanks).
  static std::string line(const std::string& head) {
    // Gives the first match, or an empty string if there is none. Taking substr(44) or number(l,
    // 52) of that empty string throws std::out_of_range, so a missing line fails the test instead
    // of passing unnoticed.
    for (const auto& l : lines())
      if (l.rfind(head, 0) == 0) return l;
    return "";
  }
  // Needed for continuation lines, which leave the name blank: heaters and profiles can both write
  // a line starting with the same blanks and stage number.
  static std::string last_line(const std::string& head) {
    std::string found;
    for (const auto& l : lines())
      if (l.rfind(head, 0) == 0) found = l;
    return found;
  }
  static bool has(const std::string& text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The number printed from column `from` on.
  static double number(const std::string& l, size_t from) { return std::stod(l.substr(from)); }
  // An INTV list of values at a fresh position held in INTV word `word`.
  Int next_i = 2000, next_r = 2000;
  // Stores the list's 1-based position in `word` and its entries from there on. The first
  // ilist(988, {4, 12}) sets iv(988) = 2000, iv(2000) = 4 and iv(2001) = 12; the next list begins
  // at 2002, so lists never overlap.
  void ilist(Int word, std::vector<Int> v) {
    iv(word) = next_i;
    for (Int x : v) iv(next_i++) = x;
  }
  // The position still goes into INTV although the values go into REALV. The counter is separate
  // from next_i, so both kinds of list can start at 2000.
  void rlist(Int word, std::vector<Real> v) {
    iv(word) = next_r;
    for (Real x : v) rv(next_r++) = x;
  }
};

// The keyword tables give the option words in code order from their first code.
TEST(Keywords, OptionCodesSelectTheirWords) {
  // The trailing blanks count: words are padded to the fixed width of their table, and the
  // comparisons on printed lines rely on that padding.
  EXPECT_EQ(report::KEYALG.word(1), "STANDARD    ");
  EXPECT_EQ(report::KEYALG.word(6), "NEWTON      ");
  EXPECT_EQ(report::KEYILM.word(3), "NEWTON  ");
  EXPECT_EQ(report::KEYNY.word(0), "NO      ");
  EXPECT_EQ(report::KEYDSM.word(2), "SIMULT  ");
  EXPECT_EQ(report::KEYCMD.word(2), "RIGOROUS RATE-BASED ");
  EXPECT_EQ(report::KEYSTB.word(1), "LINE-SEARCH ");
  // A code past the table never prints a neighbouring option.
  EXPECT_EQ(report::KEYALG.word(8).find("NEWTON"), std::string::npos);
  EXPECT_EQ(report::KEYNY.word(-1).find("NO "), std::string::npos);
}

TEST_F(Echo, EquilibriumLayoutOfAnInsideOutColumn) {
  report::input_parameters(p);
  EXPECT_TRUE(has("****  INPUT DATA  ****"));
  EXPECT_EQ(lines()[3], std::string(25, ' ') + "**********************");
  EXPECT_TRUE(has("   ****   INPUT PARAMETERS   ****"));
  const std::string stages = line("    NUMBER OF STAGES");
  // The count is a four-character field at column 44, hence 48 in all. Asserting the length first
  // keeps the substr below within the line.
  ASSERT_EQ(stages.size(), 48u);
  EXPECT_EQ(stages.substr(44), "  10");
  // Option words start at column 58, whereas integers start at 44 and real values are read from
  // 52.
  EXPECT_EQ(line("    ALGORITHM OPTION").substr(58), "STANDARD    ");
  EXPECT_EQ(line("    ABSORBER OPTION").substr(58), "NO      ");
  EXPECT_EQ(line("    INITIALIZATION OPTION").substr(58), "STANDARD    ");
  EXPECT_EQ(line("    INSIDE LOOP CONVERGENCE METHOD").substr(58), "BROYDEN ");
  EXPECT_EQ(line("    DESIGN SPECIFICATION METHOD").substr(58), "NESTED  ");
  EXPECT_EQ(line("    MAXIMUM NO. OF OUTSIDE LOOP ITERATIONS").substr(44), "  25");
  EXPECT_EQ(line("    MAXIMUM NO. OF INSIDE LOOP ITERATIONS").substr(44), "  10");
  EXPECT_EQ(line("    MAXIMUM NUMBER OF FLASH ITERATIONS").substr(44), "  30");
  // Every converted value starts after the 52nd character, tolerances included.
  const std::string tol = line("    OUTSIDE LOOP CONVERGENCE TOLERANCE");
  // Columns 43 to 51 stay blank for a tolerance, which has no unit to show.
  EXPECT_EQ(tol.substr(3 + 40, 9), std::string(9, ' '));
  EXPECT_NEAR(number(tol, 52), 1e-4, 1e-12);
  EXPECT_NEAR(number(line("    FLASH TOLERANCE"), 52), 1e-4, 1e-12);
  EXPECT_FALSE(has("NEWTON ITERATIONS"));
  EXPECT_FALSE(has("COLUMN EQUATIONS"));
}

// An option the input does not give has no line, rather than a word it never chose.
TEST_F(Echo, OptionsNotGivenHaveNoLine) {
  // SetUp gave both words a value, so they are put back to missing here; a zero would still select
  // a word.
  iv(17) = p.imiss;
  iv(25) = p.imiss;
  report::input_parameters(p);
  EXPECT_FALSE(has("ABSORBER OPTION"));
  EXPECT_FALSE(has("INITIALIZATION OPTION"));
  EXPECT_TRUE(has("ALGORITHM OPTION"));
}

TEST_F(Echo, NewtonColumnPrintsItsOwnLimitAndTolerance) {
  iv(4) = 6;
  report::input_parameters(p);
  EXPECT_EQ(line("    ALGORITHM OPTION").substr(58), "NEWTON      ");
  EXPECT_FALSE(has("ABSORBER OPTION"));
  EXPECT_FALSE(has("INSIDE LOOP CONVERGENCE METHOD"));
  EXPECT_FALSE(has("OUTSIDE LOOP"));
  // Word 2 still holds 25, so reading 10 shows that the outside loop limit is not what gets
  // printed for this algorithm.
  EXPECT_EQ(line("    MAXIMUM NO. OF NEWTON ITERATIONS").substr(44), "  10");
  // The value is rv(2) = 1e-6, not the 1e-4 held by rv(1).
  EXPECT_NEAR(number(line("    COLUMN EQUATIONS CONVERGENCE TOLERANCE"), 52), 1e-6, 1e-14);
}

TEST_F(Echo, SumRatesWithNewtonInsideLoopHasNoAbsorberLine) {
  // Word 17 keeps its 0 from SetUp, so the absorber line is left out because of the algorithm and
  // inside loop method, not because the option is absent.
  iv(4) = 4, iv(10) = 3;
  report::input_parameters(p);
  EXPECT_FALSE(has("ABSORBER OPTION"));
  EXPECT_EQ(line("    INSIDE LOOP CONVERGENCE METHOD").substr(58), "NEWTON  ");
}

TEST_F(Echo, FlashLimitNotGivenTakesTheFlashLibraryDefault) {
  iv(6) = p.imiss;
  Int deflt = 0;
  // Passing the missing marker makes the flash library return its own default, so the expected
  // number follows the library and is not repeated here.
  FLSH_FLASHMAXIT(&p.imiss, &deflt);
  report::input_parameters(p);
  EXPECT_EQ(std::stoi(line("    MAXIMUM NUMBER OF FLASH ITERATIONS").substr(44)), deflt);
}

TEST_F(Echo, RateBasedLayoutCountsItsStagesAndPrintsParametersOffTheirDefaults) {
  VT_VTMODE.i(words::VTCALC) = 1;
  // RB_STAGE holds the INTV position of one flag per stage, not the flags themselves. Position
  // 2500 is well clear of the lists that start at 2000.
  VT_VTIDX1.i(vtidx1::RB_STAGE) = 2500;
  // Stage s is flagged at 2500 + s - 1. Stages 3 to 6 get 1, which gives 4 rate-based stages and
  // 10 - 4 = 6 equilibrium stages.
  for (Int s = 1; s <= 10; ++s) iv(2500 + s - 1) = s >= 3 && s <= 6 ? 1 : 0;
  auto& g = VT_VTGPAR;
  // The two factors at 0.5 and the temperature change of 15.0 sit at their defaults and print
  // nothing; 0.7 and 0.9 are off theirs and get a line each.
  g.r(1) = 0.5, g.r(2) = 0.5, g.r(3) = 0.7, g.r(4) = 0.9, g.r(5) = 15.0, g.r(6) = 1e-5, g.r(7) = 1.0;
  g.i(17) = 40, g.i(18) = p.imiss, g.i(19) = 1, g.i(20) = 0, g.i(22) = 2, g.i(23) = p.imiss, g.i(26) = 1;
  report::input_parameters(p);
  EXPECT_EQ(line("    CALCULATION MODE").substr(58), "SIMPLE RATE-BASED   ");
  EXPECT_EQ(line("    TOTAL NUMBER OF RATE-BASED STAGES").substr(44), "   4");
  EXPECT_EQ(line("    TOTAL NUMBER OF EQUILIBRIUM STAGES").substr(44), "   6");
  EXPECT_TRUE(has(" EQUILIBRIUM (INITIALIZATION) PARAMETERS"));
  // The rule is as long as the title text above it: 39 characters without the leading blank.
  EXPECT_TRUE(has(" " + std::string(39, '-')));
  EXPECT_TRUE(has("    ALGORITHM OPTION"));
  EXPECT_NEAR(number(line("    VANTREL CONVERGENCE TOLERANCE"), 52), 1e-5, 1e-13);
  EXPECT_EQ(line("    MAXIMUM NUMBER OF VANTREL ITERATIONS").substr(44), "  40");
  // A stabilization method without its iteration count prints neither line.
  EXPECT_FALSE(has("STABILIZATION"));
  // Code 2 selects the liquid word, while the vapor option is left missing and so has no line.
  EXPECT_EQ(line("    LIQUID COMPOSITION TRANSFORMATION").substr(58), "EXPONENTIAL ");
  EXPECT_FALSE(has("VAPOR COMPOSITION TRANSFORMATION"));
  EXPECT_FALSE(has("CONTINUATION"));
  EXPECT_FALSE(has("MAXIMUM TEMPERATURE CHANGE"));
  EXPECT_NEAR(number(line("    CHILTON-COLBURN AVERAGING PARAMETER"), 52), 0.9, 1e-12);
  EXPECT_FALSE(has("TRANSFER CONDITION FACTOR"));
  EXPECT_FALSE(has("REACTION CONDITION FACTOR"));
  EXPECT_NEAR(number(line("    FLUX COMPOSITION FACTOR"), 52), 0.7, 1e-12);
}

TEST_F(Echo, RateBasedColumnWithoutEquilibriumStartSaysSo) {
  VT_VTMODE.i(words::VTCALC) = 2;
  // The algorithm word is still 1 from SetUp; the cleared start flag alone replaces the
  // equilibrium parameters by a single sentence.
  VT_VTGPAR.i(vtgpar::EQ_START) = 0;
  VT_VTGPAR.r(vtgpar::MAX_DT) = 15.0,
  VT_VTGPAR.r(vtgpar::FILM_POS) = VT_VTGPAR.r(vtgpar::RXN_POS) = VT_VTGPAR.r(vtgpar::FLUX_COMP) = 0.5;
  report::input_parameters(p);
  EXPECT_TRUE(has("    NO EQUILIBRIUM CALCULATIONS WERE PERFORMED TO INITIALIZE VANTREL"));
  EXPECT_FALSE(has("ALGORITHM OPTION"));
  // No rate-based stage list: every stage is an equilibrium stage.
  EXPECT_EQ(line("    TOTAL NUMBER OF EQUILIBRIUM STAGES").substr(44), "  10");
}

TEST_F(Echo, ColumnSpecificationsInReportUnitsWithScaledFlowsAndDuties) {
  // Choosing the unit set goes through a report reset, which starts the report over, so the new
  // first page header has to be set aside again.
  report::reset(0, report::UnitSet::Eng);
  fresh_page();
  // Scale factor for flows and duties: 0.01 kmol/s is expected as 0.02 and -1.0e6 W as -2.0e6,
  // both before unit conversion. The reflux ratio and the temperature stay as given.
  DMS_RPTGLB.r(13) = 2.0;
  rv(52) = 1.5;        // reflux ratio
  rv(56) = 0.01;       // distillate, kmol/s
  rv(58) = -1.0e6;     // condenser duty, W
  rv(60) = 350.0;      // condenser temperature, K
  report::column_specs(p);
  EXPECT_TRUE(has("   ****   COL-SPECS   ****"));
  EXPECT_NEAR(number(line("    MOLAR REFLUX RATIO"), 52), 1.5, 1e-12);
  // A ratio has no unit, so the columns where the distillate line shows its label are blank.
  EXPECT_EQ(line("    MOLAR REFLUX RATIO").substr(33, 19), std::string(19, ' '));
  const std::string d = line("    MOLAR DISTILLATE RATE");
  EXPECT_EQ(d.substr(35, 8), report::label(11));
  // The tolerance is relative because the converted flow's size depends on the unit set.
  EXPECT_NEAR(number(d, 52), report::from_si(11, 0.02).value, 1e-9 * report::from_si(11, 0.02).value);
  EXPECT_NEAR(number(line("    CONDENSER DUTY (W/O SUBCOOL)"), 52), report::from_si(13, -2.0e6).value, 1.0);
  // Temperatures are never scaled: 350 K is 170.33 F.
  EXPECT_NEAR(number(line("    CONDENSER TEMPERATURE"), 52), 350.0 * 1.8 - 459.67, 1e-6);
  EXPECT_FALSE(has("SUBCOOLED"));
  DMS_RPTGLB.r(13) = 0.0;
}

TEST_F(Echo, SubcoolingLinesAndTheirHeaderCount) {
  // Word 87 is the subcooled temperature and word 86 the degrees of subcooling. Both are set here,
  // and the temperature takes precedence.
  rv(87) = 300.0;
  rv(86) = 5.0;
  iv(40) = 0;
  report::column_specs(p);
  // Only a subcooled temperature given: four lines, the temperature line and not the degrees.
  ASSERT_EQ(lines().size(), 4u);
  EXPECT_NEAR(number(line("    DIST + REFLUX SUBCOOLED TEMP"), 52), 300.0, 1e-9);
  EXPECT_FALSE(has("DEG SUBCOOLED"));
}

TEST_F(Echo, RefluxOnlySubcoolingInDegrees) {
  rv(86) = 5.0;
  // Word 40 chooses the wording: 1 names the reflux alone, 0 the distillate and reflux together.
  iv(40) = 1;
  report::column_specs(p);
  EXPECT_NEAR(number(line("    REFLUX DEGREES SUBCOOLED"), 52), 5.0, 1e-9);
}

TEST_F(Echo, FreeWaterRefluxRatioOnlyWithAnotherSpecificationAndTwoPhases) {
  p.free_water = true;
  rv(61) = 0.3;
  report::column_specs(p);
  // Not even the title may appear: the free-water ratio alone does not open the section.
  EXPECT_TRUE(lines().empty());
  rv(52) = 2.0;
  report::column_specs(p);
  EXPECT_NEAR(number(line("    FREE WATER   REFLUX RATIO"), 52), 0.3, 1e-12);
  // The unit collects lines across calls, so without reopening it the check below would find the
  // line from the previous call.
  rt::open_buffer(dms::kReportUnit);
  p.three_phase = true;
  report::column_specs(p);
  EXPECT_FALSE(has("FREE WATER"));
}

TEST_F(Echo, ThermosyphonInputMovesItsDutyOntoTheLastStageForThePass) {
  p.nd = 0, p.npa = 1;
  // Duties are laid out as 10 stages, 1 pumparound, then the reboiler, which puts the reboiler at
  // index 11.
  std::vector<Real> q(10 + 1 + 1, 0.0);
  q[11] = 2.5e6;  // the reboiler's duty follows the stages and the pumparound
  rlist(113, q);
  rv(96) = 2.0e5, rv(99) = 0.3, rv(100) = 0.05, rv(103) = 1.0;
  // Number of thermosyphon words given: 96, 99, 100 and 103. Only the first three have a line, so
  // the output is three title lines plus three values.
  p.thermosyphon = 4;
  report::thermosyphon_input(p);
  EXPECT_TRUE(has("   ****   THERMOSYPHON REBOILER   **** "));
  EXPECT_NEAR(number(line("    PRESSURE"), 52), 2.0e5, 1e-6);
  EXPECT_NEAR(number(line("    VAPOR FRACTION"), 52), 0.3, 1e-12);
  EXPECT_NEAR(number(line("    FLOW RATE"), 52), 0.05, 1e-12);
  EXPECT_EQ(lines().size(), 3u + 3u);
  const Int at = iv(113);
  // The list starts at `at`, so stage 10 is at + 9 and the reboiler at + 11. The duty is moved,
  // not copied; leaving the source in place would count it twice.
  EXPECT_EQ(rv(at + 9), 2.5e6);
  EXPECT_EQ(rv(at + 11), 0.0);
}

TEST_F(Echo, ThermosyphonDutyStaysWhenTheLastStageHasItsOwn) {
  std::vector<Real> q(11, 0.0);
  // No pumparound entry here, so the reboiler follows stage 10 directly at index 10. Stage 10
  // already has a duty, and neither value may be overwritten or added to the other.
  q[9] = 1.0e6, q[10] = 2.5e6;
  rlist(113, q);
  rv(103) = 1.0;
  p.thermosyphon = 1;
  report::thermosyphon_input(p);
  EXPECT_EQ(lines().size(), 3u);  // title only: word 103 is counted, not printed
  EXPECT_EQ(rv(iv(113) + 9), 1.0e6);
  EXPECT_EQ(rv(iv(113) + 10), 2.5e6);
}

TEST_F(Echo, HeatersAndInputProfilesLineUpUnderTheirValueColumn) {
  DMS_RPTGLB.r(13) = 1.0;
  // Each table is a count word plus words holding list positions. For heaters, 1001 is the count,
  // 988 locates the stages and 989 the duties; stage 12 lies outside the 10-stage column on
  // purpose.
  iv(1001) = 2;
  ilist(988, {4, 12});
  rlist(989, {1.0e5, -2.0e5});
  iv(70) = 1;
  ilist(68, {1});
  rlist(69, {1.5e5});
  // Pressure drops need two stage lists, the first and last stage of each segment: here 2 and 9.
  iv(1220) = 1;
  ilist(1217, {2});
  ilist(1218, {9});
  rlist(1219, {7000.0});
  iv(47) = 2;
  ilist(45, {1, 10});
  rlist(46, {350.0, 390.0});
  report::heaters_and_profiles(p);
  EXPECT_TRUE(has("   ****    HEATERS    ****"));
  const std::string h1 = line("    STAGE HEATERS   STAGE ");
  EXPECT_EQ(h1.substr(26, 3), "  4");
  EXPECT_NEAR(number(h1, 52), 1.0e5, 1e-6);
  // A heater below the column is printed at its last stage.
  const std::string h2 = line(std::string(26, ' ') + " 10");
  EXPECT_NEAR(number(h2, 52), -2.0e5, 1e-6);
  EXPECT_TRUE(has("   ****    PROFILES   ****"));
  EXPECT_NEAR(number(line("    P-SPEC          STAGE   1"), 52), 1.5e5, 1e-6);
  const std::string dp = line("    PDROP         SEGMENT   2  9");
  EXPECT_NEAR(number(dp, 52), 7000.0, 1e-6);
  EXPECT_NEAR(number(line("    TEMP-EST        STAGE   1"), 52), 350.0, 1e-9);
  // The heater line for stage 10 starts with the same 29 characters. Requiring 23 more blanks, up
  // to column 52, and taking the last match picks the temperature estimate.
  EXPECT_NEAR(number(last_line(std::string(26, ' ') + " 10" + std::string(23, ' ')), 52), 390.0, 1e-9);
  DMS_RPTGLB.r(13) = 0.0;
}

TEST_F(Echo, PressureDropsWithoutPressuresHaveNoProfilesTitle) {
  // Only the pressure drop count is set; the P-SPEC words stay missing, and it is their absence
  // that drops the title.
  iv(1220) = 1;
  ilist(1217, {1});
  ilist(1218, {10});
  rlist(1219, {500.0});
  report::heaters_and_profiles(p);
  EXPECT_FALSE(has("PROFILES"));
  EXPECT_TRUE(has("    PDROP         SEGMENT   1 10 PDROP, "));
}

TEST_F(Echo, StageAndSegmentEfficienciesUnderTheTitleOfTheirType) {
  // Word 23 is 1 from SetUp and selects the Murphree title. Stage and segment efficiencies are
  // separate tables, so that title is expected twice.
  iv(258) = 2;
  ilist(256, {2, 5});
  rlist(257, {0.7, 0.65});
  iv(1225) = 1;
  ilist(1222, {6});
  ilist(1223, {9});
  rlist(1224, {0.55});
  iv(830) = 1;  // L1 efficiencies of a two-phase column are never written
  ilist(828, {3});
  rlist(829, {0.5});
  report::heaters_and_profiles(p);
  int titles = 0;
  for (const auto& l : lines()) titles += l == "   **** TRAY MURPHREE EFFICIENCY ****";
  EXPECT_EQ(titles, 2);
  const std::string s = line("                    STAGE   2  EFFICIENCY");
  // A 12-character value after column 60 makes 72.
  ASSERT_EQ(s.size(), 72u);
  EXPECT_NEAR(number(s, 60), 0.7, 1e-12);
  EXPECT_EQ(line(std::string(26, ' ') + "  5" + std::string(31, ' ')).substr(60), "     0.65000");
  EXPECT_NEAR(number(line("                  SEGMENT   6  9  EFFICIENCY"), 60), 0.55, 1e-12);
  EXPECT_FALSE(has("EFF1"));
}

TEST_F(Echo, ThreePhaseColumnWritesTheLiquidOneEfficiencies) {
  p.three_phase = true;
  // Efficiency type 0 switches the title to vaporization. With only the first liquid's count
  // given, EFF2 must not appear.
  iv(23) = 0;
  iv(830) = 1;
  ilist(828, {3});
  rlist(829, {0.5});
  report::heaters_and_profiles(p);
  EXPECT_TRUE(has("   **** TRAY VAPORIZATION EFFICIENCY, EFF1 ****"));
  EXPECT_FALSE(has("EFF2"));
}

TEST_F(Echo, CompositionEstimatesPrintTheColumnComponentsOfEachEntry) {
  iv(131) = 2;
  ilist(128, {1, 10});
  // Values run entry by entry, three components each: 0.9, 0.08, 0.02 for stage 1, then 0.1, 0.3,
  // 0.6 for stage 10.
  rlist(130, {0.9, 0.08, 0.02, 0.1, 0.3, 0.6});
  report::heaters_and_profiles(p);
  // Rows of the table: the stage, then one value per column component.
  std::vector<std::string> rows;
  for (const auto& l : lines())
    if (l.size() > 7 && (l.rfind("      1", 0) == 0 || l.rfind("     10", 0) == 0)) rows.push_back(l);
  ASSERT_EQ(rows.size(), 2u);
  // The stage takes 7 characters and each component 14, so component k starts at 7 + 14(k - 1):
  // columns 7, 21 and 35.
  EXPECT_NEAR(std::stod(rows[0].substr(7, 14)), 0.9, 1e-9);
  EXPECT_NEAR(std::stod(rows[0].substr(35, 14)), 0.02, 1e-9);
  EXPECT_NEAR(std::stod(rows[1].substr(21, 14)), 0.3, 1e-9);
}

}  // namespace
}  // namespace kdx
