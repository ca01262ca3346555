// Transfer correlations of the rate-based model and their derivative twins: interfacial areas,
// mass-transfer factors, tray froth functions, the BRF-92 holdup residuals. A twin takes the
// direction count g_p_ first and, after every active argument, its derivative array and that
// array's leading dimension; at most 100 directions a call.
#pragma once
#include "core/types.h"

// The parameter lists of the plain mass-transfer correlations (47 arguments) and of their twins
// (88), shared by the liquid and the vapour routine.
#define KDX_MTC_PARAMS                                                                                              \
  const kdx::Int *kstg, const kdx::Real *flowl, const kdx::Real *flowv, const kdx::Real *pres,                      \
      const kdx::Real *templ, const kdx::Real *tempv, const kdx::Real *amwl, const kdx::Real *amwv,                 \
      const kdx::Real *viscl, const kdx::Real *rhoml, const kdx::Real *sigma, const kdx::Real *viscv,               \
      const kdx::Real *rhomv, const kdx::Real *aint, kdx::Real *fmtc, kdx::Real *expd, const kdx::Int *isect,       \
      const kdx::Int *icorr, const kdx::Real *acol, const kdx::Real *diam, const kdx::Real *hseg,                   \
      const kdx::Real *dnom, const kdx::Real *pkarea, const kdx::Real *sigc, const kdx::Real *pkaux,                \
      const kdx::Real *pkdata, const kdx::Real *eps, const kdx::Int *imiss, const kdx::Int *iptype,                 \
      const kdx::Real *hweir, const kdx::Real *traux, const kdx::Real *aact, const kdx::Real *fpl,                  \
      const kdx::Int *npass, const kdx::Real *wlen, const kdx::Real *fldat1, const kdx::Real *fldat2,               \
      const kdx::Real *fhole, const kdx::Int *itraux, const kdx::Real *fldat3, const kdx::Real *pitch,              \
      const kdx::Int *ilchar, const kdx::Int *ivelb, const kdx::Real *gencor, const kdx::Int *istgb,                \
      const kdx::Int *istge, const kdx::Int *larea

#define KDX_G_MTC_PARAMS                                                                                            \
  Int &g_p_, Int &kstg, Real &flowl, Real *g_flowl, Int &ldg_flowl, Real &flowv, Real *g_flowv, Int &ldg_flowv,     \
      Real &pres, Real *g_pres, Int &ldg_pres, Real &templ, Real *g_templ, Int &ldg_templ, Real &tempv, Real &amwl, \
      Real *g_amwl, Int &ldg_amwl, Real &amwv, Real *g_amwv, Int &ldg_amwv, Real &viscl, Real *g_viscl,             \
      Int &ldg_viscl, Real &rhoml, Real *g_rhoml, Int &ldg_rhoml, Real &sigma, Real *g_sigma, Int &ldg_sigma,       \
      Real &viscv, Real *g_viscv, Int &ldg_viscv, Real &rhomv, Real *g_rhomv, Int &ldg_rhomv, Real &aint,           \
      Real *g_aint, Int &ldg_aint, Real &fmtc, Real *g_fmtc, Int &ldg_fmtc, Real &expd, Int &isect, Int &icorr,     \
      Real &acol, Real *g_acol, Int &ldg_acol, Real &diam, Real *g_diam, Int &ldg_diam, Real &hseg, Real *g_hseg,   \
      Int &ldg_hseg, Real &dnom, Real &pkarea, Real &sigc, Real &pkaux, Real *pkdata, Real &eps, Int &imiss,        \
      Int &iptype, Real &hweir, Real &traux, Real *g_traux, Int &ldg_traux, Real &aact, Real *g_aact,              \
      Int &ldg_aact, Real &fpl, Real *g_fpl, Int &ldg_fpl, Int &npass, Real &wlen, Real *g_wlen, Int &ldg_wlen,     \
      Real &fldat1, Real &fldat2, Real &fhole, Int &itraux, Real &fldat3, Real &pitch, Int &ilchar, Int &ivelb,     \
      Real *gencor, Int &istgb, Int &istge, Int &larea

// The shared head of the heat-transfer routines' lists (liquid and vapour differ in the phase's
// property names and in the liquid's velocity option).
#define KDX_HTC_COMMON(AMW, VISC, RHOM, CPM, COND)                                                              \
  Int& kstg, Real& flowl, Real& flowv, Real& pres, Real& templ, Real& tempv, Real& AMW, Real& VISC, Real& RHOM, \
      Real& CPM, Real& COND, Real& aint, Real& fhtc, Real& expk, Real& expd, Int& isect, Int& ihcorr, Real& acol, \
      Real& diam, Real& hseg, Real& pkarea, Real& eps, Int& imiss, Int& iptype, Real& hweir, Real& aact,           \
      Int& npass, Real& wlen, Int& itraux, Int& ilchar

