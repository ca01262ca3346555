#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"
#include "engine/numerics/sparse_lu.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Coo {
  Int n = 0;
  std::vector<Int> r, c;
  std::vector<Real> v;
  void add(Int i, Int j, Real x) { r.push_back(i); c.push_back(j); v.push_back(x); }
  Int nz() const { return static_cast<Int>(v.size()); }
  std::vector<Real> mul(const std::vector<Real>& x, bool transpose = false) const {
    std::vector<Real> b(n, 0.0);
    for (size_t k = 0; k < v.size(); ++k) {
      if (transpose) b[c[k] - 1] += v[k] * x[r[k] - 1];
      else b[r[k] - 1] += v[k] * x[c[k] - 1];
    }
    return b;
  }
};

// The test matrix: diagonally weak 5 x 5 with a duplicated entry (summed) and an explicit zero.
Coo sample() {
  Coo m;
  m.n = 5;
  m.add(1, 1, 0.0);  m.add(1, 2, 3.0);  m.add(1, 5, 1.0);
  m.add(2, 1, 2.0);  m.add(2, 2, 1.0);  m.add(2, 3, -1.0);
  m.add(3, 3, 4.0);  m.add(3, 4, 1.0);  m.add(3, 3, 1.0);   // (3,3) given twice: 5 in all
  m.add(4, 2, -2.0); m.add(4, 4, 6.0);
  m.add(5, 1, 1.0);  m.add(5, 5, 2.0);  m.add(5, 4, 0.0);   // explicit zero kept as structure
  return m;
}

struct Ma28 {
  Int n, nz, licn, lirn, iflag = 99;
  std::vector<Real> a, w;
  std::vector<Int> irn, icn, ikeep, iw;
  explicit Ma28(const Coo& m, Int room = 3)
      : n(m.n), nz(m.nz()), licn(room * m.nz()), lirn(2 * m.nz()), a(licn), w(m.n), irn(lirn), icn(licn),
        ikeep(5 * m.n), iw(8 * m.n) {
    load(m);
  }
  void load(const Coo& m) {
    std::copy(m.v.begin(), m.v.end(), a.begin());
    std::copy(m.r.begin(), m.r.end(), irn.begin());
    std::copy(m.c.begin(), m.c.end(), icn.begin());
  }
  Int analyse(Real u = 0.1) {
    ZMTH_MA28AD(&n, &nz, a.data(), &licn, irn.data(), &lirn, icn.data(), &u, ikeep.data(), iw.data(), w.data(), &iflag);
    return iflag;
  }
  Int refactor(const Coo& m) {
    std::copy(m.v.begin(), m.v.end(), a.begin());
    Int nzm = m.nz();
    ZMTH_MA28BD(&n, &nzm, a.data(), &licn, m.r.data(), m.c.data(), icn.data(), ikeep.data(), iw.data(), w.data(), &iflag);
    return iflag;
  }
  std::vector<Real> solve(std::vector<Real> b, Int mtype = 1) {
    ZMTH_MA28CD(&n, a.data(), &licn, icn.data(), ikeep.data(), b.data(), w.data(), &mtype);
    return b;
  }
};

const std::vector<Real> kX{1.0, -2.0, 0.5, 3.0, -1.5};

}  // namespace

class Sparse : public ::testing::Test {
 protected:
  void SetUp() override { ZMTH_MA28BK(); }
  void TearDown() override { ZMTH_MA28BK(); }
};

TEST_F(Sparse, SolvesWithDuplicatesSummedBothOrientations) {
  const Coo m = sample();
  Ma28 s(m);
  ASSERT_EQ(s.analyse(), 0);
  const std::vector<Real> x = s.solve(m.mul(kX));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], kX[i], 1e-12);
  const std::vector<Real> xt = s.solve(m.mul(kX, true), 0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(xt[i], kX[i], 1e-12);
}

