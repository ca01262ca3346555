// VTHTCL, VTHTCV: liquid and vapour heat-transfer factor of a stage in the factored form
// h A = Fh K^eK D^eD (K the phase's mass-transfer factor, D its mean diffusivity);
// G_VTHTCL, G_VTHTCV their twins over the same template.
//
// In:     flows, the phase's molecular weight, viscosity, molar density, molar heat capacity
//         and thermal conductivity, the specific interfacial area, section kind, code, column
//         and tray data, the generalized-correlation options and constants.
// Out:    Fh (position 13), eK (14), eD (15); the twins also Fh's derivatives.
// Status: none of their own: an unknown code, section kind or option, a non-positive property or
//         dimension, or more than 100 directions gives NaN, message 2901 and a count in VT_CORERR
//         word 27.
// Kept:   none: no length or velocity is carried from one call to the next.
#include <limits>
#include <string>

#include "core/format.h"
#include "src/ratebased/correlations/area.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/guard.h"

namespace kdx {
namespace {

using ad::Dual;
using ad::seed;
using corr::Stage;

constexpr Real kHeatNaN = std::numeric_limits<Real>::quiet_NaN();

// One phase's properties beside the stage's flows and dimensions.
template <class S>
struct PhaseProps {
  S amw, visc, rhom, cpm, cond;
};

template <class S>
struct Htc {
  S fh;
  Real ek = 0.0, ed = 0.0;
};

bool heat_fail(const char* rt, const std::string& what) {
  corr::fail(rt, what);
  return false;
}

// Code 1: the Chilton-Colburn analogy, h = cp rho k (alpha/D)^2/3 with alpha = lambda/(rho cp),
// summed over the area: h A = K cp (alpha/D)^2/3.
// Code 99: Nu = C Sh^e1 Re^e2 Sc^e3 Pr^e4 on the characteristic length of the section's option,
// solved for h A.
template <class S>
bool heat_transfer(bool vapour, const Stage<S>& s, const PhaseProps<S>& p, Htc<S>& h, const char* rt) {
  if (!corr::positive(ad::val(p.rhom), rt, "MOLAR DENSITY") || !corr::positive(ad::val(p.cpm), rt, "HEAT CAPACITY") ||
      !corr::positive(ad::val(p.cond), rt, "THERMAL CONDUCTIVITY"))
    return false;
  if (s.icorr == 1) {
    const S alpha = p.cond / (p.rhom * p.cpm);
    h = {p.cpm * ad::pw(alpha, 0.666666667), 1.0, -0.666666667};
    return true;
  }
  if (s.icorr != 99) return heat_fail(rt, "UNKNOWN HEAT-TRANSFER CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  if (s.isect != 1 && s.isect != 2)
    return heat_fail(rt, "UNKNOWN SECTION KIND " + fmt::I(s.isect, 0) + " FOR A HEAT-TRANSFER CORRELATION.");
  if (!corr::positive(ad::val(p.amw), rt, "MOLECULAR WEIGHT") || !corr::positive(ad::val(p.visc), rt, "VISCOSITY"))
    return false;
  S dc, u, area;
  const S flow = vapour ? s.flowv : s.flowl;
  if (s.isect == 1) {
    if (!corr::positive(s.pkarea, rt, "PACKING SPECIFIC AREA") || !corr::packing_length(s, dc))
      return heat_fail(rt, "UNKNOWN CHARACTERISTIC-LENGTH OPTION OF THE GENERALIZED CORRELATION.");
    u = flow / s.acol / p.rhom;
    area = s.aint * s.acol * s.hseg;
  } else {
    if (!corr::tray_length(s, dc))
      return heat_fail(rt, "UNKNOWN CHARACTERISTIC-LENGTH OPTION OF THE GENERALIZED CORRELATION.");
    if (vapour) {
      u = flow / s.aact / p.rhom;
    } else if (s.ivelb == 1) {
      u = flow / s.aact / p.rhom;
    } else if (s.ivelb == 2) {
      u = flow / s.wlen / s.hweir / p.rhom / Real(s.npass);
    } else {
      return heat_fail(rt, "UNKNOWN LIQUID-VELOCITY OPTION OF THE GENERALIZED TRAY CORRELATION.");
    }
    area = s.aint * s.aact;
  }
  if (!corr::positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH") ||
      !corr::positive(ad::val(area), rt, "INTERFACIAL AREA"))
    return false;
  // The phase's block of the constants record: C, then the exponents of Sh, Re, Sc, Pr.
  const int w = s.isect == 1 ? (vapour ? 21 : 26) : (vapour ? 18 : 23);
  const Real c = s.gc(w), e1 = s.gc(w + 1), e2 = s.gc(w + 2), e3 = s.gc(w + 3), e4 = s.gc(w + 4);
  const S rho = p.rhom * p.amw;
  const S re = dc * rho * u / p.visc, nu = p.visc / rho, pr = p.cpm * p.visc / p.cond / p.amw;
  h = {c * p.cond * ad::pw(dc / area, e1 - 1.0) * ad::pw(re, e2) * ad::pw(nu, e3) * ad::pw(pr, e4) / ad::pw(p.rhom, e1),
       e1, -(e1 + e3)};
  return true;
}

}  // namespace

namespace {

Stage<Real> plain_stage(Real flowl, Real flowv, Real aint, Int isect, Int ihcorr, Real acol, Real diam, Real hseg,
                        Real pkarea, Real eps, Real hweir, Real aact, Int npass, Real wlen, Int ilchar, Int ivelb,
                        const Real* gencor) {
  Stage<Real> s;
  s.flowl = flowl, s.flowv = flowv, s.aint = aint, s.acol = acol, s.diam = diam, s.hseg = hseg, s.aact = aact;
  s.wlen = wlen, s.pkarea = pkarea, s.eps = eps, s.hweir = hweir, s.isect = isect, s.icorr = ihcorr;
  s.npass = npass, s.ilchar = ilchar, s.ivelb = ivelb, s.gencor = gencor;
  return s;
}

void plain(bool vapour, const char* rt, const Stage<Real>& s, const PhaseProps<Real>& p, Real& fhtc, Real& expk,
           Real& expd) {
  Htc<Real> h;
  if (!heat_transfer(vapour, s, p, h, rt)) {
    fhtc = expk = expd = kHeatNaN;
    return;
  }
  fhtc = h.fh, expk = h.ek, expd = h.ed;
}

}  // namespace

void VTHTCL(KDX_HTC_COMMON(amwl, viscl, rhoml, cpml, condl), Int& ivelb, Real* gencor) {
  (void)kstg, (void)pres, (void)templ, (void)tempv, (void)imiss, (void)iptype, (void)itraux;
  plain(false, "VTHTCL",
        plain_stage(flowl, flowv, aint, isect, ihcorr, acol, diam, hseg, pkarea, eps, hweir, aact, npass, wlen, ilchar,
                    ivelb, gencor),
        {amwl, viscl, rhoml, cpml, condl}, fhtc, expk, expd);
}

void VTHTCV(KDX_HTC_COMMON(amwv, viscv, rhomv, cpmv, condv), Real* gencor) {
  (void)kstg, (void)pres, (void)templ, (void)tempv, (void)imiss, (void)iptype, (void)itraux;
  plain(true, "VTHTCV",
        plain_stage(flowl, flowv, aint, isect, ihcorr, acol, diam, hseg, pkarea, eps, hweir, aact, npass, wlen, ilchar,
                    0, gencor),
        {amwv, viscv, rhomv, cpmv, condv}, fhtc, expk, expd);
}

namespace {

// The twin's stage: the flows and dimensions seeded with their derivative arrays.
Stage<ad::Dual> twin_stage(Real flowl, const Real* g_flowl, Real flowv, const Real* g_flowv, Real aint,
                           const Real* g_aint, Real acol, const Real* g_acol, Real diam, const Real* g_diam, Real hseg,
                           const Real* g_hseg, Real aact, const Real* g_aact, Real wlen, const Real* g_wlen) {
  Stage<ad::Dual> s;
  s.flowl = ad::seed(flowl, g_flowl), s.flowv = ad::seed(flowv, g_flowv), s.aint = ad::seed(aint, g_aint);
  s.acol = ad::seed(acol, g_acol), s.diam = ad::seed(diam, g_diam), s.hseg = ad::seed(hseg, g_hseg);
  s.aact = ad::seed(aact, g_aact), s.wlen = ad::seed(wlen, g_wlen);
  return s;
}

void twin(bool vapour, const char* rt, Int g_p_, Stage<ad::Dual>& s, const PhaseProps<ad::Dual>& p, Real& fhtc,
          Real* g_fhtc, Real& expk, Real& expd) {
  Htc<ad::Dual> h;
  if (!heat_transfer(vapour, s, p, h, rt)) {
    h.fh = ad::Dual(kHeatNaN);
    for (int k = 0; k < ad::live_dirs(); ++k) h.fh.d[k] = kHeatNaN;
    h.ek = h.ed = kHeatNaN;
  }
  (void)g_p_;
  ad::store(h.fh, fhtc, g_fhtc);
  expk = h.ek, expd = h.ed;
}

}  // namespace

void G_VTHTCL(KDX_G_HTC_COMMON(amwl, viscl, rhoml, cpml, condl), Int& ivelb, Real* gencor) {
  (void)kstg, (void)pres, (void)g_pres, (void)ldg_pres, (void)templ, (void)g_templ, (void)ldg_templ, (void)tempv;
  (void)ldg_flowl, (void)ldg_flowv, (void)ldg_amwl, (void)ldg_viscl, (void)ldg_rhoml, (void)ldg_cpml, (void)ldg_condl;
  (void)ldg_aint, (void)ldg_fhtc, (void)ldg_acol, (void)ldg_diam, (void)ldg_hseg, (void)ldg_aact, (void)ldg_wlen;
  (void)imiss, (void)iptype, (void)itraux;
  if (!corr::directions_ok(g_p_, "G_VTHTCL")) {
    fhtc = expk = expd = kHeatNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  Stage<ad::Dual> s = twin_stage(flowl, g_flowl, flowv, g_flowv, aint, g_aint, acol, g_acol, diam, g_diam, hseg, g_hseg,
                                 aact, g_aact, wlen, g_wlen);
  s.pkarea = pkarea, s.eps = eps, s.hweir = hweir, s.isect = isect, s.icorr = ihcorr, s.npass = npass;
  s.ilchar = ilchar, s.ivelb = ivelb, s.gencor = gencor;
  twin(false, "G_VTHTCL", g_p_, s,
       {ad::seed(amwl, g_amwl), ad::seed(viscl, g_viscl), ad::seed(rhoml, g_rhoml), ad::seed(cpml, g_cpml),
        ad::seed(condl, g_condl)},
       fhtc, g_fhtc, expk, expd);
}

void G_VTHTCV(KDX_G_HTC_COMMON(amwv, viscv, rhomv, cpmv, condv), Real* gencor) {
  (void)kstg, (void)pres, (void)g_pres, (void)ldg_pres, (void)templ, (void)g_templ, (void)ldg_templ, (void)tempv;
  (void)ldg_flowl, (void)ldg_flowv, (void)ldg_amwv, (void)ldg_viscv, (void)ldg_rhomv, (void)ldg_cpmv, (void)ldg_condv;
  (void)ldg_aint, (void)ldg_fhtc, (void)ldg_acol, (void)ldg_diam, (void)ldg_hseg, (void)ldg_aact, (void)ldg_wlen;
  (void)imiss, (void)iptype, (void)itraux;
  if (!corr::directions_ok(g_p_, "G_VTHTCV")) {
    fhtc = expk = expd = kHeatNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  Stage<ad::Dual> s = twin_stage(flowl, g_flowl, flowv, g_flowv, aint, g_aint, acol, g_acol, diam, g_diam, hseg, g_hseg,
                                 aact, g_aact, wlen, g_wlen);
  s.pkarea = pkarea, s.eps = eps, s.hweir = hweir, s.isect = isect, s.icorr = ihcorr, s.npass = npass;
  s.ilchar = ilchar, s.gencor = gencor;
  twin(true, "G_VTHTCV", g_p_, s,
       {ad::seed(amwv, g_amwv), ad::seed(viscv, g_viscv), ad::seed(rhomv, g_rhomv), ad::seed(cpmv, g_cpmv),
        ad::seed(condv, g_condv)},
       fhtc, g_fhtc, expk, expd);
}

}  // namespace kdx