#define KDX_G_HTC_COMMON(AMW, VISC, RHOM, CPM, COND)                                                                 \
  Int &g_p_, Int &kstg, Real &flowl, Real *g_flowl, Int &ldg_flowl, Real &flowv, Real *g_flowv, Int &ldg_flowv,      \
      Real &pres, Real *g_pres, Int &ldg_pres, Real &templ, Real *g_templ, Int &ldg_templ, Real &tempv, Real &AMW,   \
      Real *g_##AMW, Int &ldg_##AMW, Real &VISC, Real *g_##VISC, Int &ldg_##VISC, Real &RHOM, Real *g_##RHOM,        \
      Int &ldg_##RHOM, Real &CPM, Real *g_##CPM, Int &ldg_##CPM, Real &COND, Real *g_##COND, Int &ldg_##COND,        \
      Real &aint, Real *g_aint, Int &ldg_aint, Real &fhtc, Real *g_fhtc, Int &ldg_fhtc, Real &expk, Real &expd,      \
      Int &isect, Int &ihcorr, Real &acol, Real *g_acol, Int &ldg_acol, Real &diam, Real *g_diam, Int &ldg_diam,     \
      Real &hseg, Real *g_hseg, Int &ldg_hseg, Real &pkarea, Real &eps, Int &imiss, Int &iptype, Real &hweir,        \
      Real &aact, Real *g_aact, Int &ldg_aact, Int &npass, Real &wlen, Real *g_wlen, Int &ldg_wlen, Int &itraux,     \
      Int &ilchar

// The lists of the area correlation (45 arguments) and of its twin (84).
#define KDX_AREA_PARAMS                                                                                              \
  Int &kstg, Real &flowl, Real &flowv, Real &pres, Real &templ, Real &tempv, Real &amwl, Real &amwv, Real &viscl,    \
      Real &rhoml, Real &sigma, Real &viscv, Real &rhomv, Real &aint, Int &isect, Int &iacorr, Real &acol,          \
      Real &diam, Real &hseg, Real &dnom, Real &pkarea, Real &sigc, Real &pkaux, Real *pkdata, Real &eps,           \
      Int &imiss, Int &iptype, Real &hweir, Real &traux, Real &aact, Real &fpl, Int &npass, Real &wlen,             \
      Real &fldat1, Real &fldat2, Real &fhole, Int &itraux, Real &fldat3, Real &pitch, Int &ilchar, Int &ivelb,     \
      Real *gencor, Int &istgb, Int &istge, Int &pkcode3

#define KDX_G_AREA_PARAMS                                                                                            \
  Int &g_p_, Int &kstg, Real &flowl, Real *g_flowl, Int &ldg_flowl, Real &flowv, Real *g_flowv, Int &ldg_flowv,      \
      Real &pres, Real *g_pres, Int &ldg_pres, Real &templ, Real *g_templ, Int &ldg_templ, Real &tempv, Real &amwl,  \
      Real *g_amwl, Int &ldg_amwl, Real &amwv, Real *g_amwv, Int &ldg_amwv, Real &viscl, Real *g_viscl,            \
      Int &ldg_viscl, Real &rhoml, Real *g_rhoml, Int &ldg_rhoml, Real &sigma, Real *g_sigma, Int &ldg_sigma,      \
      Real &viscv, Real *g_viscv, Int &ldg_viscv, Real &rhomv, Real *g_rhomv, Int &ldg_rhomv, Real &aint,          \
      Real *g_aint, Int &ldg_aint, Int &isect, Int &iacorr, Real &acol, Real *g_acol, Int &ldg_acol, Real &diam,   \
      Real *g_diam, Int &ldg_diam, Real &hseg, Real *g_hseg, Int &ldg_hseg, Real &dnom, Real &pkarea, Real &sigc,  \
      Real &pkaux, Real *pkdata, Real &eps, Int &imiss, Int &iptype, Real &hweir, Real &traux, Real *g_traux,      \
      Int &ldg_traux, Real &aact, Real *g_aact, Int &ldg_aact, Real &fpl, Real *g_fpl, Int &ldg_fpl, Int &npass,   \
      Real &wlen, Real *g_wlen, Int &ldg_wlen, Real &fldat1, Real &fldat2, Real &fhole, Int &itraux, Real &fldat3, \
      Real &pitch, Int &ilchar, Int &ivelb, Real *gencor, Int &istgb, Int &istge, Int &pkcode3

