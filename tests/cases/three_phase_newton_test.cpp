// The water-butanol column of the three-phase examples under 3P-NEWTON. Its set-up reaches the
// Newton driver with the stage feeds the Newton systems start from; the driver splits each
// stage's liquid, fits the local models there and goes on through its start sub-solves into the
// Newton solve. Until the column converges the run ends with a failure status, never 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/sizing/records.h"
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
  EXPECT_EQ(r.messages.find("RD3VAR"), std::string::npos) << r.messages;
  // The start's energy and component balances are square systems that solve: the column's
  // specifications are in them.
  EXPECT_EQ(r.messages.find("EMBAL CALCULATIONS FAILURE"), std::string::npos) << r.messages;
  EXPECT_EQ(r.messages.find("CMBAL CALCULATIONS FAILURE"), std::string::npos) << r.messages;
  const Int ns = r.nstg();
  const Real* rwork = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1));
  ASSERT_GE(KDXR_RDWORK.i(18), 1);
  ASSERT_GE(KDXR_RDWORK.i(19), 1);
  const auto flag = [&](int w, Int j) { return (r.b.intv[size_t(KDXR_RDINDX.i(w) + j - 2)] & 1) != 0; };
  // The split found two liquids on some stages (their equilibrium at the fit is the local-model
  // tests'; the compositions the run ends with are the Newton solve's).
  Int two = 0;
  for (Int j = 1; j <= ns; ++j) {
    EXPECT_TRUE(flag(81, j)) << "stage " << j << " has vapour";
    two += flag(79, j) && flag(80, j) ? 1 : 0;
  }
  EXPECT_GE(two, 1);
  EXPECT_LT(r.status, 0) << r.messages;
  // The stage feed totals: the whole feed, 100 kmol/hr, on stage 5 and nothing elsewhere.
  ASSERT_GE(KDXR_RDREAC.i(1), 1);
  const Real* total = rwork + KDXR_RDREAC.i(1) - 1;
  for (Int j = 1; j <= r.nstg(); ++j)
    EXPECT_NEAR(total[j - 1], j == 5 ? 100.0 / 3600.0 : 0.0, 1e-12) << "stage " << j;
  EXPECT_NEAR(KDXR_RD3X2.r(15), 100.0 / 3600.0, 1e-12);
}

}  // namespace

namespace {

constexpr int kThreePhaseNewtonT = 107;  // INTV word of the temperature profile's REALV position

// The Newton path's column is the three-phase inside-out path's column: every stage temperature
// within 1e-4 K, whatever the run's end says of its results.
TEST(ThreePhaseNewton, TheWaterButanolStagesHaveTheInsideOutTemperatures) {
  auto table = toml::parse_file((kThreePhaseNewtonSource / "examples" / "water-butanol.toml").string());
  kdx::test::HostRun io;
  kdx::test::run_column(table, io);
  ASSERT_EQ(io.status, 0) << io.messages;
  std::vector<Real> t;
  for (Int j = 1; j <= io.nstg(); ++j) t.push_back(io.stage(kThreePhaseNewtonT, j));
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NEWTON");
  kdx::test::HostRun nt;
  kdx::test::run_column(table, nt);
  ASSERT_EQ(nt.nstg(), io.nstg());
  for (Int j = 1; j <= nt.nstg(); ++j)
    EXPECT_NEAR(nt.stage(kThreePhaseNewtonT, j), t[size_t(j - 1)], 1e-4) << "stage " << j << "\n" << nt.messages;
}

}  // namespace
