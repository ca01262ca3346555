// The reboiler item of a three-stage network (item 4, after the stages) hands its state to the
// bottom-stage record and its duty to the bottom stage: the duty is moved, not made or lost, the
// record's vapour fraction and circulation are the item's flows, and each composition lands in
// the vector its readers take it for.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/results/rd3sum.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

class Rd3sumItem : public ::testing::TestWithParam<Int> {
 protected:
  void SetUp() override {
    test::reset_records();
    TPSR_RD3X1.i(rd3x1::NC) = 2;
    TPSR_RD3X1.i(rd3x1::NSTG) = 3;
    TPSR_RD3X1.i(rd3x1::NSTGD) = 3;
    UU_KDXC17.i(kdxc17::BOTTOM) = GetParam();
  }
  void TearDown() override { test::reset_records(); }
  // Items 1-3 the stages, item 4 the reboiler: liquid 0.12, vapour 0.04 kmol/s at 383 K.
  // Item 4's liquid as two liquids, each composition its own.
  std::vector<Real> x{0.9, 0.1, 0.5, 0.5, 0.2, 0.8, 0.1, 0.9}, x1{0.9, 0.1, 0.5, 0.5, 0.2, 0.8, 0.08, 0.92},
      x2{0, 0, 0, 0, 0, 0, 0.6, 0.4}, y{0.95, 0.05, 0.7, 0.3, 0.4, 0.6, 0.25, 0.75};
  std::vector<Real> l{0.03, 0.05, 0.15, 0.12}, v{0.0, 0.04, 0.045, 0.04}, beta{1, 1, 1, 0.96},
      t{353.0, 365.0, 380.0, 383.0}, p{1.0e5, 1.05e5, 1.1e5, 1.1e5}, q{-1.2e6, 0.0, 0.0, 1.3e6};
  std::vector<Real> c7 = std::vector<Real>(2, -1.0), c8 = c7, c3 = c7, c4 = c7;
};

TEST_P(Rd3sumItem, MovesTheItemsStateAndDutyToTheBottomStage) {
  const Real total = q[0] + q[1] + q[2] + q[3];
  RD3SUM(x.data(), x1.data(), x2.data(), y.data(), l.data(), v.data(), beta.data(), t.data(), p.data(), q.data(),
         c7.data(), c8.data(), c3.data(), c4.data());
  EXPECT_EQ(q[2], 1.3e6);
  EXPECT_EQ(q[3], 0.0);
  EXPECT_EQ(q[0] + q[1] + q[2] + q[3], total);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::DUTY), 1.3e6);
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::FLOW), 0.16);
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::VF), 0.25);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::TOUT), 383.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::P), 1.1e5);
  // A reversed bottom (codes 3, 6) has its bottom stage above the last.
  const Int bottom = GetParam() == 3 ? 2 : 3;
  EXPECT_DOUBLE_EQ(UU_KDXC16.r(kdxc16::DT), 383.0 - t[static_cast<size_t>(bottom - 1)]);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::BETA1), 0.96);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(c3[i], x[6 + i]) << "liquid";
    EXPECT_EQ(c7[i], x1[6 + i]) << "first liquid";
    EXPECT_EQ(c8[i], x2[6 + i]) << "second liquid";
    EXPECT_EQ(c4[i], y[6 + i]) << "vapour";
  }
}

INSTANTIATE_TEST_SUITE_P(Bottoms, Rd3sumItem, ::testing::Values(Int(1), Int(3)));

}  // namespace
}  // namespace kdx