// The lists of the holdup correlation (41 arguments) and of its twin (82).
#define KDX_HOLD_PARAMS                                                                                              \
  Int &kstg, Real &flowl, Real &flowv, Real &amwl, Real &amwv, Real &viscl, Real &rhoml, Real &sigma, Real &viscv,   \
      Real &rhomv, Real &hl, Real &hv0, Real &hv1, Int &isect, Int &ihold, Real &acol, Real &diam, Real &hseg,       \
      Real &dnom, Real &pkarea, Real &sigc, Real &pkaux, Real *pkdata, Real &eps, Real &pl, Real &pv, Int &imiss,   \
      Int &iptype, Real &hweir, Real &traux, Real &aact, Real &fpl, Int &npass, Real &wlen, Real &fldat1,           \
      Real &fldat2, Real &fhole, Int &itraux, Real &spacing, Real &pitch, Real &unused41

#define KDX_G_HOLD_PARAMS                                                                                            \
  Int &g_p_, Int &kstg, Real &flowl, Real *g_flowl, Int &ldg_flowl, Real &flowv, Real *g_flowv, Int &ldg_flowv,      \
      Real &amwl, Real *g_amwl, Int &ldg_amwl, Real &amwv, Real *g_amwv, Int &ldg_amwv, Real &viscl, Real *g_viscl,  \
      Int &ldg_viscl, Real &rhoml, Real *g_rhoml, Int &ldg_rhoml, Real &sigma, Real *g_sigma, Int &ldg_sigma,       \
      Real &viscv, Real *g_viscv, Int &ldg_viscv, Real &rhomv, Real *g_rhomv, Int &ldg_rhomv, Real &hl,             \
      Real *g_hl, Int &ldg_hl, Real &hv0, Real *g_hv0, Int &ldg_hv0, Real &hv1, Real *g_hv1, Int &ldg_hv1,          \
      Int &isect, Int &ihold, Real &acol, Real *g_acol, Int &ldg_acol, Real &diam, Real *g_diam, Int &ldg_diam,     \
      Real &hseg, Real *g_hseg, Int &ldg_hseg, Real &dnom, Real &pkarea, Real &sigc, Real &pkaux, Real *pkdata,     \
      Real &eps, Real &pl, Real &pv, Int &imiss, Int &iptype, Real &hweir, Real &traux, Real *g_traux,              \
      Int &ldg_traux, Real &aact, Real *g_aact, Int &ldg_aact, Real &fpl, Real *g_fpl, Int &ldg_fpl, Int &npass,    \
      Real &wlen, Real *g_wlen, Int &ldg_wlen, Real &fldat1, Real &fldat2, Real &fhole, Int &itraux,                \
      Real &spacing, Real &pitch, Real &unused41, Real *g_unused41, Int &ldg_unused41

extern "C" {
// Liquid and vapour mass-transfer factor K (position 15) and diffusivity exponent n (16) of the
// stage's tray or packing correlation: K D^n is the film coefficient times the stage's
// interfacial area times the phase's molar density. A call that cannot give a result writes NaN
// and counts it in VT_CORERR word 27, with a message.
__attribute__((visibility("default"))) void VT_LMTRFC(KDX_MTC_PARAMS);
__attribute__((visibility("default"))) void VT_VMTRFC(KDX_MTC_PARAMS);
// Tray froth functions (Bennett, Agrawal & Cook 1983): relative froth density, froth
// coefficient, clear-liquid height.
__attribute__((visibility("default"))) kdx::Real VT_BENNETTA(const kdx::Real* u, const kdx::Real* rhol,
                                                             const kdx::Real* rhov);
__attribute__((visibility("default"))) kdx::Real VT_BENNETTC(const kdx::Real* hw);
__attribute__((visibility("default"))) kdx::Real VT_BENNETTHL(const kdx::Real* alpha, const kdx::Real* hw,
                                                              const kdx::Real* c, const kdx::Real* ql,
                                                              const kdx::Real* lw);
}