TEST_F(Sparse, RefactorisesNewValuesIncludingAtExplicitZeros) {
  Coo m = sample();
  Ma28 s(m);
  ASSERT_EQ(s.analyse(), 0);
  // New values everywhere, and the explicit zero (5,4) now carries a value.
  for (auto& v : m.v) v *= 1.5;
  m.v[0] = 0.25;
  m.v[13] = -0.75;
  ASSERT_EQ(s.refactor(m), 0);
  const std::vector<Real> x = s.solve(m.mul(kX));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], kX[i], 1e-12);
  // The same entries in another order and without the duplicate split are accepted too.
  Coo shuffled;
  shuffled.n = 5;
  for (int k = m.nz() - 1; k >= 0; --k) shuffled.add(m.r[k], m.c[k], m.v[k]);
  ASSERT_EQ(s.refactor(shuffled), 0);
  const std::vector<Real> x2 = s.solve(m.mul(kX));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x2[i], kX[i], 1e-12);
  // An entry outside the analysed pattern asks for a new analysis.
  Coo extra = m;
  extra.add(1, 3, 1.0);
  EXPECT_NE(s.refactor(extra), 0);
}

TEST_F(Sparse, ReportsStructuralAndNumericalSingularityDistinctly) {
  Coo structural;  // column 3 empty
  structural.n = 3;
  structural.add(1, 1, 1.0); structural.add(2, 2, 1.0); structural.add(3, 1, 2.0); structural.add(3, 2, 5.0);
  EXPECT_EQ(Ma28(structural).analyse(), -1);

  Coo zeros;  // full structure only through explicit zeros: structure decides, values fail
  zeros.n = 2;
  zeros.add(1, 1, 1.0); zeros.add(2, 2, 0.0); zeros.add(1, 2, 2.0);
  EXPECT_EQ(Ma28(zeros).analyse(), -2);

  Coo rank2;  // row 3 = row 1 + row 2
  rank2.n = 3;
  const Real A[3][3] = {{1, 2, 0}, {0, 1, 3}, {1, 3, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rank2.add(i + 1, j + 1, A[i][j]);
  EXPECT_EQ(Ma28(rank2).analyse(), -2);
}

TEST_F(Sparse, BadStructureAndLackOfStorageHaveTheirOwnCodes) {
  const Coo m = sample();
  Coo bad = m;
  bad.r[2] = 6;
  EXPECT_EQ(Ma28(bad).analyse(), -12);
  Ma28 short_rows(m);
  short_rows.lirn = m.nz() - 1;
  EXPECT_EQ(short_rows.analyse(), -3);
  Ma28 short_factors(m);
  short_factors.licn = m.nz() - 1;
  EXPECT_EQ(short_factors.analyse(), -4);
  Ma28 empty(m);
  empty.n = 0;
  EXPECT_EQ(empty.analyse(), -10);
}

TEST_F(Sparse, ResetForgetsTheKeptFactorisations) {
  const Coo m = sample();
  Ma28 s(m);
  ASSERT_EQ(s.analyse(), 0);
  ZMTH_MA28BK();
  EXPECT_EQ(s.refactor(m), -14);
  ASSERT_EQ(s.analyse(), 0);
  ZMTH_MA30BK();
  EXPECT_EQ(s.refactor(m), -14);
}

namespace {
// Lays a system out in one work area as the two-phase Newton solve does.
struct Contrl {
  Int len, n, nz, ierr = 99;
  std::vector<kdx::Word> sw;
  Contrl(const Coo& m, Int length) : len(length), n(m.n), nz(m.nz()), sw(length) {
    ZMTH_SPOPT1.r(1) = 1e-4;
    ZMTH_SPOPT1.r(2) = 1e-4;
    ZMTH_SPOPT2.i(13) = 1;
    ZMTH_SPOPT2.i(15) = len / 4;
    ZMTH_SPOPT2.i(16) = len / 4 + nz;
    ZMTH_SPOPT2.i(20) = len - nz + 1;
  }
  std::vector<Real> run(const Coo& m, const std::vector<Real>& b, Int mode) {
    ZMTH_SPOPT2.i(3) = mode;
    for (Int k = 0; k < n; ++k) sw[ZMTH_SPOPT2.i(13) - 1 + k].r = b[k];
    for (Int k = 0; k < nz; ++k) {
      sw[ZMTH_SPOPT2.i(15) - 1 + k].i = m.r[k];
      sw[ZMTH_SPOPT2.i(16) - 1 + k].i = m.c[k];
      sw[ZMTH_SPOPT2.i(20) - 1 + k].r = m.v[k];
    }
    ZMTH_CONTRL(&sw[0].i, &sw[0].r, &len, &n, &nz, &ierr);
    // A failed solve names no solution: there is nothing to read back.
    if (ierr != 0) return {};
    std::vector<Real> x(n);
    for (Int k = 0; k < n; ++k) x[k] = sw.at(ZMTH_SPOPT2.i(21) - 1 + k).r;
    return x;
  }
};
}  // namespace

TEST(ContrlTest, AnalysesReusesAndAsksForANewAnalysisWhenItMust) {
  kdx::numerics::reset_contrl();
  Coo m = sample();
  Contrl c(m, 200);
  std::vector<Real> x = c.run(m, m.mul(kX), 2);
  ASSERT_EQ(c.ierr, 0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], kX[i], 1e-12);
  for (auto& v : m.v) v *= -0.5;
  x = c.run(m, m.mul(kX), 6);
  ASSERT_EQ(c.ierr, 0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], kX[i], 1e-12);
  Coo other = m;
  other.c[1] = 3;  // (1,3) was never analysed
  c.run(other, m.mul(kX), 6);
  EXPECT_EQ(c.ierr, -12);
  kdx::numerics::reset_contrl();
  c.run(m, m.mul(kX), 6);
  EXPECT_EQ(c.ierr, -12);
}

