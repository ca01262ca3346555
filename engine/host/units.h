// Quantities of the column input file: a bare number is SI, a string "value unit" is converted.
#pragma once
#include <string>
#include <string_view>

namespace kdx::host {

enum class Dim {
  None,          // a pure number (ratios, fractions)
  Temperature,   // K
  Pressure,      // N/m2, absolute
  PressureDrop,  // N/m2, a difference
  DeltaT,        // K, a temperature difference
  MoleFlow,      // kmol/s
  MassFlow,      // kg/s
  VolumeFlow,    // m3/s
  Duty,          // J/s
  HeatTransfer,  // W/K, a heat-transfer coefficient times its area
  MoleHeatCapacity,    // J/kmol-K
  MassHeatCapacity,    // J/kg-K
  VolumeHeatCapacity,  // J/m3-K, per standard liquid volume
};

const char* dim_name(Dim d);
const char* si_unit(Dim d);

// Converts "80 C", "1.5 atm", "100 kmol/hr", "2 MW", "5 psi" to SI. On failure returns false and
// says why in `problem`.
bool parse_quantity(std::string_view text, Dim d, double& si, std::string& problem);

// The units a dimension accepts, for the documentation and error lines.
std::string units_of(Dim d);

}  // namespace kdx::host
