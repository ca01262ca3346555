// The column input file's segment efficiencies by component, the sizing segments and their key
// component, and the targeting analysis' key components.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

namespace {

// A component named in the file: its number in COMPONENTS (false, with the problem, otherwise).
bool named_component(const toml::node& n, Int& c, const Builder& bld, std::string& problem) {
  // Without conversion from other TOML types, a bare number such as 3 is refused here and never
  // taken as a component's position.
  auto name = n.value_exact<std::string>();
  if (!name) return problem = "expected a component name", false;
  // The result is stored before it is checked, so an unknown name leaves 0 in the caller's
  // variable; callers must stop on false.
  c = bld.component_index(*name);
  if (c == 0) return problem = "unknown component (not in COMPONENTS)", false;
  return true;
}

}  // namespace

// Lays out four parallel lists, one element per entry of the sentence, then fills element k of
// each from entry k. An absent or empty sentence returns before its count word or lists are
// touched.
bool Builder::segment_efficiencies(const toml::table& col, const SegmentEffSentence& s) {
  std::vector<const toml::table*> es;
  if (!entries(col, s.name, es)) return false;
  if (es.empty()) return true;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int first = append_ilist(s.first, n, miss), last = append_ilist(s.last, n, miss);
  // The -1 fill stands for all components: it stays where COMP is left out or given as ALL.
  const Int comps = append_ilist(s.comps, n, -1);
  append_rlist(s.values, n);
  b.intv[s.count - 1] = n;
  for (Int k = 1; k <= n; ++k) {
    const toml::table& e = *es[size_t(k - 1)];
    const std::string path = std::string("COLUMN.") + s.name + "[" + std::to_string(k) + "]";
    Int a = 0, z = 0;
    if (!entry_stage(e, path, "STAGE1", a) || !entry_stage(e, path, "STAGE2", z)) return false;
    // Equal stages make a one-stage segment: 5 and 5 pass, 5 and 4 are refused.
    if (z < a) return fail(path + ".STAGE2", "the segment ends above its first stage");
    // List positions and k both count from 1, so with first = 101 entry 1 goes to intv[100], which
    // is word 101.
    b.intv[first + k - 2] = a, b.intv[last + k - 2] = z;
    const toml::node* c = e.get("COMP");
    const auto text = c ? c->value_exact<std::string>() : std::nullopt;
    if (c && !(text && upper(*text) == "ALL")) {
      std::string problem;
      if (!named_component(*c, b.intv[comps + k - 2], *this, problem)) return fail(path + ".COMP", problem);
    }
    if (!e.contains("EFF")) return fail(path + ".EFF", "missing");
    if (!list_entry(s.name, size_t(k - 1), k, e, "EFF")) return false;
  }
  return true;
}

bool Builder::sizing_segments(const toml::table& col) {
  if (auto* n = col.get(kSizeSegments)) {
    const std::string path = std::string("COLUMN.") + kSizeSegments;
    auto* arr = n->as_array();
    if (!arr) return fail(path, "expected a list of stage numbers");
    const Int count = static_cast<Int>(arr->size());
    const Int at = append_ilist(760, count, DMS_GLOBAL.i(dmsw::IMISS));
    for (Int k = 1; k <= count; ++k)
      if (!integer((*arr)[size_t(k - 1)], path + "[" + std::to_string(k) + "]", b.intv[at + k - 2])) return false;
    // Set only once every stage number has been read; without the key, words 759 and 760 keep what
    // they held.
    b.intv[759 - 1] = count;
  }
  if (auto* n = col.get("SIZE-KEY")) {
    Int id = 0;
    std::string problem;
    // Read into a local first, so a bad name never reaches word 763.
    if (!named_component(*n, id, *this, problem)) return fail("COLUMN.SIZE-KEY", problem);
    b.intv[763 - 1] = id;
  }
  return true;
}

bool Builder::target_keys(const toml::table& col) {
  auto* n = col.get("TARGET-KEYS");
  if (!n) return true;
  const std::string path = "COLUMN.TARGET-KEYS";
  auto* arr = n->as_array();
  if (!arr || arr->size() != 2) return fail(path, "expected the light and the heavy key component [\"LK\", \"HK\"]");
  const Int at = append_ilist(1352, 2, 0);
  for (Int k = 1; k <= 2; ++k) {
    std::string problem;
    const std::string item = path + "[" + std::to_string(k) + "]";
    // Order matters: element 1 is the light key and element 2 the heavy one.
    if (!named_component((*arr)[size_t(k - 1)], b.intv[at + k - 2], *this, problem)) return fail(item, problem);
  }
  b.intv[1351 - 1] = 2;
  // Any method but the library's own choice (3) takes the list.
  b.intv[1262 - 1] = 1;
  return true;
}

}  // namespace kdx::host::translation
