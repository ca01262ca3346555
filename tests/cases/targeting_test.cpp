// Column targeting of the benzene-toluene splitter (examples/benzene-toluene-targeting.toml):
// the column grand composite curve worked out by hand from the column's own profiles, its pinch
// at the feed, the minimum vapour flow at the pinch against Underwood's for the same split, the
// exergy losses against the column's overall entropy balance, and the report page and summary
// records read back. A rated packed column adds the hydraulic analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppmon.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "core/text.h"
#include "tests/support/command_json.h"
#include "tests/support/host_run.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

constexpr int kTgtT = 107, kTgtP = 108, kTgtQ = 113, kTgtX = 123, kTgtY = 126;
constexpr int kTgtLint = 839, kTgtVint = 840;
constexpr int kTgtHdef = 1354, kTgtLmin = 1355, kTgtVmin = 1356, kTgtExloss = 1370, kTgtCarnot = 1371;
constexpr Real kTgtT0 = 298.15;

toml::table tgt_example(const char* name) {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / name).string());
}

// The column calculated and then reported with its results summary, as the engine runs a block.
void tgt_run(const toml::table& t, kdx::test::HostRun& r) {
  kdx::test::run_column(t, r, 1e-9);
  kdx::report::clear_summaries();
  kdx::rt::open_buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  const Int summary = DMS_RPTGLB.i(12);
  DMS_RPTGLB.i(12) = 1;
  kdx::host::report(r.b);
  DMS_RPTGLB.i(12) = summary;
}

// An example that asks for the targeting analyses, calculated and reported.
void tgt_run_targeted(const char* name, kdx::test::HostRun& r) {
  toml::table t = tgt_example(name);
  t["COLUMN"].as_table()->insert_or_assign("TARGETING", "YES");
  tgt_run(t, r);
}

// Molar enthalpy (J/kmol) and entropy (J/kmol-K) of a liquid or vapour of the two components.
struct TgtState {
  Real h, s;
};
TgtState tgt_state(const kdx::test::HostRun& r, bool liquid, Real t, Real p, const Real* z) {
  Int n = 2, idx[2] = {1, 2}, level = 0, ctrl = 0, no = 0, yes = 1, st = 0;
  Real phi[2], dphi[2], h = 0, s = 0, g = 0, v = 0, dh = 0, ds = 0, dg = 0, dv = 0;
  DMS_PPENT();
  if (liquid)
    PPMON_LMTHMY(&t, &p, z, z, &n, idx, r.b.propopt.data(), &level, &ctrl, &no, &yes, &yes, &no, &no, phi, &h, &s,
                 &g, &v, dphi, &dh, &ds, &dg, &dv, &st);
  else
    PPMON_VMTHRM(&t, &p, z, &n, idx, r.b.propopt.data(), &level, &ctrl, &no, &yes, &yes, &no, &no, phi, &h, &s, &g,
                 &v, dphi, &dh, &ds, &dg, &dv, &st);
  DMS_PPEXT();
  EXPECT_EQ(st, 0);
  return {h, s};
}

struct TgtStage {
  Real x[2], y[2];
  TgtState l, v;
};
std::vector<TgtStage> tgt_stages(const kdx::test::HostRun& r) {
  std::vector<TgtStage> s(static_cast<size_t>(r.nstg()));
  for (Int j = 1; j <= r.nstg(); ++j) {
    TgtStage& g = s[static_cast<size_t>(j - 1)];
    for (Int i = 1; i <= 2; ++i) g.x[i - 1] = r.comp(kTgtX, i, j), g.y[i - 1] = r.comp(kTgtY, i, j);
    g.l = tgt_state(r, true, r.stage(kTgtT, j), r.stage(kTgtP, j), g.x);
    g.v = tgt_state(r, false, r.stage(kTgtT, j), r.stage(kTgtP, j), g.y);
  }
  return s;
}

