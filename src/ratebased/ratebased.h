// The rate-based model as the run driver calls it. Every argument is passed by reference; arrays
// are the column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include "core/types.h"

namespace kdx {

// Rate-based offsets, input positions and print options into VT_VTIDX1, VT_VTIDXR, VTF_VTPRNT.
// Arguments 5 and 7 are not read. No status.
void VTOFFL(Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg8, Int* wkoffv, Word* arg2, Int* blkctl);
// Composition-indexed rate-based results through the component map: mode 0 to the column's
// list, 1 to the simulation's order.
void VTLOCR(Int& rows, Word* tpsr, Word* ncomp, Int* idx, Int* map, Int* intv, Real* realv, Int& mode);
// Stored rate-based profiles from nstg0 to nstg stages.
void VTPADJ(Int& nstg, Int& nstg0, Int& nc, Int& flag, Int* map, Real* scr, Int& lrealv, Real* realv, Int& lintv,
            Int* intv, Int* clist);
// The rate-based pass; status in word 7 of UU_KDXRC1 (-46 model given up, -47 not converged).
// Arguments 24 and 25 are not used.
void VTDRIV(Word* tpsr, Int& nmati, Int& nqin, Real* a4, Real* a5, Real* p, Real* a7, Real* a8, Real* a9, Real* a10,
            Real* wudl16, Real* wudl57, Real* q, Real* work2, Int* work6, Int* wudl1, Int* idx, Int* i20, Int* a19,
            Int* a20, Real* work3, Real* work1, Real* work91, Word* unused1, Word* unused2, Real* wv, Real* wl,
            Real* work4, Real* work5, Real* vrupper, Real* vrlower, Real* vrvalue, Real* r27, Real* wrk270, Real* r65,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex,
            Word* arg4, Word* blockid);
// The rate-based equation-oriented pass, in the order of VTDRIV with 0 in place 41.
void VTFINL(Word* tpsr, Int& nmati, Int& nqin, Real* a4, Real* a5, Real* p, Real* a7, Real* a8, Real* a9, Real* a10,
            Real* wudl16, Real* wudl57, Real* q, Real* work2, Int* work6, Int* wudl1, Int* idx, Int* i20, Int* a19,
            Int* a20, Real* work3, Real* work1, Real* work91, Word* unused1, Word* unused2, Real* wv, Real* wl,
            Real* work4, Real* work5, Real* vrupper, Real* vrlower, Real* vrvalue, Real* r27, Real* wrk270, Real* r65,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex,
            Word* arg4, Word* blockid);

}  // namespace kdx
