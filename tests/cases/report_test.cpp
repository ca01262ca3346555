// The block report of the example columns through the host: the block banner names the
// column's streams and stages, the results part follows, and the report pass leaves the block's
// input vectors as it found them but for the words it is meant to set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <iterator>
#include <tuple>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/streams/shs.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"
#include "tests/support/streams.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kReportSource = KDX_SOURCE_DIR;

class ExampleReport : public ::testing::Test {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;

  void load(const std::string& file) { load_table(toml::parse_file((kReportSource / "examples" / file).string())); }
  void load_table(const toml::table& table) {
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
    kdx::host::calculate(b);
  }
  std::vector<std::string> report() {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
  }
};

std::string text(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST_F(ExampleReport, BannerNamesTheStreamsAndTheirStages) {
  load("benzene-toluene.toml");
  const auto lines = report();
  const std::string all = text(lines);
  EXPECT_NE(all.find(" BLOCK:  BT    MODEL: KOLDRAX"), std::string::npos) << all;
  EXPECT_NE(all.find("\n    INLETS   - FEED     STAGE   8\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\n    OUTLETS  - DIST     STAGE   1\n               BTMS     STAGE  15\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find("****  RESULTS  ****"), std::string::npos) << all;
  EXPECT_NE(all.find("   ***    SUMMARY OF KEY RESULTS    ***"), std::string::npos) << all;
  // The profiles: title, the note on the flows to the adjacent stage, the stage tables with the
  // feed stage and both end stages (the brief selection keeps every feed and product stage).
  EXPECT_NE(all.find("\n   ****    PROFILES   ****\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\n            FROM THE STAGE EXCLUDING ANY SIDE PRODUCT.  FOR THE FIRST STAGE,\n"), std::string::npos)
      << all;
  for (const char* title : {"**** MOLE-X-PROFILE ****", "**** MOLE-Y-PROFILE ****", "**** K-VALUES ****"})
    EXPECT_NE(all.find(title), std::string::npos) << title;
  EXPECT_NE(all.find("  STAGE       BENZENE       TOLUENE"), std::string::npos) << all;
  for (const char* stage : {"\n      1 ", "\n      8 ", "\n     15 "})
    EXPECT_NE(all.find(stage), std::string::npos) << stage;
}

// Component Murphree efficiencies of a binary column that differ by more than 0.1 on a stage are
// warned of once in the report pass; equal ones, and stage efficiencies, are not.
TEST_F(ExampleReport, UnequalBinaryMurphreeEfficienciesAreWarnedOfOnce) {
  const struct {
    const char* input;
    int warnings;
  } cases[] = {
      {"COMP-EFF = [{ STAGE = 5, EFF = { BENZENE = 0.8, TOLUENE = 0.6 } },"
       " { STAGE = 6, EFF = { BENZENE = 0.9, TOLUENE = 0.5 } }]", 1},
      {"COMP-EFF = [{ STAGE = 5, EFF = { BENZENE = 0.7, TOLUENE = 0.7 } }]", 0},
      {"STAGE-EFF = [{ STAGE = 5, EFF = 0.6 }, { STAGE = 6, EFF = 0.9 }]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::ifstream in(kReportSource / "examples" / "benzene-toluene.toml");
    std::string text;
    for (std::string line; std::getline(in, line);) {
      text += line + "\n";
      if (line == "[COLUMN]") text += std::string("EFF = \"MURPHREE\"\n") + c.input + "\n";
    }
    b = kdx::host::Block{};
    t = kdx::host::Translation{};
    load_table(toml::parse(text));
    const size_t before = kdx::dms::messages().size();
    report();
    int n = 0;
    const auto& m = kdx::dms::messages();
    for (size_t k = before; k < m.size(); ++k)
      if (m[k].routine.rfind("BINEFF", 0) == 0) ++n;
    EXPECT_EQ(n, c.warnings);
  }
}

// The input's [REPORT] keys land in their words of the report-option record, and each word
// switches its sections of the splitter's report: the input echo, the balance and its component
// table, the results; the stage flows leaving each stage (the top stage's liquid is the reflux and
// the distillate, (RR + 1) D) or on to the next (the reflux, RR D); the block on a new page.
TEST_F(ExampleReport, ReportOptionsOfTheInputSwitchTheirSections) {
  const struct {
    const char* key;
    const char* value;
    int word;
    Int code;
  } keys[] = {{"BALANCE", "NO", 2, 0},          {"COMP-BALANCE", "no", 3, 0},
              {"INPUT", "NO", 4, 0},            {"RESULTS", "YES", 5, 1},
              {"NEW-PAGE", "YES", 6, 1},        {"STAGE-FLOWS", "TOTAL", 12, 0},
              {"HYDRAULICS", "SHORT", 16, 1},   {"INTERFACE-COMPS", "NO", 17, 1},
              {"DIFFUSIVITIES", "YES", 20, 0},  {"SCHMIDT-SHERWOOD", "NO", 27, 1},
              {"SPLIT-FRACTIONS", "YES", 11, 1}, {"STDVOL-TABLES", "NO", 13, 1}};
  toml::table base = toml::parse_file((kReportSource / "examples" / "benzene-toluene.toml").string());
  {
    toml::table in = base, rep;
    for (const auto& k : keys) rep.insert(k.key, k.value);
    in.insert("REPORT", rep);
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(in, b, t, err)) << err.key << ": " << err.problem;
    ASSERT_EQ(b.report_options.size(), std::size(keys));
    for (const auto& k : keys)
      EXPECT_EQ(std::count(b.report_options.begin(), b.report_options.end(), std::pair<int, Int>{k.word, k.code}), 1)
          << k.key;
    // The split fractions get their place in the block's input: a component and material outlet each.
    EXPECT_NE(b.intv[844 - 1], kdx::dms::kIntMissing);
    for (const auto& [key, value, problem] :
         {std::tuple{"PAGES", "YES", "unknown key"}, std::tuple{"INPUT", "MAYBE", "unknown value"}}) {
      toml::table bad = base;
      bad.insert("REPORT", toml::table{{key, value}});
      kdx::host::start_engine("", "", false);
      kdx::host::Block bb;
      kdx::host::Translation bt;
      EXPECT_FALSE(kdx::host::translate(bad, bb, bt, err)) << key;
      EXPECT_EQ(err.key, std::string("REPORT.") + key);
      EXPECT_NE(err.problem.find(problem), std::string::npos) << err.problem;
    }
  }
  toml::table in = base;
  in.insert("REPORT", toml::table{{"INPUT", "NO"}, {"COMP-BALANCE", "NO"}, {"STAGE-FLOWS", "TOTAL"},
                                  {"SPLIT-FRACTIONS", "YES"}});
  b = kdx::host::Block{};
  t = kdx::host::Translation{};
  load_table(in);
  ASSERT_EQ(b.blkctl[4], 0);
  const auto has = [](const std::vector<std::string>& lines, const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  const auto top_liquid = [](const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
      if (l.find(" TOP STAGE LIQUID FLOW") == 3) return std::stod(l.substr(l.find_last_of(' ')));
    return -1.0;
  };
  const Real d = 50.0 / 3600.0, rr = 2.5;
  std::vector<std::string> lines = report();
  EXPECT_EQ(b.rptopt[4 - 1], 0);
  EXPECT_EQ(b.rptopt[3 - 1], 0);
  EXPECT_EQ(b.rptopt[12 - 1], 0);
  EXPECT_FALSE(has(lines, "INPUT DATA"));
  EXPECT_FALSE(has(lines, "COL-SPECS"));
  EXPECT_TRUE(has(lines, "MASS AND ENERGY BALANCE"));
  EXPECT_FALSE(has(lines, "COMPONENT BALANCE"));
  EXPECT_TRUE(has(lines, "FROM THE STAGE INCLUDING ANY SIDE PRODUCT."));
  EXPECT_NEAR(top_liquid(lines), (rr + 1.0) * d, 1e-9);
  // The split fractions open the results in place of their banner: each the share of the feed's
  // component that leaves in the product, the two products' shares adding up to the whole.
  EXPECT_FALSE(has(lines, "****  RESULTS  ****"));
  EXPECT_TRUE(has(lines, "SUMMARY OF KEY RESULTS"));
  const auto split = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find("****  SPLIT FRACTIONS  ****") != std::string::npos; });
  ASSERT_LT(split + 7, lines.end());
  EXPECT_EQ(split[3], " OUTLET STREAM        DIST       BTMS");
  EXPECT_EQ(split[4], " STAGE                   1         15");
  const Real feed_benzene = 0.5 * 100.0 / 3600.0;
  for (Int i = 1; i <= 2; ++i) {
    std::istringstream row(split[5 + i]);
    std::string name;
    Real to_d = 0, to_b = 0;
    ASSERT_TRUE(row >> name >> to_d >> to_b) << split[5 + i];
    EXPECT_EQ(name, i == 1 ? "BENZENE" : "TOLUENE");
    EXPECT_NEAR(to_d + to_b, 1.0, 2e-6);
    EXPECT_NEAR(to_d, kdx::test::read_stream(b.outlets[0], 2).comp[size_t(i - 1)] / feed_benzene, 1e-6);
  }
  // The defaults: every section, the flows on to the next stage.
  b.report_options.clear();
  lines = report();
  EXPECT_TRUE(has(lines, "INPUT DATA") && has(lines, "COMPONENT BALANCE") && has(lines, "****  RESULTS  ****"));
  EXPECT_FALSE(has(lines, "SPLIT FRACTIONS"));
  EXPECT_NEAR(top_liquid(lines), rr * d, 1e-9);
  EXPECT_TRUE(has(lines, "STDVOL FLOW PROFILES"));
  b.report_options = {{5, 0}};
  lines = report();
  EXPECT_TRUE(has(lines, "INPUT DATA") && has(lines, "COMPONENT BALANCE"));
  EXPECT_FALSE(has(lines, "****  RESULTS  ****") || has(lines, "SUMMARY OF KEY RESULTS") || has(lines, "MOLE-X-PROFILE"));
  b.report_options = {{2, 0}, {3, 0}};
  EXPECT_FALSE(has(report(), "MASS AND ENERGY BALANCE"));
  // Benzene and toluene are liquids at 60 F: their standard-volume flows are shown (above), but
  // not under option 13, which no component of theirs keeps them against.
  b.report_options = {{13, 1}};
  lines = report();
  EXPECT_TRUE(has(lines, "MASS FLOW PROFILES"));
  EXPECT_FALSE(has(lines, "STDVOL FLOW PROFILES"));
  // A block on a new page: the page header, then its banner; the first page is not left empty.
  b.report_options = {{6, 1}};
  kdx::report::reset();
  for (int pass = 1; pass <= 2; ++pass) {
    lines = report();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[0].find(pass == 1 ? "PAGE     1" : "COLUMN MODEL REPORT"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], " BLOCK: BT    REPORT UNITS: SI");
    EXPECT_EQ(lines[4], " BLOCK:  BT    MODEL: KOLDRAX") << pass;
  }
  b.report_options.clear();
}

// Every INTV and REALV word is as the calculation pass left it, but the column's component
// count words the pass sets for the engine (INTV 103, 105 and 1175) and the vapour distillate
// of a column that has none.
TEST_F(ExampleReport, InputWordsAreUnchangedByTheReportPass) {
  for (const char* file : {"benzene-toluene.toml", "light-hydrocarbons.toml", "absorber.toml"}) {
    SCOPED_TRACE(file);
    b = kdx::host::Block{};
    t = kdx::host::Translation{};
    load(file);
    const std::vector<Int> intv = b.intv;
    const std::vector<Real> realv = b.realv;
    report();
    for (size_t k = 0; k < intv.size(); ++k) {
      const Int w = static_cast<Int>(k + 1);
      if (w == 1175 || ((w == 103 || w == 105) && intv[k] <= 0)) continue;
      EXPECT_EQ(b.intv[k], intv[k]) << "INTV " << w;
    }
    const Int vapour = intv[112 - 1];
    for (size_t k = 0; k < realv.size(); ++k) {
      if (static_cast<Int>(k + 1) == vapour && b.realv[k] == 0.0) continue;
      if (realv[k] != b.realv[k]) ADD_FAILURE() << "REALV " << k + 1 << ": " << realv[k] << " -> " << b.realv[k];
    }
  }
}

// The report of a converged column shows the column as the calculation left it: key results
// equal the end stages' profiles and the product streams, the stage tables the profiles at every
// printed stage, the products balance the feed, and the audit of the final column finds every
// balance and equilibrium relation within the outside-loop tolerance.
class ConvergedReport : public ExampleReport, public ::testing::WithParamInterface<std::string> {
 protected:
  std::vector<std::string> lines;
  Int I(int w) const { return b.intv[static_cast<size_t>(w - 1)]; }
  Real section(int w, Int j) const { return b.realv[static_cast<size_t>(I(w) + j - 2)]; }
  Real total(Int handle) const { return kdx::dms::plex(SHS_LOCATS(&handle) + b.ncomp).r; }
  // The value of the key-result line with this label (after three blanks and the label's own
  // leading blank; its text starts after the 52nd column).
  Real key(const std::string& label) const {
    for (const auto& l : lines)
      if (l.rfind("    " + label, 0) == 0 && l.size() > 52) return std::stod(l.substr(52));
    ADD_FAILURE() << "no line " << label;
    return 0;
  }
  // The cells of the stage rows of the first stage table whose heading holds `heading`.
  std::vector<std::vector<Real>> table(const std::string& heading) const {
    std::vector<std::vector<Real>> rows;
    size_t i = 0;
    while (i < lines.size() && lines[i].find(heading) == std::string::npos) ++i;
    for (i += 4; i < lines.size() && lines[i].size() > 7 && lines[i].find_first_not_of(' ') < 7; ++i) {
      std::vector<Real> r{std::stod(lines[i].substr(0, 7))};
      for (size_t c = 7; c + 14 <= lines[i].size() + 4; c += 14) r.push_back(std::stod(lines[i].substr(c, 14)));
      rows.push_back(r);
    }
    return rows;
  }
  // The report without its page headers (three lines each).
  static std::vector<std::string> body(const std::vector<std::string>& ls) {
    std::vector<std::string> out;
    for (size_t i = 0; i < ls.size(); ++i) {
      if (ls[i].find("PAGE ") != std::string::npos) {
        i += 2;
        continue;
      }
      out.push_back(ls[i]);
    }
    return out;
  }
  // The lines that print something.
  static std::vector<std::string> printed(const std::vector<std::string>& ls) {
    std::vector<std::string> out;
    for (const auto& l : ls)
      if (l.find_first_not_of(' ') != std::string::npos) out.push_back(l);
    return out;
  }
  static Real rel(Real a, Real b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-30); }
};

