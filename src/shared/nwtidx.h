// Outlet index of the Newton systems.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// For outlet h: its system stage, kind, pseudo flag, partner stage, stage above, the positions
// of partner and stage above in the three incidence lists (flag, row start, entries) and its
// source stage. ds: the integer words the work-record offsets index.
void NWTIDX(Int h, const Int* flag1, const Int* row1, const Int* ent1, const Int* flag2, const Int* row2,
            const Int* ent2, const Int* flag3, const Int* row3, const Int* ent3, const Int* ds, IVec intv,
            Int& stage, Int& kind, Int& pseudo, Int& partner, Int& above, Int& pos1, Int& pos2, Int& pos3,
            Int& source);

}  // namespace kdx
