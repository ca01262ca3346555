// The engine's property system: a component list and a property method, loaded from the
// databank, that gives fugacity coefficients, enthalpies, entropies and volumes with their
// derivatives. Units are SI on a molar basis: K, N/m2, J/kmol, J/kmol-K, m3/kmol.
// The enthalpy reference is the ideal gas at 298.15 K with the elements' heats of formation
// (so h_ig(298.15 K) = ideal-gas heat of formation); the entropy reference is the ideal gas at
// 298.15 K and 101325 N/m2 with the databank's absolute entropy.
//
// Every routine returns 0 or a negative status and never hands back NaN.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kdx::props {

enum class Phase { Vapour, Liquid };

// Statuses.
constexpr int kOk = 0;
constexpr int kBadState = -1;          // T or P not positive and finite
constexpr int kBadComposition = -2;    // negative, non-finite or all-zero mole fractions
constexpr int kUnknownComponent = -3;
constexpr int kUnknownMethod = -4;
constexpr int kNoDatabank = -5;        // the databank files could not be read
constexpr int kBadSize = -6;           // a span of the wrong length
constexpr int kNoMixture = -7;         // no component loaded
constexpr int kNoData = -8;            // a property the databank does not give for a component
constexpr int kOutOfRange = -9;        // T above the engine's upper temperature bound

enum class Method { Ideal, PengRobinson, RkSoave, Nrtl, Wilson, Uniquac };

namespace detail {
struct MixtureData;
}
struct Chemistry;  // electrolyte.h

// Binary parameters a user gives for one method, overriding the databank pair by pair. i and j
// are 0-based positions in the component list. Activity methods: a_ij, a_ji, b_ij, b_ji (b in K)
// and, for NRTL, alpha_ij; equations of state: k_ij.
struct UserPair {
  int i = 0, j = 0;
  double aij = 0, aji = 0, bij = 0, bji = 0, alpha = 0.3;
  double kij = 0;
};
struct UserParameters {
  bool databank = true;  // false: the databank's pairs are not used; a pair not given has zero interaction
  std::vector<UserPair> pairs;
};

// While one lives, the equations of state on this thread give a phase that has no root of its
// own (a liquid composition above its dew point, a vapour's below its bubble point) an
// extrapolated volume of its own character instead of the other phase's root, whose K = 1 for
// every component would stall a column's start. The property monitor's entries (the column's
// calls) hold one while the monitor's policy (set_monitor_pseudo_roots) is on; the flashes never
// do: their stability tests need the cubic's own roots.
class PseudoRoots {
 public:
  explicit PseudoRoots(bool on = true);
  ~PseudoRoots();
  PseudoRoots(const PseudoRoots&) = delete;
  PseudoRoots& operator=(const PseudoRoots&) = delete;

 private:
  bool was_;
};

// The property monitor's policy on pseudo roots, process-wide (the previous one returned). The
// host turns it on for the two-phase column methods without free water, whose starts it rescues;
// the three-phase and free-water methods' paths were tuned on the cubic's own roots.
bool set_monitor_pseudo_roots(bool on);
bool monitor_pseudo_roots();
// Whether, under that policy, the pure liquid to which PPMON_GMACAL refers a component's activity
// coefficient takes a pseudo root too where the cubic has none of its own (a supercritical
// component); off, it keeps the cubic's own root. The previous setting returned; on by default.
bool set_monitor_pseudo_reference(bool on);
bool monitor_pseudo_reference();

class Mixture {   // a component list and a property method, loaded from the databank
 public:
  Mixture();
  int nc() const;
  const std::string& name(int i) const;            // 0-based i
  const std::string& cas(int i) const;
  double mw(int i) const;                          // kg/kmol
  double tc(int i) const;                          // K
  double pc(int i) const;                          // N/m2
  double omega(int i) const;
  double tb(int i) const;                          // K
  double vstd(int i) const;                        // standard liquid volume at 288.15 K, m3/kmol
  double psat(int i, double T, double* dpdT = nullptr) const;   // N/m2
  double hvap(int i, double T, double* dT = nullptr) const;     // J/kmol
  double cp_ig(int i, double T) const;                          // J/kmol-K
  double h_ig(int i, double T) const;                           // J/kmol, formation reference
  double s_ig(int i, double T) const;                           // J/kmol-K at 101325 N/m2
  double vliq(int i, double T, double* dT = nullptr) const;     // m3/kmol, saturated liquid
  Method method() const;
  const std::string& method_name() const;
  // One line per binary pair the databank lacks for the method (zero interaction assumed).
  const std::vector<std::string>& warnings() const;

