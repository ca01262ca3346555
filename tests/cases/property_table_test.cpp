// The property sets a profile set names are tabulated in the report beside the stage profiles,
// one row a printed stage: the fluid leaving the stage evaluated by the property system and
// printed in report units. On an equilibrium stage the liquid is at its bubble point and the
// vapour at its dew point, so both saturation temperatures come back as the stage temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/ppmon.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kPropertyTableSource = KDX_SOURCE_DIR;

class PropertyTable : public ::testing::Test {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;
  std::vector<std::string> lines;

  void TearDown() override { kdx::report::set_units("SI"); }

  // benzene-toluene with three property sets and one profile set printing every stage.
  toml::table column(const std::string& numbering = "TOP") {
    auto table = toml::parse_file((kPropertyTableSource / "examples/benzene-toluene.toml").string());
    table.insert_or_assign("REPORT-UNITS", "METRIC");
    toml::table sets;
    sets.insert("TP", toml::table{{"PROPERTIES", toml::array{"TEMP", "PRES", "VFRAC"}}});
    sets.insert("LIQ", toml::table{{"PROPERTIES", toml::array{"TBUBBLE", "MW", "RHOMX"}}, {"PHASE", "L"}});
    sets.insert("VAP", toml::table{{"PROPERTIES", toml::array{"TDEW"}}, {"PHASE", "V"}});
    table.insert_or_assign("PROP-SETS", sets);
    toml::table set{{"STAGES", "ALL"}, {"NUMBERING", numbering}, {"PROP-SETS", toml::array{"TP", "LIQ", "VAP"}}};
    table["COLUMN"].as_table()->insert_or_assign("PROFILES", toml::array{set});
    table["COLUMN"].as_table()->insert_or_assign("PLOTS", "YES");
    return table;
  }
  void run(const toml::table& table) {
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
    b.realv[0] = 1e-8;
    kdx::host::calculate(b);
    ASSERT_EQ(b.blkctl[4], 0);
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    lines.assign(all.begin() + static_cast<long>(from), all.end());
  }
  Int I(int w) const { return b.intv[size_t(w - 1)]; }
  Real stage(int w, Int j) const { return b.realv[size_t(I(w) + j - 2)]; }
  Real comp(int w, Int i, Int j) const { return b.realv[size_t(I(w) + (j - 1) * b.ncomp + i - 2)]; }

  // The property table: the column headings (property, phase, unit) and the rows by printed
  // stage, read from the report's blocks of five columns.
  struct Column {
    std::string property, phase, unit;
    std::vector<Real> v;  // by printed stage 1..NSTG
  };
  static Real number(const std::string& f) {
    return f.find("MISSING") != std::string::npos ? std::nan("") : std::stod(f);
  }
  std::vector<Column> table() const {
    std::vector<Column> cols;
    const Int n = I(1);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("**** PROPERTY SETS ****") == std::string::npos) continue;
      const std::string& h1 = lines[i + 2];
      const size_t first = cols.size();
      for (size_t c = 7; c < h1.size(); c += 14) {
        auto field = [&](const std::string& l) {
          std::string f = c < l.size() ? l.substr(c, 14) : "";
          f.erase(0, f.find_first_not_of(' ') == std::string::npos ? f.size() : f.find_first_not_of(' '));
          f.erase(f.find_last_not_of(' ') + 1);
          return f;
        };
        cols.push_back({field(h1), field(lines[i + 3]), field(lines[i + 4]), std::vector<Real>(size_t(n + 1), 0.0)});
      }
      for (Int k = 0; k < n; ++k) {
        const std::string& row = lines[i + 6 + size_t(k)];
        const Int s = std::stoll(row.substr(0, 7));
        for (size_t c = first; c < cols.size(); ++c) cols[c].v[size_t(s)] = number(row.substr(7 + 14 * (c - first), 14));
      }
    }
    return cols;
  }
};

