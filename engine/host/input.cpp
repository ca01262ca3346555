// Translation of the column input file into the block's words. Every key of the file is a row
// of one table (input_keys, in input_keys.cpp); the translation walks the file, finds each key's
// row and writes the words the row names. Sentences with several entries fill lists that the translation
// appends behind the fixed words of INTV and REALV, as an engine's input translation does.
#include "engine/host/input.h"
#include "engine/host/input_tables.h"
#include "engine/host/layout.h"
#include "engine/host/chemistry.h"
#include "engine/host/parameters.h"
#include "engine/host/user_routines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/dms/dms.h"
#include "engine/dms/docall.h"
#include "engine/flash/records.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rxn/rxn.h"
#include "engine/streams/shs.h"
#include "engine/upp/upp.h"
#include "core/text.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

#if __has_include("engine/props/thermo.h")
#include "engine/host/components.h"
#include "engine/props/thermo.h"
#define KDX_HOST_HAS_PROPS 1
#endif

namespace kdx::host {
namespace {

// Fixed words the checkers and the run read as counts or as switches tested against 0: zero
// unless the input says otherwise (heating curves 925, chemistry options 934 and 935, load
// streams 964, rate-based sections 1111 and their companions 1745 and 1800 among them).
constexpr Int kDefaultMaxol = 25;  // outside-loop iterations when the file gives no MAXOL
// The NQ curves' stop rule when the file gives none: a curve ends once a further stage changes its
// objective by less than this fraction.
constexpr Real kNqStopTolerance = 1e-4;
// The input language's settings of the inside-loop solvers that neither the file nor the input
// check fills: without them the loops would test against the missing marker (a component
// balance "converged" on its first step, a composition cap that never caps).
struct RealDefault {
  int word;
  Real value;
};
constexpr RealDefault kSolverDefaults[] = {
    // Design steps are taken whatever the outside error: a missing word would read as a huge
    // threshold, which the Newton path also takes as its smallest tolerance while a simultaneous
    // design step is pending.
    {4, 0.0},
    // Inside error above which the quasi-Newton matrix is updated: always. A matrix frozen near
    // the solution makes the inside loop converge only linearly, and after a middle-loop move it
    // then runs out of iterations at the tight inside tolerance of design steps.
    {5, 0.0},
    {6, 1e-10},   // base stripping-factor loop of the component balance
    {7, 0.1},     // continuation solve: first step
    {8, 1e-9},    // continuation solve: corrector tolerance
    {16, 1.0},    // bounded Wegstein step of the inside loop: factor
    {17, 5.0},    // and acceleration bound
    {18, 0.99},   // mole-fraction cap of the local liquid-model fit
    {19, 3.0},    // bounds of the Margules coefficient at x = 0
    {20, 1.0},    // and at x = 0.5
    {21, 1.0},    // continuation solve: first-cycle convergence bound
    {22, 0.1},    // continuation solve: column-refresh test
    {28, 1e-12},  // absorber enthalpy-balance tolerance floor
    {29, 1e-6},   // absorber: smallest temperature change for a new enthalpy slope
    // The Newton solve's own controls. Left missing they read as 1e35: the first trust radius
    // would be unbounded, a diverging step would never fall back to the best point (its norm can
    // never pass the bound) and the step test of convergence would always pass.
    {34, 1e-4},   // largest RMS relative step of a converged Newton iteration
    {35, 1e10},   // residual norm above which the solve falls back to its best point
    // Relative step of the Newton systems' difference derivatives (the feed flashes of the
    // equation-oriented system, the three-phase property slopes). Left missing, the step is 1e35
    // times the quantity: every perturbed flash fails.
    {36, 1e-6},
    {43, 1.0},    // first trust radius of the dogleg step, as a multiple of |x|
};
// The rate-based solve's parameters (REALV 249-263, INTV 1948-1963) as the input language sets
// them when the file gives none: left missing, the solve would read a tolerance of 1e35 (any
// start "converged"), no iteration limit, and the averaging ramp would overflow.
constexpr RealDefault kRateBasedReals[] = {
    {250, 0.5},   // reaction condition factor
    {251, 0.5},   // flux composition factor
    {254, 1e-6},  // convergence tolerance of the rate-based solve
    {255, 1.0},   // starting value of the homotopy parameter: none
    {256, 0.0},   // row scaling: off
    {259, 0.01},  // clip ratio of the logarithmic interpolation
    {261, 0.5},   // averaging weights at the top and at the bottom of a section
    {262, 0.5},
    {263, 0.0},   // averaging ramp: none
};
struct IntDefault {
  int word;
  Int value;
};
constexpr IntDefault kRateBasedInts[] = {
    {1949, 50},  // rate-based iterations
    {1950, 0}, {1951, 0},  // stabilization: none, dogleg
    {1952, 0}, {1953, 0},  // composition unknowns: the mole fractions themselves
    {1954, 0},             // homotopy steps: none
    {1957, 0}, {1958, 0}, {1959, 0}, {1960, 0}, {1961, 0}, {1962, 0}, {1963, 0},
    {1927, 1}, {1928, 1},  // the report's Murphree, component and stage efficiencies
    {1930, 0}, {1932, 0},  // of every component
};
constexpr Int kDefaultAbsorberIterations = 30;  // INTV 21: temperature iterations of the absorber balance
constexpr int kCountWords[] = {22,  23,  39,  44,  47,  48,  49,  64,  70,   78,   131,  135,  139,  143,  220,
                               255, 258, 277, 323, 344, 367, 376, 381,  587,  827,  830,  834,  837,  858, 862, 876,
                               895, 925, 927, 934, 935, 964, 1090, 1095, 1100, 1111, 1220, 1225, 1231, 1236,
                               1241, 1247, 1253, 1277, 1298, 1299, 1745, 1800, 2205, 2236, 2484, 2485, 2486};

// The exchangers whose heating or cooling curves the input may ask for: the sentence, the first
// word of its parameter block in INTV, and whether a curve names its pumparound heater.
struct HeatingCurveKind {
  const char* sentence;
  Int block;
  bool heaters;
};
constexpr HeatingCurveKind kHeatingCurveKinds[] = {
    {"COND-HCURVE", 303, false}, {"REB-HCURVE", 324, false}, {"IC-HTR-HCURVE", 905, true}};

// The engine sizes the block's lists by the stage count; a column beyond this is a typing slip.
constexpr Int kMaxStages = 10000;

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Matches a file path against a row path; "*" stands for one free name.
bool matches(const std::string& row, const std::string& path) {
  size_t i = 0, j = 0;
  while (i < row.size() && j < path.size()) {
    if (row[i] == '*') {
      ++i;
      while (j < path.size() && path[j] != '.') ++j;
      continue;
    }
    if (row[i] != path[j]) return false;
    ++i;
    ++j;
  }
  return i == row.size() && j == path.size();
}

struct Builder {
  Block& b;
  const toml::table& in;
  Translation& t;
  InputError& err;
  Int nstg = 0;
  // Reactions and salts of each REACTIONS paragraph, by its handle.
  std::map<Int, Int> paragraph_rows{};

  bool fail(const std::string& key, const std::string& problem) {
    err = {key, problem};
    return false;
  }

  const Key* row(const std::string& path) {
    for (const auto& k : input_keys())
      if (matches(k.path, path)) return &k;
    return nullptr;
  }

  // Every key of a table must be a row of the mapping table or a sub-table of one.
  bool known_keys(const toml::table& tab, const std::string& prefix, std::initializer_list<const char*> tables) {
    for (const auto& [k, v] : tab) {
      std::string path = prefix + std::string(k.str());
      bool sub = false;
      for (const char* s : tables) sub = sub || matches(s, path);
      for (const auto& e : kEffSentences) sub = sub || path == std::string("COLUMN.") + e.name;
      if (sub) continue;
      if (!row(path)) return fail(path, "unknown key");
    }
    return true;
  }

  // A quantity: bare number in SI or "value unit".
  bool quantity(const toml::node& n, const std::string& path, Dim d, double& v) {
    if (auto x = n.value_exact<double>()) {
      v = *x;
    } else if (auto i = n.value_exact<int64_t>()) {
      v = static_cast<double>(*i);
    } else if (auto s = n.value_exact<std::string>()) {
      std::string problem;
      if (!parse_quantity(*s, d, v, problem)) return fail(path, problem);
    } else {
      return fail(path, std::string("expected a ") + dim_name(d) + " (a number or \"value unit\")");
    }
    if (!std::isfinite(v)) return fail(path, "not a finite number");
    // The block stores "not given" as this marker: a value at or past it would read as absent.
    if (std::fabs(v) >= dms::kRealMissing) return fail(path, "too large (the limit is 1e35 in SI units)");
    return true;
  }

  bool integer(const toml::node& n, const std::string& path, Int& v) {
    auto i = n.value_exact<int64_t>();
    if (!i) return fail(path, "expected an integer");
    // Beyond 32 bits an entry would reach or pass the block's marker for "not given".
    if (*i <= dms::kIntMissing || *i >= -dms::kIntMissing) return fail(path, "out of range");
    v = *i;
    return true;
  }

  bool keyword(const toml::node& n, const std::string& path, const Key& k, Int& code) {
    auto s = n.value_exact<std::string>();
    if (!s) return fail(path, "expected a keyword");
    std::string w = upper(*s);
    for (size_t m = 0; m < k.words.size(); ++m)
      if (*k.words[m] && w == k.words[m]) {
        code = static_cast<Int>(m) + k.first_code;
        return true;
      }
    for (const auto& [text, c] : k.aliases)
      if (w == text) {
        code = c;
        return true;
      }
    std::string allowed;
    for (auto* x : k.words)
      if (*x) allowed += (allowed.empty() ? "" : ", ") + std::string(x);
    for (const auto& a : k.aliases) allowed += ", " + std::string(a.first);
    return fail(path, "unknown value \"" + *s + "\" (use " + allowed + ")");
  }

  // Writes one scalar key into its word.
  bool scalar(const std::string& path, const toml::node& n) {
    const Key* k = row(path);
    if (!k) return fail(path, "unknown key");
    Int iv = 0;
    double rv = 0.0;
    switch (k->kind) {
      case Kind::Int:
        if (!integer(n, path, iv)) return false;
        if (k->blkctl_word && (iv < 0 || iv > 10)) return fail(path, "a message level is a whole number from 0 to 10");
        if (k->intv_word) b.intv[k->intv_word - 1] = iv;
        if (k->blkctl_word) b.blkctl[k->blkctl_word - 1] = iv;
        return true;
      case Kind::Keyword:
        if (!keyword(n, path, *k, iv)) return false;
        if (k->intv_word) b.intv[k->intv_word - 1] = iv;
        if (k->blkctl_word) b.blkctl[k->blkctl_word - 1] = iv;
        return true;
      case Kind::Real:
        if (!quantity(n, path, k->dim, rv)) return false;
        if (k->realv_word) b.realv[k->realv_word - 1] = rv;
        return true;
      case Kind::Text:
        if (!n.is_string()) return fail(path, "expected a text");
        return true;
    }
    return true;
  }

  // Appends a list of n entries (at least one word) behind the vector and stores its position.
  Int append_ilist(int word, Int n, Int fill) {
    Int pos = static_cast<Int>(b.intv.size()) + 1;
    b.intv.insert(b.intv.end(), std::max<Int>(n, 1), fill);
    if (word) b.intv[word - 1] = pos;
    return pos;
  }
  Int append_rlist(int word, Int n) {
    Int pos = static_cast<Int>(b.realv.size()) + 1;
    b.realv.insert(b.realv.end(), std::max<Int>(n, 1), DMS_RGLOB.r(dmsw::RMISS));
    if (word) b.intv[word - 1] = pos;
    return pos;
  }

  bool components() {
    auto* arr = in["COMPONENTS"].as_array();
    if (!arr) return fail("COMPONENTS", in.contains("COMPONENTS") ? "expected a list of names" : "missing");
    if (arr->empty()) return fail("COMPONENTS", "no component given");
    std::set<std::string> seen;
    for (size_t i = 0; i < arr->size(); ++i) {
      auto s = (*arr)[i].value_exact<std::string>();
      std::string key = "COMPONENTS[" + std::to_string(i + 1) + "]";
      if (!s) return fail(key, "expected a component name or CAS number");
      if (!seen.insert(upper(*s)).second) return fail(key, "component \"" + *s + "\" given twice");
      t.components.push_back(*s);
    }
    t.method = "IDEAL";
    if (auto* m = in.get("PROPERTIES")) {
      Int code = 0;
      if (!keyword(*m, "PROPERTIES", *row("PROPERTIES"), code)) return false;
      t.method = kMethod[code - 1];
    }
#ifdef KDX_HOST_HAS_PROPS
    props::Mixture mix;
    std::string error;
    if (props::load(t.components, t.method, mix, error) != props::kOk) return fail("COMPONENTS", error);
    if (const int again = repeated_component(mix, t.components, error); again >= 0)
      return fail("COMPONENTS[" + std::to_string(again + 1) + "]", error);
#endif
    return true;
  }

  Int component_index(const std::string& name) const {
    for (size_t i = 0; i < t.components.size(); ++i)
      if (upper(t.components[i]) == upper(name)) return static_cast<Int>(i) + 1;
    return 0;
  }

  // A stream in the data store whose last two words hold its ID.
  Int new_stream(const std::string& id) {
    Int len = shs::stream_length(b.ncomp) + 2, handle = 0, offset = 0;
    if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
    for (Int k = 0; k < len - 2; ++k) dms::plex(offset + k).r = DMS_RGLOB.r(dmsw::RMISS);
    dms::plex(offset + len - 2) = pack4(id.substr(0, 4));
    dms::plex(offset + len - 1) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
    return handle;
  }

  // A heat stream: its duty in word 1, the start and end temperatures missing.
  Int heat_stream(const std::string& id, const toml::table& st) {
    const std::string p = "STREAMS." + id + ".";
    for (const auto& [k, v] : st)
      if (std::string(k.str()) != "DUTY") {
        fail(p + std::string(k.str()), "a heat stream (DUTY) takes no other key");
        return 0;
      }
    double q = 0;
    if (!quantity(*st.get("DUTY"), p + "DUTY", Dim::Duty, q)) return 0;
    Int len = 3 + 2, handle = 0, offset = 0;
    if (DMS_ALLOCR(&len, &handle, &offset) != 0) {
      fail(p + "DUTY", "the data store is full");
      return 0;
    }
    dms::plex(offset).r = q;
    dms::plex(offset + 1).r = DMS_RGLOB.r(dmsw::RMISS);
    dms::plex(offset + 2).r = DMS_RGLOB.r(dmsw::RMISS);
    dms::plex(offset + 3) = pack4(id.substr(0, 4));
    dms::plex(offset + 4) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
    return handle;
  }

  bool stream_id(const toml::node* n, const std::string& path, std::string& id) {
    if (!n) return fail(path, "missing");
    auto s = n->value_exact<std::string>();
    if (!s || s->empty()) return fail(path, "expected a stream ID");
    if (s->size() > 8) return fail(path, "stream ID \"" + *s + "\" is longer than 8 characters");
    id = upper(*s);
    return true;
  }

