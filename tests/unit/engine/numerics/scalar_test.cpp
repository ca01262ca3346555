/*
 * Exercises the scalar numerics routines. The root finder and the step search are driven by
 * reverse communication: the test evaluates its function at x, passes the value in, and gets back
 * either another x to evaluate (positive state or mode) or an ending (zero for success, negative
 * for failure). The two helpers hold that loop and count evaluations, so the tests can bound the
 * cost as well as check the answer. The spline, norm and matrix routines are plain calls, checked
 * against values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct RootResult { Int state; Real x; int evals; };

// If the limit runs out, state is still positive on return, so a caller expecting 0 or a negative
// code fails rather than taking an unfinished x as the root.
RootResult rootfm(const std::function<Real(Real)>& f, Real x, std::vector<Real> params, int limit = 60) {
  Int state = 1;
  int evals = 0;
  while (evals < limit) {
    const Real fx = f(x);
    ++evals;
    ZMTH_ROOTFM(&state, &x, &fx, params.data());
    if (state <= 0) break;
  }
  return {state, x, evals};
}

}  // namespace

class Rootfm : public ::testing::Test {
 protected:
  // The search is spread over many calls, so it has to start from a clean state in each test; a
  // test running several searches resets again between them.
  void SetUp() override { kdx::numerics::reset_rootfm(); }
};

TEST_F(Rootfm, FindsRootsInsideAndAtTheEndsOfTheInterval) {
  struct Case { const char* name; std::function<Real(Real)> f; Real x0, lo, hi, root; int max_evals; };
  const Case cases[] = {
      {"cubic", [](Real x) { return x * x * x - x - 1.0; }, 0.0, -11.513, 11.513, 1.3247179572447460, 25},
      {"exp as for SB", [](Real x) { return std::exp(x) - 5.0; }, 0.0, -11.513, 11.513, std::log(5.0), 20},
      {"decreasing", [](Real x) { return 1.0 - 0.5 * x; }, 0.0, -11.513, 11.513, 2.0, 20},
      {"root at upper bound", [](Real x) { return x - 2.0; }, 0.0, -2.0, 2.0, 2.0, 10},
      {"root at lower bound", [](Real x) { return x + 2.0; }, 0.0, -2.0, 2.0, -2.0, 10},
      {"flat then rising", [](Real x) { return x < 1.0 ? -1.0 : x - 2.0; }, 0.0, -10.0, 10.0, 2.0, 30},
      {"steep", [](Real x) { return std::atan(100.0 * (x - 0.7)); }, 0.0, -5.0, 5.0, 0.7, 40},
  };
  for (const auto& c : cases) {
    kdx::numerics::reset_rootfm();
    const RootResult r = rootfm(c.f, c.x0, {c.lo, c.hi, 1e-9, 1e-10, 0.5, 0.0});
    EXPECT_EQ(r.state, 0) << c.name;
    EXPECT_NEAR(r.x, c.root, 1e-8) << c.name;
    EXPECT_LE(r.evals, c.max_evals) << c.name;
  }
}

// x^2 + 1 is at least 1, so no bracket exists. The bounds are checked before each evaluation, and
// evals stays below 50 only if the routine itself ended the loop.
TEST_F(Rootfm, ReportsNoSignChangeAndNeverLeavesTheBounds) {
  Real lo = -3.0, hi = 3.0;
  Int state = 1;
  Real x = 0.5;
  int evals = 0;
  for (; evals < 50; ++evals) {
    EXPECT_GE(x, lo);
    EXPECT_LE(x, hi);
    const Real fx = x * x + 1.0;
    std::vector<Real> p{lo, hi, 1e-9, 1e-10, 0.5, 0.0};
    ZMTH_ROOTFM(&state, &x, &fx, p.data());
    if (state <= 0) break;
  }
  EXPECT_EQ(state, -1);
  EXPECT_LT(evals, 50);
}

TEST_F(Rootfm, ReturnedPointIsTheOneLastEvaluated) {
  Int state = 1;
  Real x = 0.0, last = 0.0;
  std::vector<Real> p{-11.513, 11.513, 1e-5, 1e-5, 0.5, 0.0};
  for (int i = 0; i < 30; ++i) {
    // Saved before the call, which may overwrite x. The exact comparison below then proves that
    // the ending did not move x past the last evaluation.
    last = x;
    const Real fx = std::tanh(x - 3.0);
    ZMTH_ROOTFM(&state, &x, &fx, p.data());
    if (state <= 0) break;
  }
  EXPECT_EQ(state, 0);
  EXPECT_EQ(x, last);
  EXPECT_NEAR(x, 3.0, 1e-4);
}

namespace {
struct SearchRun { Int mode; Real x; int evals; std::vector<Int> modes; };
// The value at x0 is computed before the first call and is not counted in evals. Mode 0 both
// starts a search and reports success, so it is tested only after a call. Here a is the first
// trial and b the far end of the range.
SearchRun search(const std::function<Real(Real)>& f, Real x0, Real a, Real b, Real opt = 0.0) {
  std::vector<Real> work(7, 0.0);
  work[6] = opt;
  Int mode = 0;
  Real x = x0, fx = f(x0);
  const Real tx = 0.01, tf = 1e-6;
  SearchRun r{0, 0, 0, {}};
  for (int i = 0; i < 100; ++i) {
    ZMTH_SEARCH(&mode, &x, &fx, &tx, &tf, &a, &b, work.data());
    r.modes.push_back(mode);
    if (mode <= 0) break;
    fx = f(x);
    ++r.evals;
  }
  r.mode = mode;
  r.x = x;
  return r;
}
}  // namespace

TEST(Search, MinimisesAlongTheStepWithBacktrackingOrExpansion) {
  struct Case { const char* name; std::function<Real(Real)> f; Real a, b, xmin; };
  const Case cases[] = {
      {"minimum before the first trial", [](Real r) { return (r - 0.3) * (r - 0.3) + 1.0; }, 1.0, 2.0, 0.3},
      {"minimum beyond the first trial", [](Real r) { return (r - 1.7) * (r - 1.7); }, 1.0, 2.0, 1.7},
      {"minimum at b", [](Real r) { return -r; }, 1.0, 2.0, 2.0},
      {"skewed", [](Real r) { return std::exp(3.0 * r) - 6.0 * r; }, 1.0, 2.0, std::log(2.0) / 3.0},
  };
  for (const auto& c : cases) {
    const SearchRun r = search(c.f, 0.0, c.a, c.b);
    EXPECT_EQ(r.mode, 0) << c.name;
    EXPECT_NEAR(r.x, c.xmin, 0.03) << c.name;
    EXPECT_LT(r.evals, 40) << c.name;
  }
}

TEST(Search, BacktracksByHalvingAndFailsWhenNothingIsBetter) {
  // A worse first trial is followed by trials at 1/2, 1/4, ... of the step, each in mode 1.
  const SearchRun r = search([](Real rho) { return rho < 0.2 ? 1.0 - rho : 5.0; }, 0.0, 1.0, 2.0);
  ASSERT_GE(r.modes.size(), 3u);
  EXPECT_EQ(r.modes[0], 1);
  EXPECT_EQ(r.modes[1], 1);
  EXPECT_EQ(r.mode, 0);
  EXPECT_GT(r.x, 0.0);
  EXPECT_LT(r.x, 0.2);
  const SearchRun flat = search([](Real) { return 1.0; }, 0.0, 1.0, 2.0);
  EXPECT_EQ(flat.mode, -2);
  EXPECT_EQ(flat.x, 0.0);
  // Starting at b leaves no range to search, which has its own code, apart from the -2 of a search
  // that found nothing better.
  const SearchRun empty = search([](Real) { return 1.0; }, 2.0, 1.0, 2.0);
  EXPECT_EQ(empty.mode, -1);
}

TEST(Search, OptionWordSetsTheResolutionOfAStageSearch) {
  // Feed-stage style: x in stage units between 5 and 25, resolution 0.05 stage.
  const SearchRun r = search([](Real s) { return std::fabs(s - 12.4); }, 5.0, 8.0, 25.0, 0.05);
  EXPECT_EQ(r.mode, 0);
  EXPECT_NEAR(r.x, 12.4, 0.2);
}

TEST(Spline, NaturalSplineHasKnownValuesAndReproducesLines) {
  const Int k = 3, opt = 2;
  const Real y[] = {0.0, 1.0, 0.0}, x[] = {0.0, 1.0, 2.0};
  Real m[3];
  ZMTH_SPLINE(&k, y, x, m, &opt);
  EXPECT_DOUBLE_EQ(m[0], 0.0);
  // With unit spacing and zero end curvatures, (2/3) m1 = -1 - 1, so m1 = -3. At 0.5 the chord
  // gives 0.5 and the curvature adds 3/16: 0.6875.
  EXPECT_NEAR(m[1], -3.0, 1e-14);
  EXPECT_DOUBLE_EQ(m[2], 0.0);
  Int hint = 0;
  Real v = 0.0, t = 0.5;
  // The tables go in as x, y here but as y, x in ZMTH_SPLINE; swapping them would still compile.
  ZMTH_SPLFN2(&k, &t, x, y, m, &v, &hint);
  EXPECT_NEAR(v, 0.6875, 1e-14);
  t = 1.0;
  ZMTH_SPLFN2(&k, &t, x, y, m, &v, &hint);
  EXPECT_NEAR(v, 1.0, 1e-14);

  const Int k5 = 5;
  const Real xs[] = {1.0, 2.0, 4.0, 7.0, 8.0};
  Real ys[5], ms[5];
  for (int i = 0; i < 5; ++i) ys[i] = 3.0 - 0.5 * xs[i];
  ZMTH_SPLINE(&k5, ys, xs, ms, &opt);
  hint = 0;
  for (Real s = 1.0; s <= 8.0; s += 0.5) {
    ZMTH_SPLFN2(&k5, &s, xs, ys, ms, &v, &hint);
    EXPECT_NEAR(v, 3.0 - 0.5 * s, 1e-13) << s;
  }
}

TEST(Norms, WeightedAverageAndOverflowSafeTwoNorm) {
  const Int n = 3, zero = 0, two = 2;
  const Real x[] = {0.2, 0.3, 0.5}, w[] = {18.015, 44.01, 16.043};
  Real r = 0.0;
  ZMTH_WTAVG(&n, x, w, &r);
  EXPECT_NEAR(r, 0.2 * 18.015 + 0.3 * 44.01 + 0.5 * 16.043, 1e-12);
  const Real v[] = {3.0, 4.0, 0.0};
  EXPECT_DOUBLE_EQ(ZMTH_JQ2NRM(&n, &zero, v), 5.0);
  // The squares would overflow at 1e400, and those of tiny would underflow to zero. The second
  // argument 2 takes entries 0 and 2, skipping the sevens.
  const Real big[] = {1e200, 7.0, 1e200, 7.0};
  EXPECT_NEAR(ZMTH_JQ2NRM(&two, &two, big) / 1e200, std::sqrt(2.0), 1e-14);
  const Real tiny[] = {3e-200, 4e-200};
  EXPECT_NEAR(ZMTH_JQ2NRM(&two, &zero, tiny) / 1e-200, 5.0, 1e-13);
}

TEST(Mb01cd, InvertsAndReportsASingularMatrix) {
  const Int n = 3, lda = 3;
  const std::vector<Real> a0{0, 1, 4, 2, 1, -2, 1, 1, 3};  // column-major, zero leading entry
  std::vector<Real> a = a0, work(3);
  std::vector<Int> ipiv(3);
  Int ierr = -1;
  ZMTH_MB01CD(a.data(), &n, &lda, ipiv.data(), work.data(), &ierr);
  ASSERT_EQ(ierr, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Real s = 0.0;
      for (int k = 0; k < 3; ++k) s += a0[i + 3 * k] * a[k + 3 * j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
    }
  // The second column is twice the first, so eliminating the first leaves no second pivot.
  std::vector<Real> sing{1, 2, 3, 2, 4, 6, 0, 1, 1};
  ZMTH_MB01CD(sing.data(), &n, &lda, ipiv.data(), work.data(), &ierr);
  EXPECT_EQ(ierr, 2);
}
