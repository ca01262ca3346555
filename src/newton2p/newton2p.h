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
// The outer-loop vector of the Newton path in model mode: pack the model parameters into x (unpack
// and diff false), unpack x into them, or form d = parameters - x with err = ||d|| / sqrt(n).
void EFFAPL(Int& nstg, Int& ncns, Int& n, Int& mode, Int& unpack, Int& diff, Real* x, Real* d, Real* alpha, Real* hl,
            Real* hv, Real* lnkb, Real* r5, Real* r7, Real* gpar, Real* r4, Real* lnkbv, Int* cool, Real* cp,
            Real& err);
// EFFAPL over the arrays the work records place in the data store (KDXR_WUDL03, KDXR_RDREAC,
// KDXR_RDCOOL; x at WUDL03 word 22, d at 24, the outside-loop error into KDXR_RDREA7 word 1):
// false, with nothing done, when the records do not place them.
bool effapl_stored(Int nstg, Int nc, Real* rwork, Int* iwork, bool unpack, bool diff);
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

namespace kdx {

// The request dispatcher of the two-phase Newton system: request icflag (0 dimensions, 1 names,
// 2 pack, 3 pattern, 4 unpack, 5 residuals, 6 Jacobian, 7 order, 8 attributes) is handed to its
// service with the column arrays found through the work and input-position records, resolved
// against the four bases intv, realv, iwork and rwork. status: what the service leaves, a count
// mismatch (the service's 1) as -1, and a negative status on entry kept whatever the request does;
// a code outside 0..8 runs nothing. Arguments 22-25 are not read; kin1 and kin2 go through to the
// residual and Jacobian services.
void CMBSET(Int& nvar, Real* x, Real* xlb, Real* xub, Real* xsc, Word* vnames, Int& neqn, Real* f, Word* enames,
            Int& nnz, Int* irow, Int* jcol, Int* order, Real* jac, Int* xkind, Int* xtype, Real* xfac, Int* intv,
            Real* realv, Int* iwork, Real* rwork, Word* a22, Word* a23, Word* a24, Word* a25, Int& icflag,
            Int& status, Word* kin1, Word* kin2);

// The services' arrays are named by where the dispatcher finds them: rdreac_10 is the array at the
// position held in word 10 of KDXR_RDREAC (integer or real work area, INTV or REALV as its type
// and the dispatcher's table say).

// The column state into the unknown vector x with bounds xlb, xub and scales xsc, in the layout's
// order; the floors of the stage flows are written back. status := 1 when the count differs from
// the dimensions.
void CMBVTX(Int* rdreac_10, Int* rdreac_11, Int* rdreac_12, Int* rdibas_5, Real* rdibas_7, Real* rdwork_86,
            Int* rdibas_6, Real* rdibas_8, Real* wudl03_52, Real* rdslv2_23, Real* rdwork_4, Real* rdwork_5,
            Int* kdxc15_1, Int* kdxc15_2, Real* kdxc15_3, Real* rdwrk2_62, Real* kdxc15_7, Real* kdxc15_8,
            Real* rdwrk2_58, Real* rdwrk2_59, Real* kdxc15_5, Real* kdxc15_6, Real* rdwork_88, Real* rdwrk2_60,
            Real* rdwrk2_61, Int* rdwork_87, Word* rdindx_110, Real* rdwork_89, Real* rdwrk2_63, Real* rdwrk2_64,
            Real* rdslv2_78, Real* rdslv2_79, Real* rdslv2_80, Real* rdslv2_81, Real* rdwrk2_56, Int* rdwork_6,
            Real* rdwork_77, Real* rdwork_78, Int* rdwork_79, Int* rdwork_80, Real* rdwork_81, Real* rdwork_82,
            Real* rdwrk2_65, Real* rdwrk2_66, Int* rdindx_20, Real* rdindx_12, Int* rdindx_7, Real* rdindx_13,
            Real* rdindx_16, Real* rdindx_43, Real* wudl03_15, Real* wudl03_16, Real* rdwrk2_14, Real* rdindx_10,
            Real* rdindx_11, Real* rdindx_42, Real* rdslv2_27, Real* rdslv2_28, Real* rdindx_8, Real* rdindx_91,
            Real* rdindx_9, Real* rdwrk2_54, Real* rdwrk2_57, Real* rdreac_29, Int* rdreac_30, Int* rdindx_48,
            Int* rdindx_49, Int* rdindx_50, Int* rdreac_31, Int* rdreac_32, Int* rdindx_51, Int* rdindx_52,
            Int* rdindx_53, Int* rdindx_54, Real* rdwork_53, Int* rdindx_1, Real* rdindx_2, Int* rdindx_55,
            Real* rdindx_85, Real* rdwork_73, Real* rdwork_92, Int* rdwork_93, Int* rdwork_94, Int* rdwork_95,
            Int* rdindx_44, Int* rdindx_45, Real* rdindx_46, Int* rdwrk2_73, Int* rdwrk2_74, Real* rdtpsr_3,
            Real* rdtpsr_4, Real* rdtpsr_69, Real* rdtpsr_1, Real* rdtpsr_2, Real* rdwrk2_71, Real* rdtpsr_6,
            Real* rdtpsr_8, Real* rdtpsr_40, Real* rdtpsr_10, Real* rdtpsr_12, Real* rdtpsr_5, Real* rdtpsr_7,
            Real* rdtpsr_22, Real* rdtpsr_9, Real* rdtpsr_11, Real* rdtpsr_13, Real* rdtpsr_14, Real* rdtpsr_15,
            Int* rdwrk2_80, Int* rdtpsr_72, Real* rdindx_92, Real* rdindx_93, Real* rdindx_94, Real* rdindx_95,
            Real* rdindx_96, Real* rdindx_97, Real* rdindx_98, Real* rdindx_99, Real* rdindx_100, Real* rdindx_101,
            Real* rdindx_102, Real* rdindx_103, Int* rdtpsr_19, Int* rdtpsr_18, Int* rdwrk2_79, Word* rdrea3_8,
            IVec intv, Word* rdrea3_9, RVec realv, Real* x, Real* xlb, Real* xub, Real* xsc, Real* rdhtls_1,
            Int& status, Int* rdindx_109, Real* rdreac_21, Real* rdreac_22, Real* rdreac_24, Real* rdreac_25);

// The unknown vector x back into the column state, with the corrections that keep the iterate in
// its safe region outside equation-oriented mode (written back into x). status := 1 when the count
// differs from the dimensions.
void CMBXTV(Int* rdreac_8, Int* rdreac_10, Int* rdreac_11, Int* rdreac_12, Int* rdibas_5, Real* rdibas_7,
            Real* rdwork_86, Int* rdibas_6, Real* rdibas_8, Real* wudl03_52, Int* rdindx_20, Real* rdslv2_23,
            Real* rdwork_4, Real* rdwork_5, Real* rdwork_1, Real* rdwork_3, Int* kdxc15_1, Int* kdxc15_2,
            Real* kdxc15_3, Real* rdwrk2_62, Real* kdxc15_7, Real* kdxc15_8, Real* rdwrk2_58, Real* rdwrk2_59,
            Real* rdwrk2_60, Real* rdwrk2_61, Real* kdxc15_5, Real* kdxc15_6, Real* rdwork_88, Real* rdwork_89,
            Real* rdwrk2_56, Real* rdwrk2_63, Real* rdwrk2_64, Int* rdwork_87, Word* rdindx_110, Int* rdwork_6,
            Real* rdwork_2, Real* rdwork_77, Real* rdwork_78, Real* rdwork_81, Real* rdwork_82, Real* rdwrk2_65,
            Real* rdwrk2_66, Real* rdindx_12, Int* rdindx_7, Real* rdindx_13, Real* rdindx_16, Real* rdindx_43,
            Real* wudl03_15, Real* wudl03_16, Real* rdwrk2_14, Real* rdslv2_29, Real* rdslv2_30, Real* rdindx_10,
            Real* rdindx_11, Real* rdindx_42, Real* rdslv2_27, Real* rdslv2_28, Real* rdindx_8, Real* rdindx_91,
            Real* rdindx_9, Real* rdwrk2_54, Real* rdwrk2_57, Real* rdreac_29, Int* rdreac_30, Int* rdindx_48,
            Int* rdindx_49, Int* rdindx_50, Int* rdreac_31, Int* rdreac_32, Int* rdindx_51, Int* rdindx_52,
            Int* rdindx_53, Int* rdindx_86, Int* rdindx_54, Real* rdwork_53, Int* rdindx_1, Real* rdindx_2,
            Int* rdindx_55, Real* rdindx_85, Int* rdindx_44, Int* rdindx_45, Real* rdwork_73, Real* rdwork_92,
            Real* rdtpsr_3, Real* rdtpsr_4, Real* rdtpsr_69, Real* rdtpsr_1, Real* rdtpsr_2, Real* rdwrk2_71,
            Real* rdtpsr_6, Real* rdtpsr_8, Real* rdtpsr_40, Real* rdtpsr_10, Real* rdtpsr_12, Real* rdtpsr_5,
            Real* rdtpsr_7, Real* rdtpsr_22, Real* rdtpsr_9, Real* rdtpsr_11, Real* rdtpsr_13, Real* rdtpsr_14,
            Real* rdtpsr_15, Int* rdwrk2_80, Int* rdtpsr_72, Real* rdindx_92, Real* rdindx_93, Real* rdindx_94,
            Real* rdindx_95, Real* rdindx_96, Real* rdindx_97, Real* rdindx_98, Real* rdindx_99, Real* rdindx_100,
            Real* rdindx_101, Real* rdindx_102, Real* rdindx_103, Int* rdwrk2_79, Real* rdslv2_36, IVec intv,
            RVec realv, Int* iwork, Real* rwork, Real* x, Real* rdwork_101, Real* rdhtls_1, Int& status,
            Int* rdindx_109, Real* rdreac_21, Real* rdreac_22, Real* rdreac_24, Real* rdreac_25);

// Attributes of every unknown for the equation-oriented interface: kind, quantity type, factor.
void CMBTYP(Int& nvar, Int* rdreac_10, Int* rdreac_11, Int* rdreac_12, Int* kdxc15_1, Int* kdxc15_2, Int* rdwork_6,
            Int* rdindx_7, Real* rdwork_86, Real* wudl03_52, Real* rdindx_13, Real* rdindx_16, Real* rdindx_10,
            Real* rdindx_11, Int* rdindx_1, Int* rdindx_6, Int* rdindx_29, Int* rdwork_61, Int* rdindx_30,
            Int* rdindx_48, Int* rdibas_5, Int* rdindx_49, Int* rdibas_6, Int* rdindx_50, Int* rdreac_31,
            Int* rdreac_32, Int* rdindx_51, Int* rdindx_52, Int* rdindx_53, Int* rdindx_54, Int* rdindx_55,
            Real* rdindx_2, Real* rdindx_85, Int* rdreac_8, Int* rdwork_96, Int* rdwork_87, Word* rdindx_110,
            Int* rdwrk2_80, Int* rdtpsr_72, Int* rdwrk2_79, Int* rdwrk2_78, IVec intv, Int* xkind, Int* xtype,
            Real* xfac, Real* rdindx_101, Int* rdreac_20, Real* rdreac_21, Real* rdreac_22, Int* rdreac_23,
            Real* rdreac_24, Real* rdreac_25, RVec realv);

// Sparsity pattern of the Jacobian: row and column of every structural entry.
void CMBALS(Real* rdreac_15, Int* rdreac_8, Int* kdxc15_1, Int* kdxc15_2, Real* kdxc15_3, Int* rdwork_87,
            Word* rdindx_110, Int* rdwork_6, Int* rdwork_79, Int* rdwork_80, Int* rdreac_14, Int* rdwrk2_15,
            Int* rdindx_48, Int* rdindx_49, Int* rdindx_50, Int* rdreac_31, Int* rdreac_32, Int* rdindx_51,
            Int* rdindx_52, Int* rdindx_53, Int* rdindx_86, Int* rdindx_54, Int* rdindx_1, Int* rdindx_5,
            Int* rdwork_66, Int* rdwork_67, Int* rdwork_68, Int* rdwork_69, Int* rdwork_70, Int* rdindx_19,
            Int* rdindx_55, Int* rdwork_93, Int* rdwork_94, Int* rdwork_95, Int* rdindx_7, Int* rdreac_30,
            Int* rdwrk2_55, Int* rdwrk2_73, Int* rdwrk2_74, Int* rdwrk2_80, Int* rdtpsr_72, Int* rdtpsr_73,
            Int* rdwrk2_78, Int* rdwrk2_79, Int* iwork, Int* irow, Int* jcol, Real* rdindx_101, Int& status,
            Int* rdindx_109, Real* rdreac_21, Real* rdreac_22, Real* rdreac_24, Real* rdreac_25, IVec intv,
            RVec realv);

// Residuals of every equation at the current column state.
void CMBALF(Real* x, Real* f, Real* rdreac_28, Int* rdindx_20, Int* rdreac_14, Real* rdreac_15, Real* rdwork_86,
            Real* wudl03_52, Real* rdslv2_23, Real* rdwork_4, Real* rdwork_5, Real* rdwork_1, Real* rdwork_3,
            Int* kdxc15_1, Int* kdxc15_2, Real* kdxc15_3, Real* rdwork_89, Real* rdwrk2_56, Real* kdxc15_8,
            Int* rdwork_87, Int* rdwork_6, Real* rdwork_2, Real* rdindx_12, Int* rdindx_7, Real* rdindx_13,
            Real* rdindx_16, Real* rdindx_43, Real* wudl03_17, Real* wudl03_90, Real* rdslv2_1, Real* rdslv2_96,
            Real* rdreac_4, Real* wudl03_95, Real* rdslv2_2, Real* rdslv2_97, Real* wudl03_20, Real* wudl03_94,
            Real* rdindx_10, Real* rdindx_11, Real* rdindx_42, Real* wudl03_15, Real* wudl03_16, Real* rdwrk2_14,
            Real* rdslv2_29, Real* rdslv2_30, Real* wudl03_6, Real* wudl03_7, Real* wudl03_8, Real* wudl03_91,
            Real* wudl03_92, Real* wudl03_93, Real* wudl03_2, Real* wudl03_3, Real* rdslv2_3, Real* rdslv2_4,
            Real* rdslv2_5, Real* wudl03_4, Real* wudl03_5, Real* rdslv2_6, Real* rdslv2_7, Real* rdslv2_8,
            Real* rdwrk2_12, Real* rdwrk2_13, Real* rdslv2_9, Real* rdslv2_10, Real* rdslv2_11, Real* rdwork_22,
            Real* rdindx_8, Real* rdindx_91, Real* rdwork_7, Real* rdindx_9, Int* rdwrk2_55, Real* rdwrk2_54,
            Real* rdreac_5, Real* rdreac_6, Real* rdslv2_12, Real* rdreac_7, Real* rdslv2_34, Real* rdslv2_17,
            Real* rdslv2_33, Real* rdslv2_35, Real* rdwork_53, Real* rdreac_27, Real* rdreac_27b, Real* rdslv2_21,
            Real* rdslv2_22, Int* rdreac_30, Int* rdwork_57, IVec intv, RVec realv, Int* iwork, Real* rwork,
            Real* rdwork_101, Int& status, Word* kin1, Word* kin2);

// Jacobian values in the pattern's order.
void CMBALJ(Real* x, Real* jac, Real* rdreac_28, Int* rdindx_20, Int* rdreac_14, Real* rdreac_15, Real* rdwork_86,
            Real* wudl03_52, Real* rdslv2_23, Real* rdwork_4, Int* kdxc15_1, Int* kdxc15_2, Real* kdxc15_3,
            Real* rdwork_89, Real* rdwrk2_56, Real* kdxc15_7, Real* kdxc15_8, Real* kdxc15_5, Real* kdxc15_6,
            Int* rdwork_87, Word* rdindx_110, Int* rdwork_6, Real* rdindx_12, Int* rdindx_7, Real* rdindx_13,
            Real* rdindx_16, Real* rdindx_43, Real* rdslv2_1, Real* rdslv2_96, Real* rdreac_4, Real* wudl03_95,
            Real* rdslv2_2, Real* rdslv2_97, Real* wudl03_20, Real* wudl03_94, Real* rdindx_10, Real* rdindx_11,
            Real* rdindx_42, Real* wudl03_15, Real* wudl03_16, Real* rdwrk2_14, Real* rdslv2_29, Real* rdslv2_30,
            Real* rdslv2_3, Real* rdslv2_4, Real* rdslv2_5, Real* rdslv2_6, Real* rdslv2_7, Real* rdslv2_8,
            Real* rdslv2_9, Real* rdslv2_10, Real* rdslv2_11, Real* rdwork_22, Real* rdindx_8, Real* rdindx_91,
            Real* rdindx_9, Int* rdwrk2_55, Real* rdwrk2_54, Real* rdslv2_12, Real* rdslv2_13, Real* rdslv2_94,
            Real* rdslv2_95, Real* rdreac_7, Real* rdslv2_14, Real* rdslv2_92, Real* rdslv2_93, Real* rdslv2_34,
            Real* rdslv2_17, Real* rdslv2_33, Real* rdwork_53, Real* rdreac_27, Real* rdreac_27b, Real* rdslv2_21,
            Real* rdslv2_22, Int* rdreac_30, Int* rdwork_57, IVec intv, RVec realv, Int* iwork, Real* rwork,
            Real* rdwork_101, Int& status, Word* kin1, Word* kin2);
// Frees the derivative storage CMBALJ keeps from one call to the next.
void reset_cmbalj();
// Forgets the count of pattern requests CMBALS keeps for its trace.
void reset_cmbals();

// Order of the equations for the sparse solver with its stage-block marks.
void CMBALO(Int* rdreac_10, Int* rdreac_12, Int* rdindx_48, Int* order);

// The simultaneous solve of the two-phase Newton system: sizes the system once per run, then runs
// the Newton solve on the column state. conv: read at entry, 0 converged on return, 1 not; word 7
// of UU_KDXRC1 kCmbalFailed on failure. kin1 and kin2 go through to the residual and Jacobian services.
void CMBCLR(Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Word* kin1, Word* kin2);

// The equation-oriented service of the two-phase Newton system: sizes the system (request 0),
// then answers the engine's requests in UU_STEXTR through CMBLR2. kin1 and kin2 go through.
void CMBCLN(Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2);

// The engine's requests on the column arrays CMBCLN locates (reaction data, feeds, profiles, draws,
// the solver vectors xv..xfac, the four bases); with the final unknowns in, the column state is
// repaired and its specification values, duties and draws written back.
void CMBLR2(Real* stoich, Real* stot, Real* adds, Real* stotc, Real* coltot, Int* excl, Real* hfeed, Real* q,
            Int* complist, Real* lt, Real* vt, Real* sprof, Int* lsdbas, Real* lsdval, Real* fl, Int* vsdbas,
            Real* vsdval, Real* fv, Real* l, Real* v, Real* s, Real* x, Real* y, Real* xs, Real* t, Real* tv,
            Real* pres, Real* rx29, Real* rxval, Real* eff, Real* powexp, Int* compcode, Int* duty, Int* lsd,
            Int* vsd, Int* work57, Int* subcnt, Real* xv, Real* xlo, Real* xhi, Real* xsc, Word* vnames, Real* f,
            Word* enames, Int* irow, Int* jcol, Real* jac, Int* xkind, Int* xtype, Real* xfac, Int* intv,
            Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2);

// The Newton solve on the column arrays CMBCLR locates (profiles, draws, feeds, reaction data,
// the solve's vectors x..jac and the sparse solver's work area swr/swi, the four bases).
void CMBLR1(Int* propopt, Int* rxtype, Real* stoich, Real* ff, Real* fmitot, Real* fslots, Real* fmi, Int* fsv,
            Real* fvf, Real* fyf, Real* fhu, Real* fmicol, Int* fflash, Int* noslot, Real* hfeed, Real* q,
            Int* complist, Real* alpha, Real* kval, Real* kval2, Real* lt, Real* vt, Real* sprof, Int* lsdbas,
            Real* lsdval, Real* fl, Int* vsdbas, Real* vsdval, Real* fv, Real* l, Real* v, Real* s, Real* x,
            Real* y, Real* xs, Real* hslope, Real* t, Real* tv, Real* tref, Real* p, Real* ext, Real* prod,
            Real* eff, Real* powexp, Int* compcode, Int* duty, Int* lsd, Int* vsd, Int* ffcode, Int* rxstat,
            Int* subcnt, Real* xv, Real* xlo, Real* xhi, Real* xsc, Real* x0, Real* f, Int* irow, Int* jcol,
            Real* jac, Real* swr, Int* swi, Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Real* fb,
            Word* kin1, Word* kin2);

// Spline repair of the composition profiles: each component's liquid (flag -1 or 0) and vapour
// (flag +1 or 0) profile through the stages where it is present, then every stage normalised and
// the dominant liquid component held at its lowest fraction when that limit is on. x and y are
// NC x NSTG; scratch holds 3 NSTG reals. KDXR_RDREA6 word 7 -1 when a profile was repaired.
void CSTSPL(const Int& nstg, const Int& nc, const Int* flags, Real* x, Real* y, Real* scratch);

// The K-values (NC x NSTG) the simultaneous driver's rigorous re-initialisation balances the
// components with: the stage's K-values from the iterate's last property pass (kstage). A
// reacting column takes the iterate's own y / x instead (kstage where a liquid fraction has
// vanished, 1e-30 or less): the balance has no reaction terms, and equilibrium K-values would
// carry the reacting species away from where the reactions hold them.
void reinitialisation_kvalues(const RMat& x, const RMat& y, const RMat& kstage, bool reacting, RMat k);

}  // namespace kdx
