// The short hydraulic-parameter report on pages too short for a table heading: every stage row
// is still printed, once, and the report ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

// The short report of the stage lists given (the vapour-to flow, which it does not read, taken as
// the liquid's mass flow), into output vectors of its own.
void short_report(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* ml, Real* mv, Real* ql, Real* qv,
                  Real* rhol, Real* rhov, Real* mul, Real* muv, Real* sigma, Real* fp, Real* qr, Real* mwl, Real* mwvt,
                  Real* marangoni, Real* ffactor, Real* t, Real& tsub) {
  std::vector<Real> out(static_cast<size_t>(14 * nstg), 0.0);
  auto o = [&](int k) { return out.data() + k * nstg; };
  HYDRPT(nstg, dir, nsel, sel, tvt, ml, ml, mv, ql, qv, rhol, rhov, mul, muv, sigma, fp, qr, mwl, mwvt, marangoni,
         ffactor, o(0), o(1), o(2), o(3), o(4), o(5), o(6), o(7), o(8), o(9), o(10), o(11), o(12), o(13), t, tsub);
}

TEST(HydraulicReport, ShortPagesStillPrintEveryStageOnce) {
  DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
  DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
  rt::open_buffer(dms::kReportUnit);
  for (Int page : {6, 8, 12}) {
    SCOPED_TRACE(page);
    ZREP_RPT.i(report::RPT_PAGE_LENGTH) = page;
    ZREP_RPT.i(report::RPT_LINES_USED) = 0;
    constexpr Int n = 30;
    std::vector<Real> v(n, 1.0), t(n), miss(n, dms::kRealMissing);
    for (Int j = 0; j < n; ++j) t[j] = 300.0 + j;
    std::vector<Int> sel(n);
    for (Int j = 0; j < n; ++j) sel[j] = j + 1;
    Int nstg = n, dir = 1, nsel = n;
    Real tsub = dms::kRealMissing;
    const size_t from = rt::buffer(dms::kReportUnit).size();
    short_report(nstg, dir, nsel, sel.data(), t.data(), v.data(), v.data(), v.data(), v.data(), v.data(), v.data(),
           v.data(), v.data(), v.data(), v.data(), v.data(), v.data(), v.data(), miss.data(), v.data(), t.data(), tsub);
    const auto& all = rt::buffer(dms::kReportUnit);
    // Four tables, each with one row a stage.
    for (Int j = 1; j <= n; ++j) {
      const std::string head = "  " + std::string(j < 10 ? "  " : " ") + std::to_string(j) + " ";
      Int rows = 0;
      for (size_t k = from; k < all.size(); ++k)
        if (all[k].rfind(head, 0) == 0) ++rows;
      EXPECT_EQ(rows, 4) << "stage " << j;
    }
  }
}

// A column of one stage has no stage 2 to decide the Marangoni column by: none is shown, and
// its one row is printed in each table.
TEST(HydraulicReport, OneStageColumnShowsNoMarangoniColumn) {
  DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
  DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
  rt::open_buffer(dms::kReportUnit);
  ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 60;
  ZREP_RPT.i(report::RPT_LINES_USED) = 0;
  Real v = 1.0, t = 300.0, miss = dms::kRealMissing, tsub = dms::kRealMissing;
  Int nstg = 1, dir = 1, nsel = 1, sel = 1;
  const size_t from = rt::buffer(dms::kReportUnit).size();
  short_report(nstg, dir, nsel, &sel, &t, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &miss, &v, &t, tsub);
  const auto& all = rt::buffer(dms::kReportUnit);
  Int rows = 0;
  for (size_t k = from; k < all.size(); ++k) {
    EXPECT_EQ(all[k].find("MARANGONI"), std::string::npos) << all[k];
    if (all[k].rfind("    1 ", 0) == 0) ++rows;
  }
  EXPECT_EQ(rows, 4);
}

