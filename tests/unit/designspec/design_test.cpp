// The middle loop on columns stood in for by known functions of the manipulated variables: it
// must find the root of a linear system by finite differences, the root of a log-form purity by
// the secant method, take back a finite-difference step that raised the error, stop at a bound
// that holds the optimum (reporting fewer free variables), and give up after too many failed
// solves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

using Column = std::function<std::vector<Real>(const std::vector<Real>&)>;

// The driver's side of the loop: solve the stand-in column at the current values, evaluate, call
// the middle loop, until it converges or stops.
struct MiddleLoop {
  Int nv, ns, nxin = 2;
  std::vector<Real> x, lo, up, dxp, f, dfp, xin, x0, dx, dxmax, dxpmax, dxlow, dxupp, dsbdx, gvec, hmat, dxindx,
      dfdx, f0, xin0;
  std::vector<Word> pert;
  Int mlstat = 1, calls = 0;
  Real rms = 0.0;

  MiddleLoop(Int nvar, Int nspec) : nv(nvar), ns(nspec) {
    const size_t v = static_cast<size_t>(nv), s = static_cast<size_t>(ns), r = static_cast<size_t>(nxin);
    for (auto* a : {&x, &lo, &up, &dxp, &x0, &dx, &dxmax, &dxpmax, &dxlow, &dxupp, &dsbdx, &gvec}) a->assign(v, 0.0);
    for (auto* a : {&f, &dfp, &f0}) a->assign(s, 1.0);
    xin.assign(r, 1.0);
    xin0.assign(r, 1.0);
    hmat.assign(v * v, 0.0);
    dxindx.assign(r * v, 0.0);
    dfdx.assign(s * v, 0.0);
    pert.assign(v, Word{});
    dxp.assign(v, DMS_RGLOB.r(dmsw::RMISS));
  }

  // One cycle of passes; false when the pass limit runs out first.
  bool cycle(const Column& column, Int mlcycle, bool first, Real olerr = 0.0, int limit = 60,
             const std::function<bool(int)>& fails = nullptr) {
    Word init{};
    set_flag(init, first);
    for (Int it = 1; it <= limit; ++it) {
      const bool failed = fails && fails(static_cast<int>(calls));
      if (!failed) {
        f = column(x);
        rms = 0.0;
        for (Real e : f) rms += e * e;
        rms = std::sqrt(rms / static_cast<Real>(ns));
        for (size_t r = 0; r < xin.size(); ++r) xin[r] = 1.0 + 0.1 * x[0];  // an inside variable that follows x
      }
      const Int fail = failed ? 1 : 0, nxi = nxin;
      const Real dstol = 1e-9;
      DESIGN(fail, init, it, mlstat, mlcycle, olerr, rms, nxi, nv, ns, x.data(), lo.data(), up.data(), dxp.data(),
             f.data(), dfp.data(), xin.data(), pert.data(), x0.data(), dx.data(), dxmax.data(), dxpmax.data(),
             dxlow.data(), dxupp.data(), dsbdx.data(), gvec.data(), hmat.data(), dxindx.data(), dfdx.data(),
             f0.data(), xin0.data(), dstol);
      set_flag(init, false);
      ++calls;
      if (mlstat <= 0) return true;
    }
    return false;
  }
};

class MiddleLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 16);
    test::reset_records();
    UU_KDXRC7.r(1) = 1e-4;  // outside-loop tolerance
    UU_KDXRC7.r(21) = 1.0;
    UU_KDXRC7.r(22) = 0.1;
    UU_KDXRC2.i(7) = 0;   // finite differences
    UU_KDXRC2.i(11) = 20;
    UU_KDXRC2.i(15) = 30;  // steps in a cycle
    UU_KDXRC2.i(39) = 5;   // extra iterations while the norm is above its tolerance
    KDXR_KDXRC6.r(kdxrc6::SBSAVE) = 1.0;
  }
};

