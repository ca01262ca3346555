// Equilibrium constants of the stages' chemistry reactions: one per reaction instance, stage by
// stage, each at its own stage's temperature; stages without chemistry take no instance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "src/reactions/reactions.h"

using namespace kdx;

namespace {

struct Rdchmk : ::testing::Test {
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override { dms::reset(); }
};

TEST_F(Rdchmk, InstancesFollowTheStagesAtTheirTemperatures) {
  // Two sets: set 1 one equilibrium reaction (position 1), set 2 two (positions 2, 3) and stored
  // codes on both phases. Stages 1 and 4 have none, stage 2 set 1, stages 3 and 5 set 2.
  const Int nstg = 5, n = 2;
  std::vector<Int> counts(14, 0), starts(14, 1);
  counts[0] = 1, starts[0] = 1;
  counts[7] = 2, starts[7] = 2;
  const Int set[5] = {0, 1, 2, 0, 2};
  const Int code[3] = {2, 12, 35};
  const Real nu[6] = {-1, 1, -1, 1, 1, -1};
  const Real link[12] = {1.0, -200.0, 0.0, 0.0, -2.0, 0.0, 0.0, 0.01, 0.5, 100.0, 0.0, 0.0};
  const Real t[5] = {300.0, 320.0, 340.0, 360.0, 380.0};
  const Int comp[2] = {1, 2};
  std::vector<Real> lnk(6, -99.0), work(10, 0.0);
  std::vector<Int> iwork(10, 0);
  const Int zero = 0, nmax = 2, level = 0;
  RDCHMK(nstg, n, nullptr, nullptr, nmax, zero, counts.data(), starts.data(), set, code, nullptr, zero, lnk.data(),
         link, nu, nullptr, t, nullptr, comp, work.data(), iwork.data(), level, nullptr);
  auto law = [&](Int p, Real T) { return link[4 * (p - 1)] + link[4 * (p - 1) + 1] / T + link[4 * (p - 1) + 3] * T; };
  EXPECT_NEAR(lnk[0], law(1, 320.0), 1e-13);
  EXPECT_NEAR(lnk[1], law(2, 340.0), 1e-13);
  EXPECT_NEAR(lnk[2], law(3, 340.0), 1e-13);
  EXPECT_NEAR(lnk[3], law(2, 380.0), 1e-13);
  EXPECT_NEAR(lnk[4], law(3, 380.0), 1e-13);
  EXPECT_EQ(lnk[5], -99.0);
  // The last stage's codes, reduced to the property library's range.
  EXPECT_EQ(iwork[0], 2);
  EXPECT_EQ(iwork[1], 5);
}

TEST_F(Rdchmk, NoStagesLeaveTheConstantsUntouched) {
  std::vector<Int> counts(7, 0), starts(7, 1);
  counts[0] = 1;
  const Int code[1] = {2};
  const Real nu[2] = {-1, 1}, link[4] = {1, 0, 0, 0}, t[1] = {300.0};
  const Int comp[2] = {1, 2};
  std::vector<Real> lnk(1, -99.0), work(4);
  std::vector<Int> iwork(4);
  const Int zero = 0, one = 1, two = 2;
  RDCHMK(zero, two, nullptr, nullptr, one, zero, counts.data(), starts.data(), nullptr, code, nullptr, zero,
         lnk.data(), link, nu, nullptr, t, nullptr, comp, work.data(), iwork.data(), zero, nullptr);
  EXPECT_EQ(lnk[0], -99.0);
}

}  // namespace
