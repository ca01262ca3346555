// Aqueous electrolyte chemistry of a mixture: ions, dissociation equilibria, salt saturation and
// Henry's-law solutes, and the true-species speciation of a liquid given by its apparent
// (molecular) composition. Ions carry activity coefficients from the Davies form of the extended
// Debye-Hueckel law; molecular species keep the mixture's own activity model, referred to
// infinite dilution in water for the solutes.
//
// Conventions: equilibrium constants are on the molality scale (mol/kg of water) for solutes and
// ions, with water entering by its activity (true mole fraction times its activity
// coefficient); ln K = A + B/T + C ln T + D T with T in K. Henry constants are
// H = f_i / (m_i gamma_i) in N/m2 kg/mol, in the same four-coefficient form. A solute's
// molality-scale activity is taken as x_i (1000/MW_w) gamma_i (exact at infinite dilution, and
// with the ideal part obeying Gibbs-Duhem).
#pragma once
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "engine/props/thermo.h"

namespace kdx::props {

// ln K = a + b/T + c ln T + d T, and its temperature derivative.
struct LnK {
  double a = 0, b = 0, c = 0, d = 0;
  double operator()(double T) const;
  double dT(double T) const;
};

struct Ion {
  std::string name;
  int charge = 0;
  double mw = 0;  // kg/kmol
};

// A dissociation (or any aqueous equilibrium) over species names: components of the mixture or
// ions of the chemistry; products positive. A salt is a solid that dissolves into its ions: its
// coefficients leave the solid out, and K is its solubility product.
struct Equilibrium {
  std::string id;
  std::vector<std::pair<std::string, double>> coef;
  LnK lnk;
  std::string solid;  // salts only: the solid's name
  // What a column's chemistry description reports of it: the phase of a reaction (1 vapour,
  // 2 liquid, 3 first liquid, 4 second liquid) and a salt's own real parameter (none: the
  // chemistry's default).
  int phase = 2;
  std::optional<double> param = std::nullopt;
};

struct Henry {
  std::string component;
  LnK lnh;
};

struct Chemistry {
  std::string name;
  std::vector<Ion> ions;
  std::vector<Equilibrium> reactions;
  std::vector<Equilibrium> salts;
  std::vector<Henry> henry;
};

// The ions this engine knows: name, charge and molecular weight (IUPAC atomic weights).
const Ion* find_ion(const std::string& name);

// Debye-Hueckel constant A (log10 basis, kg^0.5/mol^0.5) of water at T: 1.82483e6 sqrt(rho) /
// (eps T)^1.5 with the Malmberg-Maryott dielectric constant and the water density near 1 g/cm3.
double debye_huckel_a(double T);
// ln gamma of an ion of charge z at ionic strength I (mol/kg) by the Davies equation.
double davies_lngamma(int z, double I, double T);

// True-species state of a liquid: species are the mixture's components first, then the ions;
// amounts in kmol for the apparent amounts given; solids of the salts that are saturated.
struct Speciation {
  std::vector<double> n;        // true amounts of every species
  std::vector<double> lngamma;  // activity coefficients: a = x (1000/MW_w) gamma, water a = x gamma
  std::vector<double> solid;    // precipitated amount of each salt (0: dissolved)
  std::vector<double> extent;   // extent of each reaction, then of each salt
  double ionic_strength = 0;    // mol/kg
  double ph = 0;                // -log10 of the hydrogen-ion activity (0 without H+)
  int iterations = 0;
};

// Statuses of the speciation.
constexpr int kNoWater = -20;       // no water in the liquid: no aqueous chemistry
constexpr int kNotConverged = -21;  // the equilibrium did not converge
constexpr int kBadChemistry = -22;  // a species that is neither a component nor an ion

// Attaches a chemistry to a mixture (an activity method or IDEAL): from then on its liquid
// fugacities, enthalpies and entropies are those of the speciated liquid. The apparent
// components stay the mixture's components. Returns 0 or kBadChemistry with a line in `error`.
int attach_chemistry(Mixture& m, const Chemistry& chem, std::string& error);
// The chemistry attached to a mixture, or nullptr.
const Chemistry* chemistry_of(const Mixture& m);
// Species names of an attached chemistry: components, then ions.
std::vector<std::string> species_names(const Mixture& m);
// Charge of every species (components 0).
std::vector<int> species_charges(const Mixture& m);
// The stoichiometric matrix over species, reactions then salts, column-major (species x rows).
std::vector<double> species_stoichiometry(const Mixture& m);

// Speciation of a liquid at T of apparent amounts x (nc, kmol) under the attached chemistry.
int speciate(const Mixture& m, double T, std::span<const double> x, Speciation& out);

}  // namespace kdx::props
