// The outside loop of the inside-out algorithms sent down the three-phase Newton path turns to
// Broyden's update once its error falls below the threshold (DAMPING = "MILD": 0.1): the
// benzene-toluene pumparound column under STANDARD (one liquid: the refitted simple models) and
// the benzene drying column under 3-PHASE with the Newton inner method (two liquids: the stage
// temperatures and compositions). Each converges in fewer outside iterations than with the bounded step alone (the
// threshold set to 0), to the same column, with its balances and equilibrium held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "engine/uu/uu.h"
#include "tests/support/host_run.h"
#include "tests/support/streams.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kBroydenSource = KDX_SOURCE_DIR;
constexpr int kBroydenT = 107;         // INTV word of the stage temperatures' REALV position
constexpr int kBroydenThreshold = 24;  // REALV word of the outside error that starts the update

struct NewtonPathBroydenCase {
  const char* label;
  const char* file;
  const char* algorithm;
  bool newton_inner;  // IL-METHOD = "NEWTON": what sends a three-phase column down this path
};

void PrintTo(const NewtonPathBroydenCase& c, std::ostream* os) { *os << c.label; }

struct NewtonPathBroydenRun {
  Int status = 0, outer = 0;
  bool audited = false;
  Int failed_relation = -1;
  std::vector<Real> t;
  Real worst_balance = 0.0;  // the largest relative component imbalance of the column's streams
};

NewtonPathBroydenRun run_case(const NewtonPathBroydenCase& c, bool broyden) {
  auto table = toml::parse_file((kBroydenSource / "examples" / c.file).string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", c.algorithm);
  col.insert_or_assign("DAMPING", "MILD");
  if (c.newton_inner) col.insert_or_assign("IL-METHOD", "NEWTON");
  // The tolerance as a user gives it: the input check derives the Newton solve's final
  // tolerance from it.
  col.insert_or_assign("TOL-OL", 1e-6);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 0.0, [&](const kdx::test::HostRun&) {
    if (!broyden) r.b.realv[kBroydenThreshold - 1] = 0.0;
  });
  NewtonPathBroydenRun out;
  out.status = r.status;
  out.outer = UU_KDXRC1.i(kdx::uurc1::OUTER);
  out.audited = UU_KDXAUD.on(kdx::uuaud::AUDITED);
  out.failed_relation = UU_KDXAUD.i(kdx::uuaud::RELATION);
  for (Int j = 1; j <= r.nstg(); ++j) out.t.push_back(r.stage(kBroydenT, j));
  std::vector<Real> in(size_t(r.b.ncomp), 0.0), net(size_t(r.b.ncomp), 0.0);
  for (size_t k = 0; k + size_t(r.b.nqin) < r.b.inlets.size(); ++k) {
    const auto s = kdx::test::read_stream(r.b.inlets[k], r.b.ncomp);
    for (size_t i = 0; i < in.size(); ++i) in[i] += s.comp[i], net[i] += s.comp[i];
  }
  for (size_t k = 0; k + size_t(r.b.nqout) < r.b.outlets.size(); ++k) {
    const auto s = kdx::test::read_stream(r.b.outlets[k], r.b.ncomp);
    for (size_t i = 0; i < net.size(); ++i) net[i] -= s.comp[i];
  }
  Real total = 0.0;
  for (Real f : in) total += f;
  for (Real d : net) out.worst_balance = std::max(out.worst_balance, std::abs(d) / total);
  return out;
}

class NewtonPathBroyden : public ::testing::TestWithParam<NewtonPathBroydenCase> {};

TEST_P(NewtonPathBroyden, ConvergesSoonerToTheSameColumn) {
  const NewtonPathBroydenCase& c = GetParam();
  const NewtonPathBroydenRun bounded = run_case(c, false);
  const NewtonPathBroydenRun broyden = run_case(c, true);
  ASSERT_EQ(bounded.status, 0);
  ASSERT_EQ(broyden.status, 0);
  EXPECT_LT(broyden.outer, bounded.outer);
  EXPECT_TRUE(broyden.audited);
  EXPECT_EQ(broyden.failed_relation, 0);
  EXPECT_LT(broyden.worst_balance, 1e-9);
  ASSERT_EQ(broyden.t.size(), bounded.t.size());
  for (size_t j = 0; j < broyden.t.size(); ++j) EXPECT_NEAR(broyden.t[j], bounded.t[j], 1e-3) << "stage " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, NewtonPathBroyden,
    ::testing::Values(NewtonPathBroydenCase{"OneLiquid", "benzene-toluene-pumparound.toml", "STANDARD", false},
                      NewtonPathBroydenCase{"TwoLiquids", "benzene-drying.toml", "3-PHASE", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
