// NQ curves through the host. The feed stage a curve finds at a stage count is checked against a
// brute-force loop of plain runs over every feed stage of that count; each point's duty against
// the plain run of its column; a point none of whose trials converged is reported as failed,
// never as numbers; the result lists never hold more points than they have slots; the report
// section ends on short pages; a reactive column's reaction stages follow the stage map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "core/format.h"
#include "engine/dms/words.h"
#include "engine/host/results_json.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/rt/rt.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "src/shared/block_status.h"

using kdx::Int;
using kdx::Real;

namespace {

namespace fs = std::filesystem;

toml::table example() {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "benzene-toluene-nq-curve.toml").string());
}

// A column of an NQ input without its NQ request, at n stages with the feed on stage f.
toml::table plain(toml::table t, Int n, Int f) {
  auto& col = *t["COLUMN"].as_table();
  col.erase("NQ-CURVE");
  col.erase("NQ-OPTIONS");
  col.insert_or_assign("NSTAGE", n);
  (*col["FEEDS"].as_array()->get(0)->as_table()).insert_or_assign("STAGE", f);
  (*col["PRODUCTS"].as_array()->get(1)->as_table()).insert_or_assign("STAGE", n);
  return t;
}

// The reboiler duty of a plain run, or NaN when it did not end converged.
Real reboiler_duty(const toml::table& t, Int n, Int f) {
  kdx::test::HostRun r;
  kdx::test::run_column(plain(t, n, f), r);
  if (r.status != 0) return std::nan("");
  return r.stage(113, n);
}

// One stored point of the generation.
struct Point {
  Int stages = 0, feed = 0;
  Real qc = 0, qr = 0, rr = 0, stdvol_rr = 0;
  bool converged = false;
};

struct Curves {
  kdx::test::HostRun r;
  std::vector<Point> points;
  Int optimum_slot = 0, optimum_stages = 0, optimum_feed = 0;

  explicit Curves(toml::table t, void (*before)(kdx::host::Block&) = nullptr) {
    kdx::host::start_engine("", "", false);
    kdx::host::Translation tr;
    kdx::host::InputError err;
    if (!kdx::host::translate(t, r.b, tr, err) || !kdx::host::prepare_feeds(r.b, tr, err)) {
      ADD_FAILURE() << err.key << ": " << err.problem;
      return;
    }
    if (kdx::host::check(r.b) != 0) {
      ADD_FAILURE() << kdx::test::message_text();
      return;
    }
    if (before) before(r.b);
    kdx::host::calculate(r.b);
    r.status = r.b.blkctl[4];
    r.messages = kdx::test::message_text();
    const Int used = r.I(1561);
    const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
    for (Int g = 1; g <= used; ++g) {
      Point p;
      p.stages = ilist(1568, g);
      p.feed = ilist(1570, g);
      p.qc = rlist(1571, g);
      p.qr = rlist(1572, g);
      p.rr = rlist(1573, g);
      p.stdvol_rr = rlist(1575, g);
      p.converged = p.qc < miss && p.qr < miss;
      points.push_back(p);
    }
    optimum_slot = ilist(1613, 1);
    optimum_stages = ilist(1611, 1);
    optimum_feed = ilist(1612, 1);
  }
  Int ilist(int w, Int k) const { return r.b.intv[size_t(r.I(w) + k - 2)]; }
  Real rlist(int w, Int k) const { return r.b.realv[size_t(r.I(w) + k - 2)]; }
};

// The example's curve, converged once a process for the checks that read its points and its block
// alone (a report pass reads the engine's store as the curve's run left it: those tests converge
// their own).
const Curves& example_curve() {
  static const Curves shared(example());
  return shared;
}

// The reboiler duty of the example's plain run at n stages with the feed on stage f, each run once
// a process: the brute force and the points' own runs meet on the same columns.
Real example_duty(Int n, Int f) {
  static std::map<std::pair<Int, Int>, Real> duties;
  if (const auto it = duties.find({n, f}); it != duties.end()) return it->second;
  return duties[{n, f}] = reboiler_duty(example(), n, f);
}

