// Utility exchangers: record overrides and the mole basis of heat capacity and coolant flow.
#include <gtest/gtest.h>

#include "engine/sizing/records.h"
#include "src/setup/setup.h"
#include "tests/unit/setup/fixture.h"

using namespace kdx;

namespace {

struct Coolrf : test::SetupBlock {
  std::vector<Int> ip = std::vector<Int>(100, 0);
  std::vector<Real> rp = std::vector<Real>(100, 0.0);
  Int util[12] = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
  void SetUp() override {
    test::SetupBlock::SetUp();
    KDXR_RDCOOL.clear();
    KDXR_RDCOOL.i(1) = 1;
    KDXR_RDCOOL.i(2) = 11;
    KDXR_RDCOOL.i(3) = 1;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = 4;
    iv[587 - 1] = 1;
    for (int w = 562; w <= 584; ++w) iv[w - 1] = 2000 + (w - 562) * 5;
    iv[2000 - 1] = 2;  // utility record 2
  }
  void exchanger(int word, Real v) { rv[2000 + (word - 562) * 5 - 1] = v; }
  Real converted() const { return rv[2000 + (584 - 562) * 5 - 1]; }
  void run() { COOLRF(util, intv(), realv(), rp.data(), ip.data()); }
};

TEST_F(Coolrf, SameBasisWithoutMediumRaisesNoWarning) {
  exchanger(582, 2.0);
  exchanger(576, 36.0306);
  run();
  EXPECT_DOUBLE_EQ(converted(), 2.0 * 18.0153);
  EXPECT_DOUBLE_EQ(rp[0], 2.0);
  EXPECT_EQ(ip[1], -1);  // utility record 2 carries a heat capacity
  EXPECT_TRUE(issued().empty());
  EXPECT_EQ(ip[10], 11);  // the record copied from the utility
}

TEST_F(Coolrf, MixedBasesWithoutMediumWarn) {
  exchanger(573, 75.0);
  exchanger(576, 18.0153);
  run();
  EXPECT_DOUBLE_EQ(rp[0], 1.0);
  EXPECT_EQ(issued("COOLRF"), std::vector<std::string>{"1010/3"});
  dms::clear_messages();
  exchanger(573, M);
  exchanger(582, 1.0);
  exchanger(576, M);
  exchanger(577, 0.01805);
  run();
  EXPECT_EQ(issued("COOLRF"), std::vector<std::string>{"1010/3"});
}

TEST_F(Coolrf, OverridesAndNoHeatCapacity) {
  iv[2000 + (564 - 562) * 5 - 1] = 0;  // word 1 overridden by 0
  run();
  EXPECT_EQ(ip[10], 0);
  EXPECT_EQ(ip[11], 12);
  EXPECT_EQ(ip[1], 1);  // +k without a heat capacity
}

}  // namespace
