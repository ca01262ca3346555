// DU_MFPROF and DU_RFPROF: the unset stages of a temperature or composition profile filled from
// the nearest set stages above and below.
#include <vector>

#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

namespace {

// Fills the unset stages of a profile of `width` values a stage; `set(j)` tells a set stage.
template <class IsSet>
void fill(Int n, Int width, Real* v, bool linear, IsSet set) {
  std::vector<Int> known;
  for (Int j = 0; j < n; ++j)
    if (set(j)) known.push_back(j);
  if (known.empty()) return;
  size_t k = 0;
  for (Int j = 0; j < n; ++j) {
    if (set(j)) continue;
    while (k + 1 < known.size() && known[k + 1] < j) ++k;
    const Int a = known[k] < j ? known[k] : -1;
    const Int b = known[k] > j ? known[k] : (k + 1 < known.size() ? known[k + 1] : -1);
    for (Int i = 0; i < width; ++i) {
      Real& out = v[j * width + i];
      if (a < 0) out = v[b * width + i];
      else if (b < 0) out = v[a * width + i];
      else if (linear) out = v[a * width + i] + (v[b * width + i] - v[a * width + i]) * Real(j - a) / Real(b - a);
      else out = (j - a <= b - j) ? v[a * width + i] : v[b * width + i];
    }
  }
}

}  // namespace

extern "C" void DU_MFPROF(const Int* option, const Int* n, Real* t, const Real* missing) {
  if (n == nullptr || *n <= 0 || t == nullptr || missing == nullptr) return;
  const Real m = *missing;
  // Decided once, before any entry is filled.
  std::vector<char> set(static_cast<size_t>(*n));
  for (Int j = 0; j < *n; ++j) set[size_t(j)] = t[j] < m;
  fill(*n, 1, t, option != nullptr && *option == 1, [&](Int j) { return set[size_t(j)] != 0; });
}

extern "C" void DU_RFPROF(const Int* nc, const Int* n, Real* x, const Real* missing) {
  if (nc == nullptr || n == nullptr || *nc <= 0 || *n <= 0 || x == nullptr || missing == nullptr) return;
  const Real m = *missing;
  std::vector<char> set(static_cast<size_t>(*n));
  for (Int j = 0; j < *n; ++j) set[size_t(j)] = x[j * *nc] < m;
  fill(*n, *nc, x, true, [&](Int j) { return set[size_t(j)] != 0; });
}
