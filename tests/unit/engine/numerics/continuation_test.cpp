#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Path {
  Int code = 99, limits = 0, points = 0;
  std::vector<Real> lams;
  bool jacobian_at_evaluated_point = true;
  Int outside = 0;  // evaluations asked for outside the bounds
  Int on_bound = 0;  // accepted points with an unknown on a bound
};

struct FcontBox {
  std::vector<Real> lo, hi;
  Int worklen = -1;  // -1: the whole work vector
};

// Runs the continuation as the rate-based solve does; f and jac in pattern order.
Path follow(Int n, std::vector<Int> rows, std::vector<Int> cols, std::vector<Real>& x,
            const std::function<void(const std::vector<Real>&, std::vector<Real>&)>& f,
            const std::function<void(const std::vector<Real>&, std::vector<Real>&)>& jac, Int maxpoint = 99999999,
            const FcontBox& box = {}) {
  Path p;
  Int req = -1, one = 1, result = 0, nnz = static_cast<Int>(rows.size()), n13 = n;
  std::vector<Real> fv(n), jv(nnz), lo(n, -1e30), hi(n, 1e30), w(4 * n + 8), r(7, 0.0), blk19(30);
  if (!box.lo.empty()) lo = box.lo;
  if (!box.hi.empty()) hi = box.hi;
  std::vector<Int> attr(n), ipar(30, 99999999), blk18(30), iview(8);
  std::vector<Real> rpar(30, 1e35);
  Int status = 0, len = 8, kind = 1, unset = 0;
  Real dummy = 0;
  FCONT_SETPARAM("MAXPOINT", &kind, &maxpoint, &dummy, ipar.data(), rpar.data(), &status, &len);
  EXPECT_EQ(status, 0);
  Int wl = box.worklen >= 0 ? box.worklen : static_cast<Int>(w.size());
  Real lam = 0;
  std::vector<Real> last_eval;
  for (int k = 0; k < 20000; ++k) {
    FCONT_SOLVE(&req, &one, &one, &one, &result, &n, x.data(), &lam, fv.data(), &nnz, rows.data(), cols.data(),
                &n13, jv.data(), attr.data(), ipar.data(), rpar.data(), blk18.data(), blk19.data(), lo.data(),
                hi.data(), w.data(), w.data() + n, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], iview.data(),
                &wl, w.data());
    if (req == -2) {
      for (Int i = 0; i < n; ++i) p.outside += (x[i] < lo[i] || x[i] > hi[i]) ? 1 : 0;
      f(x, fv);
      last_eval = x;
    } else if (req == -3) {
      if (x != last_eval) p.jacobian_at_evaluated_point = false;
      jac(x, jv);
    } else if (req == -5) {
      ++p.limits;
    } else if (req == -6) {
      p.lams.push_back(lam);
      for (Int i = 0; i < n; ++i)
        if (x[i] == lo[i] || x[i] == hi[i]) {
          ++p.on_bound;
          break;
        }
    } else if (req >= 0) {
      break;
    }
  }
  p.code = req;
  Int v = 0, st = 0, three = 3, l4 = 6;
  FCONT_GETINFO(&three, &three, "NPOINT", &unset, &v, &st, &l4);
  EXPECT_EQ(st, 0);
  p.points = v;
  return p;
}

}  // namespace

TEST(Fcont, FollowsTheNewtonHomotopyThroughTwoTurningPoints) {
  // F(x) = x^3 - 3x + 3 from x0 = 1.5: the level F = (1 - lam) F(x0) passes the local minimum
  // at x = 1 (lam = 0.4667) and the local maximum at x = -1 (lam = -1.667) before reaching the
  // only real root, where plain Newton from 1.5 would be drawn to the minimum instead.
  kdx::numerics::reset_fcont();
  std::vector<Real> x{1.5};
  const Path p = follow(1, {1}, {1}, x, [](const std::vector<Real>& v, std::vector<Real>& f) { f = {v[0] * v[0] * v[0] - 3 * v[0] + 3}; },
                        [](const std::vector<Real>& v, std::vector<Real>& j) { j = {3 * v[0] * v[0] - 3}; });
  EXPECT_EQ(p.code, 0);
  const Real root = -2.1038034027355365;
  EXPECT_NEAR(x[0], root, 1e-9);
  EXPECT_EQ(p.limits, 2);
  ASSERT_FALSE(p.lams.empty());
  EXPECT_LT(*std::min_element(p.lams.begin(), p.lams.end()), -1.0);  // lam went back past -1.667's side
  EXPECT_TRUE(p.jacobian_at_evaluated_point);
  EXPECT_GT(p.points, 3);
}

