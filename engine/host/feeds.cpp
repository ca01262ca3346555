#include "engine/host/feeds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/flash/flash.h"
#include "engine/props/electrolyte.h"
#include "engine/props/henry_sets.h"
#include "engine/props/ions.h"
#include "engine/props/thermo.h"
#include "engine/rxn/rxn.h"
#include "engine/streams/shs.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/words.h"

namespace kdx::host {
namespace {

// The flash library's view of the property system's mixture.
class MixtureThermo : public flash::Thermo {
 public:
  explicit MixtureThermo(const props::Mixture& m) : m_(m) {}
  int nc() const override { return m_.nc(); }
  bool lnphi(flash::Phase ph, double T, double P, const double* x, double* out) const override {
    const size_t n = static_cast<size_t>(m_.nc());
    return m_.lnphi(phase(ph), T, P, std::span<const double>(x, n), std::span<double>(out, n)) == props::kOk;
  }
  bool enthalpy(flash::Phase ph, double T, double P, const double* x, double& h) const override {
    return m_.enthalpy(phase(ph), T, P, std::span<const double>(x, static_cast<size_t>(m_.nc())), h) ==
           props::kOk;
  }
  double tc(int i) const override { return m_.tc(i); }
  double pc(int i) const override { return m_.pc(i); }
  double omega(int i) const override { return m_.omega(i); }
  double mw(int i) const override { return m_.mw(i); }
  int water_index() const override {
    for (int i = 0; i < m_.nc(); ++i)
      if (m_.cas(i) == "7732-18-5") return i;
    return -1;
  }
  bool nonvolatile(int i) const override { return props::is_ion(m_, i) || props::is_solid(m_, i); }
  int charge(int i) const override { return props::charge(m_, i); }
  bool supersaturated(double T, const double* x, std::string& salt, double& excess) const override {
    return props::supersaturated(m_, T, std::span<const double>(x, size_t(m_.nc())), salt, excess);
  }