TEST_P(ConvergedReport, NumbersAreTheConvergedColumns) {
  load(GetParam());
  ASSERT_EQ(b.blkctl[4], 0);
  lines = body(report());
  const Int n = I(1);
  // Key results carry ten significant digits.
  EXPECT_LT(rel(key("TOP STAGE TEMPERATURE"), section(107, 1)), 1e-9);
  EXPECT_LT(rel(key("BOTTOM STAGE TEMPERATURE"), section(107, n)), 1e-9);
  EXPECT_LT(rel(key("CONDENSER DUTY (W/O SUBCOOL)"), section(113, 1)), 1e-9);
  EXPECT_LT(rel(key("REBOILER DUTY"), section(113, n)), 1e-9);
  EXPECT_LT(rel(key("BOTTOM STAGE LIQUID FLOW"), total(b.outlets.back())), 1e-9);
  // Stage tables print five significant digits: temperatures and duties of the profile, and the
  // products leaving the end stages are the product streams, which balance the feed.
  const auto state = table("TEMPERATURE      PRESSURE");
  ASSERT_GE(state.size(), 2u);
  for (const auto& r : state) {
    const Int j = static_cast<Int>(r[0]);
    EXPECT_LT(rel(r[1], section(107, j)), 1e-4) << "stage " << j;
    EXPECT_LT(rel(r[2], section(108, j)), 1e-4) << "stage " << j;
  }
  EXPECT_EQ(static_cast<Int>(state.front()[0]), 1);
  EXPECT_EQ(static_cast<Int>(state.back()[0]), n);
  const auto flows = table("FLOW RATE     FLOW RATE");
  ASSERT_EQ(flows.size(), state.size());
  Real products = 0, feeds = 0;
  for (const auto& r : flows) products += r[6] + r[7], feeds += r[3] + r[4] + r[5];
  Real fin = 0, pout = 0;
  for (size_t k = 0; k < b.inlets.size() - size_t(b.nqin); ++k) fin += total(b.inlets[k]);
  for (size_t k = 0; k < b.outlets.size() - size_t(b.nqout); ++k) pout += total(b.outlets[k]);
  EXPECT_LT(rel(products, pout), 1e-4);
  EXPECT_LT(rel(feeds, fin), 1e-4);
  EXPECT_LT(rel(pout, fin), 1e-7);
  // The audit of the final column: every maximum error below the outside-loop tolerance.
  const Real tol = b.realv[0];
  int audited = 0;
  for (const auto& l : lines)
    for (const char* what : {"DEW POINT", "BUBBLE POINT", "COMPONENT MASS BALANCE", "ENERGY BALANCE"})
      if (l.rfind(std::string("    ") + what, 0) == 0) {
        ++audited;
        EXPECT_LT(std::stod(l.substr(36, 11)), tol) << l;
      }
  EXPECT_EQ(audited, 4);
}