TEST_F(PropertyTable, RowsAreTheStageFluidInReportUnits) {
  run(column());
  const auto cols = table();
  ASSERT_EQ(cols.size(), 7u);
  const char* props[] = {"TEMP", "PRES", "VFRAC", "TBUBBLE", "MW", "RHOMX", "TDEW"};
  const char* phases[] = {"TOTAL", "TOTAL", "TOTAL", "LIQUID", "LIQUID", "LIQUID", "VAPOR"};
  const char* units[] = {"C", "BAR", "", "C", "", "GM/CC", "C"};
  for (size_t c = 0; c < cols.size(); ++c) {
    EXPECT_EQ(cols[c].property, props[c]);
    EXPECT_EQ(cols[c].phase, phases[c]);
    EXPECT_EQ(cols[c].unit, units[c]);
  }
  const Int n = I(1), nc = 2, idx[] = {1, 2};
  for (Int s = 1; s <= n; ++s) {
    const Real T = stage(107, s), P = stage(108, s), C = T - 273.15;
    EXPECT_NEAR(cols[0].v[size_t(s)], C, 1e-4 * C) << s;
    EXPECT_NEAR(cols[1].v[size_t(s)], P / 1e5, 1e-4 * P / 1e5) << s;
    // The liquid at its bubble point and the vapour at its dew point: the stage temperature.
    EXPECT_NEAR(cols[3].v[size_t(s)], C, 0.01) << s;
    if (s > 1) {
      EXPECT_NEAR(cols[6].v[size_t(s)], C, 0.01) << s;  // stage 1 (total condenser) has no vapour
    }
    // The liquid's molecular weight and density as the property monitor gives them.
    const Real x[] = {comp(123, 1, s), comp(123, 2, s)};
    const Real mw = 78.11 * x[0] + 92.14 * x[1];
    EXPECT_NEAR(cols[4].v[size_t(s)], mw, 0.01) << s;
    Real vol = 0, dvol = 0;
    Int st = 0;
    const Int level = 0, one = 1;
    PPMON_VOLL(&T, &P, x, &nc, idx, b.propopt.data(), &level, &one, &vol, &dvol, &st);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(cols[5].v[size_t(s)], mw / vol / 1e3, 1e-4 * mw / vol / 1e3) << s;
  }
  // The vapour fraction of the fluid leaving an inner stage: V / (L + V).
  for (Int s = 2; s < n; ++s) {
    const Real l = stage(839, s), v = stage(840, s);
    EXPECT_NEAR(cols[2].v[size_t(s)], v / (l + v), 1e-4) << s;
  }
  // The plots: one for the three temperatures, one each for the pressure, the vapour fraction,
  // the molecular weight and the density. On the temperatures' the stage temperature and the
  // liquid's bubble point fall in one cell (an asterisk), the top stage's at the cold end of
  // the scale and the reboiler's at the hot end.
  std::vector<size_t> plots;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("**** PROPERTY PROFILE PLOT ****") != std::string::npos) plots.push_back(i);
  ASSERT_EQ(plots.size(), 5u);
  const size_t at = plots[0];
  EXPECT_NE(lines[at + 1].find("A = TEMP TOTAL"), std::string::npos) << lines[at + 1];
  EXPECT_NE(lines[at + 1].find("B = TBUBBLE LIQUID"), std::string::npos) << lines[at + 1];
  EXPECT_NE(lines[at + 1].find("C = TDEW VAPOR"), std::string::npos) << lines[at + 1];
  EXPECT_EQ(lines[at + 2], " UNITS: C");
  const std::string& top = lines[at + 4], & bottom = lines[at + 3 + size_t(n)];
  EXPECT_EQ(std::stoll(top.substr(0, 7)), 1);
  EXPECT_EQ(top[9], '*') << top;
  EXPECT_EQ(std::stoll(bottom.substr(0, 7)), n);
  EXPECT_EQ(bottom[59], '*') << bottom;
  // The full-column plots follow the sets: the temperature rises down the column, from the
  // condenser at the cold end to the reboiler at the hot end; the benzene fraction falls.
  std::vector<std::string> full;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(" PROFILE PLOT ****") != std::string::npos && lines[i].find("PROPERTY") == std::string::npos)
      full.push_back(lines[i].substr(21, lines[i].size() - 26)), plots.push_back(i);
  EXPECT_EQ(full, (std::vector<std::string>{"TEMPERATURE PROFILE PLOT", "PRESSURE PROFILE PLOT",
                                             "FLOW RATE PROFILE PLOT", "MOLE-X PROFILE PLOT", "MOLE-Y PROFILE PLOT"}));
  ASSERT_EQ(plots.size(), 10u);
  const size_t tp = plots[5];
  EXPECT_EQ(lines[tp + 4][9], 'A') << lines[tp + 4];
  EXPECT_EQ(lines[tp + 3 + size_t(n)][59], 'A') << lines[tp + 3 + size_t(n)];
  for (Int s = 2; s <= n; ++s)
    EXPECT_GE(lines[tp + 3 + size_t(s)].find('A'), lines[tp + 2 + size_t(s)].find('A')) << s;
}

