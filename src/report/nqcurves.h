// The NQ curves' sections of the report and of the results summary: the stored points of every
// curve, on mole, mass and volume bases.
#pragma once
#include "core/types.h"

namespace kdx {

// Mass and standard-volume bases of the stored point profiles, in report units, into the sixteen
// arrays out[0..15] (flows NS x NP, fractions NK x NS x NP); volume_basis comes back true when
// every column component has a standard liquid volume.
void NQSCNV(Int nk, Int ns, Int np, const Real* l1, const Real* l2, const Real* l, const Real* v, const Real* x,
            const Real* y, bool three_phase, Real* const out[16], const Real* x1, const Real* x2, bool& volume_basis,
            Int ncl, const Int* idx, const Int* intv);

// The NQ-curve section of the report; work holds the sixteen arrays of NQSCNV.
void NQRPRT(Int* intv, Int lintv, Real* realv, Int lrealv, const Int* inlets, const Int* outlets, const Int* idx,
            Int ncl, Int nfeed, Int nprod, Int npa, Int ndec, Real* const work[16]);

// The NQ results in the results-summary records (the sixteen arrays of NQSCNV in work).
void NQSTBL(Int* blkptr, const Int* inlets, Int ncl, Int* intv, Int lintv, Real* realv, Int lrealv, const Int* idx,
            Real* const work[16], bool volume_basis, const Int* outlets, Int nfeed, Int nprod, Int npa, Int ndec);

}  // namespace kdx