TEST_F(MiddleLoopTest, LinearSystemIsSolvedByFiniteDifferences) {
  MiddleLoop m(2, 2);
  m.x = {1.0, 1.0};
  m.lo = {-10.0, -10.0};
  m.up = {10.0, 10.0};
  m.dxmax = {5.0, 5.0};
  // F = M (x - x*), x* = (2, -1).
  const Column col = [](const std::vector<Real>& x) {
    const Real a = x[0] - 2.0, b = x[1] + 1.0;
    return std::vector<Real>{3.0 * a + 1.0 * b, -1.0 * a + 2.0 * b};
  };
  ASSERT_TRUE(m.cycle(col, 1, true));
  EXPECT_EQ(m.mlstat, 0);
  EXPECT_NEAR(m.x[0], 2.0, 1e-8);
  EXPECT_NEAR(m.x[1], -1.0, 1e-8);
  EXPECT_FALSE(KDXR_KDXRC9.on(14));  // two variables: no secant mode
  EXPECT_EQ(KDXR_KDXRC9.i(18), 2);   // both free
  // The Jacobian the loop built is the column's own.
  EXPECT_NEAR(m.dfdx[0], 3.0, 1e-9);
  EXPECT_NEAR(m.dfdx[1], -1.0, 1e-9);
  EXPECT_NEAR(m.dfdx[2], 1.0, 1e-9);
  EXPECT_NEAR(m.dfdx[3], 2.0, 1e-9);
  // The inside variable was predicted along its sensitivity (0.1 per unit of x1).
  EXPECT_NEAR(m.dxindx[0], 0.1, 1e-9);
}

TEST_F(MiddleLoopTest, PurityInLogFormIsMetBySecantSteps) {
  MiddleLoop m(1, 1);
  m.x = {1.0};
  m.lo = {0.1};
  m.up = {20.0};
  m.dxmax = {4.0};
  // A purity that rises with the reflux ratio r: q = r / (r + 1), target 0.8 (r = 4).
  const Column col = [](const std::vector<Real>& x) {
    return std::vector<Real>{std::log(x[0] / (x[0] + 1.0) / 0.8)};
  };
  bool done = false;
  for (Int c = 1; c <= 6 && !done; ++c) {
    ASSERT_TRUE(m.cycle(col, c, c == 1));
    done = std::abs(col(m.x)[0]) < 1e-9;
  }
  EXPECT_TRUE(KDXR_KDXRC9.on(14));  // one variable: secant mode
  EXPECT_NEAR(m.x[0], 4.0, 1e-7);
}

// A purity-like target, flat on the high side of its root (slope 0.1 and falling) and steep below
// it (slope 1), beside a target that ties the second variable to the first. From x1 = 3 the
// Jacobian of the base point asks for a step far past the root; held to the maximum step it lands
// at 0.5, where the error is six times the base point's. Finite differences keep that Jacobian
// for the whole cycle: kept, the landing point would send the next step straight back to 3, and
// every cycle would repeat the pair. Taken back to a fifth, the steps walk down to the root.
TEST_F(MiddleLoopTest, FiniteDifferenceStepThatRaisesTheErrorIsTakenBack) {
  MiddleLoop m(2, 2);
  m.x = {3.0, 1.0};
  m.lo = {0.0, -10.0};
  m.up = {10.0, 10.0};
  m.dxmax = {2.5, 2.5};
  const Column col = [](const std::vector<Real>& x) {
    const Real a = x[0] - 1.0;
    return std::vector<Real>{a > 0.0 ? 0.1 * (1.0 - std::exp(-a)) : a, x[1] - x[0]};
  };
  bool done = false;
  for (Int c = 1; c <= 6 && !done; ++c) {
    ASSERT_TRUE(m.cycle(col, c, c == 1));
    EXPECT_FALSE(KDXR_KDXRC9.on(14));  // two variables: finite differences
    done = std::abs(col(m.x)[0]) < 1e-9 && std::abs(col(m.x)[1]) < 1e-9;
  }
  EXPECT_TRUE(done);
  EXPECT_NEAR(m.x[0], 1.0, 1e-8);
  EXPECT_NEAR(m.x[1], 1.0, 1e-8);
}

TEST_F(MiddleLoopTest, BoundThatHoldsTheOptimumEndsTheLoopWithFewerFreeVariables) {
  MiddleLoop m(1, 1);
  m.x = {1.0};
  m.lo = {0.0};
  m.up = {3.0};
  m.dxmax = {10.0};
  const Column col = [](const std::vector<Real>& x) { return std::vector<Real>{x[0] - 5.0}; };
  ASSERT_TRUE(m.cycle(col, 1, true));
  EXPECT_EQ(m.mlstat, 0);
  EXPECT_NEAR(m.x[0], 3.0, 1e-12);
  EXPECT_LT(KDXR_KDXRC9.i(18), 1);
  EXPECT_GT(m.rms, 1.0);  // the specification is not met
}