  bool feed_stream(const std::string& id, const toml::table& st, Int handle) {
    const std::string p = "STREAMS." + id + ".";
    if (!known_keys(st, p, {"STREAMS.*.MOLE-FLOW", "STREAMS.*.MOLE-FRAC"})) return false;
    for (const auto& [k, v] : st) {
      const std::string key(k.str());
      if (key != "MOLE-FLOW" && key != "MOLE-FRAC" && !scalar(p + key, v)) return false;
    }
    const Int nc = b.ncomp;
    Int off = DMS_LOCATI(&handle);
    auto w = [&](Int k) -> Real& { return dms::plex(off + k - 1).r; };
    double T = 0, P = 0, vf = 0;
    bool hasT = st.contains("TEMP"), hasP = st.contains("PRES"), hasV = st.contains("VFRAC");
    if (!hasP) return fail(p + "PRES", "missing (a feed needs its pressure)");
    if (hasT == hasV) return fail(p + "TEMP", "give either TEMP or VFRAC with PRES");
    quantity(*st.get("PRES"), p + "PRES", Dim::Pressure, P);
    if (P <= 0) return fail(p + "PRES", "pressure must be positive");
    w(nc + shs::PRES) = P;
    if (hasT) {
      quantity(*st.get("TEMP"), p + "TEMP", Dim::Temperature, T);
      if (T <= 0) return fail(p + "TEMP", "temperature must be above absolute zero");
      w(nc + shs::TEMP) = T;
    } else {
      quantity(*st.get("VFRAC"), p + "VFRAC", Dim::None, vf);
      if (vf < 0 || vf > 1) return fail(p + "VFRAC", "vapour fraction must lie between 0 and 1");
      w(nc + shs::VFRAC) = vf;
      w(nc + shs::LFRAC) = 1.0 - vf;
    }
    auto* flows = st["MOLE-FLOW"].as_table();
    auto* fracs = st["MOLE-FRAC"].as_table();
    bool total = st.contains("TOTAL-FLOW");
    if (st.contains("MOLE-FLOW") && !flows) return fail(p + "MOLE-FLOW", "expected a table of component flows");
    if (st.contains("MOLE-FRAC") && !fracs) return fail(p + "MOLE-FRAC", "expected a table of mole fractions");
    if (flows && (fracs || total)) return fail(p + "MOLE-FLOW", "give MOLE-FLOW, or TOTAL-FLOW with MOLE-FRAC");
    if (!flows && !(fracs && total))
      return fail(p + (total ? "MOLE-FRAC" : "TOTAL-FLOW"), "missing (give MOLE-FLOW, or TOTAL-FLOW with MOLE-FRAC)");
    for (Int c = 1; c <= nc; ++c) w(c) = 0.0;
    double sum = 0;
    const toml::table& tab = flows ? *flows : *fracs;
    const std::string tp = p + (flows ? "MOLE-FLOW." : "MOLE-FRAC.");
    for (const auto& [k, v] : tab) {
      std::string key = tp + std::string(k.str());
      Int c = component_index(std::string(k.str()));
      if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
      double x = 0;
      if (!quantity(v, key, flows ? Dim::MoleFlow : Dim::None, x)) return false;
      if (x < 0) return fail(key, "must not be negative");
      w(c) = x;
      sum += x;
    }
    // Each flow is finite; their sum past double's range would reach the flashes as infinity.
    if (!std::isfinite(sum))
      return fail(p + (flows ? "MOLE-FLOW" : "MOLE-FRAC"), "the values sum beyond the largest number a double carries");
    if (fracs) {
      double F = 0;
      if (!quantity(*st.get("TOTAL-FLOW"), p + "TOTAL-FLOW", Dim::MoleFlow, F)) return false;
      if (F < 0) return fail(p + "TOTAL-FLOW", "must not be negative");
      if (std::fabs(sum - 1.0) > 1e-4) return fail(p + "MOLE-FRAC", "mole fractions do not sum to 1");
      for (Int c = 1; c <= nc; ++c) w(c) = w(c) / sum * F;
      sum = F;
    }
    // A feed without flow is the run's own finding (the block is bypassed), not a fault of the file.
    w(nc + shs::TOTAL) = sum;
    return true;
  }

  bool streams() {
    auto* st = in["STREAMS"].as_table();
    if (in.contains("STREAMS") && !st) return fail("STREAMS", "expected a table of streams");
    return true;
  }

  // Entries of a sentence with several entries, as a list of tables.
  bool entries(const toml::table& col, const char* name, std::vector<const toml::table*>& out) {
    const std::string p = std::string("COLUMN.") + name;
    auto* node = col.get(name);
    if (!node) return true;
    auto* arr = node->as_array();
    if (!arr) return fail(p, "expected a list of entries");
    for (size_t i = 0; i < arr->size(); ++i) {
      auto* e = (*arr)[i].as_table();
      std::string key = p + "[" + std::to_string(i + 1) + "]";
      if (!e) return fail(key, "expected an entry { ... }");
      for (const auto& [k, v] : *e) {
        std::string rp = p + "[]." + std::string(k.str());
        if (!row(rp)) return fail(key + "." + std::string(k.str()), "unknown key");
      }
      out.push_back(e);
    }
    return true;
  }

  // Writes one list entry through its row.
  bool list_entry(const char* sentence, size_t index, Int entry, const toml::table& e, const char* key) {
    const std::string rp = std::string("COLUMN.") + sentence + "[]." + key;
    const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(index + 1) + "]." + key;
    const Key* k = row(rp);
    auto* n = e.get(key);
    if (!n || !k || !k->intv_word) return true;
    Int pos = b.intv[k->intv_word - 1];
    if (k->real_list) {
      double v = 0;
      if (!quantity(*n, path, k->dim, v)) return false;
      b.realv[pos + entry - 2] = v;
      return true;
    }
    Int v = 0;
    if (k->kind == Kind::Keyword ? !keyword(*n, path, *k, v) : !integer(*n, path, v)) return false;
    b.intv[pos + entry - 2] = v;
    return true;
  }

  bool stage_in_column(const toml::table& e, const std::string& path, Int last) {
    auto* n = e.get("STAGE");
    if (!n) return fail(path + ".STAGE", "missing");
    Int s = 0;
    if (!integer(*n, path + ".STAGE", s)) return false;
    // A feed's stage has no upper bound here (the run reports one past the column).
    if (s < 1 && last > kMaxStages) return fail(path + ".STAGE", "stage numbers start at 1");
    if (s < 1 || s > last)
      return fail(path + ".STAGE", "stage " + std::to_string(s) + " is outside the column (1 to " +
                                       std::to_string(last) + ")");
    return true;
  }

  // SIZE-DATA = "YES": the column is one sizing segment between its condenser stage and its
  // reboiler stage (each kept outside the segment when the column has it), with no key component.
  bool size_data(const toml::table& col) {
    const toml::node* n = col.get("SIZE-DATA");
    Int yes = 0;
    if (!n || !keyword(*n, "COLUMN.SIZE-DATA", *row("COLUMN.SIZE-DATA"), yes)) return n == nullptr;
    b.sizing_data = yes == 1;
    if (!b.sizing_data) return true;
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
    auto has = [&](int w) { return b.intv[w - 1] != miss && b.intv[w - 1] > 0 ? 1 : 0; };
    b.intv[759 - 1] = 0;
    b.intv[761 - 1] = has(intv::CONDENSER_CODE);
    b.intv[762 - 1] = has(intv::REBOILER_CODE);
    b.intv[763 - 1] = miss;
    b.intv[764 - 1] = miss;
    return true;
  }

  // TARGETING = "YES": the report shows the column targeting analyses, with the library's own
  // choice of key components.
  bool targeting(const toml::table& col) {
    const toml::node* n = col.get("TARGETING");
    Int yes = 0;
    if (!n || !keyword(*n, "COLUMN.TARGETING", *row("COLUMN.TARGETING"), yes)) return n == nullptr;
    b.targeting = yes == 1;
    b.intv[1262 - 1] = 3;
    return true;
  }