TEST(NqCurve, OptimumFeedStageIsTheBruteForceOptimum) {
  const Curves& c = example_curve();
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.points.size(), 9u);
  // Every stage count of the range, each at the feed stage that needs the least reboiler duty
  // among all feed stages of that count.
  for (const Int n : {Int(12), Int(20)}) {
    const Point& p = c.points[size_t(n - 12)];
    ASSERT_EQ(p.stages, n);
    Real best = HUGE_VAL;
    Int best_stage = 0;
    for (Int f = 2; f <= n - 1; ++f) {
      const Real q = example_duty(n, f);
      if (std::isfinite(q) && q < best) best = q, best_stage = f;
    }
    EXPECT_EQ(p.feed, best_stage) << n << " stages";
    EXPECT_NEAR(p.qr, best, 2e-3 * best) << n << " stages";
  }
  // More stages never need more duty, and the curve's optimum is its lowest duty.
  for (size_t k = 1; k < c.points.size(); ++k) EXPECT_LT(c.points[k].qr, c.points[k - 1].qr);
  EXPECT_EQ(c.optimum_stages, 20);
  EXPECT_EQ(c.optimum_feed, c.points.back().feed);
  EXPECT_EQ(c.optimum_slot, 9);
}

TEST(NqCurve, EveryPointIsThePlainRunOfItsColumn) {
  const Curves& c = example_curve();
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  for (const Point& p : c.points) {
    ASSERT_TRUE(p.converged);
    // A total condenser's reflux and distillate have one composition: the ratio is the same
    // on every basis.
    EXPECT_NEAR(p.stdvol_rr, p.rr, 1e-9 * p.rr);
    EXPECT_NEAR(example_duty(p.stages, p.feed), p.qr, 2e-3 * p.qr) << p.stages << " stages";
  }
  // The block ends on its own column: the final pass converged it again at 20 stages.
  EXPECT_EQ(c.r.nstg(), 20);
  EXPECT_NEAR(c.r.stage(113, 20), example_duty(20, 10), 2e-3 * c.r.stage(113, 20));
}

// The numerical library's search probes feed stages on its way to the optimum: a probe that betters
// every other trial is the point's stage, whatever the search does next (at 15 stages it probes
// stage 8, then fails to converge stage 8 again from stage 11's profiles).
TEST(NqCurve, TheLibrarySearchKeepsItsBestTrial) {
  toml::table t = example();
  (*t["COLUMN"]["NQ-OPTIONS"].as_table()).insert_or_assign("SEARCH", "SEARCH");
  Curves c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  const Curves& unit = example_curve();
  ASSERT_EQ(c.points.size(), unit.points.size());
  // The unit steps find every count's brute-force optimum (above).
  for (size_t k = 0; k < c.points.size(); ++k) {
    EXPECT_EQ(c.points[k].feed, unit.points[k].feed) << c.points[k].stages << " stages";
    EXPECT_NEAR(c.points[k].qr, unit.points[k].qr, 2e-3 * unit.points[k].qr) << c.points[k].stages << " stages";
  }
}

// The example's column with a pressure drop of 0.5 psi a stage, its feed (at 2 atm) entering the
// block's column on stage 5, far above the stage it needs: from the 20-stage column's profiles at
// stage 5 the run at stage 6 fails (its design specifications are not met), while stages 7 on
// converge. The first case has converged, so the curve goes on; the search steps over the stage
// it cannot judge and finds the stage a brute-force loop of plain runs finds.
TEST(NqCurve, TheSearchStepsOverAStageWhoseRunFailed) {
  toml::table t = example();
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("DP-STAGE", "0.5 psi");
  (*col["FEEDS"].as_array()->get(0)->as_table()).insert_or_assign("STAGE", 5);
  (*t["STREAMS"]["FEED"].as_table()).insert_or_assign("PRES", "2 atm");
  (*col["NQ-CURVE"].as_array()->get(0)->as_table()).insert_or_assign("LOWER", 19);
  Curves c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.points.size(), 2u);
  const Point& p = c.points.back();
  ASSERT_EQ(p.stages, 20);
  Real best = HUGE_VAL;
  Int best_stage = 0;
  for (Int f = 2; f <= 19; ++f) {
    const Real q = reboiler_duty(t, 20, f);
    if (std::isfinite(q) && q < best) best = q, best_stage = f;
  }
  EXPECT_EQ(p.feed, best_stage);
  EXPECT_NEAR(p.qr, best, 2e-3 * best);
}

