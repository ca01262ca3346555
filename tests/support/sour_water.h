// The ammonia / hydrogen sulphide / carbon dioxide / water chemistry with the equilibrium and
// Henry constants of Edwards, Maurer, Newman and Prausnitz, AIChE J. 24 (1978) 966-976
// (ln K = A1/T + A2 ln T + A3 T + A4 on the molality scale; Henry constants in atm kg/mol,
// converted here to N/m2 kg/mol), for the chemistry, flash and column tests.
#pragma once
#include <cmath>

#include "engine/props/electrolyte.h"

namespace kdx::test {

inline props::Chemistry sour_water_chemistry(bool carbon = true) {
  using props::Equilibrium;
  props::Chemistry c;
  c.name = "SOUR";
  for (const char* ion : {"H+", "OH-", "NH4+", "HS-"}) c.ions.push_back(*props::find_ion(ion));
  c.reactions.push_back(Equilibrium{"WATER", {{"WATER", -1}, {"H+", 1}, {"OH-", 1}}, {140.932, -13445.9, -22.4773, 0.0}, ""});
  c.reactions.push_back(Equilibrium{"AMMONIA", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}},
                                    {2.76, -3335.7, 1.4971, -0.0370566}, ""});
  c.reactions.push_back(Equilibrium{"H2S", {{"HYDROGEN SULFIDE", -1}, {"H+", 1}, {"HS-", 1}},
                                    {218.599, -12995.4, -33.5471, 0.0}, ""});
  const double atm = std::log(101325.0);
  c.henry.push_back({"AMMONIA", {-149.006 + atm, -157.552, 28.1001, -0.049227}});
  c.henry.push_back({"HYDROGEN SULFIDE", {342.595 + atm, -13236.8, -55.0551, 0.0595651}});
  if (carbon) {
    for (const char* ion : {"HCO3-", "CO3--"}) c.ions.push_back(*props::find_ion(ion));
    c.reactions.push_back(Equilibrium{"CO2", {{"CARBON DIOXIDE", -1}, {"WATER", -1}, {"H+", 1}, {"HCO3-", 1}},
                                      {235.482, -12092.1, -36.7816, 0.0}, ""});
    c.reactions.push_back(Equilibrium{"HCO3", {{"HCO3-", -1}, {"H+", 1}, {"CO3--", 1}},
                                      {220.067, -12431.7, -35.4819, 0.0}, ""});
    c.henry.push_back({"CARBON DIOXIDE", {94.4914 + atm, -6789.04, -11.4519, -0.010454}});
  }
  return c;
}

}  // namespace kdx::test
