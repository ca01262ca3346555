// Seeding of a liquid that is absent on a stage that may hold two: a trace of the liquid, the first
// leaner and the second richer in the liquid-2 key components than the stage's liquid, both
// normalised; with free water the second liquid is pure water and the first leans on the vapour;
// a stage that may not hold two liquids is left alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/uu/uu.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

using Reals = std::vector<Real>;
using Ints = std::vector<Int>;

struct Stages {
  Int nc = 2, nstg = 3;
  Ints ll{-1, -1, 0}, l1{0, 0, 0}, l2{-1, 0, 0}, key{-1, 0};  // water (1) gathers in liquid 2
  Reals x{0.6, 0.4, 0.6, 0.4, 0.6, 0.4}, y{0.8, 0.2, 0.8, 0.2, 0.8, 0.2}, b1{7, 7, 7}, b2{7, 7, 7};
  Reals x1 = Reals(6, 9.0), x2 = Reals(6, 9.0);
  void run() {
    auto iv = [](Ints& v) { return IVec(v.data(), static_cast<Int>(v.size())); };
    auto rv = [](Reals& v) { return RVec(v.data(), static_cast<Int>(v.size())); };
    auto rm = [&](Reals& v) { return RMat(v.data(), nc, nstg); };
    PHSAPP(nc, nstg, iv(ll), iv(l1), iv(l2), iv(key), rm(x), rm(y), rv(b1), rv(b2), rm(x1), rm(x2));
  }
};

TEST(Phsapp, SeedsATraceOfTheAbsentLiquid) {
  test::reset_records();
  Stages s;
  s.run();
  // Stage 1: liquid 1 seeded from x, water divided and butanol multiplied by 10.
  EXPECT_EQ(s.l1[0], -1);
  EXPECT_EQ(s.b1[0], 1e-15);
  EXPECT_EQ(s.b2[0], 0.999999999999999);
  EXPECT_NEAR(s.x1[0], 0.06 / 4.06, 1e-15);
  EXPECT_NEAR(s.x1[0] + s.x1[1], 1.0, 1e-15);
  EXPECT_EQ(s.x2[0], 9.0) << "the present liquid is left";
  // Stage 2: both seeded; the second seeding gives the fractions; liquid 2 water-rich.
  EXPECT_EQ(s.l1[1], -1);
  EXPECT_EQ(s.l2[1], -1);
  EXPECT_EQ(s.b2[1], 1e-15);
  EXPECT_EQ(s.b1[1], 0.999999999999999);
  EXPECT_NEAR(s.x2[2], 6.0 / 6.04, 1e-15);
  EXPECT_LT(s.x1[2], s.x[2]);
  EXPECT_GT(s.x2[2], s.x[2]);
  // Stage 3 may not hold two liquids.
  EXPECT_EQ(s.l1[2], 0);
  EXPECT_EQ(s.b1[2], 7.0);
  EXPECT_EQ(s.x1[4], 9.0);
}

TEST(Phsapp, FreeWaterSeedsPureWater) {
  test::reset_records();
  UU_KDXC12.set(uufw::FWON, true);
  UU_KDXC13.i(uufw::WATER) = 1;
  Stages s;
  s.l2 = {0, 0, 0};
  s.run();
  // Liquid 1 from the vapour: water 0.8 / 10 / 10, butanol 0.2 * 10.
  EXPECT_NEAR(s.x1[0], 0.008 / 2.008, 1e-15);
  EXPECT_EQ(s.x2[0], 1.0);
  EXPECT_EQ(s.x2[1], 0.0);
  EXPECT_EQ(s.b2[0], 1e-15);
}

}  // namespace
}  // namespace kdx