// A column component without a standard liquid volume: no point has a standard-volume reflux
// ratio, while the molar and mass ratios stay.
TEST(NqCurve, NoVolumeRatioWithoutEveryStandardVolume) {
  Curves c(example(), [](kdx::host::Block &) {
    kdx::dms::plex(DMS_IPOFF1.i(kdx::dmsw::VLSTD) + 2).r =
        DMS_RGLOB.r(kdx::dmsw::RMISS);
  });
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_FALSE(c.points.empty());
  for (const Point& p : c.points) {
    EXPECT_GE(p.stdvol_rr, DMS_RGLOB.r(kdx::dmsw::RMISS)) << p.stages;
    EXPECT_GT(p.rr, 1.0);
    EXPECT_LT(p.rr, 10.0);
  }
}

// The same column at 99.5 mol % products, from 20 stages down to 12: below about 14 stages the
// purities cannot be reached and no trial of those points converges.
toml::table too_few_stages() {
  toml::table t = example();
  auto& col = *t["COLUMN"].as_table();
  for (auto& s : *col["SPEC"].as_array()) s.as_table()->insert_or_assign("VALUE", 0.995);
  auto& curve = *col["NQ-CURVE"].as_array()->get(0)->as_table();
  curve.insert_or_assign("DIRECTION", "DOWN");
  (*col["NQ-OPTIONS"].as_table()).insert_or_assign("STOP-TOL", 10.0);
  return t;
}

TEST(NqCurve, PointsWithoutAConvergedTrialAreReportedAsFailed) {
  const toml::table t = too_few_stages();
  Curves c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.points.size(), 9u);
  EXPECT_EQ(c.points.front().stages, 20);
  int failed = 0;
  for (const Point& p : c.points) {
    if (p.converged) {
      EXPECT_NEAR(reboiler_duty(t, p.stages, p.feed), p.qr, 2e-3 * p.qr) << p.stages << " stages";
      continue;
    }
    ++failed;
    EXPECT_LE(p.stages, 13);
    // Nor do the plain runs of that count converge, at any feed stage.
    for (Int f = 2; f <= p.stages - 1; ++f) EXPECT_TRUE(std::isnan(reboiler_duty(t, p.stages, f))) << f;
  }
  EXPECT_GE(failed, 1);
  // The results say so: no numbers for a failed point.
  kdx::host::Translation tr;
  tr.components = {"BENZENE", "TOLUENE"};
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(kdx::host::results_json(c.r.b, tr)).parse(doc));
  const auto& pts = doc["nq_curves"].arr.at(0)["points"].arr;
  ASSERT_EQ(pts.size(), c.points.size());
  for (size_t k = 0; k < c.points.size(); ++k) {
    EXPECT_EQ(pts[k]["converged"].b, c.points[k].converged);
    if (!c.points[k].converged) {
      EXPECT_EQ(pts[k]["reboiler_duty"].kind, kdx::test::Json::Null);
    }
  }
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(c.r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  int lines = 0;
  for (size_t k = from; k < all.size(); ++k)
    lines += all[k].find("FAILED: NO TRIAL OF THIS POINT CONVERGED") != std::string::npos;
  EXPECT_EQ(lines, failed);
}

// The stop rule at a 5 % relative change per stage: an upward curve ends at the first stage that
// lowers the duty by less (17 to 18 stages: 4.4 %), a downward one at the first that raises it by
// more (17 to 16: 6 %), its optimum then the point before that change. Both end with -45. With
// two points kept, the downward curve's 16-stage point must not take the slot of its optimum
// (its last point, and its worst) when the stop rule hands the optimum back to it; with one, the
// optimum keeps its 17 stages but no longer names a slot, the only one holding the 16-stage point.
TEST(NqCurve, StopRuleEndsACurveAtItsChange) {
  struct Case {
    const char* direction;
    Int last, optimum, max_points;
  };
  for (const Case& k :
       {Case{"UP", 18, 18, 0}, Case{"DOWN", 16, 17, 0}, Case{"DOWN", 16, 17, 2}, Case{"DOWN", 16, 17, 1}}) {
    toml::table t = example();
    auto& col = *t["COLUMN"].as_table();
    (*col["NQ-CURVE"].as_array()->get(0)->as_table()).insert_or_assign("DIRECTION", k.direction);
    (*col["NQ-OPTIONS"].as_table()).insert_or_assign("STOP-TOL", 0.05);
    if (k.max_points > 0) (*col["NQ-OPTIONS"].as_table()).insert_or_assign("MAX-POINTS", k.max_points);
    Curves c(t);
    EXPECT_EQ(c.r.status, kdx::kNqNoChange) << k.direction;
    ASSERT_FALSE(c.points.empty());
    EXPECT_EQ(c.points.back().stages, k.last) << k.direction;
    EXPECT_EQ(c.optimum_stages, k.optimum) << k.direction;
    EXPECT_NE(c.r.messages.find("CHANGE IN OBJECTIVE FUNCTION WHEN"), std::string::npos) << c.r.messages;
    // The optimum's slot holds the optimum's own point.
    if (k.max_points == 1) {
      EXPECT_EQ(c.optimum_slot, 0);
      continue;
    }
    ASSERT_GE(c.optimum_slot, 1) << k.direction;
    ASSERT_LE(size_t(c.optimum_slot), c.points.size()) << k.direction;
    EXPECT_EQ(c.points[size_t(c.optimum_slot - 1)].stages, k.optimum) << k.direction << " " << k.max_points;
    EXPECT_EQ(c.points[size_t(c.optimum_slot - 1)].feed, c.optimum_feed) << k.direction << " " << k.max_points;
  }
}

