// Composition estimates of the block's input spread over the stages (distillation utility
// library).
#pragma once
#include "core/types.h"

extern "C" {
// Fills profile (ncl x nstg, column-list position fastest) from count estimates: entry k names
// stage stages(k) and gives, for every simulation component c, its mole fraction
// values((k-1)*ncomp + c). A component the entry leaves missing (or negative) counts 0, and each
// entry is normalised over the column list to unit sum; an entry with nothing on the column list,
// a stage outside 1..nstg, is passed over, and a stage named twice keeps its last entry. Between
// two given stages every fraction is linear in the stage number, above the first and below the
// last it is flat, so every stage sums to one. Without a usable entry the profile is left as it
// was. word is the input word the caller hands on with the lists; it is not read.
void DU_INITMF(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* ncomp, const kdx::Int* idxcl,
               const kdx::Int* count, const kdx::Int* stages, const kdx::Int* word, const kdx::Real* values,
               kdx::Real* profile);
}
