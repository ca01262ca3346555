// Interfacial-area correlations of packings (per unit packed volume) and trays (per unit
// bubbling area), on the scalar type. The mass-transfer correlations take their own areas from
// here, so an area and the coefficient built on it cannot disagree.
#pragma once
#include "src/ratebased/correlations/stage.h"

namespace kdx::corr {

// Onda, Takeuchi & Okumoto, J. Chem. Eng. Japan 1 (1968) 56: wetted area of random packings.
template <class S>
S onda_area(const Stage<S>& s) {
  const Real at = s.pkarea;
  const S ul = s.ul(), rhol = s.rhol();
  const S rel = rhol * ul / (s.viscl * at), frl = ul * ul * at / kG, wel = rhol * ul * ul / (s.sigma * at);
  return at * (1.0 - ad::ex(-1.45 * ad::pw(s.sigc / s.sigma, 0.75) * ad::pw(rel, 0.1) * ad::pw(frl, -0.05) *
                            ad::pw(wel, 0.2)));
}

// Bravo & Fair, Ind. Eng. Chem. Process Des. Dev. 21 (1982) 162: effective area of random
// packings from the liquid capillary and vapour Reynolds numbers and the packed height.
template <class S>
S bravo_fair_area(const Stage<S>& s) {
  const Real at = s.pkarea;
  const S ca = s.ul() * s.viscl / s.sigma;
  const S rev = s.flowv * s.amwv / (s.acol * at * s.viscv);
  const S z = Real(s.istge - s.istgb + 1) * s.hseg;
  return 19.78 * at * ad::pw(ca * rev, 0.392) * ad::sq(s.sigma) / ad::pw(z, 0.4);
}

// Billet & Schultes, Chem. Eng. Technol. 16 (1993): effective area from the liquid
// Reynolds, Weber and Froude numbers on the hydraulic diameter; the surface tension floored at
// 0.03 N/m in the Weber number, as the correlation was fitted.
template <class S>
S billet_area(const Stage<S>& s) {
  const Real at = s.pkarea, dh = s.dh();
  const S ul = s.ul(), rhol = s.rhol();
  // The floor holds from 0.03 itself: on it the area has no surface-tension slope.
  const S sig = ad::val(s.sigma) > 0.03 ? s.sigma : S(0.03);
  return 1.5 * at * ad::pw(at * dh, -0.5) * ad::pw(ul * dh * rhol / s.viscl, -0.2) *
         ad::pw(rhol * ul * ul * dh / sig, 0.75) * ad::pw(ul * ul / (kG * dh), -0.45);
}

// Tsai, Seibert, Eldridge & Rochelle, AIChE J. 57 (2011) 1173, with a packing-type factor.
template <class S>
S tsai_area(const Stage<S>& s) {
  Real f = 1.15;
  if (s.iptype >= 100) f = 1.0;
  else if (s.pkcode3 == 1)
    f = (s.iptype == 24 || s.iptype == 25 || s.iptype == 34 || s.iptype == 35) ? 1.15 : 0.85;
  const Real at = s.pkarea;
  return at * f * 1.34 *
         ad::pw(s.rhol() * 2.1407025963311255 * ad::pw(s.ul() * s.eps / at, 4.0 / 3.0) / ad::mx(s.sigma, 0.03), 0.116);
}

// Rocha, Bravo & Fair, Ind. Eng. Chem. Res. 35 (1996) 1660: fractional wetted area Ft of
// corrugated sheets, from the film Weber-Froude product, the Reynolds number on the side S and
// the contact angle (cos gamma = 0.9 up to 0.0453 N/m, 5.211e-16.835 sigma above).
template <class S>
S brf_ft(const Stage<S>& s, Real g) {
  const Real side = s.pkw(pk::SIDE), sth = std::sin(s.theta());
  const S ul = s.ul(), rhol = s.rhol();
  const S wefr = (rhol * ul * ul * side / s.sigma) * (ul * ul / side / g);
  const S rel = rhol * ul * side / s.viscl;
  const S cosg = ad::val(s.sigma) <= static_cast<Real>(0.0453f) ? S(0.9) : 5.211 * ad::pwc(10.0, -16.835 * s.sigma);
  return 29.12 * ad::pw(wefr, 0.15) * std::pow(side, 0.359) / ad::pw(rel, 0.2) / std::pow(s.eps, 0.6) /
         std::pow(sth, 0.3) / (1.0 - 0.93 * cosg);
}

// The dimensionless groups of the fitted packing correlations, on the hydraulic diameter.
template <class S>
struct Groups {
  S rev, rel, wel, frl;
};
template <class S>
Groups<S> groups(const Stage<S>& s, const S& dc, const S& ul) {
  const S rhol = s.rhol();
  return {s.rhov() * s.uv() * dc / s.viscv, rhol * ul * dc / s.viscl, rhol * ul * ul * dc / s.sigma,
          ul * ul / (dc * kG)};
}

// Fitted areas of random (codes 20, 21) and structured (22) packings; the system fixes their
// constants without naming their origin.
template <class S>
S fitted_area(const Stage<S>& s, Int code) {
  const Real at = s.pkarea;
  const Real sc = static_cast<Real>(0.061f);
  const auto g = groups<S>(s, S(s.dh()), s.ul());
  const S mu = s.viscv / s.viscl, rho = s.rhov() / s.rhol();
  if (code == 20)
    return ad::pw(mu, 0.19542) * ad::pw(rho, -0.15376) * ad::pw(g.frl, -0.1639) * ad::pw(g.wel, 0.075193) *
           ad::pw(g.rel, 0.20517) * ad::pw(g.rev, 0.13442) * (s.sigc >= sc ? 0.25 * at : 0.1875 * at);
  if (code == 21)
    return ad::pw(mu, 0.19542) * ad::pw(rho, -0.15376) * ad::pw(g.frl, -0.19998) * ad::pw(g.wel, 0.19436) *
           ad::pw(g.rel, -0.10176) * ad::pw(g.rev, 0.13221) * (s.sigc >= sc ? 0.33249 * at : 0.75 * 0.33249 * at);
  if (fitted_c_first(s.iptype))
    return 2.308 * at * ad::pw(g.rev, -0.274) * ad::pw(g.rel, 0.246) * ad::pw(g.wel, 0.248) * ad::pw(g.frl, -0.161) *
           ad::pw(rho, -static_cast<Real>(0.18f)) * ad::pw(mu, 0.233);
  const S a = 0.53862 * at * ad::pw(g.rev, 0.14549) * ad::pw(g.rel, -0.15259) * ad::pw(g.wel, 0.2) *
              ad::pw(g.frl, -0.2) * ad::pw(rho, -0.032984) * ad::pw(mu, 0.090013);
  return s.sigc < sc ? 0.75 * a : a;
}

// Characteristic length of the generalized packing correlation; false for an option outside
// its table (no length left over from another stage is taken instead).
template <class S>
bool packing_length(const Stage<S>& s, S& dc) {
  switch (s.ilchar) {
    case 1: dc = S(1.0 / s.pkarea); return true;
    case 2: dc = S(4.0 * s.eps / s.pkarea); return true;
    case 3: dc = s.diam; return true;
    default: return false;
  }
}
// Characteristic length and liquid velocity of the generalized tray correlation.
template <class S>
bool tray_length(const Stage<S>& s, S& dc) {
  switch (s.ilchar) {
    case 1: dc = s.wlen; return true;
    case 2: dc = S(s.hweir); return true;
    case 3: dc = s.diam; return true;
    case 4: dc = S(1.0); return true;
    default: return false;
  }
}
template <class S>
bool tray_velocity(const Stage<S>& s, S& ul) {
  switch (s.ivelb) {
    case 1: ul = s.flowl / (s.aact * s.rhoml); return true;
    case 2: ul = s.flowl / (s.wlen * s.hweir * s.rhoml * Real(s.npass)); return true;
    default: return false;
  }
}

// Zuiderweg, Chem. Eng. Sci. 37 (1982) 1441: clear-liquid height of a sieve tray.
template <class S>
S zuiderweg_hl(const Stage<S>& s) {
  return 0.6 * std::sqrt(s.hweir) * ad::pw(s.pitch * s.flow_parameter() * s.aact / (Real(s.npass) * s.wlen), 0.25);
}

// Zuiderweg (1982): interfacial area per unit bubbling area in the spray and mixed-froth
// regimes, blended linearly between the regime numbers 3 and 4.
template <class S>
S zuiderweg_area(const Stage<S>& s) {
  const S fp = s.flow_parameter(), hl = zuiderweg_hl(s), uvb = s.uvb();
  const S grp = s.rhov() * uvb * uvb * hl * fp / s.sigma;
  const Real ph = std::pow(s.fhole, 0.3);
  const S as = (40.0 / ph) * ad::pw(grp, 0.37), am = (43.0 / ph) * ad::pw(grp, 0.53);
  const S r = fp / (Real(s.npass) * s.wlen * hl / s.aact);
  if (ad::val(r) <= 3.0) return as;
  if (ad::val(r) >= 4.0) return am;
  return as + (am - as) * (r - 3.0);
}

// Scheffe & Weiland, Ind. Eng. Chem. Res. 26 (1987) 228: area of valve trays.
template <class S>
S scheffe_area(const Stage<S>& s) {
  return 0.27 * ad::pw(s.flowv * s.amwv / (s.aact * s.viscv), 0.375) *
         ad::pw(s.flowl * s.amwl / (s.aact * s.viscl), 0.247) * std::pow(s.hweir, 0.515);
}

}  // namespace kdx::corr