// The slots hold at most the points the curve may keep, and never more than the lists have.
TEST(NqCurve, KeptPointsStayWithinTheirSlots) {
  {
    toml::table t = example();
    (*t["COLUMN"]["NQ-OPTIONS"].as_table()).insert_or_assign("MAX-POINTS", 3);
    Curves c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    // The three points kept are the curve's three best: its three highest stage counts.
    ASSERT_EQ(c.points.size(), 3u);
    std::vector<Int> kept;
    for (const Point& p : c.points) kept.push_back(p.stages);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<Int>{18, 19, 20}));
    EXPECT_EQ(c.points[size_t(c.optimum_slot - 1)].stages, 20);
  }
  {
    // Lists that have room for four points only, and no cap.
    Curves c(example(), [](kdx::host::Block& b) { b.intv[1566 - 1] = 4; });
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    EXPECT_EQ(c.points.size(), 4u);
    EXPECT_GE(c.optimum_slot, 1);
    EXPECT_LE(c.optimum_slot, 4);
  }
}

// A curve whose first case fails (its runs held to a tolerance no run of the outside loop's
// iteration limit reaches) keeps no point and has no optimum slot.
TEST(NqCurve, ACurveWithoutPointsHasNoOptimum) {
  toml::table t = example();
  auto& col = *t["COLUMN"].as_table();
  (*col["NQ-CURVE"].as_array()->get(0)->as_table()).insert_or_assign("UPPER", 13);
  (*col["NQ-OPTIONS"].as_table()).insert_or_assign("TOL", 1e-13);
  Curves c(t);
  EXPECT_EQ(c.r.status, kdx::kNqFirstCaseFailed) << c.r.messages;
  EXPECT_TRUE(c.points.empty());
  EXPECT_EQ(c.optimum_slot, 0);
  kdx::host::Translation tr;
  tr.components = {"BENZENE", "TOLUENE"};
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(kdx::host::results_json(c.r.b, tr)).parse(doc));
  ASSERT_EQ(doc["nq_curves"].arr.size(), 1u);
  EXPECT_EQ(doc["nq_curves"].arr[0]["optimum"].kind, kdx::test::Json::Null);
}

