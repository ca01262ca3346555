// A column run that the engine's time limit or stop request ends, under the inside-out and the
// SUM-RATES drivers: each stops before the outside loop when the limit is too near (-98), after an
// outside iteration when the next one would not finish in the time left (-99), and where it stands
// on a stop request (-9998, the block named to the engine); a limit far enough away changes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kRunLimitsSource = KDX_SOURCE_DIR;

// A clock that moves 30 seconds at every reading.
Real g_now = 0.0;
Real thirty_seconds_a_reading() { return g_now += 30.0; }

// The splitter under each driver that polls the clock between outside iterations.
struct LimitsCase {
  const char* label;
  const char* file;
};

struct Limits : ::testing::TestWithParam<LimitsCase> {
  void TearDown() override {
    kdx::dms::set_clock(nullptr);
    kdx::dms::request_stop(false);
  }
  toml::table table() const { return toml::parse_file((kRunLimitsSource / GetParam().file).string()); }
  // The splitter with the time limit given in its file (0: none).
  kdx::test::HostRun run(Real limit) {
    auto table = this->table();
    if (limit > 0.0) table.insert_or_assign("TIME-LIMIT", limit);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    return r;
  }
};

TEST_P(Limits, TooNearALimitStopsBeforeTheOutsideLoop) {
  const auto r = run(4.0);
  EXPECT_EQ(r.status, kdx::kNoTimeToStart) << r.messages;
  EXPECT_LT(UU_KDXRC1.i(kdx::uurc1::OUTER), 1);  // no outside iteration
  EXPECT_EQ(kdx::uu::last_block_message().text, "TIME-OUT EXPECTED BEFORE FIRST ITERATION");
}

TEST_P(Limits, AnIterationThatWouldOutrunTheLimitIsNotStarted) {
  // Readings at 30 s (after the start) and 60 s (after the first outside iteration): 2 x 30 s is
  // not left of a 100 s limit, so the run stops after one iteration and says it did not converge.
  g_now = 0.0;
  kdx::dms::set_clock(thirty_seconds_a_reading);
  const auto r = run(100.0);
  EXPECT_EQ(r.status, kdx::kNoTimeToContinue) << r.messages;
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::OUTER), 1);
  // The inside-out driver also reports the iterations it ran.
  if (std::string(GetParam().label) == "Standard") {
    EXPECT_NE(r.messages.find("NOT CONVERGED IN   1 OUTSIDE LOOP ITERATIONS"), std::string::npos) << r.messages;
  }
  EXPECT_EQ(kdx::uu::last_block_message().text, "TIME-OUT EXPECTED BEFORE NEXT ITERATION");
}

TEST_P(Limits, AFarLimitChangesNothing) {
  const auto plain = run(0.0);
  ASSERT_EQ(plain.status, 0) << plain.messages;
  const auto limited = run(3600.0);
  ASSERT_EQ(limited.status, 0) << limited.messages;
  for (Int j = 1; j <= plain.nstg(); ++j) EXPECT_EQ(limited.stage(107, j), plain.stage(107, j)) << "stage " << j;
}

TEST_P(Limits, AStopRequestEndsTheRunAndNamesTheBlock) {
  auto table = this->table();
  kdx::test::HostRun r;
  kdx::host::start_engine("", "", false);
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, r.b, t, err) && kdx::host::prepare_feeds(r.b, t, err)) << err.problem;
  ASSERT_EQ(kdx::host::check(r.b), 0);
  kdx::dms::request_stop(true);
  kdx::host::calculate(r.b);
  EXPECT_EQ(r.b.blkctl[4], kdx::kNotBuilt);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::OUTER), 1);
  EXPECT_EQ(DMS_MAXWRK.i(3), r.b.blockid[0].i);
  EXPECT_EQ(DMS_MAXWRK.i(4), r.b.blockid[1].i);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Limits,
                         ::testing::Values(LimitsCase{"Standard", "examples/benzene-toluene.toml"},
                                           LimitsCase{"SumRates", "examples/benzene-toluene-sumrates.toml"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
