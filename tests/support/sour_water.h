// The ammonia / hydrogen sulphide / carbon dioxide / water chemistry with the equilibrium and
// Henry constants of Edwards, Maurer, Newman and Prausnitz, AIChE J. 24 (1978) 966-976
// (ln K = A1/T + A2 ln T + A3 T + A4 on the molality scale; Henry constants in atm kg/mol,
// converted here to N/m2 kg/mol), for the chemistry, flash and column tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"

namespace kdx::test {

inline props::Chemistry sour_water_chemistry(bool carbon = true) {
  using props::Equilibrium;
  props::Chemistry c;
  c.name = "SOUR";
  for (const char* ion : {"H+", "OH-", "NH4+", "HS-"}) c.ions.push_back(*props::find_ion(ion));
  c.reactions.push_back(Equilibrium{"WATER", {{"WATER", -1}, {"H+", 1}, {"OH-", 1}}, {140.932, -13445.9, -22.4773, 0.0}, "", 2, {}});
  c.reactions.push_back(Equilibrium{"AMMONIA", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}},
                                    {2.76, -3335.7, 1.4971, -0.0370566}, "", 2, {}});
  c.reactions.push_back(Equilibrium{"H2S", {{"HYDROGEN SULFIDE", -1}, {"H+", 1}, {"HS-", 1}},
                                    {218.599, -12995.4, -33.5471, 0.0}, "", 2, {}});
  const double atm = std::log(101325.0);
  c.henry.push_back({"AMMONIA", {-149.006 + atm, -157.552, 28.1001, -0.049227}});
  c.henry.push_back({"HYDROGEN SULFIDE", {342.595 + atm, -13236.8, -55.0551, 0.0595651}});
  if (carbon) {
    for (const char* ion : {"HCO3-", "CO3--"}) c.ions.push_back(*props::find_ion(ion));
    c.reactions.push_back(Equilibrium{"CO2", {{"CARBON DIOXIDE", -1}, {"WATER", -1}, {"H+", 1}, {"HCO3-", 1}},
                                      {235.482, -12092.1, -36.7816, 0.0}, "", 2, {}});
    c.reactions.push_back(Equilibrium{"HCO3", {{"HCO3-", -1}, {"H+", 1}, {"CO3--", 1}},
                                      {220.067, -12431.7, -35.4819, 0.0}, "", 2, {}});
    c.henry.push_back({"CARBON DIOXIDE", {94.4914 + atm, -6789.04, -11.4519, -0.010454}});
  }
  return c;
}

// Checks a speciation s of the apparent amounts x (water first) at T against physics: every
// amount non-negative, the liquid neutral to 1e-11 of its ions, each element kept to 1e-11 of its
// own amount (a trace's as tightly as the water's), and every reaction whose species are all
// present at its mass-action law to 1e-8 in ln K.
inline void expect_speciation_balanced(const props::Mixture& m, double T, const std::vector<double>& x,
                                       const props::Speciation& s, const std::string& label) {
  static const std::map<std::string, std::map<char, int>> formula = {
      {"WATER", {{'H', 2}, {'O', 1}}},   {"AMMONIA", {{'N', 1}, {'H', 3}}},
      {"HYDROGEN SULFIDE", {{'H', 2}, {'S', 1}}}, {"CARBON DIOXIDE", {{'C', 1}, {'O', 2}}},
      {"H+", {{'H', 1}}},                {"OH-", {{'O', 1}, {'H', 1}}},
      {"NH4+", {{'N', 1}, {'H', 4}}},    {"HS-", {{'H', 1}, {'S', 1}}},
      {"HCO3-", {{'H', 1}, {'C', 1}, {'O', 3}}}, {"CO3--", {{'C', 1}, {'O', 3}}},
      {"NH2COO-", {{'N', 1}, {'H', 2}, {'C', 1}, {'O', 2}}}};
  const auto names = props::species_names(m);
  const auto z = props::species_charges(m);
  const auto nu = props::species_stoichiometry(m);
  const props::Chemistry& chem = *props::chemistry_of(m);
  ASSERT_EQ(s.n.size(), names.size()) << label;
  double charge = 0, scale = 0, ntot = 0;
  for (size_t i = 0; i < s.n.size(); ++i) {
    EXPECT_GE(s.n[i], 0.0) << label << " " << names[i];
    charge += z[i] * s.n[i];
    scale += std::fabs(z[i]) * s.n[i];
    ntot += s.n[i];
  }
  EXPECT_LE(std::fabs(charge), 1e-11 * (scale + 1e-20)) << label;
  std::map<char, double> in, out;
  for (size_t i = 0; i < s.n.size(); ++i)
    for (auto [el, k] : formula.at(names[i])) {
      if (i < x.size()) in[el] += k * x[i];
      out[el] += k * s.n[i];
    }
  for (auto [el, v] : in) {
    if (v == 0) {
      EXPECT_EQ(out.at(el), 0.0) << el << " " << label;
    } else {
      EXPECT_NEAR(out.at(el) / v, 1.0, 1e-11) << el << " " << label;
    }
  }
  const double molal = std::log(1000.0 / m.mw(0));
  const size_t ns = names.size();
  for (size_t r = 0; r < chem.reactions.size(); ++r) {
    double lhs = 0;
    bool all = true;
    for (size_t i = 0; i < ns; ++i) {
      const double v = nu[r * ns + i];
      if (v == 0) continue;
      if (s.n[i] <= 0) all = false;
      lhs += v * (std::log(s.n[i] / ntot) + s.lngamma[i] + (i == 0 ? 0.0 : molal));
    }
    if (all) {
      EXPECT_NEAR(lhs, chem.reactions[r].lnk(T), 1e-8) << chem.reactions[r].id << " " << label;
    }
  }
}

}  // namespace kdx::test
