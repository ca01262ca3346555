// Stage ranges of the rate-based input check: the overlap rule (VTOVLP) and the two range lists
// gathered while the rating sections are walked (VTRNGI: ranges that update the pressure profile;
// VTRNGC: rate-based ranges with their section number, kind and base stage).
//
// In:     a range [a, b], the list with its count and its capacity nmax.
// Out:    the range appended when a <= b, the list has room and no listed range overlaps it.
// Status: none; no message.
// Kept:   none.
#include <algorithm>

#include "src/entries/entries.h"

namespace kdx {

bool VTOVLP(const Int* a1, const Int* b1, const Int* a2, const Int* b2, const Int* merge, Int* lo, Int* hi) {
  const bool overlap = *a1 <= *b2 && *a2 <= *b1;
  *lo = *merge != 0 ? std::min(*a1, *a2) : 0;
  *hi = *merge != 0 ? std::max(*b1, *b2) : 0;
  return overlap;
}

namespace {
// Whether [a, b] may join the list: ordered, room left, and overlapping none of its ranges.
bool fits(Int a, Int b, Int n, const Int* lo, const Int* hi, Int nmax) {
  if (a > b || n >= nmax) return false;
  const Int no = 0;
  Int l = 0, h = 0;
  for (Int k = 0; k < n; ++k)
    if (VTOVLP(&a, &b, &lo[k], &hi[k], &no, &l, &h)) return false;
  return true;
}
}  // namespace

void VTRNGI(const Int* a, const Int* b, Int* n, Int* lo, Int* hi, const Int* nmax) {
  if (!fits(*a, *b, *n, lo, hi, *nmax)) return;
  lo[*n] = *a;
  hi[*n] = *b;
  ++*n;
}

void VTRNGC(const Int* a, const Int* b, Int* n, Int* lo, Int* hi, const Int* nmax, const Int* id, Int* ids,
            const Int* kind, Int* kinds, const Int* base, Int* bases) {
  if (!fits(*a, *b, *n, lo, hi, *nmax)) return;
  lo[*n] = *a;
  hi[*n] = *b;
  ids[*n] = *id;
  kinds[*n] = *kind;
  bases[*n] = *base;
  ++*n;
}

}  // namespace kdx
