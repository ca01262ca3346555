// The column input file's property sets and its design specifications with their manipulated
// variables.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

// Turns named property sets, design specifications, manipulated variables and ratio bases into
// numbers in the block's integer and real vectors, b.intv and b.realv. prop_sets has to come
// before design_specs, which finds PROP-SET names in the map it fills, sets. A specification or
// variable is one entry across many parallel lists, and a fixed word of b.intv holds the 1-based
// position where each list starts. Feeds and products are written as stream_entry numbers, so
// their meaning depends on the order of inlets and products. Bad input is reported with its path
// and stops the translation.
bool Builder::prop_sets() {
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
        // A known key gets here only when its value is of the wrong kind, since the branches above
        // test key and kind together. A misspelt key goes on to the next branch.
        return fail(kp, key == "PROPERTIES" ? "expected a list of property names" : "expected a text");
      } else {
        return fail(kp, "unknown key");
      }
    }
    if (names.empty()) return fail(path + ".PROPERTY", "missing");
    std::vector<upp::Entry> entries;
    // The names are resolved after the whole table is read, so PHASE applies to every property of
    // the set wherever it stands among the keys.
    for (const std::string& pn : names) {
      const int prop = upp::property_named(pn);
      if (prop == 0)
        return fail(path + ".PROPERTY", "unknown property " + pn +
                                            " (TEMP, PRES, VFRAC, MW, MOLEFLOW, MASSFLOW, TBUBBLE, TDEW, RHOMX, HMX)");
      entries.push_back({prop, phase});
    }
    const Int ptr = upp::define(entries);
    if (ptr == 0) return fail(path, "no room left in the data store");
    // The first property is kept beside the pointer because it alone decides the dimension of a
    // target that uses this set.
    sets[std::string(name.str())] = {ptr, entries.front().property};
  }
  return true;
}

// Gives the dimension of a target that rests on a property set (types 6 to 8). Type 7 turns a
// temperature into a temperature difference and a pressure into a pressure drop; type 8 is a pure
// number whatever the property. Properties not named here have no dimension.
Dim Builder::prop_dim(Int type, int property) {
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

bool Builder::prop_set_word(const toml::table& e, const char* key, const std::string& path, Int pos, Int entry,
                   int* first) {
  auto* n = e.get(key);
  if (!n) return true;
  if (!n->is_string()) return fail(path + "." + key, "expected the name of a property set");
  const std::string name = upper(**n->as_string());
  auto it = sets.find(name);
  if (it == sets.end()) return fail(path + "." + key, "no property set " + name + " in PROP-SETS");
  // Both pos and entry count from 1, hence the 2: with a list at position 501, entry 3 goes to
  // index 502. An absent key has returned before this, so its word keeps the value the list was
  // filled with.
  b.intv[pos + entry - 2] = it->second.pointer;
  if (first) *first = it->second.first;
  return true;
}

bool Builder::design_specs(const toml::table& col, const std::vector<std::string>& inlets,
                  const std::vector<const toml::table*>& products) {
  std::vector<const toml::table*> specs, varys;
  if (!entries(col, "SPEC", specs) || !entries(col, "VARY", varys)) return false;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS), ns = static_cast<Int>(specs.size()),
            nv = static_cast<Int>(varys.size());
  b.intv[2205 - 1] = ns;
  b.intv[2236 - 1] = nv;
  // All lists get their full length before an entry is read. The missing marker stays wherever the
  // file gives no value.
  for (int w : {2175, 2176, 2180, 2181, 2182, 2183, 2189, 2190, 2191, 2192}) append_ilist(w, ns, miss);
  // These lists take two words an entry, the number of items and the position of the item list, as
  // stream_list writes them. Zero items is the state when the key is absent.
  for (int w : {2184, 2185, 2186, 2187}) append_ilist(w, 2 * ns, 0);
  // Which specifications the simultaneous path solves as equations of its own (set there).
  append_ilist(2260, ns, 0);
  for (int w : {2177, 2178, 2179, 2238}) append_rlist(w, ns);
  for (Int j = 1; j <= ns; ++j) {
    const size_t i = static_cast<size_t>(j - 1);
    const std::string path = "COLUMN.SPEC[" + std::to_string(j) + "]";
    const toml::table& e = *specs[i];
    // Looks up the list's position at each use. Hold indices here, not references: stream_list
    // appends to b.intv while an entry is being filled, which can move the vector's storage.
    auto at = [&](int w) { return b.intv[w - 1]; };
    b.intv[at(2175) + j - 2] = j;
    // Defaults go in before the optional keys are read, so that a given ACTIVE, PHASE or WEIGHT
    // replaces them: active, phase code 0, weight 1.
    b.intv[at(2192) + j - 2] = 1;
    b.intv[at(2180) + j - 2] = 0;
    b.realv[at(2179) + j - 2] = 1.0;
    if (!e.contains("TYPE")) return fail(path + ".TYPE", "missing");
    if (!list_word(e, "SPEC", i, "TYPE", at(2176), j)) return false;
    // The type's code is read back from the list because the dimension of VALUE and SCALE depends
    // on it; TYPE must therefore be translated before them.
    const Int t = b.intv[at(2176) + j - 2];
    int property = 0;
    if (!prop_set_word(e, "PROP-SET", path, at(2189), j, &property) ||
        !prop_set_word(e, "PROP-SET2", path, at(2190), j, nullptr))
      return false;
    // Types 6 to 8 take their dimension from the first property of PROP-SET, so the set has to be
    // looked up before this line. PROP-SET2 has no say in it.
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
    // The bounds are values of the variable, but STEP is a change in it: for a temperature it is
    // read as a difference, so that no scale offset enters.
    if (!list_real(e, "VARY", i, "LB", d, at(2208), j) || !list_real(e, "VARY", i, "UB", d, at(2209), j) ||
        !list_real(e, "VARY", i, "STEP", d == Dim::Temperature ? Dim::DeltaT : d, at(2210), j) ||
        !list_word(e, "VARY", i, "STAGE", at(2211), j) || !list_word(e, "VARY", i, "STAGE1", at(2213), j) ||
        !list_word(e, "VARY", i, "STAGE2", at(2214), j) || !list_word(e, "VARY", i, "PA", at(2216), j) ||
        !comp_list(e, "COMPS", path, at(2215), j))
      return false;
    if (auto* n = e.get("STREAM")) {
      std::string id;
      if (!stream_id(n, path + ".STREAM", id)) return false;
      // The list holds the column's entry number for the stream, not its name. Zero means not
      // found, which is why it can't be stored as a valid entry.
      const Int s = stream_entry(id, inlets, products);
      if (s == 0) return fail(path + ".STREAM", "stream " + id + " is neither a feed nor a product of the column");
      b.intv[at(2212) + j - 2] = s;
    }
    if (auto* n = e.get("ACTIVE")) {
      Int v = 0;
      if (!keyword(*n, path + ".ACTIVE", *row("COLUMN.VARY[].ACTIVE"), v)) return false;
      // Only keyword code 1 means active; any other code the key table allows switches the
      // variable off.
      b.intv[at(2217) + j - 2] = v == 1 ? 1 : 0;
    }
  }
  return true;
}

