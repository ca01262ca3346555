#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

using Fn = std::function<void(const std::vector<Real>&, std::vector<Real>&)>;
// Jacobian entries in the order of the pattern (sparse) or column-major n x n (dense).
using Jac = std::function<void(const std::vector<Real>&, std::vector<Real>&)>;

struct Problem {
  Int n = 0;
  std::vector<Int> rows, cols;  // empty: dense storage
  Fn f;
  Jac jac;
  std::vector<Real> lo, hi, maxstep;
  // Optional rewrite of x by the caller during a residual request (e.g. a projection).
  std::function<void(std::vector<Real>&)> rewrite;
};

struct Outcome {
  Int code = 99;
  Int iterations = 0;
  Real err = 0;
  int residual_requests = 0, jacobian_requests = 0;
  bool jacobian_at_evaluated_point = true;
  std::vector<Int> info = std::vector<Int>(20, 0);
};

struct Driver {
  const Problem& p;
  std::vector<Real> x, f, jv, maxstep, v10, work;
  std::vector<Int> ivec;
  std::vector<Real> rvec, scale;
  Int nnz, o = 0, iter = 0, i41 = 0, i43 = 0, reuse = 0, i45 = 1, i46 = 0, print = 0, storage, scaling = 0,
        i50 = 0, i51 = 1, imiss = -999999, unit = 6, request = 1;
  Int worklen = 100000, maxit = 50, maxtrials = 5, bound_limit = 5, mode = 2;
  Real tol = 1e-10, divergence = 1e10, tol2 = 1e-10, radius_factor = 0.1, err = 0, r34 = 0;
  Real rglob[2] = {1e35, 1e-30};
  Driver(const Problem& prob, std::vector<Real> x0)
      : p(prob), x(std::move(x0)), f(prob.n), maxstep(prob.maxstep), v10(prob.n), work(7 * prob.n),
        ivec(4), rvec(4), scale(prob.n, 1.0) {
    nnz = p.rows.empty() ? p.n * p.n : static_cast<Int>(p.rows.size());
    storage = p.rows.empty() ? 2 : 1;
    jv.assign(nnz, 0.0);
    if (maxstep.empty()) maxstep.assign(p.n, 1e35);
  }
  std::vector<Real> lo() const { return p.lo.empty() ? std::vector<Real>(p.n, -1e30) : p.lo; }
  std::vector<Real> hi() const { return p.hi.empty() ? std::vector<Real>(p.n, 1e30) : p.hi; }
  void call(bool two, std::vector<Real>& lo_, std::vector<Real>& hi_, std::vector<Int>& info) {
    const Int* rows = p.rows.empty() ? &o : p.rows.data();
    const Int* cols = p.cols.empty() ? &o : p.cols.data();
    if (two)
      ZMTH_NSOLVE2(&p.n, &nnz, &o, &o, &o, x.data(), hi_.data(), lo_.data(), maxstep.data(), v10.data(), f.data(),
                   rows, cols, jv.data(), &o, ivec.data(), ivec.data(), ivec.data(), ivec.data(), ivec.data(),
                   rvec.data(), scale.data(), rvec.data(), work.data(), work.data(), work.data(), rvec.data(),
                   rvec.data(), &tol, &divergence, &tol2, &radius_factor, &err, &r34, rglob, &worklen, &maxit,
                   &maxtrials, &bound_limit, &iter, &i41, &mode, &i43, &reuse, &i45, &i46, &print, &storage,
                   &scaling, &i50, &i51, &imiss, &unit, &imiss, &request, &imiss, &o, info.data());
    else
      ZMTH_NSOLVE(&p.n, &nnz, &o, &o, &o, x.data(), hi_.data(), lo_.data(), maxstep.data(), v10.data(), f.data(),
                  rows, cols, jv.data(), &o, ivec.data(), ivec.data(), ivec.data(), ivec.data(), ivec.data(),
                  rvec.data(), rvec.data(), rvec.data(), work.data(), work.data(), work.data(), rvec.data(),
                  rvec.data(), &tol, &divergence, &tol2, &radius_factor, &err, &r34, rglob, &worklen, &maxit,
                  &maxtrials, &bound_limit, &iter, &i41, &mode, &i43, &reuse, &i45, &i46, &print, &storage,
                  &scaling, &i50, &i51, &imiss, &unit, &imiss, &request);
  }
  // keep: the caller builds the Jacobian at the first request only and hands the same one back
  // after that (the SUM-RATES inside loop does).
  Outcome run(bool two = false, int limit = 2000, bool keep = false) {
    Outcome out;
    std::vector<Real> lo_ = lo(), hi_ = hi(), last_eval;
    request = 1;
    for (int k = 0; k < limit; ++k) {
      call(two, lo_, hi_, out.info);
      if (request <= 0) break;
      if (request >= 6) {
        ++out.jacobian_requests;
        if (x != last_eval) out.jacobian_at_evaluated_point = false;
        if (!keep || out.jacobian_requests == 1) p.jac(x, jv);
      } else {
        ++out.residual_requests;
        if (p.rewrite) p.rewrite(x);
        p.f(x, f);
        last_eval = x;
      }
    }
    out.code = request;
    out.iterations = iter;
    out.err = err;
    return out;
  }
};

