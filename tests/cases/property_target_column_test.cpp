// Columns whose design specification is a property of a property set: the benzene-toluene
// splitter whose distillate must boil at a given temperature, the reflux ratio varied. Solved with
// the column by the Newton method (simultaneous design specifications) and by the inside-out
// method's middle loop; both meet the target, agree, and the bubble point is worked out again
// here from the converged distillate with Raoult's law and the databank's vapour pressures.
#include <gtest/gtest.h>

#include <cmath>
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

std::string splitter(const std::string& algorithm, const std::string& spec) {
  return R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"

[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }

[PROP-SETS.TB]
PROPERTY = "TBUBBLE"
PHASE = "L"

[PROP-SETS.TD]
PROPERTY = "TDEW"
PHASE = "V"

[COLUMN]
ID = "BT"
NSTAGE = 15
ALGORITHM = ")" + algorithm + R"("
)" + (algorithm == "NEWTON" ? "DSMETH = \"SIMULT\"\n" : "") + R"(CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 8, FEED-CONV = "ABOVE-STAGE" }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 15, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
DP-STAGE = "0.1 psi"

[COLUMN.COL-SPECS]
RR = 2.5
D = "50 kmol/hr"

)" + spec + R"(
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 1.0
UB = 10.0
)";
}

// The distillate (the liquid of stage 1) boils at 353.6 K: a little above pure benzene's 353.2 K.
const char* kDistillateBubblePoint = R"([[COLUMN.SPEC]]
TYPE = "PROP"
VALUE = "353.6 K"
PROP-SET = "TB"
STREAMS = ["DIST"]
)";

// The vapour rising from stage 3 condenses fully at 1.3 K below the bubble point of stage 10's
// liquid: a difference of two stage properties.
const char* kDewBubbleDifference = R"([[COLUMN.SPEC]]
TYPE = "PROP-DIFF"
VALUE = "-21 K"
PROP-SET = "TD"
PROP-SET2 = "TB"
STAGE = 3
BASE-STAGE = 10
)";

struct Column {
  HostRun r;
  Int n = 0, nc = 2;
  std::vector<Real> T, P;
  std::vector<std::vector<Real>> x, y;  // [stage][component]
  Real rr = 0;
};

Column solve(const std::string& algorithm, const char* spec) {
  Column c;
  run_column(toml::parse(splitter(algorithm, spec)), c.r, 1e-9);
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
  const Column nm = solve("NEWTON", kDistillateBubblePoint);
  ASSERT_EQ(nm.r.status, 0) << nm.r.messages;
  EXPECT_NEAR(saturation(nm.x[0], nm.P[0], false), 353.6, 1e-6);
  const Column io = solve("STANDARD", kDistillateBubblePoint);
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
  const Column nm = solve("NEWTON", kDewBubbleDifference);
  ASSERT_EQ(nm.r.status, 0) << nm.r.messages;
  auto difference = [](const Column& c) {
    return saturation(c.y[2], c.P[2], true) - saturation(c.x[9], c.P[9], false);
  };
  EXPECT_NEAR(difference(nm), -21.0, 1e-6);
  const Column io = solve("STANDARD", kDewBubbleDifference);
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  EXPECT_NEAR(difference(io), -21.0, 1e-5);
  for (Int j = 0; j < nm.n; ++j) EXPECT_NEAR(nm.x[size_t(j)][0], io.x[size_t(j)][0], 1e-6) << "stage " << j + 1;
  EXPECT_NEAR(nm.rr, io.rr, 1e-5 * io.rr);
}

}  // namespace
}  // namespace kdx::test
