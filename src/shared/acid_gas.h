// The acid-gas work areas and stage bookkeeping used while H2S and CO2 stage efficiencies are
// computed from rating data.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// True while the acid-gas integer work area is allocated.
bool GETFLG();
// The acid-gas integer work area: mode 1 (re)allocates 2 x stage entries, a negative mode frees
// it; every mode that is not negative returns the offsets of its two halves.
void AGWORK(Int mode, Int& first, Int& second);

// Acid-gas stage bookkeeping: rated stages and their sections (a, b: two halves of n6 words),
// and the two acid-gas components' stage values kept between runs.
void AGSTGI(Int nstg, Int n6, bool cap, IVec intv, RVec realv, Int* a, Int* b);
void AGSAVE(Int mode, Int nstg, Int ncomp, const Int* list, Real* x, IVec intv);

}  // namespace kdx
