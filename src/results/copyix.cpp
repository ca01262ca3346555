// COPYIX: spreads four stage-by-item matrices over a subset of items into four matrices over
// the full item list through an index map (rows one after another).
// Inputs: n rows, b items a destination row, m items a source row, the map (m positions in a
// destination row), four sources. Outputs: four destinations; only the first is cleared first.
// Status: none. Kept state: none.
#include "src/results/results.h"

namespace kdx {

void COPYIX(Int n, Int b, Int m, const Int* map, const Word* s1, const Word* s2, const Word* s3, const Word* s4,
            Word* d1, Word* d2, Word* d3, Word* d4) {
  if (n <= 0) return;
  if (b > 0)
    for (Int k = 0; k < n * b; ++k) d1[k].i = 0;
  const Word* src[4] = {s1, s2, s3, s4};
  Word* dst[4] = {d1, d2, d3, d4};
  for (Int i = 0; i < n; ++i)
    for (Int j = 0; j < m; ++j) {
      const Int p = map[j];
      // A map entry outside the destination row reaches no word of it.
      if (p < 1 || p > b) continue;
      for (int a = 0; a < 4; ++a) dst[a][i * b + p - 1] = src[a][i * m + j];
    }
}

}  // namespace kdx