TEST(Fcont, TwoUnknownSystemAndThePointLimit) {
  // x^2 + y^2 = 4, x y = 1 from (2, 0.1): a root with x > y > 0.
  auto f = [](const std::vector<Real>& v, std::vector<Real>& r) { r = {v[0] * v[0] + v[1] * v[1] - 4, v[0] * v[1] - 1}; };
  auto j = [](const std::vector<Real>& v, std::vector<Real>& r) { r = {2 * v[0], 2 * v[1], v[1], v[0]}; };
  kdx::numerics::reset_fcont();
  std::vector<Real> x{2.0, 0.1};
  const Path p = follow(2, {1, 1, 2, 2}, {1, 2, 1, 2}, x, f, j);
  EXPECT_EQ(p.code, 0);
  std::vector<Real> r;
  f(x, r);
  EXPECT_LT(std::fabs(r[0]) + std::fabs(r[1]), 1e-8);
  EXPECT_NEAR(x[0], std::sqrt(2 + std::sqrt(3.0)), 1e-8);  // x^2 = 2 + sqrt 3
  kdx::numerics::reset_fcont();
  std::vector<Real> x2{1.5};
  const Path q = follow(1, {1}, {1}, x2, [](const std::vector<Real>& v, std::vector<Real>& r2) { r2 = {v[0] * v[0] * v[0] - 3 * v[0] + 3}; },
                        [](const std::vector<Real>& v, std::vector<Real>& j2) { j2 = {3 * v[0] * v[0] - 3}; }, 2);
  EXPECT_EQ(q.code, 1);
}

// x1 + x1^3/3 = 3 (x2 - 1)^2 - 2.5, x2 = 2, from (1, 0), with x1 >= 0: the root (0.46258, 2)
// lies inside the bound, but the Newton homotopy's path needs x1 = -1.35 at lam = 1/2 on the
// way (x2 = 2 lam along it). The path is followed with x1 held at 0 while it would be below,
// F is never asked for below it, and the end is the root.
TEST(Fcont, PathThatWouldLeaveTheBoundsReachesTheRootInside) {
  auto f = [](const std::vector<Real>& v, std::vector<Real>& r) {
    r = {v[0] + v[0] * v[0] * v[0] / 3 - 3 * (v[1] - 1) * (v[1] - 1) + 2.5, v[1] - 2};
  };
  auto j = [](const std::vector<Real>& v, std::vector<Real>& r) { r = {1 + v[0] * v[0], -6 * (v[1] - 1), 1.0}; };
  kdx::numerics::reset_fcont();
  std::vector<Real> x{1.0, 0.0};
  const Path p = follow(2, {1, 1, 2}, {1, 2, 2}, x, f, j, 99999999, FcontBox{{0.0, -10.0}, {10.0, 10.0}, -1});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.outside, 0);
  // The root of x + x^3/3 = 1/2.
  Real r = 0.5;
  for (int k = 0; k < 50; ++k) r -= (r + r * r * r / 3 - 0.5) / (1 + r * r);
  EXPECT_NEAR(x[0], r, 1e-9);
  EXPECT_NEAR(x[1], 2.0, 1e-9);
  // Some accepted points held x1 at its bound: the path did go where F's own path leaves.
  EXPECT_GE(p.on_bound, 1);
}

