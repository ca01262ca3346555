#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Fcon {
  Int count = 0;
  Real b = 0, c = 0, w[11] = {};
  Real step = 0.1;
  void call(Real& x, Real y) {
    ZMTH_FCON(&count, &x, &y, &b, &c, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7],
              &w[8], &w[9], &w[10], &step);
  }
};

// Runs the loop as the column's callers do: evaluate, test |y| and the model's distance
// estimate |(2 c y + b) y|, call again. Returns the number of evaluations (-1: no convergence).
int solve(const std::function<Real(Real)>& f, Real& x, Real step, Real tol = 1e-12, int limit = 200) {
  Fcon s;
  s.step = step;
  for (int it = 1; it <= limit; ++it) {
    const Real y = f(x);
    if (std::fabs(y) < tol && s.count > 0 && std::fabs((2 * s.c * y + s.b) * y) < tol) return it;
    if (y == 0.0) return it;
    s.call(x, y);
    if (s.count <= 0) return -1;
  }
  return -1;
}

}  // namespace

TEST(Fcon, FindsRootsOfSmoothAndAwkwardFunctions) {
  struct Case { const char* name; std::function<Real(Real)> f; Real x0, step, root; int max_evals; };
  const Case cases[] = {
      {"cubic", [](Real x) { return x * x * x - 2.0; }, 1.0, 0.1, std::cbrt(2.0), 12},
      {"exp", [](Real x) { return std::exp(x) - 10.0; }, 0.0, 0.1, std::log(10.0), 20},
      {"decreasing", [](Real x) { return 3.0 - x; }, 0.0, 0.1, 3.0, 6},
      {"flat then linear", [](Real x) { return x < 2.0 ? -1.0 : x - 3.0; }, 0.0, 0.1, 3.0, 40},
      {"tanh plateau", [](Real x) { return std::tanh(4.0 * (x - 1.0)); }, -2.0, 0.1, 1.0, 60},
      {"steep atan", [](Real x) { return std::atan(50.0 * (x - 0.3)); }, 0.0, 0.1, 0.3, 60},
      {"double-sided kink", [](Real x) { return x < 0.5 ? 4.0 * (x - 0.5) : 0.25 * (x - 0.5); }, 2.0, 0.1, 0.5, 40},
  };
  for (const auto& c : cases) {
    Real x = c.x0;
    const int n = solve(c.f, x, c.step);
    EXPECT_GT(n, 0) << c.name;
    EXPECT_LE(n, c.max_evals) << c.name;
    EXPECT_NEAR(x, c.root, 1e-9) << c.name;
  }
}

TEST(Fcon, ReportsTheInverseSlopeOfALinearFunction) {
  Fcon s;
  Real x = 0.0;
  s.call(x, 2.0 * (x - 1.0));
  EXPECT_EQ(s.count, 1);
  EXPECT_NEAR(x, 0.1, 1e-15);  // probe against the residual (y < 0: move up)
  s.call(x, 2.0 * (x - 1.0));
  EXPECT_EQ(s.count, 2);
  EXPECT_NEAR(s.b, 0.5, 1e-14);  // dx/dy
  EXPECT_NEAR(s.c, 0.0, 1e-14);
  EXPECT_NEAR(x, 1.0, 1e-14);
}

TEST(Fcon, KeptModelIsUsedOnRestartWithinTheProbeLength) {
  // y = 2 (x - 1) at x = 0; the kept model dx/dy = 0.5 points at x = 1.
  struct Case { Real step, x_expected; };
  const Case cases[] = {{2.0, 1.0}, {-2.0, 1.0}, {0.1, 0.1}, {0.25, 0.25}};
  for (const auto& k : cases) {
    Fcon s;
    s.step = k.step;
    s.b = 0.5;
    Real x = 0.0;
    s.call(x, 2.0 * (x - 1.0));
    EXPECT_NEAR(x, k.x_expected, 1e-14) << k.step;
    EXPECT_EQ(s.b, 0.5) << k.step;  // the kept model is handed back unchanged
    EXPECT_EQ(s.count, 1);
  }
}

TEST(Fcon, NonFiniteResidualRestartsFromTheLastGoodPoint) {
  Fcon s;
  s.step = 2.0;
  s.b = 0.5;
  Real x = 0.0;
  s.call(x, 2.0 * (x - 1.0));
  EXPECT_NEAR(x, 1.0, 1e-14);
  s.call(x, NAN);
  EXPECT_LE(s.count, 0);
  EXPECT_NEAR(x, 0.0, 1e-14);  // back to the last good point
  EXPECT_EQ(s.b, 0.0);
}

