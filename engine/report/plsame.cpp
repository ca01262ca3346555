// ZREP_PLSAME: the plots of a property table's columns.
#include "engine/report/plsame.h"

#include <vector>

#include "engine/upp/upp.h"

extern "C" void ZREP_PLSAME(const kdx::Int* n, const kdx::Int* sets, const kdx::Int*, const kdx::Int* ncol,
                            kdx::Int* plot_of, kdx::Int* curve_of, kdx::Int* count) {
  const kdx::Int m = *ncol;
  if (m <= 0) return;
  // The key of each column's scale: its quantity code, or for a number the property itself.
  std::vector<kdx::Int> key;
  for (kdx::Int s = 0; s < *n; ++s)
    for (const kdx::upp::Entry& e : kdx::upp::entries_of(sets[s])) {
      const kdx::Int q = kdx::upp::quantity_code(e.property);
      key.push_back(q != 0 ? q : -1000 - e.property);
    }
  std::vector<kdx::Int> first;  // the key of each plot
  for (kdx::Int j = 0; j < m; ++j) count[j] = 0;
  for (kdx::Int j = 0; j < m; ++j) {
    kdx::Int k = 0;
    if (j < static_cast<kdx::Int>(key.size()))
      while (k < static_cast<kdx::Int>(first.size()) && first[static_cast<size_t>(k)] != key[static_cast<size_t>(j)]) ++k;
    else
      k = static_cast<kdx::Int>(first.size());
    if (k == static_cast<kdx::Int>(first.size())) first.push_back(j < static_cast<kdx::Int>(key.size()) ? key[static_cast<size_t>(j)] : 0);
    plot_of[j] = k + 1;
    curve_of[j] = ++count[k];
  }
}
