// Broyden update: the first step is a substitution, a linear residual is solved once B has
// learnt its slope, and the update never divides by a zero denominator.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/insideout/harness.h"
#include "tests/support/param_name.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

struct Q {
  Int n;
  Vec x, d, g, gold, b;
  Real rms = 0;
  explicit Q(Int n_) : n(n_), x(n_), d(n_), g(n_), gold(n_), b(n_ * n_) {}
  void call(bool start, bool update, bool advance) {
    Int s = start ? -1 : 0, u = update ? -1 : 0, a = advance ? -1 : 0;
    BRYUPD(s, u, a, n, x.view(), d.view(), g.view(), gold.view(), b.view(), rms);
  }
};

TEST(Bryupd, StartIsASubstitutionStep) {
  fresh_store();
  Q q(3);
  q.x.d = {1, 2, 3};
  q.g.d = {0.5, -1, 2};
  q.call(true, false, true);
  EXPECT_EQ(q.x.d, (std::vector<Real>{1.5, 1, 5}));
  EXPECT_EQ(q.d.d, q.g.d);
  EXPECT_EQ(q.gold.d, q.g.d);
  for (Int j = 1; j <= 3; ++j)
    for (Int k = 1; k <= 3; ++k) EXPECT_EQ(q.b(j + (k - 1) * 3), j == k ? -1.0 : 0.0);
  EXPECT_NEAR(q.rms, std::sqrt((0.25 + 1 + 4) / 3), 1e-15);
}

// G(x) = b - 2x: after the substitution step one update gives B = -1/2 and lands on the root.
TEST(Bryupd, LinearResidualIsSolvedAfterOneUpdate) {
  fresh_store();
  Q q(1);
  const Real bb = 3.0;
  q.x(1) = 0.0;
  q.g(1) = bb - 2 * q.x(1);
  q.call(true, false, true);
  q.g(1) = bb - 2 * q.x(1);
  q.call(false, true, true);
  EXPECT_NEAR(q.b(1), -0.5, 1e-15);
  EXPECT_NEAR(q.x(1), bb / 2, 1e-15);
}

// A linear system in three unknowns: the quasi-Newton iteration converges.
TEST(Bryupd, ConvergesOnALinearSystem) {
  fresh_store();
  const Real m[3][3] = {{3, 1, 0}, {1, 4, 1}, {0, 1, 2}};
  const Real r[3] = {1, 2, 3};
  Q q(3);
  auto resid = [&] {
    for (int i = 0; i < 3; ++i) {
      Real s = r[i];
      for (int k = 0; k < 3; ++k) s -= 0.2 * m[i][k] * q.x.d[static_cast<size_t>(k)];
      q.g.d[static_cast<size_t>(i)] = s;
    }
  };
  resid();
  q.call(true, false, true);
  for (int it = 0; it < 40 && q.rms > 1e-12; ++it) {
    resid();
    q.call(false, true, true);
  }
  resid();
  for (Real g : q.g.d) EXPECT_NEAR(g, 0.0, 1e-10);
}

TEST(Bryupd, WithoutUpdateTheMatrixStays) {
  fresh_store();
  Q q(2);
  q.b.d = {-2, 0.5, 0.25, -1};
  q.g.d = {1, 2};
  const auto b0 = q.b.d;
  q.call(false, false, false);
  EXPECT_EQ(q.b.d, b0);
  EXPECT_DOUBLE_EQ(q.d(1), 2 * 1 - 0.25 * 2);
  EXPECT_DOUBLE_EQ(q.d(2), -0.5 * 1 + 1 * 2);
}

