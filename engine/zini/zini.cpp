// The initialisation library's store: profiles and stream values in memory, delivered on
// request with the capacity check the callers rely on.
#include "engine/zini/zini.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace kdx::zini {

namespace {

// Keeps profiles, stream values and host entries in one in-process map and copies them out on
// request. The store functions fill the map under a key of mode, two identifier words and code,
// and a second store under the same key replaces the first. ZINI_GETPRP serves modes 1 and 2 only,
// while host_entry serves the modes above 2. save writes the whole map as text, and load replaces
// it.
struct Entry {
  Int per_node = 1, nodes = 0;
  std::vector<Real> values;
  std::vector<Int> components;
};

using Key = std::tuple<Int, Int, Int, Int>;  // mode, identifier words, code

struct Store {
  std::map<Key, Entry> entries;
  Int requests = 0;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

// Replacing the whole Store also sets the request count back to zero; load does the same, since it
// starts here.
void clear() { store() = Store{}; }

void store_profile(Int id1, Int id2, Int code, Int per_node, Int nodes, const std::vector<Real>& values,
                   const std::vector<Int>& components) {
  Entry e{per_node, nodes, values, components};
  // Pads with zeros or cuts so that the length is per_node x nodes: 3 values on 4 nodes make 12,
  // and a list of 10 gains two zeros. ZINI_GETPRP copies by that product and load rejects a line
  // that breaks it.
  e.values.resize(static_cast<size_t>(per_node * nodes), 0.0);
  store().entries[Key{1, id1, id2, code}] = std::move(e);
}

void store_value(Int id1, Int id2, Int code, Real value) {
  store().entries[Key{2, id1, id2, code}] = Entry{1, 1, {value}, {}};
}

void store_values(Int id1, Int id2, Int code, const std::vector<Real>& values) {
  const Int n = static_cast<Int>(values.size());
  store().entries[Key{2, id1, id2, code}] = Entry{n, 1, values, {}};
}

void store_host_entry(Int mode, Int id1, Int id2, Int code, Int per_node, Int nodes, const std::vector<Real>& values) {
  // Modes 1 and 2 are ignored without notice, so a host entry cannot overwrite a profile or stream
  // value.
  if (mode <= 2) return;
  Entry e{per_node, nodes, values, {}};
  e.values.resize(static_cast<size_t>(per_node * nodes), 0.0);
  store().entries[Key{mode, id1, id2, code}] = std::move(e);
}

// The pointer refers into the map: storing under other keys leaves it valid, clear or load ends
// it. On null, per_node and nodes are left untouched.
const std::vector<Real>* host_entry(Int mode, Int id1, Int id2, Int code, Int* per_node, Int* nodes) {
  const auto it = store().entries.find(Key{mode, id1, id2, code});
  if (mode <= 2 || it == store().entries.end()) return nullptr;
  if (per_node) *per_node = it->second.per_node;
  if (nodes) *nodes = it->second.nodes;
  return &it->second.values;
}

// Keys are unique and sorted, so each block appears once, in order of its identifier words.
std::vector<std::pair<Int, Int>> profile_owners() {
  std::vector<std::pair<Int, Int>> owners;
  for (const auto& [k, e] : store().entries)
    if (std::get<0>(k) == 1 && std::get<3>(k) == 2) owners.emplace_back(std::get<1>(k), std::get<2>(k));
  return owners;
}

bool profile_shape(Int id1, Int id2, Int code, Int& per_node, Int& nodes) {
  const auto it = store().entries.find(Key{1, id1, id2, code});
  if (it == store().entries.end()) return false;
  per_node = it->second.per_node, nodes = it->second.nodes;
  return true;
}

Int requests() { return store().requests; }

// Header line, then per entry: mode id1 id2 code per_node nodes ncomponents, the components, the
// values.
constexpr const char* kStoreHeader = "KOLDRAX STORED PROFILES 1";

bool save(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f << kStoreHeader << "\n";
  char buf[32];
  for (const auto& [k, e] : store().entries) {
    f << std::get<0>(k) << ' ' << std::get<1>(k) << ' ' << std::get<2>(k) << ' ' << std::get<3>(k) << ' ' << e.per_node
      << ' ' << e.nodes << ' ' << e.components.size();
    for (Int c : e.components) f << ' ' << c;
    // The value count follows the components: three temperatures of block 5 6 give the line "1 5 6
    // 2 1 3 0 3 350 360 370".
    f << ' ' << e.values.size();
    for (Real v : e.values) {
      std::snprintf(buf, sizeof buf, "%.17g", v);
      f << ' ' << buf;
    }
    f << "\n";
  }
  // The flush brings out a failed write that buffering would otherwise hide from the result.
  return static_cast<bool>(f.flush());
}

bool load(const std::string& path) {
  clear();
  std::ifstream f(path, std::ios::binary);
  std::string line;
  if (!f || !std::getline(f, line) || line != kStoreHeader) return false;
  // Lines gather here first, so a bad line halfway through leaves the store empty and not half
  // filled.
  std::map<Key, Entry> read;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    std::istringstream in(line);
    Int mode = 0, id1 = 0, id2 = 0, code = 0;
    size_t nc = 0, nv = 0;
    Entry e;
    if (!(in >> mode >> id1 >> id2 >> code >> e.per_node >> e.nodes >> nc)) return false;
    e.components.resize(nc);
    for (Int& c : e.components)
      if (!(in >> c)) return false;
    if (!(in >> nv) || nv != static_cast<size_t>(e.per_node * e.nodes)) return false;
    e.values.resize(nv);
    for (Real& v : e.values)
      if (!(in >> v)) return false;
    read[Key{mode, id1, id2, code}] = std::move(e);
  }
  store().entries = std::move(read);
  return true;
}

}  // namespace kdx::zini

extern "C" void ZINI_GETPRP(const kdx::Int* mode, const kdx::Int* id1, const kdx::Int* id2, const kdx::Int* code,
                            const kdx::Int* capacity, kdx::Int* iarea, kdx::Real* rarea, kdx::Int* r1,
                            kdx::Int* r2, kdx::Int* r3, kdx::Int* status) {
  // Counted before the checks, so refused requests count too.
  ++kdx::zini::store().requests;
  *r1 = *r2 = *r3 = 0;
  // The host's own entries are no profile or stream value of the library.
  if (*mode != 1 && *mode != 2) {
    *status = -6;
    return;
  }
  const auto it = kdx::zini::store().entries.find(kdx::zini::Key{*mode, *id1, *id2, *code});
  if (it == kdx::zini::store().entries.end()) {
    *status = -6;
    return;
  }
  const kdx::zini::Entry& e = it->second;
  *r2 = e.per_node;
  *r3 = e.nodes;
  const kdx::Int words = e.per_node * e.nodes;
  // r2 and r3 are already set, so a caller can ask with capacity 0 and size its area from them: 5
  // values on 10 nodes need 50 words.
  if (*capacity < words || rarea == nullptr) {
    *status = -3;
    return;
  }
  for (kdx::Int k = 0; k < words; ++k) rarea[k] = e.values[static_cast<size_t>(k)];
  // The capacity covers rarea only; iarea must have room for the whole stored component list.
  if (iarea != nullptr)
    for (size_t k = 0; k < e.components.size(); ++k) iarea[k] = e.components[k];
  *r1 = words;
  *status = 0;
}
