// The pumparound-return check: when a return is flashed, when its flash shows the other phase,
// and that the flash takes the return's temperature and pressure.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/thermo.h"
#include "engine/streams/shs.h"
#include "src/driver/endrun.h"
#include "src/driver/filout.h"
#include "tests/unit/engine/flash/model.h"

using namespace kdx;

namespace {

constexpr Real kPumpretMiss = 1e35;

TEST(PumparoundReturn, WhenTheReturnIsFlashed) {
  struct Case {
    const char* what;
    Int p;
    ReturnWords w;
    bool flashed;
  };
  // Draw stage at 400 K and 2 bar.
  const Case cases[] = {
      {"vapour draw, return pressure above the stage's", 1, {3e5, kPumpretMiss, kPumpretMiss, kPumpretMiss, 400, 2e5}, true},
      {"vapour draw, nothing given", 1, {kPumpretMiss, kPumpretMiss, kPumpretMiss, kPumpretMiss, 400, 2e5}, true},
      {"vapour draw, return colder, negative words", 1, {kPumpretMiss, 390, -1, -1, 400, 2e5}, true},
      {"vapour draw, return hotter than the stage", 1, {kPumpretMiss, 410, kPumpretMiss, kPumpretMiss, 400, 2e5}, false},
      {"vapour draw, positive duty word", 1, {kPumpretMiss, 390, 5, kPumpretMiss, 400, 2e5}, false},
      {"liquid draw, return pressure below the stage's", 0, {1e5, 390, 0, 0, 400, 2e5}, true},
      {"liquid draw, hotter return with both words positive", 0, {3e5, 410, 1, 1, 400, 2e5}, true},
      {"liquid draw, hotter return with one word zero", 0, {3e5, 410, 1, 0, 400, 2e5}, false},
      {"liquid draw, colder return", 2, {3e5, 390, 1, 1, 400, 2e5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(return_flash_needed(c.p, c.w, kPumpretMiss), c.flashed) << c.what;
}

TEST(PumparoundReturn, OtherPhaseFound) {
  EXPECT_FALSE(return_phase_found(1, 0.999995));
  EXPECT_TRUE(return_phase_found(1, 0.9999));
  EXPECT_FALSE(return_phase_found(0, 5e-6));
  EXPECT_TRUE(return_phase_found(0, 2e-5));
  EXPECT_TRUE(return_phase_found(3, 0.5));
}

// The flash kind of the return takes a temperature and a pressure: an equimolar benzene/toluene
// return at 1 atm is all liquid at 330 K, all vapour at 400 K, and keeps the given temperature.
TEST(PumparoundReturn, FlashTakesTheReturnTemperatureAndPressure) {
  using namespace kdx::flash::fixture;
  dms::reset(1 << 16);
  Model m({benzene(), toluene()});
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
  Int len = 4096, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(kdx::stwk::RAREA) = off;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(kdx::stwk::IAREA) = off;
  kdx::flash::set_thermo_override(&m);
  std::vector<Int> propopt(20, 0);
  for (Real t : {330.0, 400.0}) {
    Int s = shs::new_material_stream(2);
    Real* v = &dms::plex(SHS_LOCATS(&s)).r;
    v[0] = v[1] = 0.5;
    v[2] = 1.0;
    filout_detail::FlashResult f = filout_detail::flash(s, kReturnFlashKind, t, 101325.0, 2, propopt.data(), 0);
    ASSERT_TRUE(f.ok) << t;
    EXPECT_NEAR(f.t, t, 1e-9);
    EXPECT_NEAR(f.p, 101325.0, 1e-6);
    EXPECT_NEAR(f.vf, t < 350 ? 0.0 : 1.0, 1e-12) << t;
  }
  kdx::flash::set_thermo_override(nullptr);
}

}  // namespace
