// The rate-based residual routines reached by name: the flux relations of a film, the
// interpolation with its derivatives, and the film pair average.
#pragma once
#include "core/types.h"

namespace kdx {

// The flux relations of one film (KRGN 0) or of region KRGN of a divided film, appended to RES
// from RES(NEQ + 1) on; NEQ ends on the last row written. XPRP to FRIC and PHI are work, AKD
// receives the floored diffusivities above and the pair coefficients below its diagonal, AKAVG and
// ADAVG the mean coefficient and diffusivity (regions 0 and 1 only); XFLOOR of 0 or less becomes
// 1e-4. KPMODE above 1 moves the properties to the current state by their first-order models.
void VT_FLUXEQN(Int& kstg, Int& krgn, Int& vapliq, Int& kpmode, Int& kref, Real& deta, Real& wpos, Int& ncomp,
                Int* idfull, Int* kphas, Int& ntran, Int* idtran, Real& pres, Real& tfb1, Real* xfb1, Real& tfb2,
                Real* xfb2, Real& tre1, Real* xre1, Real& tre2, Real* xre2, Real* flux, Real& eflux, Real* pref1,
                Real* pref2, Real* preft, Real* hrefs, Real* hrefn, Int& lideal, Real* prb1, Real* dprb1, Real* prb2,
                Real* dprb2, Real* dbin, Real* ddbin, Int& lhfcor, Real& hconv, Real* dhconv, Real& hcpflx,
                Real* dhcpfx, Int& lelec, Real& epot, Real* zchrg, Real& xfloor, Real& prek, Real& akexp, Real& preh,
                Real& ahexk, Real& ahexd, Real& escal, Real& area, Int& neq, Real* res, Real* xprp, Real* xavg,
                Real* dxre, Real* flxt, Real* dfrc, Real* fric, Real* akd, Real* phi, Real& akavg, Real& adavg,
                Int* itran, Int& llogm);

// The twin of VT_FLUXEQN: the same rows with their derivatives along G_P_ directions; each active
// argument is followed by its derivative array (one column per vector entry) and that array's
// leading dimension. More than 100 directions: NaN rows and message 2901.
void G_VT_FLUXEQN(Int& g_p_, Int& kstg, Int& krgn, Int& vapliq, Int& kpmode, Int& kref, Real& deta, Real& wpos,
                  Int& ncomp, Int* idfull, Int* kphas, Int& ntran, Int* idtran, Real& pres, Real* g_pres, Int& ld_pres,
                  Real& tfb1, Real* g_tfb1, Int& ld_tfb1, Real* xfb1, Real* g_xfb1, Int& ld_xfb1, Real& tfb2,
                  Real* g_tfb2, Int& ld_tfb2, Real* xfb2, Real* g_xfb2, Int& ld_xfb2, Real& tre1, Real* g_tre1,
                  Int& ld_tre1, Real* xre1, Real* g_xre1, Int& ld_xre1, Real& tre2, Real* g_tre2, Int& ld_tre2,
                  Real* xre2, Real* g_xre2, Int& ld_xre2, Real* flux, Real* g_flux, Int& ld_flux, Real& eflux,
                  Real* g_eflux, Int& ld_eflux, Real* pref1, Real* pref2, Real* preft, Real* hrefs, Real* hrefn,
                  Int& lideal, Real* prb1, Real* dprb1, Real* prb2, Real* dprb2, Real* dbin, Real* ddbin, Int& lhfcor,
                  Real& hconv, Real* dhconv, Real& hcpflx, Real* dhcpfx, Int& lelec, Real& epot, Real* g_epot,
                  Int& ld_epot, Real* zchrg, Real& xfloor, Real& prek, Real* g_prek, Int& ld_prek, Real& akexp,
                  Real& preh, Real* g_preh, Int& ld_preh, Real& ahexk, Real& ahexd, Real& escal, Real& area,
                  Real* g_area, Int& ld_area, Int& neq, Real* res, Real* g_res, Int& ld_res, Real* xprp, Real* g_xprp,
                  Int& ld_xprp, Real* xavg, Real* g_xavg, Int& ld_xavg, Real* dxre, Real* g_dxre, Int& ld_dxre,
                  Real* flxt, Real* g_flxt, Int& ld_flxt, Real* dfrc, Real* g_dfrc, Int& ld_dfrc, Real* fric,
                  Real* g_fric, Int& ld_fric, Real* akd, Real* phi, Real* g_phi, Int& ld_phi, Real& akavg,
                  Real& adavg, Int* itran, Int& llogm);

// VTLOGT's value V with its derivatives DA, DB with respect to the two end values.
void VTLOG2(Int& klog, Int& llog, Real& w, Real& a, Real& b, Real& v, Real& da, Real& db);

// The film quantity of one phase of a stage from its pair-averaged binary diffusivities:
// F = (sum w D / sum w D^r) s^2 / (q d), times M/d for CODE 2, over d once more for CODE 3.
// MODE 1 value, 2 derivatives (over the N compositions, T, and P with LPDIR), 3 both. Without a
// component pair, or with q or d of zero, the quantity does not exist: its outputs are NaN.
void VTPAVG(Int& mode, Int& lpdir, Int& n, Int* map, Int* unused5, Int& m, Int* list, Real* x, Real* unused9, Real& q,
            Real& r, Real& s, Real& eps, Real* unused14, Real* c, Int& code, Real& f, Real* df, Real* zero,
            Real& dfds, Real& dfdq, Real* d, Real* dd, Real& vol, Real* dvol, Real* w26, Real* w27);

// Which properties a stage's reactions need, from the concentration-basis codes of its
// equilibrium (list 1) and rate-controlled (list 2, read only with LSW) reactions: vapour molar
// volume, vapour fugacity, liquid molar volume, liquid fugacity, liquid activity, each for list 1
// then list 2.
void VTSPCL(Int& k1, Int* list1, Int& k2, Int* list2, Int& lsw, Int& vv1, Int& vv2, Int& fv1, Int& fv2, Int& vl1,
            Int& vl2, Int& fl1, Int& fl2, Int& ga1, Int& ga2);
// DST(i) = SRC(INDEX(i)), i = 1..N.
void VTGATH(Int* unused1, Real* src, Int& n, Int* index, Real* dst);
// FULL(POS(k)) = PACKED(k), zero elsewhere; PACKED may be FULL itself when POS ascends.
void VTCPYV(Int& m, Real* packed, Int& n, Int* pos, Real* full);
// VTENTD's arguments: the flux enthalpy TFLX and its derivatives DTFLX at T + 0.25 REL^(2/3)
// max(T, 100), differenced against HFLX, DHFLX at T (KOPT odd: the scalar; bit 1: the vector).
void VTFLMH(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* a,
            Real* flx, Real& hflx, Real* dhflx, Real& tflx, Real* dtflx, Int& nc, Int* idxp, Int* idxf, Int& stage,
            Real* xc, Real* am, Real* dh2, Real* wrk, Real& rel);

// The built-in power-law kinetics: rates R of NR reactions (NV vapour ones first), generation S
// (vapour), U (liquid), G = S + U, and with MODE 2 or 3 the rate derivatives D (LD rows; columns
// own-phase mole fractions, T, P with LPDIR, holdup). A residence time other than the missing
// marker sets the holdup (written back, basis word 3); a zero holdup counts as 1e-20.
void VTKINP(Int& nc, Int& nr, Int& nv, Int& nliq, Real& tl, Real& tv, Real& p, Real& fv, Real& fl, Real* x, Real* y,
            Int* comps, Int* basis, Real* nu, Real* k0, Real* nexp, Real* eact, Real* aexp, Int& kbv, Real& hv,
            Real& tauv, Int& kbl, Real& hl, Real& taul, Real& vv, Real* dvv, Real& vl, Real* dvl, Int& lvap,
            Int& lliq, Int& lpdir, Real* r, Real* s, Real* u, Real* g, Int& ld, Real* dmat, Real* t0, Int& mode,
            Real* gam, Real* dgam);

// ln K (LNK) of the stage's equilibrium reactions, with LSALT its salt reactions too, each at the
// temperature of its phase (TV for phase codes 11 to 20, TL otherwise), and with MODE 2 or 3 the
// slopes DLNK from a step of 100 PERT; TL and TV (which may be one word) are put back. Arguments
// 2, 5 to 7 and 13 are not read.
void VTCHMK(Int& stage, Int* arg2, Int* count, Real* arg4, Int* unused5, Int* unused6, Int* unused7, Int* tab1,
            Int* tab2, Int* rxset, Int* phase, Int* salts, Int* unused13, Real* lnk, Real* dlnk, Real* work,
            Real* stoich, Int* stagerec, Real& tl, Real& tv, Real* word21, Int* comps, Real* arg23, Int* arg24,
            Int* arg25, Int& lsalt, Real& pert, Int& mode);

// The equilibrium equations of a stage or film point (NQ of them; one whose phase is absent is
// skipped): with a form code of 1 (ln K - sum nu ln C) / s_eq, otherwise the product form
// F - R, F and R kept in FSTORE, RSTORE. MODE 0/1 rows, 2 values from the kept terms, 3 both;
// values per equation: the included compositions of its phase, T, and P when it is an unknown.
// Arguments 1, 4 and 5 are not read.
void VTEQRX(Int& unused1, Int& nc, Int& nq, Real& unused4, Real& unused5, Real& p, Int* comps, Real* x, Real* y,
            Int* kphase, Int* basis, Int* form, Real* lnk, Real* dlnk, Real* nu, Real* alpha, Real* beta, Real* mw,
            Real& vl, Real* dvl, Real& vv, Real* dvv, Real* gam, Real* dgam, Real* phil, Real* dphil, Real* phiv,
            Real* dphiv, Int& lliq, Int& lvap, Int& neq, Real* res, Int& inz, Real* aj, Real* fstore, Real* rstore,
            Int& ipl, Int& ipv, Real* xnewt, Int& mode);

// The split of every column feed into the liquid and vapour parts that enter its stage (27
// arguments): stage option records, component positions, stage pressures, feed flows F,
// compositions z (NCTOT rows), feed stages, a word not read, vapour fractions (in/out), part
// compositions and molar enthalpies (out), feed molar enthalpies, the active switches, the liquid
// and vapour derivative blocks, the flash stream's substream counts, types and (out) phase words, a
// work vector, the stream library's two work areas, the smallest relative step, the request (1
// derivatives, else the split), the flashed totals (out), the feed temperatures, the feed
// identifiers. Each derivative block, one per feed, has NCTOT + 1 rows (the part's component flows,
// its enthalpy flow) and NCTOT + 2 columns (the feed's component flows at constant molar enthalpy,
// its molar enthalpy, its stage's pressure), column by column.
void VTRFDFLS(Int* opt, Int* ids, Real* p, Real* f, Real* z, Int* stage, Int* unused7, Real* vf, Real* xf, Real* yf,
              Real* hl, Real* hv, Real* h, Int* active, Real* dl, Real* dv, Int* nxsub, Int* tysub, Real* locsub,
              Real* work, Word* wk21, Word* wk22, Real& epsmin, Int& mode, Real* ftotal, Real* t, Int* sid);

}  // namespace kdx