Problem rosenbrock_dense() {
  Problem p;
  p.n = 2;
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {-20.0 * x[0], -1.0, 10.0, 0.0}; };
  return p;
}

Problem powell_singular() {
  Problem p;
  p.n = 4;
  p.rows = {1, 1, 2, 2, 3, 3, 4, 4};
  p.cols = {1, 2, 3, 4, 2, 3, 1, 4};
  const Real s5 = std::sqrt(5.0), s10 = std::sqrt(10.0);
  p.f = [=](const std::vector<Real>& x, std::vector<Real>& f) {
    f = {x[0] + 10 * x[1], s5 * (x[2] - x[3]), (x[1] - 2 * x[2]) * (x[1] - 2 * x[2]), s10 * (x[0] - x[3]) * (x[0] - x[3])};
  };
  p.jac = [=](const std::vector<Real>& x, std::vector<Real>& j) {
    const Real a = 2 * (x[1] - 2 * x[2]), b = 2 * s10 * (x[0] - x[3]);
    j = {1, 10, s5, -s5, a, -2 * a, b, -b};
  };
  return p;
}

// A <=> 2B at 1 bar with K = 1, from 1 mol A: n_A + n_B/2 = 1 and n_B^2 = n_A (n_A + n_B).
// Extent 1/sqrt(5): n_A = 1 - 1/sqrt(5), n_B = 2/sqrt(5).
Problem dissociation() {
  Problem p;
  p.n = 2;
  p.rows = {1, 1, 2, 2};
  p.cols = {1, 2, 1, 2};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) {
    f = {x[0] + 0.5 * x[1] - 1.0, x[1] * x[1] - x[0] * (x[0] + x[1])};
  };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) {
    j = {1.0, 0.5, -(2 * x[0] + x[1]), 2 * x[1] - x[0]};
  };
  p.lo = {1e-12, 1e-12};
  p.hi = {10.0, 10.0};
  return p;
}

// The root mean square of the problem's own (unscaled) residuals at x.
Real rms_at(const Problem& p, const std::vector<Real>& x) {
  std::vector<Real> f(static_cast<size_t>(p.n));
  p.f(x, f);
  Real sum = 0;
  for (const Real v : f) sum += v * v;
  return std::sqrt(sum / static_cast<Real>(p.n));
}

}  // namespace

class Nsolve : public ::testing::Test {
 protected:
  void SetUp() override { kdx::numerics::reset_nsolve(); }
};

TEST_F(Nsolve, RosenbrockInEveryDampingModeWithTheJacobianOnlyAtEvaluatedPoints) {
  for (Int mode : {0, 2, 5}) {
    const Problem p = rosenbrock_dense();
    Driver d(p, {-1.2, 1.0});
    d.mode = mode;
    const Outcome o = d.run();
    EXPECT_EQ(o.code, 0) << "mode " << mode;
    EXPECT_NEAR(d.x[0], 1.0, 1e-9) << "mode " << mode;
    EXPECT_NEAR(d.x[1], 1.0, 1e-9) << "mode " << mode;
    EXPECT_LE(o.err, 1e-10);
    EXPECT_GT(o.iterations, 0);
    EXPECT_LT(o.iterations, 30);
    EXPECT_TRUE(o.jacobian_at_evaluated_point) << "mode " << mode;
  }
}

