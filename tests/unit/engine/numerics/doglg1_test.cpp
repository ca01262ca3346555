/*
 * Drives ZMTH_DOGLG1 on two-unknown systems through its mode protocol. Mode 1 turns a Newton step
 * p into a trial step s within the radius, the caller adds s to x and evaluates the residual
 * there, and mode 2 judges that trial. A nonzero answer means x is back at its base, and mode 3
 * then supplies a shorter step. The radius and counter carry over between these calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

// Rosenbrock as a system: r = (10 (x2 - x1^2), 1 - x1), root (1, 1).
void rosen(const std::vector<Real>& x, std::vector<Real>& r, std::vector<Real>& j) {
  r = {10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]};
  j = {-20.0 * x[0], -1.0, 10.0, 0.0};  // column-major
}
Real norm(const std::vector<Real>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

}  // namespace

class Doglg1 : public ::testing::Test {
 protected:
  void SetUp() override { kdx::numerics::reset_doglg1(); }
};

// The corrector's loop: Newton step by the dense solver, then trials judged by mode 2.
TEST_F(Doglg1, DrivesRosenbrockToItsRootFromTheClassicStart) {
  const Int n = 2, nn = 4;
  std::vector<Real> x{-1.2, 1.0}, r, jac, copy(4), p(2), s(2);
  std::vector<Int> piv(2);
  Real radius = 0.01 * norm(x);
  Int counter = 0, answer = 0;
  int it = 0;
  for (; it < 100; ++it) {
    rosen(x, r, jac);
    if (norm(r) < 1e-12) break;
    // The dense solve gets its own copy, so jac still holds the Jacobian for the step calls below.
    copy = jac;
    // The right side goes in as -r and the Newton step comes back in p: the start gives r = (-4.4,
    // 2.2) and p = (2.2, -4.84), far longer than the first radius of about 0.0156.
    p = {-r[0], -r[1]};
    ZMTH_LINEQ(copy.data(), &n, &n, p.data(), piv.data());
    Int mode = 1;
    ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), copy.data(), &radius,
                &counter, &mode, &answer);
    EXPECT_EQ(counter, 1);
    EXPECT_LE(norm(s), radius * (1 + 1e-12));
    for (;;) {
      x[0] += s[0];
      x[1] += s[1];
      // The trial's Jacobian goes to a throwaway, because modes 2 and 3 still work with the one at
      // the base point.
      std::vector<Real> jt;
      rosen(x, r, jt);
      // The fifth trial is kept without being judged, which bounds the inner loop.
      if (counter >= 5) break;
      mode = 2;
      ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), copy.data(), &radius,
                  &counter, &mode, &answer);
      if (answer == 0) break;
      mode = 3;
      ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), copy.data(), &radius,
                  &counter, &mode, &answer);
    }
  }
  EXPECT_LT(it, 100);
  EXPECT_NEAR(x[0], 1.0, 1e-10);
  EXPECT_NEAR(x[1], 1.0, 1e-10);
}

TEST_F(Doglg1, RejectedTrialPutsXBackAndShrinksTheRadius) {
  const Int n = 2, nn = 4;
  std::vector<Real> x{0.0, 0.0}, r{1.0, 1.0}, jac{1.0, 0.0, 0.0, 1.0}, p{-1.0, -1.0}, s(2);
  Real radius = 0.5;
  // The odd start value of answer shows that mode 2 really writes it.
  Int counter = 0, answer = -7, mode = 1;
  ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), jac.data(), &radius,
              &counter, &mode, &answer);
  EXPECT_NEAR(norm(s), 0.5, 1e-14);  // Newton step too long: cut to the radius
  EXPECT_NEAR(s[0], s[1], 1e-14);
  x = {s[0], s[1]};
  r = {5.0, 5.0};  // worse than at the base
  mode = 2;
  ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), jac.data(), &radius,
              &counter, &mode, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 0.0);
  EXPECT_LT(radius, 0.5);
  mode = 3;
  ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), jac.data(), &radius,
              &counter, &mode, &answer);
  EXPECT_EQ(counter, 2);
  EXPECT_NEAR(norm(s), radius, 1e-14);
  // A non-finite residual at the trial is a failed trial too.
  x = {s[0], s[1]};
  r = {NAN, 0.0};
  mode = 2;
  ZMTH_DOGLG1(&n, &nn, x.data(), p.data(), s.data(), r.data(), jac.data(), jac.data(), &radius,
              &counter, &mode, &answer);
  EXPECT_EQ(answer, 1);
}
