// The column's result summary tables read back: the efficiency table of every stage and
// component and of every efficiency segment, and the table of the streams that flow to each
// stage, for the benzene-toluene splitter with Murphree efficiencies in two segments.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/sumguid.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "engine/utl/utl.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

constexpr int kSmtT = 107, kSmtX = 123, kSmtY = 126;

struct SmtRun {
  kdx::test::HostRun r;
  std::vector<const kdx::report::SummaryRecord*> r6, r7, profile, comps, mass, hydraulics;
  std::vector<std::string> report;  // the report written with the summary
};

void smt_summarise(SmtRun& s, const toml::table& t, Real tol);

// The splitter with its Murphree efficiencies in two segments, or its rated sieve trays (with a
// reflux subcooled by `subcool` K when positive).
void smt_run(SmtRun& s, bool trays = false, Real subcool = 0.0) {
  toml::table t = toml::parse_file(
      (fs::path(KDX_SOURCE_DIR) / "examples" /
       (trays ? "benzene-toluene-tray-rating.toml" : "benzene-toluene-efficiency.toml"))
          .string());
  auto* col = t["COLUMN"].as_table();
  if (!trays) {
    col->erase("STAGE-EFF");
    toml::array seg;
    seg.push_back(toml::table{{"STAGE1", 2}, {"STAGE2", 7}, {"EFF", 0.7}});
    seg.push_back(toml::table{{"STAGE1", 8}, {"STAGE2", 14}, {"EFF", 0.6}});
    col->insert_or_assign("SEG-STAGE-EFF", seg);
  }
  if (subcool > 0.0) col->insert_or_assign("SC-REFLUX", toml::table{{"DEGSUB", subcool}});
  smt_summarise(s, t, 1e-9);
}

// The column of `t` solved (`tol` its tolerance when positive) and reported in summary mode 2:
// its summary records and report lines.
void smt_summarise(SmtRun& s, const toml::table& t, Real tol) {
  kdx::test::run_column(t, s.r, tol);
  kdx::report::clear_summaries();
  kdx::rt::open_buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  const Int mode = DMS_RPTGLB.i(12);
  DMS_RPTGLB.i(12) = 2;
  s.report = kdx::test::report_lines(s.r);
  DMS_RPTGLB.i(12) = mode;
  for (const auto& rec : kdx::report::summary_records()) {
    if (rec.key == "R6_DPLS") s.r6.push_back(&rec);
    if (rec.key == "R7_DPLS") s.r7.push_back(&rec);
    if (rec.key == "PROFILE") s.profile.push_back(&rec);
    if (rec.key == "PROFCOMP") s.comps.push_back(&rec);
    if (rec.key == "PROFMASS") s.mass.push_back(&rec);
    if (rec.key == "HYDRAUL" || rec.key == "HYDFEED") s.hydraulics.push_back(&rec);
  }
}

