// UU_RIDSRT: sorts a list of integer keys and carries a real beside each key, ascending for kind 1
// and descending otherwise; keys that compare equal keep their order.
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/uu/uu.h"

extern "C" void UU_RIDSRT(const kdx::Int* kind, const kdx::Int* n, kdx::Int* keys, kdx::Real* values) {
  if (*n < 2) return;
  const size_t m = static_cast<size_t>(*n);
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), size_t{0});
  const bool up = *kind == 1;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return up ? keys[a] < keys[b] : keys[a] > keys[b]; });
  std::vector<kdx::Int> k(m);
  std::vector<kdx::Real> v(m);
  for (size_t i = 0; i < m; ++i) k[i] = keys[order[i]], v[i] = values[order[i]];
  std::copy(k.begin(), k.end(), keys);
  std::copy(v.begin(), v.end(), values);
}
