// The run driver's calls of the initial-profile and chemistry routines: each gathers the
// routine's argument list from the block's input vectors, the work records and the work areas.
#pragma once
#include "core/types.h"
#include "src/driver/run.h"

namespace kdx {

// Restart from stored profiles; writes the restart and fresh-start flags.
void call_prfrst(Run& r);
// Per-component profiles of `rows` nodes (or, with ends, the four one-row end lists of UU_KDXC17)
// between the column's list and the simulation's: mode 1 scatters, 0 gathers.
void call_rdprem(Run& r, Int rows, Int mode, bool ends);
// The solids block of `rows` nodes: mode 1 expands, 0 packs.
void call_rdwsiz(Run& r, Int rows, Int mode);
// Stored stage profiles onto the current layout; `count` is the stage-correspondence count.
void call_vtkolf(Run& r, Int count);
// Pumparound set-up without estimates; mode -1 writes the duties, 0 does not.
void call_rdpasu(Run& r, Int mode);
// The column's stream lists.
void call_rdstrd(Run& r);
// Chemistry and reaction set-up with the chemistry-link counts of the prologue.
void call_rxinit(Run& r);
// Specification state of the two-phase Newton system.
void call_rdbsst(Run& r);

}  // namespace kdx
