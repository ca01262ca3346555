// The stage hydraulics and the tray and packing ratings of the report pass. A column that asks for
// its hydraulics without any section has them computed when its report is written (before, the
// report printed the missing marker for every value with status 0); a column with rated sections
// is rated again there, at the pressures it was solved at, to the calculation pass's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "tests/support/host_run.h"
#include "tests/support/streams.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

// Result profiles and stage hydraulics lists (position words of INTV): T, P, the flows to the
// neighbouring stages, compositions; mass flows of the liquid from and to, the vapour from and
// to each stage; the vapour-to density.
constexpr int kRhT = 107, kRhP = 108, kRhL = 839, kRhV = 840, kRhX = 123, kRhY = 126;
constexpr int kRhMLFrom = 1054, kRhMLTo = 1402, kRhMVFrom = 1400, kRhMVTo = 1055, kRhRhoV = 1059;
constexpr Real kRhR = 8314.462618;           // J/(kmol K)
constexpr Real kRhMW[2] = {78.114, 92.141};  // benzene, toluene

toml::table rh_example(const char* name) {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / name).string());
}

struct RhColumn {
  kdx::test::HostRun r;
  explicit RhColumn(toml::table t) { kdx::test::run_column(t, r, 1e-8); }
  Real at(int w, Int j) const { return r.stage(w, j); }
  Real list(int w, Int k) const { return r.b.realv[size_t(r.I(w) + k - 2)]; }
  Real mw(int w, Int j) const { return kRhMW[0] * r.comp(w, 1, j) + kRhMW[1] * r.comp(w, 2, j); }
};

TEST(ReportHydraulics, HydraulicRequestAloneIsComputedForTheReport) {
  toml::table t = rh_example("benzene-toluene.toml");
  t["COLUMN"].as_table()->insert_or_assign("HYDRAULIC", "YES");
  RhColumn c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  const std::vector<std::string> lines = kdx::test::report_lines(c.r);
  EXPECT_EQ(c.r.b.blkctl[4], 0);
  EXPECT_EQ(c.r.I(848), 1);  // the report's sizing request, set by any hydraulic request
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    // The liquid from a tray is its own flow down; the vapour to it rises from the tray below,
    // an ideal gas at that tray's temperature and pressure.
    const Real ml = c.at(kRhL, j) * c.mw(kRhX, j), mv = c.at(kRhV, j + 1) * c.mw(kRhY, j + 1);
    // (the molecular weights here are the databank's to five figures)
    EXPECT_NEAR(c.at(kRhMLFrom, j), ml, 1e-4 * ml);
    EXPECT_NEAR(c.at(kRhMVTo, j), mv, 1e-4 * mv);
    const Real rho = c.at(kRhP, j + 1) * c.mw(kRhY, j + 1) / (kRhR * c.at(kRhT, j + 1));
    EXPECT_NEAR(c.at(kRhRhoV, j), rho, 1e-4 * rho);
    // Mass is kept on every tray: in with the liquid from above (and the feed, a saturated
    // liquid that joins it) and the vapour from below, out with its own liquid and vapour.
    const Real in = c.at(kRhMLTo, j) + c.at(kRhMVTo, j), out = c.at(kRhMLFrom, j) + c.at(kRhMVFrom, j);
    EXPECT_NEAR(in, out, 1e-6 * out);
  }
  // The last stage has no vapour to it: its vapour-to flow is zero, so there is no flow parameter
  // and its QR and F-factor are zero (not a division by that flow); stage 1 has no liquid from
  // above and so no Marangoni index.
  const Int n = c.r.nstg();
  EXPECT_EQ(c.at(1057, n), 0.0);                       // QV
  EXPECT_GE(c.at(1063, n), kdx::dms::kRealMissing);    // flow parameter
  EXPECT_EQ(c.at(1064, n), 0.0);                       // QR
  EXPECT_EQ(c.at(1071, n), 0.0);                       // F-factor
  EXPECT_GE(c.at(1070, 1), kdx::dms::kRealMissing);    // Marangoni index
  for (Int j = 1; j < n; ++j) EXPECT_TRUE(std::isfinite(c.at(1064, j)) && c.at(1064, j) > 0.0) << j;
  // The liquid to the feed tray is the 100 kmol/hr equimolar feed with the liquid from above.
  const Real feed = 100.0 / 3600.0 * 0.5 * (kRhMW[0] + kRhMW[1]);
  EXPECT_NEAR(c.at(kRhMLTo, 8) - c.at(kRhMLFrom, 7), feed, 1e-4 * feed);
  // The hydraulic pages print numbers, not the missing marker.
  bool pages = false;
  for (const std::string& l : lines) {
    if (l.find("HYDRAULIC PARAMETERS") != std::string::npos) pages = true;
    if (pages) {
      EXPECT_EQ(l.find("0.10000E+36"), std::string::npos) << l;
    }
  }
  EXPECT_TRUE(pages);
  // The short form of the report options: the liquid from and the vapour to each stage alone,
  // the same mass flows.
  c.r.b.report_options = {{16, 1}};
  const std::vector<std::string> brief = kdx::test::report_lines(c.r);
  c.r.b.report_options.clear();
  const auto heading = [](const std::vector<std::string>& ls, const std::string& h) {
    return size_t(std::find_if(ls.begin(), ls.end(), [&](const std::string& l) { return l.find(h) != std::string::npos; }) -
                  ls.begin());
  };
  EXPECT_LT(heading(lines, "LIQUID FROM     LIQUID TO     VAPOR FROM     VAPOR TO"), lines.size());
  EXPECT_EQ(heading(brief, "LIQUID FROM     LIQUID TO     VAPOR FROM     VAPOR TO"), brief.size());
  size_t k = heading(brief, "MASS FLOW                VOLUME FLOW         MOLECULAR WEIGHT");
  ASSERT_LT(k + 3, brief.size());
  EXPECT_EQ(brief[k + 2], " STAGE LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO");
  int rows = 0;
  for (k += 3; k < brief.size() && !brief[k].empty(); ++k, ++rows) {
    std::istringstream row(brief[k]);
    Int j = 0;
    Real ml = 0, mv = 0;
    ASSERT_TRUE(row >> j >> ml >> mv) << brief[k];
    EXPECT_NEAR(ml, c.at(kRhMLFrom, j), 1e-4 * std::max(ml, 1.0)) << brief[k];
    EXPECT_NEAR(mv, c.at(kRhMVTo, j), 1e-4 * std::max(mv, 1.0)) << brief[k];
  }
  EXPECT_GT(rows, 5);
}