 private:
  static props::Phase phase(flash::Phase p) { return p == flash::Phase::Vapour ? props::Phase::Vapour : props::Phase::Liquid; }
  const props::Mixture& m_;
};

// A per-component area of the data store located as DMS_IPOFF1 locates them: component i at
// offset + i.
void component_area(int ipoff_word, const std::vector<double>& values) {
  Int len = static_cast<Int>(values.size()), handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return;
  for (size_t i = 0; i < values.size(); ++i) dms::plex(offset + static_cast<Int>(i)).r = values[i];
  DMS_IPOFF1.i(ipoff_word) = offset - 1;
}

// The engine's formula words of the simulation's components: three words of four characters a
// component (blank-padded), at the area DMS_IPOFF4 word 1 locates. The engine names the acid
// gases and the entrainers an azeotropic start knows by their formulas, isomers numbered; a
// component it has no formula name for gets blank words.
void formula_area(const props::Mixture& mix) {
  static const std::map<std::string, std::string> by_cas = {
      {"124-38-9", "CO2"},      {"7783-06-4", "H2S"},     {"79-20-9", "C3H6O2-3"},  {"108-05-4", "C4H6O2-1"},
      {"141-78-6", "C4H8O2-3"}, {"71-43-2", "C6H6"},      {"110-82-7", "C6H12-1"},  {"123-86-4", "C6H12O2-1"},
      {"108-20-3", "C6H14O-2"}};
  Int len = 3 * static_cast<Int>(mix.nc()), handle = 0, offset = 0;
  if (len < 1 || DMS_ALLOCI(&len, &handle, &offset) != 0 || offset < 1) return;
  for (int i = 0; i < mix.nc(); ++i) {
    const auto f = by_cas.find(mix.cas(i));
    const std::string name = ((f == by_cas.end() ? std::string() : f->second) + std::string(12, ' ')).substr(0, 12);
    for (int w = 0; w < 3; ++w) dms::plex(offset + 3 * i + w) = pack4(name.substr(size_t(4 * w), 4));
  }
  DMS_IPOFF4.i(1) = offset - 1;
}

std::string stream_name(Int handle) {
  Int off = DMS_LOCATI(&handle), len = DMS_LENTHR(&handle);
  return rtrim(unpack_words(&dms::plex(off + len - 2), 2));
}

// A side product given as a mass or standard-volume flow starts from the mole flow it would
// have with the feeds' mixed composition: the column needs a mole flow before any stage
// composition exists.
void outlet_start_flows(Block& b, const props::Mixture& mix) {
  const int nc = mix.nc();
  const Int nout = static_cast<Int>(b.outlets.size()) - b.nqout;
  if (nout <= 0 || b.intv.size() < 274) return;
  std::vector<double> flow(nc, 0.0);
  for (size_t k = 0; k + static_cast<size_t>(b.nqin) < b.inlets.size(); ++k) {
    Int h = b.inlets[k];
    const Int off = DMS_LOCATI(&h);
    for (int i = 0; i < nc; ++i) flow[i] += std::max(0.0, dms::plex(off + i).r);
  }
  double total = 0.0, mw = 0.0, vstd = 0.0;
  for (int i = 0; i < nc; ++i) total += flow[i];
  if (!(total > 0.0)) return;
  for (int i = 0; i < nc; ++i) mw += flow[i] / total * mix.mw(i), vstd += flow[i] / total * mix.vstd(i);
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  auto entry = [&](int word, Int k) -> Real& { return b.realv[static_cast<size_t>(b.intv[word - 1] + k - 2)]; };
  for (int w : {272, 273, 274})
    if (b.intv[w - 1] < 1 || b.intv[w - 1] + nout - 1 > static_cast<Int>(b.realv.size())) return;
  for (Int k = 1; k <= nout; ++k) {
    const Real mass = entry(272, k), vol = entry(273, k);
    if (vol < missing && vstd > 0.0)
      entry(274, k) = vol / vstd;
    else if (mass < missing && mw > 0.0)
      entry(274, k) = mass / mw;
  }
}

}  // namespace

namespace {
bool true_species(const props::Mixture& m) {
  for (int i = 0; i < m.nc(); ++i)
    if (props::is_ion(m, i)) return true;
  return false;
}
}  // namespace

namespace {

// The chemistry that names the salt check's salts to the stages.
constexpr Int kSaltCheckChemistry = 1;

// The salt check's salts: the SALT entries (and dissociations over a solid) of the reaction
// paragraphs the column names, described
// as a chemistry (its laws on the molality scale) that every stage's property record names in its
// word 3 (the host writes it there after the input check). The set-up then keeps them out of the column's rows, and after the solve the stage
// liquids are tested against them. A paragraph's law is on its KBASIS: GAMMA-MOLE (an ion's
// x gamma) moves to the molality scale by ln(1000/MW_w) an ion; GAMMA-MOLAL is that scale.
bool salt_check_salts(Block& b, const Translation& t, const props::Mixture& mix, InputError& err) {
  if (b.intv.size() < 1939 || b.intv[1939 - 1] != 2) return true;
  const std::string key = "COLUMN.SALT-CHECK";
  if (!true_species(mix) || mix.water() < 0) {
    err = {key, "the check tests salts over ions that are components: list them (NA+, CL-, ...) with WATER"};
    return false;
  }
  const Real shift = std::log(1000.0 / mix.mw(mix.water())), floor = DMS_RGLOB.r(dmsw::FLOOR);
  props::Chemistry chem;
  chem.name = "SALT-CHECK";
  std::vector<Int> seen;
  const Int entries = b.intv[367 - 1], list = b.intv[366 - 1];
  for (Int e = 1; e <= entries && list >= 1; ++e) {
    Int handle = b.intv[size_t(list + e - 2)], base = 0, b2 = 0, b3 = 0;
    if (std::find(seen.begin(), seen.end(), handle) != seen.end()) continue;
    seen.push_back(handle);
    DMS_LOCATM(&handle, &base, &b2, &b3);
    if (base < 1) continue;
    const Int h = rxn::count_block(base), kbasis = dms::plex(base + rxn::kDefaultKbasis).i;
    const Int laws = dms::plex(h + rxn::kNsalt).i + dms::plex(h + rxn::kNdiss).i;
    const Int ncomp = std::min<Int>(dms::plex(base + 3).i, mix.nc());
    for (Int m = 1; m <= laws; ++m) {
      // A salt, or a dissociation over a solid (a salt's law), per unit of its solid.
      props::Equilibrium q;
      q.id = "SALT" + std::to_string(chem.salts.size() + 1);
      const Int cw = rxn::salt_coef_word(base, m);
      Real per_unit = 0.0;
      for (Int c = 1; c <= ncomp && per_unit == 0.0; ++c)
        if (std::fabs(dms::plex(cw + c - 1).r) > floor && props::is_solid(mix, int(c - 1)))
          per_unit = -1.0 / dms::plex(cw + c - 1).r;
      if (per_unit == 0.0) continue;
      Real ions = 0.0;
      for (Int c = 1; c <= ncomp; ++c) {
        const Real nu = dms::plex(cw + c - 1).r * per_unit;
        if (std::fabs(nu) <= floor) continue;
        if (props::is_solid(mix, int(c - 1))) {
          if (q.solid.empty()) q.solid = mix.name(int(c - 1));
        } else {
          q.coef.emplace_back(mix.name(int(c - 1)), nu);
          if (int(c - 1) != mix.water()) ions += nu;
        }
      }
      const Int w = rxn::salt_word(base, m);
      q.lnk = {dms::plex(w).r * per_unit, dms::plex(w + 1).r * per_unit, dms::plex(w + 2).r * per_unit,
               dms::plex(w + 3).r * per_unit};
      if (kbasis == 0) {
        q.lnk.a += ions * shift;
      } else if (kbasis != 1) {
        err = {key, "the check reads a salt's law on the GAMMA-MOLE or GAMMA-MOLAL basis (KBASIS of its paragraph)"};
        return false;
      }
      chem.salts.push_back(q);
    }
  }
  if (chem.salts.empty()) {
    err = {key, "no SALT of the column's reaction paragraphs (REAC-STAGES) over its ions and their solid to check"};
    return false;
  }
  std::string why;
  if (flash::describe_chemistry(kSaltCheckChemistry, chem, t.components, why).nsalt == 0 || !why.empty()) {
    err = {key, why.empty() ? "the salts could not be described" : why};
    return false;
  }
  b.salt_chemistry = kSaltCheckChemistry;
  Real& limit = b.realv[246 - 1];
  if (!(limit < DMS_RGLOB.r(dmsw::RMISS))) limit = 1.0;
  return true;
}

// The method's missing pairs in one line ("no NRTL parameters for 2 pairs, ... assumed: A/B, C/D"),
// its other findings as they are.
std::vector<std::string> pairs_assumed(const std::vector<std::string>& found) {
  const std::string head = "no ", mid = " parameters for ", tail = " in the databank: zero interaction assumed";
  std::vector<std::string> lines, pairs;
  std::string method;
  for (const std::string& w : found) {
    const size_t m = w.find(mid);
    const bool pair = w.rfind(head, 0) == 0 && m != std::string::npos && w.size() > tail.size() &&
                      w.compare(w.size() - tail.size(), tail.size(), tail) == 0 && m + mid.size() < w.size() - tail.size();
    if (!pair) {
      lines.push_back(w);
      continue;
    }
    method = w.substr(head.size(), m - head.size());
    pairs.push_back(w.substr(m + mid.size(), w.size() - tail.size() - m - mid.size()));
  }
  if (!pairs.empty()) {
    std::string line = "no " + method + " parameters for " + std::to_string(pairs.size()) +
                       (pairs.size() == 1 ? " pair" : " pairs") + " in the databank, zero interaction assumed:";
    for (size_t k = 0; k < pairs.size(); ++k) line += (k ? ", " : " ") + pairs[k];
    lines.insert(lines.begin(), line);
  }
  return lines;
}

}  // namespace

namespace {

// The feeds of a column with free water that bring water alone: the real list at INTV 1342, a
// logical word a material inlet in inlet order (cleared here, set as the feeds are read). The
// open system flashes such a feed as pure water, with water's fraction alone in each part. None
// without free water.
Word* water_only_flags(Block& b, size_t nmat) {
  constexpr size_t kWord = 1342;
  if (b.intv.size() < kWord || nmat == 0) return nullptr;
  Int& at = b.intv[kWord - 1];
  if (at < 1 || size_t(at) + nmat - 1 > b.realv.size()) {
    at = static_cast<Int>(b.realv.size()) + 1;
    b.realv.insert(b.realv.end(), nmat, 0.0);
  }
  Word* flags = reinterpret_cast<Word*>(&b.realv[size_t(at - 1)]);
  for (size_t k = 0; k < nmat; ++k) set_flag(flags[k], false);
  const bool free_water = b.blkctl.size() > 14 && b.blkctl[14] != 0;
  return free_water ? flags : nullptr;
}

}  // namespace

namespace {

// Describes the file's chemistry as the block's own and names it on the property options
// (word 3; word 4, the true-species approach, is set). Its ions and salt solids are components,
// its dissociations and salts the column's rows on every stage; its Henry solutes take Henry's
// law in the property method (prepare_feeds). Refused, with one line: a column without ions and
// water, one that also names reaction paragraphs or the salt check (their rows and this
// chemistry's would be two sets for one stage), and a Henry solute in a law under an activity
// method on a stage no property section names it a Henry component of: the rows would read its
// activity on the method's own coefficient, while its constant refers it to infinite dilution in
// water (under IDEAL the two are one).
const flash::ChemistryDescription* column_chemistry(Block& b, const Translation& t, const props::Mixture& mix,
                                                    InputError& err) {
  const std::string key = "CHEMISTRY.TRUE-COMPS";
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  if (!true_species(mix) || mix.water() < 0) {
    err = {key, "the true species are components: list the ions (NA+, CL-, ...) and salt solids with WATER"};
    return nullptr;
  }
  const auto same = [](const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
      return std::toupper(static_cast<unsigned char>(p)) == std::toupper(static_cast<unsigned char>(q));
    });
  };
  // A property section naming the solute a Henry component refers its activity to infinite
  // dilution wherever the rows take it; the solute must have one on every stage.
  const auto sectioned = [&](const std::string& name) {
    Int comp = 0;
    for (size_t i = 0; i < t.components.size() && comp == 0; ++i)
      if (same(t.components[i], name)) comp = Int(i) + 1;
    const Int nstg = b.intv[intv::NSTG - 1], n = b.intv.size() >= 876 ? b.intv[876 - 1] : 0;
    if (comp == 0 || n == miss || n < 1) return false;
    for (Int j = 1; j <= nstg; ++j) {
      bool held = false;
      for (Int e = 1; e <= n && !held && size_t(e) <= t.henry_comps.size(); ++e) {
        const Int first = b.intv[size_t(b.intv[867 - 1] + e - 2)], given = b.intv[size_t(b.intv[868 - 1] + e - 2)];
        const Int last = given == miss ? first : given;
        const auto& comps = t.henry_comps[size_t(e - 1)];
        held = j >= first && j <= last && std::find(comps.begin(), comps.end(), comp) != comps.end();
      }
      if (!held) return false;
    }
    return true;
  };
  if (mix.method() != props::Method::Ideal)
    for (const props::Henry& h : t.chemistry.henry)
      for (const auto* laws : {&t.chemistry.reactions, &t.chemistry.salts})
        for (const props::Equilibrium& q : *laws)
          for (const auto& [name, nu] : q.coef)
            if (nu != 0.0 && same(name, h.component) && !sectioned(h.component)) {
              err = {key, "the HENRY solute " + h.component + " takes part in " + q.id +
                              ": under an activity method the column's rows would read its activity on the "
                              "method's own coefficient, not referred to infinite dilution as its constant is: "
                              "name it in a PROP-SECTION's HENRY-COMPS on every stage"};
              return nullptr;
            }
  const Int entries = b.intv.size() >= 367 ? b.intv[367 - 1] : 0;
  if (entries != 0 && entries != miss) {
    err = {key, "a column on its chemistry's reactions takes no REAC-STAGES beside them"};
    return nullptr;
  }
  if (b.intv.size() >= 1939 && b.intv[1939 - 1] == 2) {
    err = {key, "SALT-CHECK tests the salts of reaction paragraphs, not those of the chemistry"};
    return nullptr;
  }
  // Its number in the engine's chemistry library, which word 3 of the block's property options
  // names, is the pointer word of the record that names it (the report's stage ranges read it).
  const Int id = flash::chemistry_record(t.chemistry.name);
  if (id == 0) {
    err = {key, "no room in the data store for the chemistry"};
    return nullptr;
  }
  std::string why;
  const flash::ChemistryDescription& d = flash::describe_chemistry(id, t.chemistry, t.components, why);
  if (!why.empty() || d.nreac + d.nsalt == 0) {
    err = {key, why.empty() ? "the chemistry could not be described" : why};
    return nullptr;
  }
  for (Int k = 0; k < d.nsalt; ++k)
    if (!props::is_solid(mix, int(d.saltcomp[size_t(k)] - 1))) {
      err = {key, "the salt " + mix.name(int(d.saltcomp[size_t(k)] - 1)) + " is not a salt solid (NACL(S), ...)"};
      return nullptr;
    }
  b.propopt[2] = id;
  b.propopt[3] = 1;
  return &d;
}

