// Stage profiles from (stage, value) pairs.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/uu.h"

using kdx::Int;
using kdx::Real;

TEST(Atprof, LinearBetweenGivenStagesFlatBeyond) {
  const Int n = 3, nstg = 7;
  const Int stages[] = {5, 2, 9};  // a stage outside the column is left out
  const Real values[] = {350.0, 320.0, 999.0};
  std::vector<Real> p(nstg, 0.0);
  UU_ATPROF(&n, stages, values, &nstg, p.data());
  const std::vector<Real> want = {320, 320, 330, 340, 350, 350, 350};
  for (Int j = 0; j < nstg; ++j) EXPECT_DOUBLE_EQ(p[j], want[j]) << j + 1;
}

TEST(Atprof, NoPairLeavesTheProfile) {
  const Int n = 0, nstg = 2;
  std::vector<Real> p = {1.0, 2.0};
  UU_ATPROF(&n, nullptr, nullptr, &nstg, p.data());
  EXPECT_EQ(p[1], 2.0);
}