TEST_F(Nsolve, PowellSingularConvergesDespiteTheSingularRoot) {
  const Problem p = powell_singular();
  Driver d(p, {3.0, -1.0, 0.0, 1.0});
  d.tol = 1e-9;
  d.maxit = 100;
  const Outcome o = d.run();
  EXPECT_EQ(o.code, 0);
  for (Real v : d.x) EXPECT_NEAR(v, 0.0, 1e-3);
  std::vector<Real> f;
  p.f(d.x, f);
  for (Real v : f) EXPECT_LT(std::fabs(v), 1e-8);
}

TEST_F(Nsolve, ChemicalEquilibriumWithBoundsMatchesTheExtentOfReaction) {
  const Problem p = dissociation();
  // Pure A is a singular point of this system (the two rows are parallel there): from it only
  // the dogleg fallback of mode 5 gets going.
  struct Start { std::vector<Real> x0; Int mode; };
  for (const Start& st : {Start{{1.0, 1e-9}, 5}, Start{{0.01, 3.0}, 2}, Start{{0.9, 0.2}, 0}}) {
    kdx::numerics::reset_nsolve();
    Driver d(p, st.x0);
    d.mode = st.mode;
    const Outcome o = d.run();
    ASSERT_EQ(o.code, 0);
    const Real xi = 1.0 / std::sqrt(5.0);
    EXPECT_NEAR(d.x[0], 1.0 - xi, 1e-10);
    EXPECT_NEAR(d.x[1], 2.0 * xi, 1e-10);
  }
}

TEST_F(Nsolve, NonFiniteResidualIsAFailedStepAndCallerRewritesAreFollowed) {
  // log(x) = 1 from x = 10: the full Newton step lands at x < 0 where log is not defined.
  Problem p;
  p.n = 1;
  p.rows = {1};
  p.cols = {1};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {std::log(x[0]) - 1.0}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {1.0 / x[0]}; };
  Driver d(p, {10.0});
  Outcome o = d.run();
  EXPECT_EQ(o.code, 0);
  EXPECT_NEAR(d.x[0], std::exp(1.0), 1e-9);

  // The caller keeps x on a grid of 1e-3 while it evaluates: the solver goes on from there and
  // asks for Jacobians only where the caller evaluated.
  Problem q = rosenbrock_dense();
  q.rewrite = [](std::vector<Real>& x) { for (Real& v : x) v = std::round(v * 1e3) / 1e3; };
  kdx::numerics::reset_nsolve();
  Driver g(q, {-1.2, 1.0});
  g.tol = 1e-12;
  o = g.run();
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.jacobian_at_evaluated_point);
  EXPECT_DOUBLE_EQ(g.x[0], 1.0);
}

