// [PARAMETERS.<method>]: the databank switch and the binary pairs of one property method.
//   PENG-ROB, RK-SOAVE:      DATABANK, KIJ = [{ I, J, VALUE }]
//   NRTL:                    DATABANK, PAIRS = [{ I, J, AIJ, AJI, BIJ, BJI, ALPHA }]
//   WILSON, UNIQUAC:         DATABANK, PAIRS = [{ I, J, AIJ, AJI, BIJ, BJI }]
#include "engine/host/parameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <utility>

namespace kdx::host {

namespace {

// One accepted property method and the keys its section may hold. `values` only decides which keys
// pass the check in Reader::entry; the reads are written out there by name, so a new number needs
// both places.
struct Section {
  const char* method;
  const char* list;                       // KIJ or PAIRS
  std::vector<const char*> values;        // the numbers of one entry besides I and J
};

// Method names stand in upper case because read_parameters upper-cases the file's key before
// comparing. Its error text repeats this list of methods and has to change with it.
const Section kSections[] = {
    {"PENG-ROB", "KIJ", {"VALUE"}},
    {"RK-SOAVE", "KIJ", {"VALUE"}},
    {"NRTL", "PAIRS", {"AIJ", "AJI", "BIJ", "BJI", "ALPHA"}},
    {"WILSON", "PAIRS", {"AIJ", "AJI", "BIJ", "BJI"}},
    {"UNIQUAC", "PAIRS", {"AIJ", "AJI", "BIJ", "BJI"}},
};

std::string parameters_upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Checks and reads one method's section. The first fault fills the caller's `err` and returns
// false through every level, so nothing after it is examined.
struct Reader {
  const std::vector<std::string>& components;
  InputError& err;

  bool fail(const std::string& key, const std::string& problem) {
    err = {key, problem};
    return false;
  }

  // 0-based position of a component named in COMPONENTS, or -1.
  int position(const std::string& name) const {
    for (size_t i = 0; i < components.size(); ++i)
      if (parameters_upper(components[i]) == parameters_upper(name)) return static_cast<int>(i);
    return -1;
  }

  bool component(const toml::table& e, const std::string& path, const char* key, int& pos) {
    auto* n = e.get(key);
    if (!n) return fail(path + "." + key, "missing");
    auto s = n->value_exact<std::string>();
    if (!s) return fail(path + "." + key, "expected a component name");
    // Pairs carry 0-based positions in COMPONENTS, not names, so the order of that list gives them
    // their meaning.
    pos = position(*s);
    if (pos < 0) return fail(path + "." + key, "unknown component \"" + *s + "\" (not in COMPONENTS)");
    return true;
  }

  bool number(const toml::table& e, const std::string& path, const char* key, double& v) {
    auto* n = e.get(key);
    if (!n) return true;  // a value not given keeps its zero-interaction default
    // value<double> also takes a TOML integer, so VALUE = 0 is accepted; the finite test refuses
    // TOML's inf and nan.
    auto d = n->value<double>();
    if (!d || !std::isfinite(*d)) return fail(path + "." + key, "expected a number");
    v = *d;
    return true;
  }

  bool entry(const Section& s, const toml::table& e, const std::string& path, props::UserPair& p) {
    // Keys are checked before any value is read: a misspelt AIJ would otherwise pass as a value
    // not given and silently keep its default.
    for (const auto& [k, v] : e) {
      const std::string key(k.str());
      bool known = key == "I" || key == "J";
      for (const char* w : s.values) known = known || key == w;
      if (!known) return fail(path + "." + key, "unknown key");
    }
    if (!component(e, path, "I", p.i) || !component(e, path, "J", p.j)) return false;
    // Positions are compared rather than texts, so two spellings of one component that differ only
    // in case are refused too.
    if (p.i == p.j) return fail(path + ".J", "a pair needs two different components (I = J)");
    if (std::string(s.list) == "KIJ") return number(e, path, "VALUE", p.kij);
    if (!number(e, path, "AIJ", p.aij) || !number(e, path, "AJI", p.aji) || !number(e, path, "BIJ", p.bij) ||
        !number(e, path, "BJI", p.bji))
      return false;
    if (std::string(s.method) == "NRTL") {
      if (!number(e, path, "ALPHA", p.alpha)) return false;
      // This also runs when ALPHA is left out, so the default in UserPair must itself be positive
      // for such an entry to pass.
      if (!(p.alpha > 0)) return fail(path + ".ALPHA", "must be positive");
    }
    return true;
  }

  bool section(const Section& s, const toml::table& t, const std::string& path, props::UserParameters& out) {
    for (const auto& [k, v] : t) {
      const std::string key(k.str());
      if (key != "DATABANK" && key != s.list) return fail(path + "." + key, "unknown key");
    }
    if (auto* n = t.get("DATABANK")) {
      auto b = n->value_exact<bool>();
      if (!b) return fail(path + ".DATABANK", "expected true or false");
      out.databank = *b;
    }
    auto* node = t.get(s.list);
    // A section may set DATABANK alone; its pairs then stay empty.
    if (!node) return true;
    auto* arr = node->as_array();
    const std::string lp = path + "." + s.list;
    if (!arr) return fail(lp, "expected a list of entries");
    std::set<std::pair<int, int>> seen;
    for (size_t k = 0; k < arr->size(); ++k) {
      // Entries are numbered from 1 in messages: the first of a KIJ list is KIJ[1].
      const std::string ep = lp + "[" + std::to_string(k + 1) + "]";
      auto* e = (*arr)[k].as_table();
      if (!e) return fail(ep, "expected an entry { I = ..., J = ..., ... }");
      props::UserPair p;
      if (!entry(s, *e, ep, p)) return false;
      // The key ignores order: I, J at positions 2, 0 and at 0, 2 both give (0, 2), so a reversed
      // repeat is refused. The stored pair keeps the order given, since AIJ and AJI depend on it.
      if (!seen.insert({std::min(p.i, p.j), std::max(p.i, p.j)}).second)
        return fail(ep, "the pair " + components[size_t(p.i)] + "/" + components[size_t(p.j)] + " is given twice");
      out.pairs.push_back(p);
    }
    return true;
  }
};

}  // namespace

bool read_parameters(const toml::table& in, const std::vector<std::string>& components, const std::string& method,
                     props::UserParameters& out, InputError& err) {
  // Cleared first, so an absent table or section leaves the defaults and not an earlier read's
  // values. Use `out` only on true: a later section can still fail after it was filled.
  out = {};
  auto* node = in.get("PARAMETERS");
  if (!node) return true;
  Reader r{components, err};
  auto* all = node->as_table();
  if (!all) return r.fail("PARAMETERS", "expected a table of property methods");
  for (const auto& [k, v] : *all) {
    const std::string name = parameters_upper(std::string(k.str()));
    const std::string path = "PARAMETERS." + std::string(k.str());
    const Section* s = nullptr;
    for (const auto& c : kSections)
      if (name == c.method) s = &c;
    if (!s) return r.fail(path, "no binary parameters for this method (PENG-ROB, RK-SOAVE, NRTL, WILSON, UNIQUAC)");
    auto* t = v.as_table();
    if (!t) return r.fail(path, "expected a table");
    // Each section is read into its own object, so those of other methods are checked in full
    // without touching `out`.
    props::UserParameters p;
    if (!r.section(*s, *t, path, p)) return false;
    if (name == parameters_upper(method)) out = std::move(p);
  }
  return true;
}

}  // namespace kdx::host
