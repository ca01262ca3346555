// Nonzero registration of the pattern services: one position, or a run of consecutive columns in
// one row, appended at the end of the two parallel lists IROW and JCOL (1-based, 8-byte words).
// All arguments by reference; no capacity is passed, so the caller keeps the lists long enough.
#pragma once
#include "core/types.h"

extern "C" {
// NNZ grows by one; IROW(NNZ) = row, JCOL(NNZ) = column.
void UU_NEXTNZ(kdx::Int* nnz, kdx::Int* irow, kdx::Int* jcol, const kdx::Int* row, const kdx::Int* col);
// (row, first), (row, first + 1), ..., (row, first + n - 1) in that order; NNZ grows by n. A count
// below one adds nothing.
void UU_VNEXTNZ(kdx::Int* nnz, kdx::Int* irow, kdx::Int* jcol, const kdx::Int* row, const kdx::Int* first,
                const kdx::Int* n);
}
