// Design-specification services of the SUM-RATES path: the specification-related variables of
// the inside-loop vector (packed and unpacked), and the warning that names the variable a failed
// design specification drove into its bound.
#pragma once
#include "core/record.h"
#include "core/types.h"

namespace kdx {

// Packs (pack set) the stage variables, the side-draw ratios and the varied feed flows into X,
// with their position codes, or unpacks X into the column (35 arguments; the second is not read).
void SPECQ(const Int& nstg, const Int& /*not read*/, const Int& pack, Real* x, Real* srstg, Real* rl, Real* rv,
           const Int* ldraw, const Int* vdraw, Int* xpcode, Int& nratio, const Int& nvary, const Int* vrtype,
           const Int* vrindx, const Int& ncomp, const Word* nofeed, Real* fstg, Real* hfstg, Real* fctot, Real* fcstg,
           const Int* lstage, const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv,
           const Real* xf, const Real* yf, Real* feedf, const Real& dfr, const Real& bfr, Real& s, Real& fref,
           Real* feedg, const Int* vractv);

// Manipulated variables of the SUM-RATES path (58 arguments): mode 1 applies the given values at
// set-up and reads the others from the column, mode 2 recomputes every value from the profile,
// any other mode reads them back. The arguments left unnamed (6, 12, 13, 17, 23 to 32 and 48) are
// not read; propopt .. arg2 (36 to 44) go on to the thermosyphon reboiler calculation, which
// reads neither reb_spare nor arg2 (the run driver's control words).
void VARYTS(const Int& mode, const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int&,
            const Int* idx, Real* u, Real* w, Real* l, Real* v, const Word*, const Word*, Real* qstg, const Real* x,
            const Real* y, const Word*, Real* qhstr, Real* vrvalu, const Int* vrtype, const Int* vrindx,
            const Int* vrhpos, const Word*, const Word*, const Word*, const Word*, const Word*, const Word*,
            const Word*, const Word*, const Word*, const Word*, Real* feedf, Real* ubas, Real* wbas, Int* propopt,
            Real* realv, Word* reb_spare, Real* tstg, Real* pstg, Real* xreb, Real* yreb, Int* blkctl, Word* arg2,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int&, Real* vrprev, const Real* vruppb,
            const Real* vrlowb, const Real* qloss, Real* uratio, const Real* ufbase, Real* wratio, const Real* wfbase,
            const Int* vrphas, const Int* vractv);

// The variable at position |c| of X (upper bound; lower bound past N) ran into its bound: the
// message names it, and the status becomes -8 (8 arguments).
void DCIXIL(const Int& c, const Int* xpcode, const Int& n, const Int& nstg, const Int* feeds, const Int& /*not read*/,
            const Int& levelword, Int& status);

}  // namespace kdx
