// VT_LMTRFC, VT_VMTRFC: liquid and vapour mass-transfer factor and diffusivity exponent of a
// stage by its tray or packing correlation; G_VT_LMTRFC, G_VT_VMTRFC their derivative twins,
// the same templates (mtc.h) on ad::Dual.
//
// In:     flows, mean molecular weights, viscosities, molar densities, surface tension, the
//         area of the area correlation, section kind and code, column, packing and tray data.
// Out:    the factor K and the exponent n (K D^n in kmol/s); the twins also K's derivatives.
// Status: none of their own: a call that cannot give a result (unknown section kind, code or
//         option, degenerate geometry or properties, more than 100 directions) writes NaN, issues
//         message 2901 and counts it in VT_CORERR word 27; replaced infeasible intermediates are
//         counted in words 1 to 12, 19 and 28.
// Kept:   none: no characteristic length or velocity is carried from one call to the next.
#include <limits>

#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/mtc.h"

namespace kdx {
namespace {

using corr::Phase;
using corr::Stage;
using ad::Dual;
using ad::seed;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

Stage<Real> plain_stage(KDX_MTC_PARAMS) {
  (void)kstg;
  Stage<Real> s;
  s.flowl = *flowl, s.flowv = *flowv, s.pres = *pres, s.templ = *templ, s.amwl = *amwl, s.amwv = *amwv;
  s.viscl = *viscl, s.rhoml = *rhoml, s.sigma = *sigma, s.viscv = *viscv, s.rhomv = *rhomv, s.aint = *aint;
  s.acol = *acol, s.diam = *diam, s.hseg = *hseg, s.traux = *traux, s.aact = *aact, s.fpl = *fpl, s.wlen = *wlen;
  s.tempv = *tempv, s.dnom = *dnom, s.pkarea = *pkarea, s.sigc = *sigc, s.pkaux = *pkaux, s.eps = *eps;
  s.hweir = *hweir, s.fldat1 = *fldat1, s.fldat2 = *fldat2, s.fhole = *fhole, s.fldat3 = *fldat3, s.pitch = *pitch;
  s.pkdata = pkdata, s.gencor = gencor;
  s.isect = *isect, s.icorr = *icorr, s.imiss = *imiss, s.iptype = *iptype, s.npass = *npass, s.itraux = *itraux;
  s.ilchar = *ilchar, s.ivelb = *ivelb, s.istgb = *istgb, s.istge = *istge, s.larea = on(*larea);
  (void)fmtc, (void)expd;
  return s;
}

void plain(Phase ph, const char* rt, const Stage<Real>& s, Real* fmtc, Real* expd) {
  corr::Mtc<Real> m;
  if (!corr::mass_transfer(ph, s, m, rt)) {
    *fmtc = kNaN, *expd = kNaN;
    return;
  }
  *fmtc = m.k, *expd = m.n;
}

// The twin: every active argument seeded with its derivative array, the passive ones as given.
void twin(Phase ph, const char* rt, KDX_G_MTC_PARAMS) {
  (void)kstg, (void)ldg_flowl, (void)ldg_flowv, (void)ldg_pres, (void)ldg_templ, (void)ldg_amwl, (void)ldg_amwv;
  (void)ldg_viscl, (void)ldg_rhoml, (void)ldg_sigma, (void)ldg_viscv, (void)ldg_rhomv, (void)ldg_aint;
  (void)ldg_fmtc, (void)ldg_acol, (void)ldg_diam, (void)ldg_hseg, (void)ldg_traux, (void)ldg_aact, (void)ldg_fpl;
  (void)ldg_wlen;
  if (!corr::directions_ok(g_p_, rt)) {
    fmtc = kNaN, expd = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  Stage<Dual> s;
  s.flowl = seed(flowl, g_flowl), s.flowv = seed(flowv, g_flowv), s.pres = seed(pres, g_pres);
  s.templ = seed(templ, g_templ), s.amwl = seed(amwl, g_amwl), s.amwv = seed(amwv, g_amwv);
  s.viscl = seed(viscl, g_viscl), s.rhoml = seed(rhoml, g_rhoml), s.sigma = seed(sigma, g_sigma);
  s.viscv = seed(viscv, g_viscv), s.rhomv = seed(rhomv, g_rhomv), s.aint = seed(aint, g_aint);
  s.acol = seed(acol, g_acol), s.diam = seed(diam, g_diam), s.hseg = seed(hseg, g_hseg);
  s.traux = seed(traux, g_traux), s.aact = seed(aact, g_aact), s.fpl = seed(fpl, g_fpl), s.wlen = seed(wlen, g_wlen);
  s.tempv = tempv, s.dnom = dnom, s.pkarea = pkarea, s.sigc = sigc, s.pkaux = pkaux, s.eps = eps, s.hweir = hweir;
  s.fldat1 = fldat1, s.fldat2 = fldat2, s.fhole = fhole, s.fldat3 = fldat3, s.pitch = pitch;
  s.pkdata = pkdata, s.gencor = gencor;
  s.isect = isect, s.icorr = icorr, s.imiss = imiss, s.iptype = iptype, s.npass = npass, s.itraux = itraux;
  s.ilchar = ilchar, s.ivelb = ivelb, s.istgb = istgb, s.istge = istge, s.larea = on(larea);
  corr::Mtc<Dual> m;
  if (!corr::mass_transfer(ph, s, m, rt)) {
    m.k = Dual(kNaN);
    for (int k = 0; k < ad::live_dirs(); ++k) m.k.d[k] = kNaN;
    m.n = kNaN;
  }
  ad::store(m.k, fmtc, g_fmtc);
  expd = m.n;
}

}  // namespace

#define KDX_MTC_NAMES                                                                                                \
  kstg, flowl, flowv, pres, templ, tempv, amwl, amwv, viscl, rhoml, sigma, viscv, rhomv, aint, fmtc, expd, isect,    \
      icorr, acol, diam, hseg, dnom, pkarea, sigc, pkaux, pkdata, eps, imiss, iptype, hweir, traux, aact, fpl, npass, \
      wlen, fldat1, fldat2, fhole, itraux, fldat3, pitch, ilchar, ivelb, gencor, istgb, istge, larea
#define KDX_G_MTC_NAMES                                                                                              \
  g_p_, kstg, flowl, g_flowl, ldg_flowl, flowv, g_flowv, ldg_flowv, pres, g_pres, ldg_pres, templ, g_templ,          \
      ldg_templ, tempv, amwl, g_amwl, ldg_amwl, amwv, g_amwv, ldg_amwv, viscl, g_viscl, ldg_viscl, rhoml, g_rhoml,   \
      ldg_rhoml, sigma, g_sigma, ldg_sigma, viscv, g_viscv, ldg_viscv, rhomv, g_rhomv, ldg_rhomv, aint, g_aint,      \
      ldg_aint, fmtc, g_fmtc, ldg_fmtc, expd, isect, icorr, acol, g_acol, ldg_acol, diam, g_diam, ldg_diam, hseg,    \
      g_hseg, ldg_hseg, dnom, pkarea, sigc, pkaux, pkdata, eps, imiss, iptype, hweir, traux, g_traux, ldg_traux,     \
      aact, g_aact, ldg_aact, fpl, g_fpl, ldg_fpl, npass, wlen, g_wlen, ldg_wlen, fldat1, fldat2, fhole, itraux,     \
      fldat3, pitch, ilchar, ivelb, gencor, istgb, istge, larea

void G_VT_LMTRFC(KDX_G_MTC_PARAMS) { twin(Phase::Liquid, "G_VT_LMTRFC", KDX_G_MTC_NAMES); }
void G_VT_VMTRFC(KDX_G_MTC_PARAMS) { twin(Phase::Vapour, "G_VT_VMTRFC", KDX_G_MTC_NAMES); }

}  // namespace kdx

extern "C" void VT_LMTRFC(KDX_MTC_PARAMS) {
  kdx::plain(kdx::corr::Phase::Liquid, "VT_LMTRFC", kdx::plain_stage(KDX_MTC_NAMES), fmtc, expd);
}
extern "C" void VT_VMTRFC(KDX_MTC_PARAMS) {
  kdx::plain(kdx::corr::Phase::Vapour, "VT_VMTRFC", kdx::plain_stage(KDX_MTC_NAMES), fmtc, expd);
}