TEST(ColumnTargeting, GrandCompositeCurveOfTheSplitterFollowsItsProfilesAndPinchesAtTheFeed) {
  kdx::test::HostRun r;
  tgt_run(tgt_example("benzene-toluene-targeting.toml"), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  const Int n = r.nstg();
  const auto st = tgt_stages(r);
  // Every stage is a pinch of its own: the liquid of the stage and the vapour in equilibrium with
  // it carry the net flows of benzene and toluene across the cut below the stage (the bottom
  // stage: above it) with the least vapour.
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const Int up = j < n ? j + 1 : j, down = j < n ? j : j - 1;
    const Real V = r.stage(kTgtVint, up), L = r.stage(kTgtLint, down);
    const TgtStage& s = st[static_cast<size_t>(j - 1)];
    Real d[2];
    for (Int i = 1; i <= 2; ++i) d[i - 1] = V * r.comp(kTgtY, i, up) - L * r.comp(kTgtX, i, down);
    const Real kl = s.y[0] / s.x[0], kh = s.y[1] / s.x[1];
    const Real vmin = std::max({(d[0] / s.x[0] - d[1] / s.x[1]) / (kl - kh), d[0] + d[1], 0.0});
    const Real lmin = vmin - (d[0] + d[1]);
    // Both key balances hold at the minimum flows.
    for (Int i = 0; i < 2 && vmin > d[0] + d[1]; ++i) EXPECT_NEAR(vmin * s.y[i] - lmin * s.x[i], d[i], 1e-9);
    EXPECT_NEAR(r.stage(kTgtVmin, j), vmin, 1e-9 * V);
    EXPECT_NEAR(r.stage(kTgtLmin, j), lmin, 1e-9 * V);
    const TgtStage& su = st[static_cast<size_t>(up - 1)];
    const TgtStage& sd = st[static_cast<size_t>(down - 1)];
    const Real actual = V * su.v.h - L * sd.l.h, ideal = vmin * s.v.h - lmin * s.l.h;
    EXPECT_NEAR(r.stage(kTgtHdef, j), actual - ideal, 1e-6 * std::abs(actual));
    // More vapour than the stage's separation needs: a deficit that is not negative.
    EXPECT_GE(r.stage(kTgtHdef, j), -1e-6 * std::abs(actual));
    EXPECT_NEAR(r.stage(kTgtCarnot, j), 1.0 - kTgtT0 / r.stage(kTgtT, j), 1e-12);
  }
  // The curve falls from both ends towards the feed stage (8): its pinch is next to it.
  Int pinch = 2;
  for (Int j = 2; j < n; ++j)
    if (r.stage(kTgtHdef, j) < r.stage(kTgtHdef, pinch)) pinch = j;
  EXPECT_GE(pinch, 7);
  EXPECT_LE(pinch, 8);
  for (Int j = 2; j < pinch; ++j) EXPECT_GT(r.stage(kTgtHdef, j), r.stage(kTgtHdef, j + 1)) << j;
  for (Int j = pinch + 1; j < n; ++j) EXPECT_LT(r.stage(kTgtHdef, j), r.stage(kTgtHdef, j + 1)) << j;
  // Underwood's minimum vapour flow for the column's own split of a saturated-liquid feed, with
  // the relative volatility of the feed stage, is the vapour a pinch at the feed composition
  // needs. The column's pinch stage holds a liquid a little richer than the feed (its reflux is
  // above the minimum), so it needs a little less: within 5 % below Underwood's.
  const TgtStage& f = st[7];
  const Real alpha = (f.y[0] / f.x[0]) / (f.y[1] / f.x[1]);
  const Real D = 50.0 / 3600.0, xd = r.comp(kTgtX, 1, 1), xf = 0.5;
  const Real rmin = (xd / xf - alpha * (1.0 - xd) / (1.0 - xf)) / (alpha - 1.0);
  const Real underwood = D * (rmin + 1.0);
  EXPECT_GT(r.comp(kTgtX, 1, pinch), xf);
  EXPECT_LE(r.stage(kTgtVmin, pinch), underwood);
  EXPECT_GT(r.stage(kTgtVmin, pinch), 0.95 * underwood);
  // Reflux 2.5 against the minimum: the column's vapour is above the pinch's minimum.
  EXPECT_LT(r.stage(kTgtVmin, pinch), r.stage(kTgtVint, pinch + 1));
}

