// The rate-based model as the run driver calls it. Every argument is passed by reference; arrays
// are the column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include "core/types.h"
#include "core/views.h"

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

// ---- The rate-based solve driver's companions -----------------------------------------------

// Solve mode (word 3 of KDXR_RDREA6: 0 liquid distillate, 1 vapour distillate, 2 both) and, unless
// keep, the per-position side-draw flags (1 flow given, -2 left to the system, 0 neither).
// Arguments: vary types, keep, liquid-draw flags, vapour-draw flags, specified liquid and vapour
// draw flows by position, vary active flags, liquid and vapour draw pointers. No status.
void VTSMOD(IVec mvtype, bool keep, IVec ldflag, IVec vdflag, RVec ldspec, RVec vdspec, IVec mvact, IVec lptr,
            IVec vptr);

// The arrays the specification-status set-up reads and marks; its other arguments are not read.
struct PiniArrays {
  IVec lptr, vptr;               // draw pointers by position (m + 1)
  RVec ld1, ld2, vd1, vd2;       // the two real arrays over the liquid and the vapour draw streams
  IVec feed1, feed2;             // stage receiving each feed's liquid and vapour part
  RVec q;                        // stage duty profile
  IVec dstype, dsstat, dsact;    // design specifications: type, status (out), active flag
  RVec dsval;
  IVec mvtype, mvtarget, mvqual, mvact;  // manipulated variables
  IVec duty, ldraw, vdraw;       // per-position duty and side-draw flags
  IVec feedflag, feedcount;      // per-feed manipulated flag, per-position manipulated-feed count
  IVec parec;                    // integer pumparound records (TPSR_RDR3X1 word 4 words each)
  RVec pareal;                   // real pumparound records (TPSR_RDR3X1 word 3 words each)
};
// Specification-status words of the rate-based system (KDXR_RDREA9 words 1-7, 18) and the duty,
// draw and feed flags they imply. No status.
void VTPINI(PiniArrays& a, bool keep);

// Bottom-position results of a thermosyphon-reboiled column into UU_KDXC16 and four NC-vectors;
// moves the reboiler duty from its record's position to the bottom stage. No status.
void VTTSRB(RVec x1, RVec x2, RVec x3, RVec y, RVec l, RVec v, RVec a16, RVec t, RVec p, RVec q, RVec d1, RVec d2,
            RVec d3, RVec d4);
// Adds the heat losses back into the stage duties and frees the column-section table.
void VTSUM3(RVec q, RVec a, RVec b);
// Frees the column-section table.
void VTCSF2();
// The column-section table VT_COLSEC from the packed and tray sections of the input, and each
// position's hydraulic and rate-based section record (0: none) over the m positions. Writes the
// HETP and sized-diameter slots of REALV back; scratch holds one entry per group number issued
// (at most one per section). No status.
void VTCSST(Int& m, IVec hyd, IVec rb, IVec intv, RVec realv, IVec scratch);

// The driver's arrays, as it hands them to the initialisation, the solve and the results of the
// manipulated variables (its own argument list, located once).
struct VtDriverArgs {
  Word* tpsr;
  Int* nmati;
  Real *tl, *tv, *vflow, *lflow, *y, *x, *q;
  Int& lintv;
  Int* intv;
  Int& lrealv;
  Real* realv;
  Word *arg2, *iplex, *rplex, *arg4, *blockid;
  Int* blkctl;
};
// Rate-based initialisation: sections, retained arrays, starting profiles, per-position values.
// Leaves a failure in word 7 of UU_KDXRC1 when it cannot prepare the column.
void VTINIT(VtDriverArgs& a);
// The rate-based Newton solve; its status in word 7 of UU_KDXRC1.
void VTF_RD3SLV(VtDriverArgs& a);
// Results of the manipulated variables after the solve; keeps a failure the solve left.
void VTF_RD3MAN(VtDriverArgs& a);

}  // namespace kdx
