// Columns whose design specification is a property of a property set: the benzene-toluene
// splitter whose distillate must boil at a given temperature (or whose stage temperatures or
// product molecular weights must stand in a given relation), the reflux ratio varied. Solved with
// the column by the Newton method (simultaneous design specifications) and by the inside-out
// method's middle loop; both meet the target, agree, and the bubble point is worked out again
// here from the converged distillate with Raoult's law and the databank's vapour pressures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "engine/props/thermo.h"
#include "tests/support/host_run.h"

namespace kdx::test {
namespace {

constexpr int kTemperatures = 107;  // position of the REALV stage temperature profile
constexpr int kPressures = 108;     // position of the REALV stage pressure profile
constexpr int kVaryFinal = 2241;    // position of the REALV list of the variables' final values

const std::filesystem::path kExample =
    std::filesystem::path(KDX_SOURCE_DIR) / "examples/benzene-toluene-bubble-point.toml";

// The example's splitter run by `algorithm` (NEWTON with its targets solved with the column) with
// the targets and property sets of `spec` in place of its own.
toml::table splitter(const std::string& algorithm, const std::string& spec) {
  toml::table t = toml::parse_file(kExample.string());
  const toml::table extra = toml::parse(spec);
  toml::table* column = t["COLUMN"].as_table();
  column->insert_or_assign("ALGORITHM", algorithm);
  if (algorithm != "NEWTON") column->erase("DSMETH");
  column->insert_or_assign("SPEC", *extra["COLUMN"]["SPEC"].as_array());
  if (const toml::table* sets = extra["PROP-SETS"].as_table())
    for (auto&& [name, set] : *sets) t["PROP-SETS"].as_table()->insert_or_assign(name, set);
  return t;
}

// The distillate (the liquid of stage 1) boils at 353.6 K: a little above pure benzene's 353.2 K.
const char* kDistillateBubblePoint = R"([[COLUMN.SPEC]]
TYPE = "PROP"
VALUE = "353.6 K"
PROP-SET = "TB"
STREAMS = ["DIST"]
)";

// The vapour leaving stage 3 has its dew point 21 K below the bubble point of stage 10's liquid:
// a difference of two stage properties.
const char* kDewBubbleDifference = R"([PROP-SETS.TD]
PROPERTY = "TDEW"
PHASE = "V"

[[COLUMN.SPEC]]
TYPE = "PROP-DIFF"
VALUE = "-21 K"
PROP-SET = "TD"
PROP-SET2 = "TB"
STAGE = 3
BASE-STAGE = 10
)";

// The bottoms' molecular weight is 1.17 times the distillate's: a ratio of two product properties.
const char* kMolecularWeightRatio = R"([PROP-SETS.MWL]
PROPERTY = "MW"
PHASE = "L"

[[COLUMN.SPEC]]
TYPE = "PROP-RATIO"
VALUE = 1.17
PROP-SET = "MWL"
PROP-SET2 = "MWL"
STREAMS = ["BTMS"]
BASE-STREAMS = ["DIST"]
)";

struct PropertyTargetColumn {
  HostRun r;
  Int n = 0, nc = 2;
  std::vector<Real> T, P;
  std::vector<std::vector<Real>> x, y;  // [stage][component]
  Real rr = 0;
};

// The tolerance goes in as a user gives it, so that the set-up derives the column-equations
// tolerance from it: set after the check, it would leave the Newton solve at the default's 1e-7,
// which allows the distillate's bubble point some 2e-5 K off its target.
PropertyTargetColumn solve(const std::string& algorithm, const char* spec) {
  PropertyTargetColumn c;
  toml::table t = splitter(algorithm, spec);
  t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-9);
  run_column(t, c.r);
  if (c.r.status != 0) return c;
  c.n = c.r.nstg();
  for (Int j = 1; j <= c.n; ++j) {
    c.T.push_back(c.r.stage(kTemperatures, j)), c.P.push_back(c.r.stage(kPressures, j));
    c.x.push_back({c.r.comp(intv::X_PROFILE, 1, j), c.r.comp(intv::X_PROFILE, 2, j)});
    c.y.push_back({c.r.comp(intv::X_PROFILE + 3, 1, j), c.r.comp(intv::X_PROFILE + 3, 2, j)});
  }
  c.rr = c.r.b.realv[size_t(c.r.I(kVaryFinal) - 1)];
  return c;
}