TEST(ColumnTargeting, ExergyLossesAddUpToTheColumnsEntropyBalance) {
  kdx::test::HostRun r;
  tgt_run(tgt_example("benzene-toluene-targeting.toml"), r);
  ASSERT_EQ(r.b.blkctl[4], 0);
  const Int n = r.nstg();
  const auto st = tgt_stages(r);
  // The column as a whole: entropy out with the two liquid products at their stages, in with the
  // saturated-liquid feed as given (equimolar, at its bubble point at 1.2 atm), and the heat at each
  // stage's temperature. The stages see the feed after its valve to the stage pressure, whose own
  // entropy production is not a stage's: the stages' losses add up to a little less.
  Real loss = 0.0, made = 0.0;
  for (Int j = 1; j <= n; ++j) {
    loss += r.stage(kTgtExloss, j);
    made -= r.stage(kTgtQ, j) / r.stage(kTgtT, j);
  }
  const Real D = 50.0 / 3600.0, B = 50.0 / 3600.0, F = 100.0 / 3600.0, pf = 1.2 * 101325.0;
  made += D * st[0].l.s + B * st[static_cast<size_t>(n - 1)].l.s;
  const Real z[2] = {0.5, 0.5};
  Real lo = 300.0, hi = 420.0, tb = 0.0;
  for (int it = 0; it < 200; ++it) {  // bubble point: sum z K = 1
    tb = 0.5 * (lo + hi);
    Int nc = 2, idx[2] = {1, 2}, level = 0, code = 1, kst = 0;
    Real k[2], dk[2], y[2] = {0.5, 0.5};
    DMS_PPENT();
    PPMON_KVL(&tb, &pf, z, y, &nc, idx, r.b.propopt.data(), &level, &code, k, dk, &kst);
    DMS_PPEXT();
    (z[0] * k[0] + z[1] * k[1] > 1.0 ? hi : lo) = tb;
  }
  made -= F * tgt_state(r, true, tb, pf, z).s;
  EXPECT_GT(loss, 0.0);
  EXPECT_LE(loss, kTgtT0 * made * (1.0 + 1e-9));
  EXPECT_NEAR(loss, kTgtT0 * made, 0.05 * loss);
}

// The second law stage by stage: an equilibrium stage destroys exergy, under every property
// method, the reboiler stage (boil-up thirty kelvins above benzene's boiling point) included.
TEST(ColumnTargeting, NoStageMakesExergyUnderAnyPropertyMethod) {
  for (const char* method : {"IDEAL", "NRTL", "WILSON", "UNIQUAC", "PENG-ROB"}) {
    toml::table t = tgt_example("benzene-toluene-targeting.toml");
    t.insert_or_assign("PROPERTIES", method);
    kdx::test::HostRun r;
    tgt_run(t, r);
    ASSERT_EQ(r.b.blkctl[4], 0) << method;
    for (Int j = 1; j <= r.nstg(); ++j) EXPECT_GT(r.stage(kTgtExloss, j), 0.0) << method << " stage " << j;
  }
}