TEST_F(MiddleLoopTest, TwentyOneFailedSolvesStopTheLoop) {
  MiddleLoop m(1, 1);
  m.x = {1.0};
  m.lo = {0.0};
  m.up = {10.0};
  m.dxmax = {1.0};
  const Column col = [](const std::vector<Real>& x) { return std::vector<Real>{x[0] - 2.0}; };
  // The base point solves; every move after it fails.
  ASSERT_TRUE(m.cycle(col, 1, true, 0.0, 60, [](int call) { return call >= 1; }));
  EXPECT_EQ(m.mlstat, -1);
  EXPECT_EQ(KDXR_KDXRC9.i(17), 21);
  // Each failed perturbation was cut to a fifth: the value stays near its base.
  EXPECT_NEAR(m.x[0], 1.0, 1e-6);
}

// Solves that fail before the loop has accepted any point as base, on the Newton path and the
// inside-out path (which also predicts the inside variables): the drivers hand the loop its base
// arrays zeroed, and a retreat from there set every variable to zero (a varied feed to no flow).
// The variables and the inside variables stay where they were, and once a solve succeeds the loop
// finds the root as if the failures had not been.
TEST_F(MiddleLoopTest, SolvesThatFailBeforeAnyBasePointLeaveTheVariablesWhereTheyAre) {
  for (const bool newton : {true, false}) {
    SCOPED_TRACE(newton ? "Newton path" : "inside-out path");
    SetUp();
    KDXR_RDREA1.set(words::LNEWTN, newton);
    MiddleLoop m(2, 2);
    m.x = {1.0, 1.0};
    m.lo = {-10.0, -10.0};
    m.up = {10.0, 10.0};
    m.dxmax = {5.0, 5.0};
    m.xin = {1.3, 1.7};
    const Column col = [](const std::vector<Real>& x) {
      const Real a = x[0] - 2.0, b = x[1] + 1.0;
      return std::vector<Real>{3.0 * a + 1.0 * b, -1.0 * a + 2.0 * b};
    };
    // The first solve and the one after it fail (the second call no longer initialises).
    EXPECT_FALSE(m.cycle(col, 1, true, 0.0, 2, [](int call) { return call < 2; }));
    EXPECT_EQ(m.x, (std::vector<Real>{1.0, 1.0}));
    EXPECT_EQ(m.xin, (std::vector<Real>{1.3, 1.7}));
    EXPECT_EQ(KDXR_KDXRC6.r(kdxrc6::SBSAVE), 1.0);
    EXPECT_EQ(KDXR_KDXRC9.i(17), 2);  // both count as failures
    EXPECT_EQ(m.mlstat, 1);
    ASSERT_TRUE(m.cycle(col, 1, false));
    EXPECT_EQ(m.mlstat, 0);
    EXPECT_NEAR(m.x[0], 2.0, 1e-8);
    EXPECT_NEAR(m.x[1], -1.0, 1e-8);
  }
}

TEST_F(MiddleLoopTest, PerturbationSizesStartFromTheMaximumStep) {
  MiddleLoop m(3, 3);
  m.x = {1.0, 1.0, 1.0};
  m.lo = {0.0, 0.0, 0.0};
  m.up = {9.0, 9.0, 9.0};
  m.dxmax = {2.0, 4.0, 8.0};
  m.dxp = {DMS_RGLOB.r(dmsw::RMISS), 1e-20, 0.3};  // not given, below the floor, given
  const Column col = [](const std::vector<Real>& x) { return x; };
  m.cycle(col, 1, true, 0.0, 1);
  EXPECT_EQ(m.dxpmax, (std::vector<Real>{1.0, 2.0, 4.0}));
  EXPECT_NEAR(m.dxp[1], 0.4, 1e-15);
  EXPECT_NEAR(m.dxp[2], 0.3, 1e-15);
  // The first variable is under perturbation with its new size.
  EXPECT_EQ(KDXR_KDXRC9.i(11), 1);
  EXPECT_NEAR(m.x[0], 1.0 + 0.2, 1e-15);
}

