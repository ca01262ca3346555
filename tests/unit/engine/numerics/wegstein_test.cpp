#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/du/du.h"
#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

using Map = std::function<std::vector<Real>(const std::vector<Real>&)>;

std::vector<Real> diff(const Map& g, const std::vector<Real>& x) {
  std::vector<Real> d = g(x);
  for (size_t i = 0; i < x.size(); ++i) d[i] -= x[i];
  return d;
}

// Iterations of the bounded Wegstein step until the error is below tol (-1: none in limit).
int wegstein(const Map& g, std::vector<Real>& x, Real factor, Real qbound, Real tol = 1e-10) {
  const Int n = static_cast<Int>(x.size());
  std::vector<Real> xo(n), d(n), dold(n);
  Int first = -1;
  for (int it = 1; it <= 200; ++it) {
    d = diff(g, x);
    Real err = 0.0;
    Int accept = 1, iter = it;
    ZMTH_BNDWG1(&iter, &first, &n, x.data(), xo.data(), d.data(), dold.data(), &err, &accept, &factor, &qbound);
    first = 0;
    if (err < tol) return it;
  }
  return -1;
}

}  // namespace

TEST(Bndwg1, AcceleratesSlowLinearAndNonlinearFixedPoints) {
  struct Case { const char* name; Map g; std::vector<Real> x0, root; Real qbound; int max_it; };
  const Case cases[] = {
      // Slope 0.9: substitution needs ~250 iterations; Wegstein with q = -9 allowed is exact.
      {"linear slow", [](const std::vector<Real>& x) { return std::vector<Real>{0.9 * x[0] + 1.0, 0.5 * x[1] + 2.0}; },
       {0.0, 0.0}, {10.0, 4.0}, 10.0, 5},
      // Same with the default bound of 5: still far faster than substitution.
      {"linear bounded", [](const std::vector<Real>& x) { return std::vector<Real>{0.9 * x[0] + 1.0}; },
       {0.0}, {10.0}, 0.0, 30},
      {"cosine", [](const std::vector<Real>& x) { return std::vector<Real>{std::cos(x[0])}; },
       {1.0}, {0.7390851332151607}, 0.0, 80},
      {"mild nonlinear", [](const std::vector<Real>& x) {
         return std::vector<Real>{0.8 * x[0] + 0.02 * x[0] * x[0] + 0.1, 0.3 * x[0] + 0.6 * x[1]}; },
       {0.0, 0.0}, {(0.2 - std::sqrt(0.04 - 0.008)) / 0.04, 0.0}, 0.0, 60},
  };
  for (const auto& c : cases) {
    std::vector<Real> x = c.x0;
    std::vector<Real> root = c.root;
    if (std::string(c.name) == "mild nonlinear") root[1] = 0.75 * root[0];
    const int it = wegstein(c.g, x, 1.0, c.qbound);
    EXPECT_GT(it, 0) << c.name;
    EXPECT_LE(it, c.max_it) << c.name;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], root[i], 1e-8) << c.name;
  }
}

TEST(Bndwg1, FirstStepIsDampedSubstitutionAndUnreliablePointsAreNotUsedForSlopes) {
  const Int n = 1, iter = 1;
  Real x = 0.0, xo = 0.0, d = 4.0, dold = 0.0, err = 0.0, factor = 0.5, qb = 5.0;
  Int first = -1, accept = 1;
  ZMTH_BNDWG1(&iter, &first, &n, &x, &xo, &d, &dold, &err, &accept, &factor, &qb);
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(err, 4.0);
  EXPECT_EQ(accept, 1);
  // An unreliable point: plain damped step, history untouched.
  first = 0;
  accept = 0;
  d = 1.0;
  ZMTH_BNDWG1(&iter, &first, &n, &x, &xo, &d, &dold, &err, &accept, &factor, &qb);
  EXPECT_DOUBLE_EQ(x, 2.5);
  EXPECT_DOUBLE_EQ(xo, 0.0);
  EXPECT_DOUBLE_EQ(dold, 4.0);
  // A non-finite difference leaves the entry and clears the accept word.
  accept = 1;
  d = NAN;
  ZMTH_BNDWG1(&iter, &first, &n, &x, &xo, &d, &dold, &err, &accept, &factor, &qb);
  EXPECT_DOUBLE_EQ(x, 2.5);
  EXPECT_EQ(accept, 0);
}