// Fractions z with every salt of the chemistry dissolved into its ions, renormalised.
void dissolve_salts(const flash::ChemistryDescription& d, std::vector<double>& z) {
  const size_t nc = z.size();
  for (Int k = 0; k < d.nsalt; ++k) {
    const size_t s = size_t(d.saltcomp[size_t(k)] - 1);
    const double a = s < nc ? z[s] : 0.0;
    if (a == 0.0) continue;
    z[s] = 0.0;
    for (size_t c = 0; c < nc; ++c) z[c] += d.saltcoef[size_t(k) * nc + c] * a;
  }
  double sum = 0.0;
  for (double v : z) sum += v;
  if (sum > 0.0)
    for (double& v : z) v /= sum;
}

// A utility with property data of its own: its method over the column's components, an option
// set that its exchanger's property record names (entry of list 564) by a data-store block
// holding the method's name, so that the coolant's report names it too.
bool coolant_option_sets(Block& b, const Translation& t, InputError& err) {
  for (size_t j = 0; j < t.coolant_methods.size(); ++j) {
    const std::string& method = t.coolant_methods[j];
    if (method.empty() || b.intv.size() < 587 || b.intv[564 - 1] < 1) continue;
    const std::string key = "COLUMN.COOLANT[" + std::to_string(j + 1) + "].PROPERTIES";
    props::Mixture own;
    std::string error;
    const int st = method == t.method ? props::load(t.components, method, t.parameters, own, error)
                                      : props::load(t.components, method, own, error);
    if (st != props::kOk) {
      err = {key, error};
      return false;
    }
    Int len = 2, handle = 0, off = 0;
    if (DMS_ALLOCI(&len, &handle, &off) != 0 || off < 1) {
      err = {key, "the data store has no room for the utility's option set"};
      return false;
    }
    const std::string name = (method + std::string(8, ' ')).substr(0, 8);
    dms::plex(off) = pack4(name.substr(0, 4));
    dms::plex(off + 1) = pack4(name.substr(4, 4));
    props::add_option_set_at(handle, own);
    b.intv[size_t(b.intv[564 - 1] - 1) + j] = handle;
  }
  return true;
}