TEST_F(Nsolve, EndingsForBoundsSingularityStructureAndIterationLimit) {
  struct Case { const char* name; Problem p; std::vector<Real> x0; Int maxit; Int code; };
  Problem bound;  // root at -1, below the lower bound 0
  bound.n = 1; bound.rows = {1}; bound.cols = {1};
  bound.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] + 1.0}; };
  bound.jac = [](const std::vector<Real>&, std::vector<Real>& j) { j = {1.0}; };
  bound.lo = {0.0}; bound.hi = {5.0};
  Problem numeric;  // x1 + x2 = 1 and 2x1 + 2x2 = 3: parallel rows
  numeric.n = 2; numeric.rows = {1, 1, 2, 2}; numeric.cols = {1, 2, 1, 2};
  numeric.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] + x[1] - 1, 2 * x[0] + 2 * x[1] - 3}; };
  numeric.jac = [](const std::vector<Real>&, std::vector<Real>& j) { j = {1, 1, 2, 2}; };
  Problem structural = numeric;  // no equation involves x2
  structural.rows = {1, 2}; structural.cols = {1, 1};
  structural.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] - 1, x[0] * x[0] - 2}; };
  structural.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {1, 2 * x[0]}; };
  Problem bad = numeric;
  bad.rows = {1, 1, 2, 3};
  const Case cases[] = {
      {"stays on bound", bound, {1.0}, 50, -3},
      {"numerically singular", numeric, {0.0, 0.0}, 50, -5},
      {"structurally singular", structural, {0.0, 0.0}, 50, -7},
      {"bad structure", bad, {0.0, 0.0}, 50, -4},
      {"iteration limit", rosenbrock_dense(), {-1.2, 1.0}, 2, -1},
  };
  for (const auto& c : cases) {
    kdx::numerics::reset_nsolve();
    Driver d(c.p, c.x0);
    d.maxit = c.maxit;
    const Outcome o = d.run();
    EXPECT_EQ(o.code, c.code) << c.name;
  }
}

// Asked for (10 added to the scaling switch), a flow (bounded below by zero) that the Newton step
// takes below zero keeps a hundredth of itself rather than landing on zero. ln(x/r) = 0 from x = 1: every full step from above the
// root overshoots past zero; the solve reaches r = 3e-5 through 0.01 without a point on the bound.
// A root below the bound is approached a hundredfold a step and ends held there (-3), x above 0.
TEST_F(Nsolve, AFlowTheStepTakesBelowZeroKeepsAHundredthOfItself) {
  struct Case {
    const char* name;
    Real root;
    Int code;
  };
  for (const Case& c : {Case{"positive root", 3e-5, 0}, Case{"root below the bound", -1.0, -3}}) {
    kdx::numerics::reset_nsolve();
    Problem p;
    p.n = 1, p.rows = {1}, p.cols = {1}, p.lo = {0.0}, p.hi = {10.0};
    const Real r = c.root;
    if (r > 0) {
      p.f = [r](const std::vector<Real>& x, std::vector<Real>& f) { f = {std::log(x[0] / r)}; };
      p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {1.0 / x[0]}; };
    } else {
      p.f = [r](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] - r}; };
      p.jac = [](const std::vector<Real>&, std::vector<Real>& j) { j = {1.0}; };
    }
    std::vector<Real> seen;
    p.rewrite = [&seen](std::vector<Real>& x) { seen.push_back(x[0]); };
    Driver d(p, {1.0});
    d.scaling = 10;  // flows kept off zero, rows unscaled
    const Outcome o = d.run();
    EXPECT_EQ(o.code, c.code) << c.name;
    ASSERT_GE(seen.size(), 2u) << c.name;
    EXPECT_DOUBLE_EQ(seen[1], 0.01) << c.name;  // the first full step, from x = 1
    for (Real v : seen) EXPECT_GT(v, 0.0) << c.name;
    if (c.code == 0) {
      EXPECT_NEAR(d.x[0], r, 1e-9 * r) << c.name;
    }
  }
}

TEST_F(Nsolve, StepLimitsHoldEveryMove) {
  const Problem base = dissociation();
  Problem p = base;
  p.maxstep = {0.05, 0.05};
  std::vector<Real> prev;
  p.rewrite = [&prev](std::vector<Real>& x) {
    if (!prev.empty()) {
      for (size_t i = 0; i < x.size(); ++i) EXPECT_LE(std::fabs(x[i] - prev[i]), 0.05 + 1e-12);
    }
    prev = x;
  };
  Driver d(p, {0.98, 0.04});
  const Outcome o = d.run();
  EXPECT_EQ(o.code, 0);
  EXPECT_GT(o.iterations, 15);  // 2/sqrt(5) = 0.894 cannot be reached in fewer steps of 0.05
}

