// Whether the pressures a rating leaves agree with those the column was solved at: the column's
// own tolerance decides, so a run converged to 1e-10 is not accepted at pressures 10 Pa off
// (which its open system then had to correct), while an ordinary run keeps the test it had.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/uu.h"
#include "src/sizing/sizing.h"

using namespace kdx;

namespace {

struct AgreeCase {
  Real tol;       // TOL-OL (0: none set)
  Real solved;    // N/m2
  Real shift;     // N/m2 the rating moved one stage by
  bool agree;
};

class PressuresAgree : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(PressuresAgree, TheColumnsToleranceDecides) {
  const AgreeCase& c = GetParam();
  const Real kept = UU_KDXRC7.r(1);
  UU_KDXRC7.r(1) = c.tol;
  const std::vector<Real> solved{c.solved * 0.99, c.solved, c.solved * 1.01};
  std::vector<Real> now = solved;
  now[1] += c.shift;
  EXPECT_EQ(pressures_agree(solved, now.data()), c.agree);
  now[1] = solved[1] - c.shift;
  EXPECT_EQ(pressures_agree(solved, now.data()), c.agree);
  UU_KDXRC7.r(1) = kept;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PressuresAgree,
    ::testing::Values(
        // The default tolerance: 1e-4 of the pressure, at least 1 Pa (0.1 bar's share).
        AgreeCase{1e-4, 101325.0, 10.0, true}, AgreeCase{1e-4, 101325.0, 10.2, false},
        AgreeCase{1e-4, 5000.0, 0.99, true}, AgreeCase{1e-4, 5000.0, 1.01, false},
        // A loose tolerance does not loosen the test; none given is the default.
        AgreeCase{1e-2, 101325.0, 10.2, false}, AgreeCase{0.0, 101325.0, 10.0, true},
        // A tight run is held to its own tolerance.
        AgreeCase{1e-10, 101325.0, 5e-6, true}, AgreeCase{1e-10, 101325.0, 2e-5, false},
        AgreeCase{1e-8, 5000.0, 5e-5, true}, AgreeCase{1e-8, 5000.0, 2e-4, false}));

}  // namespace