// A temperature at which no component boils at a pressure (every vapour pressure below 1e-10 of
// it, the components the stream holds, all when none is named) is nearly always a Celsius value
// written as a bare number, which is kelvin. From such a start every algorithm begins where no
// vapour can form and ends -6, -8 or -100 with messages about the column; a feed that cold is
// taken as the liquid it would not be.
std::string nothing_boils(const props::Mixture& mix, const std::string& key, Real t, Real p,
                          const std::vector<double>* z = nullptr) {
  const char* what = z ? "the feed is taken as a liquid that cold" : "the run is unlikely to converge from it";
  for (int i = 0; i < mix.nc(); ++i) {
    if (z && !((*z)[size_t(i)] > 0.0)) continue;
    const double ps = mix.psat(i, t);
    if (!std::isfinite(ps) || ps >= 1e-10 * p) return "";
  }
  char line[240];
  std::snprintf(line, sizeof line,
                "%s: at %.6g K no component boils at %.6g N/m2; %s (a bare number is kelvin: write \"%.6g C\" "
                "for Celsius)",
                key.c_str(), t, p, what, t);
  return line;
}

// The temperature estimates, each against the column's lowest given pressure.
void cold_estimates(Block& b, const props::Mixture& mix) {
  const auto word = [&](size_t w) { return b.intv.size() >= w ? b.intv[w - 1] : 0; };
  const Int n = word(47), at = word(46), npres = word(70), pat = word(69);
  if (n < 1 || at < 1 || size_t(at + n - 1) > b.realv.size()) return;
  Real p = 0.0;
  for (Int k = 0; k < npres && pat >= 1 && size_t(pat + k) <= b.realv.size(); ++k)
    if (const Real v = b.realv[size_t(pat + k - 1)]; v > 0.0 && v < DMS_RGLOB.r(dmsw::RMISS)) p = p > 0.0 ? std::min(p, v) : v;
  if (!(p > 0.0)) p = 101325.0;
  for (Int e = 1; e <= n; ++e) {
    const Real t = b.realv[size_t(at + e - 2)];
    if (!(t > 0.0) || !(t < DMS_RGLOB.r(dmsw::RMISS))) continue;
    const std::string line = nothing_boils(mix, "COLUMN.T-EST[" + std::to_string(e) + "].TEMP", t, p);
    if (!line.empty()) b.property_warnings.push_back(line);
  }
}

}  // namespace

