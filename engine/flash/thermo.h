// What the flash library needs from a property model: fugacity coefficients and enthalpies
// of a vapour or liquid of given composition, plus a few constants for start values.
// The flash never names a property method; the engine's property system sits behind this.
#pragma once
#include <memory>
#include <string>

namespace kdx::props {
class Mixture;
}

namespace kdx::flash {

enum class Phase { Vapour, Liquid };

class Thermo {
 public:
  virtual ~Thermo() = default;
  virtual int nc() const = 0;
  // ln fugacity coefficients of every component in `phase` at T (K), P (N/m2) and mole
  // fractions x (nc entries summing to 1). Returns false when the model cannot evaluate.
  virtual bool lnphi(Phase phase, double T, double P, const double* x, double* out) const = 0;
  // Molar enthalpy, J/kmol, on the model's reference.
  virtual bool enthalpy(Phase phase, double T, double P, const double* x, double& h) const = 0;
  // Constants for start values; a model without them may return 0.
  virtual double tc(int i) const = 0;      // K
  virtual double pc(int i) const = 0;      // N/m2
  virtual double omega(int i) const = 0;
  virtual double mw(int i) const = 0;      // kg/kmol
  // Molar entropy (J/kmol-K) and volume (m3/kmol) where the model gives them.
  virtual bool entropy(Phase, double, double, const double*, double&) const { return false; }
  virtual bool volume(Phase, double, double, const double*, double&) const { return false; }
  // Whether a one-phase state of composition x is vapour- or liquid-like, as the model itself
  // tells it (false when the model cannot: the flash then judges by its fugacities).
  virtual bool phase_identity(double, double, const double*, Phase&) const { return false; }
  // Index of water, -1 when it is not among the components (free water, second-liquid labels).
  virtual int water_index() const { return -1; }
  // Species that never enter the vapour (dissolved ions, salt solids): the flash gives them no
  // vapour K at all, since a model's tiny but finite volatility lets a hot flash boil them off.
  virtual bool nonvolatile(int) const { return false; }
  // Charge of a dissolved ion (0 for a molecule), for the liquid's ionic strength.
  virtual int charge(int) const { return 0; }
  // Whether the liquid x at T holds a salt past its solubility product (the flash has no solid
  // phase to put it in); `salt` names the most supersaturated one and `excess` its
  // ln(ion activity product / Ksp).
  virtual bool supersaturated(double, const double*, std::string&, double&) const { return false; }
};

// The model the engine's entries flash with: the one a test or the command installed, else the
// property system's current mixture (nullptr when neither exists).
const Thermo* current_thermo();
void set_thermo_override(const Thermo* t);  // nullptr clears
// A view of a property-system mixture (which must outlive it).
std::unique_ptr<Thermo> thermo_of(const props::Mixture& m);

}  // namespace kdx::flash
