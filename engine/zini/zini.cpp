// The initialisation library's store: profiles and stream values in memory, delivered on
// request with the capacity check the callers rely on.
#include "engine/zini/zini.h"

#include <map>
#include <tuple>

namespace kdx::zini {

namespace {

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

void clear() { store() = Store{}; }

void store_profile(Int id1, Int id2, Int code, Int per_node, Int nodes, const std::vector<Real>& values,
                   const std::vector<Int>& components) {
  Entry e{per_node, nodes, values, components};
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

Int requests() { return store().requests; }

}  // namespace kdx::zini

extern "C" void ZINI_GETPRP(const kdx::Int* mode, const kdx::Int* id1, const kdx::Int* id2, const kdx::Int* code,
                            const kdx::Int* capacity, kdx::Int* iarea, kdx::Real* rarea, kdx::Int* r1,
                            kdx::Int* r2, kdx::Int* r3, kdx::Int* status) {
  using namespace kdx::zini;
  ++store().requests;
  *r1 = *r2 = *r3 = 0;
  const auto it = store().entries.find(Key{*mode, *id1, *id2, *code});
  if (it == store().entries.end()) {
    *status = -6;
    return;
  }
  const Entry& e = it->second;
  *r2 = e.per_node;
  *r3 = e.nodes;
  const kdx::Int words = e.per_node * e.nodes;
  if (*capacity < words || rarea == nullptr) {
    *status = -3;
    return;
  }
  for (kdx::Int k = 0; k < words; ++k) rarea[k] = e.values[static_cast<size_t>(k)];
  if (iarea != nullptr)
    for (size_t k = 0; k < e.components.size(); ++k) iarea[k] = e.components[k];
  *r1 = words;
  *status = 0;
}