// The summary records of the curves: the optimum as the curve found it, one profile record a
// point with the stored stage temperatures, and mass fractions of every stage that sum to one.
TEST(NqCurve, SummaryRecordsCarryTheCurves) {
  Curves c(example());
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  kdx::report::clear_summaries();
  DMS_RPTGLB.i(12) = 1;
  kdx::host::report(c.r.b);
  DMS_RPTGLB.i(12) = 0;
  const auto& recs = kdx::report::summary_records();
  const auto& items = kdx::dms::summary_items();
  auto items_of = [&](size_t r) {
    const size_t end = r + 1 < recs.size() ? recs[r + 1].first : items.size();
    return std::vector<kdx::dms::SummaryItem>(items.begin() + long(recs[r].first), items.begin() + long(end));
  };
  std::map<std::string, std::vector<size_t>> by_name;
  for (size_t r = 0; r < recs.size(); ++r) by_name[recs[r].key].push_back(r);
  for (const char* name : {"NQ-OPT", "NQ-OPTF", "NQ-OPTP", "NQ-OBJ", "NQ-FSTG", "NQ-PSTG"})
    EXPECT_EQ(by_name[name].size(), 1u) << name;
  for (const char* name : {"NQ-TPQLV", "NQ-MLV", "NQ-VLV", "NQ-COMP", "NQ-MCMP", "NQ-VCMP"})
    EXPECT_EQ(by_name[name].size(), c.points.size()) << name;
  ASSERT_EQ(by_name["NQ-OPT"].size(), 1u);
  const auto opt = items_of(by_name["NQ-OPT"][0]);
  ASSERT_GE(opt.size(), 6u);
  EXPECT_EQ(opt[1].text.substr(0, 2), "QR");
  EXPECT_EQ(opt[2].value, c.optimum_stages);
  EXPECT_EQ(opt[3].text.substr(0, 4), "FEED");
  EXPECT_EQ(opt[4].value, c.optimum_feed);
  // The last point's profile: 20 stages of T, P, Q, L, V with a unit item after each.
  const auto prof = items_of(by_name["NQ-TPQLV"].back());
  ASSERT_GE(prof.size(), 1u + 20 * 10);
  for (Int s = 1; s <= 20; ++s)
    EXPECT_NEAR(prof[size_t(1 + (s - 1) * 10)].real, c.rlist(1584, (c.points.size() - 1) * c.r.I(1582) + s), 1e-9)
        << "stage " << s;
  // Mass fractions, liquid and vapour of each component stage after stage.
  const auto mass = items_of(by_name["NQ-MCMP"].back());
  ASSERT_GE(mass.size(), 1u + 20 * 4);
  for (Int s = 0; s < 20; ++s) {
    const Real xl = mass[size_t(1 + 4 * s)].real + mass[size_t(1 + 4 * s + 2)].real;
    const Real yv = mass[size_t(1 + 4 * s + 1)].real + mass[size_t(1 + 4 * s + 3)].real;
    EXPECT_NEAR(xl, 1.0, 1e-9) << "stage " << s + 1;
    EXPECT_NEAR(yv, 1.0, 1e-9) << "stage " << s + 1;
  }
}

// A page of ten lines or fewer still moves a table on: every row is written and the report ends.
TEST(NqCurve, ShortPagesStillHoldEveryRow) {
  Curves c(example());
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  kdx::report::set_page_length(8);
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(c.r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  std::vector<std::string> rep(all.begin() + long(from), all.end());
  kdx::report::set_page_length(kdx::report::kDefaultPageLength);
  size_t at = 0;
  for (; at < rep.size(); ++at)
    if (rep[at].find("DETAILED TPLVQ RESULTS") != std::string::npos) break;
  ASSERT_LT(at, rep.size());
  // All 20 stages of the optimum's profile, in order.
  Int next = 1;
  for (size_t k = at; k < rep.size() && next <= 20; ++k)
    if (rep[k].size() > 5 && rep[k].substr(0, 5) == " " + kdx::fmt::I(next, 3) + " ") ++next;
  EXPECT_EQ(next, 21);
}


// ---- three-phase columns --------------------------------------------------------------------

toml::table nq3_example() {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "water-butanol-nq-curve.toml").string());
}

// The three-phase example at 10 to 12 stages.
toml::table nq3_short() {
  toml::table t = nq3_example();
  (*t["COLUMN"]["NQ-CURVE"].as_array()->get(0)->as_table()).insert_or_assign("LOWER", 10);
  return t;
}

// The plain three-phase column of n stages with the feed on stage f and each stage at the
// pressure a point's column has (pressures[s - 1]).
toml::table nq3_plain(Int n, Int f, const std::vector<Real>& pressures) {
  toml::table t = plain(nq3_example(), n, f);
  auto& col = *t["COLUMN"].as_table();
  col.erase("DP-STAGE");
  toml::array ps;
  for (Int s = 1; s <= n; ++s)
    ps.push_back(toml::table{{"STAGE", s}, {"PRES", kdx::fmt::G(pressures[size_t(s - 1)], 17, 10) + " Pa"}});
  col.insert_or_assign("P-SPEC", ps);
  (*col["L2-STAGES"].as_array()->get(0)->as_table()).insert_or_assign("TRAY2", n);
  return t;
}

// The reboiler duty of a plain run of that column, or NaN when it did not end converged.
Real nq3_duty(Int n, Int f, const std::vector<Real>& pressures) {
  kdx::test::HostRun r;
  kdx::test::run_column(nq3_plain(n, f, pressures), r);
  return r.status == 0 ? r.stage(113, n) : std::nan("");
}

