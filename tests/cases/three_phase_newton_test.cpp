// The water-butanol column of the three-phase examples under 3P-NEWTON. Its set-up reaches the
// Newton driver with the stage feeds the Newton systems start from; the driver then stops at the
// first step it cannot run yet and says so, with a failure status (never a crash, never 0).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kThreePhaseNewtonSource = KDX_SOURCE_DIR;

TEST(ThreePhaseNewton, TheWaterButanolColumnReachesTheDriverWithItsStageFeeds) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  // The first failure is the status the run ends with; no Newton solve follows it.
  EXPECT_EQ(r.status, -9998) << r.messages;
  EXPECT_NE(r.messages.find("RD3VAR"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("RD3SLV"), std::string::npos) << r.messages;
  // The stage feed totals: the whole feed, 100 kmol/hr, on stage 5 and nothing elsewhere.
  const Real* rwork = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1));
  ASSERT_GE(KDXR_RDREAC.i(1), 1);
  const Real* total = rwork + KDXR_RDREAC.i(1) - 1;
  for (Int j = 1; j <= r.nstg(); ++j)
    EXPECT_NEAR(total[j - 1], j == 5 ? 100.0 / 3600.0 : 0.0, 1e-12) << "stage " << j;
  EXPECT_NEAR(KDXR_RD3X2.r(15), 100.0 / 3600.0, 1e-12);
}

}  // namespace