// Numbered from the bottom, the rows carry the numbers as printed: printed stage 1 is the
// reboiler, whose liquid is the hottest.
TEST_F(PropertyTable, BottomUpNumberingKeepsEachRowWithItsStage) {
  run(column("BOTTOM"));
  const auto cols = table();
  ASSERT_EQ(cols.size(), 7u);
  const Int n = I(1);
  for (Int printed = 1; printed <= n; ++printed)
    EXPECT_NEAR(cols[0].v[size_t(printed)], stage(107, n + 1 - printed) - 273.15, 0.01) << printed;
  EXPECT_GT(cols[3].v[1], cols[3].v[size_t(n)]);
}

// A profile set naming no property set prints no property table.
TEST_F(PropertyTable, NoPropertySetNoTable) {
  auto t0 = column();
  (*t0["COLUMN"]["PROFILES"].as_array())[0].as_table()->erase("PROP-SETS");
  run(t0);
  EXPECT_TRUE(table().empty());
  for (const auto& l : lines) EXPECT_EQ(l.find("PROPERTY PROFILE PLOT"), std::string::npos);
  bool profiles = false;
  for (const auto& l : lines) profiles = profiles || l.find("MOLE-X-PROFILE") != std::string::npos;
  EXPECT_TRUE(profiles);
}

// A name that is no property set is refused by the translation, naming the key.
TEST_F(PropertyTable, UnknownPropertySetIsRefused) {
  auto t0 = column();
  (*t0["COLUMN"]["PROFILES"].as_array())[0].as_table()->insert_or_assign("PROP-SETS", toml::array{"NOPE"});
  kdx::host::start_engine("", "", false);
  kdx::host::InputError err;
  EXPECT_FALSE(kdx::host::translate(t0, b, t, err));
  EXPECT_EQ(err.key, "COLUMN.PROFILES[1].PROP-SETS");
}

}  // namespace

namespace {

// The pass checks its work space before it writes: below the smallest work limit that holds the
// property table the table is left out and the report says the limit was exceeded; at it, the
// table is printed and nothing is said.
TEST_F(PropertyTable, WorkLimitIsCheckedBeforeTheTableIsWritten) {
  run(column());
  auto report_at = [&](Int limit) {
    const Int kept = DMS_GLOBAL.i(14);
    DMS_GLOBAL.i(14) = limit;
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    DMS_GLOBAL.i(14) = kept;
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    lines.assign(all.begin() + static_cast<long>(from), all.end());
    bool exceeded = false;
    for (const auto& l : lines) exceeded = exceeded || l == "      INTERNAL ERROR: MXBLKW EXCEEDED.";
    return std::make_pair(!table().empty(), exceeded);
  };
  const auto roomy = report_at(1 << 22);
  ASSERT_TRUE(roomy.first);
  ASSERT_FALSE(roomy.second);
  Int lo = 1, hi = 1 << 22;  // lo has no table, hi has one
  ASSERT_FALSE(report_at(lo).first);
  while (hi - lo > 1) {
    const Int mid = (lo + hi) / 2;
    (report_at(mid).first ? hi : lo) = mid;
  }
  const auto below = report_at(hi - 1), at = report_at(hi);
  EXPECT_FALSE(below.first);
  EXPECT_TRUE(below.second);
  EXPECT_TRUE(at.first);
  EXPECT_FALSE(at.second);
}

}  // namespace
