// [CHEMISTRY]:
//   ID = "SOUR"                                        (name in messages; default CHEMISTRY)
//   IONS = ["H+", "OH-", ...]                          (the engine's known ions)
//   DISSOCIATE = [{ ID, COEF = { species = nu }, LNK = [A, B, C, D] }]
//   SALT = [{ ID, COEF = { ion = nu }, LNK = [A, B, C, D] }]      (K the solubility product)
//   HENRY = [{ COMP, LNH = [A, B, C, D] }]             (H in N/m2 kg/mol)
// HENRY alone (no IONS, DISSOCIATE or SALT) gives Henry's law to its solutes without speciating.
// ln K = A + B/T + C ln T + D T, T in K, on the molality scale.
#include "engine/host/chemistry.h"

#include <algorithm>
#include <cctype>
#include <set>


namespace kdx::host {

namespace {

// Takes its text by value, so the caller's spelling is left alone. The cast to unsigned char is
// needed because toupper is undefined for a negative char, which a byte above 127 can be.
std::string chemistry_upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Shared checks for read_chemistry. The members are references: known() sees the ions
// read_chemistry has accepted so far, so IONS must be read before the entries whose COEF names
// them. A check that refuses its input does so through fail(), which sets err and returns false
// for the caller to pass straight up.
struct ChemistryReader {
  const std::vector<std::string>& components;
  const std::vector<std::string>& ions;
  InputError& err;

  bool fail(const std::string& key, const std::string& problem) {
    err = {key, problem};
    return false;
  }

  // Component names are upper-cased on both sides, but for ions only the asked name is, so the
  // match relies on the ion table's own names being in upper case.
  bool known(const std::string& name) const {
    const std::string u = chemistry_upper(name);
    for (const auto& c : components)
      if (chemistry_upper(c) == u) return true;
    return std::find(ions.begin(), ions.end(), u) != ions.end();
  }

  // Refuses a key outside the allowed list, so a misspelt one is reported instead of being
  // silently ignored. The comparison is case-sensitive.
  bool keys(const toml::table& e, const std::string& path, std::initializer_list<const char*> allowed) {
    for (const auto& [k, v] : e) {
      const std::string key(k.str());
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
        return fail(path + "." + key, "unknown key");
    }
    return true;
  }