TEST_F(Nsolve, SaveAndRestoreAroundANestedSolve) {
  const Problem outer = rosenbrock_dense();
  const Problem inner = dissociation();
  Driver a(outer, {-1.2, 1.0});
  std::vector<Real> lo = a.lo(), hi = a.hi();
  std::vector<Int> info(20);
  a.request = 1;
  // Three rounds of the outer solve, then a whole nested solve in between.
  for (int k = 0; k < 3; ++k) {
    a.call(false, lo, hi, info);
    if (a.request >= 6) {
      outer.jac(a.x, a.jv);
    } else {
      outer.f(a.x, a.f);
    }
  }
  Int save = 1, restore = 2;
  Int areas[6][4];
  ZMTH_NSLSAV(&save, areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]);
  Driver b(inner, {0.9, 0.2});
  EXPECT_EQ(b.run().code, 0);
  ZMTH_NSLSAV(&restore, areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]);
  for (int k = 0; k < 500 && a.request > 0; ++k) {
    a.call(false, lo, hi, info);
    if (a.request <= 0) break;
    if (a.request >= 6) {
      outer.jac(a.x, a.jv);
    } else {
      outer.f(a.x, a.f);
    }
  }
  EXPECT_EQ(a.request, 0);
  EXPECT_NEAR(a.x[0], 1.0, 1e-9);
}

TEST_F(Nsolve, Nsolve2UsesTheCallersEquationScalesAndReportsCounts) {
  // Rows scaled by 1e6 and 1: with the caller's factors the error is the scaled one.
  Problem p = dissociation();
  const Fn f0 = p.f;
  const Jac j0 = p.jac;
  p.f = [f0](const std::vector<Real>& x, std::vector<Real>& f) { f0(x, f); f[0] *= 1e6; };
  p.jac = [j0](const std::vector<Real>& x, std::vector<Real>& j) { j0(x, j); j[0] *= 1e6; j[1] *= 1e6; };
  Driver d(p, {0.9, 0.2});
  d.scaling = 3;
  d.scale = {1e6, 1.0};
  d.tol = 1e-11;
  const Outcome o = d.run(true);
  EXPECT_EQ(o.code, 0);
  EXPECT_NEAR(d.x[1], 2.0 / std::sqrt(5.0), 1e-10);
  EXPECT_EQ(o.info[0], o.iterations);
  EXPECT_EQ(o.info[1], o.residual_requests);
  EXPECT_EQ(o.info[2], o.jacobian_requests);
  EXPECT_EQ(o.info[6], 0);
}

// Scaling 4 searches in rows scaled by their largest derivative but ends on the rows as they
// are: a solve it calls converged has the caller's own residuals within the tolerance, and the
// error it reports is theirs, whether the rows are of one size or six decades apart.
TEST_F(Nsolve, MeritScalingJudgesTheEndingOnTheUnscaledRows) {
  const struct {
    Real row_scale;
    std::vector<Real> x0;
  } cases[] = {{1.0, {0.9, 0.2}}, {1e6, {0.9, 0.2}}, {1e-6, {0.9, 0.2}}, {1e6, {0.05, 1.9}}};
  for (const auto& c : cases) {
    kdx::numerics::reset_nsolve();
    Problem p = dissociation();
    const Fn f0 = p.f;
    const Jac j0 = p.jac;
    const Real k = c.row_scale;
    p.f = [f0, k](const std::vector<Real>& x, std::vector<Real>& f) { f0(x, f); f[0] *= k; };
    p.jac = [j0, k](const std::vector<Real>& x, std::vector<Real>& j) { j0(x, j); j[0] *= k; j[1] *= k; };
    Driver d(p, c.x0);
    d.scaling = 4;
    d.tol = 1e-9;
    const Outcome o = d.run();
    const Real rms = rms_at(p, d.x);
    EXPECT_EQ(o.code, 0) << k;
    EXPECT_LE(rms, d.tol) << k;
    EXPECT_NEAR(o.err, rms, 1e-15) << k;
    // x0 + x1/2 = 1 and x1^2 = x0 (x0 + x1): the dissociation's root.
    EXPECT_NEAR(d.x[1], 2.0 / std::sqrt(5.0), 1e-8) << k;
  }
}

