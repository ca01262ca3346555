// A phase state the engine's flash puts in equilibrium, for the property routines of the
// three-phase Newton system: one mixture per property method (an ideal mixture, an equation of
// state, an activity model with two liquids), derivatives from property sets or by the routines'
// own differences (the second parameter).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/flash/thermo.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/support/props_reset.h"

namespace kdx::test {

struct FlashMethod {
  const char* label;
  std::vector<std::string> comps;
  const char* method;
  int phases;  // 3: the flash finds two liquids; 2: both liquids are the one liquid of the flash
  std::vector<Real> z;
};

inline const FlashMethod kFlashMethods[] = {
    {"ideal", {"benzene", "toluene", "ethanol"}, "IDEAL", 2, {0.4, 0.35, 0.25}},
    {"eos", {"propane", "n-butane", "n-pentane"}, "PENG-ROB", 2, {0.3, 0.4, 0.3}},
    {"two_liquids", {"water", "1-butanol", "methanol"}, "NRTL", 3, {0.65, 0.30, 0.05}},
};

class FlashState : public ::testing::TestWithParam<std::tuple<FlashMethod, bool>> {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    reset_records();
    const FlashMethod& me = std::get<0>(GetParam());
    std::string err;
    ASSERT_EQ(props::load(me.comps, me.method, m_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m_), props::kOk);
    th_ = flash::thermo_of(m_);
    flash::Spec sp;
    sp.kind = flash::Kind::VfP, sp.vf = 0.3, sp.P = 101325.0, sp.phases = me.phases;
    r_ = flash::flash(*th_, me.z, sp);
    ASSERT_TRUE(r_.converged()) << r_.message;
    KDXR_RDPVAR.i(rdpvar::PDERIV) = 1;
    KDXR_RDREA8.i(rdrea8::PROPSET) = std::get<1>(GetParam()) ? 1 : 0;
  }
  void TearDown() override {
    test::forget_properties();
  }
  // The liquids of the flash: the one liquid twice when it found one.
  std::vector<Real> x1() const { return r_.beta1 > 0 && !r_.x1.empty() ? r_.x1 : r_.x; }
  std::vector<Real> x2() const { return r_.beta2 > 0 && !r_.x2.empty() ? r_.x2 : r_.x; }
  props::Mixture m_;
  std::unique_ptr<flash::Thermo> th_;
  flash::Result r_;
};

// The water / 1-butanol / methanol mixture (NRTL) as the engine's current one, and its flash at
// vapour fraction 0.3 and 1 atm: a vapour and two liquids (two_).
class WaterButanolState : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    reset_records();
    std::string err;
    ASSERT_EQ(props::load({"water", "1-butanol", "methanol"}, "NRTL", m_, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m_), props::kOk);
    th_ = flash::thermo_of(m_);
    flash::Spec sp;
    sp.kind = flash::Kind::VfP, sp.vf = 0.3, sp.P = 101325.0, sp.phases = 3;
    two_ = flash::flash(*th_, {0.65, 0.30, 0.05}, sp);
    ASSERT_TRUE(two_.converged()) << two_.message;
    ASSERT_GT(two_.beta1, 0.01);
    ASSERT_GT(two_.beta2, 0.01);
  }
  void TearDown() override {
    props::detail::keep_reset();
    props::clear_current();
    props::clear_option_sets();
    dms::reset();
  }
  props::Mixture m_;
  std::unique_ptr<flash::Thermo> th_;
  flash::Result two_;
};

inline std::string flash_case_name(const ::testing::TestParamInfo<std::tuple<FlashMethod, bool>>& i) {
  return std::string(std::get<0>(i.param).label) + (std::get<1>(i.param) ? "_property_sets" : "_differences");
}

}  // namespace kdx::test
