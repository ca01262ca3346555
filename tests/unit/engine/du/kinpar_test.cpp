// The kinetic parameters of the reactive start: the hold-ups of all the stages add up (the
// composite start reacts the whole feed on one stage), residence times are averaged over the
// stages that give one, and a phase without rate-controlled reactions holds nothing.
#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/du/du.h"

using namespace kdx;

namespace {

struct KineticParameters : ::testing::Test {
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override { dms::reset(); }
};

TEST_F(KineticParameters, HoldupsAddUpAndResidenceTimesAverage) {
  const Real m = dms::kRealMissing;
  const Int n = 4, nrv = 1, nrl = 2;
  const Int vk[4] = {1, 2, 2, 1}, lk[4] = {1, 1, 3, 3};
  const Real vh[4] = {0.0, 0.5, 0.25, 0.0}, vt[4] = {m, m, m, m};
  const Real lh[4] = {1.0, 2.0, 0.0, 3.0}, lt[4] = {m, 60.0, 90.0, m};
  Real out[6] = {};
  DU_KINPAR(&n, &nrv, &nrl, vk, vh, vt, lk, lh, lt, out);
  EXPECT_EQ(out[0], 2.0);  // the first stage that holds vapour gives the kind
  EXPECT_DOUBLE_EQ(out[1], 0.75);
  EXPECT_EQ(out[2], m);
  EXPECT_EQ(out[3], 1.0);
  EXPECT_DOUBLE_EQ(out[4], 6.0);
  EXPECT_DOUBLE_EQ(out[5], 75.0);
}

TEST_F(KineticParameters, APhaseWithoutRateReactionsHoldsNothing) {
  const Real m = dms::kRealMissing;
  const Int n = 2, none = 0, one = 1;
  const Int k[2] = {2, 2};
  const Real h[2] = {4.0, 5.0}, t[2] = {10.0, 20.0};
  Real out[6] = {};
  DU_KINPAR(&n, &none, &one, k, h, t, k, h, t, out);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], m);
  EXPECT_EQ(out[3], 2.0);
  EXPECT_DOUBLE_EQ(out[4], 9.0);
  EXPECT_DOUBLE_EQ(out[5], 15.0);
}

}  // namespace
