// Columns calculated one after another in one process (a sweep, or the test binaries) each start
// from the same state: a column gives the same answer after another column's run as it gives
// first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <toml++/toml.h>

#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;

toml::table isolation_example(const char* name) { return toml::parse_file((kSource / "examples" / name).string()); }

// The lean-oil absorber solved for its propane recovery by SUM-RATES, then at a fixed oil rate by
// the absorber form of the inside-out method: two runs that leave the most behind.
void absorber_runs() {
  kdx::test::HostRun design;
  kdx::test::run_column(isolation_example("absorber-recovery-sumrates.toml"), design);
  ASSERT_EQ(design.status, 0) << design.messages;
  toml::table t = isolation_example("absorber-recovery-sumrates.toml");
  auto& col = *t["COLUMN"].as_table();
  col.erase("SPEC");
  col.erase("VARY");
  col.insert_or_assign("ALGORITHM", "STANDARD");
  col.insert_or_assign("ABSORBER", "YES");
  kdx::test::HostRun fixed;
  kdx::test::run_column(t, fixed);
  ASSERT_EQ(fixed.status, 0) << fixed.messages;
}

struct Answer {
  kdx::Int status = 0;
  std::vector<Real> t;
};

Answer solve(const char* name) {
  kdx::test::HostRun r;
  kdx::test::run_column(isolation_example(name), r);
  Answer a{r.status, {}};
  if (r.status == 0)
    for (kdx::Int j = 1; j <= r.nstg(); ++j) a.t.push_back(r.stage(107, j));
  return a;
}

TEST(RunIsolation, ColumnAfterOtherRunsGivesItsOwnAnswer) {
  for (const char* name : {"stabiliser-decanter.toml", "benzene-toluene-purity.toml"}) {
    SCOPED_TRACE(name);
    const Answer first = solve(name);
    ASSERT_EQ(first.status, 0);
    absorber_runs();
    const Answer again = solve(name);
    ASSERT_EQ(again.status, 0);
    ASSERT_EQ(again.t.size(), first.t.size());
    for (size_t j = 0; j < first.t.size(); ++j) EXPECT_EQ(again.t[j], first.t[j]) << "stage " << j + 1;
  }
}

}  // namespace
