// The design-specification section of the block report: each specification's type, qualifiers
// and values in report units, the lines of each type group, and lists that continue over short
// pages under repeated headings without ever standing still.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/upp/upp.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {
namespace {

// Both work arrays get this length. The per-specification tables sit at words 2001 to 3500 and
// list entries grow from word 3500, so one test has room for about 500 list entries.
constexpr Int kPrtdspLen = 4000;
constexpr const char* kHeading = "   ****    DESIGN SPECIFICATIONS   **** ";

// Builds the integer and real work arrays PRTDSP reads. SetUp lays out empty tables, spec() and
// list() fill them, run() makes the call, and lines(), count() and body() read back what was
// printed. A test must fill the arrays before run().
class DesignSpecReport : public ::testing::Test {
 protected:
  std::vector<Int> intv;
  std::vector<Real> realv;
  std::vector<Int> inlets, outlets;
  // Next free word for list entries, shared by all lists of a test so that they never overlap.
  Int next_i = 3500;

  void SetUp() override {
    // The storage must be set up before stream() allocates the inlets and outlets from it further
    // down.
    dms::reset(1 << 14);
    rt::open_buffer(dms::kReportUnit);
    report::reset(0);
    report::section(1);
    // Opened a second time after the section is started, so that tests see only what PRTDSP
    // writes; those expecting no lines at all depend on it.
    rt::open_buffer(dms::kReportUnit);
    VT_VTMODE.clear();
    DMS_RPTGLB.r(13) = 0.0;
    intv.assign(kPrtdspLen, DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(kPrtdspLen, DMS_RGLOB.r(dmsw::RMISS));
    inlets = {stream("FEED1"), stream("FEED2")};
    outlets = {stream("DIST"), stream("SIDE"), stream("BOTT")};
    // Zeroes the block of table pointers first, so tables a test does not supply, such as the
    // property table at word 2189, keep a zero pointer.
    for (Int w = 2176; w <= 2191; ++w) intv[w - 1] = 0;
    iv(2205) = 0;
    // Each word holds the 1-based start of one table with an entry per specification: 2176 type,
    // 2177 specified value, 2238 calculated value, 2180 phase, 2182 stage, 2183 base stage, 2191
    // base phase. Words 2184 to 2187 start the list tables. The two value tables index realv, the
    // others intv.
    iv(2176) = 2601, iv(2177) = 2001, iv(2238) = 2101, iv(2180) = 2701, iv(2182) = 2801, iv(2183) = 2901;
    iv(2191) = 3001, iv(2184) = 3101, iv(2185) = 3201, iv(2186) = 3301, iv(2187) = 3401;
    for (Int k = 0; k < 100; ++k) iv(2801 + k) = iv(2901 + k) = iv(3001 + k) = DMS_GLOBAL.i(dmsw::IMISS);
    // List tables hold two words per specification, so 100 words serve 50 specifications; a zero
    // count means no list.
    for (Int k = 0; k < 100; ++k) iv(3101 + k) = iv(3201 + k) = iv(3301 + k) = iv(3401 + k) = 0;
  }
  void TearDown() override {
    rt::close(dms::kReportUnit);
    report::reset();
    dms::reset();
  }
  static Int stream(const std::string& id) {
    // The size for three components matches ncomp in run(); the two added words make room for the
    // name.
    Int len = shs::stream_length(3) + 2, handle = 0, offset = 0;
    EXPECT_EQ(DMS_ALLOCR(&len, &handle, &offset), 0);
    // The name is packed four characters to a word, so FEED1 becomes "FEED" and "1". Characters
    // past the eighth are dropped.
    dms::plex(offset + len - 2) = pack4(id.substr(0, 4));
    dms::plex(offset + len - 1) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
    return handle;
  }
  // Takes 1-based word numbers as the tables do: iv(2205) is intv[2204].
  Int& iv(Int k) { return intv[static_cast<size_t>(k - 1)]; }
  Real& rv(Int k) { return realv[static_cast<size_t>(k - 1)]; }
  // Spec k: type, specified and calculated value, phase, stage.
  void spec(Int k, Int type, Real specified, Real calculated, Int stage = 0, Int phase = 0) {
    // The specification count follows the highest k used, so specifications may be set in any
    // order.
    iv(2205) = std::max(iv(2205), k);
    iv(iv(2176) + k - 1) = type;
    rv(iv(2177) + k - 1) = specified;
    rv(iv(2238) + k - 1) = calculated;
    iv(iv(2180) + k - 1) = phase;
    // Stage 0 leaves the entry at the missing value, which stands for a specification without a
    // stage.
    if (stage > 0) iv(iv(2182) + k - 1) = stage;
  }
  // The pair-layout list of spec k at INTV word `word`.
  void list(Int word, Int k, std::vector<Int> entries) {
    // Stores the entry count, then the start word. For k = 1 under word 2184 these go to words
    // 3101 and 3102; for k = 2, to 3103 and 3104. The start must be saved before the loop moves
    // next_i.
    iv(iv(word) + 2 * k - 2) = static_cast<Int>(entries.size());
    iv(iv(word) + 2 * k - 1) = next_i;
    for (Int e : entries) iv(next_i++) = e;
  }
  void run() {
    // The counts must agree with the two inlets and three outlets made in SetUp and the three
    // entries of idx.
    Int nin = 2, nout = 3, lintv = kPrtdspLen, lrealv = kPrtdspLen, ncomp = 3, ncl = 3;
    Word label[2]{};
    std::vector<Int> idx{1, 2, 3};
    PRTDSP(nin, inlets.data(), nout, outlets.data(), lintv, intv.data(), lrealv, realv.data(), label, &ncomp, ncl,
           idx.data());
  }
  static const std::vector<std::string>& lines() { return rt::buffer(dms::kReportUnit); }
  // Counts whole-line matches only, trailing blanks included.
  static int count(const std::string& text) {
    int n = 0;
    for (const auto& l : lines()) n += l == text;
    return n;
  }
  // Drops blank lines, page lines and both column heading rows wherever they occur, so a list
  // continued over several pages reads as one unbroken run.
  static std::vector<std::string> body() {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines().size(); ++i)
      if (lines()[i] != "" && lines()[i] != kHeading && lines()[i].find("SPEC-TYPE") == std::string::npos &&
          lines()[i].find("VALUE") == std::string::npos && lines()[i].find("PAGE ") == std::string::npos &&
          lines()[i].find(" BLOCK:") == std::string::npos)
        out.push_back(lines()[i]);
    return out;
  }
};

TEST_F(DesignSpecReport, NoSpecificationsNoSection) {
  run();
  EXPECT_TRUE(lines().empty());
}

TEST_F(DesignSpecReport, StageFractionWithItsPhaseAndComponents) {
  spec(1, 19, 0.95, 0.9499, 5, 0);
  // Two components take a line each. The first follows the label and ends at column 36, being 19
  // blanks, a 9-character label and an 8-character name; the second is indented 28 to line up
  // under it.
  list(2184, 1, {1, 2});
  run();
  ASSERT_GE(lines().size(), 5u);
  EXPECT_EQ(lines()[0], "");
  EXPECT_EQ(lines()[1], kHeading);
  EXPECT_EQ(lines()[3], " NO  SPEC-TYPE     QUALIFIERS              UNIT       SPECIFIED     CALCULATED");
  EXPECT_EQ(lines()[4], std::string(56, ' ') + "VALUE" + std::string(9, ' ') + "VALUE");
  const auto b = body();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].substr(0, 41), "  1  MOLE-FRAC     STAGE:     5          ");
  EXPECT_NEAR(std::stod(b[0].substr(54, 12)), 0.95, 1e-9);
  EXPECT_NEAR(std::stod(b[0].substr(68, 12)), 0.9499, 1e-9);
  EXPECT_EQ(b[1], std::string(19, ' ') + "PHASE: L ");
  EXPECT_EQ(b[2].substr(0, 28), std::string(19, ' ') + "COMPS:   ");
  EXPECT_EQ(b[3].substr(0, 28), std::string(28, ' '));
  EXPECT_EQ(b[2].size(), 36u);
}