// x + 1 = 0 with x >= 0 from x = 1: the only root is outside the bound. The path ends on the
// bound and says so (7); F is never asked for below 0. A work length below n + 1 is refused
// before anything is evaluated (16).
TEST(Fcont, RootOutsideTheBoundsEndsHeldOnTheBound) {
  auto f = [](const std::vector<Real>& v, std::vector<Real>& r) { r = {v[0] + 1}; };
  auto j = [](const std::vector<Real>&, std::vector<Real>& r) { r = {1.0}; };
  kdx::numerics::reset_fcont();
  std::vector<Real> x{1.0};
  const Path p = follow(1, {1}, {1}, x, f, j, 99999999, FcontBox{{0.0}, {10.0}, -1});
  EXPECT_EQ(p.code, 7);
  EXPECT_EQ(p.outside, 0);
  EXPECT_EQ(x[0], 0.0);
  kdx::numerics::reset_fcont();
  std::vector<Real> x2{1.0};
  Int evaluations = 0;
  const Path q = follow(1, {1}, {1}, x2, [&](const std::vector<Real>& v, std::vector<Real>& r) { ++evaluations, f(v, r); },
                        j, 99999999, FcontBox{{0.0}, {10.0}, 1});
  EXPECT_EQ(q.code, 16);
  EXPECT_EQ(evaluations, 0);
}

TEST(Fcont, SetparamKnowsOnlyItsNames) {
  std::vector<Int> ipar(30, 99999999);
  std::vector<Real> rpar(30, 1e35);
  Int status = 0, kind = 1, v = 7, len = 6;
  Real dummy = 0;
  FCONT_SETPARAM("KPLUNT", &kind, &v, &dummy, ipar.data(), rpar.data(), &status, &len);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ipar[2], 7);
  len = 5;
  FCONT_SETPARAM("NOSUCH", &kind, &v, &dummy, ipar.data(), rpar.data(), &status, &len);
  EXPECT_NE(status, 0);
}

TEST(Zvogrp, GroupsColumnsThatShareNoEquationAndSortsThePattern) {
  // Tridiagonal 6 x 6: three groups suffice and are needed (a row holds three columns).
  std::vector<Int> rows, cols;
  for (Int i = 1; i <= 6; ++i)
    for (Int j = std::max<Int>(1, i - 1); j <= std::min<Int>(6, i + 1); ++j) { rows.push_back(i); cols.push_back(j); }
  // Hand the pattern over in row order; it comes back in column order.
  const Int m = 6, n = 6, nz = static_cast<Int>(rows.size());
  std::vector<Int> group(n), colptr(n + 1), iw(6 * n), iw2(6 * n);
  Int ngroup = 0, maxrow = 0, status = 9, wl = 36;
  ZVOGRP(&m, &n, &nz, rows.data(), cols.data(), group.data(), &ngroup, &maxrow, &status, iw.data(), colptr.data(),
         iw2.data(), &wl);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ngroup, 3);
  EXPECT_EQ(maxrow, 3);
  EXPECT_EQ(colptr[0], 1);
  EXPECT_EQ(colptr[6], nz + 1);
  // Rewrite the column list from the pointers, as the solve does, and check the colouring.
  std::vector<Int> c(nz);
  for (Int j = 1; j <= n; ++j)
    for (Int k = colptr[j - 1]; k < colptr[j]; ++k) c[k - 1] = j;
  for (Int a = 0; a < nz; ++a)
    for (Int b = a + 1; b < nz; ++b)
      if (rows[a] == rows[b] && c[a] != c[b]) {
        EXPECT_NE(group[c[a] - 1], group[c[b] - 1]);
      }
  // Every (row, column) pair of the original pattern is still there.
  for (Int i = 1; i <= 6; ++i)
    for (Int j = std::max<Int>(1, i - 1); j <= std::min<Int>(6, i + 1); ++j) {
      bool found = false;
      for (Int k = 0; k < nz; ++k) found = found || (rows[k] == i && c[k] == j);
      EXPECT_TRUE(found) << i << "," << j;
    }
  Int bad_rows[] = {1, 7};
  Int bad_cols[] = {1, 1};
  Int two = 2;
  ZVOGRP(&m, &n, &two, bad_rows, bad_cols, group.data(), &ngroup, &maxrow, &status, iw.data(), colptr.data(),
         iw2.data(), &wl);
  EXPECT_EQ(status, -1);
}

