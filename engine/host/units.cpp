/*
 * Turns text such as "80 C" into an SI value for a given dimension, or into a message saying why
 * it cannot. parse_quantity reads the number, takes what follows as the unit and looks it up in
 * one constant table, where a row matches on dimension and name together. The list of accepted
 * units in an error message comes from the same table, so a new row is both parsed and reported.
 * Pressure drops have no rows and borrow those of pressure.
 */
#include "engine/host/units.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace kdx::host {
namespace {

struct Unit {
  const char* name;
  Dim dim;
  double factor;  // SI = value * factor + offset
  // Added only when the dimension is Temperature, so a nonzero offset in a row of another
  // dimension would have no effect.
  double offset;
};

constexpr double kAtm = 101325.0;
constexpr double kPsi = 6894.757293168;
constexpr double kHour = 3600.0;
// Also serves lbmol: a pound-mole is this many kmol, as a pound is this many kg.
constexpr double kLb = 0.45359237;
constexpr double kBtu = 1055.05585262;  // J

// Names repeat across dimensions: "F" as a temperature carries an offset, so 50 F gives 283.15 K,
// while "F" as a difference only scales, so 9 F gives 5 K. Units per degree F carry a factor 1.8,
// since a kelvin spans 1.8 of those degrees.
const std::vector<Unit>& units() {
  static const std::vector<Unit> u = {
      {"K", Dim::Temperature, 1.0, 0.0},
      {"C", Dim::Temperature, 1.0, 273.15},
      {"F", Dim::Temperature, 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0},
      {"R", Dim::Temperature, 5.0 / 9.0, 0.0},
      {"K", Dim::DeltaT, 1.0, 0.0},
      {"C", Dim::DeltaT, 1.0, 0.0},
      {"F", Dim::DeltaT, 5.0 / 9.0, 0.0},
      {"R", Dim::DeltaT, 5.0 / 9.0, 0.0},
      {"Pa", Dim::Pressure, 1.0, 0.0},
      {"N/m2", Dim::Pressure, 1.0, 0.0},
      {"kPa", Dim::Pressure, 1e3, 0.0},
      {"MPa", Dim::Pressure, 1e6, 0.0},
      {"bar", Dim::Pressure, 1e5, 0.0},
      {"mbar", Dim::Pressure, 100.0, 0.0},
      {"atm", Dim::Pressure, kAtm, 0.0},
      {"psi", Dim::Pressure, kPsi, 0.0},
      {"psia", Dim::Pressure, kPsi, 0.0},
      {"mmHg", Dim::Pressure, kAtm / 760.0, 0.0},
      {"torr", Dim::Pressure, kAtm / 760.0, 0.0},
      {"kmol/s", Dim::MoleFlow, 1.0, 0.0},
      {"kmol/hr", Dim::MoleFlow, 1.0 / kHour, 0.0},
      {"kmol/h", Dim::MoleFlow, 1.0 / kHour, 0.0},
      {"mol/s", Dim::MoleFlow, 1e-3, 0.0},
      {"lbmol/hr", Dim::MoleFlow, kLb / kHour, 0.0},
      {"kg/s", Dim::MassFlow, 1.0, 0.0},
      {"kg/hr", Dim::MassFlow, 1.0 / kHour, 0.0},
      {"kg/h", Dim::MassFlow, 1.0 / kHour, 0.0},
      {"t/hr", Dim::MassFlow, 1000.0 / kHour, 0.0},
      {"lb/hr", Dim::MassFlow, kLb / kHour, 0.0},
      {"m3/s", Dim::VolumeFlow, 1.0, 0.0},
      {"m3/hr", Dim::VolumeFlow, 1.0 / kHour, 0.0},
      {"m3/h", Dim::VolumeFlow, 1.0 / kHour, 0.0},
      {"l/min", Dim::VolumeFlow, 1e-3 / 60.0, 0.0},
      {"W", Dim::Duty, 1.0, 0.0},
      {"J/s", Dim::Duty, 1.0, 0.0},
      {"kW", Dim::Duty, 1e3, 0.0},
      {"MW", Dim::Duty, 1e6, 0.0},
      {"kJ/hr", Dim::Duty, 1e3 / kHour, 0.0},
      {"MJ/hr", Dim::Duty, 1e6 / kHour, 0.0},
      {"Gcal/hr", Dim::Duty, 4.1868e9 / kHour, 0.0},
      {"Btu/hr", Dim::Duty, 1055.05585262 / kHour, 0.0},
      {"MMBtu/hr", Dim::Duty, 1055.05585262e6 / kHour, 0.0},
      {"W/K", Dim::HeatTransfer, 1.0, 0.0},
      {"kW/K", Dim::HeatTransfer, 1e3, 0.0},
      {"Btu/hr-F", Dim::HeatTransfer, kBtu / kHour * 1.8, 0.0},
      {"J/kmol-K", Dim::MoleHeatCapacity, 1.0, 0.0},
      {"kJ/kmol-K", Dim::MoleHeatCapacity, 1e3, 0.0},
      {"Btu/lbmol-F", Dim::MoleHeatCapacity, kBtu / kLb * 1.8, 0.0},
      {"J/kg-K", Dim::MassHeatCapacity, 1.0, 0.0},
      {"kJ/kg-K", Dim::MassHeatCapacity, 1e3, 0.0},
      {"Btu/lb-F", Dim::MassHeatCapacity, kBtu / kLb * 1.8, 0.0},
      {"J/m3-K", Dim::VolumeHeatCapacity, 1.0, 0.0},
      {"kJ/m3-K", Dim::VolumeHeatCapacity, 1e3, 0.0},
  };
  return u;
}

// The result is a view into the caller's characters, empty when the text is all blanks. The cast
// matters because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

const char* dim_name(Dim d) {
  switch (d) {
    case Dim::None: return "number";
    case Dim::Temperature: return "temperature";
    case Dim::Pressure: return "pressure";
    case Dim::PressureDrop: return "pressure drop";
    case Dim::DeltaT: return "temperature difference";
    case Dim::MoleFlow: return "mole flow";
    case Dim::MassFlow: return "mass flow";
    case Dim::VolumeFlow: return "volume flow";
    case Dim::Duty: return "duty";
    case Dim::HeatTransfer: return "heat-transfer coefficient times area";
    case Dim::MoleHeatCapacity: return "molar heat capacity";
    case Dim::MassHeatCapacity: return "mass heat capacity";
    case Dim::VolumeHeatCapacity: return "standard-volume heat capacity";
  }
  // Reached only by a value that is no enumerator; without a default case, a compiler can warn
  // when a new one is left out.
  return "number";
}

// Except for "-", each name is also a table row with factor 1, so parse_quantity reads it back
// unchanged.
const char* si_unit(Dim d) {
  switch (d) {
    case Dim::None: return "-";
    case Dim::Temperature: case Dim::DeltaT: return "K";
    case Dim::Pressure: case Dim::PressureDrop: return "N/m2";
    case Dim::MoleFlow: return "kmol/s";
    case Dim::MassFlow: return "kg/s";
    case Dim::VolumeFlow: return "m3/s";
    case Dim::Duty: return "W";
    case Dim::HeatTransfer: return "W/K";
    case Dim::MoleHeatCapacity: return "J/kmol-K";
    case Dim::MassHeatCapacity: return "J/kg-K";
    case Dim::VolumeHeatCapacity: return "J/m3-K";
  }
  return "-";
}

// Lists names in table order, "K, C, F, R" for a temperature; Dim::None has no rows and gives an
// empty string.
std::string units_of(Dim d) {
  Dim look = d == Dim::PressureDrop ? Dim::Pressure : d;
  std::string s;
  for (const auto& u : units())
    if (u.dim == look) s += (s.empty() ? "" : ", ") + std::string(u.name);
  return s;
}

bool parse_quantity(std::string_view text, Dim d, double& si, std::string& problem) {
  std::string_view t = trim(text);
  double v = 0.0;
  // Stops at the first character that cannot belong to the number, so "1.5atm" needs no blank. A
  // number too large for a double comes back as an error code.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end == t.data()) {
    problem = "\"" + std::string(text) + "\" is not a number with a unit";
    return false;
  }
  // from_chars accepts "inf" and "nan", so they have to be refused here.
  if (!std::isfinite(v)) {
    problem = "\"" + std::string(text) + "\" is not a finite number";
    return false;
  }
  std::string_view unit = trim(std::string_view(end, static_cast<size_t>(t.data() + t.size() - end)));
  // Captures si by reference and so must run after it is set: -300 C becomes -26.85 K and is
  // refused. The refused value stays in si, so callers must go by the return value.
  auto above_zero = [&] {
    if (d != Dim::Temperature || si > 0.0) return true;
    problem = "\"" + std::string(text) + "\" is below absolute zero";
    return false;
  };
  if (unit.empty()) {
    si = v;
    return above_zero();
  }
  // A pressure drop takes the pressure units without their zero.
  Dim look = d == Dim::PressureDrop ? Dim::Pressure : d;
  for (const auto& u : units()) {
    if (u.dim != look || unit != u.name) continue;
    si = v * u.factor + (d == Dim::Temperature ? u.offset : 0.0);
    return above_zero();
  }
  // Dim::None matches no row, so any text after a pure number ends here.
  if (d == Dim::None)
    problem = "\"" + std::string(unit) + "\" given for a quantity without unit";
  else
    problem = "unknown " + std::string(dim_name(d)) + " unit \"" + std::string(unit) + "\" (use " + units_of(d) + ")";
  return false;
}

}  // namespace kdx::host
