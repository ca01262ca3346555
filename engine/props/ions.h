// Aqueous ions and salt solids among a mixture's components (data/electrolytes; docs/properties.md,
// "Ions and salts as components"). An ion's liquid activity is on the molality scale,
// x gamma 1000/MW_w; a solid takes no part in the liquid's activity model.
#pragma once
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/props/thermo.h"

namespace kdx::props {

// Charge of component i (0-based; 0 for a molecule, a solid or an index outside the list).
int charge(const Mixture& m, int i);
bool is_ion(const Mixture& m, int i);
bool is_solid(const Mixture& m, int i);

// A salt the list's ions can form: the solid dissolves into nu of each ion, and its solubility
// product on the molality scale follows from the tables' standard values with a constant heat
// capacity of dissolution, ln Ksp = a + b/T + c ln T + d T (d = 0). The solid itself need not be
// on the list.
struct SaltLaw {
  std::string solid;
  std::vector<std::pair<int, double>> ions;  // 0-based component, coefficient
  double a = 0, b = 0, c = 0, d = 0;
  double lnk(double T) const;
};
// Every salt of data/electrolytes whose ions are all on the list (none without water).
std::vector<SaltLaw> salt_laws(const Mixture& m);
// ln(ion activity product / Ksp) of the liquid x at T for each law (> 0 supersaturated); an ion
// at zero fraction gives -inf. Returns false when the activity model fails.
bool saturation(const Mixture& m, const std::vector<SaltLaw>& laws, double T, std::span<const double> x,
                std::vector<double>& out);
// A liquid counts as supersaturated past ln(IAP/Ksp) = kSupersaturated: a liquid held at the
// solubility product by a solver is not, one a salt should have left is.
constexpr double kSupersaturated = 1e-6;
// Whether the liquid x at T is supersaturated in a salt: the most supersaturated one's name and
// its ln(IAP/Ksp).
bool supersaturated(const Mixture& m, double T, std::span<const double> x, std::string& salt, double& excess);

}  // namespace kdx::props
