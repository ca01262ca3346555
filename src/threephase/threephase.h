// Three-phase algorithm drivers and the three-phase Newton system's specification state. The
// drivers leave their status in word 7 of UU_KDXRC1. Every argument is passed by reference;
// arrays are the column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/designspec/csp3x.h"
#include "src/newton3p/rd3snp.h"
#include "src/shared/kllrf.h"

namespace kdx {

// The contract's arguments of KLL3X, by position. Per-component arrays hold N values.
struct Kll3xArgs {
  Real t = 0, p = 0;                                            // 1, 2
  const Real *x1 = nullptr, *x2 = nullptr, *y = nullptr;        // 3, 4, 5
  Int n = 0;                                                    // 6 (word 1 of the dimension record)
  const Int* list = nullptr;                                    // 7 column component list
  Int wnum = 0, wpos = 0;                                       // 8, 9 engine number and column position of water
  Int* opts = nullptr;                                          // 10 liquid-1 then liquid-2 option set (12 words)
  Int msglev = 0, plev = 0, pctrl = 0;                          // 11, 12, 13
  Real tref = 0, wt1 = 0, wt2 = 0;                              // 14, 15, 16
  Int l1 = 0, l2 = 0, slopes = 0, fw = 0, solub = 0;            // 17-21 logical
  Int hen = 1;                                                  // 22
  Real *alpha1 = nullptr, *alpha2 = nullptr;                    // 23, 24 (24 also d ln KLL/dT)
  Real* kb = nullptr;                                           // 25
  Real *w1 = nullptr, *w2 = nullptr;                            // 26, 27 Kb weights
  Real *a = nullptr, *b = nullptr;                              // 28, 29 Kb model
  Real *av = nullptr, *bv = nullptr;                            // 30, 31 vapour enthalpy model
  Real *a1 = nullptr, *b1 = nullptr;                            // 32, 33 liquid 1
  Real *a2 = nullptr, *b2 = nullptr;                            // 34, 35 liquid 2
  Real *k1 = nullptr, *k2 = nullptr;                            // 36, 37
  Real *phil1 = nullptr, *phil2 = nullptr, *phiv = nullptr;     // 38-40
  Real *dphil1 = nullptr, *dphil2 = nullptr, *dphiv = nullptr;  // 41-43
  Int novap = 0, refit = 0;                                     // 44, 45 logical
  const Int* key2 = nullptr;                                    // 46 logical per component
  Real *lnfw = nullptr, *fw0 = nullptr;                         // 47, 48
  Int refitw = 0;                                               // 49 logical
  Int kcode = 0;                                                // 50 the item's KLLCOD entry
  Int* basis = nullptr;                                         // 51
  const Real* coef = nullptr;                                   // 52 the item's KLLCOF block (4 N)
  Int nipar = 0;                                                // 53
  const Int* ipar = nullptr;                                    // 54
  Int nrpar = 0;                                                // 55
  const Real* rpar = nullptr;                                   // 56
  const Word* eff = nullptr;                                    // 57 UU_KDXEFF
  const Real *e1 = nullptr, *e2 = nullptr;                      // 58, 59
  Int stage = 0;                                                // 60
};
// Rigorous properties of one stage or decanter condensed into the three-phase local model: K1,
// K2, alpha1 = K1/Kb, alpha2 = K2/Kb (the liquid fugacity coefficients and Kb = 1 without vapour),
// the Kb model ln Kb = A + B (1/T - 1/Tref) and the enthalpy-departure models. Liquid-liquid
// K-values from a user routine that is not linked, or that leaves a value that is no number,
// stop the run: kUserKllRefused in word 7 of UU_KDXRC1, with KLL3X's message 1.
constexpr Int kUserKllRefused = -4;
// A phase of an item the property system cannot evaluate stops the run the same way, named by
// message 7191, with the status of a liquid-liquid split that failed.
constexpr Int kPropertyRefused = -13;

// A stage whose two liquids both carry flow while either holds an ion (a charged component)
// beyond a trace: the ionic model refers the ions to the water alone and cannot share them
// between two liquids. The stages found (a presence flag list given empty is not read), then
// the failure: status -4 (only over 0) and `routine`'s message `number` naming them.
std::vector<Int> ionic_split_stages(Int nstg, Int nc, const IVec& idx, const RVec& l1, const RVec& l2, const RMat& x1,
                                    const RMat& x2, const IVec& present1, const IVec& present2);
// (the decanters found, by their stages, are named beside the stages)
void report_ionic_split(const char* routine, Int number, const std::vector<Int>& stages, Int& status,
                        const std::vector<Int>& decanters = {});
// A decanter's liquid that is one liquid phase: its two liquids have one composition (a
// liquid-liquid split with no split in it), or one of them carries no more than a trace of the
// flow. Its composition names it: liquid 2 when the liquid-2 key components (keys, NC logicals)
// make up at least half of it, else liquid 1. Answers that liquid (1 or 2) when the solved decanter holds more than a trace of
// the liquid as the other one while the two return different fractions (r1, r2), so that the
// column's reflux and draw follow a label and not a phase; 0 otherwise.
int misnamed_lone_liquid(Int nc, const IVec& keys, const Real* x1, const Real* x2, Real l1, Real l2, Real r1, Real r2);
// The failure of a column whose stage-1 decanter holds one liquid the column cannot run on:
// status -15 (only over 0) and `routine`'s message `number`, in its no-reflux form when that
// liquid returns nothing, else in its no-liquid-distillate form.
void report_one_liquid_on_stage1(const char* routine, Int number, bool no_reflux, Int& status);
// Whether item j's liquids hold a charged component beyond a trace in either liquid (the ionic
// charges from DMS_IPOFF1 word 14 at qoff, those below the floor counted uncharged).
bool ions_beyond_trace(Int nc, const IVec& idx, const RMat& x1, const RMat& x2, Int j, Int qoff, Real floor);
void KLL3X(const Kll3xArgs& a);

// The per-item arrays of the three-phase local model that KLL3X fills (null: not kept by the caller).
struct Kll3xModel {
  Real *kb = nullptr, *a = nullptr, *b = nullptr;  // per item
  Real *av = nullptr, *bv = nullptr, *a1 = nullptr, *b1 = nullptr, *a2 = nullptr, *b2 = nullptr;
  Real *lnfw = nullptr, *fw0 = nullptr;
  Real *w1 = nullptr, *w2 = nullptr, *k1 = nullptr, *k2 = nullptr;  // N per item
  Real *phil1 = nullptr, *phil2 = nullptr, *phiv = nullptr, *dphil1 = nullptr, *dphil2 = nullptr, *dphiv = nullptr;
};


// The inner-loop vector of the three-phase inside-out method: pack (column to x), unpack (x to the
// column, within the clamps) or residual (d = column - x, error its root-mean-square over word 11
// of UU_KDXRC1); the first flag set, in that order, acts. sf, kind, f1, f2, xflag, xval: per stage.
void LOG3X(const Int& pack, const Int& unpack, const Int& residual, Real& kb, RVec sf, RVec x, RVec d, Real& error,
           Real& v, IVec kind, RVec f1, RVec f2, IVec xflag, RVec xval);
// The number of entries LOG3X lays down for these stage codes (the set-up's word 11 of UU_KDXRC1).
Int log3x_length(IVec kind, IVec xflag);
// The outer-loop vector of the three-phase drivers: unpack, residual or pack, tested in that order.
// c1: the first composition of every stage and decanter, c2: the second of every stage (NC rows).
void NRM3X(const Int& pack, const Int& unpack, const Int& residual, RMat c1, RMat c2, RVec t, RVec t2, RVec x, RVec d,
           Real& error, const Int& pflag, RVec p);
// The number of entries NRM3X lays down (the set-up's word 12 of UU_KDXRC1).
Int nrm3x_length(const Int& pflag);
// Magnitudes of the outer changes into a and the variables of the largest changes marked (0) in f,
// band by band, at most word 19 of UU_KDXRC2 of them; marked returns their number.
void ACOPY3(Int& marked, const Int& n, const Real& e, RVec d, RVec a, IVec f);

// A liquid flagged absent on a stage whose two-liquid switch (ll) is set gets a trace (1e-15 of
// the liquid) to reappear from: liquid 1 leaning away from the liquid-2 key components, liquid 2
// towards them; with free water liquid 2 is pure water and liquid 1 leans on the vapour. l1, l2:
// presence flags (set when seeded); compositions NC per stage. No status.
void PHSAPP(const Int& nc, const Int& nstg, IVec ll, IVec l1, IVec l2, IVec key2, RMat x, RMat y, RVec b1, RVec b2,
            RMat x1, RMat x2);

// The column profiles of a three-phase driver on the history file (initial or, with final set,
// final): feeds, draws, duties; T (and TV), P, L, V (and BETA on a three-phase column); the sump
// flow of REALV word 213; at level 7 the compositions. name: the caller's two packed words.
void SMPPRT(const Int& final, const Word* name, const Int& nc, const Int& n, const Int* list, RVec f, RVec uf, RVec wl,
            RVec wv, RVec q, RVec t, RVec tv, RVec p, RVec l, RVec v, RVec beta, RMat x, RMat x1, RMat x2, RMat y,
            const Real* realv);

struct Strt3xArgs;
// The outer-loop liquid-liquid split of the three-phase inside-out method: the three-phase start's
// pass over every stage and decanter without its working temperatures and normalisation. Status
// (argument 42): 0; -1 when the free-water split leaves an item without first liquid (the rest
// is skipped); -2 when a hybrid or simple split failed on some item (every item still done).
void UPDT3X(const Strt3xArgs& a);

// 3-PHASE and 3P-NONIDEAL.
void UDL03Z(Int& nmati, Int& nvary, Int& nspec, Word* tpsr, Real* t, Real* p, Real* y, Real* x1, Real* x2, Real* x,
            Real* l, Real* v, Int* wrk236, Int* wrk235, Int* wudl1, Int* work6, Real* q, Real* wl, Real* wv,
            Real* work2, Real* work7, Int* idx, Int* i20, Int* work76, Real* rscratch, Int* iscratch, Int* wudl71,
            Int* wudl73, Int* wudl76, Real* work3, Real* work1, Real* wudl66, Real* wudl67, Real* wudl64,
            Real* wudl65, Int* wrk240, Real* work4, Real* work5, Int* vrtype, Real* vrupper, Real* vrlower,
            Real* work65, Int* work61, Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6,
            Int* i5, Int* work66, Int* work67, Int* work68, Int* work69, Int* work70, Real* work71, Real* work73,
            Int* i32, Real* r33, Int* i19, Real* r34, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2,
            Int* blkctl, Real* r17, Real* r18, Word* iplex, Word* rplex, Word* blockid, Word* arg4, Real* wrk249,
            Real* wrk251, Int* i30);
// RD3MBT's arguments, in their order (arguments 33, 49, 53, 55 and 56 are not read and have no
// field). Unit arrays have one entry per unit (TPSR_RD3X1 word 6), the start lists one more;
// matrices are NCMPC (solids: NSOLID; FSOL: KDXR_RDNSLD word 4) rows by unit.
struct Rd3mbtArgs {
  Int pass = 1;
  IVec idxcmp;
  IVec kpl1, ksl1, kfl1, kpl2, ksl2, kfl2, kpv, ksv, kfv;
  IVec ibsl1;
  RVec wsdl1;
  IVec ibsl2;
  RVec wsdl2;
  IVec ibslt;
  RVec wsdlt, sdrlt, dsdlt;
  IVec ibsv;
  RVec wsdv, sdrv, dsdv;
  IVec kxl1, kdl1;
  RVec fsl1, fsl1s;
  IVec kxl2, kdl2;
  RVec fsl2, fsl2s;
  IVec kxv;
  RVec fsv, fsvs;
  RVec hfunit, qunit, hl1, hl2, hv, hs, fl1, fl2, flq, fv;
  RMat fsol, cl1, cl2, cv, csol, xl1u, xlu;
  RVec tunit, xlast;
  IVec kqspec, ksdl1, ksdl2, ksdlt, ksdv, kpadrw, kpaknd, kpaspc;
  RVec rpares;
  IVec ll1, ll2, lv, lsol, lsoll1, lsolsp;
};
// Unit duties by energy balance over the network (every pass); from pass 2 the column
// specifications, side draws and pumparound results that are not imposed, each in its basis; in
// pass 3 the saved split fractions and the last unit's and free water's hand-over.
void RD3MBT(const Rd3mbtArgs& a);

// The three-phase Newton path; two arguments (38, 39) are not used.
void UDL3ZR(Word* tpsr, Int& nmati, Int& nqin, Real* t, Real* tv, Real* p, Real* v, Real* r17, Real* r18, Real* l,
            Real* r42, Real* y, Real* x1, Real* x2, Real* x, Real* r43, Real* wudl16, Real* wudl57, Real* wudl58,
            Real* wudl15, Real* wrk214, Real* q, Real* work2, Int* work6, Int* wudl1, Real* work7, Int* idx, Int* i20,
            Int* work76, Int* wudl71, Int* i79, Int* i80, Int* i81, Int* i82, Real* work3, Real* work1, Real* work91,
            Word* unused1, Word* unused2, Real* wv, Real* wudl66, Real* wudl67, Real* wl, Int* wrk240, Real* work4,
            Real* work5, Real* vrupper, Real* vrlower, Real* vrvalue, Real* r27, Real* wrk270, Real* r65, Int* wrk21,
            Int* wrk22, Int* wrk23, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl,
            Word* iplex, Word* rplex, Word* arg4, Word* blockid);
// The equation-oriented pass of the three-phase Newton formulation, in the order of UDL3ZR.
void UDL3ZN(Word* tpsr, Int& nmati, Int& nqin, Real* t, Real* tv, Real* p, Real* v, Real* r17, Real* r18, Real* l,
            Real* r42, Real* y, Real* x1, Real* x2, Real* x, Real* r43, Real* wudl16, Real* wudl57, Real* wudl58,
            Real* wudl15, Real* wrk214, Real* q, Real* work2, Int* work6, Int* wudl1, Real* work7, Int* idx, Int* i20,
            Int* work76, Int* wudl71, Int* i79, Int* i80, Int* i81, Int* i82, Real* work3, Real* work1, Real* work91,
            Word* unused1, Word* unused2, Real* wv, Real* wudl66, Real* wudl67, Real* wl, Int* wrk240, Real* work4,
            Real* work5, Real* vrupper, Real* vrlower, Real* vrvalue, Real* r27, Real* wrk270, Real* r65, Int* wrk21,
            Int* wrk22, Int* wrk23, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl,
            Word* iplex, Word* rplex, Word* arg4, Word* blockid);

// The Newton system's specification state taken from the column's current state: RD3SNP with the
// argument list the run driver gathers from the work records, preparing and resetting. The run
// driver, which calls the three-phase drivers, defines it.
void prepare_newton_specs(IVec intv, RVec realv, Word* wk1, Word* wk2);

}  // namespace kdx
