// Component databank: pure-component constants, temperature correlations by DIPPR equation
// number, and binary interaction parameters keyed by the two CAS numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

struct stat;

namespace kdx::props::detail {

// How a correlation continues outside its validity range: with the value and slope it has at
// the nearer bound, linear in T, or ln(y) linear in 1/T (vapour pressure, liquid viscosity).
enum class Extrap { Linear, LogInvT, LogLinear };

struct Correlation {
  int eq = 0;                       // DIPPR equation number; 0: absent
  double c[5] = {0, 0, 0, 0, 0};    // A..E
  double tmin = 0, tmax = 0;        // validity range, K
  double tc = 0;                    // critical temperature for the reduced-temperature forms
  Extrap mode = Extrap::Linear;
  double bound = 0;                 // log-mode continuations: |ln(y/y_bound)| stays below this (0: none)
  bool present() const { return eq != 0; }
  // Value and dY/dT at T (K); finite for every finite T > 0.
  double eval(double T, double* dydT = nullptr) const;
  // The equation itself with its derivative; ok=false outside where it is defined.
  double raw(double T, double* dydT, bool* ok) const;
  // The range in which the equation itself is used.
  double lo() const;
  double hi() const;
};

// Forms the databank uses that eval() evaluates.
bool supported_equation(int eq);

struct Compound {
  std::string name, cas, formula;
  double mw = 0, tc = 0, pc = 0, vc = 0, zc = 0, omega = 0, tb = 0, vnb = 0;
  double hform = 0, gform = 0, sabs = 0;
  double rackett = 0, uq_r = 0, uq_q = 0, fuller = 0, lj_sigma = 0, lj_eps = 0, dipole = 0;
  double parachor = 0, wilson_v = 0, hfus = 0, tm = 0;
  Correlation psat, hvap, rhol, cpl, cpig, visl, visv, tcl, tcv, sigma, rhos;
  // Aqueous ions and salt solids (data/electrolytes): an ion's enthalpy and entropy are its
  // standard partial molar values in water, a solid's those of the crystal, both with a constant
  // heat capacity cp0 (J/kmol-K, may be negative for an ion). Bromley's individual-ion B and delta.
  enum class Kind { Molecule, Ion, Solid } kind = Kind::Molecule;
  int charge = 0;
  double cp0 = 0, bromley_b = 0, bromley_d = 0;
  // A solid's dissolution: the ions it gives, by name, with their coefficients.
  std::vector<std::pair<std::string, double>> dissolves;
  bool molecule() const { return kind == Kind::Molecule; }
};

// The pure-component databank, read once (thread-safe) from KDX_DATA_DIR/chemsep.
// Returns nullptr with a message when the file cannot be read.
const std::vector<Compound>* databank(std::string* error = nullptr);
// Whether the databank could be read and indexed (its compounds are parsed as they are asked for).
bool databank_readable(std::string* error = nullptr);
// Case-insensitive name or CAS number; nullptr when unknown.
const Compound* find_compound(const std::string& key);

// The salt solids of data/electrolytes, whether or not a component list names them.
std::vector<const Compound*> salt_solids();

// Molecular weight (kg/kmol) of a formula in element symbols ("HCO3", "NaCl", "SO4"), from the
// atomic weights the databank's molecules use; 0 for a symbol it does not know.
double formula_weight(std::string_view formula);

// Bromley's B of a cation-anion pair (kg/mol, log10 basis): the salt's fitted value when
// data/electrolytes gives one, else B+ + B- + delta+ delta-.
double bromley_pair(const Compound& a, const Compound& b);

// Binary parameters of one method file: "CAS_i CAS_j" -> {key -> value}.
using PairTable = std::map<std::string, std::map<std::string, double>>;
// file: "nrtl", "wilson", "uniquac", "pr". nullptr when the file cannot be read.
const PairTable* pair_table(const std::string& file, std::string* error = nullptr);

// The compound index of the XML databank: each compound's element (a byte span of the file) with
// its name and CAS number. Kept in a binary file beside the XML (databank_cache_path) and used
// only while it describes the XML as the file now is (size, modification and change times, inode,
// device), its own length and checksum hold and every span it gives delimits, in the text, the
// compound it names; otherwise built from the XML and the cache rewritten.
struct FileStamp {
  std::uint64_t size = 0, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0, inode = 0, device = 0;
};
FileStamp stamp_of(const struct stat& st);
struct IndexEntry {
  std::string name, cas;
  size_t from = 0, to = 0;
};
struct DatabankIndex {
  enum class Source { None, Cache, Xml } source = Source::None;
  std::vector<IndexEntry> entries;   // empty: the XML holds no usable compound (error says why)
};
std::string databank_cache_path(const std::string& xml_path);
// Writes `cache` under a name of its own and renames it into place; best effort.
void write_databank_cache(const std::string& cache, const FileStamp& stamp, const DatabankIndex& idx);
// `text` is the XML file's content and `stamp` the file's, both taken from one open file.
DatabankIndex databank_index(const std::string& xml_path, std::string_view text, const FileStamp& stamp,
                             std::string* error = nullptr);

// The data folder (KDX_DATA_DIR, overridable by the KDX_DATA_DIR environment variable).
std::string data_dir();

}  // namespace kdx::props::detail
