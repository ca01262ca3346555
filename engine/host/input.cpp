// Translation of the column input file into the block's words. Every key of the file is a row
// of one table (input_keys, in input_keys.cpp); the translation walks the file, finds each key's
// row and writes the words the row names. Sentences with several entries fill lists that the translation
// appends behind the fixed words of INTV and REALV, as an engine's input translation does.
#include "engine/host/input_builder.h"

#include <cstdio>

namespace kdx::host::translation {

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

bool Builder::fail(const std::string& key, const std::string& problem) {
  err = {key, problem};
  return false;
}

const Key* Builder::row(const std::string& path) {
  for (const auto& k : input_keys())
    if (matches(k.path, path)) return &k;
  return nullptr;
}

bool Builder::known_keys(const toml::table& tab, const std::string& prefix, std::initializer_list<const char*> tables) {
  for (const auto& [k, v] : tab) {
    std::string path = prefix + std::string(k.str());
    bool sub = false;
    for (const char* s : tables) sub = sub || matches(s, path);
    for (const auto& e : kEffSentences) sub = sub || path == std::string("COLUMN.") + e.name;
    for (const auto& e : kEstimateSentences) sub = sub || path == std::string("COLUMN.") + e.name;
    sub = sub || path == std::string("COLUMN.") + kPressureSections;
    for (const auto& e : kSegmentEffSentences) sub = sub || path == std::string("COLUMN.") + e.name;
    if (sub) continue;
    if (!row(path)) return fail(path, "unknown key");
  }
  return true;
}

bool Builder::quantity(const toml::node& n, const std::string& path, Dim d, double& v) {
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
  // A bare number is kelvin: a temperature meant in Celsius that comes out at or below 0 K.
  if (d == Dim::Temperature && v <= 0.0) return fail(path, "temperature must be above absolute zero");
  // The block stores "not given" as this marker: a value at or past it would read as absent.
  if (std::fabs(v) >= dms::kRealMissing) return fail(path, "too large (the limit is 1e35 in SI units)");
  return true;
}

bool Builder::integer(const toml::node& n, const std::string& path, Int& v) {
  auto i = n.value_exact<int64_t>();
  if (!i) return fail(path, "expected an integer");
  // Beyond 32 bits an entry would reach or pass the block's marker for "not given".
  if (*i <= dms::kIntMissing || *i >= -dms::kIntMissing) return fail(path, "out of range");
  v = *i;
  return true;
}

bool Builder::keyword(const toml::node& n, const std::string& path, const Key& k, Int& code) {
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

bool Builder::in_bounds(const Key& k, const std::string& path, double v) {
  // A tolerance of zero or below is never met, a length, area or factor of zero or below sizes
  // or rates nothing: the run would end on some other failure, or on numbers of no column.
  if (k.positive && !(v > 0.0)) return fail(path, "must be positive");
  if (k.non_negative && !(v >= 0.0)) return fail(path, "cannot be negative");
  if (k.fraction && !(v > 0.0 && v < 1.0)) return fail(path, "a fraction: must lie between 0 and 1");
  if (k.at_most > 0.0 && !(v <= k.at_most)) {
    char most[32];
    std::snprintf(most, sizeof most, "%g", k.at_most);
    return fail(path, std::string("must be at most ") + most);
  }
  return true;
}

bool Builder::in_bounds(const Key& k, const std::string& path, Int v) {
  const Int least = std::max<Int>(k.at_least, k.positive ? 1 : 0);
  if (least > 0 && v < least)
    return fail(path, least == 1 ? "must be 1 or more" : "must be " + std::to_string(least) + " or more");
  return true;
}

bool Builder::scalar(const std::string& path, const toml::node& n) {
  const Key* k = row(path);
  if (!k) return fail(path, "unknown key");
  Int iv = 0;
  double rv = 0.0;
  switch (k->kind) {
    case Kind::Int:
      if (!integer(n, path, iv) || !in_bounds(*k, path, iv)) return false;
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
      if (!quantity(n, path, k->dim, rv) || !in_bounds(*k, path, rv)) return false;
      if (k->realv_word) b.realv[k->realv_word - 1] = rv;
      return true;
    case Kind::Text:
      if (!n.is_string()) return fail(path, "expected a text");
      return true;
  }
  return true;
}

Int Builder::append_ilist(int word, Int n, Int fill) {
  Int pos = static_cast<Int>(b.intv.size()) + 1;
  b.intv.insert(b.intv.end(), std::max<Int>(n, 1), fill);
  if (word) b.intv[word - 1] = pos;
  return pos;
}

Int Builder::append_rlist(int word, Int n) {
  Int pos = static_cast<Int>(b.realv.size()) + 1;
  b.realv.insert(b.realv.end(), std::max<Int>(n, 1), DMS_RGLOB.r(dmsw::RMISS));
  if (word) b.intv[word - 1] = pos;
  return pos;
}

bool Builder::entries(const toml::table& col, const char* name, std::vector<const toml::table*>& out) {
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

bool Builder::list_entry(const char* sentence, size_t index, Int entry, const toml::table& e, const char* key) {
  const std::string rp = std::string("COLUMN.") + sentence + "[]." + key;
  const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(index + 1) + "]." + key;
  const Key* k = row(rp);
  auto* n = e.get(key);
  if (!n || !k || !k->intv_word) return true;
  Int pos = b.intv[k->intv_word - 1];
  if (k->real_list) {
    double v = 0;
    if (!quantity(*n, path, k->dim, v) || !in_bounds(*k, path, v)) return false;
    // A product's, pumparound's, decanter's or coolant's flow below zero would be a feed.
    if (v < 0.0 && (k->dim == Dim::MoleFlow || k->dim == Dim::MassFlow || k->dim == Dim::VolumeFlow))
      return fail(path, "a flow cannot be negative");
    b.realv[pos + entry - 2] = v;
    return true;
  }
  Int v = 0;
  if (k->kind == Kind::Keyword ? !keyword(*n, path, *k, v) : !integer(*n, path, v) || !in_bounds(*k, path, v))
    return false;
  b.intv[pos + entry - 2] = v;
  return true;
}

bool Builder::stage_in_column(const toml::table& e, const std::string& path, Int last) {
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

bool Builder::entry_stage(const toml::table& e, const std::string& path, const char* key, Int& s) {
  auto* n = e.get(key);
  if (!n) return fail(path + "." + key, "missing");
  if (!integer(*n, path + "." + key, s)) return false;
  if (s < 1 || s > nstg)
    return fail(path + "." + key,
                "stage " + std::to_string(s) + " is outside the column (1 to " + std::to_string(nstg) + ")");
  return true;
}

Int Builder::append_shared(int word, Int n, Int ifill) {
  const size_t at = std::max(b.intv.size(), b.realv.size());
  b.intv.resize(at, DMS_GLOBAL.i(dmsw::IMISS));
  b.realv.resize(at, DMS_RGLOB.r(dmsw::RMISS));
  const Int pos = append_ilist(word, n, ifill);
  append_rlist(0, n);
  return pos;
}

bool Builder::list_word(const toml::table& e, const char* sentence, size_t i, const char* key, Int pos, Int entry) {
  auto* n = e.get(key);
  if (!n) return true;
  const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]." + key;
  const Key* k = row(std::string("COLUMN.") + sentence + "[]." + key);
  Int v = 0;
  if (k->kind == Kind::Keyword ? !keyword(*n, path, *k, v) : !integer(*n, path, v)) return false;
  b.intv[pos + entry - 2] = v;
  return true;
}

bool Builder::list_real(const toml::table& e, const char* sentence, size_t i, const char* key, Dim d, Int pos,
                        Int entry) {
  auto* n = e.get(key);
  if (!n) return true;
  const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]." + key;
  double v = 0;
  if (!quantity(*n, path, d, v)) return false;
  b.realv[pos + entry - 2] = v;
  return true;
}

bool Builder::coefficients(const toml::node* n, const std::string& path, std::vector<Real>& coef, size_t block) {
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

void Builder::empty_lists() {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int npa = b.intv[intv::NPA - 1];
  for (int w : {366, 364, 365, 867, 868, 869, 870, 871, 872, 873, 874, 875}) append_ilist(w, 1, miss);
  // The column's chemistry entries as the run stores them (first stage, last stage, chemistry),
  // at most one a stage: the report's stage ranges read them.
  for (int w : {442, 443, 444}) append_ilist(w, std::max<Int>(nstg, 1), miss);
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

}  // namespace kdx::host::translation

namespace kdx::host {
namespace {

using translation::Builder;
using translation::upper;

bool upper_array(const toml::array& in, toml::array& out, const std::string& path, InputError& err);

// Text as it may be shown: bytes outside printable ASCII as \xHH.
std::string shown_text(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
  }
  return out;
}

// The first byte of `s` a terminal would take for a command rather than print: a control
// character (C0, DEL), a C1 control or a bidirectional override in UTF-8 (U+202E turns the line
// around). npos when there is none.
size_t terminal_control_at(const std::string& s) {
  for (size_t k = 0; k < s.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(s[k]), d = k + 1 < s.size() ? s[k + 1] : 0,
                        e = k + 2 < s.size() ? s[k + 2] : 0;
    if (c < 0x20 || c == 0x7f || (c == 0xc2 && d >= 0x80 && d <= 0x9f)) return k;
    if (c == 0xe2 &&
        ((d == 0x80 && (e == 0x8e || e == 0x8f || (e >= 0xaa && e <= 0xae))) || (d == 0x81 && e >= 0xa6 && e <= 0xa9)))
      return k;
  }
  return std::string::npos;
}

// Names, keywords and keys reach the terminal, the report and JSON as they are given: they are
// printable ASCII. The title and library paths are the user's own text and may hold any letters,
// but no character a terminal would act on.
bool printable_text(const std::string& s, const std::string& path, InputError& err) {
  const bool free_text = path == "TITLE" || (path.size() >= 8 && path.compare(path.size() - 8, 8, ".LIBRARY") == 0);
  const bool ok = free_text ? terminal_control_at(s) == std::string::npos
                            : std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  if (ok) return true;
  err = {path, "\"" + shown_text(s) + "\" holds a character " +
                   (free_text ? std::string("a terminal would act on (a control character)")
                              : std::string("outside printable ASCII: names, keywords and keys are plain "
                                            "letters, digits, blanks and punctuation"))};
  return false;
}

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
      if constexpr (std::is_same_v<T, toml::value<std::string>>) ok = printable_text(x.get(), path, err);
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
    if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
      err = {prefix + shown_text(key), "a key holds a character outside printable ASCII"};
      return false;
    }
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
        key == "CHEMISTRY" || key == "USER-ROUTINES" || key == "REPORT")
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
      !read_chemistry(input, t.components, t.chemistry, t.chemistry_given, err, &t.chemistry_true_comps))
    return false;
  if (!(bd.prop_sets() && bd.streams() && bd.column() && bd.user_routines() && bd.report_table())) return false;
  // Sizing request word 9 is 0 when the column's hydraulics (and with them sizing) are asked for.
  b.sizreq[9 - 1] = b.intv[intv::IHYD - 1] == 1 ? 0 : 1;
  return true;
}

}  // namespace kdx::host