// With no root the scaled search fails as the unscaled one does; the solve then searches the
// step again in unscaled rows and gives up as an unscaled solve would: x at the point the caller
// evaluated last, the error that point's unscaled one.
TEST_F(Nsolve, MeritScalingGivesUpInUnscaledRowsWhereNoStepHelps) {
  Problem p;
  p.n = 2;
  p.rows = {1, 2};
  p.cols = {1, 2};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {1e4 * (x[0] * x[0] + 1.0), x[1] - 3.0}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {2e4 * x[0], 1.0}; };
  std::vector<Real> last;
  p.rewrite = [&last](std::vector<Real>& x) { last = x; };
  Driver d(p, {0.7, 0.0});
  d.scaling = 4;
  d.maxit = 200;
  const Outcome o = d.run();
  EXPECT_LT(o.code, 0);
  EXPECT_NE(o.code, -1);
  EXPECT_EQ(d.x, last);
  std::vector<Real> f(2);
  p.f(d.x, f);
  EXPECT_NEAR(o.err, std::sqrt(0.5 * (f[0] * f[0] + f[1] * f[1])), 1e-9 * o.err);
}

// A satisfied balance with a steep derivative, 1e4 (x0 - x1) = 0, beside atan(x0 - 3) = 0, whose
// full Newton step from 0 overshoots (|atan| 1.25 -> 1.47). In rows scaled by their largest
// derivative the dogleg's steepest-descent leg moves x0 alone: the scaled merit falls, but the
// balance breaks by 1e4 times the move and the unscaled error grows about 800-fold. Such a trial
// fails; the solve searches again in unscaled rows, along Newton's direction, which keeps the
// balance. One iteration (the three-phase Newton start's first pass) then leaves the error no
// higher than it was; many reach the root (3, 3).
TEST_F(Nsolve, MeritScalingDoglegTrialsDoNotTradeTheCallersErrorForTheScaledOne) {
  Problem p;
  p.n = 2;
  p.rows = {1, 1, 2};
  p.cols = {1, 2, 1};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {1e4 * (x[0] - x[1]), std::atan(x[0] - 3.0)}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) {
    const Real d = x[0] - 3.0;
    j = {1e4, -1e4, 1.0 / (1.0 + d * d)};
  };
  const Real e_start = std::sqrt(0.5 * std::atan(3.0) * std::atan(3.0));
  const struct {
    Int maxit;
    bool root;
  } cases[] = {{1, false}, {50, true}};
  for (const auto& c : cases) {
    kdx::numerics::reset_nsolve();
    Driver d(p, {0.0, 0.0});
    d.scaling = 4;
    d.mode = 5;
    d.maxit = c.maxit;
    d.maxtrials = 1;
    d.tol = 1e-10;
    const Outcome o = d.run();
    const Real rms = rms_at(p, d.x);
    EXPECT_NEAR(o.err, rms, 1e-12 * std::max(1.0, rms)) << c.maxit;
    if (c.root) {
      EXPECT_EQ(o.code, 0);
      EXPECT_NEAR(d.x[0], 3.0, 1e-9);
      EXPECT_NEAR(d.x[1], 3.0, 1e-9);
    } else {
      EXPECT_EQ(o.code, -1);
      EXPECT_LE(o.err, e_start);
      // The balance row kept: 1e4 (x0 - x1) within 1e-3.
      EXPECT_LT(std::fabs(1e4 * (d.x[0] - d.x[1])), 1e-3);
    }
  }
}

TEST_F(Nsolve, GivingUpLeavesXAtAPointTheCallerEvaluatedLast) {
  // x^2 + 1 = 0 has no root: every step fails to reduce the error sooner or later.
  Problem p;
  p.n = 1;
  p.rows = {1};
  p.cols = {1};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] * x[0] + 1.0}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {2.0 * x[0]}; };
  std::vector<Real> last;
  p.rewrite = [&last](std::vector<Real>& x) { last = x; };
  Driver d(p, {0.7});
  d.maxit = 200;
  const Outcome o = d.run();
  EXPECT_LT(o.code, 0);
  EXPECT_NE(o.code, -1);
  EXPECT_EQ(d.x, last);
  EXPECT_NEAR(o.err, std::sqrt(d.x[0] * d.x[0] * d.x[0] * d.x[0] + 2 * d.x[0] * d.x[0] + 1.0), 1e-12);
}