  // ln fugacity coefficients of every component of `phase` at T (K), P (N/m2), mole fractions x.
  // Liquid of activity/ideal methods: ln(gamma_i * psat_i / P) (standard state from the vapour pressure).
  // Optional derivatives (empty span = not wanted): d/dT, d/dP, and d/dn_j (nc*nc, column-major,
  // per kmol of phase, total 1 kmol).
  int lnphi(Phase ph, double T, double P, std::span<const double> x, std::span<double> out,
            std::span<double> dT = {}, std::span<double> dP = {}, std::span<double> dn = {}) const;
  // ln activity coefficients of the liquid (zero for IDEAL and the equations of state), with d/dT.
  int lngamma(double T, std::span<const double> x, std::span<double> out, std::span<double> dT = {}) const;
  // Molar enthalpy J/kmol (reference: ideal gas at 298.15 K with heats of formation), molar
  // entropy J/kmol-K, molar volume m3/kmol; optional dT and composition derivatives.
  // dx[j] is the partial molar enthalpy of j, d(N h)/dn_j at T, P.
  int enthalpy(Phase ph, double T, double P, std::span<const double> x, double& h, double* dT = nullptr,
               std::span<double> dx = {}) const;
  int entropy(Phase ph, double T, double P, std::span<const double> x, double& s, double* dT = nullptr) const;
  int volume(Phase ph, double T, double P, std::span<const double> x, double& v, double* dT = nullptr) const;
  // The molar volume with dv/dT and dv/dP at constant composition and the partial molar volumes
  // vbar[j] = d(N v)/dn_j at T, P (any of the three may be left out).
  int volume(Phase ph, double T, double P, std::span<const double> x, double& v, double* dT, double* dP,
             std::span<double> vbar) const;
  // Identity of a one-phase state from the equation of state: the root of lower Gibbs energy
  // where the cubic has two, else vapour-like when its volume exceeds the pseudo-critical
  // volume. kNoData for the methods whose liquid and vapour are separate models.
  int vapour_like(double T, double P, std::span<const double> x, bool& vapour) const;
  // Whether phase ph of an equation of state has a root of its own at T, P, x: two roots, or its
  // one root on its side of the pseudo-critical volume (always true for the other methods).
  int own_root(Phase ph, double T, double P, std::span<const double> x, bool& own) const;

  // Transport properties at T, P, x: viscosity Pa.s, thermal conductivity W/m-K, surface tension
  // N/m, and the nc*nc binary diffusivities m2/s (column-major, symmetric).
  int viscosity(Phase ph, double T, double P, std::span<const double> x, double& mu) const;
  int conductivity(Phase ph, double T, double P, std::span<const double> x, double& k) const;
  int surface_tension(double T, double P, std::span<const double> x, double& sigma) const;
  int diffusivity(Phase ph, double T, double P, std::span<const double> x, std::span<double> dif) const;

  // Position of water in the component list, -1 when absent.
  int water() const;

  bool empty() const { return d_ == nullptr; }
  const detail::MixtureData* data() const { return d_.get(); }

 private:
  friend int load(const std::vector<std::string>&, const std::string&, const UserParameters&, Mixture&,
                  std::string&);
  friend int attach_chemistry(Mixture&, const Chemistry&, std::string&);
  std::shared_ptr<const detail::MixtureData> d_;
};

// Load by databank name (case-insensitive) or CAS number and a method name (IDEAL, PENG-ROB,
// RK-SOAVE, NRTL, WILSON, UNIQUAC). Returns 0, or a negative status with a one-line message in `error`.
int load(const std::vector<std::string>& components, const std::string& method, Mixture& out, std::string& error);
// The same with the user's binary parameters of the method; a pair naming a position outside the
// list or one component twice is refused (kBadSize, with its line in `error`).
int load(const std::vector<std::string>& components, const std::string& method, const UserParameters& user,
         Mixture& out, std::string& error);

// The mixture of the block being calculated; the PPMON_/PPBASE_/PPUTL_ entries and the flash library use it.
void set_current(const Mixture& m);
const Mixture& current();
bool has_current();
void clear_current();

// Property option sets: the number that word 1 of a property-option record holds. A set is a
// mixture of the same component list with its own method (for example a free-water set for
// pure water). Set numbers start at 1; word 1 = 0 or an unknown number selects current().
int add_option_set(const Mixture& m);
// A set under a number of the caller's choosing: a data-store pointer whose block holds the
// set's name, so that a record naming the set can also be reported by it. Such a number wins
// over a set of add_option_set with the same number.
void add_option_set_at(long long number, const Mixture& m);
const Mixture* option_set(long long number);
void clear_option_sets();

// Writes the current mixture's per-component molecular weights and standard liquid volumes into
// the data store (the vectors that words 306 and 457 of DMS_IPOFF1 locate; component i at
// offset + i), makes it current and writes its missing-pair warnings to the history file.
// Returns 0 or a negative status.
int publish(const Mixture& m);
// The component ID table of messages and reports (publish writes it too): component k's name,
// eight characters, in the two words at offset + 2k - 1 and + 2k, the offset in word 2 of
// DMS_IPOFF4. Returns 0 or a negative status.
int publish_ids(const Mixture& m);

// The engine's upper temperature bound (DMS_RGLOB word 13, its start-up value before the data
// store is set up): no property is evaluated above it.
double temperature_limit();

// Gas constant, J/kmol-K.
constexpr double kR = 8314.462618;
constexpr double kTref = 298.15;
constexpr double kPref = 101325.0;

}  // namespace kdx::props
