// Pseudo-product streams and the stage reaction quantities.
#pragma once
#include "core/types.h"

namespace kdx {

// Mode 1 gathers the packed reaction vector a from the full layout b; mode 0 scatters a into b.
void DRVAX2(Int mode, Real* a, Real* b, const Int* iplex);
// The stages' equilibrium extents between the solve's packed vector (KDXR_RDREAC word 29) and
// the block's stored full layout (the REALV section at KDXR_RDINDX word 28, lrealv words long),
// by DRVAX2's mode: 1 a restart takes the stored ones, 0 a solve stores its own. Nothing without
// equilibrium reactions on the stages, or when the section is absent or too short for them.
void stage_extents(Int mode, Real* realv, Int lrealv, const Int* iwork, Real* rwork);
// Fills sv (the stream layout, NCOMP + 9 words) for pseudo-stream id from its equilibrium point,
// flows times factor; status 0 when filled, 1 when nothing was (sv then untouched).
void PSDSTR(Int id, Real factor, Real* sv, Int& status);

}  // namespace kdx