// A caller that keeps the Jacobian it built at the start: the library brings it along the steps
// (the secant condition over the pattern), so a cubic pair whose first Jacobian is far from the
// root's converges as with a fresh Jacobian every iteration; frozen, it crawls to the limit.
TEST_F(Nsolve, AKeptJacobianIsUpdatedAlongTheSteps) {
  Problem p;
  p.n = 2;
  p.rows = {1, 2, 2};
  p.cols = {1, 1, 2};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) {
    f = {x[0] * x[0] * x[0] - 8.0, x[1] * x[1] * x[1] - 27.0 + x[0]};
  };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {3 * x[0] * x[0], 1.0, 3 * x[1] * x[1]}; };
  p.lo = {0.5, 0.5};
  p.hi = {10.0, 10.0};
  for (const bool keep : {false, true}) {
    Driver d(p, {1.0, 1.0});
    const Outcome o = d.run(false, 2000, keep);
    ASSERT_EQ(o.code, 0) << (keep ? "kept" : "fresh");
    EXPECT_NEAR(d.x[0], 2.0, 1e-8);
    EXPECT_NEAR(d.x[1], std::cbrt(25.0), 1e-8);
    EXPECT_LE(o.iterations, 30) << (keep ? "kept" : "fresh");
  }
}

// Rosenbrock's equations scaled a thousandfold: from (-1.2, 1) every full Newton step lands on the
// valley's far side, the error up tenfold and more, so a line search that only ever accepts a
// decrease creeps along the valley on steps of a few per cent. Trusting the full steps for a few
// iterations, each lowering the error from the last, reaches the root at once. (A watch that does
// not come back below its base returns to it: the rootless system of the test above still ends at
// a point the caller evaluated last.)
TEST_F(Nsolve, FullStepsTakenOnTrustEndACrawlOfTheLineSearch) {
  Problem p;
  p.n = 2;
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {1000.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {-2000.0 * x[0], -1.0, 1000.0, 0.0}; };
  for (Int mode : {2, 5}) {
    kdx::numerics::reset_nsolve();
    Driver d(p, {-1.2, 1.0});
    d.mode = mode;
    d.maxit = 12;
    const Outcome o = d.run();
    ASSERT_EQ(o.code, 0) << "mode " << mode;
    EXPECT_NEAR(d.x[0], 1.0, 1e-12) << "mode " << mode;
    EXPECT_NEAR(d.x[1], 1.0, 1e-12) << "mode " << mode;
    EXPECT_TRUE(o.jacobian_at_evaluated_point) << "mode " << mode;
  }
}

// atan x from x = 10: the line search crawls in from the far tail, and the full steps the watch
// then takes land ever further out on the other side (the error rising), so the watch goes back to
// the point it left; from there the search reaches the root as it would have without the watch.
TEST_F(Nsolve, AWatchThatDoesNotComeBackReturnsToItsBase) {
  Problem p;
  p.n = 1;
  p.rows = {1};
  p.cols = {1};
  p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {std::atan(x[0])}; };
  p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) { j = {1.0 / (1.0 + x[0] * x[0])}; };
  Driver d(p, {10.0});
  d.maxit = 20;
  const Outcome o = d.run();
  ASSERT_EQ(o.code, 0);
  EXPECT_NEAR(d.x[0], 0.0, 1e-10);
  EXPECT_TRUE(o.jacobian_at_evaluated_point);
}

