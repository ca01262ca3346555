// UPP_UPPNPT: the dimensions of a table of property sets.
//   In: the number of sets and their pointer words. Out: the number of value columns (every
//   property of every set) and the four counts UPP_UPACKI reads back. Status: none; a pointer
//   word that names no set adds no column. Kept state: none.
#include "engine/upp/upp.h"

using kdx::Int;

extern "C" void UPP_UPPNPT(const Int* n, const Int* sets, Int* ncol, Int* c1, Int* c2, Int* c3, Int* c4) {
  Int total = 0;
  for (Int k = 0; k < *n; ++k) total += static_cast<Int>(kdx::upp::entries_of(sets[k]).size());
  *ncol = total;
  *c1 = *n;
  *c2 = total;
  *c3 = 0;
  *c4 = 0;
}
