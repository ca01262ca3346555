// The ethanol-water-methanol NRTL mixture the rate-based property tests evaluate, published as
// the current mixture; every engine state it sets is put back afterwards, so no later test in
// the same process sees it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "tests/support/records.h"
#include "tests/support/props_reset.h"

namespace kdx::test {

class RateBasedMixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    reset_records();
    std::string err;
    ASSERT_EQ(props::load({"ethanol", "water", "methanol"}, "NRTL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    test::forget_properties();
  }
  props::Mixture m;
};

// The same mixture with the gas constant the rate laws read (J/kmol K), put back afterwards.
class RateBasedReacting : public RateBasedMixture {
 protected:
  void SetUp() override {
    RateBasedMixture::SetUp();
    saved_gas_constant_ = PPUTL_PPGLOB.r(3);
    PPUTL_PPGLOB.r(3) = 8314.46;
  }
  void TearDown() override {
    PPUTL_PPGLOB.r(3) = saved_gas_constant_;
    RateBasedMixture::TearDown();
  }

 private:
  Real saved_gas_constant_ = 0.0;
};

}  // namespace kdx::test
