// Input-table printer of the distillation utility library: a stage-by-component table of the
// block's input (composition estimates, component efficiencies) in the report's input echo.
#pragma once
#include "core/types.h"

extern "C" {
// Prints `count` entries of an input list: entry k at the stage stages[k-1] (limited to the
// column's stage count, INTV word 1) with its row of NCOMP values (values[(k-1)*NCOMP + c - 1]
// for component c); the NCL columns are the components idxcl[0..NCL-1]. Table kinds: 1 X-EST,
// 2 Y-EST, 3 X1-EST, 4 X2-EST, 5 and 7 COMP-EFF (7 Murphree), 8 and 9 L1-COMP-EFF, 10 and 11
// L2-COMP-EFF (9 and 11 Murphree). An unknown kind prints nothing.
void DU_PPRNT1(const kdx::Int* ncl, const kdx::Int* ncomp, const kdx::Int* count, const kdx::Int* stages,
               const kdx::Real* values, const kdx::Int* idxcl, const kdx::Int* kind, const kdx::Int* intv);
}
