// Design-specification services of the SUM-RATES path: the specification-related variables of
// the inside-loop vector (packed and unpacked), and the warning that names the variable a failed
// design specification drove into its bound.
#pragma once
#include "core/record.h"
#include "core/types.h"

namespace kdx {

// Packs (pack set) the stage variables, the side-draw ratios and the varied feed flows into X,
// with their position codes, or unpacks X into the column (35 arguments).
void SPECQ(const Int& nstg, const Int& a2, const Int& pack, Real* x, Real* srstg, Real* rl, Real* rv,
           const Int* ldraw, const Int* vdraw, Int* xpcode, Int& nratio, const Int& nvary, const Int* vrtype,
           const Int* vrindx, const Int& ncomp, const Word* nofeed, Real* fstg, Real* hfstg, Real* fctot,
           Real* fcstg, const Int* lstage, const Int* vstage, const Real* vfrac, const Real* fweight,
           const Real* hl, const Real* hv, const Real* xf, const Real* yf, Real* feedf, const Real& dfr,
           const Real& bfr, Real& s, Real& fref, Real* feedg, const Int* vractv);

// The variable at position |c| of X (upper bound; lower bound past N) ran into its bound: the
// message names it, and the status becomes -8 (8 arguments).
void DCIXIL(const Int& c, const Int* xpcode, const Int& n, const Int& nstg, const Int* feeds, const Int& a6,
            const Int& levelword, Int& status);

}  // namespace kdx
