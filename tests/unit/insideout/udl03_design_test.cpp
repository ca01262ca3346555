// The inside-out driver's middle loop on a Raoult column: it finds the reflux ratio that gives a
// distillate purity, with the column balances closed, and the same column solved at that reflux
// ratio without a specification gives the same purity; a purity out of reach inside the reflux
// bounds ends with the variable at its bound and the status that says so.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx {
namespace {

using iotest::ColumnSpec;
using iotest::DesignLists;
using iotest::DriverColumn;

ColumnSpec binary() {
  ColumnSpec s;
  s.comps = {"BENZENE", "TOLUENE"};
  s.z = {0.5, 0.5};
  return s;
}

// Mole fraction of benzene in the top-stage liquid (the liquid distillate), varying the reflux
// ratio between its bounds.
DesignLists purity_by_reflux(Real target, Real lo, Real up) {
  DesignLists g;
  g.nspec = g.nvary = 1;
  g.type = {1};
  g.basis = {2};
  g.phase = {0};
  g.stage = {1};
  g.comp = {1, 1, 0};
  g.prod.assign(4, 0);
  g.bref.assign(9, 0);
  g.prop.assign(16, 0);
  g.bphs = {0};
  g.sactive = {1};
  g.value = {target};
  g.scale = {1.0};
  g.weight = {1.0};
  g.fval = {0.0};
  g.calc = {0.0};
  g.dfp = {(target > 0.95 ? 0.1 * (1.0 - target) : 0.005) / target};
  g.vrtype = {6};
  g.vrindx = {DMS_GLOBAL.i(dmsw::IMISS)};
  g.vactive = {1};
  g.lower = {lo};
  g.upper = {up};
  g.dxmax = {0.1 * (up - lo)};
  g.vrvalue = {2.0};
  g.tolerance = 1e-7;
  return g;
}

void middle_loop_options() {
  UU_KDXRC2.i(7) = 0;
  UU_KDXRC2.i(11) = 20;
  UU_KDXRC2.i(15) = 20;
  UU_KDXRC2.i(39) = 2;
  UU_KDXRC7.r(4) = 0.0;  // design steps from the first outside iteration on
  UU_KDXRC7.r(21) = 1.0;
  UU_KDXRC7.r(22) = 0.1;
}

TEST(MiddleLoop, RefluxRatioIsFoundForADistillatePurity) {
  DriverColumn c;
  std::string err;
  ASSERT_TRUE(c.build(binary(), err)) << err;
  DesignLists g = purity_by_reflux(0.95, 0.5, 10.0);
  c.set_design(g);
  middle_loop_options();
  ASSERT_EQ(c.solve(), 0) << c.transcript();
  const Real rr = g.vrvalue[0];
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), rr);
  EXPECT_GT(rr, 0.5);
  EXPECT_LT(rr, 10.0);
  // The specification is met to its tolerance and the evaluator saw the same value.
  EXPECT_NEAR(std::log(c.xm(1, 1) / 0.95), 0.0, 1e-7);
  EXPECT_NEAR(g.calc[0], c.xm(1, 1), 1e-12);
  // The column balances close with the specified distillate rate.
  const auto& s = c.spec();
  const Real b = s.feed - s.d;
  for (Int i = 1; i <= 2; ++i)
    EXPECT_NEAR(s.d * c.xm(i, 1) + b * c.xm(i, s.nstg), s.feed * s.z[static_cast<size_t>(i - 1)], 1e-8 * s.feed);
  EXPECT_NEAR(c.l[0], rr * s.d, 1e-9 * s.d);
  // The same column at that reflux ratio, without a specification, has that purity.
  DriverColumn fixed;
  ColumnSpec fs = binary();
  fs.rr = rr;
  ASSERT_TRUE(fixed.build(fs, err)) << err;
  ASSERT_EQ(fixed.solve(), 0) << fixed.transcript();
  EXPECT_NEAR(fixed.xm(1, 1), 0.95, 2e-7);
}

TEST(MiddleLoop, PurityOutOfReachEndsWithTheVariableAtItsBound) {
  DriverColumn c;
  std::string err;
  ASSERT_TRUE(c.build(binary(), err)) << err;
  DesignLists g = purity_by_reflux(0.999, 0.5, 1.8);
  c.set_design(g);
  middle_loop_options();
  EXPECT_EQ(c.solve(), -9) << c.transcript();
  EXPECT_NEAR(g.vrvalue[0], 1.8, 1e-15);
  EXPECT_LT(c.xm(1, 1), 0.999);
  const std::string t = c.transcript();
  EXPECT_NE(t.find("DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED"), std::string::npos) << t;
  // The history names the variable with its final value and bounds.
  EXPECT_NE(t.find("RESULTS FOR MANIPULATED VARIABLES:"), std::string::npos) << t;
  EXPECT_NE(t.find("         1          1.8000"), std::string::npos) << t;
}

// Inside loops too short to settle after a move: every design step fails its pass and is
// retried shorter. The middle loop gives up on its own exits only, and the outside loop runs to
// its limit and ends with its own status, not an early design-specification one.
TEST(MiddleLoop, FailingPassesDoNotEndTheRunEarly) {
  DriverColumn c;
  std::string err;
  ASSERT_TRUE(c.build(binary(), err)) << err;
  DesignLists g = purity_by_reflux(0.95, 0.5, 10.0);
  c.set_design(g);
  middle_loop_options();
  UU_KDXRC2.i(uurc2::MAXOL) = 6;
  UU_KDXRC2.i(uurc2::MAXIL) = 3;
  UU_KDXRC2.i(15) = 1;
  EXPECT_EQ(c.solve(), -100) << c.transcript();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), 6);
}

}  // namespace
}  // namespace kdx