TEST_F(DesignSpecReport, RecoveryNamesProductsAndFeedsByTheirPlaceInTheLists) {
  spec(1, 21, 0.99, 0.985);
  // With two inlets, numbers 1 and 2 are the feeds, so 3, 4 and 5 give DIST, SIDE and BOTT.
  list(2186, 1, {3, 4, 5});  // streams count inlets first: 3 is the first outlet
  list(2184, 1, {1});
  list(2187, 1, {1, 2});
  run();
  const auto b = body();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].substr(19, 22), "STREAMS: DIST" + std::string(9, ' '));
  EXPECT_EQ(b[1], std::string(28, ' ') + "SIDE    ");
  EXPECT_EQ(b[2], std::string(28, ' ') + "BOTT    ");
  EXPECT_EQ(b[3].substr(19, 9), "COMPS:   ");
  EXPECT_EQ(b[4], std::string(19, ' ') + "BASE-STREAMS: FEED1   ");
  // Continuation lines align under the first name, so the indent follows the label: 19 + 14 = 33
  // here, against 19 + 9 = 28 for STREAMS.
  EXPECT_EQ(b[5], std::string(33, ' ') + "FEED2   ");
}

TEST_F(DesignSpecReport, FlowsAndDutiesAreScaledAndTemperaturesAreNot) {
  report::reset(0, report::UnitSet::Eng);
  report::section(1);
  rt::open_buffer(dms::kReportUnit);
  // A scale of 3 turns the flow 0.01 into 0.03 and the calculated duty -1.1e6 into -3.3e6 before
  // unit conversion. The temperature ignores it: 350 K prints as 170.33 F.
  DMS_RPTGLB.r(13) = 3.0;
  spec(1, 9, 0.01, 0.011);
  spec(2, 15, -1.0e6, -1.1e6);
  spec(3, 5, 350.0, 351.0, 1);
  run();
  const auto b = body();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].substr(17, 26), std::string(26, ' '));
  EXPECT_EQ(b[0].substr(43, 8), report::label(11));
  EXPECT_NEAR(std::stod(b[0].substr(54, 12)), report::from_si(11, 0.03).value, 1e-4 * report::from_si(11, 0.03).value);
  EXPECT_NEAR(std::stod(b[1].substr(68, 12)), report::from_si(13, -3.3e6).value, 1e-4 * 3.3e6);
  EXPECT_EQ(b[2].substr(19, 13), "STAGE:     1 ");
  EXPECT_NEAR(std::stod(b[2].substr(54, 12)), 350.0 * 1.8 - 459.67, 1e-3);
  DMS_RPTGLB.r(13) = 0.0;
}

