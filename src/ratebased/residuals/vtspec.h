// The column-level rows of the rate-based Newton system that follow the column specifications:
// design specifications with their split-preservation rows (VTDSPC, its stream terms VTAVMW and
// property terms VTRXNT), the outlet-stream, heat-balance, condenser-duty, feed-pressure and
// feed-flash rows (VTOSPC), and the reaction rates of a stage or film segment (VTRXRT).
//
// Arrays are the caller's storage, 1-based in the descriptions, column-major, passed as their
// first word; logical words are tested on bit 0. Row-writing routines continue the caller's row
// counter R (a row is F(R + 1), then R = R + 1) and, in their Jacobian modes, the entry counter
// with the values in the pattern's order.
#pragma once
#include "core/record.h"
#include "core/types.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/newton.h"  // KDXR_RDPWLW, written by VTRXRT on every call

namespace kdx {

// Outlet streams, heat balances, total condenser duty, feed pressures and feed flashes (89
// arguments). MODE 0 writes residuals, any other value the Jacobian values of the same rows.
// Stream rows need UU_STEXTR word 2 bit 0; flash rows KDXR_RDREA8 word 6.
void VTOSPC(Int* ipl, Real* x, Int& r, Real* f, Int& inz, Real* aj, Int& nc, Int& nct, Int* comps, Int* kphase,
            Int* kopset, Int* lf1, Int* vf1, Int* unused14, Int* unused15, Int* qrow, Int* fflash, Int* fsingle,
            Int* fstgl, Int* fstgv, Real* fphi, Real* fflow, Real* fz, Real* fx, Real* fy, Real* ft, Real* fp, Real* fh,
            Real* fhl, Real* fhv, Real* fpres, Real* fdp, Real* phil, Real* phiv, Real* dphil, Real* dphiv, Real* dhlf,
            Real* dhvf, Real* oz, Real* of, Real* oflow, Int* unused42, Int* unused43, Real* oh, Real* op, Real* ot,
            Real* om, Int* lsp, Int* lsx, Real* lsf, Int* vsp, Int* vsx, Real* vsf, Real* xs, Real* ys, Real* fl,
            Real* fv, Real* cl, Real* cv, Real* hl, Real* dhl, Real* hv, Real* dhv, Real* dvol, Real* p, Real* tl,
            Real* tv, Int* lf2, Int* vf2, const vt::BlockIndex& bix, Real* q, Real* qin, Real* qout, Int* qinloc,
            Int* qoutloc, Int* unused76, Int& ncl, Int* idxpl, Int* idxfl, Int& ncv, Int* idxpv, Int* idxfv, Real* w1,
            Real* w2, Int& ldp, Int& mode, Real& rel, Int* iwork, Int* intv);

// Design-specification rows and the split-preservation rows of type-18 manipulated variables
// (65 arguments). MODE 1 residual rows only, 2 Jacobian values only (R restarts at the row the
// last residual pass started from), 3 both. Stores every active spec's current value at
// RB(KDXR_RDINDX word 33 + k - 1).
void VTDSPC(Int* iv, Real* x, Int& r, Real* f, Int& inz, Real* aj, Int* comps, Real* fq, Real* fm, Real* fz,
            Int* unused11, Int* unused12, Int* fvar, Int* unused14, Real* xs, Real* ys, Real* fl, Real* fv, Real* cl,
            Real* cv, Int* lsp, Int* lsd, Real* lsf, Real* rho, Int* vsp, Int* vsd, Real* vsf, Real* tl, Real* tv,
            Real* p, Int* lf1, Int* lf2, Int* vf1, Int* rbflag, Int* lpos, Int* kopset, Int* type, Real* target,
            Int* phase, Int* basis, Int* stage, Int* complist, Int* strlist, Int* baslist, Int* proptab, Int* basphase,
            Int* vtype, Int* vstage, Int* eqflag, Int* kphase, Real* side1, Real* side2, Real* last1, Real* last2,
            Real* sigma, Int* mask1, Int* mask2, Real* scratch, Int* unused59, Real& rel, Int* unused61, Real* rb,
            Int& mode, Int* vact, Int* dact);

// One stream term of a design specification (30 arguments): the selected components' flow of
// side H (1 vapour, 2 liquid) at stage J, whole, as product draw (K 2) or as flow on to JR (K 3),
// in basis B. MODE 1 the derivatives DER over the side's composition variables and DS over the
// phase flow, any other value VAL.
void VTAVMW(Int& j, Int& jr, Int& h, Int& k, Int& b, Int* iv, Real* x, Real& val, Real* der, Real& ds, Int& ncs,
            Int* sel, Int* comps, Real* xs, Real* ys, Real* fl, Real* fv, Real* cl, Real* cv, Int* lsp, Int* lsd,
            Real* lsf, Int* vsp, Int* vsd, Real* vsf, Int* lf1, Int* lf2, Int* vf1, Int* kphase, Int& mode);

// A property design specification (codes 6 to 8) of spec K (43 arguments): residual G, value Z,
// side values S1, S2; MODE 0 residual, 2 residual then its derivative values by differences,
// 1 derivatives only.
void VTRXNT(Int& k, Int* iv, Real* x, Real& g, Int& inz, Real* aj, Int* comps, Real* xs, Real* ys, Real* fl, Real* fv,
            Real* cl, Real* cv, Int* lsp, Real* lsf, Int* vsp, Real* vsf, Real* tl, Real* tv, Real* p, Int* lf1,
            Int* lf2, Int* vf1, Int* rbflag, Int* lpos, Int* kopset, Real* target, Int* stage, Int* strlist,
            Int* baslist, Int* proptab, Int* eqflag, Int* kphase, Real* side1, Real* side2, Real& s1, Real& s2,
            Real& sigma, Real& tcoef, Real* stream, Real& rel, Real& z, Int& mode);

// Rates R of the NR kinetic reactions of a stage or film segment (NV vapour ones first), their
// generation S (vapour), U (liquid), G, and with MODE 2 or 3 the derivatives D (LD rows; columns
// the reaction phase's mole fractions, T, P, holdup); 62 arguments. The built-in power law goes
// to VTKINP; a reaction set naming a user kinetics routine goes to the engine's user kinetics.
void VTRXRT(Int& stage, Int& nc, Int& nr, Int& nv, Int& nliq, Real& tl, Real& tv, Real& p, Real& fv, Real& fl, Real* x,
            Real* y, Int* comps, Int* stagerec, Int* basis, Real* nu, Real* k0, Real* nexp, Real* eact, Real* aexp,
            Int& kbv, Real& hv, Real& tauv, Int& kbl, Real& hl, Real& taul, Real& vv, Real* dvv, Real& vl, Real* dvl,
            Int& rxptr, Int& lvap, Int& lliq, Int& lpdir, Real* r, Real* s, Real* u, Real* g, Int& ld, Real* d,
            Real* work, Int& nipar, Int* ipar, Int& nrpar, Real* rpar, Int& niwk, Int* iwk, Int& nrwk, Real* rwk,
            Real& eps, Real* t0, Int* kphsw, Int& mode, Real* gam, Real* dgam, Int& igen, Int& irate, Int* arg58,
            Int& base, Int* list, Int* arg61, Int* arg62);

}  // namespace kdx
