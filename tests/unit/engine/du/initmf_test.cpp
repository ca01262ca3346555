// Composition estimates spread over the stages: normalised on the column's components, linear in
// the stage number between given stages, flat beyond them, so that every stage sums to one.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/initmf.h"

using kdx::Int;
using kdx::Real;

namespace {

const Real kInitmfMiss = kdx::dms::kRealMissing;

// Three simulation components; the column holds the third and the first, in that order.
struct Initmf : ::testing::Test {
  void SetUp() override { kdx::dms::reset(1 << 12); }
  Int nstg = 8, ncl = 2, ncomp = 3, word = 0;
  const Int idxcl[2] = {3, 1};
  std::vector<Real> profile = std::vector<Real>(16, -1.0);
  Real x(Int i, Int j) const { return profile[size_t((j - 1) * ncl + i - 1)]; }
  void spread(const std::vector<Int>& stages, const std::vector<Real>& values) {
    Int count = static_cast<Int>(stages.size());
    DU_INITMF(&nstg, &ncl, &ncomp, idxcl, &count, stages.data(), &word, values.data(), profile.data());
  }
};

TEST_F(Initmf, LinearBetweenGivenStagesFlatBeyondAndSummingToOne) {
  // Stage 6 names a component off the column's list (left out before normalising); stage 2
  // leaves the third component missing (0); stage 9 lies below the column and stage 4 has nothing
  // on the column's list: both are passed over.
  spread({6, 2, 9, 4}, {0.2, 0.2, 0.6, /**/ 0.8, kInitmfMiss, kInitmfMiss, /**/ 0.5, 0.0, 0.5, /**/ kInitmfMiss, 1.0, kInitmfMiss});
  const Real third[] = {0.0, 0.0, 0.1875, 0.375, 0.5625, 0.75, 0.75, 0.75};
  for (Int j = 1; j <= nstg; ++j) {
    EXPECT_NEAR(x(1, j), third[j - 1], 1e-15) << "stage " << j;
    EXPECT_NEAR(x(1, j) + x(2, j), 1.0, 1e-15) << "stage " << j;
  }
}

TEST_F(Initmf, StageGivenTwiceKeepsItsLastEntry) {
  spread({3, 3}, {0.5, 0.0, 0.5, /**/ 0.1, 0.0, 0.3});
  for (Int j = 1; j <= nstg; ++j) {
    EXPECT_DOUBLE_EQ(x(1, j), 0.75) << "stage " << j;
    EXPECT_DOUBLE_EQ(x(2, j), 0.25) << "stage " << j;
  }
}

TEST_F(Initmf, NothingUsableLeavesTheProfile) {
  spread({0, 9}, {0.5, 0.0, 0.5, /**/ 0.5, 0.0, 0.5});
  spread({2}, {-0.3, 0.4, kInitmfMiss});
  spread({}, {});
  for (Real v : profile) EXPECT_EQ(v, -1.0);
}

}  // namespace
