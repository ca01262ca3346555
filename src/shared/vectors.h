// Vector utilities: swapping, re-mapping between a column's component list and the long layout,
// packing by flags, compacting by identifiers, and a smoothed maximum.
#pragma once
#include "core/types.h"

namespace kdx {

void VSWAP(Int n, Word* a, Word* b);
// Remaps between the short layout (n1 rows, the column's list) and the long one (n2 rows) through
// the ascending map idx. VMAPIV: mode 1 expands, else compresses. MAPRVC (m columns): mode 0
// compresses, else expands. iwork holds n2 words.
void VMAPIV(Int n1, Int n2, const Int* idx, Int* iwork, Int* iv, Int mode);
void MAPRVC(Int m, Int n1, Int n2, const Int* idx, Int* iwork, Real* rv, Int mode);
// Mode 1 packs the entries of full whose flag is exactly 1 into packed; else unpacks them.
void VPACK(Int n, const Word* unused, Word* full, Word* packed, const Int* flags, Int mode);
void CMPCT1(Int n, const Int* ids, const Real* x, Int& nout, Int* idout, Real* xout);
void CMPCT2(Int n, const Int* ids, const Real* x, const Real* y, Int& nout, Int* idout, Real* xout, Real* yout);
// Smoothed max(0, x) of width a, with its derivative.
void SMAXDF(Real x, Real a, Real& f, Real& dfdx);

}  // namespace kdx
