// The packed benzene-toluene splitter (examples/benzene-toluene-rate-based.toml) on its default,
// analytic Jacobian converges, ends with status 0 and is the column the difference Jacobian
// finds: solved to a scaled error of 1e-10, every temperature, flow, composition, interface
// state, transfer quantity and flux agrees, and so do the duties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/rate_based.h"

namespace {

using kdx::Int;
using kdx::Real;

const std::filesystem::path kRbJacSource = KDX_SOURCE_DIR;

// The example solved tightly, on the difference Jacobian when asked.
toml::table rbjac_table(bool numeric) { return kdx::test::rate_based_example(kRbJacSource, numeric); }

std::vector<Real> rbjac_profiles(const kdx::test::HostRun& r) { return kdx::test::rate_based_profiles(r); }

TEST(RateBasedAnalyticJacobian, ConvergesToTheColumnOfTheDifferenceJacobian) {
  kdx::test::HostRun numeric, analytic;
  kdx::test::run_column(rbjac_table(true), numeric);
  const std::vector<Real> n = rbjac_profiles(numeric);
  kdx::test::run_column(rbjac_table(false), analytic);
  const std::vector<Real> a = rbjac_profiles(analytic);
  EXPECT_EQ(numeric.status, 0) << numeric.messages;
  EXPECT_EQ(analytic.status, 0) << analytic.messages;
  ASSERT_EQ(a.size(), n.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], n[k], 1e-8 * std::max(1.0, std::fabs(n[k]))) << k;
}

// The column with a design specification, a distillate of 95 mol % benzene with the reflux ratio
// free: the specification row and its manipulated reflux ratio solved on the analytic Jacobian
// give the difference Jacobian's column and reflux ratio.
TEST(RateBasedAnalyticJacobian, DesignSpecificationFindsTheColumnOfTheDifferenceJacobian) {
  const auto with_spec = [](bool numeric) { return kdx::test::rate_based_purity_example(kRbJacSource, numeric); };
  kdx::test::HostRun numeric, analytic;
  kdx::test::run_column(with_spec(true), numeric);
  const std::vector<Real> n = rbjac_profiles(numeric);
  const Real rrn = numeric.b.realv[size_t(KDXR_RDINDX.i(64) - 1)];
  kdx::test::run_column(with_spec(false), analytic);
  const std::vector<Real> a = rbjac_profiles(analytic);
  const Real rra = analytic.b.realv[size_t(KDXR_RDINDX.i(64) - 1)];
  EXPECT_EQ(numeric.status, 0) << numeric.messages;
  EXPECT_EQ(analytic.status, 0) << analytic.messages;
  EXPECT_GT(rra, 2.5);
  EXPECT_NEAR(rra, rrn, 1e-8 * rrn);
  ASSERT_EQ(a.size(), n.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], n[k], 1e-8 * std::max(1.0, std::fabs(n[k]))) << k;
}

}  // namespace
