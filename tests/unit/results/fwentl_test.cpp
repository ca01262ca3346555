// The free-water wrappers: the free-water option set stands in for the call when the liquid is
// water, the caller's option record comes back as it was, and an absent phase gives zeros for
// what was asked without a property call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/results/results.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

class FreeWaterCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 20);
    test::reset_records();
    std::string err;
    ASSERT_EQ(props::load({"BENZENE", "WATER"}, "IDEAL", mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    // The free-water set lists the components the other way round: a call made with it
    // evaluates the other component, which shows which set the call used.
    props::Mixture rev;
    ASSERT_EQ(props::load({"WATER", "BENZENE"}, "IDEAL", rev, err), props::kOk) << err;
    props::clear_option_sets();
    opt[4] = props::add_option_set(rev);
    UU_KDXC12.set(1, true);
    UU_KDXC13.i(uufw::WATER) = 2;
    plain = enthalpy({0.0, 1.0}, false);
    swapped = enthalpy({1.0, 0.0}, false);
  }
  void TearDown() override { props::clear_option_sets(); }
  // Liquid enthalpy of x through the wrapper with free water on or off.
  Real enthalpy(std::vector<Real> x, bool fw) {
    UU_KDXC12.set(1, fw);
    h = dh = 0;
    Int st = 0;
    FWENTL(&t, &p, x.data(), &n, idx, opt, &level, &ctrl, &code, &h, &dh, &st);
    EXPECT_EQ(opt[0], 0) << "word 1 comes back";
    EXPECT_EQ(st, 0);
    return h;
  }
  props::Mixture mix;
  Real plain = 0, swapped = 0;
  Real t = 350.0, p = 101325.0, h = 0, dh = 0;
  Int n = 2, level = 0, ctrl = 0, code = 3;
  Int idx[2] = {1, 2};
  Int opt[6] = {0, 0, 0, 0, 0, 0};
};

TEST_F(FreeWaterCalls, WaterLiquidTakesTheFreeWaterOptionSet) {
  ASSERT_GT(std::abs(plain - swapped), 1e6) << "water and benzene liquids differ";
  EXPECT_EQ(enthalpy({0.0, 1.0}, true), swapped);
  EXPECT_EQ(enthalpy({0.0, 1.0}, false), plain) << "free water off";
  const Real mixed = enthalpy({0.5, 0.5}, false);
  EXPECT_EQ(enthalpy({0.5, 0.5}, true), mixed) << "not water";
  UU_KDXC13.i(uufw::WATER) = 3;
  EXPECT_EQ(enthalpy({0.0, 1.0}, true), plain) << "water index off the list";
}

TEST_F(FreeWaterCalls, AbsentPhaseGivesZerosForWhatWasAsked) {
  std::vector<Real> x{0.0, 1.0};
  for (Real frac : {0.0, -0.0}) {
    h = dh = 5.0;
    Int st = 77;
    FWENLZ(&t, &p, x.data(), &n, idx, opt, &level, &ctrl, &code, &h, &dh, &st, &frac);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(dh, 0.0);
    EXPECT_EQ(st, 77) << "no call, status as it was";
  }
  const Real zero = 0.0;
  Int four = 4, st = 77;
  h = dh = 5.0;
  FWENLZ(&t, &p, x.data(), &n, idx, opt, &level, &ctrl, &four, &h, &dh, &st, &zero);
  EXPECT_EQ(h, 5.0);
  EXPECT_EQ(dh, 5.0);
  Real phi[2], vals[4] = {5, 5, 5, 5}, ders[4] = {5, 5, 5, 5};
  Int c0 = 0, c1 = 1;
  FWLMTZ(&t, &p, x.data(), x.data(), &n, idx, opt, &level, &ctrl, &c0, &c0, &c0, &c1, &c0, phi, &vals[0], &vals[1],
         &vals[2], &vals[3], phi, &ders[0], &ders[1], &ders[2], &ders[3], &st, &zero);
  EXPECT_EQ(vals[2], 0.0);
  EXPECT_EQ(vals[0] + vals[1] + vals[3], 15.0);
  EXPECT_EQ(ders[2], 5.0);
  // A present phase makes the call, switched for water.
  UU_KDXC12.set(1, true);
  const Real one = 1.0;
  FWLMTZ(&t, &p, x.data(), x.data(), &n, idx, opt, &level, &ctrl, &c0, &c1, &c0, &c0, &c0, phi, &vals[0], &vals[1],
         &vals[2], &vals[3], phi, &ders[0], &ders[1], &ders[2], &ders[3], &st, &one);
  EXPECT_EQ(vals[0], swapped);
  EXPECT_EQ(opt[0], 0);
}

}  // namespace
}  // namespace kdx
