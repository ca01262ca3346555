// UU_NEXTNZ, UU_VNEXTNZ: append Jacobian nonzeros, one position or a run of columns of one row,
// at the end of the caller's row and column lists.
//
// In:     NNZ, the current row number, the column (or first column and count).
// Out:    IROW, JCOL at NNZ + 1 onwards; NNZ advanced.
// Status: none: the caller owns the lists' length and checks its counts.
// Kept:   none.
#include "engine/uu/nextnz.h"

extern "C" {

void UU_NEXTNZ(kdx::Int* nnz, kdx::Int* irow, kdx::Int* jcol, const kdx::Int* row, const kdx::Int* col) {
  const kdx::Int k = ++*nnz;
  irow[k - 1] = *row, jcol[k - 1] = *col;
}

void UU_VNEXTNZ(kdx::Int* nnz, kdx::Int* irow, kdx::Int* jcol, const kdx::Int* row, const kdx::Int* first,
                const kdx::Int* n) {
  for (kdx::Int c = 0; c < *n; ++c) {
    const kdx::Int k = ++*nnz;
    irow[k - 1] = *row, jcol[k - 1] = *first + c;
  }
}

}  // extern "C"
