// The stage component balances for fixed K-values and total flows, solved a component at a time
// as a tridiagonal system: the Newton driver's and the initial profiles' common step.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Tridiagonal component balance in the vapour flows (Newton driver, initial profiles).
void CLTRID(const Int& nstg, const Int& ncomp, const Int& ldf, RMat f, IVec ids, RMat k, RVec lt, RVec vt,
            IVec lcode, RVec uw, RVec rl, IVec vcode, RVec ww, RVec rv, RMat l, RMat v, RMat x, RMat y,
            RMat e, RMat e2, RVec work);

}  // namespace kdx
