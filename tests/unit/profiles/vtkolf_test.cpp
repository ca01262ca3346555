// Stage profiles moved between stage counts and layouts: proportionally, through anchors from
// feed and outlet stages that kept their meaning, and through a given correspondence. A moved
// column keeps its ends, its temperatures within the old range and its compositions summing to
// one; a stage that follows a feed that moved takes the feed stage's old values.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/pxdn/records.h"
#include "src/profiles/profiles.h"

using namespace kdx;

namespace {

// A column of n stages: T rising 5 K a stage from 350 K, flows growing with the stage, and a
// binary whose light component falls linearly from 0.9 at the top to 0.1 at the bottom.
struct Column {
  Int n, nc = 2, room;
  std::vector<Real> t, l, v, x, y, x1, x2, q, w1, w4, w5;
  std::vector<Int> map;
  explicit Column(Int stages, Int space = 40) : n(stages), room(space) {
    t.assign(room, 0.0);
    l = v = q = w1 = t;
    x.assign(room * nc, 0.0);
    y = x1 = x2 = w4 = x;
    w5.assign(room * 16, 0.0);
    map.assign(room, 0);
    for (Int j = 1; j <= n; ++j) {
      t[j - 1] = 350.0 + 5.0 * (j - 1);
      l[j - 1] = 10.0 + j;
      v[j - 1] = 20.0 + j;
      q[j - 1] = j == 1 ? -1e6 : j == n ? 1e6 : 0.0;
      const Real a = n == 1 ? 0.5 : 0.9 - 0.8 * Real(j - 1) / Real(n - 1);
      x[(j - 1) * nc] = a;
      x[(j - 1) * nc + 1] = 1.0 - a;
      y[(j - 1) * nc] = std::min(1.0, 1.3 * a);
      y[(j - 1) * nc + 1] = 1.0 - y[(j - 1) * nc];
    }
  }
  // Old stage k's temperature.
  static Real told(Int k) { return 350.0 + 5.0 * (k - 1); }
};

class StageTransfer : public ::testing::Test {
 protected:
  void SetUp() override { dms::reset(1 << 14); }
};

// Layout of the kept profiles: one feed, two products, no heaters.
struct Layout {
  std::vector<Int> feeds, outs, phases;
};

void vtkolf(Column& c, Int n, Int n0, const Layout& now, const Layout& old, Int& changed, Int& fresh,
            Int npair = 0, std::vector<Int> oldst = {}, std::vector<Int> newst = {}) {
  Int mapfail = 0;
  const Int nin = Int(now.feeds.size()), nin0 = Int(old.feeds.size());
  const Int nout = Int(now.outs.size()), nout0 = Int(old.outs.size());
  const Int ialg = 1, unused = 0, nheat = 0;
  std::vector<Int> list = {1, 2};
  VTKOLF(n, n0, c.nc, 0, ialg, unused, c.t.data(), c.l.data(), c.v.data(), c.x.data(), c.x1.data(), c.x2.data(),
         c.y.data(), c.w1.data(), c.w1.data(), c.w1.data(), c.w4.data(), c.w5.data(), npair, oldst.data(),
         newst.data(), now.feeds.data(), old.feeds.data(), nin, nin0, now.outs.data(), old.outs.data(),
         now.phases.data(), old.phases.data(), nout, nout0, ialg, nullptr, nullptr, nheat, nheat, changed, fresh,
         mapfail, c.map.data(), list.data());
  c.n = n;
}

// Every stage of the moved column: compositions sum to one and lie within [0, 1], temperatures
// within the old column's range, flows positive.
void expect_sound(const Column& c, Int n0) {
  for (Int j = 1; j <= c.n; ++j) {
    EXPECT_GE(c.t[j - 1], Column::told(1) - 1e-9) << "stage " << j;
    EXPECT_LE(c.t[j - 1], Column::told(n0) + 1e-9) << "stage " << j;
    EXPECT_GT(c.l[j - 1], 0.0) << "stage " << j;
    EXPECT_GT(c.v[j - 1], 0.0) << "stage " << j;
    for (const auto* comp : {&c.x, &c.y}) {
      const Real a = (*comp)[(j - 1) * 2], b = (*comp)[(j - 1) * 2 + 1];
      EXPECT_NEAR(a + b, 1.0, 1e-12) << "stage " << j;
      EXPECT_GE(a, 0.0);
      EXPECT_LE(a, 1.0);
    }
  }
}

TEST_F(StageTransfer, ShorterColumnTakesEveryOtherStageAndKeepsItsEnds) {
  Column c(10);
  const Int n = 5, n0 = 10, ndec = 0;
  VTKDX1(n, n0, c.nc, ndec, c.t.data(), c.l.data(), c.v.data(), c.x.data(), nullptr, nullptr, c.y.data(),
         c.w1.data(), nullptr, nullptr, c.w4.data(), c.w5.data(), c.q.data(), nullptr, nullptr);
  c.n = n;
  const Int took[5] = {1, 4, 6, 8, 10};
  for (Int j = 1; j <= n; ++j) {
    EXPECT_DOUBLE_EQ(c.t[j - 1], Column::told(took[j - 1])) << j;
    EXPECT_DOUBLE_EQ(c.l[j - 1], 10.0 + took[j - 1]) << j;
  }
  // The condenser and reboiler duties stay at the ends.
  EXPECT_DOUBLE_EQ(c.q[0], -1e6);
  EXPECT_DOUBLE_EQ(c.q[n - 1], 1e6);
  expect_sound(c, n0);
}

TEST_F(StageTransfer, TallerColumnSpreadsTheOldStagesAndInterpolatesBetween) {
  Column c(5);
  const Int n = 10, n0 = 5, ndec = 0;
  VTKDX1(n, n0, c.nc, ndec, c.t.data(), c.l.data(), c.v.data(), c.x.data(), nullptr, nullptr, c.y.data(),
         c.w1.data(), nullptr, nullptr, c.w4.data(), c.w5.data(), c.q.data(), nullptr, nullptr);
  c.n = n;
  const Int at[5] = {1, 4, 6, 8, 10};
  for (Int i = 1; i <= n0; ++i) EXPECT_DOUBLE_EQ(c.t[at[i - 1] - 1], Column::told(i)) << i;
  // Filled stages lie between their neighbours: the profile stays monotone.
  for (Int j = 2; j <= n; ++j) EXPECT_GE(c.t[j - 1], c.t[j - 2]) << j;
  EXPECT_DOUBLE_EQ(c.q[0], -1e6);
  EXPECT_DOUBLE_EQ(c.q[n - 1], 1e6);
  expect_sound(c, n0);
}

TEST_F(StageTransfer, SameLayoutMovesNothing) {
  Column c(10);
  const Column before = c;
  const Layout lay{{5}, {1, 10}, {0, 0}};
  Int changed = 0, fresh = 0;
  vtkolf(c, 10, 10, lay, lay, changed, fresh);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(fresh, 0);
  EXPECT_EQ(c.t, before.t);
  EXPECT_EQ(c.x, before.x);
}

TEST_F(StageTransfer, HoleInTheKeptTemperaturesAsksForAFreshStart) {
  Column c(10);
  c.t[6] = DMS_RGLOB.r(kdx::dmsw::RMISS);
  const Column before = c;
  const Layout lay{{5}, {1, 10}, {0, 0}};
  Int changed = 0, fresh = 0;
  vtkolf(c, 12, 10, lay, lay, changed, fresh);
  EXPECT_NE(fresh & 1, 0);
  EXPECT_EQ(c.l, before.l);
}

TEST_F(StageTransfer, MovedFeedCarriesItsStageAlong) {
  Column c(10);
  const Layout old{{5}, {1, 10}, {0, 0}}, now{{7}, {1, 10}, {0, 0}};
  Int changed = 0, fresh = 0;
  vtkolf(c, 10, 10, now, old, changed, fresh);
  EXPECT_EQ(changed, 1);
  EXPECT_DOUBLE_EQ(c.t[7 - 1], Column::told(5));
  EXPECT_DOUBLE_EQ(c.x[(7 - 1) * 2], Column(10).x[(5 - 1) * 2]);
  EXPECT_DOUBLE_EQ(c.t[0], Column::told(1));
  EXPECT_DOUBLE_EQ(c.t[9], Column::told(10));
  for (Int j = 2; j <= 10; ++j) EXPECT_GE(c.t[j - 1], c.t[j - 2]) << j;
  expect_sound(c, 10);
}

// Layouts whose anchors are abandoned fall back to the proportional map, which with equal stage
// counts moves nothing.
struct Abandoned {
  const char* label;
  Layout old, now;
};

class AbandonedAnchors : public StageTransfer, public ::testing::WithParamInterface<Abandoned> {};

TEST_P(AbandonedAnchors, EqualCountsMoveNothing) {
  Column c(10);
  const Column before = c;
  Int changed = 0, fresh = 0;
  vtkolf(c, 10, 10, GetParam().now, GetParam().old, changed, fresh);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(c.t, before.t);
  EXPECT_EQ(c.y, before.y);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AbandonedAnchors,
    ::testing::Values(Abandoned{"FourInteriorFeeds", {{2, 3, 4, 5}, {1, 10}, {0, 0}}, {{3, 4, 5, 6}, {1, 10}, {0, 0}}},
                      Abandoned{"FeedLeavesTheBottom", {{10}, {1, 10}, {0, 0}}, {{6}, {1, 10}, {0, 0}}},
                      Abandoned{"OutletChangesItsPhase", {{5}, {1, 7, 10}, {0, 0, 0}}, {{5}, {1, 8, 10}, {0, 1, 0}}}),
    [](const auto& info) { return info.param.label; });

TEST_F(StageTransfer, GivenCorrespondenceMapsATallerColumn) {
  Column c(10);
  const Layout lay{{5}, {1, 10}, {0, 0}};
  Int changed = 0, fresh = 0;
  // Old stage 5 (the feed) is new stage 8 of a 15-stage column.
  vtkolf(c, 15, 10, {{8}, {1, 15}, {0, 0}}, lay, changed, fresh, 1, {5}, {8});
  EXPECT_EQ(changed, 1);
  EXPECT_DOUBLE_EQ(c.t[8 - 1], Column::told(5));
  EXPECT_DOUBLE_EQ(c.t[15 - 1], Column::told(10));
  for (Int j = 2; j <= 15; ++j) EXPECT_GE(c.t[j - 1], c.t[j - 2]) << j;
  expect_sound(c, 10);
}

TEST_F(StageTransfer, ThreePhaseDecanterEntriesFollowTheLastStage) {
  PXDN_RDR3X4.set(1, true);
  Column c(10);
  // One decanter node behind stage 10 with its own first-liquid composition.
  c.x1[10 * 2] = 0.3;
  c.x1[10 * 2 + 1] = 0.7;
  const Int n = 6, n0 = 10, ndec = 1;
  VTKDX1(n, n0, c.nc, ndec, c.t.data(), c.l.data(), c.v.data(), c.x.data(), c.x1.data(), c.x2.data(), c.y.data(),
         c.w1.data(), nullptr, nullptr, c.w4.data(), c.w5.data(), nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(c.x1[6 * 2], 0.3);
  EXPECT_DOUBLE_EQ(c.x1[6 * 2 + 1], 0.7);
  PXDN_RDR3X4.set(1, false);
}

// The engine's stage map: anchors out of order or off the column give no map.
TEST_F(StageTransfer, StageMapRefusesCrossedOrOutOfRangePairs) {
  std::vector<Int> map(20, -1);
  Int fail = 0;
  const Int n = 10, n0 = 10, two = 2;
  const Int crossedNew[2] = {3, 6}, crossedOld[2] = {6, 3};
  DU_PRFJDX(&n, &n0, &two, crossedNew, crossedOld, map.data(), nullptr, nullptr, &fail, nullptr);
  EXPECT_EQ(fail, 1);
  const Int one = 1, outNew[1] = {11}, outOld[1] = {5};
  DU_PRFJDX(&n, &n0, &one, outNew, outOld, map.data(), nullptr, nullptr, &fail, nullptr);
  EXPECT_EQ(fail, 1);
  const Int goodNew[1] = {4}, goodOld[1] = {4};
  DU_PRFJDX(&n, &n0, &one, goodNew, goodOld, map.data(), nullptr, nullptr, &fail, nullptr);
  EXPECT_EQ(fail, 0);
  for (Int j = 1; j <= n; ++j) EXPECT_EQ(map[j - 1], j);
}

}  // namespace
