// Broyden update: the first step is a substitution, a linear residual is solved once B has
// learnt its slope, and the update never divides by a zero denominator.
#include <gtest/gtest.h>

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