TEST(Quadpr, BoundedLeastSquaresStepAndSingularHessians) {
  struct Case {
    const char* name;
    std::vector<Real> h, g, lo, hi, d;
    Int nfree;
  };
  const Case cases[] = {
      // Positive definite, interior: d = H^-1 g.
      {"interior", {2, 0, 0, 4}, {2, 4}, {-5, -5}, {5, 5}, {1, 1}, 2},
      // Same, the upper bound of d2 holds it: d2 = 0.5, d1 unchanged (H diagonal).
      {"bound holds", {2, 0, 0, 4}, {2, 4}, {-5, -5}, {5, 0.5}, {1, 0.5}, 1},
      // Rank one, g in the range: every d with d1 + d2 = 1 is a minimiser; the minimum-norm one.
      {"singular, bounded", {1, 1, 1, 1}, {1, 1}, {-10, -10}, {10, 10}, {0.5, 0.5}, 2},
      // Singular with g outside the range: d2 runs to its upper bound, d1 = 1.
      {"singular, unbounded direction", {1, 0, 0, 0}, {1, 1}, {-3, -3}, {3, 3}, {1, 3}, 1},
      // Zero Hessian (linear objective): a vertex of the box.
      {"linear", {0, 0, 0, 0}, {1, -2}, {-1, -1}, {2, 2}, {2, -1}, 0},
  };
  for (const auto& c : cases) {
    const Int n = 2, ld = 2;
    std::vector<Real> d(2, 99.0), w1(8), w2(8);
    Int res = 7, nfree = 2;
    ZMTH_QUADPR(&n, c.h.data(), &ld, c.g.data(), c.lo.data(), c.hi.data(), d.data(), &res, w1.data(), &nfree, w2.data());
    EXPECT_EQ(res, 0) << c.name;
    EXPECT_NEAR(d[0], c.d[0], 1e-10) << c.name;
    EXPECT_NEAR(d[1], c.d[1], 1e-10) << c.name;
    EXPECT_EQ(nfree, c.nfree) << c.name;
  }
}

// A Gauss-Newton step of two targets in a reflux ratio (order 1) and a distillate flow in kmol/s
// (order 1e-2): J'J has entries from 0.03 to 3e7 and a smallest eigenvalue near 2e-5, yet J is
// far from singular. Inside the box the step is the root of the linear model, J d = -f.
TEST(Quadpr, BadlyScaledVariablesGiveTheGaussNewtonStep) {
  const Real J[2][2] = {{0.0018907, 66.455}, {-0.16793, 5154.3}}, f[2] = {-0.0028637, -0.16131};
  std::vector<Real> h(4, 0.0), g(2, 0.0), lo{-1.95, -1.5e-4}, hi{1.95, 1.5e-4}, d(2), w(8);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 2; ++k) g[i] -= J[k][i] * f[k];
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) h[i + 2 * j] += J[k][i] * J[k][j];
  }
  const Int n = 2;
  Int res = 7, nfree = 0;
  ZMTH_QUADPR(&n, h.data(), &n, g.data(), lo.data(), hi.data(), d.data(), &res, w.data(), &nfree, w.data());
  const Real det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
  const Real d1 = (-f[0] * J[1][1] + f[1] * J[0][1]) / det, d2 = (-J[0][0] * f[1] + J[1][0] * f[0]) / det;
  EXPECT_EQ(res, 0);
  EXPECT_EQ(nfree, 2);
  EXPECT_NEAR(d[0], d1, 1e-8 * std::fabs(d1));
  EXPECT_NEAR(d[1], d2, 1e-8 * std::fabs(d2));
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(J[k][0] * d[0] + J[k][1] * d[1], -f[k], 1e-10);
}