// The temperature at which sum z_i psat_i(T) / P (bubble) or sum z_i P / psat_i(T) (dew) is 1,
// by bisection on the databank's vapour pressures.
Real saturation(const std::vector<Real>& z, Real p, bool dew) {
  const props::Mixture& m = props::current();
  auto f = [&](Real t) {
    Real s = 0;
    for (size_t i = 0; i < z.size(); ++i) s += dew ? z[i] * p / m.psat(int(i), t) : z[i] * m.psat(int(i), t) / p;
    return dew ? 1.0 - s : s - 1.0;
  };
  Real lo = 250.0, hi = 500.0;
  for (int k = 0; k < 200; ++k) {
    const Real mid = 0.5 * (lo + hi);
    (f(mid) > 0.0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// NEWTON with the target solved with the column and STANDARD with its middle loop reach the same
// column, whose distillate boils at the target by Raoult's law.
TEST(PropertyTargetColumn, DistillateBubblePointMetByNewtonAndByTheInsideOutMethod) {
  const PropertyTargetColumn nm = solve("NEWTON", kDistillateBubblePoint);
  ASSERT_EQ(nm.r.status, 0) << nm.r.messages;
  EXPECT_NEAR(saturation(nm.x[0], nm.P[0], false), 353.6, 1e-6);
  const PropertyTargetColumn io = solve("STANDARD", kDistillateBubblePoint);
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  EXPECT_NEAR(saturation(io.x[0], io.P[0], false), 353.6, 1e-5);
  ASSERT_EQ(nm.n, io.n);
  for (Int j = 0; j < nm.n; ++j) {
    EXPECT_NEAR(nm.x[size_t(j)][0], io.x[size_t(j)][0], 1e-6) << "stage " << j + 1;
    EXPECT_NEAR(nm.T[size_t(j)], io.T[size_t(j)], 1e-4) << "stage " << j + 1;
  }
  EXPECT_NEAR(nm.rr, io.rr, 1e-5 * io.rr);
  // A purer distillate than the plain column's (reflux ratio 2.5) needs more reflux.
  EXPECT_GT(nm.rr, 2.5);
}

// A difference of two stage properties: the dew point of stage 3's vapour less the bubble point
// of stage 10's liquid, both worked out again from the converged stages.
TEST(PropertyTargetColumn, DewBubbleDifferenceMetByNewtonAndByTheInsideOutMethod) {
  const PropertyTargetColumn nm = solve("NEWTON", kDewBubbleDifference);
  ASSERT_EQ(nm.r.status, 0) << nm.r.messages;
  auto difference = [](const PropertyTargetColumn& c) {
    return saturation(c.y[2], c.P[2], true) - saturation(c.x[9], c.P[9], false);
  };
  // The last Newton step moves the stages by less than the tolerance after the target row was
  // evaluated: met to a few 1e-7 K, as the inside-out method's to 1e-5 K.
  EXPECT_NEAR(difference(nm), -21.0, 1e-5);
  const PropertyTargetColumn io = solve("STANDARD", kDewBubbleDifference);
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  EXPECT_NEAR(difference(io), -21.0, 1e-5);
  for (Int j = 0; j < nm.n; ++j) EXPECT_NEAR(nm.x[size_t(j)][0], io.x[size_t(j)][0], 1e-6) << "stage " << j + 1;
  EXPECT_NEAR(nm.rr, io.rr, 1e-5 * io.rr);
}

// The example file with the bubble-point target converges at the default tolerance and meets it
// there (the Newton method's own tolerance on the scaled row).
TEST(PropertyTargetColumn, ExampleFileMeetsItsBubblePoint) {
  HostRun r;
  run_column(toml::parse_file(kExample.string()), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::vector<Real> xd = {r.comp(intv::X_PROFILE, 1, 1), r.comp(intv::X_PROFILE, 2, 1)};
  EXPECT_NEAR(saturation(xd, r.stage(kPressures, 1), false), 353.6, 1e-4);
}

// At an outside-loop tolerance of 1e-8 the Newton iteration must drive the property row far down:
// the bubble point it differentiates is found well below that (not to where the flash search
// happened to stop), so the solve ends converged, on the target by Raoult's law to 1e-6 K.
TEST(PropertyTargetColumn, ExampleFileConvergesAtATightTolerance) {
  HostRun r;
  toml::table t = toml::parse_file(kExample.string());
  t["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-8);
  run_column(t, r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const std::vector<Real> xd = {r.comp(intv::X_PROFILE, 1, 1), r.comp(intv::X_PROFILE, 2, 1)};
  EXPECT_NEAR(saturation(xd, r.stage(kPressures, 1), false), 353.6, 1e-6);
}

// A ratio of two product properties: the molecular weights of the two liquid products, worked out
// again from their compositions and the databank's molecular weights.
TEST(PropertyTargetColumn, ProductMolecularWeightRatioMetByNewtonAndByTheInsideOutMethod) {
  const PropertyTargetColumn nm = solve("NEWTON", kMolecularWeightRatio);
  ASSERT_EQ(nm.r.status, 0) << nm.r.messages;
  const props::Mixture& m = props::current();
  auto ratio = [&](const PropertyTargetColumn& c) {
    auto mw = [&](const std::vector<Real>& x) { return x[0] * m.mw(0) + x[1] * m.mw(1); };
    return mw(c.x[size_t(c.n - 1)]) / mw(c.x[0]);
  };
  EXPECT_NEAR(ratio(nm), 1.17, 1e-8);
  const PropertyTargetColumn io = solve("STANDARD", kMolecularWeightRatio);
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  EXPECT_NEAR(ratio(io), 1.17, 1e-7);
  for (Int j = 0; j < nm.n; ++j) EXPECT_NEAR(nm.x[size_t(j)][0], io.x[size_t(j)][0], 1e-6) << "stage " << j + 1;
  EXPECT_NEAR(nm.rr, io.rr, 1e-5 * io.rr);
}

}  // namespace
}  // namespace kdx::test