bool prepare_feeds(Block& b, const Translation& t, InputError& err) {
  props::Mixture mix;
  std::string error;
  if (props::load(t.components, t.method, t.parameters, mix, error) != props::kOk) {
    err = {"COMPONENTS", error};
    return false;
  }
  b.property_warnings = pairs_assumed(mix.warnings());
  cold_estimates(b, mix);
  // The property method's chemistry speciates apparent components; with ions among the
  // components it would count them twice. Henry constants alone speciate nothing.
  const bool henry_only = t.chemistry.ions.empty() && t.chemistry.reactions.empty() && t.chemistry.salts.empty();
  if (t.chemistry_given && true_species(mix) && !henry_only && !t.chemistry_true_comps) {
    err = {"CHEMISTRY", "the ions are components: their equilibria are the column's reactions, and a chemistry "
                        "beside them takes HENRY alone"};
    return false;
  }
  // The ionic model refers the ions to the water alone, with no ion-solvent term: a free-water
  // phase would leave the ions in the organic liquid. In two liquids it would give the organic
  // liquid the aqueous one's molality of salt; both three-phase drivers fail a run whose ions end
  // in a stage of two liquids, so a brine whose liquid stays single may take any algorithm.
  const Int alg = b.intv.size() >= size_t(intv::IALG) ? b.intv[intv::IALG - 1] : 0;
  const bool three_phase = alg == intv::THREE_PHASE || alg == intv::THREE_P_NONIDEAL || alg == intv::THREE_P_NEWTON;
  if (true_species(mix) && b.blkctl.size() > 14 && b.blkctl[14] != 0) {
    err = {"COLUMN.FREE-WATER", "ions as components cannot go with free water: the ionic model would leave "
                                "them in the organic liquid"};
    return false;
  }
  // Over the true species the property method keeps the chemistry's Henry constants alone (its
  // laws are the column's rows), so that the column's K-values see the solutes.
  props::Chemistry henry;
  henry.name = t.chemistry.name, henry.henry = t.chemistry.henry;
  const props::Chemistry& attached = t.chemistry_true_comps ? henry : t.chemistry;
  if (t.chemistry_given && (!t.chemistry_true_comps || !henry.henry.empty()) &&
      props::attach_chemistry(mix, attached, error) != props::kOk) {
    err = {"CHEMISTRY", error};
    return false;
  }
  props::set_current(mix);
  // The engine names the acid gases by their formulas: the column's acid-gas efficiencies and
  // profile dump look carbon dioxide and hydrogen sulphide up so.
  dms::clear_component_formulas();
  for (int i = 0; i < mix.nc(); ++i) {
    if (mix.cas(i) == "124-38-9") dms::set_component_formula(i + 1, "CO2");
    if (mix.cas(i) == "7783-06-4") dms::set_component_formula(i + 1, "H2S");
  }
  formula_area(mix);
  // Ions as components are the true-species approach: the column's chemistry then runs over them
  // (a salt reaction over ions is taken as the column's own).
  b.propopt[3] = true_species(mix) ? 1 : 0;
  if (!salt_check_salts(b, t, mix, err)) return false;
  const flash::ChemistryDescription* own = nullptr;
  if (t.chemistry_true_comps && !(own = column_chemistry(b, t, mix, err))) return false;
  // The engine says whether water is among the simulation's components.
  DMS_NCOMP.i(dmsw::WATER) = mix.water() >= 0 ? 1 : 0;
  const int nc = mix.nc();
  std::vector<double> mw(nc), vstd(nc);
  for (int i = 0; i < nc; ++i) {
    mw[i] = mix.mw(i);
    vstd[i] = mix.vstd(i);
  }
  component_area(306, mw);
  component_area(457, vstd);
  // Normal boiling points: the report tells light components from those liquid at 60 F by them.
  std::vector<double> tb(nc);
  for (int i = 0; i < nc; ++i) tb[i] = mix.tb(i) > 0.0 ? mix.tb(i) : DMS_RGLOB.r(dmsw::RMISS);
  component_area(414, tb);
  // Component charges: the column holds a charged component out of the vapour and treats the
  // column as an electrolyte column.
  std::vector<double> charges(nc, 0.0);
  for (int i = 0; i < nc; ++i) charges[i] = props::charge(mix, i);
  component_area(14, charges);
  std::vector<double> solids(nc, 0.0);
  for (int i = 0; i < nc; ++i) solids[i] = props::is_solid(mix, i) ? 1.0 : 0.0;
  component_area(dmsw::NONMOLECULAR, solids);
  props::publish_ids(mix);
  // Each property section's Henry components become a set its option words point to.
  for (size_t j = 0; j < t.henry_comps.size(); ++j) {
    if (t.henry_comps[j].empty() || b.intv.size() < 876 || b.intv[870 - 1] < 1) continue;
    const Int h = props::add_henry_set("HENRY" + std::to_string(j + 1), t.henry_comps[j]);
    if (h == 0) {
      err = {"COLUMN.PROP-SECTION", "the data store has no room for the section's Henry components"};
      return false;
    }
    b.intv[size_t(b.intv[870 - 1] - 1) + j] = h;
  }
  if (!coolant_option_sets(b, t, err)) return false;

  MixtureThermo thermo(props::current());
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  const size_t nmat = b.inlets.size() - static_cast<size_t>(b.nqin);
  Word* alone = water_only_flags(b, nmat);
  for (size_t k = 0; k < nmat; ++k) {
    Int h = b.inlets[k];
    Int off = DMS_LOCATI(&h);
    auto w = [&](Int k) -> Real& { return dms::plex(off + k - 1).r; };
    const std::string key = "STREAMS." + stream_name(h);
    const Real F = w(nc + shs::TOTAL);
    // A feed without flow has no state to flash; the run reports it and bypasses the block.
    if (!(F > 0.0)) continue;
    std::vector<double> z(nc);
    for (int i = 0; i < nc; ++i) z[i] = w(i + 1) / F;
    // The stream's weight per mole as given, its solids included.
    double m0 = 0.0;
    for (int i = 0; i < nc; ++i) m0 += z[i] * mw[i];
    if (alone != nullptr && mix.water() >= 0) {
      bool only = true;
      for (int i = 0; i < nc; ++i) only = only && (i == mix.water() || w(i + 1) == 0.0);
      set_flag(alone[k], only);
    }
    // A salt solid is a product of saturation only: streams of this engine carry no solid phase.
    // Under the column's own chemistry the set-up dissolves a feed's salts into their ions before
    // its flash, and the feed's state is that liquid's.
    if (own) dissolve_salts(*own, z);
    for (int i = 0; i < nc; ++i)
      if (props::is_solid(mix, i) && z[i] > 0) {
        err = {key, "the feed carries the solid " + mix.name(i) + ": feeds bring salts dissolved, as their ions" +
                        (t.chemistry_true_comps ? std::string(" or as a SALT of the chemistry") : std::string())};
        return false;
      }
    // Ions come in neutral salts: a charged feed has no state, and no column could balance it.
    double charge = 0, scale = 0;
    for (int i = 0; i < nc; ++i) charge += props::charge(mix, i) * z[i], scale += std::abs(props::charge(mix, i)) * z[i];
    if (std::abs(charge) > 1e-6 * std::max(scale, 1e-12) && scale > 0) {
      err = {key, "the feed's ions do not balance in charge (net " + std::to_string(charge) +
                      " per mole of feed)"};
      return false;
    }
    flash::Spec s;
    s.P = w(nc + shs::PRES);
    if (w(nc + shs::TEMP) < missing) {
      s.kind = flash::Kind::TP;
      s.T = w(nc + shs::TEMP);
      if (const std::string line = nothing_boils(mix, key + ".TEMP", s.T, s.P, &z); !line.empty())
        b.property_warnings.push_back(line);
    } else {
      s.kind = flash::Kind::VfP;
      s.vf = w(nc + shs::VFRAC);
    }
    // A three-phase column takes its feeds as they are: a saturated liquid that splits into two
    // liquids boils at the two liquids' bubble point, which a one-liquid flash misses or, near the
    // split's edges, cannot find at all. So does a column with free water: a feed with more water
    // than its liquid holds brings free water, and one liquid holding it all is no state of the
    // feed (its enthalpy, the column's feed, would be another temperature's).
    const bool free_water = b.blkctl.size() > 14 && b.blkctl[14] != 0;
    s.phases = three_phase || free_water ? 3 : 2;
    flash::Result r = flash::flash(thermo, z, s);
    // A state the flash showed unstable (code WARNING: a liquid that splits, kept) is no feed
    // state either: its enthalpy would be another state's.
    if (!r.converged() || r.code == flash::WARNING) {
      // The flash's own reason (a brine past its salt's solubility, say) tells the user what to change.
      err = {key, "the feed does not flash at its conditions (flash code " + std::to_string(r.code) + ")" +
                      (r.message.empty() ? std::string() : ": " + r.message)};
      // A feed that is two liquids there has a state, but not one a column of one liquid can take.
      flash::Spec s3 = s;
      s3.phases = 3;
      const flash::Result r3 = three_phase ? r : flash::flash(thermo, z, s3);
      if (!three_phase && r3.converged() && r3.beta1 > 0.0 && r3.beta2 > 0.0)
        err.problem += ": it is two liquids there; solve the column as three-phase (ALGORITHM \"3-PHASE\", "
                       "\"3P-NONIDEAL\" or \"3P-NEWTON\")";
      return false;
    }
    double m = 0.0;
    for (int i = 0; i < nc; ++i) m += z[i] * mw[i];
    // Entropy and volume of the two phases as the flash split them.
    double sv = 0, sl = 0, vv = 0, vl = 0;
    const bool has_v = r.vf > 0.0 && !r.y.empty(), has_l = r.vf < 1.0 && !r.x.empty();
    if (has_v) {
      mix.entropy(props::Phase::Vapour, r.T, r.P, r.y, sv);
      mix.volume(props::Phase::Vapour, r.T, r.P, r.y, vv);
    }
    if (has_l && r.beta2 > 0.0 && !r.x1.empty() && !r.x2.empty()) {
      // Two liquids: each at its own composition, by its share of the liquid.
      double s1 = 0, s2 = 0, v1 = 0, v2 = 0;
      mix.entropy(props::Phase::Liquid, r.T, r.P, r.x1, s1);
      mix.entropy(props::Phase::Liquid, r.T, r.P, r.x2, s2);
      mix.volume(props::Phase::Liquid, r.T, r.P, r.x1, v1);
      mix.volume(props::Phase::Liquid, r.T, r.P, r.x2, v2);
      const double liquid = r.beta1 + r.beta2;
      sl = (r.beta1 * s1 + r.beta2 * s2) / liquid;
      vl = (r.beta1 * v1 + r.beta2 * v2) / liquid;
    } else if (has_l) {
      mix.entropy(props::Phase::Liquid, r.T, r.P, r.x, sl);
      mix.volume(props::Phase::Liquid, r.T, r.P, r.x, vl);
    }
    const double smol = (has_v ? r.vf * sv : 0.0) + (has_l ? (1.0 - r.vf) * sl : 0.0);
    const double vmol = (has_v ? r.vf * vv : 0.0) + (has_l ? (1.0 - r.vf) * vl : 0.0);
    w(nc + shs::TEMP) = r.T;
    w(nc + shs::PRES) = r.P;
    w(nc + shs::HMASS) = r.h / m;
    w(nc + shs::VFRAC) = r.vf;
    w(nc + shs::LFRAC) = 1.0 - r.vf;
    w(nc + shs::SMASS) = smol / m;
    w(nc + shs::RHO) = vmol > 0.0 ? m / vmol : missing;
    w(nc + shs::MW) = m0;
  }
  outlet_start_flows(b, mix);
  return true;
}

}  // namespace kdx::host
