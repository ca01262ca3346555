// ZREP_RCONV1, ZREP_VCONV1: report quantities from SI into the report's unit set.
//
// In:     quantity code (the table below), SI values, the unit set chosen for the run.
// Out:    report values, unit labels (8 characters, two packed words), value texts.
// Status: none; the missing marker and unknown codes pass through unchanged, because callers
//         compare converted values with the marker and print what they are given.
// Kept:   the unit set (reset with the page record).
#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"

namespace kdx::report {
namespace {

// Factors by their definitions: international pound, foot, British thermal unit and calorie.
constexpr double kHour = 3600.0;
constexpr double kLb = 0.45359237;       // kg
constexpr double kFt3 = 0.028316846592;  // m3
constexpr double kFt = 0.3048;           // m
constexpr double kInH2o = 249.08891;     // N/m2, a column of water 1 inch high at 4 C
constexpr double kBtu = 1055.05585262;   // J
constexpr double kCal = 4.1868;          // J
constexpr double kPsi = 6894.757293168;  // N/m2
constexpr double kGallon = 3.785411784e-3;  // US gallon, m3
constexpr double kRankine = 5.0 / 9.0;   // K per degree F or R

// SI = report value * factor + offset.
struct Unit {
  const char* label;
  double factor;
  double offset;
};
struct Quantity {
  Int code;
  std::array<Unit, 3> in;  // SI, METRIC, ENG
};

// clang-format off
constexpr Quantity kQuantities[] = {
    {0,  {{{"", 1, 0}, {"", 1, 0}, {"", 1, 0}}}},                                    // dimensionless
    {1,  {{{"SQM", 1, 0}, {"SQM", 1, 0}, {"SQFT", kFt * kFt, 0}}}},                    // area
    {4,  {{{"SQM/SEC", 1, 0}, {"SQCM/SEC", 1e-4, 0}, {"SQFT/HR", kFt * kFt / kHour, 0}}}},  // diffusivity
    {10, {{{"KG/SEC", 1, 0}, {"KG/HR", 1 / kHour, 0}, {"LB/HR", kLb / kHour, 0}}}},     // mass flow
    {11, {{{"KMOL/SEC", 1, 0}, {"KMOL/HR", 1 / kHour, 0}, {"LBMOL/HR", kLb / kHour, 0}}}},
    {12, {{{"CUM/SEC", 1, 0}, {"CUM/HR", 1 / kHour, 0}, {"CUFT/HR", kFt3 / kHour, 0}}}},  // std. volume
    {13, {{{"WATT", 1, 0}, {"CAL/SEC", kCal, 0}, {"BTU/HR", kBtu / kHour, 0}}}},      // duty
    {15, {{{"J/KMOL-K", 1, 0}, {"CAL/MOLK", kCal * 1e3, 0}, {"BTU/LBMR", kBtu / kLb / kRankine, 0}}}},
    {16, {{{"W/SQM-K", 1, 0}, {"W/SQM-K", 1, 0},                                       // heat-transfer coefficient
           {"BTU/HSFR", kBtu / kHour / (kFt * kFt) / kRankine, 0}}}},
    {17, {{{"METER", 1, 0}, {"METER", 1, 0}, {"FT", kFt, 0}}}},                        // length
    {18, {{{"KG", 1, 0}, {"KG", 1, 0}, {"LB", kLb, 0}}}},                              // hold-up, mass
    {20, {{{"N/SQM", 1, 0}, {"BAR", 1e5, 0}, {"PSIA", kPsi, 0}}}},
    {21, {{{"N/M", 1, 0}, {"DYNE/CM", 1e-3, 0}, {"DYNE/CM", 1e-3, 0}}}},                // surface tension
    {22, {{{"K", 1, 0}, {"C", 1, 273.15}, {"F", kRankine, 273.15 - 32 * kRankine}}}},
    {24, {{{"SEC", 1, 0}, {"HR", kHour, 0}, {"HR", kHour, 0}}}},
    {25, {{{"M/SEC", 1, 0}, {"M/SEC", 1, 0}, {"FT/SEC", kFt, 0}}}},                    // velocity
    {26, {{{"N-SEC/SQM", 1, 0}, {"CP", 1e-3, 0}, {"CP", 1e-3, 0}}}},                   // viscosity
    {27, {{{"CUM", 1, 0}, {"CUM", 1, 0}, {"CUFT", kFt3, 0}}}},                         // hold-up, volume
    {31, {{{"K", 1, 0}, {"C", 1, 0}, {"F", kRankine, 0}}}},                            // difference
    {37, {{{"KMOL/CUM", 1, 0}, {"MOL/CC", 1e3, 0}, {"LBMOL/CU", kLb / kFt3, 0}}}},        // molar density
    {38, {{{"KG/CUM", 1, 0}, {"GM/CC", 1e3, 0}, {"LB/CUFT", kLb / kFt3, 0}}}},           // mass density
    {39, {{{"J/KMOL", 1, 0}, {"CAL/MOL", kCal * 1e3, 0}, {"BTU/LBMO", kBtu / kLb, 0}}}},
    {40, {{{"J/KG", 1, 0}, {"CAL/GM", kCal * 1e3, 0}, {"BTU/LB", kBtu / kLb, 0}}}},
    {49, {{{"J/KG-K", 1, 0}, {"CAL/GM-K", kCal * 1e3, 0}, {"BTU/LB-R", kBtu / kLb / kRankine, 0}}}},
    {50, {{{"WATT/K", 1, 0}, {"CAL/SECK", kCal, 0}, {"BTU/HR-R", kBtu / kHour / kRankine, 0}}}},
    {51, {{{"KMOL", 1, 0}, {"KMOL", 1, 0}, {"LBMOL", kLb, 0}}}},                       // hold-up, mole
    {74, {{{"N/CUM", 1, 0}, {"MBAR/M", 100, 0}, {"INH2O/FT", kInH2o / kFt, 0}}}},     // drop per height
    {75, {{{"N/SQM", 1, 0}, {"BAR", 1e5, 0}, {"PSI", kPsi, 0}}}},                      // pressure drop
    {101, {{{"(KG-CUM)**.5/S", 1, 0}, {"(KG-CUM)**.5/HR", 1 / kHour, 0},              // F-factor flow
            {"(LB-CUFT)**.5/HR", std::sqrt(kLb * kFt3) / kHour, 0}}}},
    {67, {{{"SQM/CUM", 1, 0}, {"SQM/CUM", 1, 0}, {"SQFT/CUF", 1 / kFt, 0}}}},         // specific area
    {76, {{{"1/M", 1, 0}, {"1/M", 1, 0}, {"1/FT", 1 / kFt, 0}}}},                       // packing factor
    {78, {{{"/SQM", 1, 0}, {"/SQM", 1, 0}, {"/SQFT", 1 / (kFt * kFt), 0}}}},            // count per area
    {84, {{{"SQM/SEC", 1, 0}, {"CUM/HR-M", 1 / kHour, 0},                              // weir loading
           {"GPM/FT", kGallon / 60.0 / kFt, 0}}}},
    {137, {{{"M/SEC", 1, 0}, {"M/HR", 1 / kHour, 0}, {"GPM/SQFT", kGallon / 60.0 / (kFt * kFt), 0}}}},  // liquid load
    {79, {{{"J/CUM-K", 1, 0}, {"CAL/CC-K", kCal * 1e6, 0}, {"BTU/CUFR", kBtu / kFt3 / kRankine, 0}}}},
};
// clang-format on

struct Kept {
  UnitSet set = UnitSet::SI;
};
Kept& kept() {
  static Kept k;
  return k;
}

const Unit* unit_of(Int code) {
  for (const auto& q : kQuantities)
    if (q.code == code) return &q.in[static_cast<size_t>(kept().set)];
  return nullptr;
}

bool is_missing(Real v) { return v == DMS_RGLOB.r(dmsw::RMISS); }

// Blank-padded packed words of a text cut to the words given.
void pack_text(const std::string& s, Word* out, int words) {
  for (int k = 0; k < words; ++k) {
    size_t at = static_cast<size_t>(k) * 4;
    out[k] = pack4(at < s.size() ? std::string_view(s).substr(at, 4) : std::string_view());
  }
}

std::string value_text(Real v, Int format) {
  constexpr int kWidth = 20;
  if (is_missing(v)) return std::string(kWidth - 7, ' ') + "MISSING";
  int digits = (format >= 1 && format <= 15) ? static_cast<int>(format) : 6;
  std::string t = fmt::G(v, kWidth, digits);
  return t.size() > kWidth ? std::string(kWidth, '*') : t;
}

}  // namespace

void reset_units(UnitSet s) { kept().set = s; }

bool set_units(std::string_view name) {
  std::string up(name);
  std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
  for (UnitSet s : {UnitSet::SI, UnitSet::Metric, UnitSet::Eng})
    if (up == unit_set_name(s)) {
      kept().set = s;
      return true;
    }
  return false;
}

UnitSet units() { return kept().set; }

const char* unit_set_name(UnitSet s) {
  switch (s) {
    case UnitSet::Metric: return "METRIC";
    case UnitSet::Eng: return "ENG";
    default: return "SI";
  }
}

Converted from_si(Int code, Real si) {
  const Unit* u = unit_of(code);
  if (!u) return {si, "", false};
  if (is_missing(si)) return {si, u->label, true};
  return {(si - u->offset) / u->factor, u->label, true};
}

Real to_si(Int code, Real report_value) {
  const Unit* u = unit_of(code);
  if (!u || is_missing(report_value)) return report_value;
  return report_value * u->factor + u->offset;
}

std::string label(Int code) {
  const Unit* u = unit_of(code);
  return u ? u->label : "";
}

}  // namespace kdx::report

using kdx::Int;
using kdx::Real;

extern "C" void ZREP_RCONV1(const Int* code, const Real* value, Real* converted, kdx::Word* label, const Int* format,
                            const Int* sixth, kdx::Word* text) {
  auto c = kdx::report::from_si(*code, *value);
  *converted = c.value;
  kdx::report::pack_text(c.label, label, 2);
  // The short form of the tables that print only the first three words of the text.
  if (sixth && *sixth == -5) {
    const std::string t = kdx::report::is_missing(c.value) ? std::string(5, ' ') + "MISSING" : kdx::fmt::G(c.value, 12, 5);
    kdx::report::pack_text(t.size() > 12 ? std::string(12, '*') : t, text, 5);
    return;
  }
  kdx::report::pack_text(kdx::report::value_text(c.value, *format), text, 5);
}

extern "C" void ZREP_VCONV1(const Int* code, const Int* count, const Real* in, Real* out, kdx::Word* label) {
  for (Int i = 0; i < *count; ++i) out[i] = kdx::report::from_si(*code, in[i]).value;
  kdx::report::pack_text(kdx::report::label(*code), label, 4);
}
