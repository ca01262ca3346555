// Heat capacity of a stage's utility: the mean molar heat capacity of the pure utility between
// its inlet and the outlet its exchanger gives, from the property monitor's enthalpies, so that
// the exchanger's duty is the heat the utility takes up; a status when the property monitor
// cannot give it.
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
  // Molar enthalpy of liquid water at t.
  Real water(Real t) {
    const Int n = 1, lvl = 0, ctl = 0, one = 1;
    const Real x = 1.0;
    Real h = 0, dh = 0;
    Int st = 0;
    PPMON_ENTHL(&t, &p, &x, &n, &comp, opt, &lvl, &ctl, &one, &h, &dh, &st);
    EXPECT_EQ(st, 0);
    return h;
  }
  Mixture m;
  Int stage = 3, comp = 1, opt[6] = {0, 0, 0, 0, 0, 0}, liquid = 0;
  Real p = 3.0e5, ua = 5.0e4, fu = 0.5, hin = 0.0;
};

// Water at 300 K through UA 50 kW/K against a 340 K stage, 0.5 kmol/s: it leaves some 32 K warmer.
// Its outlet from its own enthalpy balance (bisection, independent of the routine): the heat it
// takes up, fu (h(Tout) - h(Tin)), is UA times the stage's temperature less the water's mean.
// The duty of the exchanger formula with the routine's heat capacity is exactly that heat.
TEST_F(Utility, TheExchangersDutyIsTheHeatTheWaterTakesUp) {
  const Real t = 340.0, tin = 300.0;
  Real cu = -1.0;
  Int status = -1;
  DU_KOLCPA(&stage, &t, &comp, opt, &p, &tin, &liquid, &cu, &ua, &fu, &hin, &status);
  ASSERT_EQ(status, 0);
  // Liquid water: about 75.3 kJ/kmol-K between 300 and 340 K.
  EXPECT_NEAR(cu, 75.3e3, 0.04 * 75.3e3);
  const Real h0 = water(tin);
  Real lo = tin, hi = t;
  for (int it = 0; it < 80; ++it) {
    const Real mid = 0.5 * (lo + hi);
    (fu * (water(mid) - h0) < ua * (t - 0.5 * (tin + mid)) ? lo : hi) = mid;
  }
  const Real tout = 0.5 * (lo + hi), taken = fu * (water(tout) - h0);
  EXPECT_GT(tout - tin, 25.0);
  const Real duty = ua * (tin - t) / (1.0 + 0.5 * ua / (fu * cu));
  EXPECT_NEAR(duty, -taken, 1e-9 * taken);
  // The mean up to the stage instead would be another number: the span matters here.
  EXPECT_GT(std::abs((water(t) - h0) / (t - tin) - cu), 1e-5 * cu);
}

TEST_F(Utility, AtItsInletTemperatureTheHeatCapacityIsTheSlopeThere) {
  Real t = 300.0, tin = 300.0, cu = -1.0;
  Int status = -1;
  DU_KOLCPA(&stage, &t, &comp, opt, &p, &tin, &liquid, &cu, &ua, &fu, &hin, &status);
  EXPECT_EQ(status, 0);
  Real t2 = 300.5, c2 = -1.0;
  DU_KOLCPA(&stage, &t2, &comp, opt, &p, &tin, &liquid, &c2, &ua, &fu, &hin, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(cu, 0.0);
  EXPECT_NEAR(cu, c2, 0.01 * c2);
}

// A utility the property monitor cannot evaluate gives a status and leaves the heat capacity as
// it was: a component the mixture does not hold, an inlet or a stage beyond the engine's upper
// temperature bound (the outlet would lie there too).
struct KolcpaFailure {
  const char* label;
  Int comp;
  Real tin, t;
};

class UtilityFailure : public Utility, public ::testing::WithParamInterface<KolcpaFailure> {};

TEST_P(UtilityFailure, GivesAStatusAndLeavesTheHeatCapacity) {
  const KolcpaFailure& c = GetParam();
  Int k = c.comp, status = 0;
  Real cu = 1.0e35;
  DU_KOLCPA(&stage, &c.t, &k, opt, &p, &c.tin, &liquid, &cu, &ua, &fu, &hin, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(cu, 1.0e35);
}

INSTANTIATE_TEST_SUITE_P(Water, UtilityFailure,
                         ::testing::Values(KolcpaFailure{"UnknownComponent", 2, 300.0, 340.0},
                                           KolcpaFailure{"InletBeyondBound", 1, 7000.0, 340.0},
                                           KolcpaFailure{"StageBeyondBound", 1, 5990.0, 9000.0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
