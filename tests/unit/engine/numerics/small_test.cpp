/*
 * Checks small dense numerical kernels against answers known in advance: a guarded exponential
 * with its derivative twin, normalisation to unit sum, a tridiagonal solver and a dense LU solver,
 * plus the extent of some shared word records. The solver tests mostly choose a solution first,
 * multiply it by the matrix to get the right-hand side, and expect the routine to overwrite that
 * side with the solution. Sizes go in by pointer and results come back in the caller's arrays, so
 * data needed after a call is kept in a separate copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/numerics/dexp.h"
#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

// e^x inside the range, the edge's value beyond it on either side (finite, never 0); the twin's
// derivatives are e^x times the exponent's along each direction, zero where the value is held.
TEST(Dexp, GuardedExponentialAndItsTwin) {
  struct Case {
    Real x, want;
    bool held;
  };
  // The last two rows lie outside the range on each side: 800 must give the value at 700, and -1e6
  // the value at -700.
  const Case cases[] = {{0.0, 1.0, false},
                        {1.0, std::exp(1.0), false},
                        {-2.5, std::exp(-2.5), false},
                        {700.0, std::exp(700.0), false},
                        {800.0, std::exp(700.0), true},
                        {-1e6, std::exp(-700.0), true}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(VT_DEXP(&c.x), c.want) << c.x;
    EXPECT_TRUE(std::isfinite(c.want) && c.want > 0.0);
    const Int n = 3, ld = 4;
    const Real gx[4] = {1.0, -2.0, 0.5, 99.0};
    // Prefilled with 7 so that a held case must write its zeros; the fourth slot exists because
    // the leading dimension 4 exceeds the 3 directions.
    Real gr[4] = {7.0, 7.0, 7.0, 7.0};
    EXPECT_DOUBLE_EQ(G_VT_DEXP(&n, &c.x, gx, &ld, gr, &ld), c.want) << c.x;
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(gr[k], c.held ? 0.0 : c.want * gx[k]) << c.x << " " << k;
    EXPECT_EQ(gr[3], 7.0);  // beyond the live directions nothing is written
  }
}

TEST(Norm1, ScalesToUnitSumAndReturnsTheSum) {
  std::vector<Real> v{1.0, 3.0, 4.0};
  Int n = 3;
  EXPECT_DOUBLE_EQ(ZMTH_NORM1(&n, v.data()), 8.0);
  EXPECT_DOUBLE_EQ(v[0], 0.125);
  EXPECT_DOUBLE_EQ(v[1], 0.375);
  EXPECT_DOUBLE_EQ(v[2], 0.5);
}

TEST(Norm1, ZeroNegativeOrNonFiniteSumGivesEvenSplit) {
  // The sums are 0, -0.5, NaN and infinity, so dividing by them could not give usable fractions.
  const std::vector<std::vector<Real>> cases{{0, 0, 0, 0}, {-1, 0.5, 0, 0}, {NAN, 1, 1, 1}, {INFINITY, 1, 1, 1}};
  // Copied by value because the routine overwrites its vector.
  for (auto v : cases) {
    Int n = 4;
    ZMTH_NORM1(&n, v.data());
    for (Real e : v) EXPECT_DOUBLE_EQ(e, 0.25);
  }
  Int zero = 0;
  EXPECT_EQ(ZMTH_NORM1(&zero, nullptr), 0.0);
}

namespace {
// Dense product of the tridiagonal layout (lower n-1, diagonal n, upper n-1).
std::vector<Real> tri_mul(const std::vector<Real>& coef, const std::vector<Real>& x) {
  const size_t n = x.size();
  std::vector<Real> b(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    // For n = 4 the ten coefficients split into lower 0..2, diagonal 3..6 and upper 7..9.
    b[j] += coef[n - 1 + j] * x[j];
    if (j + 1 < n) {
      b[j] += coef[2 * n - 1 + j] * x[j + 1];
      b[j + 1] += coef[j] * x[j];
    }
  }
  return b;
}
}  // namespace

TEST(Tridia, SolvesKnownSystemsIncludingOnesThatNeedRowInterchanges) {
  struct Case { std::vector<Real> coef; };
  const std::vector<Case> cases{
      {{-1, -1, -1, 2, 2, 2, 2, -1, -1, -1}},           // discrete Laplacian
      {{1, 1, 1, 0, 1, 0, 1, 2, 3, 4}},                  // zero diagonals: pivoting required
      {{5, -3, 1e-3, 1e-12, 2, 7, -1, 4, 2, 1}},          // tiny first pivot
      {{1e-20, 3.0, 2.0}},                               // n = 2
  };
  for (const auto& c : cases) {
    // The layout holds 3n - 2 coefficients, so 10 gives n = 4 and 4 gives n = 2.
    const size_t n = (c.coef.size() + 2) / 3;
    std::vector<Real> xt(n);
    for (size_t j = 0; j < n; ++j) xt[j] = 1.0 + 0.5 * j - 0.1 * j * j;
    std::vector<Real> b = tri_mul(c.coef, xt);
    Int nn = static_cast<Int>(n);
    ZMTH_TRIDIA(&nn, c.coef.data(), b.data());
    for (size_t j = 0; j < n; ++j) EXPECT_NEAR(b[j], xt[j], 1e-10 * (1 + std::fabs(xt[j]))) << "n=" << n << " j=" << j;
  }
}

TEST(Tridia, SingularSystemStaysFinite) {
  std::vector<Real> coef0(10, 0.0);
  std::vector<Real> b{1, 2, 3, 4};
  Int n = 4;
  ZMTH_TRIDIA(&n, coef0.data(), b.data());
  for (Real e : b) EXPECT_TRUE(std::isfinite(e));
}

TEST(Lineq, SolvesAndResolvesWithKeptFactors) {
  // A with a zero leading entry (pivoting needed) stored with a leading dimension of 4.
  const Int n = 3, lda = 4;
  const Real A[3][3] = {{0, 2, 1}, {1, 1, 1}, {4, -2, 3}};  // rows
  std::vector<Real> a(lda * n, 99.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + j * lda] = A[i][j];
  const Real x1[3] = {1, -2, 3}, x2[3] = {0.5, 0.25, -4};
  // Multiplies by A, not by a, because a holds the factors once the first solve has run.
  auto rhs = [&](const Real* x) {
    std::vector<Real> b(3, 0.0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b[i] += A[i][j] * x[j];
    return b;
  };
  std::vector<Real> b = rhs(x1);
  std::vector<Int> piv(n);
  ZMTH_LINEQ(a.data(), &n, &lda, b.data(), piv.data());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], x1[i], 1e-13);
  EXPECT_EQ(a[3], 99.0);  // padding row untouched
  std::vector<Real> c = rhs(x2);
  // Needs a and piv exactly as the preceding solve left them; only the right-hand side is new.
  ZMTH_LINEQ1(a.data(), &n, &lda, c.data(), piv.data());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], x2[i], 1e-13);
}

TEST(Lineq, RealWorkAreaServesAsPivotVectorAndHilbertIsAccurate) {
  const Int n = 6;
  std::vector<Real> a(n * n), xt(n), b(n, 0.0), piv(n);
  for (Int j = 0; j < n; ++j) xt[j] = 1.0;
  for (Int i = 0; i < n; ++i)
    for (Int j = 0; j < n; ++j) {
      a[i + j * n] = 1.0 / (i + j + 1);
      // Each right-hand side entry is its row's sum, which makes the exact solution all ones.
      b[i] += a[i + j * n];
    }
  ZMTH_LINEQ(a.data(), &n, &n, b.data(), piv.data());
  for (Int i = 0; i < n; ++i) EXPECT_NEAR(b[i], 1.0, 1e-7);  // cond ~ 1.5e7
}

TEST(Lineq, SingularMatrixGivesFiniteNumbers) {
  const Int n = 2;
  // Stored by columns, row 2 is twice row 1 while both right-hand sides are 1, so no exact
  // solution exists and only finiteness is checked.
  std::vector<Real> a{1, 2, 2, 4}, b{1, 1};
  std::vector<Int> piv(2);
  ZMTH_LINEQ(a.data(), &n, &n, b.data(), piv.data());
  EXPECT_TRUE(std::isfinite(b[0]) && std::isfinite(b[1]));
}

TEST(NumericsRecords, DiagnosticLevelsHoldEveryWordTheColumnReads) {
  // The set-up copies 38 level words and the system counter reads word 39.
  EXPECT_NO_THROW(ZMTH_KDXRC3.i(39) = 0);
  // Assigning a word to itself exercises the index without changing the shared record.
  EXPECT_NO_THROW(ZMTH_PPSCLR.i(62) = ZMTH_PPSCLR.i(62));
  EXPECT_NO_THROW(ZMTH_SPOPT2.i(21) = ZMTH_SPOPT2.i(21));
}
