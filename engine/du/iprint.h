// Distillation utility library: the integer-vector and square-matrix prints to the history file
// beside the profile prints of column.h, and the component ideal-gas enthalpies the sum-rates
// energy residuals take.
#pragma once
#include "core/types.h"

extern "C" {

// An integer vector of n entries with its label code under the routine name (two packed words),
// one entry to a line after its position, as DU_VPRINT prints a stage vector.
void DU_IPRINT(const kdx::Word* name, const kdx::Int* v, const kdx::Int* n, const kdx::Int* code);

// A square matrix of order n (column-major) under the routine name: one column to a line group,
// its number first, six entries to a line.
void DU_ASFPRT(const kdx::Word* name, const kdx::Real* a, const kdx::Int* n);

// Ideal-gas enthalpies h (J/kmol, n values) of the n listed components at t, through the
// property library with the control words kw1 and kw2 (the property level and option words).
// work (2n reals of scratch) and flag are accepted and not needed by this engine.
void DU_IDLGMF(const kdx::Real* t, const kdx::Int* n, const kdx::Int* idx, const kdx::Int* kw1,
               const kdx::Int* kw2, kdx::Real* work, const kdx::Int* flag, kdx::Real* h);
}