// The dense storage factorises the full matrix by partial pivoting: on a full nonlinear system of
// twelve unknowns whose first pivot is zero (each row's own unknown enters it squared, through
// cosines of all the others) it follows the same steps to the same root as the sparse storage given
// every entry, and that root solves the system. With a Jacobian the caller keeps, the dense
// storage changes its factors by each step's rank-one update instead of factorising again, and
// still steps with the sparse storage, which factorises every updated matrix afresh.
TEST_F(Nsolve, DenseStorageFollowsTheSparseFactorisationOfTheSameMatrix) {
  constexpr Int n = 12;
  auto make = [](bool sparse) {
    Problem p;
    p.n = n;
    if (sparse)
      for (Int j = 1; j <= n; ++j)
        for (Int i = 1; i <= n; ++i) p.rows.push_back(i), p.cols.push_back(j);
    p.f = [](const std::vector<Real>& x, std::vector<Real>& f) {
      f.assign(n, 0.0);
      for (Int i = 0; i < n; ++i) {
        f[size_t(i)] = x[size_t(i)] * x[size_t(i)] - 1.0 - 0.1 * Real(i);
        for (Int k = 0; k < n; ++k)
          if (k != i) f[size_t(i)] += 0.05 * std::cos(x[size_t(k)] + Real(i));
      }
    };
    p.jac = [](const std::vector<Real>& x, std::vector<Real>& j) {
      j.assign(size_t(n * n), 0.0);
      for (Int c = 0; c < n; ++c)
        for (Int i = 0; i < n; ++i)
          j[size_t(c * n + i)] = c == i ? 2.0 * x[size_t(i)] : -0.05 * std::sin(x[size_t(c)] + Real(i));
    };
    return p;
  };
  const Problem dense = make(false), sparse = make(true);
  std::vector<Real> fresh_start(n, 0.3);
  fresh_start[0] = 0.0;  // a zero on the first pivot: the factorisation must exchange rows
  // A secant method needs a first Jacobian worth keeping: not one with a zero on its diagonal.
  const std::vector<Real> kept_start(n, 1.0);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept Jacobian" : "fresh Jacobians");
    kdx::numerics::reset_nsolve();
    const std::vector<Real>& x0 = keep ? kept_start : fresh_start;
    Driver dd(dense, x0), ds(sparse, x0);
    const Outcome od = dd.run(keep, 2000, keep), os = ds.run(keep, 2000, keep);
    ASSERT_EQ(od.code, 0);
    ASSERT_EQ(os.code, 0);
    EXPECT_EQ(od.iterations, os.iterations);
    if (keep) {
      ASSERT_GT(od.iterations, 2);
      EXPECT_EQ(od.info[3], 1);  // factorised once, at the Jacobian the caller built
      EXPECT_EQ(os.info[3], os.jacobian_requests);
    }
    std::vector<Real> f;
    dense.f(dd.x, f);
    for (Int i = 0; i < n; ++i) {
      EXPECT_NEAR(dd.x[size_t(i)], ds.x[size_t(i)], 1e-9) << i;
      EXPECT_NEAR(f[size_t(i)], 0.0, 1e-9) << i;
    }
  }
}

// A kept dense Jacobian far from the slope: x - 1 = 0 from 0, the caller's first Jacobian a
// constant. The first step's secant slope is the true one, 1; changed by that update, the factors
// of a Jacobian of 100 would stand for a matrix a hundredth as large, so the solver factorises the
// updated matrix afresh, where from 2 it keeps the factors and changes them. Either way the second
// step lands on the root.
TEST_F(Nsolve, AKeptDenseJacobianIsFactorisedAfreshWhenItsUpdateShrinksItTenfold) {
  struct Case { Real first_jacobian; Int factorisations; };
  for (const Case c : {Case{100.0, 2}, Case{2.0, 1}}) {
    SCOPED_TRACE(c.first_jacobian);
    kdx::numerics::reset_nsolve();
    Problem p;
    p.n = 1;
    p.f = [](const std::vector<Real>& x, std::vector<Real>& f) { f = {x[0] - 1.0}; };
    p.jac = [c](const std::vector<Real>&, std::vector<Real>& j) { j = {c.first_jacobian}; };
    Driver d(p, {0.0});
    const Outcome o = d.run(true, 2000, true);
    ASSERT_EQ(o.code, 0);
    EXPECT_NEAR(d.x[0], 1.0, 1e-12);
    EXPECT_EQ(o.iterations, 2);
    EXPECT_EQ(o.info[3], c.factorisations);
  }
}
