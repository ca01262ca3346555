// Property requests of the rate-based model with composition, temperature and pressure
// derivatives. Derivative columns: 1..NCF composition (component amounts when word 35 of
// VT_VTGPAR is set, else mole fractions), NCF+1 temperature, NCF+2 pressure (only with the
// pressure flag). Option word: 1 values, 3 values and derivatives.
#pragma once
#include "core/types.h"
#include "src/shared/column_state.h"

namespace kdx {

// The first phase the property system refused in the fugacity, enthalpy, volume, viscosity and
// conductivity requests since the last clear: the position the request was made for (its stage
// argument) and where the call was made. The residual and Jacobian requests clear it before they
// run and stop the solve by name when it holds a failure (the request's values are then NaN).
struct PropertyWatch {
  Int stage = 0;
  colstate::PropertyFault fault;
};
void vt_property_watch_clear();
const PropertyWatch& vt_property_watch();
// While one lives, a refused call is not kept (a value no row reads may fail on its own).
struct PropertyWatchPause {
  PropertyWatchPause();
  ~PropertyWatchPause();
  PropertyWatchPause(const PropertyWatchPause&) = delete;
  PropertyWatchPause& operator=(const PropertyWatchPause&) = delete;
};

// Analytic or numeric derivatives for this request (LANAL), and the numerical library's scaling
// words set for it (the previous words 62 and 61 into SAVE); VTSCLR puts them back.
void VTSCLS(Int& stage, Int& iphase, Int& lanal, Int* save, Int* kopset, Int& kind);
void VTSCLR(Int& stage, Int& iphase, Int& lanal, Int* save);
// MODE 1 copies word 10 of UU_KDXRC1 into SAVE; any other MODE puts SAVE back into word 10. The
// enthalpy requests restore it so on leaving.
void VTPRH1(Int& mode, Int& save);

// Vapour fugacity coefficients over the compressed list into PHI (1e35 at absent places) and
// DPHI(component, variable); with LLOGD the derivatives of ln phi. REL is set to 1e-6, the step
// it differences with. Arguments 9, 13, 17 to 20 are not read.
void VTFUGC(Int& kopt, Int& llogd, Int& ldp, Int& stage, Int& ncf, Real& t, Real& p, Real* x, Real* unused9,
            Int* kopset, Real* phi, Real* dphi, Real* unused13, Int& nc, Int* idxp, Int* idxf, Real* xc, Real* phic,
            Real* unused19, Real* wrk, Real& rel);

// Liquid fugacity coefficients PHI over the full list and DPHI(component, variable); with
// LGAMMA also the activity coefficients GAMMA (KGAM 1 or 2: ln gamma from the monitor's kept
// items 29 or 280), their logarithms LNGAM and derivatives DGAM. KSKIP > 0 components are not
// moved in differences. With LLOGD the DPHI rows are those of ln phi. Arguments 15, 20, 21 and
// 23 are not read (work of the caller's).
void VTFUGL(Int& kopt, Int& llogd, Int& ldp, Int& stage, Int& ncf, Real& t, Real& p, Real* x, Real* y, Int* idxp,
            Int* kopset, Int* kskip, Real* phi, Real* dphi, Real* unused15, Int& lgamma, Int* kgam, Real* gamma,
            Real* dgam, Real* phiw, Real* unused21, Real* lngam, Real* wrk, Real& rel);

// Molar enthalpy H of the phase over the compressed list with its derivatives DH; with KHOPT 2
// also the library's second output HX (the heat capacity) and, with derivatives, DDH, the
// temperature derivatives of DH. The numeric step is REL^(2/3). Arguments 9, 19, 20 not read.
void VTENTH(Int& kopt, Int& iphase, Int& ldp, Int& khopt, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused9,
            Real* x, Real& h, Real& hx, Real* dh, Real* ddh, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc,
            Real* wrk, Real& rel);
// Molar enthalpy of the composition given as component amounts A, derivatives per amount; NTP 1
// temperature column only, 2 also pressure. Arguments 8, 16, 17 not read.
void VTENT2(Int& kopt, Int& iphase, Int& ntp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* a, Real& h,
            Real* dh, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc, Real* wrk, Real& rel);

// Enthalpy carried through the phase by the molar fluxes FLX (HFLX, the sum of flux times partial
// molar enthalpy, by a difference of the extensive enthalpy along the fluxes) and its derivatives:
// DHFLX 1..NCF in the amounts A, NCF+1 T, NCF+2 P, NCF+2+k in FLX(k). H1, DH1: the enthalpy at
// the base point. Arguments 8, 19 and 22 are handed on unread.
void VTENTD(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* a, Real* flx,
            Real& hflx, Real* dhflx, Real& h1, Real* dh1, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc, Real* am,
            Real* dh2, Real* wrk, Real& rel);

// Molar volume, viscosity and thermal conductivity of the phase (IPHASE 1 vapour, else liquid)
// over the compressed list (IDXP for the library, IDXF the full-length positions). Arguments 8,
// 16 and 17 are not read. VTTCON's IERR: the library status, or -1/-11 when a non-positive
// conductivity was replaced by 1e-10.
void VTVOLM(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc, Real* wrk, Real& rel);
void VTVISC(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc, Real* wrk, Real& rel);
void VTTCON(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* unused8, Real* x, Real& v,
            Real* dv, Int& nc, Int* idxp, Int* idxf, Int& stage, Real* xc, Real* wrk, Real& rel, Int& ierr);
// Surface tension of the liquid x against the vapour y, full length; KSKIP > 0 components are not
// moved. Argument 14 is not read.
void VTSIGM(Int& kopt, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* idxp, Int* kskip, Real* x, Real* y,
            Int& stage, Real& sigma, Real* dsig, Real* wrk, Real& rel);
// Binary diffusivities of the phase (NCF x NCF) and DDIF(i, j, k) their derivatives in variable k,
// by forward differences. IERR: 1/11 library failure (vapour/liquid), -1/-11 a negative
// coefficient replaced by 1e-10.
void VTDIFF(Int& kopt, Int& iphase, Int& ldp, Int* kopset, Real& t, Real& p, Int& ncf, Int* idxp, Int* kskip, Real* x,
            Int& stage, Real* dif, Real* ddif, Real* difw, Real& rel, Int& ierr);

// Fugacity coefficients and molar enthalpies of the liquid X and the vapour Y (amounts or
// fractions, full length) at T and P, with derivatives in the component amounts of each phase
// (KOPT 3); LSWAP sets option-set words 1, 3, 4, 6 to word 5, 0, 1, 3 for the call. WS holds at
// least 2 NCF words. Argument 18 is not read.
void VTKHIN(Int& ncf, Real& t, Real& p, Real* x, Real* y, Int* idxp, Int* kopset, Real* phil, Real* phiv, Real& hl,
            Real& hv, Real* dphil, Real* dphiv, Real* dhl, Real* dhv, Real* wrk, Int& lswap, Int* unused18, Int& kopt,
            Int& ldp, Real& rel, Int* kskip, Int& ncl, Int* idxpl, Int* idxfl, Int& ncv, Int* idxpv, Int* idxfv,
            Real* ws);
// Derivatives D (ISTR apart) in the fractions Z to derivatives in the amounts: each becomes
// (D - sum Z D) SC, SC the reciprocal of the amounts' sum.
void VTWSUM(Int& n, Real* z, Real& sc, Int& istr, Real* d);
// X replaced by XREF when its sum lies outside 0.99 to 1.01.
void VTVSUM(Int& n, Real* x, Real* xref);

// The derivative check's comparisons: VTCHKW two-way (a value and NCOL derivatives, analytic
// against numeric), VTCHKQ three-way (also against a perturbation's derivatives DP and the base
// value V0), VTCHKV per component (N values and their N x NCOL matrices). Each adds 1 to COUNT
// when anything differs by more than TOL relative (a NaN always differs) and writes its tables
// to the history file at print level 4 and up. VTCHKP checks the enthalpy flux of one phase
// three ways (26 arguments).
void VTCHKW(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real& v1, Real* d1, Real& v2, Real* d2,
            Real& tol, Int len);
void VTCHKQ(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real& va, Real* da, Real& vn, Real* dn,
            Real& tol, Real& v0, Real* dp, Int len);
void VTCHKV(const char* label, Int& n, Int& ncol, Int& level, Int& count, Real* v1, Real* d1, Real* v2, Real* d2,
            Real& tol, Int len);
void VTCHKP(Int& kopt, Int& iphase, Int& ldp, Int* opt, Real& t, Real& p, Int& n, Int* comps, Real* c, Real* f,
            Real* da, Real* dn, Real* dp, Real* w14, Int& ns, Int* ls, Int* ps, Int& stage, Real* w19, Real* w20,
            Real* w21, Real* w22, Real& s, Int& level, Real& tol, Int& count);

// A property moved to the current state (NSUB entries of the subset, the whole list when NSUB is
// NCC; temperature and pressure terms by NTP 2, temperature alone by NTP 1) by its first-order
// model about XREF (NCC + 2) with the derivatives DPROP (INCD apart); G_VTFLXH its twin.
void VTFLXH(Real& prop, Int& ncc, Int& nsub, Int* isub, Real* xsub, Int& ntp, Real& temp, Real& pres, Real* xref,
            Real* dprop, Int& incd);
void G_VTFLXH(Int& g_p_, Real& prop, Real* g_prop, Int& ldg_prop, Int& ncc, Int& nsub, Int* isub, Real* xsub,
              Real* g_xsub, Int& ldg_xsub, Int& ntp, Real& temp, Real* g_temp, Int& ldg_temp, Real& pres,
              Real* g_pres, Int& ldg_pres, Real* xref, Real* dprop, Int& incd);
// The value at FPOS between VAL0 (0) and VAL1 (1): linear, or with LLOG, for two ends of one sign
// whose magnitude falls, along the profile through their logarithmic mean at mid-position (KLOG
// 1: the magnitudes, the far end floored at VT_VTGPAR word 12 times the near one); G_VTLOGT its
// twin.
void VTLOGT(Int& klog, Int& llog, Real& fpos, Real& val0, Real& val1, Real& valf);
void G_VTLOGT(Int& g_p_, Int& klog, Int& llog, Real& fpos, Real& val0, Real* g_val0, Int& ldg_val0, Real& val1,
              Real* g_val1, Int& ldg_val1, Real& valf, Real* g_valf, Int& ldg_valf);
// Component reference enthalpy terms: HMIX their mole-fraction sum (K = 0), DHK the K-th term
// (less HMIX in amount derivatives); zero when UU_KDXRC1 word 10 is 1.
void VTPRH2(Int& k, Int& nc, Int* idxp, Real* x, Real& hmix, Real& dhk);

// The lists of one phase from the phase flags: VTPSL1 (liquid) and VTPSL5 (vapour) the selected
// entries of SRC, VTPSL3 and VTPSL7 their positions, VTPSL2 and VTPSL6 the map from full to
// compressed positions (0 where not selected); each returns the set size in NSEL. VTPSL4, the
// vapour list with the source in fourth place, returns no size.
void VTPSL1(Int* flag, Int& n, Int* src, Int& nsel, Int* dst);
void VTPSL2(Int* flag, Int& n, Int* unused, Int& nsel, Int* map);
void VTPSL3(Int* flag, Int& n, Int* unused, Int& nsel, Int* pos);
void VTPSL4(Int* flag, Int& n, Int* unused, Int* src, Int* dst);
void VTPSL5(Int* flag, Int& n, Int* src, Int& nsel, Int* dst);
void VTPSL6(Int* flag, Int& n, Int* unused, Int& nsel, Int* map);
void VTPSL7(Int* flag, Int& n, Int* unused, Int& nsel, Int* pos);

}  // namespace kdx

extern "C" {
// The property-derivative check, for callers outside the model. VT_SETPROP (mode not 0) sets the
// derivative switches, holds the two perturbation work areas (reused by a later set-up, released
// by mode 0), flags the charged or ionic components, fills zero test values (first and last 0)
// with reproducible random values scaled by sqrt|a b|, and selects amount derivatives (argument
// 6 = 1); status 1. VT_CHKPROP runs the 20 checks at (T, P, x, y, fluxes) and returns the number
// that found a mismatch (-1 when the store had no room for its work space).
__attribute__((visibility("default"))) void VT_SETPROP(kdx::Int* mode, kdx::Int* n, kdx::Int* comps, kdx::Real* a,
                                                       kdx::Real* b, kdx::Int* basis, kdx::Int* status, kdx::Int* flags,
                                                       kdx::Real* vals);
__attribute__((visibility("default"))) void VT_CHKPROP(kdx::Int* n, kdx::Real* t, kdx::Real* p, kdx::Int* comps,
                                                       kdx::Int* flags, kdx::Int* stage, kdx::Real* x, kdx::Real* y,
                                                       kdx::Real* flux, kdx::Int* opt, kdx::Int* level, kdx::Real* tol,
                                                       kdx::Int* count);
}
