// A flash started from an earlier split of the same stream: the split's own ratios are the
// answer's K-values, so the substitution settles at once on the same answer; a start that is not
// a two-phase split (a single phase, a list of the wrong length) is not read.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/flash/flash.h"
#include "tests/unit/engine/flash/model.h"

namespace kdx::flash {

namespace {

// Benzene and toluene with a Margules liquid (A = 1.2, one liquid): the model's K-values at the
// feed are not the answer's, so a cold start needs several substitutions.
fixture::Model flash_start_model() {
  return fixture::Model({fixture::benzene(), fixture::toluene()}, {{0, 1.2}, {1.2, 0}});
}

// The temperature-pressure flash inside the two-phase region of the feed (where 40 % of it boils)
// and its cold answer.
Spec flash_start_cold(const fixture::Model& m, const std::vector<double>& z, Result& cold) {
  const Result mid = flash(m, z, fixture::vfp(0.4, 101325.0));
  EXPECT_TRUE(mid.converged());
  const Spec s = fixture::tp(mid.T, 101325.0);
  cold = flash(m, z, s);
  EXPECT_TRUE(cold.converged());
  return s;
}

}  // namespace

TEST(FlashStart, AnEarlierSplitSettlesAtOnceOnTheSameAnswer) {
  const fixture::Model m = flash_start_model();
  const std::vector<double> z = {0.45, 0.55};
  Result cold;
  Spec s = flash_start_cold(m, z, cold);
  ASSERT_GT(cold.vf, 0.1);
  ASSERT_LT(cold.vf, 0.9);
  s.start_x = cold.x1, s.start_y = cold.y, s.start_vf = cold.vf;
  const Result warm = flash(m, z, s);
  ASSERT_TRUE(warm.converged());
  EXPECT_NEAR(warm.vf, cold.vf, 1e-10);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(warm.x1[size_t(i)], cold.x1[size_t(i)], 1e-10);
    EXPECT_NEAR(warm.y[size_t(i)], cold.y[size_t(i)], 1e-10);
  }
  EXPECT_LT(warm.iterations, cold.iterations);
  EXPECT_LE(warm.iterations, 2);
}

TEST(FlashStart, AStartThatIsNoSplitIsNotRead) {
  const fixture::Model m = flash_start_model();
  const std::vector<double> z = {0.45, 0.55};
  Result cold;
  const Spec s = flash_start_cold(m, z, cold);
  // A single liquid (its "vapour" the liquid itself), then ratios far from the answer's over the
  // wrong number of components: neither may change the answer or the way to it.
  for (int k = 0; k < 2; ++k) {
    Spec t = s;
    if (k == 0)
      t.start_x = z, t.start_y = z, t.start_vf = 0.0;
    else
      t.start_x = {0.9}, t.start_y = {0.1}, t.start_vf = 0.5;
    const Result r = flash(m, z, t);
    ASSERT_TRUE(r.converged()) << k;
    EXPECT_EQ(r.iterations, cold.iterations) << k;
    EXPECT_NEAR(r.vf, cold.vf, 1e-12) << k;
  }
}

}  // namespace kdx::flash
