// ProfileSpline repair of the composition profiles: a component missing on some stages gets back the
// profile its other stages follow, every stage sums to one, and the dominant liquid component is
// held at its lowest fraction when that limit is on.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

struct ProfileSpline : ::testing::Test {
  void SetUp() override { KDXR_RDREA6.clear(), KDXR_RDLOLI.clear(), UU_KDXC13.clear(); }
  std::vector<Real> scratch = std::vector<Real>(18, 0.0);
};

// Six stages, two components: the first follows 0.05 j, the second the rest.
void linear(std::vector<Real>& f) {
  f.assign(12, 0.0);
  for (Int j = 1; j <= 6; ++j) f[2 * (j - 1)] = 0.05 * j, f[2 * (j - 1) + 1] = 1.0 - 0.05 * j;
}

TEST_F(ProfileSpline, MissingStagesTakeTheProfileOfTheOthers) {
  std::vector<Real> x, y;
  linear(x), linear(y);
  x[2 * 2] = 0.0, x[2 * 3] = 0.0;  // component 1 absent from the liquid of stages 3 and 4
  const std::vector<Int> flags = {0, 0};
  CSTSPL(6, 2, flags.data(), x.data(), y.data(), scratch.data());
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::SPLINED), -1);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::TINY), 1);  // a fraction below 1e-28 was seen
  // A natural cubic spline through points on a line is that line.
  EXPECT_NEAR(x[2 * 2], 0.15, 1e-12);
  EXPECT_NEAR(x[2 * 3], 0.20, 1e-12);
  for (Int j = 0; j < 6; ++j) {
    EXPECT_NEAR(x[2 * j] + x[2 * j + 1], 1.0, 1e-14);
    EXPECT_NEAR(y[2 * j], 0.05 * (j + 1), 1e-14);
  }
}

TEST_F(ProfileSpline, ProfilesPresentEverywhereOrOnOneStageAndAbsentPhasesStayAsTheyAre) {
  std::vector<Real> x, y;
  linear(x), linear(y);
  for (Int j = 1; j <= 6; ++j) y[2 * (j - 1)] = j == 2 ? 0.1 : 0.0;  // vapour only on stage 2
  for (Int j = 1; j <= 6; ++j) y[2 * (j - 1) + 1] = 1.0 - y[2 * (j - 1)];
  const std::vector<Real> x0 = x, y0 = y;
  // Component 1 is liquid-only: its vapour profile is not a phase it has.
  const std::vector<Int> flags = {-1, 0};
  CSTSPL(6, 2, flags.data(), x.data(), y.data(), scratch.data());
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::SPLINED), 0);
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], x0[k], 1e-15) << k;
  for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], y0[k], 1e-15) << k;
}

TEST_F(ProfileSpline, EveryStageOfARepairedProfileStaysWithinItsBounds) {
  // Component 1's vapour 0.02, 0, 0.3, 0.6 over four stages: held within [0.01, 0.8] on every
  // stage before the normalisation; a value of 1e-25 counts as missing without the vanished flag.
  std::vector<Real> x = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  std::vector<Real> y = {0.02, 0.98, 0.0, 1.0, 0.3, 0.7, 0.6, 0.4};
  const std::vector<Int> flags = {1, 0};
  std::vector<Real> s(12, 0.0);
  CSTSPL(4, 2, flags.data(), x.data(), y.data(), s.data());
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::SPLINED), -1);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::TINY), 1);
  for (Int j = 0; j < 4; ++j) {
    EXPECT_NEAR(y[2 * j] + y[2 * j + 1], 1.0, 1e-14);
    EXPECT_GT(y[2 * j], 0.0);
  }
  KDXR_RDREA6.clear();
  y = {0.02, 0.98, 1.0e-25, 1.0, 0.3, 0.7, 0.6, 0.4};
  CSTSPL(4, 2, flags.data(), x.data(), y.data(), s.data());
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::SPLINED), -1);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::TINY), 0);
  EXPECT_GT(y[2], 1.0e-3);  // re-evaluated from the spline
}

TEST_F(ProfileSpline, DominantLiquidComponentIsHeldAtItsLowestFraction) {
  std::vector<Real> x = {0.6, 0.3, 0.1, 0.9, 0.05, 0.05}, y = x;
  UU_KDXC13.i(uufw::WATER) = 1;
  KDXR_RDLOLI.r(1) = 0.5;
  KDXR_RDLOLI.set(3, true);
  const std::vector<Int> flags = {0, 0, 0};
  std::vector<Real> s(6, 0.0);
  CSTSPL(2, 3, flags.data(), x.data(), y.data(), s.data());
  // Held at max(0.8, 0.5); the others keep their proportions in what is left.
  EXPECT_DOUBLE_EQ(x[0], 0.8);
  EXPECT_NEAR(x[1], 0.3 * 0.2 / 0.4, 1e-15);
  EXPECT_NEAR(x[2], 0.1 * 0.2 / 0.4, 1e-15);
  EXPECT_DOUBLE_EQ(x[3], 0.9);  // already above the limit
  EXPECT_DOUBLE_EQ(y[0], 0.6);  // the vapour is not held
}

}  // namespace
}  // namespace kdx::test
