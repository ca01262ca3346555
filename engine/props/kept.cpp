// The property monitor's kept results (see kept.h).
#include "engine/props/kept.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace kdx::props::detail {

namespace {
// Every stage refit keeps a few lists of a component's worth: the indices are small positive
// numbers, so an item is an array by index (with the indices it holds, to clear only those);
// any other index goes to a map. An item the caller asks for again is found without a search.
struct Item {
  std::vector<double> value;
  std::vector<char> held;
  std::vector<Int> at;
  std::unordered_map<Int, double> other;
};
constexpr Int kDense = 1 << 16;

std::map<int, Item>& store() {
  static std::map<int, Item> s;
  return s;
}
int g_last = 0;
Item* g_item = nullptr;

Item& item_of(int item) {
  if (g_item && g_last == item) return *g_item;
  g_last = item;
  return *(g_item = &store()[item]);
}

const Item* find_item(int item) {
  auto it = store().find(item);
  return it == store().end() ? nullptr : &it->second;
}
}  // namespace

void keep_clear(int item) {
  Item& k = item_of(item);
  for (Int i : k.at) k.held[size_t(i)] = 0;
  k.at.clear();
  k.other.clear();
}

void keep(int item, Int index, double value) {
  Item& k = item_of(item);
  if (index < 0 || index >= kDense) {
    k.other[index] = value;
    return;
  }
  const size_t i = size_t(index);
  if (i >= k.value.size()) {
    k.value.resize(i + 1, 0.0);
    k.held.resize(i + 1, 0);
  }
  if (!k.held[i]) {
    k.held[i] = 1;
    k.at.push_back(index);
  }
  k.value[i] = value;
}

void keep_reset() {
  store().clear();
  g_item = nullptr;
}

namespace {
double kept_value(int item, Int index) {
  const Item* k = find_item(item);
  if (!k) return 0.0;
  if (index >= 0 && index < kDense) {
    const size_t i = size_t(index);
    return i < k->held.size() && k->held[i] ? k->value[i] : 0.0;
  }
  auto v = k->other.find(index);
  return v == k->other.end() ? 0.0 : v->second;
}
}  // namespace

}  // namespace kdx::props::detail

extern "C" kdx::Real DMS_GTPRPS(const kdx::Int* item, const kdx::Int* index) {
  if (!item || !index) return 0.0;
  return kdx::props::detail::kept_value(static_cast<int>(*item), *index);
}