TEST(Broyex, OneDimensionalLinearResidualIsSolvedOnTheSecondStep) {
  // G(x) = b - 2x: the start moves x by G; the next call sets B = -0.5 and lands on b/2.
  const Int n = 1, yes = -1, no = 0;
  const Real b = 3.0;
  Real x = 0.0, step = 0.0, gold = 0.0, B = 0.0, rms = 0.0, work[2];
  Real g = b - 2.0 * x;
  DU_BROYEX(&yes, &no, &yes, &n, &x, &step, &g, &gold, &B, work, &rms);
  EXPECT_DOUBLE_EQ(x, 3.0);
  EXPECT_DOUBLE_EQ(B, -1.0);
  EXPECT_DOUBLE_EQ(rms, 3.0);
  g = b - 2.0 * x;
  DU_BROYEX(&no, &yes, &yes, &n, &x, &step, &g, &gold, &B, work, &rms);
  EXPECT_NEAR(B, -0.5, 1e-15);
  EXPECT_NEAR(x, 1.5, 1e-15);
}

TEST(Broyex, ConvergesOnCoupledMildlyNonlinearResidual) {
  const Int n = 2, yes = -1, no = 0;
  std::vector<Real> x{0.0, 0.0}, step(2), gold(2), B(4), work(4), g(2);
  auto G = [](const std::vector<Real>& v) {
    return std::vector<Real>{1.0 - v[0] - 0.2 * v[1] - 0.05 * v[0] * v[0], 0.5 - 0.3 * v[0] - v[1]};
  };
  Real rms = 1.0;
  int it = 0;
  for (; it < 50 && rms > 1e-12; ++it) {
    g = G(x);
    const Int start = it == 0 ? yes : no;
    DU_BROYEX(&start, &yes, &yes, &n, x.data(), step.data(), g.data(), gold.data(), B.data(), work.data(), &rms);
  }
  EXPECT_LT(it, 20);
  const std::vector<Real> r = G(x);
  EXPECT_NEAR(r[0], 0.0, 1e-11);
  EXPECT_NEAR(r[1], 0.0, 1e-11);
}

TEST(Broyol, BoundedStepPlusBroydenOnSelectedEntriesSolvesLinearFixedPoint) {
  // x = A x + c with a strongly coupled, slowly converging pair (entries 1 and 3) and one easy
  // entry. Solution by hand: x2 = 2 (from 0.5 x2 + 1); x1, x3 from the 2 x 2 system below.
  auto g = [](const std::vector<Real>& x) {
    return std::vector<Real>{0.6 * x[0] + 0.35 * x[2] + 1.0, 0.5 * x[1] + 1.0, 0.3 * x[0] + 0.65 * x[2] + 0.5};
  };
  // 0.4 x1 - 0.35 x3 = 1, -0.3 x1 + 0.35 x3 = 0.5  ->  0.1 x1 = 1.5.
  const std::vector<Real> root{15.0, 2.0, (0.5 + 0.3 * 15.0) / 0.35};
  const Int n = 3, nsel = 2, near = -1;
  std::vector<Real> x{0, 0, 0}, xo(3), dold(3), h(4), work(4);
  std::vector<Int> flags{1, 0, 1};
  const Real limit = 0.0;
  int it = 1;
  for (; it <= 100; ++it) {
    std::vector<Real> d = diff(g, x);
    Real e = 0.0;
    for (Real v : d) e = std::max(e, std::fabs(v));
    if (e < 1e-10) break;
    const Int count = it;
    const Real q = 0.0;
    DU_BWOL(&count, &n, xo.data(), x.data(), dold.data(), d.data(), flags.data(), &q, &limit);
    DU_BROYOL(&count, &near, &nsel, &n, x.data(), xo.data(), d.data(), dold.data(), h.data(), flags.data(), work.data());
  }
  EXPECT_LT(it, 60);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], root[i], 1e-8);
}

