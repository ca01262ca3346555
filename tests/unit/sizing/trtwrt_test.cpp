// The tray rating pages from a section's lists: the position texts of the maxima by number of
// passes, the defaults the page shows for what the input left out, the layout and downcomer
// tables of multi-pass trays, the rate-based block, and the warnings at and just above 80 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/records/records.h"
#include "src/sizing/sizing.h"
#include "tests/unit/sizing/block_record.h"

namespace kdx {
namespace {

constexpr Int NSTG = 20;

// A block with one TRAY-RATE section; lists laid out after word 2600, one element a section, the
// per-stage lists NSTG elements, pair lists two.
struct Block {
  bool markers = [] {
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    DMS_GLOBAL.i(dmsw::GLEVEL) = 4;  // level-4 advice admitted
    DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
    ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 60;
    ZREP_RPT.i(report::RPT_LINES_USED) = 0;
    for (int w : {31, 32}) VT_VTIDX1.i(w) = 0;
    rt::open_buffer(dms::kReportUnit);
    dms::clear_messages();
    return true;
  }();
  std::vector<Int> intv = std::vector<Int>(2600, 0);
  std::vector<Real> realv = std::vector<Real>(2600, 0.0);
  void list(int w, Int n = 1) {
    intv[w - 1] = static_cast<Int>(intv.size()) + 1;
    intv.resize(intv.size() + n, dms::kIntMissing);
    realv.resize(intv.size(), dms::kRealMissing);
  }
  void ival(int w, Int v) {
    if (intv[w - 1] == 0) list(w);
    intv[intv[w - 1] - 1] = v;
  }
  void rval(int w, Real v) {
    if (intv[w - 1] == 0) list(w);
    realv[intv[w - 1] - 1] = v;
  }
  // A per-panel list of n values (a count and position pair pointing at them).
  void panels(int w, std::vector<Int> v) {
    list(w, 2);
    const Int at = static_cast<Int>(intv.size()) + 1;
    intv.insert(intv.end(), v.begin(), v.end());
    realv.resize(intv.size(), dms::kRealMissing);
    intv[intv[w - 1] - 1] = static_cast<Int>(v.size());
    intv[intv[w - 1]] = at;
  }
  std::vector<std::string> report() {
    Int nstg = NSTG, li = static_cast<Int>(intv.size()), lr = static_cast<Int>(realv.size());
    std::vector<Real> w(12 * NSTG, 0.0);
    Real* u = w.data();
    const size_t from = rt::buffer(dms::kReportUnit).size();
    const Int id = test::block_record("COL1");
    TRTWRT(&id, nstg, li, lr, intv.data(), realv.data(), u, u + NSTG, u + 2 * NSTG, u + 3 * NSTG, u + 4 * NSTG,
           u + 5 * NSTG, u + 6 * NSTG, u + 7 * NSTG, u + 8 * NSTG, u + 9 * NSTG, u + 10 * NSTG, u + 11 * NSTG);
    const auto& all = rt::buffer(dms::kReportUnit);
    return {all.begin() + static_cast<long>(from), all.end()};
  }
};

// A sieve section on stages 3 to 6 of 1.5 m, 0.6 m spacing, with its rating results.
Block section(Int type = 2, Int np = 1) {
  Block b;
  b.intv[659 - 1] = 1;
  b.ival(614, 1), b.ival(615, 3), b.ival(616, 6), b.ival(617, type), b.ival(618, np);
  b.rval(619, 0.6), b.rval(620, 1.5);
  for (int w = 621; w <= 658; ++w)
    if (b.intv[w - 1] == 0 && w != 640 && w != 645 && w != 650 && w != 654) b.list(w);
  b.rval(643, 0.005), b.rval(644, 0.1);
  for (int w : {677, 678, 679, 750}) b.ival(w, 4);
  b.rval(680, 0.7), b.rval(681, 2800.0), b.rval(682, 0.2), b.rval(683, 0.3), b.rval(684, 0.05);
  b.rval(751, 0.007);
  return b;
}

std::string line_with(const std::vector<std::string>& lines, const std::string& label) {
  for (const auto& l : lines)
    if (l.find(label) != std::string::npos) return l;
  return "";
}
bool has(const std::vector<std::string>& lines, const std::string& text) { return !line_with(lines, text).empty(); }
const dms::Message* message(Int number) {
  for (const auto& m : dms::messages())
    if (m.number == number && m.routine.find("TRTW") != std::string::npos) return &m;
  return nullptr;
}

TEST(TrayRatingReport, NoSectionsWriteNothing) {
  Block b;
  EXPECT_TRUE(b.report().empty());
}

TEST(TrayRatingReport, OnePassSieveSectionWithItsResultsAndDefaults) {
  Block b = section();
  const auto lines = b.report();
  EXPECT_TRUE(has(lines, "***** TRAY RATING CALCULATIONS *****"));
  EXPECT_NE(line_with(lines, "TRAY TYPE").find("SIEVE"), std::string::npos);
  EXPECT_TRUE(has(lines, "HOLE AREA/ACTIVE AREA"));
  // Only the weir-loading maximum names a panel on a one-pass tray.
  EXPECT_NE(line_with(lines, "STAGE-MAX WEIRLOADING").find("  4 (PANEL A)"), std::string::npos);
  EXPECT_EQ(line_with(lines, "STAGE-MAX FLOODING FACTOR").find("PANEL"), std::string::npos);
  EXPECT_TRUE(has(lines, "STAGE-MAX DC BACKUP/TRAY SPACE"));
  EXPECT_TRUE(has(lines, "DC BACKUP/TRAY SPACE"));
  EXPECT_NE(line_with(lines, "SECTION PRESSURE DROP").find("2800.0"), std::string::npos);
  // Weir and downcomer defaults: a 2 in weir, a clearance half an inch below it, and the side
  // downcomer 0.1565 D wide.
  EXPECT_NE(line_with(lines, "WEIR HEIGHT").find("0.5080"), std::string::npos);
  EXPECT_NE(line_with(lines, "DC CLEARANCE").find("0.3810"), std::string::npos);
  EXPECT_NE(line_with(lines, "TOP DC WIDTH").find("0.2347"), std::string::npos);
  // No bottom widths or heights above the slope given: no lines for them; no edge types either.
  EXPECT_FALSE(has(lines, "BOTTOM DC WIDTH"));
  EXPECT_FALSE(has(lines, "DC EDGE TYPE"));
  EXPECT_FALSE(has(lines, "RATE-BASED SPECIFICATIONS"));
  // A block without the system-limit lists: the approach is missing and has no stage line.
  EXPECT_NE(line_with(lines, "MAX APPROACH TO SYSTEM LIMIT").find("MISSING"), std::string::npos);
  EXPECT_FALSE(has(lines, "STAGE-MAX SYSTEM LIMIT"));
  EXPECT_EQ(message(8172), nullptr);
}

TEST(TrayRatingReport, SystemLimitListsHoldTheSectionOnePlaceOn) {
  Block b = section();
  b.list(2113, 2);
  b.list(2114, 2);
  b.realv[b.intv[2113 - 1]] = 0.9;  // section 1 at the position plus 1
  b.realv[b.intv[2114 - 1]] = 5.0;
  const auto lines = b.report();
  EXPECT_NE(line_with(lines, "MAX APPROACH TO SYSTEM LIMIT").find("0.9000"), std::string::npos);
  EXPECT_NE(line_with(lines, "STAGE-MAX SYSTEM LIMIT").find("  5"), std::string::npos);
  const dms::Message* m = message(1026);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->lines[0].find("90.00%  OF SYSTEM LIMIT IN COLUMN COL1"), std::string::npos) << m->lines[0];
}

TEST(TrayRatingReport, PositionTextsOfTheMaximaByPasses) {
  {
    // Three passes: code -5 is stage 5 on panel B, and for the downcomers the off-centre one.
    Block b = section(2, 3);
    for (int w : {677, 678, 679, 750}) b.ival(w, -5);
    const auto lines = b.report();
    EXPECT_NE(line_with(lines, "STAGE-MAX FLOODING FACTOR").find("  5 (PANEL B)"), std::string::npos);
    EXPECT_NE(line_with(lines, "STAGE-MAX DC BACKUP/").find("  5 (OFF-CENTER)"), std::string::npos);
  }
  {
    // Four passes, 20 stages: code -23 is stage 3 on panel D; code 25 stage 5 on panel C.
    Block b = section(2, 4);
    b.ival(750, -23);
    b.ival(677, 25);
    b.ival(678, -7);
    const auto lines = b.report();
    EXPECT_NE(line_with(lines, "STAGE-MAX WEIRLOADING").find("  3 (PANEL D)"), std::string::npos);
    EXPECT_NE(line_with(lines, "STAGE-MAX FLOODING FACTOR").find("  5 (PANEL C)"), std::string::npos);
    EXPECT_NE(line_with(lines, "STAGE-MAX DC BACKUP/").find("  7 (CENTER)"), std::string::npos);
  }
}

TEST(TrayRatingReport, FloodingMethodShownForValveTrays) {
  Block b = section(3);
  const auto lines = b.report();
  EXPECT_NE(line_with(lines, "FLOODING CALCULATION METHOD").find("GLITSCH6"), std::string::npos);
  Block f = section(3);
  f.ival(656, 1);
  EXPECT_NE(line_with(f.report(), "FLOODING CALCULATION METHOD").find("FAIR"), std::string::npos);
  // A FLEXI tray never shows a substituted method.
  Block x = section(4);
  x.ival(656, 6);
  EXPECT_NE(line_with(x.report(), "FLOODING CALCULATION METHOD").find("B960"), std::string::npos);
}

TEST(TrayRatingReport, MultiPassLayoutAndDowncomerTables) {
  {
    // A 4-pass valve tray whose valves-per-panel list gives 2 values: panels C and D repeat the
    // second; a code outside the valve-type table prints as its number.
    Block b = section(3, 4);
    b.panels(645, {120, 110});
    b.ival(646, 99);
    const auto lines = b.report();
    EXPECT_TRUE(has(lines, "PANEL C"));
    int count_lines = 0;
    for (const auto& l : lines)
      if (l.find("NUMBER OF VALVES") != std::string::npos) {
        ++count_lines;
        EXPECT_NE(l.find("110"), std::string::npos) << l;
      }
    EXPECT_EQ(count_lines, 2);
    EXPECT_NE(line_with(lines, "VALVE TYPE").find(" 99"), std::string::npos);
  }
  {
    // Two passes, one edge type given: it and MISSING.
    Block b = section(2, 2);
    b.panels(650, {2});
    const auto lines = b.report();
    const std::string edge = line_with(lines, "DC EDGE TYPE");
    EXPECT_NE(edge.find("RADIUS"), std::string::npos);
    EXPECT_NE(edge.find("MISSING"), std::string::npos);
    EXPECT_NE(line_with(lines, "SIDE").find("CENTER"), std::string::npos);
  }
  {
    // Three passes with only the centre clearance: both off-centre columns show it.
    Block b = section(2, 3);
    b.rval(628, 0.03);
    const auto lines = b.report();
    int shown = 0;
    for (const auto& l : lines)
      if (l.find("DC CLEARANCE") != std::string::npos) {
        for (size_t at = l.find("0.3000"); at != std::string::npos; at = l.find("0.3000", at + 1)) ++shown;
      }
    EXPECT_EQ(shown, 2);
    // The flow path: panel A to the side downcomer at the wall, B and C into the off-centre one.
    EXPECT_NE(line_with(lines, "FLOW PATH").find("|<==A==|==B==>|<==C==|"), std::string::npos);
  }
}

TEST(TrayRatingReport, BubbleCapDefaultsFollowTheColumnDiameter) {
  for (auto [d, cap, weir] : {std::tuple{1.0, "0.7620", "0.6985"}, std::tuple{2.0, "0.1016", "0.7620"}}) {
    SCOPED_TRACE(d);
    Block b = section(1);
    b.rval(620, d);
    const auto lines = b.report();
    EXPECT_NE(line_with(lines, "CAP DIAMETER").find(cap), std::string::npos) << line_with(lines, "CAP DIAMETER");
    EXPECT_NE(line_with(lines, "WEIR HEIGHT").find(weir), std::string::npos) << line_with(lines, "WEIR HEIGHT");
  }
}

TEST(TrayRatingReport, WarningsAtAndAbove80Percent) {
  {
    Block b = section();
    b.rval(680, 0.801);
    b.report();
    EXPECT_EQ(message(8172), nullptr);
  }
  {
    Block b = section();
    b.rval(680, 0.8011);
    b.report();
    const dms::Message* m = message(8172);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lines.size(), 1u);
    EXPECT_NE(m->lines[0].find("   80.11%  JET FLOOD IN COLUMN COL1"), std::string::npos) << m->lines[0];
    EXPECT_NE(m->lines[0].find("SECTION   1 EXCEEDS 80%."), std::string::npos) << m->lines[0];
  }
  {
    // Above jet flood with room in the downcomers: the flood warning and the advice.
    Block b = section();
    b.rval(680, 1.0);
    b.rval(683, 0.5);
    b.report();
    EXPECT_NE(message(8172), nullptr);
    EXPECT_EQ(message(6213), nullptr);
    const dms::Message* m = message(8168);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->lines.size(), 3u);
    EXPECT_NE(m->lines[2].find("TRY DECREASING DOWNCOMER WIDTHS."), std::string::npos);
  }
  {
    Block b = section();
    b.rval(683, 0.9);
    b.report();
    const dms::Message* m = message(6213);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->lines[0].find("90.00%  DC BACKUP IN COLUMN"), std::string::npos) << m->lines[0];
  }
}

