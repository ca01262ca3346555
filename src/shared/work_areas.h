// Data-store work areas kept between calls: self-describing areas by handle and the split work area.
#pragma once
#include "core/types.h"

namespace kdx {

// Keeps a self-describing data-store area of n + 1 words (the last holds n + 1) by handle;
// changed is set true when the area was created, resized or lost its length word.
void WKLENI(Int n, Int& handle, Int& loc, Int& changed);
void WKLENR(Int n, Int& handle, Int& loc, Int& changed);

// ---- Split work area ------------------------------------------------------------------------

void SPLRST(Int k);
void SPLALC(Int n);
// iplex: the integer words that the reaction-set offsets of KDXR_RDREAC index.
void SPLUSE(const Int* iplex, Int r, Int n, const Real* x);
void SPLFRE();

}  // namespace kdx
