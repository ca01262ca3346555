// The rules of the rate-based Newton solve that stand on their own: the homotopy stepping
// towards lambda = 1, the finite-difference Jacobian by column groups against an exact
// Jacobian, the equation scale factors, the split of the stoichiometric coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"
#include "src/ratebased/vtrd3slv.h"

namespace kdx::test {
namespace {

using vtslv::Homotopy;

// Starting at 0.1 in four steps: the factor is 10^(1/4); lambda takes 0.1, 0.1 * 10^0.25,
// 0.1 * 10^0.5, 0.1 * 10^0.75 and then 1.0: five solves; from the second on at most 20
// iterations each.
TEST(RateBasedHomotopy, FourStepsFromATenthReachOneInFiveSolves) {
  Homotopy h;
  std::vector<Real> x{1.0}, acc{1.0};
  std::vector<Real> seen;
  std::vector<Int> limits;
  for (;;) {
    Int limit = 50;
    h.next(4, 0.1, limit);
    seen.push_back(h.lambda), limits.push_back(limit);
    if (!h.after(0, x, acc)) break;
  }
  ASSERT_EQ(seen.size(), 5u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(seen[size_t(k)], 0.1 * std::pow(10.0, 0.25 * k), 1e-12) << k;
  EXPECT_EQ(seen[4], 1.0);
  EXPECT_EQ(limits[0], 50);
  for (size_t k = 1; k < limits.size(); ++k) EXPECT_EQ(limits[k], 20);
}

// A failed first step ends the stepping at once; a failure later goes back to the last
// accepted point with the square root of the factor, and five retries end it.
TEST(RateBasedHomotopy, FailuresRetryFromTheLastAcceptedPoint) {
  {
    Homotopy h;
    std::vector<Real> x{5.0}, acc{1.0};
    Int limit = 50;
    h.next(4, 0.1, limit);
    EXPECT_FALSE(h.after(-1, x, acc));
    EXPECT_EQ(x[0], 5.0);
  }
  {
    Homotopy h;
    std::vector<Real> x{1.0}, acc{1.0};
    Int limit = 50;
    h.next(4, 0.1, limit);
    x[0] = 2.0;
    ASSERT_TRUE(h.after(0, x, acc));  // step 1 accepted at x = 2
    EXPECT_EQ(acc[0], 2.0);
    h.next(4, 0.1, limit);
    x[0] = 3.0;
    ASSERT_TRUE(h.after(0, x, acc));  // step 2 accepted at x = 3
    h.next(4, 0.1, limit);
    const Real f = h.f, lam = h.lambda;
    x[0] = 99.0;
    ASSERT_TRUE(h.after(-2, x, acc));  // step 3 fails
    EXPECT_EQ(x[0], 3.0);
    EXPECT_NEAR(h.f, std::sqrt(f), 1e-15);
    EXPECT_NEAR(h.lambda, lam / f, 1e-15);
    h.next(4, 0.1, limit);
    EXPECT_NEAR(h.lambda, lam / f * std::sqrt(f), 1e-14);
    // Structural failures end the stepping whatever the retry count.
    EXPECT_FALSE(Homotopy(h).after(-7, x, acc));
    // Five retries end it.
    Homotopy g = h;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(g.after(-1, x, acc)) << k;
    EXPECT_EQ(g.retries, 5);
    EXPECT_FALSE(g.after(-1, x, acc));
  }
}

// Four successes in a row after a retry square the factor once; without a retry it stays.
TEST(RateBasedHomotopy, FourSuccessesAfterARetrySquareTheFactor) {
  Homotopy h;
  std::vector<Real> x{1.0}, acc{1.0};
  Int limit = 50;
  h.next(100, 1.0e-6, limit);
  ASSERT_TRUE(h.after(0, x, acc));
  const Real f0 = h.f;
  for (int k = 0; k < 4; ++k) {
    h.next(100, 1.0e-6, limit);
    ASSERT_TRUE(h.after(0, x, acc));
  }
  EXPECT_EQ(h.f, f0);
  h.next(100, 1.0e-6, limit);
  ASSERT_TRUE(h.after(-1, x, acc));
  const Real f1 = h.f;
  for (int k = 0; k < 4; ++k) {
    h.next(100, 1.0e-6, limit);
    ASSERT_TRUE(h.after(0, x, acc));
  }
  EXPECT_EQ(h.retries, 0);
  EXPECT_NEAR(h.f, f1 * f1, 1e-15);
}

// F(x) = (x1^2 + x2, x2 x3, sin x3 + x4, x1 + x4): columns 1 and 3 share no row, nor 2 and 4.
// The differences by groups reproduce the exact Jacobian to the order of the perturbation, put
// x back and restore F.
TEST(RateBasedDifferenceJacobian, GroupsReproduceTheExactJacobian) {
  const auto F = [](const std::vector<Real>& x, std::vector<Real>& f) {
    f = {x[0] * x[0] + x[1], x[1] * x[2], std::sin(x[2]) + x[3], x[0] + x[3]};
  };
  std::vector<Int> rows{1, 1, 2, 2, 3, 3, 4, 4}, cols{1, 2, 2, 3, 3, 4, 1, 4};
  Int n = 4, nnz = 8, ngroup = 0, maxrow = 0, st = 0, len = 24;
  std::vector<Int> group(4), colptr(5), w(25);
  ZVOGRP(&n, &n, &nnz, rows.data(), cols.data(), group.data(), &ngroup, &maxrow, &st, w.data(), colptr.data(),
         w.data(), &len);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ngroup, 2);
  for (Int j = 1; j <= 4; ++j)
    for (Int e = colptr[size_t(j - 1)]; e < colptr[size_t(j)]; ++e) cols[size_t(e - 1)] = j;
  std::vector<Real> x{0.7, -1.3, 0.4, 2.0}, f, xs(4), fs(4), jac(8, 0.0);
  F(x, f);
  const std::vector<Real> x0 = x, f0 = f;
  Int k = 1, calls = 0;
  for (;;) {
    vtslv::VTSLVH(n, x.data(), n, f.data(), xs.data(), fs.data(), group.data(), ngroup, colptr.data(), rows.data(),
                  jac.data(), 1.0e-4, 1.0e-4, k);
    if (k < 1) break;
    F(x, f);
    ++calls;
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(f, f0);
  const auto exact = [&](Int r, Int c) {
    const Real* v = x0.data();
    if (r == 1) return c == 1 ? 2 * v[0] : 1.0;
    if (r == 2) return c == 2 ? v[2] : v[1];
    if (r == 3) return c == 3 ? std::cos(v[2]) : 1.0;
    return 1.0;
  };
  for (size_t e = 0; e < 8; ++e)
    EXPECT_NEAR(jac[e], exact(rows[e], cols[e]), 2e-4 * (1 + std::fabs(exact(rows[e], cols[e])))) << e;
}

TEST(RateBasedEquationScales, LargestRowEntryRaisedToThePower) {
  const std::vector<Int> rows{1, 1, 2, 3};
  const std::vector<Real> jac{-400.0, 3.0, 1.0e-9, 0.0};
  std::vector<Real> s(4);
  vtslv::equation_scales(4, 4, rows.data(), jac.data(), 0.5, s.data());
  EXPECT_DOUBLE_EQ(s[0], 20.0);
  EXPECT_DOUBLE_EQ(s[1], 1.0e-3);  // below 1e-6 raised to 1e-6 first
  EXPECT_EQ(s[2], 1.0);            // a row of zeros
  EXPECT_EQ(s[3], 1.0);            // a row without entries
}

TEST(RateBasedStoichiometry, SplitIntoReactantAndProductParts) {
  struct Case {
    Real v, a, b;
  };
  for (const Case c : {Case{-0.5, 1.5, 1.0}, Case{0.5, 1.0, 1.5}, Case{-2.0, 2.0, 0.0}, Case{3.0, 0.0, 3.0},
                       Case{1.0e-20, 0.0, 0.0}}) {
    Real a = -1, b = -1;
    vtslv::split_stoich(c.v, 1.0e-15, a, b);
    EXPECT_EQ(a, c.a) << c.v;
    EXPECT_EQ(b, c.b) << c.v;
  }
  EXPECT_EQ(vtslv::VTSLH2(2), 2);
  EXPECT_EQ(vtslv::VTSLH2(3), 0);
  EXPECT_EQ(vtslv::VTSLH2(-1), 0);
}

}  // namespace
}  // namespace kdx::test