  bool column() {
    auto* col = in["COLUMN"].as_table();
    if (!col) return fail("COLUMN", in.contains("COLUMN") ? "expected a table" : "missing");
    if (!known_keys(
            *col, "COLUMN.",
            {"COLUMN.FEEDS",     "COLUMN.PRODUCTS",     "COLUMN.P-SPEC",      "COLUMN.T-EST",       "COLUMN.COL-SPECS",
             "COLUMN.SC-REFLUX", "COLUMN.THERMOSYPHON", "COLUMN.PUMPAROUNDS", "COLUMN.DECANTERS",   "COLUMN.L1-RETURN",
             "COLUMN.L2-RETURN", "COLUMN.L2-STAGES",    "COLUMN.L2-COMPS",    "COLUMN.SPEC",        "COLUMN.VARY",
             "COLUMN.KLL",       "COLUMN.KLL-STAGES",
             "COLUMN.INTERNALS", "COLUMN.PROFILES",     "COLUMN.INCL-TRAYS",  "COLUMN.REAC-STAGES", "COLUMN.HOLD-UP",
             "COLUMN.RES-TIME",  "COLUMN.CONVERSION",   "COLUMN.NQ-CURVE",    "COLUMN.NQ-OPTIONS",
             "COLUMN.COND-HCURVE", "COLUMN.REB-HCURVE", "COLUMN.IC-HTR-HCURVE", "COLUMN.SDRAW:FEED",
             "COLUMN.COOLANT", "COLUMN.PSEUDO-STREAM"}))
      return false;
    auto sentence = [](const std::string& key) {
      for (const auto& e : kEffSentences)
        if (key == e.name) return true;
      return false;
    };
    std::string id = "B1";
    if (auto* n = col->get("ID")) {
      auto s = n->value_exact<std::string>();
      if (!s || s->empty() || s->size() > 8) return fail("COLUMN.ID", "expected a block ID of 1 to 8 characters");
      id = upper(*s);
    }
    auto* ns = col->get("NSTAGE");
    if (!ns) return fail("COLUMN.NSTAGE", "missing");
    if (!integer(*ns, "COLUMN.NSTAGE", nstg)) return false;
    if (nstg < 1) return fail("COLUMN.NSTAGE", "the column needs at least one stage");
    if (nstg > kMaxStages)
      return fail("COLUMN.NSTAGE", "more stages than the engine holds (at most " + std::to_string(kMaxStages) + ")");

    std::vector<const toml::table*> feeds, products, pspec, pseudos;
    std::vector<const toml::table*> test;
    if (!entries(*col, "FEEDS", feeds) || !entries(*col, "PRODUCTS", products) || !entries(*col, "P-SPEC", pspec) ||
        !entries(*col, "T-EST", test) || !entries(*col, "PSEUDO-STREAM", pseudos))
      return false;
    for (const char* sub : {"COL-SPECS", "SC-REFLUX", "THERMOSYPHON", "NQ-OPTIONS"})
      if (auto* n = col->get(sub); n && !n->is_table()) return fail(std::string("COLUMN.") + sub, "expected a table");

    b = make_block(id, static_cast<Int>(t.components.size()), kLintv, kLrealv);
    for (int w : kCountWords) b.intv[w - 1] = 0;
    b.blkctl[0] = 4;
    b.blkctl[1] = 4;
    b.intv[intv::NSTG - 1] = nstg;
    for (const auto& [k, v] : *col) {
      const std::string key(k.str());
      if (key == "FEEDS" || key == "PRODUCTS" || key == "P-SPEC" || key == "T-EST" || key == "COL-SPECS" ||
          key == "SC-REFLUX" || key == "THERMOSYPHON" || key == "PUMPAROUNDS" || key == "DECANTERS" ||
          key == "L1-RETURN" || key == "L2-RETURN" || key == "L2-STAGES" || key == "L2-COMPS" || key == "SPEC" ||
          key == "KLL" || key == "KLL-STAGES" ||
          key == "VARY" || key == "INTERNALS" || key == "REAC-STAGES" || key == "HOLD-UP" || key == "RES-TIME" ||
          key == "CONVERSION" || key == "PROFILES" || key == "INCL-TRAYS" || key == "NQ-CURVE" || key == "NQ-OPTIONS" ||
          key == "COND-HCURVE" || key == "REB-HCURVE" || key == "IC-HTR-HCURVE" || key == "SDRAW:FEED" ||
          key == "COOLANT" || key == "PSEUDO-STREAM" ||
          sentence(key))
        continue;
      if (!scalar("COLUMN." + key, v)) return false;
    }
    for (const char* sub : {"COL-SPECS", "SC-REFLUX", "THERMOSYPHON", "NQ-OPTIONS"})
      if (auto* n = col->get(sub))
        for (const auto& [k, v] : *n->as_table())
          if (!scalar(std::string("COLUMN.") + sub + "." + std::string(k.str()), v)) return false;
    // The input language's default for the outside-loop iteration limit: the model has no
    // default of its own for it.
    if (b.intv[intv::MAXOL - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[intv::MAXOL - 1] = kDefaultMaxol;
    // A column without ALGORITHM is solved by the standard inside-out method; left missing, no
    // routine would choose its options for it.
    if (b.intv[intv::IALG - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[intv::IALG - 1] = intv::STANDARD;
    if (b.intv[21 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[21 - 1] = kDefaultAbsorberIterations;
    // The outside loop's Broyden update selects at most as many variables as its matrix holds:
    // left missing, the selection has no limit, and on a wide column the update writes its
    // matrix far past its area (over the data store and the input vectors).
    if (b.intv[20 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[20 - 1] = kBroydenMost;
    if (!size_data(*col)) return false;
    if (!targeting(*col)) return false;
    for (const auto& d : kSolverDefaults)
      if (!(b.realv[d.word - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[d.word - 1] = d.value;
    for (const auto& d : kRateBasedReals)
      if (!(b.realv[d.word - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[d.word - 1] = d.value;
    for (const auto& d : kRateBasedInts)
      if (b.intv[d.word - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[d.word - 1] = d.value;

    // Inlets: the FEEDS entries, in order, with their streams.
    auto* st = in["STREAMS"].as_table();
    std::set<std::string> ids;
    const Int nin = static_cast<Int>(feeds.size()), nout = static_cast<Int>(products.size() + pseudos.size());
    append_ilist(42, nin, DMS_GLOBAL.i(dmsw::IMISS));
    append_ilist(43, nin, DMS_GLOBAL.i(dmsw::IMISS));
    b.intv[44 - 1] = nin;
    // Material feeds first, then heat streams, each in the order of the file.
    std::vector<const toml::table*> defs(feeds.size(), nullptr);
    std::vector<std::string> sids(feeds.size());
    for (size_t i = 0; i < feeds.size(); ++i) {
      const std::string path = "COLUMN.FEEDS[" + std::to_string(i + 1) + "]";
      if (!stream_id(feeds[i]->get("STREAM"), path + ".STREAM", sids[i])) return false;
      if (!ids.insert(sids[i]).second) return fail(path + ".STREAM", "stream " + sids[i] + " is used twice");
      if (st)
        for (const auto& [k, v] : *st)
          if (upper(std::string(k.str())) == sids[i]) defs[i] = v.as_table();
      if (!defs[i]) return fail(path + ".STREAM", "stream " + sids[i] + " is not defined under STREAMS");
      // A feed without a stage (7009) or on a stage past the column (1450) is the model's own
      // finding, not a fault of the file.
      if (feeds[i]->contains("STAGE") && !stage_in_column(*feeds[i], path, kMaxStages + 1)) return false;
    }
    Int entry = 0;
    for (bool heat : {false, true})
      for (size_t i = 0; i < feeds.size(); ++i) {
        if (defs[i]->contains("DUTY") != heat) continue;
        ++entry;
        Int h = heat ? heat_stream(sids[i], *defs[i]) : new_stream(sids[i]);
        if (h == 0) return heat ? false : fail("STREAMS." + sids[i], "the data store is full");
        if (!heat && !feed_stream(sids[i], *defs[i], h)) return false;
        b.inlets.push_back(h);
        if (heat) ++b.nqin;
        for (const char* key : {"STAGE", "FEED-CONV"})
          if (!list_entry("FEEDS", i, entry, *feeds[i], key)) return false;
        if (!heat && !feeds[i]->contains("FEED-CONV")) b.intv[b.intv[43 - 1] + entry - 2] = 1;
      }
    b.intv[44 - 1] = nin - b.nqin;
    // Per-substream lists of the first inlet: solid counts and substream types. Our streams
    // carry one mixed substream.
    append_ilist(889, 1, 0);
    append_ilist(890, 1, 1);
    if (st)
      for (const auto& [k, v] : *st) {
        const std::string sid = upper(std::string(k.str()));
        if (!v.is_table()) return fail("STREAMS." + sid, "expected a table");
        if (!ids.count(sid)) return fail("STREAMS." + sid, "stream is not fed to the column (no FEEDS entry)");
      }

    // Outlets: the PRODUCTS entries, in order.
    append_ilist(intv::PRODUCT_STAGES, nout, DMS_GLOBAL.i(dmsw::IMISS));
    append_ilist(intv::PRODUCT_PHASES, nout, DMS_GLOBAL.i(dmsw::IMISS));
    // 274: each outlet's starting mole flow, which the feeds' preparation derives from a mass or
    // standard-volume flow.
    for (int w : {271, 272, 273, 274}) append_rlist(w, nout);
    for (int w : {1003, 1004, 1008, 1009}) append_ilist(w, nout, DMS_GLOBAL.i(dmsw::IMISS));
    for (int w : {1005, 1006, 1007}) append_rlist(w, nout);
    b.intv[intv::PRODUCT_COUNT - 1] = nout;
    for (size_t i = 0; i < products.size(); ++i) {
      const std::string path = "COLUMN.PRODUCTS[" + std::to_string(i + 1) + "]";
      std::string sid;
      if (!stream_id(products[i]->get("STREAM"), path + ".STREAM", sid)) return false;
      if (!ids.insert(sid).second) return fail(path + ".STREAM", "stream " + sid + " is used twice");
      if (products[i]->contains("STAGE") && !stage_in_column(*products[i], path, nstg)) return false;
      if (!products[i]->contains("PHASE")) return fail(path + ".PHASE", "missing");
      b.outlets.push_back(new_stream(sid));
      for (const char* key : {"STAGE", "PHASE", "MOLE-FLOW", "MASS-FLOW", "STDVOL-FLOW"})
        if (!list_entry("PRODUCTS", i, static_cast<Int>(i) + 1, *products[i], key)) return false;
    }
    // Pseudo streams follow the products in the outlet list; what they copy is read once the
    // pumparounds are known.
    b.intv[1011 - 1] = static_cast<Int>(pseudos.size());
    for (size_t i = 0; i < pseudos.size(); ++i) {
      const std::string path = "COLUMN.PSEUDO-STREAM[" + std::to_string(i + 1) + "]";
      std::string sid;
      if (!pseudos[i]->contains("STREAM")) return fail(path + ".STREAM", "missing");
      if (!stream_id(pseudos[i]->get("STREAM"), path + ".STREAM", sid)) return false;
      if (!ids.insert(sid).second) return fail(path + ".STREAM", "stream " + sid + " is used twice");
      b.outlets.push_back(new_stream(sid));
    }

    // Pressures.
    append_ilist(68, static_cast<Int>(pspec.size()), DMS_GLOBAL.i(dmsw::IMISS));
    append_rlist(69, static_cast<Int>(pspec.size()));
    b.intv[70 - 1] = static_cast<Int>(pspec.size());
    for (size_t i = 0; i < pspec.size(); ++i) {
      const std::string path = "COLUMN.P-SPEC[" + std::to_string(i + 1) + "]";
      if (!stage_in_column(*pspec[i], path, nstg)) return false;
      if (!pspec[i]->contains("PRES")) return fail(path + ".PRES", "missing");
      for (const char* key : {"STAGE", "PRES"})
        if (!list_entry("P-SPEC", i, static_cast<Int>(i) + 1, *pspec[i], key)) return false;
      if (b.realv[b.intv[69 - 1] + i - 1] <= 0) return fail(path + ".PRES", "pressure must be positive");
    }
    // Temperature estimates.
    append_ilist(45, static_cast<Int>(test.size()), DMS_GLOBAL.i(dmsw::IMISS));
    append_rlist(46, static_cast<Int>(test.size()));
    b.intv[47 - 1] = static_cast<Int>(test.size());
    for (size_t i = 0; i < test.size(); ++i) {
      const std::string path = "COLUMN.T-EST[" + std::to_string(i + 1) + "]";
      if (!stage_in_column(*test[i], path, nstg)) return false;
      if (!test[i]->contains("TEMP")) return fail(path + ".TEMP", "missing");
      for (const char* key : {"STAGE", "TEMP"})
        if (!list_entry("T-EST", i, static_cast<Int>(i) + 1, *test[i], key)) return false;
    }
    for (const auto& e : kEffSentences)
      if (!efficiencies(*col, e)) return false;
    if (!pumparounds(*col) || !decanters(*col) || !coolants(*col) || !l2_stages(*col) || !l2_comps(*col) || !kll_sets(*col) ||
        !internals(*col) || !pseudo_streams(pseudos, static_cast<Int>(products.size())))
      return false;
    hydraulic_lists(nstg, static_cast<Int>(feeds.size()));
    if (!design_specs(*col, sids, products)) return false;
    if (!nq_curve_lists(*col, sids, products)) return false;
    if (!feed_fraction_draws(*col, sids, products)) return false;
    for (const HeatingCurveKind& h : kHeatingCurveKinds)
      if (!heating_curve_lists(*col, h)) return false;
    if (!liquid_returns(*col, "L1-RETURN", intv::L1_RETURN_STAGES, intv::L1_RFRAC, intv::L1_RETURN_COUNT) ||
        !liquid_returns(*col, "L2-RETURN", intv::L2_RETURN_STAGES, intv::L2_RFRAC, intv::L2_RETURN_COUNT))
      return false;
    empty_lists();
    return reaction_sentences(*col) && profile_sets(*col);
  }

  // The location option of a stream on an NQ curve, by keyword.
  static constexpr const char* kNqLocations[] = {"PROPORTIONAL", "FROM-TOP", "FROM-BOTTOM", "WITH-FEED",
                                                 "RELATIVE-TO-FEED"};

  // The stage count a curve point can have, as the curve generation steps between its bounds.
  static Int nq_points(Int n, Int lower, Int upper, Int step) {
    Int lo = std::max<Int>(2, std::min(n, lower)), hi = std::max<Int>(2, std::min(n, upper));
    const Int s = std::max<Int>(1, step);
    Int q = (hi - lo) / s;
    if (s * q < hi) ++q;
    hi = std::min(n, std::max(hi, s * q));
    return std::max<Int>(0, (hi - lo + s) / s);
  }

  // SDRAW:FEED: side products drawn as a fraction of feeds, or of some components of them. Each
  // entry names its product (INTV 1269: the outlet number) and its fraction (REALV list at 1270);
  // 1271 and 1272 hold two words an entry, the count and the position in INTV of the feed numbers
  // (among the material feeds) and of the component numbers it names, 0 and 0 for none.
  bool feed_fraction_draws(const toml::table& col, const std::vector<std::string>& inlets,
                           const std::vector<const toml::table*>& products) {
    std::vector<const toml::table*> es;
    if (!entries(col, "SDRAW:FEED", es)) return false;
    const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    Int nmat = 0;
    for (const std::string& id : inlets)
      if (!heat_inlet(id)) ++nmat;
    append_ilist(1269, n, miss);
    append_rlist(1270, n);
    append_ilist(1271, 2 * n, 0);
    append_ilist(1272, 2 * n, 0);
    b.intv[1277 - 1] = n;
    for (Int e = 1; e <= n; ++e) {
      const toml::table& t = *es[size_t(e - 1)];
      const std::string path = "COLUMN.SDRAW:FEED[" + std::to_string(e) + "]";
      std::string id;
      if (!t.contains("STREAM")) return fail(path + ".STREAM", "missing");
      if (!stream_id(t.get("STREAM"), path + ".STREAM", id)) return false;
      const Int s = stream_entry(id, inlets, products);
      if (s <= static_cast<Int>(inlets.size()))
        return fail(path + ".STREAM", "stream " + id + " is not a product of the column");
      b.intv[b.intv[1269 - 1] + e - 2] = s - static_cast<Int>(inlets.size());
      if (!t.contains("FRAC")) return fail(path + ".FRAC", "missing");
      if (!list_entry("SDRAW:FEED", size_t(e - 1), e, t, "FRAC")) return false;
      const double phi = b.realv[b.intv[1270 - 1] + e - 2];
      if (!(phi >= 0.0) || phi > 1.0) return fail(path + ".FRAC", "expected a fraction from 0 to 1");
      for (const char* key : {"FEEDS", "COMPS"}) {
        auto* node = t.get(key);
        if (!node) continue;
        auto* arr = node->as_array();
        const bool feeds = key[0] == 'F';
        if (!arr || arr->empty())
          return fail(path + "." + key, feeds ? "expected a list of feed streams" : "expected a list of component names");
        const Int count = static_cast<Int>(arr->size()), at = append_ilist(0, count, 0);
        for (Int m = 1; m <= count; ++m) {
          const std::string item = path + "." + key + "[" + std::to_string(m) + "]";
          auto name = (*arr)[size_t(m - 1)].value_exact<std::string>();
          if (!name) return fail(item, feeds ? "expected a feed stream ID" : "expected a component name");
          Int v = feeds ? stream_entry(upper(*name), inlets, products) : component_index(upper(*name));
          if (feeds && (v < 1 || v > nmat)) return fail(item, "stream " + upper(*name) + " is not a material feed of the column");
          if (!feeds && v == 0) return fail(item, "unknown component (not in COMPONENTS)");
          b.intv[at + m - 2] = v;
        }
        const Int list = b.intv[(feeds ? 1271 : 1272) - 1];
        b.intv[list + 2 * (e - 1) - 1] = count;
        b.intv[list + 2 * (e - 1)] = at;
      }
    }
    return true;
  }

  // Heating and cooling curves of one exchanger kind: the twenty lists of its parameter block (at
  // INTV words b to b + 19, the count at b + 20), an entry per curve; the curve's number is its
  // place in the file. Words b + 5 and b + 6 hold a count and a position per curve (no list
  // given: 0 and 0); b + 3 and b + 8 are REALV lists. What the table generation reads of the
  // other entries it takes as not given.
  bool heating_curve_lists(const toml::table& col, const HeatingCurveKind& h) {
    std::vector<const toml::table*> cs;
    if (!entries(col, h.sentence, cs)) return false;
    const Int n = static_cast<Int>(cs.size()), miss = DMS_GLOBAL.i(dmsw::IMISS), base = h.block;
    b.intv[base + 20 - 1] = n;
    if (n == 0) return true;
    for (Int k = 0; k < 20; ++k) {
      if (k == 3 || k == 8) append_rlist(static_cast<int>(base + k), n);
      else if (k == 5 || k == 6) append_ilist(static_cast<int>(base + k), 2 * n, 0);
      else append_ilist(static_cast<int>(base + k), n, miss);
    }
    if (h.heaters) append_ilist(904, n, miss);
    const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0);
    for (Int c = 1; c <= n; ++c) {
      const toml::table& e = *cs[size_t(c - 1)];
      const std::string path = std::string("COLUMN.") + h.sentence + "[" + std::to_string(c) + "]";
      b.intv[b.intv[base - 1] + c - 2] = c;
      b.intv[b.intv[base] + c - 2] = 10;
      if (!list_entry(h.sentence, size_t(c - 1), c, e, "POINTS")) return false;
      const Int points = b.intv[b.intv[base] + c - 2];
      if (points < 2 || points > 200) return fail(path + ".POINTS", "expected 2 to 200 intervals");
      if (!h.heaters) continue;
      if (!e.contains("PUMPAROUND")) return fail(path + ".PUMPAROUND", "missing");
      if (!list_entry(h.sentence, size_t(c - 1), c, e, "PUMPAROUND")) return false;
      const Int pa = b.intv[b.intv[904 - 1] + c - 2];
      if (pa < 1 || pa > npa)
        return fail(path + ".PUMPAROUND", "expected a pumparound of the column (1 to " + std::to_string(npa) + ")");
    }
    return true;
  }

  // NQ curves (NQ-CURVE, NQ-OPTIONS): the curves' input lists and the result lists the curve
  // generation fills, sized for every point of every curve on the block's own stage count.
  bool nq_curve_lists(const toml::table& col, const std::vector<std::string>& inlets,
                      const std::vector<const toml::table*>& products) {
    std::vector<const toml::table*> cs;
    if (!entries(col, "NQ-CURVE", cs)) return false;
    const Int nc = static_cast<Int>(cs.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    b.intv[1560 - 1] = nc;
    b.intv[1562 - 1] = nc > 0 ? 1 : 0;
    if (nc == 0) return true;
    const Int nf = static_cast<Int>(inlets.size()) - b.nqin, nr = static_cast<Int>(products.size());
    const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0), ndc = std::max<Int>(b.intv[intv::DEC_COUNT - 1], 0);
    for (int w : {1540, 1541, 1542, 1543, 1544, 1545, 1548, 1549, 1550, 1567, 1611, 1612, 1613})
      append_ilist(w, nc, miss);
    for (int w : {1547, 1551, 1605, 1606, 1607, 1608, 1609, 1610}) append_rlist(w, nc);
    append_ilist(1619, nc * std::max<Int>(nf, 1), 1);
    append_ilist(1623, nc * std::max<Int>(nr, 1), 1);
    append_ilist(1635, nc * std::max<Int>(npa, 1), 1);
    append_ilist(1639, nc * std::max<Int>(ndc, 1), 1);
    Int np = 0;
    for (Int c = 1; c <= nc; ++c) {
      const toml::table& e = *cs[size_t(c - 1)];
      const std::string path = "COLUMN.NQ-CURVE[" + std::to_string(c) + "]";
      auto at = [&](int w) { return b.intv[w - 1] + c - 2; };
      b.intv[at(1540)] = c;
      b.intv[at(1543)] = 1;
      b.intv[at(1545)] = 2;
      b.intv[at(1548)] = 3;
      b.intv[at(1549)] = 2;
      b.intv[at(1550)] = 1;
      b.realv[b.intv[1551 - 1] + c - 2] = 1.0;
      for (const char* key : {"LOWER", "UPPER"})
        if (!e.contains(key)) return fail(path + "." + key, "missing");
      std::string feed;
      if (!stream_id(e.get("FEED"), path + ".FEED", feed)) return false;
      const Int f = stream_entry(feed, inlets, {});
      if (f < 1 || f > nf) return fail(path + ".FEED", "stream " + feed + " is not a material feed of the column");
      b.intv[at(1544)] = f;
      for (const char* key :
           {"LOWER", "UPPER", "INCR", "DIRECTION", "OBJECTIVE", "QR-WEIGHT", "FEED-LB-STAGE", "BELOW-FEED"})
        if (!list_entry("NQ-CURVE", size_t(c - 1), c, e, key)) return false;
      const Int lowest = b.intv[at(1541)], highest = b.intv[at(1542)], step = b.intv[at(1543)];
      if (lowest < 2 || highest < lowest) return fail(path, "expected 2 <= LOWER <= UPPER");
      if (highest > nstg) return fail(path + ".UPPER", "above the column's NSTAGE (" + std::to_string(nstg) + ")");
      if (step < 1) return fail(path + ".INCR", "expected a step of 1 or more");
      np += nq_points(nstg, lowest, highest, step);
      // Location options of the other feeds and of the products: { STREAM = "KEYWORD" }.
      const struct {
        const char* key;
        int word;
        Int count;
        bool feeds;
      } tables[] = {{"FEED-LOC", 1619, nf, true}, {"PROD-LOC", 1623, nr, false}};
      for (const auto& t : tables) {
        auto* n = e.get(t.key);
        if (!n) continue;
        auto* tab = n->as_table();
        if (!tab) return fail(path + "." + t.key, "expected a table { STREAM = \"PROPORTIONAL\" ... }");
        for (const auto& [k, v] : *tab) {
          const std::string id = upper(std::string(k.str())), kp = path + "." + t.key + "." + id;
          const Int s = t.feeds ? stream_entry(id, inlets, {}) : stream_entry(id, {}, products);
          if (s < 1 || s > t.count)
            return fail(kp, std::string("not a ") + (t.feeds ? "feed" : "product") + " of the column");
          auto w = v.value_exact<std::string>();
          Int code = 0;
          for (size_t m = 0; m < std::size(kNqLocations) && w; ++m)
            if (upper(*w) == kNqLocations[m]) code = static_cast<Int>(m) + 1;
          if (code == 0) return fail(kp, "expected PROPORTIONAL, FROM-TOP, FROM-BOTTOM, WITH-FEED or RELATIVE-TO-FEED");
          b.intv[b.intv[t.word - 1] + (c - 1) + (s - 1) * nc - 1] = code;
        }
      }
    }
    if (b.intv[936 - 1] != miss) {
      if (b.intv[936 - 1] < 1) return fail("COLUMN.NQ-OPTIONS.MAX-POINTS", "expected 1 or more");
      np = std::min(np, nc * b.intv[936 - 1]);
    }
    if (b.intv[937 - 1] == miss) b.intv[937 - 1] = 1;
    if (!(b.realv[139 - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[139 - 1] = kNqStopTolerance;
    np = std::max<Int>(np, 1);
    const Int ns = nstg, nk = b.ncomp;
    b.intv[1566 - 1] = np;
    b.intv[1582 - 1] = ns;
    b.intv[1593 - 1] = nk;
    for (int w : {1568, 1569, 1570}) append_ilist(w, np, 1);
    for (int w : {1571, 1572, 1573, 1574, 1575}) append_rlist(w, np);
    for (int w = 1584; w <= 1591; ++w) append_rlist(w, ns * np);
    for (int w = 1596; w <= 1599; ++w) append_rlist(w, nk * ns * np);
    append_ilist(1627, std::max<Int>(nf, 1) * np, 0);
    append_ilist(1631, std::max<Int>(nr, 1) * np, 0);
    for (int w : {1643, 1644}) append_ilist(w, std::max<Int>(npa, 1) * np, 0);
    append_ilist(1648, std::max<Int>(ndc, 1) * np, 0);
    return true;
  }

  // Profile sets of the report (PROFILES) and the stage ranges they may print (INCL-TRAYS).
  bool profile_sets(const toml::table& col) {
    std::vector<const toml::table*> sets, ranges;
    if (!entries(col, "PROFILES", sets) || !entries(col, "INCL-TRAYS", ranges)) return false;
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS), ns = static_cast<Int>(sets.size()), nr = static_cast<Int>(ranges.size());
    b.intv[200 - 1] = nr;
    for (int w : {198, 199}) append_ilist(w, nr, miss);
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (!ranges[i]->contains("STAGE1")) return fail("COLUMN.INCL-TRAYS[" + std::to_string(i + 1) + "].STAGE1", "missing");
      for (const char* key : {"STAGE1", "STAGE2"})
        if (!list_entry("INCL-TRAYS", i, static_cast<Int>(i) + 1, *ranges[i], key)) return false;
    }
    b.intv[251 - 1] = ns;
    if (ns == 0) return true;
    for (int w : {237, 238, 239, 242, 248, 249}) append_ilist(w, ns, 0);
    const Int run = append_ilist(236, 2 * ns, 0);
    for (size_t i = 0; i < sets.size(); ++i) {
      const std::string path = "COLUMN.PROFILES[" + std::to_string(i + 1) + "]";
      for (const char* key : {"STAGES", "NUMBERING", "BUB-DEW"})
        if (!list_entry("PROFILES", i, static_cast<Int>(i) + 1, *sets[i], key)) return false;
      auto* n = sets[i]->get("PROP-SETS");
      if (!n) continue;
      auto* arr = n->as_array();
      if (!arr || arr->empty()) return fail(path + ".PROP-SETS", "expected a list of property-set names");
      std::vector<Int> ptrs;
      for (const auto& item : *arr) {
        if (!item.is_string()) return fail(path + ".PROP-SETS", "expected a list of property-set names");
        const std::string name = upper(**item.as_string());
        auto it = this->sets.find(name);
        if (it == this->sets.end()) return fail(path + ".PROP-SETS", "no property set " + name + " in PROP-SETS");
        ptrs.push_back(it->second.pointer);
      }
      const Int at = append_ilist(0, static_cast<Int>(ptrs.size()), 0);
      for (size_t k = 0; k < ptrs.size(); ++k) b.intv[static_cast<size_t>(at) + k - 1] = ptrs[k];
      b.intv[static_cast<size_t>(run) + 2 * i - 1] = static_cast<Int>(ptrs.size());
      b.intv[static_cast<size_t>(run) + 2 * i] = at;
    }
    return true;
  }

  // A stage key of a sentence entry, required and inside the column.
  bool entry_stage(const toml::table& e, const std::string& path, const char* key, Int& s) {
    auto* n = e.get(key);
    if (!n) return fail(path + "." + key, "missing");
    if (!integer(*n, path + "." + key, s)) return false;
    if (s < 1 || s > nstg)
      return fail(path + "." + key,
                  "stage " + std::to_string(s) + " is outside the column (1 to " + std::to_string(nstg) + ")");
    return true;
  }

  // COOLANT: the utility of each stage's exchanger. A value left out stays missing for the input
  // check to report; the utility's own option-word overrides (INTV 564-569) are not input here.
  bool coolants(const toml::table& col) {
    std::vector<const toml::table*> es;
    if (!entries(col, "COOLANT", es)) return false;
    const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    b.intv[587 - 1] = n;
    for (int w = 562; w <= 569; ++w) append_ilist(w, n, miss);
    append_ilist(572, n, 0);
    for (int w : {570, 571, 573, 574, 575, 576, 577, 582, 583, 584}) append_rlist(w, n);
    std::set<Int> stages;
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = "COLUMN.COOLANT[" + std::to_string(i + 1) + "]";
      const Int entry = static_cast<Int>(i) + 1;
      Int s = 0;
      if (!entry_stage(e, path, "STAGE", s)) return false;
      // The exchanger is found by its stage: a second one there would never be seen.
      if (!stages.insert(s).second) return fail(path + ".STAGE", "a coolant on this stage is given twice");
      if (auto* c = e.get("COMP")) {
        auto name = c->value_exact<std::string>();
        if (!name) return fail(path + ".COMP", "expected a component name");
        const Int k = component_index(upper(*name));
        if (k == 0) return fail(path + ".COMP", "unknown component (not in COMPONENTS)");
        b.intv[b.intv[563 - 1] + entry - 2] = k;
      }
      for (const auto& [k, v] : e)
        if (std::string(k.str()) != "COMP" && !list_entry("COOLANT", i, entry, e, std::string(k.str()).c_str()))
          return false;
    }
    return true;
  }

  // Pumparounds: their lists keep room for the two entries the run appends (thermosyphon
  // reboiler, subcooled reflux). A return convention left out is ABOVE-STAGE, a phase L, and
  // NPHASE 2; the draw-off type is required.
  bool pumparounds(const toml::table& col) {
    std::vector<const toml::table*> es;
    if (!entries(col, "PUMPAROUNDS", es)) return false;
    const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    b.intv[intv::NPA - 1] = n;
    for (int w : {802, 803, 804, 805, 806, 807, 816, 817, 818, 819}) append_ilist(w, n + 2, miss);
    // The pumparound code table the set-up fills: seven words a pumparound.
    append_ilist(1323, 7 * (n + 2), 0);
    for (int w = 808; w <= 815; ++w) append_rlist(w, n + 2);
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = "COLUMN.PUMPAROUNDS[" + std::to_string(i + 1) + "]";
      const Int entry = static_cast<Int>(i) + 1;
      Int s = 0;
      if (!entry_stage(e, path, "DRAW-STAGE", s) || !entry_stage(e, path, "RETURN-STAGE", s)) return false;
      if (!e.contains("DRAWOFF")) return fail(path + ".DRAWOFF", "missing (TOTAL or PARTIAL)");
      b.intv[b.intv[intv::PA_CONVENTIONS - 1] + entry - 2] = 1;
      b.intv[b.intv[intv::PA_PHASES - 1] + entry - 2] = 0;
      b.intv[b.intv[intv::PA_NPHASE - 1] + entry - 2] = 2;
      for (const auto& [k, v] : e)
        if (!list_entry("PUMPAROUNDS", i, entry, e, std::string(k.str()).c_str())) return false;
    }
    return true;
  }

  // Pseudo streams, outlets nprod + 1 on: a stage's stream (STAGE and PHASE: lists 1003, 1004),
  // the reboiler's (a REB- phase: list 1003 the bottom stage, 1004 codes 4-6, REB-IN code 4 away
  // from its outlet) or a pumparound's (PA: list 1008, 1003 left missing). List 1009 is 1 where
  // the stream is taken at its own point (a stage, the reboiler's outlet, a pumparound's return)
  // and 0 where it is taken as it arrives (the reboiler's feed, a pumparound as drawn).
  bool pseudo_streams(const std::vector<const toml::table*>& es, Int nprod) {
    const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0);
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = "COLUMN.PSEUDO-STREAM[" + std::to_string(i + 1) + "]";
      const Int entry = nprod + static_cast<Int>(i) + 1;
      auto at = [&](int w) -> Int& { return b.intv[b.intv[w - 1] + entry - 2]; };
      for (const char* key : {"MOLE-FLOW"})
        if (!list_entry("PSEUDO-STREAM", i, entry, e, key)) return false;
      if (const double f = b.realv[b.intv[1005 - 1] + entry - 2]; f < 0.0) return fail(path + ".MOLE-FLOW", "a flow cannot be negative");
      if (e.contains("PA")) {
        if (e.contains("STAGE") || e.contains("PHASE"))
          return fail(path + (e.contains("STAGE") ? ".STAGE" : ".PHASE"),
                      "a pumparound's pseudo stream takes its stage and phase from the pumparound");
        if (!list_entry("PSEUDO-STREAM", i, entry, e, "PA")) return false;
        const Int pa = at(1008);
        if (pa < 1 || pa > npa)
          return fail(path + ".PA", "expected a pumparound of the column (1 to " + std::to_string(npa) + ")");
        Int state = 0;
        if (auto* n = e.get("PA-STATE"); n && !keyword(*n, path + ".PA-STATE", *row("COLUMN.PSEUDO-STREAM[].PA-STATE"), state))
          return false;
        at(1009) = state;
        const Int drawn = b.intv[b.intv[intv::PA_PHASES - 1] + pa - 2];
        at(1004) = drawn >= 0 && drawn <= 3 ? drawn : 0;
        continue;
      }
      if (e.contains("PA-STATE")) return fail(path + ".PA-STATE", "only a pumparound's pseudo stream (PA) takes it");
      if (!e.contains("PHASE")) return fail(path + ".PHASE", "missing (or PA for a pumparound)");
      if (!list_entry("PSEUDO-STREAM", i, entry, e, "PHASE")) return false;
      const bool reboiler = at(1004) >= 4;
      // The results copy the bottom stage's streams for the reboiler's; a circulating reboiler's
      // outlet is its own (its circulation, temperature and vapour fraction), which they do not
      // give yet.
      bool circulating = false;
      for (int w = 96; w <= 103; ++w) circulating = circulating || b.realv[w - 1] < DMS_RGLOB.r(dmsw::RMISS);
      if (reboiler && circulating)
        return fail(path + ".PHASE", "a thermosyphon reboiler's streams cannot be copied (copy the bottom stage's)");
      if (reboiler) {
        // The reboiler's streams belong to the bottom stage.
        if (e.contains("STAGE")) {
          Int s = 0;
          if (!entry_stage(e, path, "STAGE", s)) return false;
          if (s != nstg) return fail(path + ".STAGE", "a reboiler stream is on the bottom stage (" + std::to_string(nstg) + ")");
        }
        at(1003) = nstg;
      } else {
        Int s = 0;
        if (!entry_stage(e, path, "STAGE", s)) return false;
        at(1003) = s;
      }
      const auto phase = e.get("PHASE")->value_exact<std::string>();
      at(1009) = phase && upper(*phase) == "REB-IN" ? 0 : 1;
    }
    return true;
  }

  // Decanters: stage, name (two words a name), the returned fractions of the two liquids and a
  // mole flow (which the input check refuses).
  bool decanters(const toml::table& col) {
    std::vector<const toml::table*> es;
    if (!entries(col, "DECANTERS", es)) return false;
    const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    b.intv[intv::DEC_COUNT - 1] = n;
    append_ilist(intv::DEC_STAGES, n, miss);
    const Int names = append_ilist(intv::DEC_NAMES, 2 * n, 0);
    append_ilist(intv::DEC_CODES, n, miss);
    for (int w = 52; w <= 59; ++w) append_rlist(w, n);
    std::set<Int> stages;
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = "COLUMN.DECANTERS[" + std::to_string(i + 1) + "]";
      const Int entry = static_cast<Int>(i) + 1;
      Int s = 0;
      if (!entry_stage(e, path, "STAGE", s)) return false;
      if (!stages.insert(s).second) return fail(path + ".STAGE", "a decanter on this stage is given twice");
      std::string name;
      if (auto* nm = e.get("NAME")) {
        auto t = nm->value_exact<std::string>();
        if (!t || t->empty() || t->size() > 8) return fail(path + ".NAME", "expected a name of 1 to 8 characters");
        name = upper(*t);
      }
      b.intv[names + 2 * entry - 3] = pack4(name.substr(0, std::min<size_t>(4, name.size()))).i;
      b.intv[names + 2 * entry - 2] = pack4(name.size() > 4 ? name.substr(4) : "").i;
      for (const auto& [k, v] : e)
        if (std::string(k.str()) != "NAME" && !list_entry("DECANTERS", i, entry, e, std::string(k.str()).c_str()))
          return false;
    }
    return true;
  }

  // A list usable as integers and as reals: INTV and REALV are first brought to one length, so
  // that the list has one position in both (the section translation reads some words of a
  // sentence as integers and others as reals through the same kind of position word).
  Int append_shared(int word, Int n, Int ifill) {
    const size_t at = std::max(b.intv.size(), b.realv.size());
    b.intv.resize(at, DMS_GLOBAL.i(dmsw::IMISS));
    b.realv.resize(at, DMS_RGLOB.r(dmsw::RMISS));
    const Int pos = append_ilist(word, n, ifill);
    append_rlist(0, n);
    return pos;
  }

  // The stage hydraulics lists the column fills for sizing, rating and the hydraulic report: one
  // element a stage (INTV 1052 to 1072, 1400 to 1410 and 1074) or a feed (1417 to 1431).
  void hydraulic_lists(Int nstg, Int nfeed) {
    for (int w = 1052; w <= 1072; ++w) append_rlist(w, nstg);
    for (int w = 1400; w <= 1410; ++w) append_rlist(w, nstg);
    append_rlist(1074, nstg);  // temperature of the liquid to each stage
    // Column targeting: the thermal analysis, minimum and maximum flows and the flooding fraction
    // of every stage; the three key lists of every stage and component.
    for (int w = 1354; w <= 1372; ++w) append_rlist(w, nstg);
    for (int w = 1395; w <= 1397; ++w) append_ilist(w, nstg * std::max<Int>(b.ncomp, 1), 0);
    // The efficiencies of every stage the results keep: one entry a simulation component.
    b.intv[1081 - 1] = std::max<Int>(b.ncomp, 1);
    for (int w : {1083, 1084}) append_rlist(w, nstg * std::max<Int>(b.ncomp, 1));
    for (int w = 1417; w <= 1431; ++w) append_rlist(w, nfeed);
  }

  // Result lists of the sized and rated sections, one element a section (n sections at most) or
  // one block of NSTG words a section.
  void section_results(Int n, Int nstg) {
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
    for (int w : {673, 677, 678, 679, 750}) append_ilist(w, n, miss);
    for (int w : {661, 665, 668, 674, 680, 681, 682, 683, 684, 685, 751, 1495, 527, 528, 529, 531, 533, 1189, 1521,
                  536, 537, 539, 541, 1203, 1484, 1485, 1486, 1487})
      append_rlist(w, n);
    for (int w = 2092; w <= 2099; ++w) append_rlist(w, n);
    // The rated trays' parameters an open column carries as unknowns (the rating fills those the
    // input leaves open).
    for (int w = 1496; w <= 1501; ++w) append_rlist(w, n);
    // The packing data the sections were sized and rated with.
    for (int w : {530, 538, 1190, 1191, 1192, 1193, 1194, 1204, 1205, 1206, 1207, 1208}) append_rlist(w, n);
    for (int w : {689, 690, 691, 692, 546, 547, 548, 1198, 1199, 552, 553, 554, 1212, 1213}) append_rlist(w, n * nstg);
    // The rated trays' stage tables, six lists for each of the four panels and their downcomers.
    for (int first : {697, 708, 728, 739})
      for (int w = first; w < first + 6; ++w) append_rlist(w, n * nstg);
    // The approach to the system limit and its stage: element i of section i sits one place past
    // the list's position.
    for (int w : {2113, 2114}) append_rlist(w, n + 1);
  }

  // Tray and packing sections. Each section gets the sentence its kind and mode ask for
  // (TRAY-RATE, TRAY-SIZE, PACK-RATE or PACK-SIZE), numbered by section and starting on its
  // first stage, which the input check's translation then fills from the section's words.
  bool internals(const toml::table& col) {
    std::vector<const toml::table*> es;
    if (!entries(col, "INTERNALS", es)) return false;
    const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
    if (n == 0) return true;
    struct Sentence {
      int count, number, first, lo, hi;
    };
    // TRAY-RATE, TRAY-SIZE, PACK-RATE, PACK-SIZE: count word, number and first-stage lists, and
    // the range of their list words.
    const Sentence kinds[4] = {{659, 614, 615, 614, 658}, {613, 588, 589, 588, 612},
                               {525, 494, 495, 494, 524}, {493, 459, 460, 459, 492}};
    const auto descriptor = [](int w) {
      return w == 640 || w == 645 || w == 650 || w == 654 || w == 2305 || w == 2309 || w == 2342 || w == 2344 ||
             w == 1706 || w == 1708 || w == 1767 || w == 1769;
    };
    for (const Sentence& k : kinds)
      for (int w = k.lo; w <= k.hi; ++w)
        if (w != k.count) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
    for (int w = 2267; w <= 2447; ++w) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
    // The rate-based companions of the rated sections: PACK-RATE2 and TRAY-RATE2.
    for (auto [lo, hi] : {std::pair{1684, 1736}, std::pair{1746, 1789}})
      for (int w = lo; w <= hi; ++w) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
    for (const Sentence& k : kinds) b.intv[k.count - 1] = 0;
    section_results(n, b.intv[intv::NSTG - 1]);
    for (int w : {1446, 1457}) b.intv[w - 1] = 0;
    // Room for the per-pass lists the translation builds: four passes of four lists a section.
    b.intv[2484 - 1] = n;
    b.intv[2485 - 1] = n;
    b.intv[2486 - 1] = 16;
    append_ilist(2487, 16 * n, miss);
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = "COLUMN.INTERNALS[" + std::to_string(i + 1) + "]";
      const Int entry = static_cast<Int>(i) + 1;
      Int s = 0;
      if (!entry_stage(e, path, "STAGE1", s) || !entry_stage(e, path, "STAGE2", s)) return false;
      for (const char* key : {"KIND", "MODE"})
        if (!e.contains(key)) return fail(path + "." + key, std::string("missing (") + (key[0] == 'K' ? "TRAYS or PACKING" : "RATING or SIZING") + ")");
      b.intv[b.intv[2271 - 1] + entry - 2] = 0;  // no rate-based parameters
      for (const auto& [k, v] : e)
        if (!list_entry("INTERNALS", i, entry, e, std::string(k.str()).c_str())) return false;
      auto at = [&](int w) -> Int& { return b.intv[b.intv[w - 1] + entry - 2]; };
      at(2274) = at(2273);  // one tray type, whichever the mode
      const Sentence& k = kinds[2 * at(2269) + at(2270)];
      const Int j = ++b.intv[k.count - 1];
      b.intv[b.intv[k.number - 1] + j - 2] = entry;
      b.intv[b.intv[k.first - 1] + j - 2] = at(2267);
      if (!rate_based(e, path, entry, at(2269) == 1)) return false;
      // A rate-based section puts a transfer film on each phase unless its input says otherwise.
      if (at(2271) == 1)
        for (int w : {2323, 2324})
          if (at(w) == miss) at(w) = 1;
      // A rated section that is rate-based gets its companion sentence, numbered as the section.
      if (at(2271) == 1 && at(2270) == 0) {
        const bool packed = at(2269) == 1;
        const Int g = ++b.intv[(packed ? 1745 : 1800) - 1];
        b.intv[b.intv[(packed ? 1684 : 1746) - 1] + g - 2] = entry;
      }
    }
    return true;
  }

  // The rate-based keys of a section whose words depend on its kind, and its listed film points.
  bool rate_based(const toml::table& e, const std::string& path, Int entry, bool packed) {
    for (const KindKey& kk : kKindKeys) {
      auto* n = e.get(kk.key);
      if (!n) continue;
      Int v = 0;
      const std::vector<const char*>* words = packed ? kk.pack : kk.tray;
      if (words) {
        Key k{.path = path + "." + kk.key, .kind = Kind::Keyword, .words = *words};
        if (!keyword(*n, k.path, k, v)) return false;
      } else if (!integer(*n, path + "." + kk.key, v)) {
        return false;
      }
      b.intv[b.intv[(packed ? kk.pack_word : kk.tray_word) - 1] + entry - 2] = v;
    }
    for (auto [key, word] : {std::pair{"LDISCPT", 2342}, std::pair{"VDISCPT", 2344}}) {
      auto* n = e.get(key);
      if (!n) continue;
      auto* arr = n->as_array();
      if (!arr) return fail(path + "." + key, "expected a list of points");
      const Int count = static_cast<Int>(arr->size());
      const Int pos = append_rlist(0, count);
      for (Int i = 0; i < count; ++i) {
        double v = 0.0;
        if (!quantity(*arr->get(static_cast<size_t>(i)), path + "." + key, Dim::None, v)) return false;
        b.realv[pos + i - 1] = v;
      }
      b.intv[b.intv[word - 1] + 2 * entry - 3] = count;
      b.intv[b.intv[word - 1] + 2 * entry - 2] = pos;
    }
    return true;
  }

  // Stage ranges where a second liquid may form; a range ending above its start is the input
  // check's finding.
  bool l2_stages(const toml::table& col) {
    std::vector<const toml::table*> es;
    if (!entries(col, "L2-STAGES", es)) return false;
    const Int n = static_cast<Int>(es.size());
    b.intv[220 - 1] = n;
    append_ilist(216, n, DMS_GLOBAL.i(dmsw::IMISS));
    append_ilist(217, n, DMS_GLOBAL.i(dmsw::IMISS));
    for (size_t i = 0; i < es.size(); ++i) {
      const std::string path = "COLUMN.L2-STAGES[" + std::to_string(i + 1) + "]";
      Int s = 0;
      for (const char* key : {"TRAY1", "TRAY2"})
        if (!entry_stage(*es[i], path, key, s) || !list_entry("L2-STAGES", i, static_cast<Int>(i) + 1, *es[i], key))
          return false;
    }
    return true;
  }

  // USER-ROUTINES: each transfer-correlation kind names one routine (LIBRARY, ROUTINE) with its
  // parameters (INT-PARAMS appended to INTV, REAL-PARAMS to REALV; the kind's INTV group at 1824,
  // 1832, 1840 or 1848 holds their counts and positions); the routine goes into the block's
  // dynamic-link table at its slot. KINETICS lists routines by the name a paragraph's
  // USER-KINETICS gives. A kind not named keeps counts and positions 0, never the missing marker,
  // which a user routine would read as a parameter count.
  bool user_routines() {
    for (const auto& k : kUserRoutineKinds)
      if (k.intv_group)
        for (int w = 0; w < 8; ++w) b.intv[size_t(k.intv_group + w - 1)] = 0;
    FLSH_DYNLNK.i(1) = 0;
    const toml::node* node = in.get("USER-ROUTINES");
    if (!node) return true;
    const toml::table* tab = node->as_table();
    if (!tab) return fail("USER-ROUTINES", "expected a table");
    const std::string folder = uu::block_file_folder();
    Int table = 0;
    for (const auto& [key, v] : *tab) {
      const std::string kname(key.str()), path = "USER-ROUTINES." + kname;
      const UserRoutineKind* kind = nullptr;
      std::string allowed;
      for (const auto& k : kUserRoutineKinds) {
        if (kname == k.key) kind = &k;
        allowed += (allowed.empty() ? "" : ", ") + std::string(k.key);
      }
      if (!kind) return fail(path, "unknown key (use " + allowed + ")");
      if (kind->slot == 0) {
        const toml::array* list = v.as_array();
        if (!list) return fail(path, "expected a list of { NAME, LIBRARY, ROUTINE }");
        for (size_t i = 0; i < list->size(); ++i) {
          const std::string at = path + "[" + std::to_string(i + 1) + "]";
          const toml::table* e = (*list)[i].as_table();
          if (!e) return fail(at, "expected { NAME, LIBRARY, ROUTINE }");
          void* f = nullptr;
          if (!user_routine_entry(*e, at, *kind, {"NAME"}, folder, f)) return false;
          const auto name = (*e)["NAME"].value_exact<std::string>();
          if (!name || name->empty() || name->size() > 8) return fail(at + ".NAME", "expected a name of 1 to 8 characters");
          rxn::register_user_kinetics(upper(*name), reinterpret_cast<rxn::UserKinetics>(f));
        }
        continue;
      }
      const toml::table* e = v.as_table();
      if (!e) return fail(path, "expected { LIBRARY, ROUTINE, INT-PARAMS, REAL-PARAMS }");
      void* f = nullptr;
      if (!user_routine_entry(*e, path, *kind, {"INT-PARAMS", "REAL-PARAMS"}, folder, f)) return false;
      if (table == 0) {
        Int len = kDynamicLinkSlots + 1, handle = 0;
        if (DMS_ALLOCI(&len, &handle, &table) != 0) return fail(path, "the data store has no room for the table");
        FLSH_DYNLNK.i(1) = table;
      }
      dms::plex(table + kind->slot).i = dms::register_user_routine(reinterpret_cast<KdxUserRoutine>(f));
      const Int g = kind->intv_group;
      if (const toml::node* ip = e->get("INT-PARAMS")) {
        const toml::array* a = ip->as_array();
        if (!a) return fail(path + ".INT-PARAMS", "expected a list of integers");
        std::vector<Int> vals(a->size());
        for (size_t i = 0; i < a->size(); ++i)
          if (!integer((*a)[i], path + ".INT-PARAMS[" + std::to_string(i + 1) + "]", vals[i])) return false;
        const Int pos = append_ilist(0, Int(vals.size()), 0);
        for (size_t i = 0; i < vals.size(); ++i) b.intv[size_t(pos) + i - 1] = vals[i];
        b.intv[size_t(g - 1)] = Int(vals.size()), b.intv[size_t(g + 5 - 1)] = pos;
      }
      if (const toml::node* rp = e->get("REAL-PARAMS")) {
        const toml::array* a = rp->as_array();
        if (!a) return fail(path + ".REAL-PARAMS", "expected a list of numbers");
        std::vector<double> vals(a->size());
        for (size_t i = 0; i < a->size(); ++i)
          if (!quantity((*a)[i], path + ".REAL-PARAMS[" + std::to_string(i + 1) + "]", Dim::None, vals[i]))
            return false;
        const Int pos = append_rlist(0, Int(vals.size()));
        for (size_t i = 0; i < vals.size(); ++i) b.realv[size_t(pos) + i - 1] = vals[i];
        b.intv[size_t(g + 1 - 1)] = Int(vals.size()), b.intv[size_t(g + 7 - 1)] = pos;
      }
    }
    return true;
  }

  // One entry's LIBRARY and ROUTINE, loaded and checked; keys beyond those and `extra` refused.
  bool user_routine_entry(const toml::table& e, const std::string& path, const UserRoutineKind& kind,
                          std::initializer_list<const char*> extra, const std::string& folder, void*& f) {
    for (const auto& [k, v] : e) {
      const std::string name(k.str());
      bool known = name == "LIBRARY" || name == "ROUTINE";
      for (const char* x : extra) known = known || name == x;
      if (!known) return fail(path + "." + name, "unknown key");
    }
    const auto lib = e["LIBRARY"].value_exact<std::string>();
    if (!lib || lib->empty()) return fail(path + ".LIBRARY", e.contains("LIBRARY") ? "expected a file name" : "missing");
    const auto sym = e["ROUTINE"].value_exact<std::string>();
    if (!sym || sym->empty()) return fail(path + ".ROUTINE", e.contains("ROUTINE") ? "expected a routine name" : "missing");
    std::string problem;
    f = load_user_routine(*lib, *sym, kind.nargs, folder, problem);
    if (!f) return fail(path, problem);
    return true;
  }

  // Liquid-liquid K-value sets, ln KLL = A + B/T + C ln T + D T per component (KLL the second
  // liquid's fraction over the first's), by basis: their numbers (INTV lists 774, 781, 788), four
  // REALV sections of one value per simulation component and set (776-779, 783-786, 790-793)
  // and their counts (780, 787, 794); a component left out keeps the missing marker, which drops
  // the set with a warning at the run. The stage ranges that split by a set instead of the
  // rigorous equilibrium: their set numbers (list 863), one array of NSTAGE words each (865: the
  // range's last stage at its first stage, the missing marker elsewhere) and their count (866).
  bool kll_sets(const toml::table& col) {
    std::vector<const toml::table*> sets, ranges;
    if (!entries(col, "KLL", sets) || !entries(col, "KLL-STAGES", ranges)) return false;
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS), nc = b.ncomp;
    const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
    struct Set {
      Int id = 0;
      std::vector<Real> coef;  // four per simulation component, coefficient-major
    };
    std::vector<Set> by[3];
    std::vector<Int> numbers;
    for (size_t i = 0; i < sets.size(); ++i) {
      const toml::table& e = *sets[i];
      const std::string path = "COLUMN.KLL[" + std::to_string(i + 1) + "]";
      Set x;
      auto* id = e.get("ID");
      if (!id) return fail(path + ".ID", "missing");
      if (!integer(*id, path + ".ID", x.id)) return false;
      if (x.id < 1) return fail(path + ".ID", "expected a set number of 1 or more");
      if (std::find(numbers.begin(), numbers.end(), x.id) != numbers.end())
        return fail(path + ".ID", "set " + std::to_string(x.id) + " given twice");
      numbers.push_back(x.id);
      Int basis = 0;
      if (auto* n = e.get("BASIS"); n && !keyword(*n, path + ".BASIS", *row("COLUMN.KLL[].BASIS"), basis)) return false;
      auto* cn = e.get("COEF");
      auto* ct = cn ? cn->as_table() : nullptr;
      if (!ct) return fail(path + ".COEF", cn ? "expected a table of components" : "missing");
      x.coef.assign(static_cast<size_t>(4 * nc), rmiss);
      for (const auto& [name, v] : *ct) {
        const std::string cp = path + ".COEF." + std::string(name.str());
        const Int c = component_index(std::string(name.str()));
        if (c == 0) return fail(cp, "unknown component (not in COMPONENTS)");
        auto* arr = v.as_array();
        if (!arr || arr->empty() || arr->size() > 4) return fail(cp, "expected a list of 1 to 4 numbers A, B, C, D");
        for (size_t k = 0; k < 4; ++k) {
          double a = 0.0;
          const std::string at = cp + "[" + std::to_string(k + 1) + "]";
          if (k < arr->size() && !quantity((*arr)[k], at, Dim::None, a)) return false;
          x.coef[k * static_cast<size_t>(nc) + static_cast<size_t>(c - 1)] = a;
        }
      }
      by[basis].push_back(x);
    }
    const int kWords[3][6] = {{774, 776, 777, 778, 779, 780}, {781, 783, 784, 785, 786, 787},
                              {788, 790, 791, 792, 793, 794}};
    for (int k = 0; k < 3; ++k) {
      const Int n = static_cast<Int>(by[k].size());
      b.intv[kWords[k][5] - 1] = n;
      if (n == 0) continue;
      const Int ids = append_ilist(kWords[k][0], n, miss);
      for (Int l = 0; l < n; ++l) b.intv[ids + l - 1] = by[k][size_t(l)].id;
      for (int m = 0; m < 4; ++m) {
        const Int at = append_rlist(kWords[k][1 + m], n * nc);
        for (Int l = 0; l < n; ++l)
          for (Int c = 0; c < nc; ++c)
            b.realv[at + l * nc + c - 1] = by[k][size_t(l)].coef[size_t(m * nc + c)];
      }
    }
    const Int nr = static_cast<Int>(ranges.size());
    b.intv[866 - 1] = nr;
    if (nr == 0) return true;
    const Int ids = append_ilist(863, nr, miss), arrays = append_ilist(865, nr * nstg, miss);
    for (Int r = 0; r < nr; ++r) {
      const toml::table& e = *ranges[size_t(r)];
      const std::string path = "COLUMN.KLL-STAGES[" + std::to_string(r + 1) + "]";
      Int s1 = 0, s2 = 0, id = 0;
      if (!entry_stage(e, path, "STAGE1", s1)) return false;
      s2 = s1;
      if (e.contains("STAGE2") && !entry_stage(e, path, "STAGE2", s2)) return false;
      if (s2 < s1) return fail(path + ".STAGE2", "the range ends above its first stage");
      auto* n = e.get("ID");
      if (!n) return fail(path + ".ID", "missing");
      if (!integer(*n, path + ".ID", id)) return false;
      if (std::find(numbers.begin(), numbers.end(), id) == numbers.end())
        return fail(path + ".ID", "no KLL set has number " + std::to_string(id));
      b.intv[ids + r - 1] = id;
      b.intv[arrays + r * nstg + s1 - 2] = s2;
    }
    return true;
  }

  // The key components of the second liquid: their count into INTV 48, their component numbers
  // into a list whose position goes to INTV 49 (0 without the sentence).
  bool l2_comps(const toml::table& col) {
    auto* n = col.get("L2-COMPS");
    if (!n) return true;
    auto* arr = n->as_array();
    if (!arr || arr->empty()) return fail("COLUMN.L2-COMPS", "expected a list of component names");
    const Int count = static_cast<Int>(arr->size());
    const Int at = append_ilist(0, count, 0);
    for (size_t m = 0; m < arr->size(); ++m) {
      auto name = (*arr)[m].value_exact<std::string>();
      const std::string item = "COLUMN.L2-COMPS[" + std::to_string(m + 1) + "]";
      if (!name) return fail(item, "expected a component name");
      const Int c = component_index(upper(*name));
      if (c == 0) return fail(item, "unknown component (not in COMPONENTS)");
      b.intv[at + static_cast<Int>(m) - 1] = c;
    }
    b.intv[48 - 1] = count;
    b.intv[49 - 1] = at;
    return true;
  }

  // Liquid returned from the decanters: one column of NSTAGE fractions per stage returned to,
  // the row being the decanter's stage.
  bool liquid_returns(const toml::table& col, const char* sentence, int stage_word, int table_word, int count_word) {
    std::vector<const toml::table*> es;
    if (!entries(col, sentence, es)) return false;
    std::vector<Int> to;
    std::vector<std::pair<Int, Int>> cells;  // (row, column) of each entry
    for (size_t i = 0; i < es.size(); ++i) {
      const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]";
      Int s = 0, r = 0;
      if (!entry_stage(*es[i], path, "STAGE", s) || !entry_stage(*es[i], path, "RETURN-STAGE", r)) return false;
      if (!es[i]->contains("RFRAC")) return fail(path + ".RFRAC", "missing");
      Int c = static_cast<Int>(std::find(to.begin(), to.end(), r) - to.begin()) + 1;
      if (c > static_cast<Int>(to.size())) to.push_back(r);
      for (const auto& x : cells)
        if (x == std::pair<Int, Int>{s, c}) return fail(path + ".RETURN-STAGE", "return given twice");
      cells.push_back({s, c});
    }
    const Int m = static_cast<Int>(to.size());
    b.intv[count_word - 1] = m;
    const Int at = append_ilist(stage_word, m, DMS_GLOBAL.i(dmsw::IMISS));
    for (Int c = 1; c <= m; ++c) b.intv[at + c - 2] = to[c - 1];
    const Int table = append_rlist(table_word, m * nstg);
    for (size_t i = 0; i < es.size(); ++i) {
      const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "].RFRAC";
      double f = 0;
      if (!quantity(*es[i]->get("RFRAC"), path, Dim::None, f)) return false;
      b.realv[table + (cells[i].second - 1) * nstg + cells[i].first - 2] = f;
    }
    return true;
  }

  // One efficiency or composition-estimate sentence: its lists are written only when the file gives it, so the
  // checkers and the run see a zero count otherwise.
  bool efficiencies(const toml::table& col, const EffSentence& s) {
    std::vector<const toml::table*> es;
    if (!entries(col, s.name, es)) return false;
    if (es.empty()) return true;
    const Int n = static_cast<Int>(es.size());
    const Int nc = b.ncomp;
    append_ilist(s.stage1, n, DMS_GLOBAL.i(dmsw::IMISS));
    if (s.stage2) append_ilist(s.stage2, n, DMS_GLOBAL.i(dmsw::IMISS));
    append_rlist(s.values, s.component ? n * nc : n);
    b.intv[s.count - 1] = n;
    for (size_t i = 0; i < es.size(); ++i) {
      const toml::table& e = *es[i];
      const std::string path = std::string("COLUMN.") + s.name + "[" + std::to_string(i + 1) + "]";
      const Int entry = static_cast<Int>(i) + 1;
      const std::vector<const char*> keys =
          s.stage2 ? std::vector<const char*>{"STAGE1", "STAGE2"} : std::vector<const char*>{"STAGE"};
      for (const char* key : keys) {
        auto* st = e.get(key);
        if (!st) return fail(path + "." + key, "missing");
        Int v = 0;
        if (!integer(*st, path + "." + key, v)) return false;
        if (v < 1 || v > nstg)
          return fail(path + "." + key, "stage " + std::to_string(v) + " is outside the column (1 to " +
                                            std::to_string(nstg) + ")");
        if (!list_entry(s.name, i, entry, e, key)) return false;
      }
      if (s.stage2 && b.intv[b.intv[s.stage2 - 1] + entry - 2] < b.intv[b.intv[s.stage1 - 1] + entry - 2])
        return fail(path + ".STAGE2", "the segment ends above its first stage");
      const std::string vkey = path + "." + s.value;
      auto* eff = e.get(s.value);
      if (!eff) return fail(vkey, "missing");
      if (!s.component) {
        if (!list_entry(s.name, i, entry, e, s.value)) return false;
        continue;
      }
      auto* tab = eff->as_table();
      if (!tab)
        return fail(vkey, std::string(s.value) == "EFF" ? "expected a table of component efficiencies { NAME = value }"
                                                        : "expected a table of mole fractions { NAME = value }");
      const Int base = b.intv[s.values - 1] + (entry - 1) * nc;
      for (const auto& [k, v] : *tab) {
        const std::string key = vkey + "." + std::string(k.str());
        Int c = component_index(std::string(k.str()));
        if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
        double x = 0;
        if (!quantity(v, key, Dim::None, x)) return false;
        b.realv[base + c - 2] = x;
      }
    }
    return true;
  }

  // Lists the file cannot fill yet, sized for what the checkers and the run may write.
  // A list of component names: (count, position) in the pair section at `pair_pos`, entry e.
  bool comp_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry) {
    auto* n = e.get(key);
    if (!n) return true;
    auto* arr = n->as_array();
    if (!arr) return fail(path + "." + key, "expected a list of component names");
    const Int at = append_ilist(0, static_cast<Int>(arr->size()), 0);
    for (size_t m = 0; m < arr->size(); ++m) {
      auto name = (*arr)[m].value_exact<std::string>();
      const std::string item = path + "." + key + "[" + std::to_string(m + 1) + "]";
      if (!name) return fail(item, "expected a component name");
      const Int c = component_index(*name);
      if (c == 0) return fail(item, "unknown component (not in COMPONENTS)");
      b.intv[at + static_cast<Int>(m) - 1] = c;
    }
    b.intv[pair_pos + 2 * (entry - 1) - 1] = static_cast<Int>(arr->size());
    b.intv[pair_pos + 2 * (entry - 1)] = at;
    return true;
  }

  // A stream's entry number: inlets first (their order in the inlet list), then the products.
  Int stream_entry(const std::string& id, const std::vector<std::string>& inlets,
                   const std::vector<const toml::table*>& products) const {
    // Material inlets precede heat inlets in the inlet list.
    std::vector<std::string> order;
    for (bool h : {false, true})
      for (size_t i = 0; i < inlets.size(); ++i)
        if (heat_inlet(inlets[i]) == h) order.push_back(inlets[i]);
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == id) return static_cast<Int>(i) + 1;
    for (size_t k = 0; k < products.size(); ++k)
      if (auto s = products[k]->get("STREAM")->value_exact<std::string>(); s && upper(*s) == id)
        return static_cast<Int>(inlets.size() + k) + 1;
    return 0;
  }
  bool heat_inlet(const std::string& id) const {
    if (auto* st = in["STREAMS"].as_table())
      for (const auto& [k, v] : *st)
        if (upper(std::string(k.str())) == id && v.is_table()) return v.as_table()->contains("DUTY");
    return false;
  }
  bool stream_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry,
                   const std::vector<std::string>& inlets, const std::vector<const toml::table*>& products) {
    auto* n = e.get(key);
    if (!n) return true;
    auto* arr = n->as_array();
    if (!arr) return fail(path + "." + key, "expected a list of stream IDs");
    const Int at = append_ilist(0, static_cast<Int>(arr->size()), 0);
    for (size_t m = 0; m < arr->size(); ++m) {
      std::string id;
      const std::string item = path + "." + key + "[" + std::to_string(m + 1) + "]";
      if (!stream_id(&(*arr)[m], item, id)) return false;
      const Int s = stream_entry(id, inlets, products);
      if (s == 0) return fail(item, "stream " + id + " is neither a feed nor a product of the column");
      b.intv[at + static_cast<Int>(m) - 1] = s;
    }
    b.intv[pair_pos + 2 * (entry - 1) - 1] = static_cast<Int>(arr->size());
    b.intv[pair_pos + 2 * (entry - 1)] = at;
    return true;
  }

  // An optional entry of an integer or keyword list.
  bool list_word(const toml::table& e, const char* sentence, size_t i, const char* key, Int pos, Int entry) {
    auto* n = e.get(key);
    if (!n) return true;
    const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]." + key;
    const Key* k = row(std::string("COLUMN.") + sentence + "[]." + key);
    Int v = 0;
    if (k->kind == Kind::Keyword ? !keyword(*n, path, *k, v) : !integer(*n, path, v)) return false;
    b.intv[pos + entry - 2] = v;
    return true;
  }
  bool list_real(const toml::table& e, const char* sentence, size_t i, const char* key, Dim d, Int pos, Int entry) {
    auto* n = e.get(key);
    if (!n) return true;
    const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]." + key;
    double v = 0;
    if (!quantity(*n, path, d, v)) return false;
    b.realv[pos + entry - 2] = v;
    return true;
  }

  // Property sets ([PROP-SETS.<name>]): the properties of each, with the phase they are taken in,
  // laid out in the data store where the set-up and the property evaluation find them.
  struct PropSet {
    Int pointer = 0;
    int first = 0;  // the first property, which gives a design target its quantity
  };
  std::map<std::string, PropSet> sets = {};
  bool prop_sets() {
    auto* n = in.get("PROP-SETS");
    if (!n) return true;
    auto* t = n->as_table();
    if (!t) return fail("PROP-SETS", "expected a table of property sets");
    for (const auto& [name, node] : *t) {
      const std::string path = "PROP-SETS." + std::string(name.str());
      auto* e = node.as_table();
      if (!e) return fail(path, "expected a table");
      std::vector<std::string> names;
      int phase = upp::TOTAL;
      for (const auto& [k, v] : *e) {
        const std::string key(k.str()), kp = path + "." + key;
        if (key == "PROPERTY" && v.is_string()) {
          names.push_back(upper(**v.as_string()));
        } else if (key == "PROPERTIES" && v.is_array()) {
          for (const auto& item : *v.as_array()) {
            if (!item.is_string()) return fail(kp, "expected a list of property names");
            names.push_back(upper(**item.as_string()));
          }
        } else if (key == "PHASE" && v.is_string()) {
          const std::string ph = upper(**v.as_string());
          if (ph == "V") phase = upp::VAPOUR;
          else if (ph == "L") phase = upp::LIQUID;
          else if (ph == "T") phase = upp::TOTAL;
          else return fail(kp, "expected V, L or T");
        } else if (key == "PROPERTY" || key == "PROPERTIES" || key == "PHASE") {
          return fail(kp, key == "PROPERTIES" ? "expected a list of property names" : "expected a text");
        } else {
          return fail(kp, "unknown key");
        }
      }
      if (names.empty()) return fail(path + ".PROPERTY", "missing");
      std::vector<upp::Entry> entries;
      for (const std::string& pn : names) {
        const int prop = upp::property_named(pn);
        if (prop == 0)
          return fail(path + ".PROPERTY", "unknown property " + pn +
                                              " (TEMP, PRES, VFRAC, MW, MOLEFLOW, MASSFLOW, TBUBBLE, TDEW, RHOMX, HMX)");
        entries.push_back({prop, phase});
      }
      const Int ptr = upp::define(entries);
      if (ptr == 0) return fail(path, "no room left in the data store");
      sets[std::string(name.str())] = {ptr, entries.front().property};
    }
    return true;
  }
  // Quantity of a property target's value: that of its first set's first property (a
  // difference of temperatures or pressures is a difference; a ratio a number).
  static Dim prop_dim(Int type, int property) {
    Dim d = Dim::None;
    if (property == upp::TEMP || property == upp::TBUBBLE || property == upp::TDEW) d = Dim::Temperature;
    else if (property == upp::PRES) d = Dim::Pressure;
    else if (property == upp::MOLEFLOW) d = Dim::MoleFlow;
    else if (property == upp::MASSFLOW) d = Dim::MassFlow;
    if (type == 8) return Dim::None;
    if (type == 7 && d == Dim::Temperature) return Dim::DeltaT;
    if (type == 7 && d == Dim::Pressure) return Dim::PressureDrop;
    return d;
  }
  bool prop_set_word(const toml::table& e, const char* key, const std::string& path, Int pos, Int entry,
                     int* first) {
    auto* n = e.get(key);
    if (!n) return true;
    if (!n->is_string()) return fail(path + "." + key, "expected the name of a property set");
    const std::string name = upper(**n->as_string());
    auto it = sets.find(name);
    if (it == sets.end()) return fail(path + "." + key, "no property set " + name + " in PROP-SETS");
    b.intv[pos + entry - 2] = it->second.pointer;
    if (first) *first = it->second.first;
    return true;
  }

  // Design specifications (SPEC) and manipulated variables (VARY): their lists, one entry per
  // sentence entry, in the words the input check, the set-up and the middle loop read. The type
  // decides the quantity of the values; what the entries lack is the input check's to report.
  bool design_specs(const toml::table& col, const std::vector<std::string>& inlets,
                    const std::vector<const toml::table*>& products) {
    std::vector<const toml::table*> specs, varys;
    if (!entries(col, "SPEC", specs) || !entries(col, "VARY", varys)) return false;
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS), ns = static_cast<Int>(specs.size()),
              nv = static_cast<Int>(varys.size());
    b.intv[2205 - 1] = ns;
    b.intv[2236 - 1] = nv;
    for (int w : {2175, 2176, 2180, 2181, 2182, 2183, 2189, 2190, 2191, 2192}) append_ilist(w, ns, miss);
    for (int w : {2184, 2185, 2186, 2187}) append_ilist(w, 2 * ns, 0);
    // Which specifications the simultaneous path solves as equations of its own (set there).
    append_ilist(2260, ns, 0);
    for (int w : {2177, 2178, 2179, 2238}) append_rlist(w, ns);
    for (Int j = 1; j <= ns; ++j) {
      const size_t i = static_cast<size_t>(j - 1);
      const std::string path = "COLUMN.SPEC[" + std::to_string(j) + "]";
      const toml::table& e = *specs[i];
      auto at = [&](int w) { return b.intv[w - 1]; };
      b.intv[at(2175) + j - 2] = j;
      b.intv[at(2192) + j - 2] = 1;
      b.intv[at(2180) + j - 2] = 0;
      b.realv[at(2179) + j - 2] = 1.0;
      if (!e.contains("TYPE")) return fail(path + ".TYPE", "missing");
      if (!list_word(e, "SPEC", i, "TYPE", at(2176), j)) return false;
      const Int t = b.intv[at(2176) + j - 2];
      int property = 0;
      if (!prop_set_word(e, "PROP-SET", path, at(2189), j, &property) ||
          !prop_set_word(e, "PROP-SET2", path, at(2190), j, nullptr))
        return false;
      const Dim d = t >= 6 && t <= 8 ? prop_dim(t, property) : spec_dim(t);
      if (!e.contains("VALUE")) return fail(path + ".VALUE", "missing");
      if (!list_real(e, "SPEC", i, "VALUE", d, at(2177), j) || !list_real(e, "SPEC", i, "SCALE", d, at(2178), j) ||
          !list_real(e, "SPEC", i, "WEIGHT", Dim::None, at(2179), j) ||
          !list_word(e, "SPEC", i, "STAGE", at(2182), j) || !list_word(e, "SPEC", i, "PHASE", at(2180), j) ||
          !list_word(e, "SPEC", i, "BASE-STAGE", at(2183), j) ||
          !list_word(e, "SPEC", i, "BASE-PHASE", at(2191), j) ||
          !comp_list(e, "COMPS", path, at(2184), j) || !comp_list(e, "BASE-COMPS", path, at(2185), j) ||
          !stream_list(e, "STREAMS", path, at(2186), j, inlets, products) ||
          !stream_list(e, "BASE-STREAMS", path, at(2187), j, inlets, products))
        return false;
      if (auto* n = e.get("ACTIVE")) {
        Int v = 0;
        if (!keyword(*n, path + ".ACTIVE", *row("COLUMN.SPEC[].ACTIVE"), v)) return false;
        b.intv[at(2192) + j - 2] = v == 1 ? 1 : 0;
      }
    }
    for (int w : {2206, 2207, 2211, 2212, 2213, 2214, 2216, 2217}) append_ilist(w, nv, miss);
    append_ilist(2215, 2 * nv, 0);
    for (int w : {2208, 2209, 2210, 2241}) append_rlist(w, nv);
    for (Int j = 1; j <= nv; ++j) {
      const size_t i = static_cast<size_t>(j - 1);
      const std::string path = "COLUMN.VARY[" + std::to_string(j) + "]";
      const toml::table& e = *varys[i];
      auto at = [&](int w) { return b.intv[w - 1]; };
      b.intv[at(2206) + j - 2] = j;
      b.intv[at(2217) + j - 2] = 1;
      if (!e.contains("TYPE")) return fail(path + ".TYPE", "missing");
      if (!list_word(e, "VARY", i, "TYPE", at(2207), j)) return false;
      const Int t = b.intv[at(2207) + j - 2];
      const Dim d = vary_dim(t);
      if (!list_real(e, "VARY", i, "LB", d, at(2208), j) || !list_real(e, "VARY", i, "UB", d, at(2209), j) ||
          !list_real(e, "VARY", i, "STEP", d == Dim::Temperature ? Dim::DeltaT : d, at(2210), j) ||
          !list_word(e, "VARY", i, "STAGE", at(2211), j) || !list_word(e, "VARY", i, "STAGE1", at(2213), j) ||
          !list_word(e, "VARY", i, "STAGE2", at(2214), j) || !list_word(e, "VARY", i, "PA", at(2216), j))
        return false;
      if (auto* n = e.get("STREAM")) {
        std::string id;
        if (!stream_id(n, path + ".STREAM", id)) return false;
        const Int s = stream_entry(id, inlets, products);
        if (s == 0) return fail(path + ".STREAM", "stream " + id + " is neither a feed nor a product of the column");
        b.intv[at(2212) + j - 2] = s;
      }
      if (auto* n = e.get("ACTIVE")) {
        Int v = 0;
        if (!keyword(*n, path + ".ACTIVE", *row("COLUMN.VARY[].ACTIVE"), v)) return false;
        b.intv[at(2217) + j - 2] = v == 1 ? 1 : 0;
      }
    }
    return true;
  }

  // Coefficients { component = value } into nc words starting at block * nc.
  bool coefficients(const toml::node* n, const std::string& path, std::vector<Real>& coef, size_t block) {
    if (!n) return true;
    auto* tab = n->as_table();
    if (!tab) return fail(path, "expected a table of coefficients { component = value }");
    const size_t nc = static_cast<size_t>(b.ncomp);
    if (coef.size() < (block + 1) * nc) coef.resize((block + 1) * nc, 0.0);
    for (const auto& [k, v] : *tab) {
      const std::string key = path + "." + std::string(k.str());
      const Int c = component_index(std::string(k.str()));
      if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
      double x = 0;
      if (!quantity(v, key, Dim::None, x)) return false;
      coef[block * nc + static_cast<size_t>(c) - 1] = x;
    }
    return true;
  }

  // The entries of a paragraph sentence, every key a row.
  bool paragraph_entries(const toml::table& par, const std::string& p, const char* name,
                         std::vector<const toml::table*>& out) {
    auto* node = par.get(name);
    if (!node) return true;
    auto* arr = node->as_array();
    if (!arr) return fail(p + name, "expected a list of entries");
    for (size_t i = 0; i < arr->size(); ++i) {
      const std::string key = p + name + "[" + std::to_string(i + 1) + "]";
      auto* e = (*arr)[i].as_table();
      if (!e) return fail(key, "expected an entry { ... }");
      for (const auto& [k, v] : *e)
        if (!row(p + name + "[]." + std::string(k.str()))) return fail(key + "." + std::string(k.str()), "unknown key");
      out.push_back(e);
    }
    return true;
  }

  bool paragraph_keyword(const toml::table& e, const std::string& row_path, const std::string& path, const char* key,
                         Int& code) {
    auto* n = e.get(key);
    return !n || keyword(*n, path + "." + key, *row(row_path + key), code);
  }

  // One [REACTIONS.<ID>] paragraph into the engine's reaction records; its handle is the
  // identifier the REAC-STAGES sentence names.
  bool paragraph(const std::string& id, const toml::table& par, Int& handle) {
    const std::string p = "REACTIONS." + id + ".";
    for (const auto& [k, v] : par) {
      const std::string key(k.str());
      const bool sentence = key == "STOIC" || key == "SALT" || key == "DISSOCIATE" || key == "RATE-CON" ||
                            key == "POWLAW-EXP";
      if (!sentence && !row(p + key)) return fail(p + key, "unknown key");
    }
    rxn::Paragraph x;
    x.id = id;
    Int model = 1;
    if (!paragraph_keyword(par, p, "REACTIONS." + id, "MODEL", model) ||
        !paragraph_keyword(par, p, "REACTIONS." + id, "KBASIS", x.kbasis) ||
        !paragraph_keyword(par, p, "REACTIONS." + id, "CBASIS", x.cbasis))
      return false;
    x.model = rxn::model_names()[static_cast<size_t>(model - 1)];
    x.kind = rxn::model_kind(model);
    if (auto* n = par.get("USER-KINETICS")) {
      auto t = n->value_exact<std::string>();
      if (!t || t->empty() || t->size() > 8) return fail(p + "USER-KINETICS", "expected a routine name of 1 to 8 characters");
      x.user_kinetics = upper(*t);
    }
    std::vector<const toml::table*> stoic, salt, diss, rate, expo;
    if (!paragraph_entries(par, p, "STOIC", stoic) || !paragraph_entries(par, p, "SALT", salt) ||
        !paragraph_entries(par, p, "DISSOCIATE", diss) || !paragraph_entries(par, p, "RATE-CON", rate) ||
        !paragraph_entries(par, p, "POWLAW-EXP", expo))
      return false;
    for (size_t i = 0; i < stoic.size(); ++i) {
      const toml::table& e = *stoic[i];
      const std::string path = p + "STOIC[" + std::to_string(i + 1) + "]";
      const std::string rp = p + "STOIC[].";
      rxn::Reaction r;
      Int kb = -1, cb = -1;
      if (!paragraph_keyword(e, rp, path, "TYPE", r.type) || !paragraph_keyword(e, rp, path, "PHASE", r.phase) ||
          !paragraph_keyword(e, rp, path, "KBASIS", kb) || !paragraph_keyword(e, rp, path, "CBASIS", cb))
        return false;
      if (kb >= 0 && cb >= 0) return fail(path + ".CBASIS", "give KBASIS or CBASIS, not both");
      r.basis = std::max(kb, cb) + 1;
      if (!coefficients(e.get("COEF"), path + ".COEF", r.coef, 0)) return false;
      if (e.contains("COEF-L2") && x.kind != 100) return fail(path + ".COEF-L2", "only the GENERAL model has a second liquid");
      if (!coefficients(e.get("COEF-L2"), path + ".COEF-L2", r.coef, 1)) return false;
      if (auto* n = e.get("K-STOIC")) {
        auto* arr = n->as_array();
        if (!arr || arr->empty() || arr->size() > 4) return fail(path + ".K-STOIC", "expected a list of 1 to 4 numbers");
        r.k_given = true;
        for (size_t m = 0; m < arr->size(); ++m)
          if (!quantity((*arr)[m], path + ".K-STOIC[" + std::to_string(m + 1) + "]", Dim::None, r.k[m])) return false;
      }
      x.reactions.push_back(r);
    }
    for (auto [list, name, out] : {std::tuple{&salt, "SALT", &x.salts}, std::tuple{&diss, "DISSOCIATE", &x.dissociations}})
      for (size_t i = 0; i < list->size(); ++i) {
        const std::string path = p + name + "[" + std::to_string(i + 1) + "]";
        rxn::Salt sx;
        if (!coefficients((*list)[i]->get("COEF"), path + ".COEF", sx.coef, 0)) return false;
        // LNK: a constant ln K, or [A, B, C, D] of ln K = A + B/T + C ln T + D T (fewer: the rest 0).
        if (auto* n = (*list)[i]->get("LNK")) {
          if (auto* arr = n->as_array()) {
            if (arr->empty() || arr->size() > 4) return fail(path + ".LNK", "expected a number or a list of 1 to 4 numbers");
            for (size_t m = 0; m < arr->size(); ++m)
              if (!quantity((*arr)[m], path + ".LNK[" + std::to_string(m + 1) + "]", Dim::None, sx.lnk[m])) return false;
          } else if (!quantity(*n, path + ".LNK", Dim::None, sx.lnk[0])) {
            return false;
          }
        } else {
          // Left out, the law would read ln K = 0: an equilibrium nobody gave.
          return fail(path + ".LNK", "missing (a salt or a dissociation needs its ln K)");
        }
        out->push_back(sx);
      }
    for (size_t i = 0; i < rate.size(); ++i) {
      const std::string path = p + "RATE-CON[" + std::to_string(i + 1) + "]";
      rxn::Kinetic kx;
      if (auto* n = rate[i]->get("REACNO"); n && !integer(*n, path + ".REACNO", kx.reaction)) return false;
      if (auto* n = rate[i]->get("PRE-EXP")) {
        if (!quantity(*n, path + ".PRE-EXP", Dim::None, kx.pre_exp)) return false;
        kx.pre_exp_given = true;
      }
      if (auto* n = rate[i]->get("ACT-ENERGY")) {
        if (!quantity(*n, path + ".ACT-ENERGY", Dim::None, kx.energy)) return false;
        kx.energy_given = true;
      }
      x.rates.push_back(kx);
    }
    for (size_t i = 0; i < expo.size(); ++i) {
      const std::string path = p + "POWLAW-EXP[" + std::to_string(i + 1) + "]";
      rxn::Exponent ex;
      if (auto* n = expo[i]->get("COMP")) {
        auto name = n->value_exact<std::string>();
        if (!name || component_index(*name) == 0) return fail(path + ".COMP", "expected a component of COMPONENTS");
        ex.comp = component_index(*name);
      }
      if (auto* n = expo[i]->get("REACNO"); n && !integer(*n, path + ".REACNO", ex.reaction)) return false;
      if (auto* n = expo[i]->get("EXPONENT"); n && !quantity(*n, path + ".EXPONENT", Dim::None, ex.value)) return false;
      x.powers.push_back(ex);
    }
    x.exponents = static_cast<Int>(expo.size());
    handle = rxn::store(x, b.ncomp);
    paragraph_rows[handle] = static_cast<Int>(stoic.size() + salt.size() + diss.size());
    return handle != 0 || fail("REACTIONS." + id, "the data store is full");
  }

  // A stage-range sentence of the reaction input: its stage lists; the second stage may be left
  // out (the first stage alone) or lie above the first (the input check's finding).
  bool stage_range(const toml::table& e, const std::string& path, int w1, int w2, Int entry) {
    Int s = 0;
    if (!entry_stage(e, path, "STAGE1", s)) return false;
    b.intv[b.intv[w1 - 1] + entry - 2] = s;
    if (e.contains("STAGE2")) {
      if (!entry_stage(e, path, "STAGE2", s)) return false;
      b.intv[b.intv[w2 - 1] + entry - 2] = s;
    }
    return true;
  }

  // Reaction paragraphs, REAC-STAGES, HOLD-UP, RES-TIME and CONVERSION.
  bool reaction_sentences(const toml::table& col) {
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
    std::map<std::string, Int> ids;
    if (auto* n = in.get("REACTIONS")) {
      auto* tab = n->as_table();
      if (!tab) return fail("REACTIONS", "expected a table of reaction paragraphs");
      for (const auto& [k, v] : *tab) {
        const std::string id(k.str());
        if (id.empty() || id.size() > 8) return fail("REACTIONS." + id, "expected an ID of 1 to 8 characters");
        if (!v.is_table()) return fail("REACTIONS." + id, "expected a table");
        if (!paragraph(id, *v.as_table(), ids[id])) return false;
      }
    }
    std::vector<const toml::table*> rs, hs, ts, cs;
    if (!entries(col, "REAC-STAGES", rs) || !entries(col, "HOLD-UP", hs) || !entries(col, "RES-TIME", ts) ||
        !entries(col, "CONVERSION", cs))
      return false;
    const Int nr = static_cast<Int>(rs.size()), nh = static_cast<Int>(hs.size()), nt = static_cast<Int>(ts.size());
    if (nr > 0) {
      for (int w : {364, 365, 366}) append_ilist(w, nr, miss);
      b.intv[367 - 1] = nr;
    }
    for (Int j = 1; j <= nr; ++j) {
      const toml::table& e = *rs[static_cast<size_t>(j - 1)];
      const std::string path = "COLUMN.REAC-STAGES[" + std::to_string(j) + "]";
      if (!stage_range(e, path, 364, 365, j)) return false;
      auto* n = e.get("REACTIONS");
      auto id = n ? n->value_exact<std::string>() : std::nullopt;
      if (!id) return fail(path + ".REACTIONS", n ? "expected a REACTIONS paragraph ID" : "missing");
      auto it = ids.find(upper(*id));
      if (it == ids.end()) return fail(path + ".REACTIONS", "paragraph " + *id + " is not defined under REACTIONS");
      b.intv[b.intv[366 - 1] + j - 2] = it->second;
    }
    // The stages' equilibrium extents the block keeps from one calculation to the next: room on
    // every stage for every reaction and salt of the largest paragraph the stages name.
    if (nr > 0) {
      Int most = 0;
      for (Int j = 1; j <= nr; ++j) most = std::max(most, paragraph_rows[b.intv[b.intv[366 - 1] + j - 2]]);
      if (most > 0) {
        const Int at = append_rlist(intv::EXTENTS, nstg * most);
        std::fill(b.realv.begin() + at - 1, b.realv.end(), 0.0);
      }
    }
    if (nh > 0) {
      for (int w : {368, 369}) append_ilist(w, nh, miss);
      for (int w = 370; w <= 375; ++w) append_rlist(w, nh);
      b.intv[376 - 1] = nh;
    }
    for (Int j = 1; j <= nh; ++j) {
      const toml::table& e = *hs[static_cast<size_t>(j - 1)];
      if (!stage_range(e, "COLUMN.HOLD-UP[" + std::to_string(j) + "]", 368, 369, j)) return false;
      for (const char* key : {"MOLE-VHLDP", "MOLE-LHLDP", "MASS-VHLDP", "MASS-LHLDP", "VOL-VHLDP", "VOL-LHLDP"})
        if (!list_entry("HOLD-UP", static_cast<size_t>(j - 1), j, e, key)) return false;
    }
    if (nt > 0) {
      for (int w : {377, 378}) append_ilist(w, nt, miss);
      for (int w : {379, 380}) append_rlist(w, nt);
      b.intv[381 - 1] = nt;
    }
    for (Int j = 1; j <= nt; ++j) {
      const toml::table& e = *ts[static_cast<size_t>(j - 1)];
      if (!stage_range(e, "COLUMN.RES-TIME[" + std::to_string(j) + "]", 377, 378, j)) return false;
      for (const char* key : {"VAPOR", "LIQUID"})
        if (!list_entry("RES-TIME", static_cast<size_t>(j - 1), j, e, key)) return false;
    }
    // Conversions: one specification per reaction number, a column of NSTAGE values each.
    std::vector<Int> numbers;
    std::vector<std::tuple<Int, Int, double>> cells;  // stage, specification, value
    for (size_t i = 0; i < cs.size(); ++i) {
      const std::string path = "COLUMN.CONVERSION[" + std::to_string(i + 1) + "]";
      Int s = 0, r = 0;
      double v = 0;
      if (!entry_stage(*cs[i], path, "STAGE", s)) return false;
      auto* rn = cs[i]->get("REACNO");
      if (!rn) return fail(path + ".REACNO", "missing");
      if (!integer(*rn, path + ".REACNO", r)) return false;
      auto* cv = cs[i]->get("CONV");
      if (!cv) return fail(path + ".CONV", "missing");
      if (!quantity(*cv, path + ".CONV", Dim::None, v)) return false;
      const Int m = static_cast<Int>(std::find(numbers.begin(), numbers.end(), r) - numbers.begin()) + 1;
      if (m > static_cast<Int>(numbers.size())) numbers.push_back(r);
      for (const auto& c : cells)
        if (std::get<0>(c) == s && std::get<1>(c) == m) return fail(path, "conversion of this reaction on this stage given twice");
      cells.emplace_back(s, m, v);
    }
    const Int nm = static_cast<Int>(numbers.size());
    if (nm > 0) {
      const Int at = append_ilist(893, nm, miss);
      for (Int m = 1; m <= nm; ++m) b.intv[at + m - 2] = numbers[static_cast<size_t>(m - 1)];
      const Int table = append_rlist(894, nm * nstg);
      for (const auto& [s, m, v] : cells) b.realv[table + (s - 1) + (m - 1) * nstg - 1] = v;
      b.intv[895 - 1] = nm;
    }
    return true;
  }

  void empty_lists() {
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
    const Int npa = b.intv[intv::NPA - 1];
    for (int w : {366, 364, 365, 867, 868, 869, 870, 871, 872, 873, 874, 875}) append_ilist(w, 1, miss);
    // Property-section table: two halves of six-word records, one per stage, pumparound-like
    // item, decanter, and the thermosyphon reboiler.
    const Int z = nstg + npa + 2 + b.intv[64 - 1] + 1;
    append_ilist(406, 12 * z, 0);
    b.intv[412 - 1] = 2 * z;  // records of the table; the run's stage limit follows from it
    // The column's components: all of the simulation's, in their order.
    const Int nc = b.ncomp;
    b.intv[103 - 1] = nc;
    b.intv[1175 - 1] = nc;
    b.intv[1176 - 1] = 0;
    Int list = append_ilist(116, nc, 0);
    for (Int i = 0; i < nc; ++i) b.intv[list + i - 1] = i + 1;
    // Stage profiles the set-up fills (temperature, pressure, liquid and vapour flows and their
    // companions), one entry per stage, decanter, pumparound and the two pseudo-stages.
    const Int rows = nstg + b.intv[64 - 1] + npa + 2;
    for (int w = 107; w <= 113; ++w) append_rlist(w, rows);
    // Solids of the stages, whatever the column turns out to precipitate: the flows of each
    // substream's solids and their total (two words a row: our streams have one substream),
    // and the solids' composition, as wide as the full substream so that the run can keep it
    // packed or expanded in place.
    for (auto [w, width] : {std::pair<int, Int>{882, 2}, {886, nc}}) {
      const Int at = append_rlist(w, rows * width);
      std::fill(b.realv.begin() + at - 1, b.realv.end(), 0.0);
    }
    // INTERNALS work space: empty without INTERNALS sections.
    b.intv[2487 - 1] = static_cast<Int>(b.intv.size()) + 1;
  }
};

bool upper_array(const toml::array& in, toml::array& out, const std::string& path, InputError& err);

bool upper_value(const toml::node& v, const std::string& path, InputError& err, toml::table* tab,
                 const std::string& key, toml::array* arr) {
  bool ok = true;
  v.visit([&](auto&& x) {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, toml::table>) {
      toml::table sub;
      ok = upper_case_keys(x, sub, err, path + ".");
      if (tab) tab->insert(key, std::move(sub));
      if (arr) arr->push_back(std::move(sub));
    } else if constexpr (std::is_same_v<T, toml::array>) {
      toml::array sub;
      ok = upper_array(x, sub, path, err);
      if (tab) tab->insert(key, std::move(sub));
      if (arr) arr->push_back(std::move(sub));
    } else {
      if (tab) tab->insert(key, x);
      if (arr) arr->push_back(x);
    }
  });
  return ok;
}

bool upper_array(const toml::array& in, toml::array& out, const std::string& path, InputError& err) {
  for (size_t k = 0; k < in.size(); ++k)
    if (!upper_value(in[k], path + "[" + std::to_string(k + 1) + "]", err, nullptr, "", &out)) return false;
  return true;
}

}  // namespace

bool upper_case_keys(const toml::table& in, toml::table& out, InputError& err, const std::string& prefix) {
  for (const auto& [k, v] : in) {
    const std::string key = upper(std::string(k.str()));
    if (out.contains(key)) {
      err = {prefix + key, "given twice (keys are read without regard to case)"};
      return false;
    }
    if (!upper_value(v, prefix + key, err, &out, key, nullptr)) return false;
  }
  return true;
}

bool translate(const toml::table& given, Block& b, Translation& t, InputError& err) {
  // Keys are read without regard to case, as keywords are: the walk below sees them upper-case.
  toml::table input;
  if (!upper_case_keys(given, input, err)) return false;
  Builder bd{b, input, t, err};
  for (const auto& [k, v] : input) {
    std::string key(k.str());
    if (key == "STREAMS" || key == "COLUMN" || key == "PARAMETERS" || key == "PROP-SETS" || key == "REACTIONS" ||
        key == "CHEMISTRY" || key == "USER-ROUTINES")
      continue;
    if (!bd.row(key)) return bd.fail(key, "unknown key");
  }
  if (auto* n = input.get("TITLE"); n && !n->is_string()) return bd.fail("TITLE", "expected a text");
  if (auto* n = input.get("REPORT-UNITS"); n && !(n->is_string() && report::set_units(**n->as_string())))
    return bd.fail("REPORT-UNITS", "expected SI, METRIC or ENG");
  // The run's time limit is the engine's: the column stops short of it and says so.
  if (auto* n = input.get("TIME-LIMIT")) {
    const auto limit = n->value<double>();
    if (!limit || !(*limit > 0.0) || *limit >= DMS_RGLOB.r(dmsw::RMISS))
      return bd.fail("TIME-LIMIT", "expected a positive number of seconds");
    DMS_RGLOB.r(dmsw::TIME_LIMIT) = *limit;
  }
  if (!bd.components() || !read_parameters(input, t.components, t.method, t.parameters, err) ||
      !read_chemistry(input, t.components, t.chemistry, t.chemistry_given, err))
    return false;
  if (!(bd.prop_sets() && bd.streams() && bd.column() && bd.user_routines())) return false;
  // Sizing request word 9 is 0 when the column's hydraulics (and with them sizing) are asked for.
  b.sizreq[9 - 1] = b.intv[intv::IHYD - 1] == 1 ? 0 : 1;
  return true;
}

}  // namespace kdx::host