bool Builder::ratio_basis(const toml::table& col, const std::vector<std::string>& inlets) {
  auto* specs = col.get_as<toml::table>("COL-SPECS");
  for (const char* key : {"DB:F-COMPS", "DB:F-FEEDS"}) {
    const toml::node* n = specs ? specs->get(key) : nullptr;
    if (!n) continue;
    const std::string path = std::string("COLUMN.COL-SPECS.") + key;
    // The sixth character tells the two keys apart: C in DB:F-COMPS, F in DB:F-FEEDS. A further
    // key in the loop would need another test.
    const bool comps = key[5] == 'C';
    auto* arr = n->as_array();
    if (!arr || arr->empty()) return fail(path, comps ? "expected a list of component names" : "expected a list of feed streams");
    const Int count = static_cast<Int>(arr->size());
    // Word 0 stands for no position word, so the returned position must be kept in at until it is
    // written below.
    const Int at = append_ilist(0, count, 0);
    for (size_t m = 0; m < arr->size(); ++m) {
      const std::string item = path + "[" + std::to_string(m + 1) + "]";
      auto name = (*arr)[m].value_exact<std::string>();
      if (!name) return fail(item, comps ? "expected a component name" : "expected a stream ID");
      const std::string id = upper(*name);
      Int v = 0;
      if (comps) {
        v = component_index(id);
        if (v == 0) return fail(item, "unknown component (not in COMPONENTS)");
      } else {
        // A heat inlet is among the inlets too, so membership alone is not enough for a material
        // feed.
        const bool fed = std::find(inlets.begin(), inlets.end(), id) != inlets.end();
        if (!fed || heat_inlet(id)) return fail(item, "not a material feed of the column (FEEDS)");
        // The empty product list is enough, as the ID is known to be an inlet. Material inlets are
        // numbered first, so heat inlets do not shift the result.
        v = stream_entry(id, inlets, {});
      }
      // Compares the resolved numbers with those already stored, so a component repeated in
      // another letter case is also caught.
      for (Int k = 0; k < static_cast<Int>(m); ++k)
        if (b.intv[at + k - 1] == v) return fail(item, "named twice");
      b.intv[at + static_cast<Int>(m) - 1] = v;
    }
    // Count and position are written only once every name has been resolved: words 211 and 212 for
    // components, 213 and 214 for feeds.
    b.intv[(comps ? 211 : 213) - 1] = count;
    b.intv[(comps ? 212 : 214) - 1] = at;
  }
  return true;
}

}  // namespace kdx::host::translation