TEST(ColumnTargeting, ReportPageAndSummaryRecordsCarryTheThermalAnalysis) {
  kdx::test::HostRun r;
  tgt_run(tgt_example("benzene-toluene-targeting.toml"), r);
  ASSERT_EQ(r.b.blkctl[4], 0);
  const auto& lines = kdx::rt::buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  auto find = [&](const std::string& text) {
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].find(text) != std::string::npos) return static_cast<Int>(k);
    return Int{-1};
  };
  const Int banner = find("***** COLUMN TARGETING RESULTS *****");
  ASSERT_GE(banner, 0);
  EXPECT_EQ(lines[size_t(banner)], std::string(20, ' ') + "***** COLUMN TARGETING RESULTS *****");
  const Int head = find(" STAGE TEMPERATURE   PRESSURE   ENTHALPY DEFICIT   EXERGY LOSS   CARNOT FACTOR");
  ASSERT_GT(head, banner);
  EXPECT_EQ(lines[size_t(head) + 1].substr(0, 11), "       K   ");
  // The rows of the brief selection: stage number, then five values of 11 characters each.
  Int rows = 0;
  for (size_t k = size_t(head) + 2; k < lines.size() && lines[k].size() > 60; ++k, ++rows) {
    const std::string& l = lines[k];
    const Int j = std::stoi(l.substr(2, 3));
    SCOPED_TRACE(l);
    EXPECT_NEAR(std::stod(l.substr(6, 11)), r.stage(kTgtT, j), 0.01);
    EXPECT_NEAR(std::stod(l.substr(20, 11)), r.stage(kTgtP, j), 1e-4 * r.stage(kTgtP, j));
    EXPECT_NEAR(std::stod(l.substr(34, 11)), r.stage(kTgtHdef, j), 1e-4 * std::abs(r.stage(kTgtHdef, j)));
    EXPECT_NEAR(std::stod(l.substr(51, 11)), r.stage(kTgtExloss, j), 1e-4 * std::abs(r.stage(kTgtExloss, j)) + 0.1);
    EXPECT_NEAR(std::stod(l.substr(65, 11)), r.stage(kTgtCarnot, j), 1e-4);
  }
  EXPECT_GE(rows, 3);
  // Seven summary columns under "KOL_TARG", each over all fifteen stages.
  const auto& recs = kdx::report::summary_records();
  const auto& items = kdx::dms::summary_items();
  std::vector<size_t> targ;
  for (size_t k = 0; k < recs.size(); ++k)
    if (recs[k].key == "KOL_TARG") targ.push_back(k);
  ASSERT_EQ(targ.size(), 7u);
  // The enthalpy deficits (third column): a value and its unit item a stage, in stage order.
  const size_t first = recs[targ[2]].first;
  EXPECT_EQ(items[first].item, 1);
  for (Int j = 1; j <= r.nstg(); ++j) {
    const auto& v = items[first + 1 + 2 * size_t(j - 1)];
    EXPECT_EQ(v.length, -1);
    EXPECT_NEAR(v.real, r.stage(kTgtHdef, j), 1e-9 * std::abs(r.stage(kTgtHdef, j)));
    EXPECT_EQ(items[first + 2 + 2 * size_t(j - 1)].item, 8);
  }
  // The key column names benzene the light and toluene the heavy key on every stage.
  const size_t keys = recs[targ[6]].first;
  for (Int j = 0; j < r.nstg(); ++j)
    for (Int c = 0; c < 2; ++c) {
      const size_t at = keys + 1 + 4 * size_t(2 * j + c);
      EXPECT_EQ(items[at].text + items[at + 1].text, c == 0 ? "BENZENE " : "TOLUENE ");
      EXPECT_EQ(items[at + 2].text, c == 0 ? "L" : "H");
    }
}

TEST(ColumnTargeting, NotAskedForLeavesTheReportAndStatusAlone) {
  kdx::test::HostRun r;
  tgt_run(tgt_example("benzene-toluene.toml"), r);
  ASSERT_EQ(r.b.blkctl[4], 0);
  for (const auto &l : kdx::rt::buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT)))
    EXPECT_EQ(l.find("COLUMN TARGETING"), std::string::npos);
  for (const auto& rec : kdx::report::summary_records()) EXPECT_NE(rec.key.substr(0, 4), "KOL_");
}

TEST(ColumnTargeting, RatedPackingWithoutMaximaAtCondenserAndReboilerWarnsAndShowsMinimumFlows) {
  kdx::test::HostRun r;
  tgt_run_targeted("benzene-toluene-packing-rating.toml", r);
  ASSERT_EQ(r.status, 0) << r.messages;
  // The packed section covers stages 2 to 14: the condenser and the reboiler have no hydraulic
  // maximum, so the analysis shows the ideal minimum and actual flows and the block says why.
  EXPECT_EQ(r.b.blkctl[4], kdx::kRatingSpecsIncomplete);
  EXPECT_NE(kdx::test::message_text().find("TRAY/PACK RATING SPECIFICATIONS ARE INCOMPLETE. HYDRAULIC"),
            std::string::npos);
  const Int n = r.nstg();
  for (Int j = 2; j <= 14; ++j) {
    // Maximum flows at flooding: the actual load over the stage's fraction of flooding.
    const Real frac = r.stage(1360, j);
    ASSERT_GT(frac, 0.0);
    ASSERT_LT(frac, 1.0);
    EXPECT_NEAR(r.stage(1362, j), r.stage(1055, j) / frac, 1e-9 * r.stage(1055, j) / frac);
    EXPECT_GT(r.stage(1361, j), r.stage(1053, j));
  }
  EXPECT_GE(r.stage(1361, 1), DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_GE(r.stage(1361, n), DMS_RGLOB.r(kdx::dmsw::RMISS));
  const auto& lines = kdx::rt::buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT));
  bool hydraulic = false, two_columns = false;
  for (const auto& l : lines) {
    hydraulic = hydraulic || l == "     *** HYDRAULIC ANALYSIS ***";
    two_columns = two_columns || l == std::string(8, ' ') + "IDEAL MINIMUM" + std::string(8, ' ') + "ACTUAL";
  }
  EXPECT_TRUE(hydraulic);
  EXPECT_TRUE(two_columns);
  // Mole and mass bases (and standard volume when every component has a standard volume): the
  // ideal minimum and actual vapour and liquid columns, no maximum column.
  Int mole = 0;
  for (const auto& rec : kdx::report::summary_records()) {
    if (rec.key == "KOL_HYDM") ++mole;
    EXPECT_NE(rec.key, "");
  }
  EXPECT_EQ(mole, 4);
}

