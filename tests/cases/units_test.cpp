// The quantity parser of the input file against known conversion factors.
#include <gtest/gtest.h>

#include "engine/host/units.h"

using kdx::host::Dim;
using kdx::host::parse_quantity;

namespace {

// Two tables drive parse_quantity, each row pairing a text with the dimension it is read as. The
// first test expects success and compares the SI value; the second expects a refusal and looks for
// a fragment of the reason in the message.
TEST(Units, ConvertsToSi) {
  struct Case {
    const char* text;
    Dim dim;
    double si;
  };
  // The dimension decides whether a scale's offset counts: 212 F as Temperature is (212 - 32) /
  // 1.8 + 273.15 = 373.15 K, while 18 F as DeltaT is 18 / 1.8 = 10 K.
  const Case cases[] = {
      {"80 C", Dim::Temperature, 353.15},
      {"212 F", Dim::Temperature, 373.15},
      {"491.67 R", Dim::Temperature, 273.15},
      {"300", Dim::Temperature, 300.0},
      {"1.5 atm", Dim::Pressure, 151987.5},
      {"1 bar", Dim::Pressure, 1e5},
      {"760 mmHg", Dim::Pressure, 101325.0},
      {"14.695948775513 psia", Dim::Pressure, 101325.0},
      {"5 psi", Dim::PressureDrop, 34473.78646584},
      {"100 kmol/hr", Dim::MoleFlow, 100.0 / 3600.0},
      {"1 lbmol/hr", Dim::MoleFlow, 0.45359237 / 3600.0},
      {"2 MW", Dim::Duty, 2e6},
      {"1 MMBtu/hr", Dim::Duty, 293071.07017222},
      {"3600 kg/hr", Dim::MassFlow, 1.0},
      {"  7.5e-1  ", Dim::None, 0.75},
      {"10 C", Dim::DeltaT, 10.0},
      {"18 F", Dim::DeltaT, 10.0},
      // The international-table Btu makes 1 Btu/lb-F 4186.8 J/kg-K exactly (2326 J/kg times 1.8).
      {"1 Btu/lb-F", Dim::MassHeatCapacity, 4186.8},
      {"1 Btu/lbmol-F", Dim::MoleHeatCapacity, 4186.8},
      {"75.3 kJ/kmol-K", Dim::MoleHeatCapacity, 75300.0},
      {"20 kW/K", Dim::HeatTransfer, 2e4},
      {"3600 Btu/hr-F", Dim::HeatTransfer, 1055.05585262 * 1.8},
      {"2 kJ/m3-K", Dim::VolumeHeatCapacity, 2000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    std::string problem;
    ASSERT_TRUE(parse_quantity(c.text, c.dim, v, problem)) << problem;
    // The tolerance is relative above 1 and absolute below it: 2 MW may be off by 2e-3 W, a flow
    // of 0.0278 kmol/s by 1e-9.
    EXPECT_NEAR(v, c.si, 1e-9 * std::max(1.0, std::abs(c.si)));
  }
}

TEST(Units, RefusesWhatItCannotRead) {
  struct Case {
    const char* text;
    Dim dim;
    const char* says;
  };
  // A unit valid elsewhere is still refused under the wrong dimension, as MW for a mole flow. The
  // absolute-zero limit applies after conversion: -300 C is -26.85 K.
  const Case cases[] = {
      {"80 degrees", Dim::Temperature, "unknown temperature unit"},
      {"2 MW", Dim::MoleFlow, "unknown mole flow unit"},
      {"kmol/hr", Dim::MoleFlow, "not a number"},
      {"", Dim::Pressure, "not a number"},
      {"-300 C", Dim::Temperature, "below absolute zero"},
      {"-5", Dim::Temperature, "below absolute zero"},  // kelvin without its unit
      {"1 atm", Dim::None, "without unit"},
      {"1.0.0 bar", Dim::Pressure, "unknown pressure unit"},
      {"inf K", Dim::Temperature, "not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    std::string problem;
    // EXPECT rather than ASSERT, so one row wrongly accepted doesn't hide the rows after it.
    EXPECT_FALSE(parse_quantity(c.text, c.dim, v, problem));
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

}  // namespace