// Where a row leaves a value out, the values after it stay under their own columns: the last
// stage (no vapour to it, so no flow parameter) in the hydraulic-parameter table of both forms,
// and the stages without a liquid or a vapour to them in the long form's viscosity table.
std::vector<std::string> report_lines_from(size_t from) {
  const auto& all = rt::buffer(dms::kReportUnit);
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}
// The columns where the blank-separated fields of a line end.
std::vector<size_t> field_ends(const std::string& line) {
  std::vector<size_t> ends;
  for (size_t k = 0; k < line.size(); ++k)
    if (line[k] != ' ' && (k + 1 == line.size() || line[k + 1] == ' ')) ends.push_back(k);
  return ends;
}
// The rows under the heading line holding both texts, `skip` lines below it.
std::vector<std::string> rows_under(const std::vector<std::string>& lines, const char* a, const char* b, size_t skip,
                                    size_t count) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].find(a) != std::string::npos && lines[k].find(b) != std::string::npos &&
        k + skip + count <= lines.size())
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(k + skip),
                                      lines.begin() + static_cast<std::ptrdiff_t>(k + skip + count));
  return {};
}

TEST(HydraulicReport, ValuesLeftOutKeepTheOthersUnderTheirColumns) {
  DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
  DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
  rt::open_buffer(dms::kReportUnit);
  ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 200;
  ZREP_RPT.i(report::RPT_LINES_USED) = 0;
  constexpr Int n = 3;
  const Real m = dms::kRealMissing;
  std::vector<Real> one(n, 1.0), t{350.0, 360.0, 370.0};
  std::vector<Real> fp{0.1, 0.2, m}, marangoni{m, 0.5, 0.5};
  std::vector<Real> liquid_to{m, 1.0, 1.0}, vapour_to{1.0, 1.0, m};
  std::vector<Int> sel{1, 2, 3};
  Int nstg = n, dir = 1, nsel = n;
  Real tsub = m;

  // Short form: stage 3 has the Marangoni index but no flow parameter.
  size_t from = rt::buffer(dms::kReportUnit).size();
  short_report(nstg, dir, nsel, sel.data(), t.data(), one.data(), one.data(), one.data(), one.data(), one.data(),
         vapour_to.data(), one.data(), vapour_to.data(), one.data(), fp.data(), one.data(), one.data(),
         vapour_to.data(), marangoni.data(), one.data(), t.data(), tsub);
  auto hyd = rows_under(report_lines_from(from), "MARANGONI INDEX", "REDUCED F-FACTOR", 2, 3);
  ASSERT_EQ(hyd.size(), 3u);
  // Stage 2: stage, index, FP, QR, F; stage 3: stage, index, QR, F.
  auto full = field_ends(hyd[1]), gap = field_ends(hyd[2]);
  ASSERT_EQ(full.size(), 5u) << hyd[1];
  ASSERT_EQ(gap.size(), 4u) << hyd[2];
  EXPECT_EQ(gap[1], full[1]) << hyd[2];
  EXPECT_EQ(gap[2], full[3]) << "QR out of its column:\n" << hyd[1] << "\n" << hyd[2];
  EXPECT_EQ(gap[3], full[4]);

  // Long form: stage 1 has no liquid to it, stage 3 no vapour to it.
  std::vector<std::vector<Real>> out(21, std::vector<Real>(n));
  std::vector<Real> ot(n), otvt(n), otlt(n), otv(n);
  std::vector<Real> feed(1, 0.0);
  auto o = [&](int k) { return out[static_cast<size_t>(k)].data(); };
  Int nfeed = 0;
  from = rt::buffer(dms::kReportUnit).size();
  HYDRP2(nstg, dir, nsel, sel.data(), t.data(), one.data(), one.data(), one.data(), one.data(), one.data(),
         one.data(), one.data(), one.data(), one.data(), one.data(), liquid_to.data(), one.data(), vapour_to.data(),
         one.data(), liquid_to.data(), one.data(), vapour_to.data(), one.data(), liquid_to.data(), one.data(),
         vapour_to.data(), one.data(), one.data(), fp.data(), one.data(), marangoni.data(), one.data(), feed.data(),
         feed.data(), feed.data(), feed.data(), feed.data(), feed.data(), feed.data(), feed.data(), feed.data(),
         feed.data(), feed.data(), feed.data(), feed.data(), feed.data(), feed.data(), o(0), o(1), o(2), o(3), o(4),
         o(5), o(6), o(7), o(8), o(9), o(10), o(11), o(12), o(13), o(14), o(15), o(16), o(17), o(18), o(19), o(20),
         nfeed, nullptr, nullptr, nullptr, t.data(), ot.data(), otvt.data(), tsub, t.data(), t.data(), otlt.data(),
         otv.data());
  const auto lines = report_lines_from(from);
  auto visc = rows_under(lines, "VISCOSITY", "SURFACE TENSION", 3, 3);
  ASSERT_EQ(visc.size(), 3u);
  // Stage 1: w11, w44, w12, SIGMA; stage 2: all six; stage 3: w11, w43, w44, SIGMA, SIGMATO.
  auto v1 = field_ends(visc[0]), v2 = field_ends(visc[1]), v3 = field_ends(visc[2]);
  ASSERT_EQ(v1.size(), 5u) << visc[0];
  ASSERT_EQ(v2.size(), 7u) << visc[1];
  ASSERT_EQ(v3.size(), 6u) << visc[2];
  EXPECT_EQ(v1[1], v2[1]) << visc[0] << "\n" << visc[1];
  EXPECT_EQ(v3[1], v2[1]) << visc[2] << "\n" << visc[1];
  EXPECT_EQ(v1[2], v2[3]) << visc[0] << "\n" << visc[1];
  EXPECT_EQ(v1[3], v2[4]);
  EXPECT_EQ(v1[4], v2[5]);
  EXPECT_EQ(v3[2], v2[2]);
  EXPECT_EQ(v3[3], v2[3]);
  EXPECT_EQ(v3[4], v2[5]) << visc[2] << "\n" << visc[1];
  EXPECT_EQ(v3[5], v2[6]);
  hyd = rows_under(lines, "MARANGONI INDEX", "REDUCED F-FACTOR", 2, 3);
  ASSERT_EQ(hyd.size(), 3u);
  full = field_ends(hyd[1]), gap = field_ends(hyd[2]);
  ASSERT_EQ(gap.size(), 4u) << hyd[2];
  EXPECT_EQ(gap[2], full[3]) << hyd[1] << "\n" << hyd[2];
}