// The same column through `koldrax run --json`: the -41 the report pass finds is the status a
// user reads everywhere, in the document with its text, on the closing line and in the report's
// block status, and a warning exits 0.
TEST(ColumnTargeting, TheReportsFindingIsTheStatusTheDocumentTheTerminalAndTheReportState) {
  const fs::path dir = fs::path(::testing::TempDir()) / "kdx_targeting_status";
  fs::create_directories(dir);
  const fs::path file = dir / "rated.toml";
  {
    toml::table t = tgt_example("benzene-toluene-packing-rating.toml");
    t["COLUMN"].as_table()->insert_or_assign("TARGETING", "YES");
    std::ofstream(file) << t;
  }
  int rc = -1;
  std::string err;
  const kdx::test::Json doc = kdx::test::command_json({"run", "--json", file.string()}, rc, &err);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(doc["status"].n(), -41.0);
  EXPECT_EQ(doc["message"].str, "INCOMPLETE RATING SPECS. HYDRAULIC MAX VAP FLOW CALC IS SKIPPED.");
  EXPECT_NE(err.find("block BT status -41: INCOMPLETE RATING SPECS."), std::string::npos) << err;
  EXPECT_EQ(err.find("block BT status 0"), std::string::npos) << err;
  std::ifstream in(dir / "rated.rep");
  std::stringstream report;
  report << in.rdbuf();
  EXPECT_EQ(report.str().find("COMPLETED NORMALLY"), std::string::npos);
  EXPECT_NE(report.str().find("   BLOCK STATUS\n   ------------\n   * CALCULATIONS COMPLETED WITH WARNINGS (STATUS -41): "
                              "INCOMPLETE RATING SPECS. HYDRAULIC MAX VAP FLOW CALC IS SKIPPED.\n"),
            std::string::npos);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A multicomponent column where the pinch of the two keys does not hold for every stage: the
// stages whose minimum vapour exceeds their actual vapour are named, and they are exactly those
// with a negative deficit. An absorber has no component enriched at its top and at its bottom
// alike: no keys, no thermal analysis, and the check says why.
TEST(ColumnTargeting, StagesOutsideTheKeysPinchAreNamedAndColumnsWithoutKeysSkipped) {
  kdx::test::HostRun r;
  tgt_run_targeted("light-hydrocarbons.toml", r);
  ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  std::string named;
  for (Int j = 1; j <= r.nstg(); ++j) {
    const Real actual = r.stage(kTgtVint, j < r.nstg() ? j + 1 : j);
    if (r.stage(kTgtHdef, j) < 0.0) {
      named += (named.empty() ? "" : ", ") + std::to_string(j);
      EXPECT_GT(r.stage(kTgtVmin, j), actual) << j;
    }
  }
  ASSERT_FALSE(named.empty());
  const std::string text = kdx::test::message_text();
  EXPECT_NE(text.find("      " + named + ": THE OTHER COMPONENTS DO NOT FOLLOW THE KEYS' PINCH"), std::string::npos)
      << text;

  kdx::test::HostRun ra;
  tgt_run_targeted("absorber.toml", ra);
  EXPECT_NE(kdx::test::message_text().find("COLUMN TARGETING THERMAL ANALYSIS IS SKIPPED."), std::string::npos);
  for (const auto &l : kdx::rt::buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT)))
    EXPECT_EQ(l.find("THERMAL ANALYSIS"), std::string::npos);
}

