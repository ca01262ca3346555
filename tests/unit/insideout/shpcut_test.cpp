// Sharp cuts of a component pool: what is taken plus what is left is the pool, the target is met
// exactly in its basis, and the order decides which components go.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "tests/support/weights.h"
#include "engine/du/du.h"
#include "src/insideout/outerloop.h"

using namespace kdx;

namespace {

struct SharpCut : ::testing::Test {
  // Three components: molecular weights 30, 60, 120 and standard volumes 0.05, 0.08, 0.15.
  void SetUp() override {
    dms::reset(1 << 12);
    test::set_weights({30.0, 60.0, 120.0}, {0.05, 0.08, 0.15});
  }
  const Int idx[3] = {1, 2, 3};
};

// Heaviest first, a mass target: the heaviest goes whole, the next only for the rest of the
// target; pool and cut add up to the feed.
TEST_F(SharpCut, MassTargetTakesTheHeaviestFirst) {
  std::vector<Real> pool = {1.0, 1.0, 1.0}, taken(3);
  const Int order[] = {3, 2, 1};
  Real total = 0;
  Int st = 9;
  SHPCUT(3, order, idx, pool.data(), taken.data(), 150.0, 1, total, st);
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(taken[2], 1.0);
  EXPECT_DOUBLE_EQ(taken[1], 0.5);
  EXPECT_DOUBLE_EQ(taken[0], 0.0);
  EXPECT_DOUBLE_EQ(120.0 * taken[2] + 60.0 * taken[1], 150.0);
  EXPECT_DOUBLE_EQ(total, 1.5);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(pool[i] + taken[i], 1.0);
}

// A volume target and a molar one.
TEST_F(SharpCut, VolumeAndMoleTargets) {
  std::vector<Real> pool = {2.0, 1.0, 0.0}, taken(3);
  const Int order[] = {1, 2, 3};
  Real total = 0;
  Int st = 9;
  SHPCUT(3, order, idx, pool.data(), taken.data(), 0.14, 2, total, st);
  EXPECT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(taken[0], 2.0);
  EXPECT_NEAR(taken[1], 0.04 / 0.08, 1e-15);
  SHPCUT(3, order, idx, pool.data(), taken.data(), 0.25, 0, total, st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(taken[1], 0.25, 1e-15);
  EXPECT_NEAR(pool[1], 0.25, 1e-15);
}

// Asking for the whole pool or more leaves nothing over: status -1, the pool taken.
TEST_F(SharpCut, WholePoolTakenIsAFailure) {
  std::vector<Real> pool = {1.0, 2.0, 0.0}, taken(3);
  const Int order[] = {1, 2, 3};
  Real total = 0;
  Int st = 0;
  SHPCUT(3, order, idx, pool.data(), taken.data(), 3.0, 0, total, st);
  EXPECT_EQ(st, -1);
  EXPECT_DOUBLE_EQ(total, 3.0);
  EXPECT_EQ(pool[0] + pool[1], 0.0);
}

// Decreasing keys, equal keys in their own order.
TEST(ComponentOrder, DecreasingKeysStable) {
  const Real keys[] = {60.0, -5.0, 120.0, 60.0};
  Int order[4] = {}, work[4] = {};
  const Int n = 4;
  DU_CORDER(&n, keys, order, work);
  EXPECT_EQ(std::vector<Int>(order, order + 4), (std::vector<Int>{3, 1, 4, 2}));
}

}  // namespace