// Property specifications carry their property's quantity: a bubble point in the report's
// temperature unit, a difference of two as a temperature difference, a mass flow in its flow unit
// times the report scale; a ratio stays a number.
TEST_F(DesignSpecReport, PropertySpecificationsInTheirPropertysUnits) {
  report::reset(0, report::UnitSet::Eng);
  report::section(1);
  rt::open_buffer(dms::kReportUnit);
  DMS_RPTGLB.r(13) = 2.0;
  const Int tb = upp::define({{upp::TBUBBLE, upp::LIQUID}});
  const Int flow = upp::define({{upp::MASSFLOW, upp::TOTAL}});
  spec(1, 6, 368.15, 368.25, 4);
  spec(2, 7, 10.0, 10.5, 4);
  spec(3, 6, 2.0, 2.5, 4);
  spec(4, 8, 1.5, 1.25, 4);
  iv(2189) = 2501;
  // Specification 4 also points at the bubble point, yet its type 8 is a ratio, so it must print
  // 1.5 with a blank unit.
  for (Int k = 1; k <= 4; ++k) iv(iv(2189) + k - 1) = k == 3 ? flow : tb;
  run();
  // Each specification's main line, then its phase line.
  const auto all = body();
  ASSERT_EQ(all.size(), 8u);
  std::vector<std::string> b;
  for (size_t i = 0; i < all.size(); i += 2) {
    b.push_back(all[i]);
    EXPECT_EQ(all[i + 1], std::string(19, ' ') + "PHASE: L ");
  }
  EXPECT_EQ(b[0].substr(43, 8), "F       ");
  EXPECT_NEAR(std::stod(b[0].substr(54, 12)), 203.0, 1e-3);  // 95 C in F
  EXPECT_NEAR(std::stod(b[0].substr(68, 12)), 203.18, 1e-3);
  EXPECT_NEAR(std::stod(b[1].substr(54, 12)), 18.0, 1e-4);  // 10 K is 18 F of difference
  // 2.0 kg/s times the scale of 2 is 4 kg/s, or about 31746.6 lb/hr.
  EXPECT_NEAR(std::stod(b[2].substr(54, 12)), 2.0 * 2.0 * 3600 / 0.45359237, 1e-3 * 2.0 * 2.0 * 3600 / 0.45359237);
  EXPECT_EQ(b[2].substr(43, 8), "LB/HR   ");
  EXPECT_EQ(b[3].substr(43, 8), std::string(8, ' '));
  EXPECT_NEAR(std::stod(b[3].substr(54, 12)), 1.5, 1e-6);
  DMS_RPTGLB.r(13) = 0.0;
}

