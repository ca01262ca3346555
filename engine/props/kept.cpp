// The property monitor's kept results (see kept.h).
#include "engine/props/kept.h"

#include <map>
#include <unordered_map>

namespace kdx::props::detail {

namespace {
std::map<int, std::unordered_map<Int, double>>& store() {
  static std::map<int, std::unordered_map<Int, double>> s;
  return s;
}
}  // namespace

void keep_clear(int item) { store()[item].clear(); }
void keep(int item, Int index, double value) { store()[item][index] = value; }
void keep_reset() { store().clear(); }

}  // namespace kdx::props::detail

extern "C" kdx::Real DMS_GTPRPS(const kdx::Int* item, const kdx::Int* index) {
  if (!item || !index) return 0.0;
  auto& s = kdx::props::detail::store();
  auto it = s.find(static_cast<int>(*item));
  if (it == s.end()) return 0.0;
  auto v = it->second.find(*index);
  return v == it->second.end() ? 0.0 : v->second;
}
