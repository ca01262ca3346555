// Chemistry location: true-species amounts of a stream vector and the chemistry's location word.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// vec: NCOMP amounts and the total; opt: the six-word property-option set; mode 0 clears P,
// 1 takes the location word out into P, 2 puts P back.
void CHMLOC(Real* vec, const Int* opt, Int mode, Int& p);

// Replaces the amount of each salt by the amounts of its species: comps(i) the component of salt
// i, coefs NCOMP coefficients per salt, salt after salt. vec holds NCOMP amounts and the total.
void chmloc_dissociate(RVec vec, Int nsalt, IVec comps, RVec coefs, Int ncomp);

}  // namespace kdx
