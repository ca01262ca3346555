// Columns calculated one after another in one process (a sweep, or the test binaries) each start
// from the same state: a column gives the same answer after another column's run as it gives
// first.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;

toml::table isolation_example(const char* name) { return toml::parse_file((kSource / "examples" / name).string()); }

// The lean-oil absorber solved for its propane recovery by SUM-RATES, then at a fixed oil rate by
// the absorber form of the inside-out method, then a pumparound column: runs that leave the most
// behind.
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
  // A pumparound column goes through the three-phase Newton path, which leaves scale words and
  // phase flags of its own; it need not converge to leave them.
  kdx::test::HostRun pumparound;
  kdx::test::run_column(isolation_example("benzene-toluene-pumparound.toml"), pumparound);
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
  const char* names[] = {"butane-isomerisation-equilibrium.toml", "stabiliser-decanter.toml",
                         "benzene-toluene-purity.toml"};
  std::vector<Answer> first;
  for (const char* name : names) first.push_back(solve(name));
  absorber_runs();
  for (size_t k = 0; k < std::size(names); ++k) {
    SCOPED_TRACE(names[k]);
    ASSERT_EQ(first[k].status, 0);
    const Answer again = solve(names[k]);
    ASSERT_EQ(again.status, 0);
    ASSERT_EQ(again.t.size(), first[k].t.size());
    for (size_t j = 0; j < first[k].t.size(); ++j) EXPECT_EQ(again.t[j], first[k].t[j]) << "stage " << j + 1;
  }
}

}  // namespace
