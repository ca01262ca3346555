// Design specifications: the function values of the specifications, the middle-loop step that
// moves the manipulated variables, and the routines that write manipulated-variable values into
// the column (and read them back) on every algorithm path.
//
// Conventions: stages 1 (top) to NSTG (bottom); component-by-stage matrices component-fastest;
// per-specification tables (NSPEC rows, several columns) column-major; logical words -1 or 0,
// tested on bit 0. Argument lists follow the callers' contracts, words not read included.
#pragma once
#include <functional>

#include "core/record.h"
#include "core/types.h"

namespace kdx {

// ---------------------------------------------------------------------------------------------
// Function values of a two-phase column's design specifications by type code (1 to 47): the
// calculated value (DSCALC), the scaled error (DSFVAL) and the root-mean-square of the active
// errors (DSRMS). Property-set types (6, 7, 8) are evaluated by the engine's property sets.
void DSFUNC(const Int& nspec, const Int& nc, const Int& a3, const Int& n, const Int* idx, const Real* feedf,
            const Real* zfeed, const Real* l, const Real* v, const Real* x, const Real* y, const Real* u,
            const Real* w, const Real* tstg, const Real* pstg, const Int* propopt, const Int* dstype,
            const Real* dsvalu, const Real* dsscal, const Real* dswght, const Int* dsphas, const Int* dsbasi,
            const Int* dsstag, const Int* dscomp, const Int* dsprod, const Int* dsbref, const Int* dsprop,
            Real* dsfval, Real& dsrms, const Real* qstg, Real* dscalc, const Int* dsbphs, const Int& nsolid,
            const Int& nsub1, const Real* ssflow, const Real* scomp, const Real* sflow, const Real* drwfac,
            const Int* ncsub, const Int* isstyp, Real* sswork, Int* issloc, const Int* dsactv);

// The same for a column with a vapour and two liquids: each liquid flow exists as the stage's
// liquid, its draw and its internal flow, read at mapped positions on the Newton path; T1 is
// evaluated and every quotient is floored.
void DSFUN3(const Int& nspec, const Int& a2, const Int& n, const Int& nc, const Int& a5, const Int* idx,
            const Int* propopt, const Real* feedf, const Real* zfeed, const Real* lint, const Real* lstg,
            const Real* vint, const Real* v, const Real* u, const Real* w, const Real* x, const Real* x1,
            const Real* x2, const Real* y, const Real* tstg, const Real* pstg, const Real* qstg, const Real* l1int,
            const Real* l2int, const Real* u1, const Real* u2, const Int* istmap, const Int* dstype,
            const Real* dsvalu, const Real* dsscal, const Real* dswght, const Int* dsphas, const Int* dsbasi,
            const Int* dsstag, const Int* dscomp, const Int* dsprod, const Int* dsbref, const Int* dsprop,
            Real* dsfval, Real& dsrms, Real* work, Real* dscalc, const Int* dsbphs, const Real* beta1,
            const Real* beta2, const Word& declay, const Int& nsolid, const Int& nsub1, const Real* scomp,
            const Real* ssflow, const Real* sflow, const Int* idx1, const Real* share1, const Int* idx2,
            const Real* share2, const Word* solid1, const Word* solid2, const Word* drawsol, const Word* withl1,
            const Word* scaled, const Int* ncsub, const Int* isstyp, Real* sswork, Int* issloc, const Int* dsactv);

// One middle-loop call: perturbation, bounded least-squares step, retreat or secant update of
// the active manipulated variables; the loop's state lives in KDXR_KDXRC9 and the caller's arrays.
void DESIGN(const Int& dsfail, const Word& dsinit, const Int& mliter, Int& mlstat, const Int& mlcycle,
            const Real& olerr, const Real& dsrms, const Int& nxin, const Int& nvact, const Int& nsact, Real* xval,
            const Real* xlow, const Real* xupp, Real* dxp, const Real* f, const Real* dfp, Real* xin, Word* pertfl,
            Real* x0, Real* dx, const Real* dxmax, Real* dxpmax, Real* dxlow, Real* dxupp, Real* dsbdx, Real* gvec,
            Real* hmat, Real* dxindx, Real* dfdx, Real* f0, Real* xin0, const Real& dstol);

// Feed k changes to a new flow: stage feed totals, component feeds, the ratio basis and the
// D:F / B:F products follow.
void SPCUPD(const Int& ncomp, const Int& nstg, const Word* nofeed, const Int& k, const Real& fnew, Real& ftot,
            Real* fstg, Real* hfstg, Real* fctot, Real* fcstg, const Int* lstage, const Int* vstage,
            const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv, const Real* xf, const Real* yf,
            Real* feedf, const Real& dfr, const Real& bfr, const Int& basis, Real& fbasis, const Word& noratio,
            Real& dmole, Real& dmass, Real& dvol, Real& bmole, Real& bmass, Real& bvol, const Int& mode, Real* feedg);

// Manipulated variables of the STANDARD/NONIDEAL path: start values (initialisation call) or the
// values applied to the column, each followed by the re-initialisation its type needs.
void MANVAR(const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int& a5, const Int* idx,
            const Int& a7, Real* u, Real* w, Real* l, Real* v, Real* fstg, Real* hfstg, Real* qstg, Real* a15,
            Real* a16, Real* tstg, Real* fctot, Int* order, Int* split, Real* qhstr, Real* vrvalu, const Int* vrtype,
            const Int* vrindx, const Int* vrhpos, const Word& init, const Word& refresh, const Int* lstage,
            const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv,
            const Real* xf, const Real* yf, const Word* nofeed, Real* fcstg, Real* feedf, Real* ubas, Real* wbas,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int& a44, Real* vrprev, const Real* vruppb,
            const Real* vrlowb, Real* vrsave, Real* vrprv2, const Real* x, const Real* y, const Real* qloss,
            Real* uratio, Real* wratio, const Int* vrphas, Real* feedg, const Int* vractv);

// Manipulated variables of the Newton and three-phase paths: mode 1 start values, mode 2 the
// values into the column, mode 3 the column's values read back (so that applying them changes
// nothing).
void CSPVAL(const Int& mode, const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int& a6,
            const Int* cmap, Real* u, Real* w, Real* v, Real* fstg, Real* hfstg, Real* qext, Real* text, Real* fctot,
            Real* qhstr, Real* vrvalu, const Int* vrtype, const Int* vrindx, const Int* vrhpos, const Int* lstage,
            const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv,
            const Real* xf, const Real* yf, const Word* nofeed, Real* fcstg, Real* feedf, const Int* vrstg1,
            const Int* vrstg2, const Int* vrcomp, Real* eff1, Real* eff2, const Int* dl1ptr, const Int& a38,
            Real* dl1ret, const Int* dl2ptr, const Int& a41, Real* dl2ret, const Real* dl1ref, const Real* dl2ref,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int& a48, const Int* pvstg1, const Int* pvstg2,
            const Int* pvcflg, Real* utltab, Real* vrprev, const Real* vruppb, const Real* vrlowb, Real* vrsave,
            Real* vrprv2, const Int* decmap, const Int& a59, const Int& a60, const Int& a61, const Int& a62,
            const Int& npos, const Real* qloss, Real* uratio, Real* wratio, Real* feedg, const Int* vractv);

namespace designspec {

// Families of the specification type codes.
enum class Family { None, Fraction, Recovery, Flow, Ratio, Temperature, Property, Column };
Family family(Int type);
// Start values from the previous solution (both initialisation calls): `also` narrows a match
// (nullptr: type and index suffice); with both_bounds a value is dropped for lying outside its
// bounds only when both are given.
void restore_previous(Int nvary, const Int* vrtype, const Int* vrindx, Int* pvtype, const Int* pvindx, Int npvary,
                      const std::function<bool(Int, Int)>& also, bool both_bounds, Real* vrvalu, Real* vrsave,
                      Real* vrprev, Real* vrprv2, const Real* lo, const Real* up);

}  // namespace designspec

// The design-specification tolerance of the drivers' end check when the block gives none: the
// outside-loop tolerance, which the design loop's own step test converges the specifications to,
// but no finer than 1e-6, below which the root-mean-square of the specification functions is not
// resolved by that test.
inline Real design_tolerance(Real outside_tol) { return outside_tol > 1e-6 ? outside_tol : 1e-6; }

}  // namespace kdx