namespace kdx {

void G_VT_LMTRFC(KDX_G_MTC_PARAMS);
void G_VT_VMTRFC(KDX_G_MTC_PARAMS);

// Specific interfacial area of the stage (position 14): per unit packed volume for packings, per
// unit bubbling area for trays.
void VTAREA(KDX_AREA_PARAMS);
void G_VTAREA(KDX_G_AREA_PARAMS);

// Liquid holdup HL (11) and vapour holdup terms HV0 (12), HV1 (13) of the stage, volumes.
void VTHOLD(KDX_HOLD_PARAMS);
void G_VTHOLD(KDX_G_HOLD_PARAMS);

// First-order update of a property F from the reference state (x0 over NC, T0, P0) with the
// derivatives dF (stride apart): composition terms, and temperature (mode 1, 2) and pressure
// (mode 2) terms.
void VTCRH0(Real& f, Int& nc, Real* x, Int& ntp, Real& t, Real& p, Real* ref, Real* dfdx, Int& stride);
void G_VTCRH0(Int& g_p_, Real& f, Real* g_f, Int& ldg_f, Int& nc, Real* x, Real* g_x, Int& ldg_x, Int& ntp, Real& t,
              Real* g_t, Int& ldg_t, Real& p, Real* g_p, Int& ldg_p, Real* ref, Real* dfdx, Int& stride);
// Compressed liquid (VTCRH1: flag 0 or less) or vapour (VTCRH2: flag 0 or more) composition to
// the column's list; the index list is not read.
void VTCRH1(Int* flag, Int& nc, Int* idx, Real* src, Real* dst);
void VTCRH2(Int* flag, Int& nc, Int* idx, Real* src, Real* dst);
void G_VTCRH1(Int& g_p_, Int* flag, Int& nc, Int* idx, Real* src, Real* g_src, Int& ldg_src, Real* dst, Real* g_dst,
              Int& ldg_dst);
void G_VTCRH2(Int& g_p_, Int* flag, Int& nc, Int* idx, Real* src, Real* g_src, Int& ldg_src, Real* dst, Real* g_dst,
              Int& ldg_dst);

// Heat-transfer factor Fh and exponents eK, eD of the liquid and the vapour: h A = Fh K^eK D^eD.
void VTHTCL(KDX_HTC_COMMON(amwl, viscl, rhoml, cpml, condl), Int& ivelb, Real* gencor);
void VTHTCV(KDX_HTC_COMMON(amwv, viscv, rhomv, cpmv, condv), Real* gencor);
void G_VTHTCL(KDX_G_HTC_COMMON(amwl, viscl, rhoml, cpml, condl), Int& ivelb, Real* gencor);
void G_VTHTCV(KDX_G_HTC_COMMON(amwv, viscv, rhomv, cpmv, condv), Real* gencor);

Real G_VT_BENNETTA(Int& g_p_, Real& u, Real* g_u, Int& ldg_u, Real& rhol, Real* g_rhol, Int& ldg_rhol, Real& rhov,
                   Real* g_rhov, Int& ldg_rhov, Real* g_res, Int& ldg_res);
Real G_VT_BENNETTHL(Int& g_p_, Real& alpha, Real* g_alpha, Int& ldg_alpha, Real& hw, Real& c, Real& ql, Real* g_ql,
                    Int& ldg_ql, Real& lw, Real* g_lw, Int& ldg_lw, Real* g_res, Int& ldg_res);

// Residuals r1 (holdup), r2 (pressure drop) of the BRF-92 pair and their four partials; the
// pressure-drop gradient (12) and the vapour density (6) may be pulled back into range.
void VTBRFG(Real& s, Real& theta, Real& eps, Real& viscl, Real& rhol, Real& rhov, Real& ul, Real& dpdry, Real& dpfl,
            Real& ft, Real& h, Real& p, Real& r1, Real& r2, Real& j11, Real& j12, Real& j21, Real& j22);
void G_VTBRFG(Int& g_p_, Real& s, Real& theta, Real& eps, Real& viscl, Real* g_viscl, Int& ldg_viscl, Real& rhol,
              Real* g_rhol, Int& ldg_rhol, Real& rhov, Real* g_rhov, Int& ldg_rhov, Real& ul, Real* g_ul, Int& ldg_ul,
              Real& dpdry, Real* g_dpdry, Int& ldg_dpdry, Real& dpfl, Real& ft, Real* g_ft, Int& ldg_ft, Real& h,
              Real* g_h, Int& ldg_h, Real& p, Real* g_p, Int& ldg_p, Real& r1, Real* g_r1, Int& ldg_r1, Real& r2,
              Real* g_r2, Int& ldg_r2, Real& j11, Real& j12, Real* g_j12, Int& ldg_j12, Real& j21, Real* g_j21,
              Int& ldg_j21, Real& j22);

}  // namespace kdx