TEST_F(DesignSpecReport, TemperaturePhaseLineOnlyInRateBasedModes) {
  spec(1, 5, 350.0, 350.0, 3, 1);
  run();
  EXPECT_EQ(count(std::string(19, ' ') + "PHASE: V "), 0);
  // Empties the buffer between the runs, so the second count covers the second run alone. SetUp
  // clears the mode again for later tests.
  rt::open_buffer(dms::kReportUnit);
  VT_VTMODE.i(words::VTCALC) = 1;
  run();
  EXPECT_EQ(count(std::string(19, ' ') + "PHASE: V "), 1);
}

TEST_F(DesignSpecReport, RatioAtAStageWithItsBaseStageAndPhase) {
  spec(1, 25, 2.0, 2.1, 4, 0);
  // Word 2183 points at the base-stage table and 2191 at the base-phase table; the first entry of
  // each belongs to specification 1. Phase 1 prints as V, 0 as L.
  iv(iv(2183)) = 6;
  iv(iv(2191)) = 1;
  list(2184, 1, {1});
  list(2185, 1, {2});
  run();
  const auto b = body();
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[2], std::string(19, ' ') + "BASE-STAGE:     6     ");
  EXPECT_EQ(b[3], std::string(19, ' ') + "BASE-PHASE: V ");
  EXPECT_EQ(b[5].substr(19, 14), "BASE-COMPS:   ");
}

TEST_F(DesignSpecReport, SpecificationsWithoutALineOfTheirOwnPrintNothing) {
  spec(1, 13, 2.0, 2.0);   // MOLE-RR
  spec(2, 17, 350., 350.);  // T1
  spec(3, 5, 350., 350.);   // TEMP without a stage
  run();
  // The heading must be held back too: three specifications are present, but none yields a line.
  EXPECT_TRUE(lines().empty());
}

class ShortPageSpecs : public DesignSpecReport, public ::testing::WithParamInterface<Int> {};

// A long component list on short pages: every entry printed once, in order, the headings
// repeated on the pages it continues on, and the report always ends.
TEST_P(ShortPageSpecs, LongListsContinueUnderRepeatedHeadings) {
  report::set_page_length(GetParam());
  spec(1, 19, 0.5, 0.5, 2, 0);
  std::vector<Int> comps;
  for (Int i = 0; i < 25; ++i) comps.push_back(1 + i % 3);
  list(2184, 1, comps);
  // A short specification after the long list shows that printing moves on once the list is
  // finished.
  spec(2, 10, 0.1, 0.1);
  run();
  const auto b = body();
  // Main line and phase line of the first specification, 25 component lines, then one line for the
  // second. An entry lost or repeated at a page break changes the total.
  ASSERT_EQ(b.size(), 2u + 25u + 1u);
  EXPECT_GE(count(kHeading), 2);
  // An upper bound on output that catches pages being started over and over without the list
  // advancing.
  EXPECT_LE(lines().size(), 400u);
}

// Even the longest page, 20 lines, cannot hold the 28 body lines, so every length forces at least
// one continuation.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortPageSpecs, ::testing::Values(8, 10, 14, 20));

}  // namespace
}  // namespace kdx