// The three-phase curve both checks below read, converged once a process whatever the order or
// shard the tests run in: the block as the curve left it and its results, then the report and the
// summary records written straight after it (the brute-force runs change the engine's state the
// report reads) and the block as the report left it.
struct Nq3Curve {
  Curves before;
  std::string results;
  std::vector<std::string> report;
  std::vector<kdx::report::SummaryRecord> records;
  std::vector<kdx::dms::SummaryItem> items;
  Curves after;

  Nq3Curve() : before(nq3_short()), after(before) {
    if (before.r.status != 0) return;
    kdx::host::Translation tr;
    tr.components = {"WATER", "1-BUTANOL", "METHANOL"};
    results = kdx::host::results_json(before.r.b, tr);
    kdx::report::clear_summaries();
    DMS_RPTGLB.i(12) = 1;
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(after.r.b);
    DMS_RPTGLB.i(12) = 0;
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    report.assign(all.begin() + long(from), all.end());
    records = kdx::report::summary_records();
    items = kdx::dms::summary_items();
  }
};

const Nq3Curve& nq3_curve() {
  static const Nq3Curve shared;
  return shared;
}

// Every point of a three-phase column's curve is the column of its stage count at the feed stage a
// brute-force loop of plain runs over every feed stage finds best, needing the duty that run needs;
// its bottoms meet the methanol target. The curve's points are rerun with the stage pressures
// they kept (the block's column spread over fewer stages).
TEST(NqCurve, ThreePhaseOptimumIsTheBruteForceOptimum) {
  const Curves& c = nq3_curve().before;
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  EXPECT_EQ(c.r.messages.find("NOT BUILT"), std::string::npos) << c.r.messages;
  ASSERT_EQ(c.points.size(), 3u);
  const Int ns = c.r.I(1582);
  for (size_t g = 1; g <= c.points.size(); ++g) {
    const Point& p = c.points[g - 1];
    ASSERT_TRUE(p.converged) << p.stages;
    // The bottoms: 0.1 mol % methanol (component 3), the two liquids' blend.
    const Int at = c.r.I(1596) + ((Int(g) - 1) * ns + p.stages - 1) * c.r.b.ncomp + 3 - 1;
    EXPECT_NEAR(c.r.b.realv[size_t(at - 1)], 0.001, 1e-5) << p.stages;
    if (p.stages == 11) continue;
    std::vector<Real> pres;
    for (Int s = 1; s <= p.stages; ++s) pres.push_back(c.rlist(1586, (Int(g) - 1) * ns + s));
    EXPECT_NEAR(pres.back(), c.r.stage(108, c.r.nstg()), 1e-6 * pres.back()) << "the bottom keeps its pressure";
    Real best = HUGE_VAL;
    Int best_stage = 0;
    for (Int f = 2; f <= p.stages - 1; ++f) {
      const Real q = nq3_duty(p.stages, f, pres);
      if (std::isfinite(q) && q < best) best = q, best_stage = f;
    }
    EXPECT_EQ(p.feed, best_stage) << p.stages << " stages";
    EXPECT_NEAR(p.qr, best, 2e-3 * best) << p.stages << " stages";
  }
  EXPECT_EQ(c.optimum_stages, 12);
  // The block ends on its own column (feed on stage 6), converged again in the NQ pass, with its
  // results: those of the plain run of that column.
  EXPECT_EQ(c.r.nstg(), 12);
  kdx::test::HostRun own;
  kdx::test::run_column(plain(nq3_example(), 12, 6), own);
  ASSERT_EQ(own.status, 0) << own.messages;
  EXPECT_NEAR(c.r.stage(113, 12), own.stage(113, 12), 2e-3 * own.stage(113, 12));
  EXPECT_NEAR(c.r.stage(107, 12), own.stage(107, 12), 1e-2);
  kdx::test::Json doc;
  ASSERT_TRUE(kdx::test::Parser(nq3_curve().results).parse(doc));
  const auto& curve = doc["nq_curves"].arr.at(0);
  ASSERT_EQ(curve["points"].arr.size(), 3u);
  EXPECT_EQ(curve["optimum"]["stages"].num, 12.0);
  EXPECT_NEAR(curve["optimum"]["reboiler_duty"].num, c.points.back().qr, 1e-9 * c.points.back().qr);
}

