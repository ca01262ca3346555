// The short hydraulic-parameter report on pages too short for a table heading: every stage row
// is still printed, once, and the report ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

TEST(HydraulicReport, ShortPagesStillPrintEveryStageOnce) {
  DMS_RGLOB.r(1) = dms::kRealMissing;
  DMS_FLES.i(14) = dms::kReportUnit;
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
    HYDRPT(nstg, dir, nsel, sel.data(), t.data(), v.data(), v.data(), v.data(), v.data(), v.data(), v.data(),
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
  DMS_RGLOB.r(1) = dms::kRealMissing;
  DMS_FLES.i(14) = dms::kReportUnit;
  rt::open_buffer(dms::kReportUnit);
  ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 60;
  ZREP_RPT.i(report::RPT_LINES_USED) = 0;
  Real v = 1.0, t = 300.0, miss = dms::kRealMissing, tsub = dms::kRealMissing;
  Int nstg = 1, dir = 1, nsel = 1, sel = 1;
  const size_t from = rt::buffer(dms::kReportUnit).size();
  HYDRPT(nstg, dir, nsel, &sel, &t, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &miss, &v, &t, tsub);
  const auto& all = rt::buffer(dms::kReportUnit);
  Int rows = 0;
  for (size_t k = from; k < all.size(); ++k) {
    EXPECT_EQ(all[k].find("MARANGONI"), std::string::npos) << all[k];
    if (all[k].rfind("    1 ", 0) == 0) ++rows;
  }
  EXPECT_EQ(rows, 4);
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