TEST(Quadpr, MatchesAProjectedGradientSolutionOnALargerProblem) {
  // H = A'A for a 6 x 4 A of rank 3 (singular), g = A'b; bounds cut the unconstrained solution.
  const Int n = 4;
  const Real A[6][4] = {{1, 2, 0, 3}, {0, 1, 1, 1}, {2, 0, 1, 2}, {1, 1, 1, 2}, {3, 1, 0, 4}, {0, 2, 1, 2}};
  // Column 4 = column 1 + column 2: rank 3.
  const Real b[6] = {1, -2, 3, 0.5, 2, -1};
  std::vector<Real> h(16, 0.0), g(4, 0.0), lo{-0.3, -0.3, -0.3, -0.3}, hi{0.3, 0.3, 0.3, 0.3};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 6; ++k) g[i] += A[k][i] * b[k];
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 6; ++k) h[i + 4 * j] += A[k][i] * A[k][j];
  }
  auto obj = [&](const std::vector<Real>& d) {
    Real v = 0;
    for (int i = 0; i < 4; ++i) {
      v -= g[i] * d[i];
      for (int j = 0; j < 4; ++j) v += 0.5 * d[i] * h[i + 4 * j] * d[j];
    }
    return v;
  };
  // Reference: projected gradient descent run long enough to settle.
  std::vector<Real> ref(4, 0.0);
  for (int it = 0; it < 200000; ++it)
    for (int i = 0; i < 4; ++i) {
      Real q = -g[i];
      for (int j = 0; j < 4; ++j) q += h[i + 4 * j] * ref[j];
      ref[i] = std::min(hi[i], std::max(lo[i], ref[i] - 0.005 * q));
    }
  std::vector<Real> d(4), w(16);
  Int res = 0, nfree = 4;
  ZMTH_QUADPR(&n, h.data(), &n, g.data(), lo.data(), hi.data(), d.data(), &res, w.data(), &nfree, w.data());
  EXPECT_EQ(res, 0);
  EXPECT_NEAR(obj(d), obj(ref), 1e-9);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(d[i], lo[i] - 1e-14);
    EXPECT_LE(d[i], hi[i] + 1e-14);
  }
  EXPECT_LT(nfree, 4);
}

// The trust region is measured in the unknowns scaled by the Jacobian's columns: the same
// problem written with its second unknown in units a million times smaller takes the same steps,
// though a region measured in the raw unknowns would see a far longer Newton step there.
TEST(Doglg2, StepsDoNotDependOnTheUnitsOfTheUnknowns) {
  auto solve = [](Real unit) {
    kdx::numerics::reset_doglg2();
    const Int n = 2, nnz = 4;
    std::vector<Int> rows{1, 1, 2, 2}, cols{1, 2, 1, 2};
    // Powell's badly scaled function with x2 = unit * y.
    std::vector<Real> y{0.0, 1.0 / unit}, f(2), jv(4), p(2), s(2), w(4);
    auto F = [&](const std::vector<Real>& v) {
      return std::vector<Real>{1e4 * v[0] * unit * v[1] - 1.0, std::exp(-v[0]) + std::exp(-unit * v[1]) - 1.0001};
    };
    std::vector<Real> path;
    Real radius = 0.0;
    Int counter = 0, accept = 0;
    for (int it = 0; it < 8; ++it) {
      f = F(y);
      jv = {1e4 * unit * y[1], 1e4 * unit * y[0], -std::exp(-y[0]), -unit * std::exp(-unit * y[1])};
      std::vector<Real> a{jv[0], jv[2], jv[1], jv[3]};
      std::vector<Int> piv(2);
      p = {-f[0], -f[1]};
      ZMTH_LINEQ(a.data(), &n, &n, p.data(), piv.data());
      Int mode = 1;
      ZMTH_DOGLG2(&n, &nnz, y.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(), w.data(),
                  &radius, &counter, &mode, &accept);
      for (;;) {
        y[0] += s[0], y[1] += s[1];
        f = F(y);
        if (counter >= 5) break;
        mode = 2;
        ZMTH_DOGLG2(&n, &nnz, y.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(), w.data(),
                    &radius, &counter, &mode, &accept);
        if (accept == 0) break;
        mode = 3;
        ZMTH_DOGLG2(&n, &nnz, y.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(),
                    w.data(), &radius, &counter, &mode, &accept);
      }
      path.push_back(y[0]);
      path.push_back(unit * y[1]);
    }
    return path;
  };
  const std::vector<Real> a = solve(1.0), b = solve(1.0e6);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(b[k], a[k], 1e-9 * (std::fabs(a[k]) + 1e-12)) << "entry " << k;
}

