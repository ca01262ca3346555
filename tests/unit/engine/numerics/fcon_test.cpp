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

TEST(Fcon, KeptModelIsUsedOnRestartAndNonFiniteResidualRestarts) {
  Fcon s;
  s.b = 0.5;  // dx/dy kept from an earlier search
  Real x = 0.0;
  s.call(x, 2.0 * (x - 1.0));
  EXPECT_NEAR(x, 1.0, 1e-14);
  s.call(x, NAN);
  EXPECT_LE(s.count, 0);
  EXPECT_NEAR(x, 0.0, 1e-14);  // back to the last good point
  EXPECT_EQ(s.b, 0.0);
}