// The update without ADVANCE is Broyden's inverse formula: the new B maps the last change of
// the residual onto the last step (the secant condition) and, on any vector orthogonal to
// B^T d, acts as the old B did; the step is then -B G. A non-symmetric B of a size past a
// handful tells rows from columns.
TEST(Bryupd, UpdateMeetsTheSecantCondition) {
  fresh_store();
  const Int n = 9;
  Q q(n);
  for (Int k = 1; k <= n * n; ++k) q.b(k) = std::sin(1.3 * k) + (k % (n + 1) == 1 ? -3.0 : 0.0);
  for (Int j = 1; j <= n; ++j) {
    q.d(j) = 0.1 * std::cos(0.7 * j);
    q.gold(j) = std::sin(2.1 * j);
    q.g(j) = q.gold(j) + 0.05 * std::cos(1.9 * j + 0.3);
    q.x(j) = j;
  }
  const auto b0 = q.b.d, d0 = q.d.d, g = q.g.d, gold = q.gold.d;
  auto apply = [n](const std::vector<Real>& b, const std::vector<Real>& v) {
    std::vector<Real> out(size_t(n), 0.0);
    for (Int j = 0; j < n; ++j)
      for (Int k = 0; k < n; ++k) out[size_t(j)] += b[size_t(j + k * n)] * v[size_t(k)];
    return out;
  };
  q.call(false, true, false);
  std::vector<Real> y(static_cast<size_t>(n)), bt_d(static_cast<size_t>(n), 0.0);
  for (Int j = 0; j < n; ++j) y[size_t(j)] = g[size_t(j)] - gold[size_t(j)];
  const auto by = apply(q.b.d, y);
  for (Int j = 0; j < n; ++j) EXPECT_NEAR(by[size_t(j)], d0[size_t(j)], 1e-13) << j;
  // A vector orthogonal to B0^T d0 is mapped as before.
  for (Int k = 0; k < n; ++k)
    for (Int j = 0; j < n; ++j) bt_d[size_t(k)] += b0[size_t(j + k * n)] * d0[size_t(j)];
  std::vector<Real> u(static_cast<size_t>(n));
  Real uu = 0, ub = 0, bb = 0;
  for (Int k = 0; k < n; ++k) u[size_t(k)] = std::cos(3.1 * k);
  for (Int k = 0; k < n; ++k) ub += u[size_t(k)] * bt_d[size_t(k)], bb += bt_d[size_t(k)] * bt_d[size_t(k)];
  for (Int k = 0; k < n; ++k) u[size_t(k)] -= ub / bb * bt_d[size_t(k)], uu += u[size_t(k)] * u[size_t(k)];
  ASSERT_GT(uu, 0.1);
  const auto bu = apply(q.b.d, u), b0u = apply(b0, u);
  for (Int j = 0; j < n; ++j) EXPECT_NEAR(bu[size_t(j)], b0u[size_t(j)], 1e-13) << j;
  const auto bg = apply(q.b.d, g);
  for (Int j = 0; j < n; ++j) {
    EXPECT_NEAR(q.d(j + 1), -bg[size_t(j)], 1e-13) << j;
    EXPECT_EQ(q.x(j + 1), j + 1.0) << j;   // without ADVANCE x stays
    EXPECT_EQ(q.gold(j + 1), g[size_t(j)]) << j;
  }
}

struct Degenerate {
  const char* name;
  bool advance;
  std::vector<Real> d, g, gold;
};

// Denominators that vanish: p = 0 without ADVANCE; a last step of zero length (every variable
// held on a bound) and s + OMEGA q = 0 with it. B must stay and every output stay finite.
class BryupdDegenerate : public ::testing::TestWithParam<Degenerate> {};

TEST_P(BryupdDegenerate, MatrixStaysAndStepIsFinite) {
  fresh_store();
  const auto c = GetParam();
  Q q(2);
  q.b.d = {-1, 0, 0, -1};
  q.d.d = c.d;
  q.g.d = c.g;
  q.gold.d = c.gold;
  q.call(false, true, c.advance);
  EXPECT_EQ(q.b.d, (std::vector<Real>{-1, 0, 0, -1})) << c.name;
  EXPECT_DOUBLE_EQ(q.d(1), q.g(1));
  EXPECT_DOUBLE_EQ(q.d(2), q.g(2));
  for (Real v : q.x.d) EXPECT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BryupdDegenerate,
    ::testing::Values(Degenerate{"p = 0", false, {1, 0}, {1, 1}, {1, 1}},
                      Degenerate{"zero step", true, {0, 0}, {1, 1}, {0, 0}},
                      // s = 1, q = d . (B g) = -g(1) = -10: s + 0.1 q = 0
                      Degenerate{"s + omega q = 0", true, {1, 0}, {10, 0}, {0, 0}}),
    kdx::test::named_by([](const Degenerate& c) { return std::string(c.name); }));

}  // namespace
