// The rate-based benzene-toluene splitter with a partial condenser (liquid and vapour distillates)
// whose temperature is given instead of its distillate vapour fraction: the fraction is then an
// unknown of the rate-based system. At 355.5 K, between the top liquid's bubble point and the top
// vapour's dew point, the column keeps that temperature with both distillates in Raoult
// equilibrium, on the analytic Jacobian as on the difference one. At 356 K, above the dew point
// of any distillate the column can make, the distillate turns all vapour at its dew point and the
// run says so with its own status instead of claiming the temperature.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/props/thermo.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"
#include "tests/support/partial_condenser.h"
#include "tests/support/raoult.h"
#include "tests/support/rate_based.h"
#include "src/shared/block_status.h"

namespace {

using kdx::Int;
using kdx::Real;

// The splitter with the partial condenser at t1 (K), on the analytic or difference Jacobian.
toml::table rb_partial_condenser(Real t1, bool numeric) {
  toml::table t = kdx::test::rate_based_example(KDX_SOURCE_DIR, numeric);
  kdx::test::make_partial_condenser(t, t1);
  return t;
}

struct RbTop {
  Real t = 0, p = 0, l = 0, v = 0, x[2] = {}, y[2] = {};
};
RbTop rb_top(const kdx::test::HostRun& r) {
  const auto s = [&](int w, Int k) { return r.b.realv[size_t(VT_VTIDX1.i(w) + k - 2)]; };
  RbTop o;
  o.t = s(1, 1), o.l = s(5, 1), o.v = s(6, 1);
  o.p = r.b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) - 1)];
  for (Int i = 1; i <= 2; ++i) o.x[i - 1] = s(20, i), o.y[i - 1] = s(21, i);
  return o;
}

TEST(RateBasedPartialCondenser, KeepsItsTemperatureWithBothDistillatesInEquilibrium) {
  kdx::test::HostRun a, n;
  kdx::test::run_column(rb_partial_condenser(355.5, false), a);
  ASSERT_EQ(a.status, 0) << a.messages;
  const RbTop top = rb_top(a);
  EXPECT_NEAR(top.t, 355.5, 1e-6);
  // The condenser is an equilibrium stage: y = K x with Raoult's K at its temperature.
  const auto& m = kdx::props::current();
  for (Int i = 0; i < 2; ++i) EXPECT_NEAR(top.y[i], kdx::test::raoult_k(m, i, top.t, top.p) * top.x[i], 1e-6);
  // Both distillates leave: 50 kmol/h between them, neither of them empty.
  ASSERT_GT(top.v, 0.1 * 50.0 / 3600.0);
  ASSERT_GT(top.l, 0.0);
  kdx::test::run_column(rb_partial_condenser(355.5, true), n);
  ASSERT_EQ(n.status, 0) << n.messages;
  const RbTop diff = rb_top(n);
  EXPECT_NEAR(diff.v, top.v, 1e-6 * top.v);
  EXPECT_NEAR(diff.x[0], top.x[0], 1e-7);
}

TEST(RateBasedPartialCondenser, ATemperatureAboveEveryDewPointIsReportedNotClaimed) {
  kdx::test::HostRun r;
  kdx::test::run_column(rb_partial_condenser(356.0, false), r);
  EXPECT_EQ(r.status, kdx::kCondenserSuperheated) << r.messages;
  EXPECT_NE(r.messages.find("IS GREATER THAN DEW POINT TEMPERATURE"), std::string::npos) << r.messages;
  const RbTop top = rb_top(r);
  // The whole distillate is vapour, at its dew point below the temperature asked for.
  EXPECT_LT(top.t, 356.0 - 0.001);
  const auto& m = kdx::props::current();
  Real sum = 0;
  for (Int i = 0; i < 2; ++i) sum += top.y[i] / kdx::test::raoult_k(m, i, top.t, top.p);
  EXPECT_NEAR(sum, 1.0, 1e-6);
}

}  // namespace
