// VTHOLD: liquid holdup and the two vapour holdup terms of a stage by the section's holdup
// correlation; G_VTHOLD its twin over the same template.
//
// In:     flows, molecular weights, viscosities, molar densities, surface tension, section kind
//         and holdup code, column, packing and tray data, given holdup percentages.
// Out:    HL (position 11, a volume), HV0 (12), HV1 (13): the caller's vapour holdup is
//         factor x HV1 + HV0. A packing gives HV1 = 0; a percentage not given leaves its holdup at
//         the real missing marker.
// Status: none of its own. Infeasible intermediates are replaced and counted in VT_CORERR words
//         14 to 24; an unknown section kind or code, a Raschig code (5, 6) on a
//         packing without loading, flooding and hold-up constants, non-positive geometry or
//         properties, or more than 100 directions gives
//         NaN, message 2901 and a count in word 27.
// Kept:   none.
#include <cmath>
#include <limits>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/montz.h"
#include "src/ratebased/correlations/area.h"
#include "src/ratebased/correlations/brf92.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/raschig.h"
#include "src/records/records.h"

namespace kdx {
namespace {

using ad::Dual;
using ad::seed;
using corr::Stage;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kGh = 9.80665;  // gravity of the holdup correlations

void count(int w) { VT_CORERR.i(w) -= 1; }
Real floor_value() { return DMS_RGLOB.r(dmsw::FLOOR); }

template <class S>
struct Hold {
  S hl, hv0, hv1;
};

// The library's structured-packing hold-up (percent), plain or with the load's derivatives.
Real montz_holdup(Real at, Real load, Real mwl) {
  Real h = 0.0;
  MONTZ_HOLDUP(&at, &load, &h, &mwl);
  return h;
}
Dual montz_holdup(Real at, Dual load, const Dual& mwl) {
  Int p = ad::live_dirs(), ld = ad::kMaxDirs;
  Real m = mwl.v;
  Dual h;
  G_MONTZ_HOLDUP(p, at, load.v, load.d, ld, h.v, h.d, ld, m);
  return h;
}

bool hold_fail(const char* rt, const std::string& what) {
  corr::fail(rt, what);
  return false;
}

// Stichlmair, Bravo & Fair, Gas Sep. Purif. 3 (1989) 19: the irrigated-bed pressure drop and
// holdup of a particle model, h = h0 (1 + 20 x^2) with x the pressure-drop gradient over rhoL g,
// solved by Newton steps on x/xd = ((1 - eps + h)/(1 - eps))^((2 + c)/3) / (1 - h/eps)^4.65.
template <class S>
S stichlmair89(const Stage<S>& s) {
  const Real eps = s.eps, at = s.pkarea, c1 = s.pkw(corr::pk::C1), c2 = s.pkw(corr::pk::C2), c3 = s.pkw(corr::pk::C3);
  const S uv = s.flowv / (s.rhomv * s.acol), ul = s.flowl / (s.rhoml * s.acol);
  const S rhol = s.rhol(), rhov = s.rhov();
  const Real dp = 6.0 * std::fabs(1.0 - eps) / at;
  const S rev = dp * uv * rhov / s.viscv;
  S f0 = c3 + c1 / rev + c2 / ad::pw(rev, 0.5);
  if (ad::val(f0) <= floor_value()) {
    f0 = S(10.0);
    count(corerr::STI89_FRICTION);
  }
  const S c = (-c1 / rev - 0.5 * c2 / ad::pw(rev, 0.5)) / f0;
  const Real e465 = std::pow(eps, 4.65);
  const S xd = uv * uv * rhov * (0.75 * f0 * std::fabs(1.0 - eps) / e465) / (dp * rhol * kGh);
  const S h0 = 0.555 * ad::pw(at * ul * ul / (kGh * e465), 0.33333333);
  S x = xd;
  for (int it = 0; it < 30; ++it) {
    const S h = h0 * (1.0 + 20.0 * x * x);
    if (ad::val(h) / eps >= 1.0) {
      count(corerr::STI89_HOLDUP);
      return ad::mx(h0, eps);
    }
    const S q = (2.0 + c) / 3.0;
    const S b = ad::pwv((1.0 - eps + h) / (1.0 - eps), q), e = ad::pw(1.0 - h / eps, 4.65);
    const S r = x / xd - b / e;
    const S dr = 1.0 / xd - (static_cast<Real>(4.65f) / (eps - h) + q / (h + 1.0 - eps)) * 40.0 * h0 * x * b / e;
    const S xn = x - r / dr;
    if (std::fabs(ad::val(xn) - ad::val(x)) / ad::val(x) <= 1.0e-12) return h0 * (1.0 + 20.0 * xn * xn);
    // Only a step past 0.3 is clamped (and loses its slope); one that lands on it keeps it.
    x = ad::val(xn) > 0.3 ? S(0.3) : xn;
    if (ad::val(x) < 0.0) x = S(0.01);
  }
  count(corerr::STI89_ITER);
  return h0 * (1.0 + 20.0 * x * x);
}

template <class S>
bool packing_holdup(const Stage<S>& s, Real pl, Real pv, Hold<S>& o, const char* rt) {
  const Real eps = s.eps, rmiss = DMS_RGLOB.r(dmsw::RMISS);
  o.hl = S(rmiss), o.hv0 = S(rmiss), o.hv1 = S(0.0);
  const S vol = s.acol * s.hseg;
  S h;
  switch (s.icorr) {
    case 1:
      h = stichlmair89(s);
      if (ad::val(h) >= eps) {
        h = S(0.75 * eps);
        if (VT_CORERR.i(corerr::STI89_HOLDUP) == 0) VT_CORERR.i(corerr::STI89_HOLDUP) = -1;
      }
      break;
    case 2: {
      if (!corr::positive(s.pkw(corr::pk::SIDE), rt, "CORRUGATION SIDE") ||
          !corr::positive(std::sin(s.theta()), rt, "SINE OF THE CORRUGATION ANGLE"))
        return false;
      const Real side = s.pkw(corr::pk::SIDE), th = s.theta();
      const S uv = s.flowv / (s.rhomv * s.acol), ul = s.flowl / (s.rhoml * s.acol);
      S rhov = s.rhov();
      const S ft = corr::brf_ft(s, kGh);
      const S dpd = corr::brf_dry_gradient(side, th, eps, uv, rhov, s.viscv);
      const auto it = corr::brf92_holdup<S>(side, th, eps, s.viscl, s.rhol(), rhov, ul, dpd, ft);
      h = it.hl;
      if (!it.converged) {
        h = S(0.75);
        count(corerr::BRF92H_ITER);
      }
      if (ad::val(h) >= eps) {
        h = S(0.75 * eps);
        if (VT_CORERR.i(corerr::BRF92H_HOLDUP) == 0) VT_CORERR.i(corerr::BRF92H_HOLDUP) = -1;
      }
      break;
    }
    case 3:  // Billet & Schultes (1993), below the loading point: (12 muL uL a^2/(g rhoL))^1/3
      h = ad::pw(1.2236594555735139 * s.viscl * (s.flowl / (s.rhoml * s.acol)) * s.pkarea * s.pkarea / s.rhol(),
                 0.33333333);
      if (ad::val(h) >= eps) {
        h = S(0.75 * eps);
        count(corerr::BILLET_HOLDUP);
      }
      break;
    case 4:  // the holdups given in percent of the free volume
      if (dms::below_marker(pl, rmiss)) o.hl = pl * vol * eps / 100.0;
      if (dms::below_marker(pv, rmiss)) o.hv0 = pv * vol * eps / 100.0;
      return true;
    case 5:
    case 6: {
      corr::RaschFlood<S> f;
      if (!corr::raschig_flood(s, s.icorr == 6 ? 1 : 0, s.icorr == 5 ? "RASCHIG" : "BILLET-99", "HOLDUP", f, rt))
        return false;
      h = corr::rasch_h2(s.ul(), s.rhol(), s.viscl, s.pkarea, s.pkw(corr::pk::CH), s.uv(), f);
      if (!std::isfinite(ad::val(h)))
        return hold_fail(rt, std::string("THE ") + (s.icorr == 5 ? "RASCHIG" : "BILLET-99") +
                                 " HOLDUP CORRELATION HAS NO HOLD-UP FOR THE FLOWS OF THIS STAGE.");
      if (ad::val(h) > 0.99999 * eps) {
        h = S(0.75 * eps);
        count(corerr::RASCHIG_HOLDUP);
      }
      break;
    }
    case 7: {  // corrugated sheets: the library's hold-up in percent of the packed volume at the liquid load
      const S pct = montz_holdup(s.pkarea, 3600.0 * s.flowl / (s.rhoml * s.acol), s.amwl);
      if (!std::isfinite(ad::val(pct)))
        return hold_fail(rt, "THE MONTZ HOLDUP CORRELATION HAS NO HOLD-UP FOR THE FLOWS OF THIS STAGE.");
      // No flooded-bed reset: the fit holds below the loading point, where it stays far below eps.
      o.hl = vol * pct / 100.0;
      o.hv0 = vol * (eps - pct / 100.0);
      return true;
    }
    default: return hold_fail(rt, "UNKNOWN PACKING HOLDUP CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
  o.hl = h * vol;
  o.hv0 = vol * (eps - h);
  return true;
}

template <class S>
bool tray_holdup(const Stage<S>& s, Hold<S>& o, const char* rt) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  o.hl = o.hv0 = o.hv1 = S(rmiss);
  const S rhol = s.rhol(), rhov = s.rhov(), uvb = s.uvb();
  S hl, alpha;
  switch (s.icorr) {
    case 1: {  // Bennett, Agrawal & Cook (1983)
      if (!corr::positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      alpha = corr::bennett_alpha<S>(uvb, rhol, rhov);
      hl = corr::bennett_hl<S>(alpha, s.hweir, corr::bennett_c(s.hweir), s.qpass(), s.wlen);
      if (ad::val(alpha) >= 1.0) {
        alpha = S(0.99);
        count(corerr::BEN_ALPHA_HI);
      } else if (ad::val(alpha) <= floor_value()) {
        alpha = S(0.01);
        count(corerr::BEN_ALPHA_LO);
      }
      break;
    }
    case 2: {  // Zuiderweg (1982): froth density of the spray and mixed-froth regimes
      if (!corr::positive(s.hweir, rt, "WEIR HEIGHT") || !corr::positive(s.pitch, rt, "HOLE PITCH") ||
          !corr::positive(ad::val(s.acol), rt, "COLUMN CROSS-SECTIONAL AREA"))
        return false;
      const S fp = s.flow_parameter();
      hl = corr::zuiderweg_hl(s);
      const S fr = ad::pw(rhov / rhol, 0.5) * (s.flowv / (s.rhomv * s.acol)) / ad::pw(kGh * hl, 0.5);
      const S r = fp / (Real(s.npass) * s.wlen * hl / s.aact);
      const S as = 1.0 / (1.0 + 265.0 * ad::pw(fr, 1.7)), af = 1.0 / (1.0 + 40.0 * ad::pw(fr, 0.8));
      alpha = ad::val(r) <= 3.0 ? as : (ad::val(r) >= 4.0 ? af : as + (r - 3.0) * (af - as));
      break;
    }
    case 3: {  // Stichlmair (1978): froth density from the F-factor over its maximum
      if (!corr::positive(s.fhole, rt, "FRACTIONAL HOLE AREA")) return false;
      const S drho = ad::ab(rhol - rhov);
      S f = ad::pw(rhov, 0.5) * uvb;
      const S fmax = 2.5 * ad::pw(kGh * s.fhole * s.fhole * drho * s.sigma, 0.25);
      if (ad::val(f) >= ad::val(fmax)) {
        f = 0.9 * fmax;
        count(corerr::STI78_FFACTOR);
      }
      alpha = 1.0 - ad::pw(f / fmax, 0.28);
      if (ad::val(alpha) <= floor_value()) {
        alpha = S(0.01);
        count(corerr::STI78_ALPHA);
      }
      const S up = uvb - static_cast<Real>(1.55f) * ad::pw(kGh * drho * s.sigma / (rhol * rhol), 0.25) *
                             ad::pw(rhov / rhol, 0.041666667);
      hl = alpha *
           (0.49 * ad::pw(s.flowl / (s.rhoml * Real(s.npass) * alpha * s.wlen * 0.61), static_cast<Real>(0.67f)) +
            s.hweir + 125.0 * rhov * up * up / (kGh * drho * (1.0 - alpha) * (1.0 - alpha)));
      break;
    }
    default: return hold_fail(rt, "UNKNOWN TRAY HOLDUP CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
  o.hl = hl * s.aact;
  o.hv0 = (hl / alpha - hl) * s.aact;
  o.hv1 = (s.traux + s.aact) * (s.fldat3 - hl / alpha);
  return true;
}

template <class S>
bool holdup(const Stage<S>& s, Real pl, Real pv, Hold<S>& o, const char* rt) {
  using ad::val;
  if (s.isect != 1 && s.isect != 2)
    return hold_fail(rt, "UNKNOWN SECTION KIND " + fmt::I(s.isect, 0) + " FOR A HOLDUP CORRELATION.");
  const Real props[] = {ad::val(s.amwl),  ad::val(s.amwv),  ad::val(s.viscl), ad::val(s.viscv),
                        ad::val(s.rhoml), ad::val(s.rhomv), ad::val(s.sigma)};
  for (Real v : props)
    if (!corr::positive(v, rt, "MOLECULAR WEIGHT, VISCOSITY, DENSITY OR SURFACE TENSION")) return false;
  if (s.isect == 1) {
    if (!corr::positive(ad::val(s.acol), rt, "COLUMN CROSS-SECTIONAL AREA") ||
        !corr::positive(ad::val(s.hseg), rt, "PACKED HEIGHT") ||
        !corr::positive(s.pkarea, rt, "PACKING SPECIFIC AREA") || !corr::positive(s.eps, rt, "VOID FRACTION"))
      return false;
    if (s.eps >= 1.0) return hold_fail(rt, "THE VOID FRACTION IS NOT BELOW 1; NO HOLDUP.");
    return packing_holdup(s, pl, pv, o, rt);
  }
  if (!corr::positive(ad::val(s.aact), rt, "BUBBLING AREA") || !corr::positive(ad::val(s.wlen), rt, "WEIR LENGTH") ||
      !corr::positive(Real(s.npass), rt, "NUMBER OF PASSES"))
    return false;
  return tray_holdup(s, o, rt);
}

}  // namespace

void VTHOLD(KDX_HOLD_PARAMS) {
  corr::unused(kstg, diam, dnom, sigc, pkaux, imiss, iptype, fpl, fldat1, fldat2, itraux, unused41);
  Stage<Real> s;
  s.flowl = flowl, s.flowv = flowv, s.amwl = amwl, s.amwv = amwv, s.viscl = viscl, s.rhoml = rhoml, s.sigma = sigma;
  s.viscv = viscv, s.rhomv = rhomv, s.acol = acol, s.hseg = hseg, s.traux = traux, s.aact = aact, s.wlen = wlen;
  s.pkarea = pkarea, s.pkdata = pkdata, s.eps = eps, s.hweir = hweir, s.fhole = fhole, s.fldat3 = spacing;
  s.pitch = pitch, s.isect = isect, s.icorr = ihold, s.npass = npass;
  Hold<Real> o;
  if (!holdup(s, pl, pv, o, "VTHOLD")) o.hl = o.hv0 = o.hv1 = kNaN;
  hl = o.hl, hv0 = o.hv0, hv1 = o.hv1;
}

void G_VTHOLD(KDX_G_HOLD_PARAMS) {
  corr::unused(kstg, diam, g_diam, dnom, sigc, pkaux, imiss, iptype, fpl, g_fpl, fldat1, fldat2, itraux, unused41,
               g_unused41, ldg_flowl, ldg_flowv, ldg_amwl, ldg_amwv, ldg_viscl, ldg_rhoml, ldg_sigma, ldg_viscv,
               ldg_rhomv, ldg_hl, ldg_hv0, ldg_hv1, ldg_acol, ldg_diam, ldg_hseg, ldg_traux, ldg_aact, ldg_fpl, ldg_wlen,
               ldg_unused41);
  if (!corr::directions_ok(g_p_, "G_VTHOLD")) {
    hl = hv0 = hv1 = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  Stage<ad::Dual> s;
  s.flowl = ad::seed(flowl, g_flowl), s.flowv = ad::seed(flowv, g_flowv), s.amwl = ad::seed(amwl, g_amwl);
  s.amwv = ad::seed(amwv, g_amwv), s.viscl = ad::seed(viscl, g_viscl), s.rhoml = ad::seed(rhoml, g_rhoml);
  s.sigma = ad::seed(sigma, g_sigma), s.viscv = ad::seed(viscv, g_viscv), s.rhomv = ad::seed(rhomv, g_rhomv);
  s.acol = ad::seed(acol, g_acol), s.hseg = ad::seed(hseg, g_hseg), s.traux = ad::seed(traux, g_traux);
  s.aact = ad::seed(aact, g_aact), s.wlen = ad::seed(wlen, g_wlen);
  s.pkarea = pkarea, s.pkdata = pkdata, s.eps = eps, s.hweir = hweir, s.fhole = fhole, s.fldat3 = spacing;
  s.pitch = pitch, s.isect = isect, s.icorr = ihold, s.npass = npass;
  Hold<ad::Dual> o;
  if (!holdup(s, pl, pv, o, "G_VTHOLD")) {
    for (ad::Dual* d : {&o.hl, &o.hv0, &o.hv1}) {
      *d = ad::Dual(kNaN);
      for (int k = 0; k < ad::live_dirs(); ++k) d->d[k] = kNaN;
    }
  }
  ad::store(o.hl, hl, g_hl);
  ad::store(o.hv0, hv0, g_hv0);
  ad::store(o.hv1, hv1, g_hv1);
}

}  // namespace kdx
