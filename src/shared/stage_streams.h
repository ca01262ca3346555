// Pseudo-product streams and the stage reaction quantities.
#pragma once
#include "core/types.h"

namespace kdx {

// Mode 1 gathers the packed reaction vector a from the full layout b; mode 0 scatters a into b.
void DRVAX2(Int mode, Real* a, Real* b, const Int* iplex);
// Fills sv (the stream layout, NCOMP + 9 words) for pseudo-stream id from its equilibrium point,
// flows times factor; status 0 when filled, 1 when nothing was (sv then untouched).
void PSDSTR(Int id, Real factor, Real* sv, Int& status);

}  // namespace kdx