// The reals of a record, in order, up to its closing bracket.
std::vector<Real> smt_reals(const kdx::report::SummaryRecord& rec) {
  std::vector<Real> v;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = rec.first + 1; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
    if (items[k].length == -1) v.push_back(items[k].real);
  return v;
}
std::vector<Int> smt_ints(const kdx::report::SummaryRecord& rec) {
  std::vector<Int> v;
  const auto& items = kdx::dms::summary_items();
  for (size_t k = rec.first + 1; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
    if (items[k].length == 0 && items[k].item == 0) v.push_back(items[k].value);
  return v;
}

TEST(ResultSummaryTables, EfficiencyTablesHoldEveryStageAndEverySegment) {
  SmtRun s;
  smt_run(s);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  // The stage table, the segment table and the segments' numbers, first and last stages.
  ASSERT_EQ(s.r6.size(), 5u);
  const auto stages = smt_reals(*s.r6[0]);
  ASSERT_EQ(stages.size(), size_t(2 * n));
  for (Int k = 2; k <= 14; ++k)
    for (Int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(stages[size_t(2 * (k - 1) + j)], k <= 7 ? 0.7 : 0.6) << k;
  EXPECT_EQ(smt_reals(*s.r6[1]), (std::vector<Real>{0.7, 0.6}));
  EXPECT_EQ(smt_ints(*s.r6[2]), (std::vector<Int>{1, 2}));
  EXPECT_EQ(smt_ints(*s.r6[3]), (std::vector<Int>{2, 8}));
  EXPECT_EQ(smt_ints(*s.r6[4]), (std::vector<Int>{7, 14}));
  // The stage table's list set: properties, components, stages.
  const auto& items = kdx::dms::summary_items();
  Int nstage = 0;
  for (const auto& it : items) nstage += it.text == "NSTAGE  ";
  EXPECT_EQ(nstage, 1);  // no hydraulics asked: no table of the streams to each stage
  EXPECT_EQ(s.profile.size(), 1u);
  EXPECT_TRUE(s.hydraulics.empty());  // nor of the stage hydraulics
  // Without the engine's dynamic-data request, none of the equipment tables.
  for (const auto& rec : kdx::report::summary_records())
    for (const char* key : {"R1_DPLS", "R2_DPLS", "R3_DPLS", "R4_DPLS", "R5_DPLS", "R8_DPLS"})
      EXPECT_NE(rec.key, key);
}

TEST(ResultSummaryTables, StreamsToEachStageComeFromItsNeighbours) {
  SmtRun s;
  smt_run(s, true);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  ASSERT_EQ(s.r7.size(), 1u);
  const auto v = smt_reals(*s.r7[0]);
  // A stage: vapour and liquid temperatures, then liquid and vapour fraction of each component.
  ASSERT_EQ(v.size(), size_t(6 * n));
  for (Int k = 1; k < n; ++k) {
    SCOPED_TRACE(k);
    const Real* row = &v[size_t(6 * (k - 1))];
    // The vapour that rises to a stage leaves the stage below at its temperature, with its
    // composition; the liquid that falls to it leaves the stage above.
    EXPECT_NEAR(row[0], s.r.stage(kSmtT, k + 1), 1e-6);
    EXPECT_NEAR(row[3], s.r.comp(kSmtY, 1, k + 1), 1e-12);
    EXPECT_NEAR(row[5], s.r.comp(kSmtY, 2, k + 1), 1e-12);
    EXPECT_NEAR(row[3] + row[5], 1.0, 1e-9);
    // The feed stage's liquid is the stage above's with the feed's (stage 8).
    if (k > 1 && k != 8) {
      EXPECT_NEAR(row[1], s.r.stage(kSmtT, k - 1), 1e-6);
      EXPECT_NEAR(row[2], s.r.comp(kSmtX, 1, k - 1), 1e-12);
      EXPECT_NEAR(row[2] + row[4], 1.0, 1e-9);
    }
  }
}

}  // namespace

namespace {

// Members of the summary's stage records, in their order (a two-phase column without the
// rate-based model's vapour temperatures).
enum SmtProfile { kPfT, kPfP, kPfL, kPfV, kPfFL, kPfFV, kPfFU, kPfUL, kPfUV, kPfHL, kPfHV, kPfQ, kPfCount };
enum SmtComp { kPcX, kPcY, kPcK, kPcXM, kPcYM, kPcCount };
enum SmtMass { kPmL, kPmV, kPmF, kPmUL, kPmUV, kPmCount = 10 };
enum SmtHyd {
  kHyTLF, kHyTVT, kHyTLT, kHyMLF, kHyMLT, kHyMVF, kHyMVT, kHyQLF, kHyQLT, kHyQVF, kHyQVT, kHyMWLF, kHyMWLT,
  kHyMWVF, kHyMWVT, kHyRLF, kHyRLT, kHyRVF, kHyRVT, kHyULF, kHyULT, kHyUVF, kHyUVT, kHySF, kHyST, kHyFP, kHyQR,
  kHyMI, kHyFF, kHyCount
};

// A table of the hydraulic-parameter report ("TEMPERATURE", "MASS FLOW"): stage -> its four
// columns (liquid from, liquid to, vapour from, vapour to) as printed.
std::map<Int, std::vector<Real>> smt_report_table(const std::vector<std::string>& lines, const std::string& title) {
  std::map<Int, std::vector<Real>> rows;
  size_t k = 0;
  while (k < lines.size() && lines[k].find("HYDRAULIC PARAMETERS") == std::string::npos) ++k;
  auto trimmed = [](const std::string& l) {
    const size_t a = l.find_first_not_of(' '), b = l.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : l.substr(a, b - a + 1);
  };
  while (k < lines.size() && trimmed(lines[k]) != title) ++k;
  while (k < lines.size() && lines[k].rfind(" STAGE", 0) != 0) ++k;
  for (++k; k < lines.size() && lines[k].find_first_not_of(' ') != std::string::npos; ++k) {
    std::istringstream in(lines[k]);
    Int stage = 0;
    std::vector<Real> v(4, 0.0);
    if (!(in >> stage >> v[0] >> v[1] >> v[2] >> v[3])) break;
    rows[stage] = v;
  }
  return rows;
}

// Benzene and toluene, g/mol (published molecular weights).
constexpr Real kSmtMw[2] = {78.114, 92.141};

TEST(ResultSummaryTables, ProfilesAndHydraulicsCarryWhatTheReportPrints) {
  SmtRun s;
  const Real subcool = 10.0;
  smt_run(s, true, subcool);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg();
  ASSERT_EQ(s.profile.size(), 1u);
  ASSERT_EQ(s.comps.size(), 1u);
  ASSERT_EQ(s.mass.size(), 1u);
  ASSERT_EQ(s.hydraulics.size(), 1u);  // no feed part was flashed at the column's pressure
  // The report pass and the summary hand the block's vectors to the block utility library once
  // each, and its heater, pumparound and decanter lists to the distillation utility library.
  const auto& utl = kdx::utl::last_handover();
  EXPECT_EQ(utl.reports, 1);
  EXPECT_EQ(utl.summaries, 1);
  EXPECT_EQ(utl.stages, n);
  const auto& guids = kdx::du::summary_guid_lists();
  ASSERT_EQ(guids.size(), 3u);
  const Int kinds[3] = {1, 2, 4}, counts[3] = {s.r.I(1001), s.r.I(823), s.r.I(64)};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(guids[k].kind, kinds[k]);
    EXPECT_EQ(guids[k].count, counts[k]);
  }
  const auto pf = smt_reals(*s.profile[0]), pc = smt_reals(*s.comps[0]), pm = smt_reals(*s.mass[0]);
  const auto hy = smt_reals(*s.hydraulics[0]);
  ASSERT_EQ(pf.size(), size_t(kPfCount * n));
  ASSERT_EQ(pc.size(), size_t(kPcCount * 2 * n));
  ASSERT_EQ(pm.size(), size_t(kPmCount * n));
  ASSERT_EQ(hy.size(), size_t(kHyCount * n));
  auto P = [&](Int j, int m) { return pf[size_t(kPfCount * (j - 1) + m)]; };
  auto C = [&](Int j, Int i, int m) { return pc[size_t(kPcCount * (2 * (j - 1) + i - 1) + m)]; };
  auto M = [&](Int j, int m) { return pm[size_t(kPmCount * (j - 1) + m)]; };
  auto H = [&](Int j, int m) { return hy[size_t(kHyCount * (j - 1) + m)]; };
  Real fin = 0, fout = 0, min = 0, mout = 0;
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    // The profiles are the solved column's (SI report units), the stage-1 temperature its own
    // after the hydraulic record took the subcooled reflux's.
    EXPECT_NEAR(P(j, kPfT), s.r.stage(kSmtT, j), 1e-9);
    EXPECT_NEAR(P(j, kPfP), s.r.stage(108, j), 1e-6);
    fin += P(j, kPfFL) + P(j, kPfFV) + P(j, kPfFU), fout += P(j, kPfUL) + P(j, kPfUV);
    min += M(j, kPmF), mout += M(j, kPmUL) + M(j, kPmUV);
    // Equilibrium stages: y = K x; mole and mass fractions add to one; flows on the mass basis
    // are the mole flows times the stream's molecular weight.
    Real sx = 0, sy = 0, mwx = 0, mwy = 0;
    for (Int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(C(j, i, kPcY), C(j, i, kPcK) * C(j, i, kPcX), 1e-6);
      sx += C(j, i, kPcX), sy += C(j, i, kPcY);
      mwx += C(j, i, kPcX) * kSmtMw[i - 1], mwy += C(j, i, kPcY) * kSmtMw[i - 1];
    }
    EXPECT_NEAR(sx, 1.0, 1e-9);
    EXPECT_NEAR(sy, 1.0, 1e-9);
    EXPECT_NEAR(C(j, 1, kPcXM), C(j, 1, kPcX) * kSmtMw[0] / mwx, 1e-4);
    EXPECT_NEAR(C(j, 1, kPcYM) + C(j, 2, kPcYM), 1.0, 1e-9);
    EXPECT_NEAR(M(j, kPmL), P(j, kPfL) * mwx, 1e-3 * M(j, kPmL) + 1e-12);
    EXPECT_NEAR(M(j, kPmV), P(j, kPfV) * mwy, 1e-3 * M(j, kPmV) + 1e-12);
  }
  EXPECT_NEAR(fin, 100.0 / 3600.0, 1e-9);
  EXPECT_NEAR(fout, fin, 1e-9);
  EXPECT_NEAR(mout, min, 1e-6 * min);

  // The hydraulic record: the subcooled reflux leaves the top stage, the vapour rising to a stage
  // is the one leaving the stage below, densities are mass over volume, and the flow parameter is
  // formed from the record's own values.
  EXPECT_NEAR(H(1, kHyTLF), s.r.stage(kSmtT, 1) - subcool, 1e-6);
  for (Int j = 2; j < n; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(H(j, kHyTLF), P(j, kPfT), 1e-9);
    EXPECT_NEAR(H(j, kHyTVT), P(j + 1, kPfT), 1e-6);
    EXPECT_NEAR(H(j, kHyMLF), M(j, kPmL), 1e-6 * M(j, kPmL));
    EXPECT_NEAR(H(j, kHyMVT), M(j + 1, kPmV), 1e-6 * M(j + 1, kPmV));
    EXPECT_NEAR(H(j, kHyRLF), H(j, kHyMLF) / H(j, kHyQLF), 1e-6 * H(j, kHyRLF));
    EXPECT_NEAR(H(j, kHyRVT), H(j, kHyMVT) / H(j, kHyQVT), 1e-6 * H(j, kHyRVT));
    EXPECT_NEAR(H(j, kHyFP), H(j, kHyMLF) / H(j, kHyMVT) * std::sqrt(H(j, kHyRVT) / H(j, kHyRLF)), 1e-6 * H(j, kHyFP));
    // Liquid and vapour both enter and leave with their mass.
    EXPECT_NEAR(H(j, kHyMLT) + H(j, kHyMVT), H(j, kHyMLF) + H(j, kHyMVF), 1e-4);
  }
  // What the report prints of the stages it shows, to its five digits.
  for (const auto& [title, first] : {std::pair<std::string, int>{"TEMPERATURE", kHyTLF}, {"MASS FLOW", kHyMLF}}) {
    const auto table = smt_report_table(s.report, title);
    ASSERT_GE(table.size(), 3u) << title;
    for (const auto& [j, row] : table) {
      SCOPED_TRACE(title + " " + std::to_string(j));
      const int order[2][4] = {{kHyTLF, kHyTLT, -1, kHyTVT}, {kHyMLF, kHyMLT, kHyMVF, kHyMVT}};
      for (int c = 0; c < 4; ++c) {
        const int m = order[first == kHyTLF ? 0 : 1][c];
        if (m >= 0) {
          EXPECT_NEAR(row[size_t(c)], H(j, m), 5e-5 * std::abs(H(j, m)) + 1e-4);
        }
      }
    }
  }
}

