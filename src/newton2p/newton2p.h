// The two-phase Newton path: the simultaneous-correction driver and its equation-oriented pass.
// Both leave their status in word 7 of UU_KDXRC1. Every argument is passed by reference; arrays
// are the column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// NEWTON, and every Newton-path column without the three-phase Newton system.
void UDL03K(Int& nstg, Int& nc, Int& nmati, Int& c4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* r42, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* wudl53, Real* work7, Int* idx,
            Real* z, Real* work22, Int* wrk239, Real* x, Real* y, Real* r43, Real* work4, Real* work5, Real* work3,
            Real* r27, Real* r28, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* work61, Real* vrvalue,
            Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66, Int* work67,
            Int* work68, Int* work69, Int* work70, Real* work71, Int& nqin, Real* work73, Int* i32, Int* wrk240,
            Real* eff, Real* r33, Real* wrk241, Int* i19, Real* kdxc17_3, Real* kdxc17_4, Int* work62, Int* i30,
            Int* i31, Real* r65, Real* r34, Int* i21, Real* r22, Real* r23, Int* i24, Real* r26, Real* r25,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex);
// The equation-oriented pass of the same formulation, in the same order.
void UDL03N(Int& nstg, Int& nc, Int& nmati, Int& c4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* r42, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* wudl53, Real* work7, Int* idx,
            Real* z, Real* work22, Int* wrk239, Real* x, Real* y, Real* r43, Real* work4, Real* work5, Real* work3,
            Real* r27, Real* r28, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* work61, Real* vrvalue,
            Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66, Int* work67,
            Int* work68, Int* work69, Int* work70, Real* work71, Int& nqin, Real* work73, Int* i32, Int* wrk240,
            Real* eff, Real* r33, Real* wrk241, Int* i19, Real* kdxc17_3, Real* kdxc17_4, Int* work62, Int* i30,
            Int* i31, Real* r65, Real* r34, Int* i21, Real* r22, Real* r23, Int* i24, Real* r26, Real* r25,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Word* iplex, Word* rplex);

}  // namespace kdx

namespace kdx {

// Shape of the two-phase Newton system: positions of every unknown block, NVAR, NEQN and the
// structural Jacobian nonzeros NNZ; stage starts into sstart (NSTG + 1 entries). Arrays are the
// column lists the dispatcher locates, in the contract's order; a list the column lacks may be
// null where its count is 0. The INTV duty codes are left as the user gave them.
void CMBDIM(Int& nvar, Int& neqn, Int& nnz, Real* stoich, Int* rxcnt, Int* rxfirst, Int* rxhandle, Int* rxset,
            Int* fs1, Int* fs2, Real* fvf, Int* fflash, Word* fshort, Int* excl, Int* prodstage, Int* prodtype,
            Int* rxtype, Int* saltrx, Int* saltcomp, Int* duty, Int* lsd, Int* vsd, Int* ffcount, Int* ffcode,
            Int* effcount, Int* effflag, Int* effn, Int* dstype, Int* dsph, Int* dsstage, Int* dsnstr,
            Int* dstab1, Int* dstab2, Int* dsph2, Int* dsvar, Int* hqin, Int* hqout, Int* hbal, Int* complist,
            Int* compcode, Int* hycode, Int* hycount, Int* hyflag, IVec intv, Int* sstart, Real* hyreal,
            Int* dsact, Real* hold1, Real* hold2, Real* hold3, Real* hold4, RVec realv);

}  // namespace kdx

namespace kdx {

// Names of the unknowns and equations of the two-phase Newton system into varnames and eqnnames
// (8 words a name, room for the NVAR and NEQN of the dimensions). Ids are two packed words each.
// status := 1 when the counts differ from the dimensions; no name is written past a list.
void CMBNAM(Int* rxcnt, Int* rxfirst, Int* rxset, Int* excl, Int* complist, Int* compcode, Int* duty, Int* lsdbas,
            Int* lsd, Int* vsdbas, Int* vsd, Int* fs1, Int* fs2, Int* fflash, Word* fshort, Int* ffcount,
            Int* ffcode, Int* effcount, Int* effflag, Int* effstage, Int* effcomp, Word* effids, Word* inids,
            Word* outids, Word* compids, Int* dstype, Int* dsvar, Int* hbal, Int* pend, Int* hycode, Int* hycount,
            Int* hyflag, IVec intv, Word* varnames, Word* eqnnames, Real* hyreal, Int& status, Int* dsact,
            Int* vbas, Real* hold1, Real* hold2, Int* lbas, Real* hold3, Real* hold4, RVec realv);

}  // namespace kdx
