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

}  // namespace
}  // namespace kdx
