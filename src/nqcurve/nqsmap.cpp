// NQSMAP: the stage map from the saved base column's extended entries onto a new stage count.
//
// In:     the old stage count and extended count, the new stage count, the feeds' stages and
//         second (vapour-feed) stages.
// Out:    map(s) over the old extended entries: the new entry that old entry s becomes.
// Status: none; the map is always defined.
// Kept:   none.
#include <algorithm>

#include "src/nqcurve/nqcurve.h"

namespace kdx {

void NQSMAP(Int nold, Int neold, Int nnew, Int nfeed, IVec fstage, IVec fstage2, IVec map) {
  // Step 1: an unchanged count keeps every entry.
  if (nold == nnew) {
    for (Int i = 1; i <= neold; ++i) map(i) = i;
    return;
  }
  // Step 2: the ends stay the ends.
  map(1) = 1;
  map(nold) = nnew;
  // Step 3: the interior proportionally, never backwards, and a feed split over two adjacent
  // stages kept on two adjacent new stages while the column has room for them.
  Int forced = 0;
  if (nold > 2) {
    for (Int k = 2; k <= nold - 1; ++k) {
      if (forced > 0) {
        map(k) = forced;
      } else {
        const Real prop = static_cast<Real>(k - 1) * static_cast<Real>(nnew - 2) / static_cast<Real>(nold - 2) + 1.5;
        map(k) = static_cast<Int>(std::min(static_cast<Real>(nnew - 1), std::max(2.0, prop)));
      }
      forced = 0;
      map(k) = std::max(map(k), map(k - 1));
      for (Int f = 1; f <= nfeed; ++f) {
        if (fstage2(f) == k && fstage(f) == k + 1) {
          if (map(k) + 1 < nnew && k + 1 < nold) forced = map(k) + 1;
          break;
        }
      }
    }
  }
  // Step 4: decanters and the further entries keep their order behind the last stage.
  for (Int i = nold + 1; i <= neold; ++i) map(i) = nnew + (i - nold);
}

}  // namespace kdx