// Mass is kept on every stage's four streams, the ends included, where the column's other
// streams join them: a thermosyphon reboiler's return (its vapour and liquid to the last stage,
// which also sends the circulation to the reboiler: before, the last stage had no vapour to it
// and only the liquid from above) and a decanter's returns to the stage below it. The
// water-butanol column's feed, flashed into two liquids and a little vapour for the hydraulics,
// is audited as it was placed (it ended -100: the report took it as one liquid). Energy is kept
// by the block: its feed's enthalpy and the duties leave with the products. The water-butanol
// feed, a bubble-point stream of one liquid, flashed into two liquids at its own temperature
// brought 2.2 kW (0.25 % of the reboiler duty) the stream does not carry.
TEST(ReportHydraulics, EveryStageKeepsItsMassWithReturnsAndCirculation) {
  for (const char* example :
       {"benzene-toluene-thermosyphon.toml", "stabiliser-decanter.toml", "water-butanol.toml"}) {
    SCOPED_TRACE(example);
    toml::table t = rh_example(example);
    t["COLUMN"].as_table()->insert_or_assign("HYDRAULIC", "YES");
    RhColumn c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const Int n = c.r.nstg();
    for (Int j = 1; j <= n; ++j) {
      SCOPED_TRACE(j);
      const Real in = c.at(kRhMLTo, j) + c.at(kRhMVTo, j), out = c.at(kRhMLFrom, j) + c.at(kRhMVFrom, j);
      EXPECT_NEAR(in, out, 1e-4 * out);
    }
    const Int nc = c.r.b.ncomp;
    Real hin = c.r.b.realv[88 - 1] + c.r.b.realv[89 - 1], hout = 0.0;
    for (const auto& s : c.r.b.inlets) hin += kdx::test::read_stream(s, nc).enthalpy;
    for (size_t k = 0; k + size_t(c.r.b.nqout) < c.r.b.outlets.size(); ++k)
      hout += kdx::test::read_stream(c.r.b.outlets[k], nc).enthalpy;
    EXPECT_NEAR(hout, hin, 1e-6 * std::abs(c.r.b.realv[89 - 1]));
    // The thermosyphon's return brings the vapour that rises from the last stage.
    if (std::string(example).find("thermosyphon") != std::string::npos) {
      EXPECT_NEAR(c.at(kRhMVTo, n), c.at(kRhMVFrom, n), 1e-2 * c.at(kRhMVFrom, n));
    }
  }
}

