// The bottom duty of a thermosyphon reboiler given its circulation and outlet temperature (or
// temperature rise), brought to the reboiler's own duty across inside iterations. The column is
// a small analytic one here: a saturated-liquid feed of one mole, half light, a reflux ratio of
// 2.5 and a pure distillate, so the boilup (= duty, one unit of latent heat per mole) fixes the
// bottom liquid by the component balance; the reboiler circulates six moles and flashes them at
// its outlet with constant K-values (vapour fraction by the lever rule, clamped to [0, 1]). The
// duty's answer to the bottom liquid is some thirty times the bottom's answer to the duty, as in
// a real column near its bottom's bubble point: handing the reboiler's duty on as it comes swings
// between a dry and a flooded outlet; the step must land on the root found here by bisection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/insideout/thermosyphon.h"

namespace kdx::test {
namespace {

constexpr Real kCirculation = 6.0, kFeedLight = 0.5, kRefluxPlusOne = 3.5;

// The bottom liquid's light fraction left by a boilup (= duty) q.
Real bottom_light(Real q) {
  const Real d = std::min(q / kRefluxPlusOne, 0.499999);
  return std::max((kFeedLight - d) / (1.0 - d), 1e-6);
}

// Outlet at a given temperature: K-values 2.2 and 0.9, the lever rule between bubble and dew.
Real vf_at_temperature(Real z) {
  const Real k1 = 2.2, k2 = 0.9, x = (1.0 - k2) / (k1 - k2), y = k1 * x;
  return std::clamp((z - x) / (y - x), 0.0, 1.0);
}

// Outlet a given rise above the bottom's bubble point: the bubble-dew span of a dilute bottom
// shrinks with its light fraction (40 K per mole fraction), so a purer bottom boils further.
Real vf_at_rise(Real z) { return std::clamp(0.72 / (40.0 * z), 0.0, 1.0); }

Real vapour_fraction(Int code, Real q) {
  const Real z = bottom_light(q);
  return code == 5 ? vf_at_temperature(z) : vf_at_rise(z);
}

// The root of q = circulation x vf(q) between lo and hi, by bisection.
Real root(Int code, Real lo, Real hi) {
  auto g = [code](Real q) { return q - kCirculation * vapour_fraction(code, q); };
  const bool rising = g(hi) > g(lo);
  for (int i = 0; i < 200; ++i) {
    const Real m = 0.5 * (lo + hi);
    ((g(m) > 0.0) == rising ? hi : lo) = m;
  }
  return 0.5 * (lo + hi);
}

// Inside loops of `per_loop` iterations from the estimate q; the duty after `iterations`.
Real iterate(Int code, Real q, int iterations, int per_loop, bool substitute) {
  insideout::PairedDuty duty;
  for (int k = 0; k < iterations; ++k) {
    const Real vf = vapour_fraction(code, q), qreb = kCirculation * vf;
    q = substitute ? qreb : duty.next(code, q, qreb, vf, k % per_loop == 0);
  }
  return q;
}

TEST(PairedDuty, OutletTemperatureDutyLandsOnTheColumnsRoot) {
  const Real q = root(5, 0.5, 1.74);
  ASSERT_GT(vapour_fraction(5, q), 0.0);
  ASSERT_LT(vapour_fraction(5, q), 1.0);
  for (Real start : {1.5, 0.8, 1.7}) {
    EXPECT_NEAR(iterate(5, start, 40, 40, false), q, 1e-9 * q) << "from " << start;
    // Inside loops of five iterations, each starting a fresh bracket.
    EXPECT_NEAR(iterate(5, start, 60, 5, false), q, 1e-9 * q) << "from " << start;
  }
  // Handed on as it comes, the duty never settles.
  EXPECT_GT(std::fabs(iterate(5, 1.5, 40, 40, true) - q), 0.1 * q);
}

// A given rise: the purer the bottom, the more the outlet boils, so the root near the estimate
// is one that plain substitution runs away from (here to a second root, a column that barely
// boils); a fully vaporised outlet (from 1.74) says the duty is too large.
TEST(PairedDuty, TemperatureRiseDutyLandsOnTheRootNearTheEstimate) {
  const Real q = root(6, 1.2, 1.745);
  ASSERT_GT(vapour_fraction(6, q), 0.0);
  ASSERT_LT(vapour_fraction(6, q), 1.0);
  ASSERT_EQ(vapour_fraction(6, 1.74), 1.0);
  for (Real start : {1.5, 1.7, 1.74}) EXPECT_NEAR(iterate(6, start, 60, 60, false), q, 1e-9 * q) << "from " << start;
  EXPECT_NEAR(iterate(6, 1.5, 80, 8, false), q, 1e-9 * q);
  EXPECT_GT(std::fabs(iterate(6, 1.5, 40, 40, true) - q), 0.5 * q);
}

}  // namespace
}  // namespace kdx::test
