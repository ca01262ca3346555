// AGTEST: whether the acid-gas profile dump is asked for (INTV word 948 from 0 to 100).
// In: INTV. Out: the answer. Status: none. Kept state: none.
#include "src/shared/acid_gas_rating.h"

namespace kdx {

bool AGTEST(const Int* intv) {
  const Int w = intv[948 - 1];
  return w >= 0 && w <= 100;
}

}  // namespace kdx