TEST(TrayRatingReport, RateBasedSpecifications) {
  Block b = section();
  b.intv[1800 - 1] = 1;
  b.ival(1746, 1), b.ival(1747, 1), b.ival(1748, 1), b.ival(1749, 1), b.ival(1750, 0), b.ival(1751, 1);
  b.ival(1752, 99), b.ival(1753, 1), b.ival(1754, 2), b.ival(1755, 1), b.ival(1777, 1), b.ival(1780, 7);
  b.rval(1756, 1.0);
  b.ival(1766, 3);
  b.panels(1767, {});
  const auto lines = b.report();
  EXPECT_TRUE(has(lines, "RATE-BASED SPECIFICATIONS"));
  EXPECT_NE(line_with(lines, "MASS TRANSFER CORRELATION").find("GENERALIZED"), std::string::npos);
  EXPECT_NE(line_with(lines, "GENERALIZED CORRELATION NUMBER").find("  7"), std::string::npos);
  EXPECT_NE(line_with(lines, "FLOW MODEL").find("MIXED-MIXED"), std::string::npos);
  // Three film points without given values: a quarter apart, marked as defaults.
  int points = 0;
  for (const auto& l : lines)
    if (l.find("FROM INTERFACE") != std::string::npos) {
      ++points;
      EXPECT_NE(l.find("(DEFAULT)"), std::string::npos);
    }
  EXPECT_EQ(points, 3);
  EXPECT_NE(line_with(lines, "POINT  2 FROM INTERFACE").find("0.5000"), std::string::npos);
  // The Zuiderweg area asks for the hole pitch: 0.951 d / sqrt(open area) without a given pitch.
  EXPECT_NE(line_with(lines, "HOLE PITCH").find("0.1503"), std::string::npos) << line_with(lines, "HOLE PITCH");
}

