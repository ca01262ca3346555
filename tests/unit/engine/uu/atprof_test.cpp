// Stage profiles from (stage, value) pairs; the pattern services' nonzero registration.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/nextnz.h"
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

// Single positions and runs go to the end of the lists in call order, a run in increasing
// column order; a count below one adds nothing; nothing already recorded moves.
TEST(Nextnz, AppendsPositionsAndRunsInCallOrder) {
  struct Call {
    Int row, first, n;
    bool single;
  };
  const Call calls[] = {{1, 7, 1, true},   {1, 3, 3, false}, {2, 9, 0, false},
                        {2, 9, -2, false}, {2, 5, 1, false}, {3, 1, 1, true}};
  const std::vector<Int> rows = {1, 1, 1, 1, 2, 3}, cols = {7, 3, 4, 5, 5, 1};
  std::vector<Int> irow(8, -1), jcol(8, -1);
  Int nnz = 0;
  for (const Call& c : calls) {
    if (c.single)
      UU_NEXTNZ(&nnz, irow.data(), jcol.data(), &c.row, &c.first);
    else
      UU_VNEXTNZ(&nnz, irow.data(), jcol.data(), &c.row, &c.first, &c.n);
  }
  ASSERT_EQ(nnz, Int(rows.size()));
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(irow[k], rows[k]) << k + 1;
    EXPECT_EQ(jcol[k], cols[k]) << k + 1;
  }
  EXPECT_EQ(irow[6], -1);  // nothing written past the entries recorded
}