// Members of a three-phase column's composition record: the two-phase ones, then each liquid's
// composition and mass fractions, the vapour-over-liquid-2 and the liquid-liquid K-values.
enum SmtComp3 { kP3X, kP3Y, kP3K, kP3XM, kP3YM, kP3X1, kP3X2, kP3X1M, kP3X2M, kP3K2, kP3KLL, kP3Count };

// The water-butanol column with a vaporization efficiency of 0.8 on its trays (2 to 9; the
// condenser holds one liquid). The summary's K-values are the property method's, each liquid's
// with its own record and efficiency taken out: the solved trays hold y = E K1 x1 = E K2 x2, and
// the liquid-liquid K, K1 / K2, is x2 / x1 (the two liquids in equilibrium with each other).
TEST(ResultSummaryTables, ThreePhaseKValuesAreEachLiquidsOwn) {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "water-butanol.toml").string());
  auto* col = t["COLUMN"].as_table();
  const Real e = 0.8;
  col->insert_or_assign("EFF", "VAPORIZATION");
  toml::array trays;
  for (Int j = 2; j <= 9; ++j) trays.push_back(toml::table{{"STAGE", j}, {"EFF", e}});
  col->insert_or_assign("STAGE-EFF", trays);
  SmtRun s;
  smt_summarise(s, t, 0.0);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Int n = s.r.nstg(), nc = 3;
  ASSERT_EQ(s.comps.size(), 1u);
  const auto pc = smt_reals(*s.comps[0]);
  ASSERT_EQ(pc.size(), size_t(kP3Count * nc * n));
  auto C = [&](Int j, Int i, int m) { return pc[size_t(kP3Count * (nc * (j - 1) + i - 1) + m)]; };
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  int two_liquid = 0;
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const Real ej = j >= 2 && j <= 9 ? e : 1.0;
    const bool second = s.r.stage(111, j) > 1e-9;
    two_liquid += second ? 1 : 0;
    for (Int i = 1; i <= nc; ++i) {
      SCOPED_TRACE(i);
      const Real x1 = s.r.comp(124, i, j), x2 = s.r.comp(125, i, j), y = s.r.comp(kSmtY, i, j);
      EXPECT_NEAR(C(j, i, kP3X1), x1, 1e-12);
      EXPECT_NEAR(ej * C(j, i, kP3K) * x1, y, 2e-5 * y + 1e-9);
      if (!second) {
        EXPECT_GE(C(j, i, kP3K2), miss);
        EXPECT_GE(C(j, i, kP3KLL), miss);
        continue;
      }
      EXPECT_NEAR(ej * C(j, i, kP3K2) * x2, y, 2e-5 * y + 1e-9);
      EXPECT_NEAR(C(j, i, kP3KLL), x2 / x1, 2e-5 * x2 / x1);
      EXPECT_NEAR(C(j, i, kP3KLL), C(j, i, kP3K) / C(j, i, kP3K2), 1e-9 * C(j, i, kP3KLL));
    }
  }
  EXPECT_GE(two_liquid, 5);
}

}  // namespace
