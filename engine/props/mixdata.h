// Inside of a loaded mixture, shared by the property-method files of this folder only.
#pragma once
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/props/databank.h"
#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"

namespace kdx::props::detail {

struct ElecData;  // an attached chemistry (electrolyte.cpp)

struct MixtureData {
  std::vector<const Compound*> c;
  Method method = Method::Ideal;
  std::string method_name;
  std::vector<std::string> warnings;
  std::vector<double> vstd;                  // standard liquid volume at 288.15 K, m3/kmol
  // Binary parameters, row-major [i * nc + j].
  std::vector<double> pa, pb, alpha;         // NRTL tau_ij = a + b/T; Wilson/UNIQUAC ln(Lambda|tau)_ij = a + b/T
  std::vector<double> kij;                   // cubic equations of state
  std::shared_ptr<const ElecData> elec;      // attached chemistry: the liquid is speciated
  // Ions among the components (ionic.cpp): the water's position and Bromley's pair coefficients
  // lambda_ij = ln 10 B_ij ((|z_i| + |z_j|) / 2)^2 of every cation-anion pair, row-major.
  int water = -1;
  std::vector<double> lambda;
  bool ionic() const { return !lambda.empty(); }
  // Henry's-law solutes of a liquid that is not speciated (a chemistry of Henry constants alone):
  // ln H of component i on the molality scale (N/m2 kg/mol); no value for the other components.
  std::vector<std::optional<LnK>> henry;
  bool henry_solute(int i) const { return i >= 0 && i < static_cast<int>(henry.size()) && henry[size_t(i)]; }
  int nc() const { return static_cast<int>(c.size()); }
  bool activity() const {
    return method == Method::Nrtl || method == Method::Wilson || method == Method::Uniquac;
  }
  bool eos() const { return method == Method::PengRobinson || method == Method::RkSoave; }
};

// The last few answers of a function of a mixture's state, kept on a thread: a ring whose oldest
// entry takes the next answer. An entry's key holds every input the answer depends on, compared bit
// for bit, so that a kept answer is the one a fresh evaluation would give.
template <class Entry, size_t N>
struct KeptAnswers {
  Entry entry[N];
  size_t next = 0;
  Entry& oldest() {
    Entry& e = entry[next];
    next = (next + 1) % N;
    return e;
  }
};
// Whether a kept key holds these n values, bit for bit (a zero of the other sign or a NaN misses,
// which costs an evaluation, never a wrong answer).
inline bool same_values(const std::vector<double>& kept, const double* v, size_t n) {
  return kept.size() == n && (n == 0 || std::memcmp(kept.data(), v, n * sizeof(double)) == 0);
}

// ln gamma, d/dT, d/dn_j (column-major nc*nc: [i + j * nc] = d ln gamma_i / d n_j at 1 kmol);
// x normalised. Any output may be null.
void activity(const MixtureData& m, double T, const double* x, double* lng, double* dT, double* dn);
// Ions among the components: checks the list (water present, no solid in a liquid model of its
// own) and fills water and lambda. Returns 0 or a negative status with a line in `error`.
int ionic_setup(MixtureData& m, std::string& error);
// ln gamma of the liquid with d/dT and d/dn_j as activity(): the molecular model over the
// molecular species alone (the ions left out of their mole fractions), and with ions present the
// extended Debye-Hueckel law with Bromley's pair terms on the molality scale (ionic.cpp).
void liquid_activity(const MixtureData& m, double T, const double* x, double* lng, double* dT, double* dn);

// Excess enthalpy -R T^2 sum x_i d ln(gamma_i)/dT (J/kmol) and its temperature derivative.
void excess_enthalpy(const MixtureData& m, double T, const double* x, double& hE, double& hE_T);

// The liquid of a mixture with an attached chemistry (electrolyte.cpp): ln phi of the apparent
// components with d/dT, d/dP, d/dn_j (column-major), the enthalpy with dh/dT and the partial
// molar enthalpies, the entropy with ds/dT. Any output may be null; returns 0 or a negative status.
int elec_lnphi(const MixtureData& m, double T, double P, const double* x, double* lnphi, double* dT, double* dP,
               double* dn);
int elec_enthalpy(const MixtureData& m, double T, const double* x, double& h, double* dT, double* dx);
int elec_entropy(const MixtureData& m, double T, double P, const double* x, double& s, double* dT);

// Cubic equation of state for a phase at T, P, x (normalised). lnphi d/dT, d/dP, d/dn_j (column-major).
// Returns 0 or a negative status.
int eos_lnphi(const MixtureData& m, Phase ph, double T, double P, const double* x, double* lnphi,
              double* dT, double* dP, double* dn);
// ln phi of component i as a pure liquid at T, P, from its own terms alone (what eos_lnphi gives
// on the unit vector of i). Returns 0 or a negative status.
int eos_pure_lnphi(const MixtureData& m, int i, double T, double P, double& lnphi);
// Residual enthalpy and entropy (J/kmol, J/kmol-K) at T, P, with dh_R/dT at constant P, the
// molar volume and dv/dT at constant P.
int eos_residual(const MixtureData& m, Phase ph, double T, double P, const double* x, double& hR,
                 double& hR_T, double& sR, double& v, double& v_T);
// Molar volume (m3/kmol) at T, P, x with dv/dT and dv/dP at constant composition and the partial
// molar volumes d(N v)/dn_i at T, P (vbar may be null).
int eos_volume(const MixtureData& m, Phase ph, double T, double P, const double* x, double& v, double& v_T,
               double& v_P, double* vbar);

// Whether a one-phase state is vapour-like: the root of lower Gibbs energy, or with one root
// a volume above the pseudo-critical one (Zc/Omega_b times the covolume).
int eos_vapour_like(const MixtureData& m, double T, double P, const double* x, bool& vapour);
// Whether the phase has a root of its own at T, P, x (two roots, or its one root on its side of
// the pseudo-critical volume).
int eos_own_root(const MixtureData& m, Phase ph, double T, double P, const double* x, bool& own);
// Pseudo roots on or off on this thread (the previous setting returned): with them a phase
// without a root of its own takes an extrapolated volume instead of the other phase's root.
bool eos_set_pseudo_roots(bool on);

// Pure-component ideal-gas enthalpy (formation reference) and entropy at 1 atm (absolute).
double h_ig(const Compound& c, double T, double* cp = nullptr);
double s_ig(const Compound& c, double T);
// Pure-liquid entropy from its enthalpy h_ig - hvap and its Gibbs energy under its vapour
// pressure (pressure-independent liquid); dT its temperature slope.
double s_liq(const Compound& c, double T, double* dT = nullptr);
double cp_ig(const Compound& c, double T);
double hvap(const Compound& c, double T, double* dT = nullptr);
double psat(const Compound& c, double T, double* dT = nullptr);
double vliq(const Compound& c, double T, double* dT = nullptr);

}  // namespace kdx::props::detail