TEST_F(MiddleLoopTest, SecantUpdateAfterAMoveOfZeroLengthKeepsTheJacobian) {
  MiddleLoop m(1, 1);
  m.x = m.x0 = {3.0};
  m.lo = {0.0};
  m.up = {3.0};
  m.dxmax = {1.0};
  m.dxp = {0.1};
  m.dfdx = {2.0};
  m.dx = {0.0};
  auto& r9 = KDXR_KDXRC9;
  r9.set(14, true);  // secant mode
  r9.i(12) = 1;      // one step taken in this cycle
  r9.r(2) = 0.0;     // of zero length
  r9.r(8) = 1e10;
  r9.r(7) = 1.0;
  r9.i(18) = 1;
  Word init{};
  Int stat = 1, two = 2, one = 1, nx = m.nxin, nv = 1, ns = 1, ok = 0;
  Real e = 0.0, rms = 0.5, tol = 1e-9;
  m.f = {0.5};
  DESIGN(ok, init, two, stat, one, e, rms, nx, nv, ns, m.x.data(), m.lo.data(), m.up.data(), m.dxp.data(),
         m.f.data(), m.dfp.data(), m.xin.data(), m.pert.data(), m.x0.data(), m.dx.data(), m.dxmax.data(),
         m.dxpmax.data(), m.dxlow.data(), m.dxupp.data(), m.dsbdx.data(), m.gvec.data(), m.hmat.data(),
         m.dxindx.data(), m.dfdx.data(), m.f0.data(), m.xin0.data(), tol);
  EXPECT_EQ(m.dfdx[0], 2.0);
  EXPECT_TRUE(std::isfinite(m.x[0]));
}

TEST_F(MiddleLoopTest, StepFactorShrinksToAFloorWhileTheContinuationSolverStruggles) {
  MiddleLoop m(1, 1);
  m.x = {1.0};
  m.lo = {0.0};
  m.up = {10.0};
  m.dxmax = {1.0};
  const Column col = [](const std::vector<Real>& x) { return std::vector<Real>{x[0] - 2.0}; };
  m.cycle(col, 1, true, 0.0, 1);
  KDXR_KDXRC9.i(16) = 1000;  // far above the continuation limit of 20 - 5
  m.cycle(col, 1, false, 0.0, 30);
  EXPECT_GT(KDXR_KDXRC9.r(7), 0.0);
  EXPECT_GE(KDXR_KDXRC9.r(7), 1e-3);
}

TEST_F(MiddleLoopTest, TraceLevelsAddTheJacobianThenTheInsidePredictionThenItsSensitivities) {
  const Column col = [](const std::vector<Real>& x) { return std::vector<Real>{x[0] - 2.0, x[1] + 1.0}; };
  int steps = 0;
  auto count_lines = [&](Int level) {
    ZMTH_KDXRC3.i(19) = level;
    MiddleLoop m(2, 2);
    m.x = {1.0, 1.0};
    m.lo = {-10.0, -10.0};
    m.up = {10.0, 10.0};
    m.dxmax = {5.0, 5.0};
    const Int unit = DMS_GLOBAL.i(dmsw::HISTORY);
    rt::open_buffer(unit);
    m.cycle(col, 1, true);  // base point, perturbations, steps to convergence
    steps = static_cast<int>(KDXR_KDXRC9.i(12));
    int design = 0, profile = 0, matrix = 0;
    for (const auto& line : rt::buffer(unit)) {
      if (line.rfind(" DESIGN", 0) != 0) continue;
      if (line.find(" PROFILE ") != std::string::npos) ++profile;
      else if (line.find(" MATRIX ") != std::string::npos) ++matrix;
      else ++design;
    }
    rt::close(unit);
    return std::array<int, 3>{design, profile, matrix};
  };
  const auto l5 = count_lines(5), l6 = count_lines(6), l7 = count_lines(7), l8 = count_lines(8);
  ASSERT_GE(steps, 1);
  EXPECT_EQ(l5, (std::array<int, 3>{2 * steps, 0, 0}));  // X0 and F0 of each base point before a step
  EXPECT_GT(l6[0], l5[0]);                                      // perturbations, Jacobian rows, DXP, DX
  EXPECT_EQ(l6[1] + l6[2], 0);
  EXPECT_EQ(l7, (std::array<int, 3>{l6[0], 2 * steps, 0}));      // each step's inside prediction: XIN0, XIN
  EXPECT_EQ(l8, (std::array<int, 3>{l6[0], 2 * steps, steps}));  // and its sensitivities
}

}  // namespace
}  // namespace kdx
