// Equation-oriented input check of a column block, and the engine exports built on it.
#pragma once
#include "core/types.h"
#include "src/koldrax.h"

namespace kdx {

// Screens the block's input for what the equation-oriented formulation cannot take. scope 1:
// the full check of the framework's export; 0: the run driver's run-time check. status is 0 or
// the code of the last failing check; a negative status marks word 26 of BLKCTL.
void RDEOCK(const Int* blkptr, Int* blkctl, Int* intv, Real* realv, Int* propopt, Int* inlets, Int* outlets,
            Int& status, Int scope);

}  // namespace kdx
