// The block's liquid-liquid K-value input, read once into the tables that the set-up, the
// three-phase drivers and the report share.
#pragma once
#include "core/types.h"

namespace kdx {

// The block's liquid-liquid K-value input into the tables the stage properties read: KLLCOD (one
// code per column item: 0 rigorous, -1 rigorous with different methods for the two liquids, -2
// user routine, k the accepted set k), KLLBAS and KLLIDS per accepted set, KLLCOF (4 N a set);
// KDXR_KDXKLL 1-5. Null identifier or scratch lists are replaced by local ones. No status; a set
// short of a coefficient is dropped with messages 1001-1003.
void KLLRF(Int* intv, Real* realv, Int* propopts, const Int* complist, Int* kllcod, Int* kllbas, Real* kllcof,
           Int* kllids, Int* scratch);

}  // namespace kdx