// A search that reaches a forced bisection while its residual is already at round-off, then a
// restart from the model it handed back (as the column's component balance does on its next
// pass). A slope -dx/y fitted there would be ~1e13 and throw the restarted iterate far away.
TEST(Fcon, ModelFromRoundOffResidualIsNotHandedToARestart) {
  // The steep arctangent keeps the model steps creeping towards one bracket end, so the fifth
  // model step inside the bracket is a forced bisection.
  const auto f = [](Real x) { return std::atan(50.0 * (x - 0.3)); };
  const Real slope_inv = 1.0 / 50.0;  // dx/dy at the root
  Fcon s;
  s.step = 0.1;
  Real x = 0.0;
  int guard = 0;
  while (!(s.w[8] == 3.0 && s.w[10] >= 4.0) && ++guard < 100) s.call(x, f(x));
  ASSERT_LT(guard, 100) << "no forced bisection reached";

  // The residual here is reported at round-off of the search's largest one (|atan| ~ 1.5).
  const Real xb = x;
  const Real y_round = 1e-17;
  s.call(x, y_round);
  EXPECT_NE(x, xb);  // the bisection itself is still taken: the bracket keeps shrinking
  ASSERT_TRUE(std::isfinite(s.b) && std::isfinite(s.c));
  EXPECT_LT(std::fabs(s.b), 100.0 * slope_inv);  // a sound model, not -dx/y
  // The callers' distance estimate says the point is at the root.
  EXPECT_LT(std::fabs((2.0 * s.c * y_round + s.b) * y_round), 1e-15);

  // Restart: the next search starts a good way off the root, with the kept model.
  for (const Real x0 : {0.25, 0.4, 1.0}) {
    Fcon r = s;
    r.count = 0;
    Real xr = x0;
    r.call(xr, f(x0));
    EXPECT_LE(std::fabs(xr - x0), r.step * (1 + 1e-12)) << x0;
    EXPECT_TRUE(std::isfinite(r.b) && std::isfinite(r.c)) << x0;
    EXPECT_TRUE((xr - x0) * f(x0) < 0.0) << x0;  // towards the root
    // and the restarted search converges
    int n = 0;
    while (++n < 60) {
      const Real y = f(xr);
      if (std::fabs(y) < 1e-12 && std::fabs((2 * r.c * y + r.b) * y) < 1e-12) break;
      r.call(xr, y);
      ASSERT_GT(r.count, 0);
      ASSERT_TRUE(std::isfinite(r.b) && std::fabs(r.b) < 1e3) << x0;
    }
    EXPECT_LT(n, 60) << x0;
    EXPECT_NEAR(xr, 0.3, 1e-10) << x0;
  }
}

// Before the fix the first step of a restart was the kept model's step, however large.
TEST(Fcon, RestartFromAHugeKeptSlopeStaysWithinTheProbe) {
  Fcon s;
  s.step = 0.05;
  s.b = 1e15;  // as fitted to a residual of 1e-16 after a step of 0.1
  s.c = 0.0;
  Real x = 2.0;
  s.call(x, 0.7);
  EXPECT_NEAR(x, 2.0 - 0.05, 1e-15);
  EXPECT_TRUE(std::isfinite(s.b));
}

// Residuals that are at round-off from the start carry no slope: the secant through two of them
// is not used and no model is fitted to them.
TEST(Fcon, RoundOffResidualsAfterTheBracketDoNotGiveASlope) {
  Fcon s;
  s.step = 0.1;
  Real x = 0.0;
  s.call(x, -1.0);   // probe up
  s.call(x, 1.0);    // bracket [0, 0.1], secant to 0.05
  EXPECT_NEAR(x, 0.05, 1e-15);
  const Real b_sound = s.b;
  EXPECT_NEAR(b_sound, 0.05, 1e-15);
  s.call(x, 2e-17);  // at round-off: the secant through (0.1, 1) is still sound
  s.call(x, -3e-17); // two round-off residuals: their secant would be meaningless
  EXPECT_TRUE(std::isfinite(s.b));
  EXPECT_LT(std::fabs(s.b), 1.0);
  EXPECT_GT(x, 0.0);
  EXPECT_LT(x, 0.1);  // still inside the bracket
}

TEST(Fcon, RootAtABracketEndIsFound) {
  // The root sits exactly on a point the search visits (the probe), and on the end of a
  // bracket that model steps approach from one side only.
  struct Case { const char* name; std::function<Real(Real)> f; Real x0, step, root; };
  const Case cases[] = {
      {"root on the probe", [](Real x) { return x - 0.5; }, 0.0, 0.5, 0.5},
      {"one-sided convex", [](Real x) { return std::exp(3.0 * x) - 1.0; }, -1.0, 0.5, 0.0},
      {"flat at the root", [](Real x) { return (x - 1.0) * (x - 1.0) * (x - 1.0); }, 0.0, 0.3, 1.0},
  };
  for (const auto& c : cases) {
    Real x = c.x0;
    const int n = solve(c.f, x, c.step, 1e-12, 200);
    EXPECT_GT(n, 0) << c.name;
    // A triple root is only located to the cube root of the residual tolerance.
    EXPECT_NEAR(x, c.root, c.name[0] == 'f' ? 2e-4 : 1e-9) << c.name;
  }
}
