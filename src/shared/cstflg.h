// The key-component split of the lower-half products, which the inside-out loop and the
// manipulated variables' update both start from.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// split(i): 1 the lower half takes component i whole, 0 it shares it, -1 it takes none of it.
void CSTFLG(const Int& nstg, const Int& ncomp, RVec wl, RVec wv, RVec ftot, IVec order, IVec split);

}  // namespace kdx
