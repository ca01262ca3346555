// DU_CORDER: the components ordered by decreasing key (a stable order), so that a cut walks
// them from the largest key down.
// Inputs: n, the keys. Output: order, positions 1..n. Status: none. Kept state: none.
#include <algorithm>
#include <numeric>

#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_CORDER(const Int* n, const Real* keys, Int* order, Int*) {
  const Int nn = *n;
  if (nn <= 0) return;
  std::iota(order, order + nn, Int{1});
  std::stable_sort(order, order + nn, [keys](Int a, Int b) { return keys[a - 1] > keys[b - 1]; });
}