TEST(Bwol, LimitHoldsEachMoveAndFlaggedEntriesAreLeft) {
  const Int n = 3, count = 1;
  std::vector<Real> x{1, 1, 1}, xo(3, -9), d{10, -0.2, 5}, dold(3, -9);
  std::vector<Int> flags{0, 0, 1};
  const Real q = 0.0, limit = 0.5;
  DU_BWOL(&count, &n, xo.data(), x.data(), dold.data(), d.data(), flags.data(), &q, &limit);
  EXPECT_DOUBLE_EQ(x[0], 1.5);
  EXPECT_DOUBLE_EQ(x[1], 0.8);
  EXPECT_DOUBLE_EQ(x[2], 1.0);
  EXPECT_DOUBLE_EQ(xo[0], 1.0);
  EXPECT_DOUBLE_EQ(xo[2], -9.0);
}

// x = 0.75 x + 1 (root 4) from 0 with the driver's step factor 0.7: the first step is 0.7 d; the
// second takes the secant's Wegstein factor w = s/(s - 1) = -3 and lands at x + 0.7 (1 - w) d.
// A step factor outside (0, 1] takes whole steps: substitution to 1, then the root itself.
TEST(Bwol, StepFactorIsAFractionOfTheStepAndLaterStepsFollowTheSecant) {
  const Int n = 1;
  const std::vector<Int> flags{0};
  auto two_steps = [&](Real q) {
    std::vector<Real> x{0.0}, xo(1), dold(1), d(1), after;
    const Real limit = 0.0;
    for (Int count = 1; count <= 2; ++count) {
      d[0] = 0.75 * x[0] + 1.0 - x[0];
      DU_BWOL(&count, &n, xo.data(), x.data(), dold.data(), d.data(), flags.data(), &q, &limit);
      after.push_back(x[0]);
    }
    return after;
  };
  const auto damped = two_steps(0.7);
  EXPECT_DOUBLE_EQ(damped[0], 0.7);
  EXPECT_NEAR(damped[1], 0.7 + 0.7 * 4.0 * (0.75 * 0.7 + 1.0 - 0.7), 1e-12);
  const auto whole = two_steps(0.0);
  EXPECT_DOUBLE_EQ(whole[0], 1.0);
  EXPECT_NEAR(whole[1], 4.0, 1e-12);
}

// A slow fixed point (slope 0.9, its Wegstein factor -9 held at -5) closes in a few dozen steps
// at the step factor 0.7, where 0.7 d alone would take some 350.
TEST(Bwol, BoundedAccelerationConvergesOnASlowFixedPoint) {
  const Int n = 2;
  const std::vector<Int> flags{0, 0};
  std::vector<Real> x{0.0, 10.0}, xo(2), dold(2), d(2);
  const Real q = 0.7, limit = 0.0;
  Int count = 1;
  for (; count <= 200; ++count) {
    d = {0.9 * x[0] + 1.0 - x[0], 0.5 * x[1] + 1.0 - x[1]};
    if (std::fabs(d[0]) + std::fabs(d[1]) < 1e-10) break;
    DU_BWOL(&count, &n, xo.data(), x.data(), dold.data(), d.data(), flags.data(), &q, &limit);
  }
  EXPECT_LT(count, 60);
  EXPECT_NEAR(x[0], 10.0, 1e-8);
  EXPECT_NEAR(x[1], 2.0, 1e-8);
}

TEST(Broyol, FarFromTheSolutionTheBroydenStepIsHeld) {
  // A nearly singular fixed point (slope 0.999): the first Broyden update asks for a step of
  // about 1000 d; with the near-convergence flag clear it is held to ten times max |d|.
  const Int n = 1, nsel = 1, far = 0, near = -1;
  std::vector<Int> flags{1};
  auto run_two = [&](Int flag) {
    std::vector<Real> x{0.0}, xo(1), dold(1), h(1), work(2);
    Real q = 0.0, lim = 0.0;
    for (Int count = 1; count <= 2; ++count) {
      std::vector<Real> d{0.999 * x[0] + 1.0 - x[0]};
      DU_BWOL(&count, &n, xo.data(), x.data(), dold.data(), d.data(), flags.data(), &q, &lim);
      DU_BROYOL(&count, &flag, &nsel, &n, x.data(), xo.data(), d.data(), dold.data(), h.data(), flags.data(), work.data());
    }
    return x[0];
  };
  // Step 1: substitution to x = 1; step 2: d = 0.999, exact Broyden goes to the fixed point 1000.
  EXPECT_NEAR(run_two(near), 1000.0, 1e-6);
  EXPECT_NEAR(run_two(far), 1.0 + 10.0 * 0.999, 1e-9);
}
