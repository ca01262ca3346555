// Reaction terms of the two-phase Newton system's stage balances.
#pragma once
#include "core/types.h"

namespace kdx {

// Conversion reactions of stage j: the stage's component inflow (its combined feed, the liquid
// from above, the vapour from below, the free-water reflux on stage 2) goes into words 1..NC of
// the work vector, and the reaction library's conversion routine adds the stage's conversion
// production into g3 (with mode 2 its derivatives into dg3dn and dg3dt). No status.
void RDCONV(const Int& j, const Int& nconv, const Real* t, const Real* v, const Real* l, const Int* complist,
            const Real* ff, const Int* nofeed, const Real* nu, const Int* key, const Int* flag, const Real* coef,
            const Real* fixed, Real* extent, Real* conv, Real* g3, Real* dg3dn, Real* dg3dt, Real* g1, Real* g2,
            Real* work, const Int& setword, const Real& step, const Int& mode);

}  // namespace kdx
