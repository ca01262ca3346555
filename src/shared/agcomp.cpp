// AGCOMP: where an acid-gas component stands in the column's component list.
// In: the formula, the component list and its length. Out: the position, 0 when absent.
// Status: none. Kept state: none.
#include "engine/dms/components.h"
#include "src/shared/acid_gas_rating.h"

namespace kdx {

Int AGCOMP(const char* formula, const Int* idx, Int nc) {
  const Int three = 3, one = 1;
  const Int id = DMS_KFORMC(formula, &three);
  if (id < 1) return 0;
  return DMS_KIDVEC(&id, idx, &one, &one, &one, &one, &nc);
}

}  // namespace kdx