TEST(ContrlTest, SingularSystemsAndShortWorkArea) {
  kdx::numerics::reset_contrl();
  Coo rank2;
  rank2.n = 3;
  const Real A[3][3] = {{1, 2, 0}, {0, 1, 3}, {1, 3, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rank2.add(i + 1, j + 1, A[i][j]);
  Contrl c(rank2, 100);
  ZMTH_SPOPT2.i(21) = 1;  // as an earlier solve would leave it
  EXPECT_TRUE(c.run(rank2, {1, 1, 1}, 2).empty());
  EXPECT_EQ(c.ierr, -8);
  EXPECT_EQ(ZMTH_SPOPT2.i(21), 0);
  Coo structural;
  structural.n = 3;
  structural.add(1, 1, 1.0); structural.add(2, 1, 1.0); structural.add(3, 3, 1.0); structural.add(2, 3, 1.0);
  Contrl s(structural, 100);
  s.run(structural, {1, 1, 1}, 2);
  EXPECT_EQ(s.ierr, -7);
  Coo m = sample();
  Contrl tiny(m, 40);
  ZMTH_SPOPT2.i(20) = 40 - m.nz() + 5;  // values would run past the end
  Int len = 40, n = 5, nz = m.nz(), ierr = 0;
  ZMTH_CONTRL(&tiny.sw[0].i, &tiny.sw[0].r, &len, &n, &nz, &ierr);
  EXPECT_EQ(ierr, -9);
  ZMTH_SPOPT2.i(20) = 1;
  ZMTH_SPOPT2.i(15) = 38;
  ZMTH_CONTRL(&tiny.sw[0].i, &tiny.sw[0].r, &len, &n, &nz, &ierr);
  EXPECT_EQ(ierr, -10);
}

TEST_F(Sparse, KeptPivotOrderThatNoLongerSuitsTheValuesAsksForANewAnalysis) {
  // [[a, 1], [1, 0]]: with a = 1 the first pivot is a; with a = 0 that order breaks down, while
  // the matrix itself is regular (a row interchange solves it).
  Coo m;
  m.n = 2;
  m.add(1, 1, 1.0); m.add(1, 2, 1.0); m.add(2, 1, 1.0); m.add(2, 2, 0.0);
  Ma28 s(m);
  ASSERT_EQ(s.analyse(1.0), 0);
  m.v[0] = 0.0;
  EXPECT_NE(s.refactor(m), 0);
  s.load(m);
  ASSERT_EQ(s.analyse(1.0), 0);
  const std::vector<Real> x = s.solve(m.mul({2.0, -3.0}));
  EXPECT_NEAR(x[0], 2.0, 1e-14);
  EXPECT_NEAR(x[1], -3.0, 1e-14);
}

TEST(ContrlTest, ReuseThatBreaksDownAnswersOneAndAFreshAnalysisSolves) {
  kdx::numerics::reset_contrl();
  Coo m;
  m.n = 2;
  m.add(1, 1, 1.0); m.add(1, 2, 1.0); m.add(2, 1, 1.0); m.add(2, 2, 0.0);
  Contrl c(m, 40);
  ZMTH_SPOPT1.r(1) = 1.0;
  c.run(m, m.mul({1.0, 1.0}), 2);
  ASSERT_EQ(c.ierr, 0);
  m.v[0] = 0.0;
  c.run(m, m.mul({1.0, 1.0}), 6);
  EXPECT_EQ(c.ierr, 1);
  const std::vector<Real> x = c.run(m, m.mul({4.0, -1.0}), 2);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_NEAR(x[0], 4.0, 1e-14);
  EXPECT_NEAR(x[1], -1.0, 1e-14);
  ZMTH_SPOPT1.r(1) = 1e-4;
}

// A new analysis of the pattern analysed last keeps its ordering and factorises afresh: values
// the kept pivot order cannot take are solved, a structurally singular pattern stays so, and
// another pattern is analysed anew. Each answer is checked by its residual.
TEST(SparseLuKeptOrdering, ReanalysisOfTheSamePatternFactorisesAfresh) {
  using kdx::numerics::LuStatus;
  kdx::numerics::SparseLu lu;
  auto residual = [](const Coo& m, std::vector<Real> x, const std::vector<Real>& b) {
    const std::vector<Real> ax = m.mul(x);
    Real worst = 0.0;
    for (size_t i = 0; i < b.size(); ++i) worst = std::max(worst, std::fabs(ax[i] - b[i]));
    return worst;
  };
  // [[a, 1], [1, 0]]: the order found with a = 1 pivots on a, which a = 0 makes useless.
  Coo m;
  m.n = 2;
  m.add(1, 1, 1.0); m.add(1, 2, 1.0); m.add(2, 1, 1.0); m.add(2, 2, 0.0);
  ASSERT_EQ(lu.analyse_factor(2, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1.0), LuStatus::ok);
  m.v[0] = 0.0;
  EXPECT_EQ(lu.refactor(m.nz(), m.r.data(), m.c.data(), m.v.data()), LuStatus::unstable);
  ASSERT_EQ(lu.analyse_factor(2, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1.0), LuStatus::ok);
  std::vector<Real> b = m.mul({4.0, -1.0}), x = b;
  ASSERT_EQ(lu.solve(x.data()), LuStatus::ok);
  EXPECT_LT(residual(m, x, b), 1e-14);
  EXPECT_NEAR(x[0], 4.0, 1e-14);

  // Another pattern (the 5 x 5 sample) after it, then the sample with new values.
  Coo s = sample();
  ASSERT_EQ(lu.analyse_factor(5, s.nz(), s.r.data(), s.c.data(), s.v.data(), 0.1), LuStatus::ok);
  b = s.mul(kX), x = b;
  ASSERT_EQ(lu.solve(x.data()), LuStatus::ok);
  EXPECT_LT(residual(s, x, b), 1e-12);
  for (auto& v : s.v) v = -2.0 * v + 0.5;
  ASSERT_EQ(lu.analyse_factor(5, s.nz(), s.r.data(), s.c.data(), s.v.data(), 0.1), LuStatus::ok);
  b = s.mul(kX), x = b;
  ASSERT_EQ(lu.solve(x.data()), LuStatus::ok);
  EXPECT_LT(residual(s, x, b), 1e-12);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], kX[i], 1e-12);

  // Column 3 empty: structurally singular on the first analysis and on the repeat.
  Coo structural;
  structural.n = 3;
  structural.add(1, 1, 1.0); structural.add(2, 2, 1.0); structural.add(3, 1, 2.0); structural.add(3, 2, 5.0);
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(lu.analyse_factor(3, structural.nz(), structural.r.data(), structural.c.data(), structural.v.data(), 0.1),
              LuStatus::structurally_singular);
  EXPECT_FALSE(lu.factored());
  // A numerically singular matrix on the kept ordering is reported, and regular values after it
  // on the same pattern solve.
  Coo rank2;
  rank2.n = 3;
  const Real A[3][3] = {{1, 2, 0}, {0, 1, 3}, {1, 3, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rank2.add(i + 1, j + 1, A[i][j]);
  EXPECT_EQ(lu.analyse_factor(3, rank2.nz(), rank2.r.data(), rank2.c.data(), rank2.v.data(), 0.1),
            LuStatus::numerically_singular);
  rank2.v[8] = 4.0;  // (3,3): no longer the sum of the rows above
  ASSERT_EQ(lu.analyse_factor(3, rank2.nz(), rank2.r.data(), rank2.c.data(), rank2.v.data(), 0.1), LuStatus::ok);
  b = rank2.mul({1.0, -1.0, 2.0}), x = b;
  ASSERT_EQ(lu.solve(x.data()), LuStatus::ok);
  EXPECT_LT(residual(rank2, x, b), 1e-13);
}

// A Newton system in its own units: a trace flow's column of 1e-30 beside temperatures, and an
// energy row of 1e12. The matrix is the regular sample with rows and columns so scaled, so its
// answer is the sample's with the column scales undone. Unequilibrated, the factors' pivots span
// 1e-42 and the solve was refused as numerically singular; equilibrated, it solves to the digits
// the sample itself gives, in both orientations and after a refactorisation with new values.
TEST(ContrlTest, BadlyScaledRegularSystemSolvesEquilibrated) {
  using kdx::numerics::LuStatus;
  const std::vector<Real> rscale{1.0, 1e12, 1.0, 1e-3, 1.0}, cscale{1.0, 1.0, 1e-30, 1.0, 1e3};
  auto scaled = [&](Coo m) {
    for (size_t k = 0; k < m.v.size(); ++k) m.v[k] *= rscale[m.r[k] - 1] * cscale[m.c[k] - 1];
    return m;
  };
  // The answer of the scaled system for the sample's answer kX: x_j = kX_j / cscale_j.
  std::vector<Real> want(5);
  for (int j = 0; j < 5; ++j) want[j] = kX[j] / cscale[j];
  auto near = [&](const std::vector<Real>& x, const std::vector<Real>& w) {
    ASSERT_EQ(x.size(), w.size());
    for (size_t j = 0; j < w.size(); ++j) EXPECT_NEAR(x[j] / w[j], 1.0, 1e-12) << "unknown " << j + 1;
  };

  kdx::numerics::reset_contrl();
  Coo m = scaled(sample());
  Contrl c(m, 200);
  near(c.run(m, m.mul(want), 2), want);
  EXPECT_EQ(c.ierr, 0);
  Coo again = sample();
  for (auto& v : again.v) v = -2.0 * v + (v != 0.0 ? 0.5 : 0.0);
  again = scaled(again);
  near(c.run(again, again.mul(want), 6), want);
  EXPECT_EQ(c.ierr, 0);

  // The transposed solve takes the two scales the other way round.
  kdx::numerics::SparseLu lu;
  lu.set_equilibrate(true);
  ASSERT_EQ(lu.analyse_factor(5, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1e-4), LuStatus::ok);
  std::vector<Real> yt{2.0, -1e-12, 0.25, 4e3, -1.0};
  std::vector<Real> b = m.mul(yt, true);
  ASSERT_EQ(lu.solve(b.data(), true), LuStatus::ok);
  near(b, yt);

  // Without equilibration the same matrix is refused.
  kdx::numerics::SparseLu plain;
  EXPECT_EQ(plain.analyse_factor(5, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1e-4), LuStatus::numerically_singular);
}

// A trace's equilibrium row (K = 1e28 on its liquid flow, 3e6 on its vapour flow) beside the
// balance its flows enter (entries of 1): with rows scaled alone the balance may keep the liquid
// flow's pivot, and the trace row's own digits drown in the fill. Equilibrated from the first
// factorisation, that row is met to its own rounding.
TEST(SparseLuEquilibrated, TraceRowBesideABalanceIsMetToItsOwnRounding) {
  using kdx::numerics::LuStatus;
  // Unknowns: the trace's liquid flow (1e-31), its vapour flow (1e-9), the stream it leaves in.
  const std::vector<Int> r{1, 1, 2, 2, 2, 3, 3};
  const std::vector<Int> c{1, 2, 1, 2, 3, 2, 3};
  const std::vector<Real> v{-1.0, -1.0, 1e28, -3e6, 0.0, 0.0, 1.0};
  const std::vector<Real> want{1e-31, 1e-9, 2e-9};
  auto trace_row = [&](const std::vector<Real>& x) { return 1e28 * x[0] - 3e6 * x[1]; };
  auto solved = [&](kdx::numerics::SparseLu& lu) {
    std::vector<Real> b{-want[0] - want[1], trace_row(want), want[2]};
    b[1] += 3e-7;  // the trace row off by 3e-7: the step must take the liquid flow with it
    EXPECT_EQ(lu.analyse_factor(3, Int(r.size()), r.data(), c.data(), v.data(), 0.1), LuStatus::ok);
    EXPECT_EQ(lu.solve(b.data()), LuStatus::ok);
    return b;
  };
  kdx::numerics::SparseLu always;
  always.set_equilibrate_always(true);
  const std::vector<Real> x = solved(always);
  EXPECT_NEAR(trace_row(x), trace_row(want) + 3e-7, 1e-17);
  EXPECT_NEAR(x[0] + x[1], want[0] + want[1], 1e-24);
}

// A small diagonal pivot the threshold lets stand (2^-34 against 1 under a threshold of 1e-12)
// leaves pivots 2^-34 and -2^34: a ratio of 3e-21 in a matrix whose condition is about 4. Such
// factors are no verdict on the matrix: it is factorised again with the largest pivot of each
// column and solved. A matrix that is singular stays so under any pivoting.
TEST(ContrlTest, GrowthUnderAPermissiveThresholdIsNoSingularity) {
  const Real eps = std::ldexp(1.0, -34);
  Coo m;
  m.n = 3;
  m.add(1, 1, eps);   m.add(1, 2, 1.0);
  m.add(2, 1, 1.0);   m.add(2, 2, 0.0); m.add(2, 3, 1.0);
  m.add(3, 2, 1.0);   m.add(3, 3, 1.0);
  const std::vector<Real> want{1.0, -2.0, 0.5};
  kdx::numerics::reset_contrl();
  Contrl c(m, 120);
  ZMTH_SPOPT1.r(1) = 1e-12;
  const std::vector<Real> x = c.run(m, m.mul(want), 2);
  ASSERT_EQ(c.ierr, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], want[i], 1e-12) << "unknown " << i + 1;

  Coo rank2;  // row 3 = row 1 + row 2
  rank2.n = 3;
  rank2.add(1, 1, eps);       rank2.add(1, 2, 1.0);
  rank2.add(2, 1, 1.0);       rank2.add(2, 2, 0.0); rank2.add(2, 3, 1.0);
  rank2.add(3, 1, 1.0 + eps); rank2.add(3, 2, 1.0); rank2.add(3, 3, 1.0);
  kdx::numerics::reset_contrl();
  Contrl s(rank2, 120);
  ZMTH_SPOPT1.r(1) = 1e-12;
  s.run(rank2, rank2.mul(want), 2);
  EXPECT_EQ(s.ierr, -8);
}

// A matrix singular to working precision that still factorises (pivots 1 and 2^-46): the
// solution's part along the null direction would be the right-hand side's rounding over 2^-46.
// The solve leaves that part out and meets the equations it can: here the least-squares answer
// of the rank-one matrix of ones, x1 = x2 = (b1 + b2) / 4, not the (-1, 3) the factors give.
TEST(ContrlTest, DirectionNullToWorkingPrecisionIsLeftOut) {
  const Real d = std::ldexp(1.0, -46);
  Coo m;
  m.n = 2;
  m.add(1, 1, 1.0); m.add(1, 2, 1.0);
  m.add(2, 1, 1.0); m.add(2, 2, 1.0 + d);
  kdx::numerics::reset_contrl();
  Contrl c(m, 80);
  const std::vector<Real> x = c.run(m, {2.0, 2.0 + 3.0 * d}, 2);
  ASSERT_EQ(c.ierr, 0);
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
  // A nearly singular matrix whose smallest singular value stands well above rounding (5e-10) is
  // solved as it stands.
  Coo well;
  well.n = 2;
  well.add(1, 1, 1.0); well.add(1, 2, 1.0);
  well.add(2, 1, 1.0); well.add(2, 2, 1.0 + 1e-9);
  kdx::numerics::reset_contrl();
  Contrl w(well, 80);
  const std::vector<Real> y = w.run(well, {2.0, 2.0 + 3e-9}, 2);
  ASSERT_EQ(w.ierr, 0);
  EXPECT_NEAR(y[0], -1.0, 1e-6);
  EXPECT_NEAR(y[1], 3.0, 1e-6);
}

namespace {
// A Newton-like system in two parts that the block-triangular form keeps apart. The arrow: 40
// unknowns on a unit diagonal, each tied to a last unknown by entries of 2 in its row and
// column, so that a diagonal pivot is half its column's largest entry; taking the largest
// instead brings the dense row up and fills the factors. Beside it a small block (`tail`) that
// sets the case, its rows and columns scaled as a block in other units is.
constexpr Int kArrow = 40;
Coo arrow_with(const std::vector<std::vector<Real>>& tail, Real row_scale = 1.0, Real col_scale = 1.0) {
  Coo m;
  const Int nt = static_cast<Int>(tail.size());
  m.n = kArrow + nt;
  for (Int i = 1; i < kArrow; ++i) {
    m.add(i, i, 1.0);
    m.add(i, kArrow, 2.0);
    m.add(kArrow, i, 2.0);
  }
  m.add(kArrow, kArrow, 1.0);
  for (Int i = 0; i < nt; ++i)
    for (Int j = 0; j < nt; ++j)
      if (tail[i][j] != 0.0 || i == j) m.add(kArrow + 1 + i, kArrow + 1 + j, tail[i][j] * row_scale * col_scale);
  return m;
}
}  // namespace

// Factorised under a permissive threshold (1e-12), the tail [[e, 1, 0], [1, 0, 1], [0, 1, 1]]
// with e = 2^-34 keeps e as its pivot and grows -2^34 after it: a pivot ratio of 3e-21 in a
// matrix whose condition is a few hundred. Such factors say nothing about the matrix; the
// firmer threshold's factors are stable, their condition estimate shows the matrix regular, and
// they keep the arrow's sparse order (full partial pivoting fills it).
// A matrix singular to working precision, or so near it that the estimate cannot vouch for it,
// is still judged on the factors of full partial pivoting, as before.
TEST(SparseLuSingularity, ConditionNotPivotGrowthJudgesTheMatrix) {
  using kdx::numerics::LuStatus;
  const Real e = std::ldexp(1.0, -34);
  const Real d = std::ldexp(1.0, -52);
  struct Case {
    const char* what;
    std::vector<std::vector<Real>> tail;
    Real row_scale, col_scale;
    LuStatus status;
    bool sparse_order;  // kept under the firmer threshold, not full partial pivoting
    Real accuracy;      // relative error of the solution allowed
  };
  const std::vector<Case> cases{
      {"regular, pivots grown", {{e, 1, 0}, {1, 0, 1}, {0, 1, 1}}, 1.0, 1.0, LuStatus::ok, true, 1e-12},
      {"regular, badly scaled", {{e, 1, 0}, {1, 0, 1}, {0, 1, 1}}, 1e24, 1e-30, LuStatus::ok, true, 1e-12},
      // Row 3 = row 1 + row 2: singular whatever the pivoting.
      {"singular", {{e, 1, 0}, {1, 0, 1}, {1 + e, 1, 1}}, 1.0, 1.0, LuStatus::numerically_singular, false, 0.0},
      {"singular, badly scaled", {{e, 1, 0}, {1, 0, 1}, {1 + e, 1, 1}}, 1e24, 1e-30, LuStatus::numerically_singular,
       false, 0.0},
      // Row 3 = row 1 + row 2 + (0, 0, delta): with delta 2^-52 singular to working precision,
      // with 1e-9 regular and solved to the digits its condition (about 1e9) leaves.
      {"near-singular to rounding", {{e, 1, 0}, {1, 0, 1}, {1 + e, 1, 1 + d}}, 1.0, 1.0,
       LuStatus::numerically_singular, false, 0.0},
      {"near-singular, regular", {{e, 1, 0}, {1, 0, 1}, {1 + e, 1, 1 + 1e-9}}, 1.0, 1.0, LuStatus::ok, true, 1e-5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Coo m = arrow_with(k.tail, k.row_scale, k.col_scale);
    kdx::numerics::SparseLu lu;
    lu.set_equilibrate(true);
    const LuStatus s = lu.analyse_factor(m.n, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1e-12);
    EXPECT_EQ(s, k.status);
    if (s != LuStatus::ok) continue;
    EXPECT_EQ(lu.threshold() < 1.0, k.sparse_order);
    kdx::numerics::SparseLu full;
    full.set_equilibrate(true);
    ASSERT_EQ(full.analyse_factor(m.n, m.nz(), m.r.data(), m.c.data(), m.v.data(), 1.0), LuStatus::ok);
    if (k.sparse_order) {
      EXPECT_LT(lu.factor_entries(), full.factor_entries());
    }
    std::vector<Real> want(m.n);
    for (Int j = 0; j < m.n; ++j) want[j] = (1.0 + 0.1 * j) / (j < kArrow ? 1.0 : k.col_scale);
    std::vector<Real> x = m.mul(want);
    ASSERT_EQ(lu.solve(x.data()), LuStatus::ok);
    for (Int j = 0; j < m.n; ++j) EXPECT_NEAR(x[j] / want[j], 1.0, k.accuracy) << "unknown " << j + 1;
  }
}

// The linear-time ordering of a coordinate list must be the one a stable comparison sort gives:
// column-major, rows ascending, repeated entries in list order (their values are summed into one
// structural entry, so a different tie order would still change nothing, but a wrong key order
// would put a value in another entry).
TEST(SparseLuOrdering, ColumnMajorOrderIsTheStableSortOfTheList) {
  struct Case {
    Int n;
    std::vector<Int> rows, cols;
  };
  std::vector<Case> cases = {
      {1, {1}, {1}},
      {3, {3, 1, 2, 1, 3}, {1, 3, 2, 3, 1}},  // a repeated entry at (3,1) and at (1,3)
      {4, {4, 3, 2, 1, 4, 3, 2, 1}, {1, 1, 1, 1, 4, 4, 4, 4}},
  };
  // A banded list of 60 unknowns in a scrambled order with every fifth entry repeated.
  Case big{60, {}, {}};
  for (Int j = 1; j <= 60; ++j)
    for (Int i = std::max<Int>(1, j - 3); i <= std::min<Int>(60, j + 3); ++i) big.rows.push_back(i), big.cols.push_back(j);
  for (std::size_t k = 0; k < big.rows.size(); k += 5) big.rows.push_back(big.rows[k]), big.cols.push_back(big.cols[k]);
  for (std::size_t k = 0; k < big.rows.size(); ++k) {
    const std::size_t m = (k * 37 + 11) % big.rows.size();
    std::swap(big.rows[k], big.rows[m]);
    std::swap(big.cols[k], big.cols[m]);
  }
  cases.push_back(big);
  for (const Case& c : cases) {
    const Int nz = Int(c.rows.size());
    std::vector<Int> want(static_cast<std::size_t>(nz));
    for (Int k = 0; k < nz; ++k) want[std::size_t(k)] = k;
    std::stable_sort(want.begin(), want.end(), [&](Int a, Int b) {
      return c.cols[std::size_t(a)] != c.cols[std::size_t(b)] ? c.cols[std::size_t(a)] < c.cols[std::size_t(b)]
                                                              : c.rows[std::size_t(a)] < c.rows[std::size_t(b)];
    });
    EXPECT_EQ(kdx::numerics::column_major_order(c.n, nz, c.rows.data(), c.cols.data()), want) << "n = " << c.n;
  }
}