TEST(Doglg2, SparseDoglegDrivesAPowellBadlyScaledSystem) {
  // Powell's badly scaled function: 1e4 x1 x2 = 1, exp(-x1) + exp(-x2) = 1.0001.
  kdx::numerics::reset_doglg2();
  const Int n = 2, nnz = 4;
  std::vector<Int> rows{1, 1, 2, 2}, cols{1, 2, 1, 2};
  std::vector<Real> x{0.0, 1.0}, f(2), jv(4), p(2), s(2), w(4);
  auto F = [&](const std::vector<Real>& v) {
    return std::vector<Real>{1e4 * v[0] * v[1] - 1.0, std::exp(-v[0]) + std::exp(-v[1]) - 1.0001};
  };
  Real radius = 0.0;
  Int counter = 0, accept = 0;
  int it = 0;
  for (; it < 200; ++it) {
    f = F(x);
    if (std::fabs(f[0]) + std::fabs(f[1]) < 1e-12) break;
    jv = {1e4 * x[1], 1e4 * x[0], -std::exp(-x[0]), -std::exp(-x[1])};
    // Newton step by the dense solver.
    std::vector<Real> a{jv[0], jv[2], jv[1], jv[3]};
    std::vector<Int> piv(2);
    p = {-f[0], -f[1]};
    ZMTH_LINEQ(a.data(), &n, &n, p.data(), piv.data());
    Int mode = 1;
    ZMTH_DOGLG2(&n, &nnz, x.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(), w.data(),
                &radius, &counter, &mode, &accept);
    for (;;) {
      x[0] += s[0];
      x[1] += s[1];
      f = F(x);
      if (counter >= 5) break;
      mode = 2;
      ZMTH_DOGLG2(&n, &nnz, x.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(), w.data(),
                  &radius, &counter, &mode, &accept);
      if (accept == 0) break;
      mode = 3;
      ZMTH_DOGLG2(&n, &nnz, x.data(), p.data(), s.data(), f.data(), rows.data(), cols.data(), jv.data(), w.data(),
                  &radius, &counter, &mode, &accept);
    }
  }
  EXPECT_LT(it, 200);
  EXPECT_NEAR(x[0], 1.098159e-5, 1e-10);
  EXPECT_NEAR(x[1], 9.106146, 1e-5);
}

// F1 = (1 - l/0.9) u + 2 (l - 0.5)(1.05 - l)^2 with l = z2/2, F2 = z2 - 2, u >= 0, from
// u = 1.1025 (F1 = 0) and z2 = 0, so that z2 = 2 lam along the path. The path holds u on its bound
// from lam = 0.5 and comes back into the box only at lam = 1.05, past the end, where the piece
// inside runs back in lam (the coefficient of u has changed its sign on the way). The root
// (0.0225, 2) lies on that piece: the point past lam = 1 lands on it. Followed on instead, the
// path went down through lam = 1, on to lam = -2 and more, and ended at the point limit.
TEST(Fcont, APointPastTheEndLandsOnItWhereverThePathTurns) {
  auto f = [](const std::vector<Real>& v, std::vector<Real>& r) {
    const Real l = v[1] / 2;
    r = {(1 - l / 0.9) * v[0] + 2 * (l - 0.5) * (1.05 - l) * (1.05 - l), v[1] - 2};
  };
  auto j = [](const std::vector<Real>& v, std::vector<Real>& r) {
    const Real l = v[1] / 2;
    r = {1 - l / 0.9, -v[0] / 1.8 + (1.05 - l) * (1.05 - l) - 2 * (l - 0.5) * (1.05 - l), 1.0};
  };
  kdx::numerics::reset_fcont();
  std::vector<Real> x{2 * 0.5 * 1.05 * 1.05, 0.0};
  const Path p = follow(2, {1, 1, 2}, {1, 2, 2}, x, f, j, 300, FcontBox{{0.0, -10.0}, {100.0, 10.0}, -1});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.outside, 0);
  EXPECT_NEAR(x[0], 0.0225, 1e-10);
  EXPECT_NEAR(x[1], 2.0, 1e-10);
  ASSERT_FALSE(p.lams.empty());
  EXPECT_GT(*std::max_element(p.lams.begin(), p.lams.end()), 1.0);  // the path did pass the end
  EXPECT_LT(p.points, 20);
}