  // Coefficients left off the end stay zero: [-10, -3000] gives ln K = -10 - 3000/T. The output is
  // written only once the whole list has passed.
  bool four(const toml::table& e, const std::string& path, const char* key, props::LnK& out) {
    auto* n = e.get(key);
    if (!n) return fail(path + "." + key, "missing");
    auto* arr = n->as_array();
    if (!arr || arr->empty() || arr->size() > 4)
      return fail(path + "." + key, "expected a list of 1 to 4 numbers [A, B, C, D]");
    double c[4] = {0, 0, 0, 0};
    for (size_t m = 0; m < arr->size(); ++m) {
      // The converting value() also takes a whole number such as 5 for a coefficient, where
      // value_exact would insist on 5.0.
      auto v = (*arr)[m].value<double>();
      if (!v) return fail(path + "." + key + "[" + std::to_string(m + 1) + "]", "expected a number");
      c[m] = *v;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }

  // Reads one DISSOCIATE or SALT entry, which have the same shape. Without an ID the entry is
  // named by its path, for example CHEMISTRY.SALT[2], counted from 1.
  bool equilibrium(const toml::table& e, const std::string& path, props::Equilibrium& q) {
    if (!keys(e, path, {"ID", "COEF", "LNK"})) return false;
    if (auto* n = e.get("ID")) {
      auto s = n->value_exact<std::string>();
      if (!s) return fail(path + ".ID", "expected a text");
      q.id = *s;
    } else {
      q.id = path;
    }
    auto* c = e.get("COEF");
    if (!c || !c->is_table()) return fail(path + ".COEF", "expected a table of coefficients { species = value }");
    for (const auto& [k, v] : *c->as_table()) {
      const std::string name(k.str());
      if (!known(name)) return fail(path + ".COEF." + name, "neither a component nor one of IONS");
      auto x = v.value<double>();
      if (!x) return fail(path + ".COEF." + name, "expected a number");
      // The name keeps the input's spelling although known() matched it without regard to case, so
      // a later lookup by name must allow for that.
      q.coef.push_back({name, *x});
    }
    return four(e, path, "LNK", q.lnk);
  }

  // An absent key succeeds and leaves the list empty, just as an empty list does. The pointers
  // collected point into the input table and last only as long as it does.
  bool entries(const toml::table& in, const char* name, std::vector<const toml::table*>& out) {
    auto* n = in.get(name);
    if (!n) return true;
    auto* arr = n->as_array();
    if (!arr) return fail(std::string("CHEMISTRY.") + name, "expected a list of entries");
    for (size_t i = 0; i < arr->size(); ++i) {
      auto* t = (*arr)[i].as_table();
      if (!t) return fail(std::string("CHEMISTRY.") + name + "[" + std::to_string(i + 1) + "]", "expected an entry { ... }");
      out.push_back(t);
    }
    return true;
  }
};

}  // namespace

// No CHEMISTRY table is a success with given left false. On a false return err names the offending
// key, and out may hold the part read before it, so use out only when given is true.
bool read_chemistry(const toml::table& in, const std::vector<std::string>& components, props::Chemistry& out,
                    bool& given, InputError& err, bool* true_comps) {
  out = {};
  given = false;
  if (true_comps) *true_comps = false;
  auto* node = in.get("CHEMISTRY");
  if (!node) return true;
  std::vector<std::string> ions;
  ChemistryReader r{components, ions, err};
  auto* t = node->as_table();
  if (!t) return r.fail("CHEMISTRY", "expected a table");
  if (!r.keys(*t, "CHEMISTRY", {"ID", "IONS", "DISSOCIATE", "SALT", "HENRY", "TRUE-COMPS"})) return false;
  bool own = false;
  if (auto* n = t->get("TRUE-COMPS")) {
    auto v = n->value_exact<bool>();
    if (!v) return r.fail("CHEMISTRY.TRUE-COMPS", "expected true or false");
    // A null true_comps marks a caller that cannot take the option, and the key is then refused
    // even when its value is false.
    if (!true_comps) return r.fail("CHEMISTRY.TRUE-COMPS", "only a column takes a chemistry over its true species");
    own = *true_comps = *v;
  }
  out.name = "CHEMISTRY";
  if (auto* n = t->get("ID")) {
    auto s = n->value_exact<std::string>();
    if (!s || s->empty()) return r.fail("CHEMISTRY.ID", "expected a text");
    out.name = *s;
  }
  if (auto* n = t->get("IONS")) {
    auto* arr = n->as_array();
    if (!arr) return r.fail("CHEMISTRY.IONS", "expected a list of ion names");
    for (size_t i = 0; i < arr->size(); ++i) {
      const std::string key = "CHEMISTRY.IONS[" + std::to_string(i + 1) + "]";
      auto s = (*arr)[i].value_exact<std::string>();
      if (!s) return r.fail(key, "expected an ion name");
      const props::Ion* ion = props::find_ion(*s);
      if (!ion) return r.fail(key, "unknown ion \"" + *s + "\"");
      // Compares the names find_ion returned, not the input's text, so two spellings that lead to
      // the same ion count as a repeat.
      if (std::find(ions.begin(), ions.end(), ion->name) != ions.end()) return r.fail(key, "ion given twice");
      ions.push_back(ion->name);
      out.ions.push_back(*ion);
    }
  }
  std::vector<const toml::table*> diss, salt, henry;
  if (!r.entries(*t, "DISSOCIATE", diss) || !r.entries(*t, "SALT", salt) || !r.entries(*t, "HENRY", henry))
    return false;
  // Henry constants alone leave the liquid unspeciated: the solutes follow Henry's law, and ions
  // that are components keep their own equilibria (the column's reactions).
  const bool henry_only = diss.empty() && salt.empty() && out.ions.empty() && !henry.empty();
  // The column's own chemistry may hold salts alone: a strong electrolyte has no equilibrium
  // of its ions, only its solid's solubility.
  if (own && diss.empty() && salt.empty())
    return r.fail("CHEMISTRY.SALT", "a chemistry over the true species needs a dissociation or a salt");
  // Refuses an empty table, SALT without a dissociation, and HENRY together with IONS but no
  // dissociation, since henry_only requires IONS to be empty.
  if (diss.empty() && !henry_only && !own)
    return r.fail("CHEMISTRY.DISSOCIATE", "a chemistry needs at least one dissociation (or HENRY alone)");
  for (size_t i = 0; i < diss.size(); ++i) {
    props::Equilibrium q;
    if (!r.equilibrium(*diss[i], "CHEMISTRY.DISSOCIATE[" + std::to_string(i + 1) + "]", q)) return false;
    out.reactions.push_back(q);
  }
  for (size_t i = 0; i < salt.size(); ++i) {
    props::Equilibrium q;
    if (!r.equilibrium(*salt[i], "CHEMISTRY.SALT[" + std::to_string(i + 1) + "]", q)) return false;
    // The solid takes the entry's name, so a salt without an ID has its path as the solid's name
    // too.
    q.solid = q.id;
    out.salts.push_back(q);
  }
  std::set<std::string> solutes;
  for (size_t i = 0; i < henry.size(); ++i) {
    const std::string path = "CHEMISTRY.HENRY[" + std::to_string(i + 1) + "]";
    if (!r.keys(*henry[i], path, {"COMP", "LNH"})) return false;
    auto s = henry[i]->get("COMP") ? henry[i]->get("COMP")->value_exact<std::string>() : std::nullopt;
    if (!s) return r.fail(path + ".COMP", "expected a component name");
    // Searches the components alone instead of calling known(), so a name listed only under IONS
    // cannot be a Henry solute.
    if (std::none_of(components.begin(), components.end(),
                     [&](const std::string& c) { return chemistry_upper(c) == chemistry_upper(*s); }))
      return r.fail(path + ".COMP", "unknown component \"" + *s + "\" (not in COMPONENTS)");
    // The set holds upper-cased names, so "CO2" followed by "co2" is refused as a repeat.
    if (!solutes.insert(chemistry_upper(*s)).second) return r.fail(path + ".COMP", "Henry constant given twice");
    props::Henry h;
    h.component = *s;
    if (!r.four(*henry[i], path, "LNH", h.lnh)) return false;
    out.henry.push_back(h);
  }
  // Set last, so a failure at any earlier step leaves it false.
  given = true;
  return true;
}

}  // namespace kdx::host
