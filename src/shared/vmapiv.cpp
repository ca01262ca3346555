// Remaps of integer vectors and real stage matrices between the column's component list (short
// layout) and a longer component order. The map is ascending, so compressing front to back and
// expanding back to front never reads a word already overwritten.
#include "src/shared/vectors.h"

namespace kdx {

namespace {

template <class T>
void remap(Int m, Int n1, Int n2, const Int* idx, Int* iwork, T* v, bool expand) {
  if (n1 == n2 || n1 == 0) return;
  if (!expand) {
    for (Int c = 0; c < m; ++c)
      for (Int i = 0; i < n1; ++i) v[c * n1 + i] = v[c * n2 + idx[i] - 1];
    return;
  }
  for (Int j = 0; j < n2; ++j) iwork[j] = 0;
  for (Int k = 0; k < n1; ++k) iwork[idx[k] - 1] = k + 1;
  for (Int c = m - 1; c >= 0; --c)
    for (Int j = n2 - 1; j >= 0; --j) v[c * n2 + j] = iwork[j] != 0 ? v[c * n1 + iwork[j] - 1] : T(0);
}

}  // namespace

void VMAPIV(Int n1, Int n2, const Int* idx, Int* iwork, Int* iv, Int mode) {
  remap(1, n1, n2, idx, iwork, iv, mode == 1);
}

void MAPRVC(Int m, Int n1, Int n2, const Int* idx, Int* iwork, Real* rv, Int mode) {
  remap(m, n1, n2, idx, iwork, rv, mode != 0);
}

}  // namespace kdx
