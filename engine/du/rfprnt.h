// Composition profile table of the distillation utility library: one table of stage rows by
// column components, as the profile writer prints its compositions.
#pragma once
#include "core/types.h"

extern "C" {
// Writes n rows of `a` (ld rows of ncl values each laid out row after row, component fastest;
// the first n printed) under the title, four packed words (trailing blanks dropped), five
// components to a block headed by their IDs. Row k is printed as stage stages[k], or as
// NSTG + 1 - stages[k] when the direction is -1 (NSTG: word 2 of TPSR_RD3X1). The ninth and tenth
// arguments (a constant 1 and the report-width flag) are not read: one layout fits both widths.
void DU_RFPRNT(const kdx::Int* n, const kdx::Int* ncl, const kdx::Int* ld, const kdx::Real* a, const kdx::Word* title,
               const kdx::Int* idx, const kdx::Int* direction, const kdx::Int* stages, const kdx::Int* one,
               const kdx::Word* width);
}