// Key components given in the input (TARGET-KEYS) in place of the library's choice: the
// library's own pair given gives the same analysis; another pair moves every stage's pinch to
// that pair's balances (the least vapour and liquid in equilibrium with the stage that carry both
// keys' net flows across its cut, the liquid then by the total balance); a light key less volatile than the heavy one has no pinch
// anywhere and the analysis is skipped with the reason.
TEST(ColumnTargeting, GivenKeyComponentsTakeThePlaceOfTheLibrarysChoice) {
  auto run = [](const char* lk, const char* hk, kdx::test::HostRun& r) {
    toml::table t = tgt_example("light-hydrocarbons.toml");
    t["COLUMN"].as_table()->insert_or_assign("TARGETING", "YES");
    if (*lk) t["COLUMN"].as_table()->insert_or_assign("TARGET-KEYS", toml::array{lk, hk});
    tgt_run(t, r);
    ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  };
  const Int nc = 5;
  auto marks = [&](const kdx::test::HostRun& r, Int j, Int& lk, Int& hk) {
    lk = hk = 0;
    for (Int i = 1; i <= nc; ++i) {
      const std::string mark = kdx::unpack4(kdx::Word{r.b.intv[size_t(r.I(1397) + (j - 1) * nc + i - 2)]});
      if (mark[0] == 'L') lk = i;
      if (mark[0] == 'H') hk = i;
    }
  };
  kdx::test::HostRun own, same, other;
  run("", "", own);
  run("PROPANE", "ISOBUTANE", same);
  run("PROPANE", "N-BUTANE", other);
  const Int n = own.nstg();
  Int lk = 0, hk = 0;
  marks(own, 10, lk, hk);
  ASSERT_EQ(lk, 1);
  ASSERT_EQ(hk, 2);
  Int moved = 0, pinched = 0;
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    for (int w : {kTgtHdef, kTgtLmin, kTgtVmin, kTgtExloss}) EXPECT_EQ(same.stage(w, j), own.stage(w, j)) << w;
    marks(other, j, lk, hk);
    EXPECT_EQ(lk, 1);
    EXPECT_EQ(hk, 3);
    const Int up = j < n ? j + 1 : j, down = j < n ? j : j - 1;
    const Real V = other.stage(kTgtVint, up), L = other.stage(kTgtLint, down);
    const Real vmin = other.stage(kTgtVmin, j), lmin = other.stage(kTgtLmin, j);
    if (!(vmin < 1e30)) continue;
    Real net = 0.0;
    for (Int i = 1; i <= nc; ++i) net += V * other.comp(kTgtY, i, up) - L * other.comp(kTgtX, i, down);
    EXPECT_NEAR(lmin, vmin - net, 1e-9 * V);
    if (vmin > net + 1e-9 * V && vmin > 1e-9 * V) {
      // The liquid each key's balance asks for with the stage's vapour and liquid: one liquid.
      Real lkey[2];
      for (Int k = 0; k < 2; ++k) {
        const Int i = k == 0 ? 1 : 3;
        const Real d = V * other.comp(kTgtY, i, up) - L * other.comp(kTgtX, i, down);
        lkey[k] = (vmin * other.comp(kTgtY, i, j) - d) / other.comp(kTgtX, i, j);
      }
      EXPECT_NEAR(lkey[0], lkey[1], 1e-8 * V);
      ++pinched;
    }
    if (std::abs(vmin - own.stage(kTgtVmin, j)) > 1e-6 * V) ++moved;
  }
  EXPECT_GE(pinched, n / 2);
  EXPECT_GE(moved, n / 2);

  kdx::test::HostRun reversed;
  run("N-BUTANE", "PROPANE", reversed);
  for (Int j = 1; j <= n; ++j) EXPECT_FALSE(reversed.stage(kTgtVmin, j) < 1e30) << j;
  EXPECT_NE(kdx::test::message_text().find("COLUMN TARGETING THERMAL ANALYSIS IS SKIPPED."), std::string::npos);
}

