// VTAREA: specific interfacial area of a stage (per unit packed volume for packings, per unit
// bubbling area for trays) by the section's area correlation; G_VTAREA its twin over the same
// templates (area.h).
//
// In:     flows, molecular weights, viscosities, molar densities, surface tension, section kind
//         and area code, column, packing and tray data, generalized-correlation options and
//         constants.
// Out:    the area a (position 14); the twin also its derivatives.
// Status: none of its own: an unknown section kind, code or option, a Raschig code (4, 5)
//         on a packing without loading, flooding and hold-up constants, non-positive geometry or properties, or more than
//         100 directions gives NaN, message 2901 and a count in VT_CORERR word 27.
// Kept:   none: no length or velocity is carried from one call to the next.
#include <limits>
#include <string>

#include "core/format.h"
#include "src/ratebased/correlations/area.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/raschig.h"

namespace kdx {
namespace {

using ad::Dual;
using ad::seed;
using corr::Stage;

// Stored in aint whenever area() returns false, so a failed stage cannot pass for one with a small
// or zero area.
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Returns false after reporting, so a caller can name the failure and leave in one return
// statement.
bool area_fail(const char* rt, const std::string& what) {
  corr::fail(rt, what);
  return false;
}

// Tests only what the codes of a section kind share; inputs that single codes need are tested in
// their own cases in area(). The first bad value ends the test.
template <class S>
bool inputs_ok(const Stage<S>& s, const char* rt) {
  using ad::val;
  // ad::val strips the derivatives, so the same test serves Real and Dual stages.
  const Real props[] = {ad::val(s.amwl),  ad::val(s.amwv),  ad::val(s.viscl), ad::val(s.viscv),
                        ad::val(s.rhoml), ad::val(s.rhomv), ad::val(s.sigma)};
  for (Real v : props)
    if (!corr::positive(v, rt, "MOLECULAR WEIGHT, VISCOSITY, DENSITY OR SURFACE TENSION")) return false;
  if (s.isect == 1)
    return corr::positive(ad::val(s.acol), rt, "COLUMN CROSS-SECTIONAL AREA") &&
           corr::positive(s.pkarea, rt, "PACKING SPECIFIC AREA") && corr::positive(s.eps, rt, "VOID FRACTION");
  return corr::positive(ad::val(s.aact), rt, "BUBBLING AREA") && corr::positive(ad::val(s.wlen), rt, "WEIR LENGTH") &&
         corr::positive(Real(s.npass), rt, "NUMBER OF PASSES");
}

// Both entries run this one template, so value and derivatives come from the same formulas. The
// result a is assigned only on paths that return true; after false it must not be read.
template <class S>
bool area(const Stage<S>& s, S& a, const char* rt) {
  // Has to precede inputs_ok, which treats every kind other than 1 as a tray section.
  if (s.isect != 1 && s.isect != 2)
    return area_fail(rt, "UNKNOWN SECTION KIND " + fmt::I(s.isect, 0) + " FOR AN AREA CORRELATION.");
  if (!inputs_ok(s, rt)) return false;
  if (s.isect == 1) {
    // Area codes are numbered separately per section kind: code 1 is onda_area here but
    // scheffe_area in the tray switch below.
    switch (s.icorr) {
      case 1: a = corr::onda_area(s); return true;
      case 2:
        if (!corr::positive(ad::val(s.hseg), rt, "PACKED HEIGHT")) return false;
        a = corr::bravo_fair_area(s);
        return true;
      case 3: a = corr::billet_area(s); return true;
      case 6: a = corr::tsai_area(s); return true;
      // The whole packing surface counts as interfacial area. pkarea is passive, so the twin sees
      // a constant.
      case 11: a = S(s.pkarea); return true;
      case 12:
        // Ft divides by the corrugation's sine: flat sheets have no such area.
        if (!corr::positive(s.pkw(corr::pk::SIDE), rt, "CORRUGATION SIDE") ||
            !corr::positive(std::sin(s.theta()), rt, "SINE OF THE CORRUGATION ANGLE"))
          return false;
        a = s.pkarea * s.pkw(corr::pk::FSE) * corr::brf_ft(s, corr::kG);
        return true;
      case 20:
      case 21:
      case 22: a = corr::fitted_area(s, s.icorr); return true;
      // Generalized form: word 14 of gencor is the coefficient and words 15 to 20 are the
      // exponents, in the order the factors appear. With eps = 0.95 the last two bases are 0.95
      // and 0.05.
      case 99: {
        S dc;
        if (!corr::packing_length(s, dc))
          return area_fail(rt, "UNKNOWN CHARACTERISTIC-LENGTH OPTION OF THE GENERALIZED CORRELATION.");
        // dc enters the dimensionless groups next, so a length that is not positive has to stop
        // here.
        if (!corr::positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH")) return false;
        const auto g = corr::groups<S>(s, dc, s.ul());
        a = s.pkarea * s.gc(14) * ad::pw(g.rev, s.gc(15)) * ad::pw(g.rel, s.gc(16)) * ad::pw(g.wel, s.gc(17)) *
            ad::pw(g.frl, s.gc(18)) * std::pow(s.eps, s.gc(19)) * std::pow(1.0 - s.eps, s.gc(20));
        return true;
      }
      case 4:
      // Codes 4 and 5 share one solver and differ in the flag (0 for 4, 1 for 5) and the name
      // passed for messages.
      case 5: {
        corr::RaschFilms<S> o;
        if (!corr::raschig_films(s, s.icorr == 5 ? 1 : 0, s.icorr == 4 ? "RASCHIG" : "BILLET-99", "AREA", o, rt))
          return false;
        // h2 acts as the ratio of interfacial to packing area: 0.8 on a pkarea of 250 gives 200.
        a = s.pkarea * o.h2;
        return true;
      }
      default: return area_fail(rt, "UNKNOWN PACKING AREA CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
    }
  }
  // Reached only for trays, since every branch of the packing switch returns.
  switch (s.icorr) {
    case 1:
      if (!corr::positive(s.hweir, rt, "WEIR HEIGHT")) return false;
      a = corr::scheffe_area(s);
      return true;
    case 2:
      if (!corr::positive(s.hweir, rt, "WEIR HEIGHT") || !corr::positive(s.fhole, rt, "FRACTIONAL HOLE AREA") ||
          !corr::positive(s.pitch, rt, "HOLE PITCH"))
        return false;
      a = corr::zuiderweg_area(s);
      return true;
    case 99: {
      S dc, ult;
      // Either option may be unknown, leaving dc or ult without a usable value, so both calls must
      // succeed before the product below.
      if (!corr::tray_length(s, dc) || !corr::tray_velocity(s, ult))
        return area_fail(rt, "UNKNOWN LENGTH OR VELOCITY OPTION OF THE GENERALIZED TRAY CORRELATION.");
      if (!corr::positive(ad::val(dc), rt, "CHARACTERISTIC LENGTH") ||
          !corr::positive(s.fhole, rt, "FRACTIONAL HOLE AREA"))
        return false;
      const S rhol = s.rhol(), uvb = s.uvb();
      // Word 12 is the coefficient; words 13 to 17 are exponents on the vapour Reynolds, liquid
      // Reynolds, Weber and Froude numbers and the hole fraction. Two passes halve the liquid
      // Reynolds number. Unlike the packing form there is no pkarea factor, so the coefficient
      // must carry the unit of the area.
      a = s.gc(12) * ad::pw(s.rhov() * uvb * dc / s.viscv, s.gc(13)) *
          ad::pw(rhol * ult * dc / (s.viscl * Real(s.npass)), s.gc(14)) *
          ad::pw(rhol * ult * ult * dc / s.sigma, s.gc(15)) * ad::pw(ult * ult / (dc * corr::kG), s.gc(16)) *
          std::pow(s.fhole, s.gc(17));
      return true;
    }
    default: return area_fail(rt, "UNKNOWN TRAY AREA CORRELATION CODE " + fmt::I(s.icorr, 0) + ".");
  }
}

}  // namespace

void VTAREA(KDX_AREA_PARAMS) {
  corr::unused(kstg, tempv, dnom, pkaux, imiss, fldat1, fldat2, itraux, fldat3);
  // aint is the result and is not loaded here, so no correlation reached from area() may read
  // s.aint.
  Stage<Real> s;
  s.flowl = flowl, s.flowv = flowv, s.pres = pres, s.templ = templ, s.amwl = amwl, s.amwv = amwv, s.viscl = viscl;
  s.rhoml = rhoml, s.sigma = sigma, s.viscv = viscv, s.rhomv = rhomv, s.acol = acol, s.diam = diam, s.hseg = hseg;
  s.traux = traux, s.aact = aact, s.fpl = fpl, s.wlen = wlen;
  s.pkarea = pkarea, s.sigc = sigc, s.eps = eps, s.hweir = hweir, s.fhole = fhole, s.pitch = pitch;
  s.pkdata = pkdata, s.gencor = gencor, s.isect = isect, s.icorr = iacorr, s.iptype = iptype, s.npass = npass;
  s.ilchar = ilchar, s.ivelb = ivelb, s.istgb = istgb, s.istge = istge, s.pkcode3 = pkcode3;
  Real a;
  // a has no initial value; the conditional reads it only after success.
  aint = area(s, a, "VTAREA") ? a : kNaN;
}

void G_VTAREA(KDX_G_AREA_PARAMS) {
  corr::unused(kstg, tempv, dnom, pkaux, imiss, fldat1, fldat2, itraux, fldat3, ldg_flowl, ldg_flowv, ldg_pres,
               ldg_templ, ldg_amwl, ldg_amwv, ldg_viscl, ldg_rhoml, ldg_sigma, ldg_viscv, ldg_rhomv, ldg_aint, ldg_acol,
               ldg_diam, ldg_hseg, ldg_traux, ldg_aact, ldg_fpl, ldg_wlen);
  // The direction count is tested before it is used to open the scope and seed the inputs.
  if (!corr::directions_ok(g_p_, "G_VTAREA")) {
    aint = kNaN;
    return;
  }
  // Sets the number of live directions for the Dual arithmetic below, so it must be opened before
  // the first seed and stay open through the store.
  ad::DualScope scope(g_p_);
  Stage<ad::Dual> s;
  // Each active input is paired with its gradient. An input added to VTAREA must be added here
  // too, or the twin computes with a different stage.
  s.flowl = ad::seed(flowl, g_flowl), s.flowv = ad::seed(flowv, g_flowv), s.pres = ad::seed(pres, g_pres);
  s.templ = ad::seed(templ, g_templ), s.amwl = ad::seed(amwl, g_amwl), s.amwv = ad::seed(amwv, g_amwv);
  s.viscl = ad::seed(viscl, g_viscl), s.rhoml = ad::seed(rhoml, g_rhoml), s.sigma = ad::seed(sigma, g_sigma);
  s.viscv = ad::seed(viscv, g_viscv), s.rhomv = ad::seed(rhomv, g_rhomv), s.acol = ad::seed(acol, g_acol);
  s.diam = ad::seed(diam, g_diam), s.hseg = ad::seed(hseg, g_hseg), s.traux = ad::seed(traux, g_traux);
  s.aact = ad::seed(aact, g_aact), s.fpl = ad::seed(fpl, g_fpl), s.wlen = ad::seed(wlen, g_wlen);
  // Passive data carry no gradient: the derivatives returned take them as fixed.
  s.pkarea = pkarea, s.sigc = sigc, s.eps = eps, s.hweir = hweir, s.fhole = fhole, s.pitch = pitch;
  s.pkdata = pkdata, s.gencor = gencor, s.isect = isect, s.icorr = iacorr, s.iptype = iptype, s.npass = npass;
  s.ilchar = ilchar, s.ivelb = ivelb, s.istgb = istgb, s.istge = istge, s.pkcode3 = pkcode3;
  ad::Dual a;
  if (!area(s, a, "G_VTAREA")) {
    a = ad::Dual(kNaN);
    // The derivatives are set to NaN as well, so a caller that reads only g_aint also sees the
    // failure; with three directions, d[0] to d[2].
    for (int k = 0; k < ad::live_dirs(); ++k) a.d[k] = kNaN;
  }
  ad::store(a, aint, g_aint);
}

}  // namespace kdx