// The report and the summary records of a three-phase curve carry both liquids: the optimum's
// flows of the first and second liquid as stored, which with the vapour close each stage's
// liquid total, and each liquid's composition profile.
TEST(NqCurve, ThreePhaseReportShowsBothLiquids) {
  const Nq3Curve& shared = nq3_curve();
  const Curves& c = shared.after;
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  const Int g = c.optimum_slot, ns = c.r.I(1582), n = c.optimum_stages;
  ASSERT_GE(g, 1);
  auto at = [&](int w, Int s) { return c.rlist(w, (g - 1) * ns + s); };
  Int two_liquids = 0;
  for (Int s = 1; s <= n; ++s) {
    EXPECT_NEAR(at(1588, s) + at(1589, s), at(1587, s), 1e-9 * at(1587, s)) << "stage " << s;
    two_liquids += at(1589, s) > 1e-3 * at(1587, s);
  }
  EXPECT_GE(two_liquids, n / 2) << "water makes a second liquid on most stages";
  const std::vector<std::string>& rep = shared.report;
  auto find = [&](const std::string& text, size_t after = 0) {
    for (size_t k = after; k < rep.size(); ++k)
      if (rep[k].find(text) != std::string::npos) return k;
    return rep.size();
  };
  for (const char* t : {"MOLE-X1-PROFILE    ****", "MOLE-X2-PROFILE    ****", "MASS-X1-PROFILE", "STDVOL-X2-PROFILE  ****"})
    EXPECT_LT(find(t), rep.size()) << t;
  EXPECT_EQ(find("MOLE-X-PROFILE    ****", find("NQ-CURVE RESULTS")), rep.size());
  // The optimum's molar flows: first liquid, second liquid and vapour of every stage.
  const size_t head = find(" STAGE    LIQUID1 FLOW    LIQUID2 FLOW    VAPOR FLOW", find("DETAILED TPLVQ RESULTS"));
  ASSERT_LT(head, rep.size());
  for (Int s = 1; s <= n; ++s) {
    const std::string& row = rep[head + 1 + size_t(s)];
    ASSERT_EQ(row.substr(0, 4), kdx::fmt::I(s, 4)) << row;
    EXPECT_NEAR(std::stod(row.substr(8, 12)), at(1588, s), 1e-4 * at(1587, s)) << row;
    EXPECT_NEAR(std::stod(row.substr(24, 12)), at(1589, s), 1e-4 * at(1587, s)) << row;
  }
  // The summary's profile record of the optimum: T, P, Q, the two liquids, L and V, each value
  // followed by its unit item.
  const auto& recs = shared.records;
  const auto& items = shared.items;
  std::vector<size_t> prof;
  for (size_t r = 0; r < recs.size(); ++r)
    if (recs[r].key == "NQ-TPQLV") prof.push_back(r);
  ASSERT_EQ(prof.size(), c.points.size());
  const size_t r = prof[size_t(g - 1)];
  const size_t first = recs[r].first + 1;
  for (Int s = 1; s <= n; ++s) {
    const size_t row = first + size_t(s - 1) * 14;
    EXPECT_NEAR(items[row + 6].real, at(1588, s), 1e-9 * at(1587, s)) << "stage " << s;
    EXPECT_NEAR(items[row + 8].real, at(1589, s), 1e-9 * at(1587, s)) << "stage " << s;
    EXPECT_NEAR(items[row + 10].real, at(1587, s), 1e-9 * at(1587, s)) << "stage " << s;
  }
}

// The reactive column with both products on purity targets and a curve of 10 to 12 stages.
toml::table nqrx_example() {
  toml::table t = toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / "butane-isomerisation.toml").string());
  auto& col = *t["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", "STANDARD");
  toml::table extra = toml::parse(R"(
    [[SPEC]]
    TYPE = "MOLE-FRAC"
    VALUE = 0.95
    COMPS = ["N-PENTANE"]
    STREAMS = ["BTMS"]
    [[SPEC]]
    TYPE = "MOLE-FRAC"
    VALUE = 0.75
    COMPS = ["ISOBUTANE"]
    STREAMS = ["DIST"]
    [[VARY]]
    TYPE = "MOLE-D"
    LB = "40 kmol/hr"
    UB = "75 kmol/hr"
    [[VARY]]
    TYPE = "MOLE-RR"
    LB = 0.5
    UB = 20.0
    [[NQ-CURVE]]
    FEED = "FEED"
    LOWER = 10
    UPPER = 12
    OBJECTIVE = "QR"
    [NQ-OPTIONS]
    STOP-TOL = 0.0
  )");
  for (auto&& [k, v] : extra) col.insert_or_assign(k, v);
  return t;
}

