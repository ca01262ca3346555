// Stage feed totals of the column drivers.
#pragma once
#include "core/record.h"
#include "core/views.h"

namespace kdx {

// Per-stage feed flow FT, feed enthalpy flow HT and component feed rows CF from the column's
// feeds after their split (25 arguments); nothing is done while word 13 of KDXR_RDREA8 is clear.
void FEDSUM(IVec opt, IVec ids, IVec s3, IVec s4, IVec excl, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf,
            RVec xf, RVec yf, RVec hl, RVec hv, RVec h, IVec flash, RVec ft, RVec cf, RVec ht, Word* ibase,
            const Int& nc, RVec fb, RVec v24, IVec sid);

}  // namespace kdx
