// Heat capacity of a stage's utility: the mean molar heat capacity of the pure utility between
// its inlet and the stage temperature, from the property monitor's enthalpies.
#include <gtest/gtest.h>

#include <string>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"

using namespace kdx;
using namespace kdx::props;

namespace {

struct Utility : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(load({"water"}, "NRTL", m, err), kOk) << err;
    ASSERT_EQ(publish(m), kOk);
  }
  void TearDown() override {
    PPSTUB_OLIDDX.i(1) = 0;
    detail::keep_reset();
    clear_current();
    clear_option_sets();
    dms::reset();
  }
  Mixture m;
  Int stage = 3, comp = 1, opt[6] = {0, 0, 0, 0, 0, 0}, liquid = 0;
  Real p = 3.0e5, ua = 5.0e4, fu = 2.0, hin = 0.0;
};

TEST_F(Utility, CoolingWaterHasTheHeatCapacityOfLiquidWater) {
  Real t = 340.0, tin = 300.0, cu = -1.0;
  DU_KOLCPA(&stage, &t, &comp, opt, &p, &tin, &liquid, &cu, &ua, &fu, &hin);
  // Liquid water: about 75.3 kJ/kmol-K between 300 and 340 K.
  EXPECT_NEAR(cu, 75.3e3, 0.04 * 75.3e3);
  // Its mean over the interval is the enthalpy change over the temperature change.
  const Int n = 1, lvl = 0, ctl = 0, one = 1;
  const Real x = 1.0;
  Real h1, h0, dh;
  Int st = 0;
  PPMON_ENTHL(&t, &p, &x, &n, &comp, opt, &lvl, &ctl, &one, &h1, &dh, &st);
  PPMON_ENTHL(&tin, &p, &x, &n, &comp, opt, &lvl, &ctl, &one, &h0, &dh, &st);
  EXPECT_NEAR(cu * (t - tin), h1 - h0, 1e-9 * std::abs(h1 - h0));
}

TEST_F(Utility, AtItsInletTemperatureTheHeatCapacityIsTheSlopeThere) {
  Real t = 300.0, tin = 300.0, cu = -1.0;
  DU_KOLCPA(&stage, &t, &comp, opt, &p, &tin, &liquid, &cu, &ua, &fu, &hin);
  Real t2 = 300.5, c2 = -1.0;
  DU_KOLCPA(&stage, &t2, &comp, opt, &p, &tin, &liquid, &c2, &ua, &fu, &hin);
  EXPECT_GT(cu, 0.0);
  EXPECT_NEAR(cu, c2, 0.01 * c2);
}

}  // namespace