// A reacting stage and the fraction of the n-butane entering it that its reaction converts.
struct NqrxZone {
  Int stage;
  Real conv;
};

// The given column with its reaction zone and conversions replaced.
toml::table nqrx_with_zone(toml::table t, const std::vector<NqrxZone>& zone) {
  auto& col = *t["COLUMN"].as_table();
  (*col["REAC-STAGES"].as_array()->get(0)->as_table()).insert_or_assign("STAGE1", zone.front().stage);
  (*col["REAC-STAGES"].as_array()->get(0)->as_table()).insert_or_assign("STAGE2", zone.back().stage);
  toml::array conv;
  for (const NqrxZone& z : zone) conv.push_back(toml::table{{"STAGE", z.stage}, {"REACNO", 1}, {"CONV", z.conv}});
  col.insert_or_assign("CONVERSION", conv);
  return t;
}

// The reboiler duty of the plain reactive column of n stages, feed on f, reacting on the zone.
Real nqrx_zone_duty(Int n, Int f, const std::vector<NqrxZone>& zone) {
  kdx::test::HostRun r;
  kdx::test::run_column(nqrx_with_zone(plain(nqrx_example(), n, f), zone), r);
  return r.status == 0 ? r.stage(113, n) : std::nan("");
}

// The plain reactive column of n stages, feed on f, reacting on stages 4 to last (10 % of the
// n-butane entering each).
Real nqrx_duty(Int n, Int f, Int last) {
  std::vector<NqrxZone> zone;
  for (Int s = 4; s <= last; ++s) zone.push_back({s, 0.1});
  return nqrx_zone_duty(n, f, zone);
}

// A shorter column reacts on the stages the stage map gives it: 12 stages reacting on 4-8 become
// 11 or 10 reacting on 4-7 (each new stage takes the topmost old stage mapped onto it), and each
// point needs the duty of that plain column. Left on 4-8, the 10-stage point needs 8 % less.
TEST(NqCurve, ReactiveStagesFollowTheStageMap) {
  Curves c(nqrx_example());
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.points.size(), 3u);
  for (const Point& p : c.points) {
    ASSERT_TRUE(p.converged) << p.stages;
    const Real q = nqrx_duty(p.stages, p.feed, p.stages == 12 ? 8 : 7);
    EXPECT_NEAR(p.qr, q, 1e-3 * q) << p.stages << " stages";
  }
  const Point& shortest = c.points.front();
  EXPECT_GT(std::abs(nqrx_duty(10, shortest.feed, 8) - shortest.qr), 0.03 * shortest.qr);
}

// Stages of unequal conversions keep their own conversions when the zone shortens. The stage map
// of 12 onto 11 stages sends old stages 4, 5, 6 to 4, 5, 6 and old 7 and 8 both to 7 (the first
// wins); onto 10 it sends old 4 and 5 to 4, then 6, 7, 8 to 5, 6, 7. Each new stage converts as
// the old stage it reacts as; read in list order, the 10-stage zone would take the first four
// conversions instead, and the point would need a third more duty.
TEST(NqCurve, ConversionsFollowTheirStagesOntoAShorterZone) {
  const std::vector<NqrxZone> base = {{4, 0.04}, {5, 0.08}, {6, 0.12}, {7, 0.16}, {8, 0.24}};
  const std::map<Int, std::vector<NqrxZone>> mapped = {
      {12, base},
      {11, {{4, 0.04}, {5, 0.08}, {6, 0.12}, {7, 0.24}}},
      {10, {{4, 0.08}, {5, 0.12}, {6, 0.16}, {7, 0.24}}},
  };
  Curves c(nqrx_with_zone(nqrx_example(), base));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_EQ(c.points.size(), 3u);
  for (const Point& p : c.points) {
    ASSERT_TRUE(p.converged) << p.stages;
    const Real q = nqrx_zone_duty(p.stages, p.feed, mapped.at(p.stages));
    EXPECT_NEAR(p.qr, q, 1e-3 * q) << p.stages << " stages, feed " << p.feed;
  }
  const Point& shortest = c.points.front();
  ASSERT_EQ(shortest.stages, 10);
  const Real in_list_order = nqrx_zone_duty(10, shortest.feed, {{4, 0.04}, {5, 0.08}, {6, 0.12}, {7, 0.16}});
  EXPECT_GT(std::abs(in_list_order - shortest.qr), 0.1 * shortest.qr);
}

}  // namespace