// A section whose mass transfer is generalized correlation 7 (vapour Sherwood 0.8 Re^0.7 Re_L^-0.5
// Sc^0.33, no orifice term): one page with the mass-transfer groups and formulas only.
Block generalized_section(Int uses) {
  Block b = section();
  b.intv[1800 - 1] = 1;
  b.ival(1746, 1), b.ival(1747, 1), b.ival(1748, 1), b.ival(1749, 1), b.ival(1750, 0), b.ival(1751, 1);
  b.ival(1752, 99), b.ival(1753, 1), b.ival(1754, 2), b.ival(1755, 1), b.ival(1777, 1), b.ival(1780, uses);
  b.rval(1756, 1.0);
  b.ival(1766, 0);
  b.panels(1767, {});
  b.intv[2079 - 1] = 1;
  b.ival(2029, 7);
  b.ival(2030, 3);
  const Real c[27] = {0.8, 0.7, -0.5, 0.33, 0.0, 2.5, 0.6, 0.0, 0.5, 0.1, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                      1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0};
  for (int k = 1; k <= 27; ++k) b.rval(2031 + k, c[k - 1]);
  return b;
}

TEST(TrayRatingReport, GeneralizedCorrelationPageOfTheKindsInUse) {
  Block b = generalized_section(7);
  const auto all = b.report();
  // The page follows the section's own lines, which name its correlations too.
  auto at = std::find_if(all.begin(), all.end(),
                         [](const std::string& l) { return l.find("GENERALIZED CORRELATIONS") != std::string::npos; });
  ASSERT_NE(at, all.end());
  const std::vector<std::string> lines(at, all.end());
  // Definitions start in column 37; mass transfer alone needs the Sherwood, Schmidt and orifice
  // groups but neither the Webber, Nusselt nor surface-tension ones.
  const std::string sh = line_with(lines, "VAPOR SHERWOOD NUMBER");
  ASSERT_GE(sh.size(), 37u);
  EXPECT_EQ(sh.substr(36), "SHV = KV*D/DV");
  EXPECT_EQ(line_with(lines, "    ORI   ").substr(36), "ORIFICE RATIO");
  for (const char* absent : {"WEBBER", "NUSSELT", "SIGMA", "INTERFACIAL AREA", "HEAT TRANSFER"})
    EXPECT_FALSE(has(lines, absent)) << absent;
  EXPECT_NE(line_with(lines, "CHARACTERISTIC LENGTH  ").find("COLUMN-DIA"), std::string::npos);
  EXPECT_NE(line_with(lines, "LIQUID VELOCITY OPTION").find("SUPERFICIAL"), std::string::npos);
  // The vapour formula: its coefficient from column 37, a factor line per non-zero exponent, the
  // negative one in parentheses; the liquid one leaves out its zero Reynolds exponent.
  EXPECT_NE(line_with(lines, "      SHV=").substr(36).find("0.80000"), std::string::npos);
  EXPECT_NE(line_with(lines, "* REL**(").find("-0.50000"), std::string::npos);
  EXPECT_NE(line_with(lines, "* REL**(").find(")"), std::string::npos);
  int factors = 0;
  for (const auto& l : lines) factors += l.rfind(std::string(36, ' ') + "* ", 0) == 0;
  EXPECT_EQ(factors, 3 + 3);  // vapour: REV, REL, SCV; liquid: REV, SCL, FRL
}