// A three-phase column (water-butanol with methanol, two liquids on most stages): the analysis
// sees each stage's whole liquid. Its keys are enriched where the column takes them, each stage's
// minimum flows are the keys' pinch with the stage's overall liquid, and the deficits use the
// enthalpy of the two liquids together.
TEST(ColumnTargeting, ThreePhaseColumnsAreTargetedOnTheirWholeLiquid) {
  kdx::test::HostRun r;
  tgt_run_targeted("water-butanol.toml", r);
  ASSERT_EQ(r.status, 0) << r.messages;
  ASSERT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
  const Int n = r.nstg(), nc = 3;
  // The key marks of the middle stage ("L", "H").
  const Int keys = r.I(1397) + (n / 2) * nc - 1;
  Int lk = 0, hk = 0;
  for (Int i = 1; i <= nc; ++i) {
    const std::string mark = kdx::unpack4(kdx::Word{r.b.intv[size_t(keys + i - 1)]});
    if (mark[0] == 'L') lk = i;
    if (mark[0] == 'H') hk = i;
  }
  ASSERT_GT(lk, 0);
  ASSERT_GT(hk, 0);
  EXPECT_GT(r.comp(kTgtX, lk, 1), r.comp(kTgtX, lk, n));
  EXPECT_LT(r.comp(kTgtX, hk, 1), r.comp(kTgtX, hk, n));
  // The whole liquid of a stage: its two liquids by their flows, enthalpies added.
  auto whole_liquid_h = [&](Int j) {
    const Real l1 = r.stage(110, j), l2 = r.stage(111, j), b = l1 / (l1 + l2);
    Real x1[3], x2[3];
    for (Int i = 1; i <= nc; ++i) x1[i - 1] = r.comp(124, i, j), x2[i - 1] = r.comp(125, i, j);
    Int idx[3] = {1, 2, 3}, level = 0, ctrl = 0, code = 1, st = 0, m = nc;
    const Real tj = r.stage(kTgtT, j), pj = r.stage(kTgtP, j);
    Real h1 = 0, h2 = 0, dh = 0;
    DMS_PPENT();
    PPMON_ENTHL(&tj, &pj, x1, &m, idx, r.b.propopt.data(), &level, &ctrl, &code, &h1, &dh, &st);
    PPMON_ENTHL(&tj, &pj, x2, &m, idx, r.b.propopt.data(), &level, &ctrl, &code, &h2, &dh, &st);
    DMS_PPEXT();
    return b * h1 + (1.0 - b) * h2;
  };
  auto vapour_h = [&](Int j) {
    Real y[3];
    for (Int i = 1; i <= nc; ++i) y[i - 1] = r.comp(kTgtY, i, j);
    Int idx[3] = {1, 2, 3}, level = 0, ctrl = 0, code = 1, st = 0, m = nc;
    const Real tj = r.stage(kTgtT, j), pj = r.stage(kTgtP, j);
    Real h = 0, dh = 0;
    DMS_PPENT();
    PPMON_ENTHV(&tj, &pj, y, &m, idx, r.b.propopt.data(), &level, &ctrl, &code, &h, &dh, &st);
    DMS_PPEXT();
    return h;
  };
  Int points = 0;
  for (Int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    if (!(r.stage(kTgtVmin, j) < 1e30)) continue;
    ++points;
    const Int up = j < n ? j + 1 : j, down = j < n ? j : j - 1;
    const Real V = r.stage(kTgtVint, up), L = r.stage(kTgtLint, down);
    Real d[3], net = 0.0;
    for (Int i = 1; i <= nc; ++i) {
      d[i - 1] = V * r.comp(kTgtY, i, up) - L * r.comp(kTgtX, i, down);
      net += d[i - 1];
    }
    // The keys' pinch on the stage's whole liquid (Dhole and Linnhoff): the least vapour that
    // carries both key flows across the cut with a liquid in equilibrium with it, the liquid by
    // the total balance.
    const Real xl = r.comp(kTgtX, lk, j), xh = r.comp(kTgtX, hk, j);
    const Real kl = r.comp(kTgtY, lk, j) / xl, kh = r.comp(kTgtY, hk, j) / xh;
    const Real vpinch = std::max({(d[lk - 1] / xl - d[hk - 1] / xh) / (kl - kh), net, 0.0});
    const Real vmin = r.stage(kTgtVmin, j), lmin = r.stage(kTgtLmin, j);
    EXPECT_NEAR(vmin, vpinch, 1e-9 * V);
    EXPECT_NEAR(lmin, vmin - net, 1e-9 * V);
    const Real actual = V * vapour_h(up) - L * whole_liquid_h(down);
    const Real ideal = vmin * vapour_h(j) - lmin * whole_liquid_h(j);
    EXPECT_NEAR(r.stage(kTgtHdef, j), actual - ideal, 1e-6 * std::abs(actual));
    EXPECT_TRUE(r.stage(kTgtExloss, j) < 1e30);
  }
  EXPECT_GE(points, n - 1);
  bool page = false;
  for (const auto &l : kdx::rt::buffer(DMS_FLES.i(kdx::dmsw::REPORT_UNIT)))
    page = page || l.find("*** THERMAL ANALYSIS ***") != std::string::npos;
  EXPECT_TRUE(page);
}

}  // namespace