// A feed's liquid part carrying components outside the column list: what leaves with them and
// what stays for the column add up to the part (flows and fractions), solids go apart from the
// conventional extras with their solid index, and traces below the floor are no part at all.
TEST(HydraulicFeedParts, ComponentsOutsideTheColumnListLeaveWithTheirShare) {
  constexpr Int ncomp = 5, ncc = 2, nctot = 4;
  const Int ids[nctot] = {1, 2, 4, ncomp + 1};
  struct Case {
    const char* what;
    Real x[nctot];
    Real qc, qb, qa;
  };
  const Case cases[] = {
      {"both groups", {0.5, 0.3, 0.15, 0.05}, 1.6, 0.3, 0.1},
      {"conventional extra only", {0.6, 0.3, 0.1, 0.0}, 1.8, 0.2, 0.0},
      {"traces below the floor", {0.7, 0.3, 1e-20, 1e-20}, 2.0, 0.0, 0.0},
  };
  const Real q = 2.0, floor = 1e-15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FeedLiquidGroups g = feed_liquid_groups(ncc, nctot, ids, ncomp, floor, c.x, q);
    EXPECT_NEAR(g.qc, c.qc, 1e-12);
    EXPECT_NEAR(g.qb, c.qb, 1e-12);
    EXPECT_NEAR(g.qa, c.qa, 1e-12);
    EXPECT_NEAR(g.qc + g.qb + g.qa, q, 1e-12);
    EXPECT_EQ(g.idb.size(), c.qb > 0 ? 1u : 0u);
    EXPECT_EQ(g.ida.size(), c.qa > 0 ? 1u : 0u);
    if (c.qb > 0) {
      EXPECT_EQ(g.idb[0], 4);
      EXPECT_NEAR(g.xb[0], 1.0, 1e-12);
    }
    if (c.qa > 0) {
      EXPECT_EQ(g.ida[0], 1);
      EXPECT_NEAR(g.xa[0], 1.0, 1e-12);
    }
  }
}

}  // namespace
}  // namespace kdx