// The absorber form holds its feeds' enthalpies without their ideal-gas part; the streams to a
// stage take it back, so a stage fed by one feed alone sees that feed at its own temperature
// (the lean oil was 838 K and the gas 1320 K on their stages).
TEST(ReportHydraulics, AbsorberFeedsReachTheirStagesAtTheirOwnTemperatures) {
  toml::table t = rh_example("absorber.toml");
  t["COLUMN"].as_table()->insert_or_assign("HYDRAULIC", "YES");
  RhColumn c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  kdx::test::report_lines(c.r);
  const Int n = c.r.nstg();
  constexpr int kRhTVTo = 1052, kRhTLTo = 1074;
  EXPECT_NEAR(c.at(kRhTLTo, 1), 298.15, 0.05);  // the oil, 25 C, is the only liquid to stage 1
  EXPECT_NEAR(c.at(kRhTVTo, n), 303.15, 0.05);  // the gas, 30 C, is the only vapour to stage n
}

// The report rates the sections again from the converged column. A section that updates the
// pressures leaves them where the column was solved, and every stage's result agrees with the
// calculation pass's.
TEST(ReportHydraulics, RatedSectionsAreRatedAgainAtTheSolvedPressures) {
  struct Case {
    const char* file;
    bool p_update;
    std::vector<int> results;  // per-stage result lists of the section
  };
  const Case cases[] = {{"benzene-toluene-packing-rating.toml", true, {552, 553}},
                        {"benzene-toluene-tray-rating.toml", false, {697, 698}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    toml::table t = rh_example(k.file);
    if (k.p_update) {
      t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
      (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("P-UPDATE", "YES");
    }
    RhColumn c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const Int n = c.r.nstg();
    std::vector<Real> p(static_cast<size_t>(n)), before;
    for (Int j = 1; j <= n; ++j) p[size_t(j - 1)] = c.at(kRhP, j);
    for (int w : k.results)
      for (Int j = 2; j <= 14; ++j) before.push_back(c.list(w, j));
    (void)kdx::test::report_lines(c.r);
    EXPECT_EQ(c.r.b.blkctl[4], 0);
    for (Int j = 1; j <= n; ++j) EXPECT_EQ(c.at(kRhP, j), p[size_t(j - 1)]) << j;
    size_t e = 0;
    for (int w : k.results)
      for (Int j = 2; j <= 14; ++j, ++e) {
        EXPECT_GT(before[e], 0.0);
        EXPECT_NEAR(c.list(w, j), before[e], 1e-9 * before[e]) << w << " " << j;
      }
  }
}

// A rated section above its flooding limit is warned about once: the report's rating repeats the
// calculation pass's silently.
TEST(ReportHydraulics, RatingFindingIsSaidOnce) {
  toml::table t = rh_example("benzene-toluene-tray-rating.toml");
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("DIAM", 1.1);
  RhColumn c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  (void)kdx::test::report_lines(c.r);
  int warnings = 0;
  for (const auto& m : kdx::dms::messages())
    if (m.routine.rfind("TPSAR", 0) == 0 && m.number == 1) ++warnings;
  EXPECT_EQ(warnings, 1);
  // The 1.1 m trays run above their flooding capacity somewhere.
  Real fmax = 0.0;
  for (Int j = 2; j <= 14; ++j) fmax = std::max(fmax, c.list(697, j));
  EXPECT_GT(fmax, 0.8);
}

}  // namespace