// On short pages the same report is written whole: every section present, each page opened by
// its header, and no page left holding nothing but its header.
TEST_P(ConvergedReport, ShortPagesCarryTheWholeReport) {
  load(GetParam());
  const std::vector<std::string> whole = report();
  for (Int length : {10, 14}) {
    SCOPED_TRACE(length);
    kdx::report::set_page_length(length);
    lines = report();
    int pages = 0, empty = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find("PAGE ") != std::string::npos) {
        ++pages;
        if (i + 3 < lines.size() && lines[i + 3].find("PAGE ") != std::string::npos) ++empty;
      }
    EXPECT_GT(pages, 5);
    EXPECT_EQ(empty, 0);
    for (const char* s : {"****  INPUT DATA  ****", "****  RESULTS  ****", "MAXIMUM FINAL RELATIVE ERRORS",
                          "**** K-VALUES ****"})
      EXPECT_NE(text(lines).find(s), std::string::npos) << s;
    // The body of the report is the same as on long pages, only the page headers come between
    // (and the blank lines above the RESULTS banner, which a page more than half full takes as
    // a new page instead).
    EXPECT_EQ(printed(body(lines)), printed(body(whole)));
  }
  kdx::report::set_page_length(60);
}

INSTANTIATE_TEST_SUITE_P(Examples, ConvergedReport,
                         ::testing::Values("benzene-toluene.toml", "light-hydrocarbons.toml"),
                         [](const auto& info) {
                           std::string s = info.param.substr(0, info.param.find('.'));
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

}  // namespace