// A sized sieve section on stages 3 to 6 whose starting stage has a tray-detail entry giving
// `holes` holes and a hole area over active area of 0.12 (word 14 of its real record).
std::vector<std::string> sizing_report(Int holes) {
  Block b;
  b.intv[613 - 1] = 1;
  b.ival(588, 1), b.ival(589, 3), b.ival(590, 6), b.ival(591, 2), b.ival(592, 1), b.ival(609, 1), b.ival(610, 2);
  for (int w : {593, 594, 595, 596, 597, 598, 607, 608, 661, 665, 668, 674}) b.rval(w, 0.1);
  b.ival(673, 5);
  for (int w = 2092; w <= 2099; ++w) b.list(w);
  for (int w : {689, 690, 691, 692}) {
    b.list(w, NSTG);
    std::fill_n(b.realv.begin() + (b.intv[w - 1] - 1), NSTG, 1.5);
  }
  b.intv[984 - 1] = 1;
  b.ival(2267, 3);
  b.ival(2419, holes);
  b.intv[2494 - 1] = 25;
  b.list(2495, 25);
  b.realv[b.intv[2495 - 1] + 12] = 0.12;
  Int nstg = NSTG, li = static_cast<Int>(b.intv.size()), lr = static_cast<Int>(b.realv.size());
  std::vector<Real> w(4 * NSTG, 0.0);
  const size_t from = rt::buffer(dms::kReportUnit).size();
  TSRSIZ(nstg, li, lr, b.intv.data(), b.realv.data(), w.data(), w.data() + NSTG, w.data() + 2 * NSTG,
         w.data() + 3 * NSTG);
  const auto& all = rt::buffer(dms::kReportUnit);
  return {all.begin() + static_cast<long>(from), all.end()};
}

TEST(TraySizingReport, TrayDetailEntryGivesHolesOnlyWhenItHasThem) {
  const auto given = sizing_report(1234);
  EXPECT_NE(line_with(given, "NUMBER OF HOLES").find("  1234"), std::string::npos)
      << line_with(given, "NUMBER OF HOLES");
  EXPECT_NE(line_with(given, "HOLE AREA/ACTIVE AREA").find("0.1200"), std::string::npos);
  // An entry that leaves the holes out prints no count, not the missing marker as one.
  const auto left_out = sizing_report(dms::kIntMissing);
  EXPECT_TRUE(has(left_out, "HOLE AREA/ACTIVE AREA"));
  EXPECT_FALSE(has(left_out, "NUMBER OF HOLES"));
  EXPECT_FALSE(has(left_out, std::to_string(dms::kIntMissing)));
}

TEST(TrayRatingReport, GeneralizedCorrelationNoSectionUsesHasNoPage) {
  Block b = generalized_section(8);
  EXPECT_FALSE(has(b.report(), "GENERALIZED CORRELATIONS"));
}

}  // namespace
}  // namespace kdx
