// TPSR_RASCHFS, TPSR_RASCHHA, TPSR_RASCHH2 and their twins: Billet and Schultes' model of random
// and structured packings (Trans IChemE 77A (1999) 498-504; Billet, Packed Towers, VCH 1995).
//
//   loading point   psiS = g/CS'^2 [X (muL/muV)^0.4]^(-2 nS), X the flow parameter;
//                   X <= 0.4: nS = -0.326, CS' = CS; else nS = -0.723, CS' = 0.695 CS (muL/muV)^0.1588
//                   uV,S = (g/psiS)^0.5 [eps/a^(1/6) - a^(1/2) (12 nuL uL,S/g)^(1/3)]
//                          (12 nuL uL,S/g)^(1/6) (rhoL/rhoV)^0.5,  uL,S = uV,S QL/QV
//   flooding point  psiFl as psiS with CFl, exponent 0.2 on the viscosity ratio; X <= 0.4:
//                   nFl = -0.194, else nFl = -0.708, CFl' = 0.6244 CFl (muL/muV)^0.1028
//                   uV,Fl = (2g/psiFl)^0.5 (eps - hFl)^1.5/eps^0.5 (hFl/a)^0.5 (rhoL/rhoV)^0.5
//                   hFl^3 (3 hFl - eps) = 6/g a^2 eps nuL (QL/QV) uV,Fl
//   hold-up         hS = (12 FrL/ReL)^(1/3) (ah/a)^(2/3), ah/a = Ch ReL^0.15 FrL^0.1 (ReL < 5),
//                   0.85 Ch ReL^0.25 FrL^0.1 (ReL >= 5), ReL = uL rhoL/(a muL), FrL = uL^2 a/g;
//                   h = hS + (hL,Fl - hS) (uV/uV,Fl)^13, hL,Fl = 2.2 hS (muL rhoW/(muW rhoL))^0.05
//   area            aPh/a = 1.5 (a dh)^-0.5 ReL,h^-0.2 WeL,h^0.75 FrL,h^-0.45, dh = 4 eps/a
//
// The loading-range term of the hold-up is taken at every vapour load, so that the hold-up is
// smooth through the loading point (below it the term is about 1 % of hS).
//
// In:     see engine/sizing/raschig.h.
// Out:    R1-R5, H1-H3, the hold-up; the twins also their derivatives.
// Status: none; degenerate inputs give NaN.
// Kept:   none.
#include "engine/sizing/raschig.h"

#include <cmath>
#include <limits>

#include "core/dual.h"

namespace kdx {
namespace {

using ad::pw;
using ad::val;

constexpr Real kGrav = 9.81;
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

bool pos(Real v) { return std::isfinite(v) && v > 0.0; }

// The root of an increasing residual on (lo, hi): bisection on values, then one Newton step on S
// so that the root carries the derivatives of the residual's coefficients.
template <class S, class F>
S increasing_root(const F& residual, Real lo, Real hi, Real (*slope)(Real, const void*), const void* ctx) {
  for (int i = 0; i < 200; ++i) {
    const Real m = 0.5 * (lo + hi);
    if (m <= lo || m >= hi) break;
    if (val(residual(S(m))) > 0.0) hi = m;
    else lo = m;
  }
  const Real h0 = 0.5 * (lo + hi);
  return h0 - residual(S(h0)) / slope(h0, ctx);
}

template <class S>
struct Points {
  S ufl, hfl, us;
  Real hs = kNaN, ulfl = kNaN;
};

// Loading point: with hS = (12 nuL a^2 uL,S/g)^(1/3) the loading equation reads
// uV,S = C (eps - hS) hS^0.5, C = (g/psiS)^0.5 (rhoL/rhoV)^0.5 / a^0.5, and uV,S = hS^3/(a^2 k),
// k = 12 nuL (QL/QV)/g: hS^2.5 - a^2 k C (eps - hS) = 0, increasing in hS on (0, eps).
struct LoadCtx {
  Real k;
};
Real load_slope(Real h, const void* c) { return 2.5 * std::pow(h, 1.5) + static_cast<const LoadCtx*>(c)->k; }

template <class S>
void loading_point(const S& ratio, const S& rhol, const S& rhov, const S& mul, const S& muv, const S& fp, Real eps,
                   Real at, Real cs, Points<S>& p) {
  const S mur = mul / muv;
  const bool high = val(fp) > 0.4;
  const Real ns = high ? -0.723 : -0.326;
  const S c = high ? 0.695 * cs * pw(mur, 0.1588) : S(cs);
  const S psi = kGrav / (c * c) * pw(fp * pw(mur, 0.4), -2.0 * ns);
  const S cc = ad::sq(kGrav / psi * rhol / rhov / at);
  const S k = 12.0 * mul / rhol * ratio / kGrav;
  const S kk = at * at * k * cc;
  const LoadCtx ctx{val(kk)};
  auto residual = [&](const S& h) { return pw(h, 2.5) - kk * (eps - h); };
  const S h = increasing_root<S>(residual, 0.0, eps, load_slope, &ctx);
  p.us = h * h * h / (at * at * k);
  p.hs = val(h);
}

// Flooding point: uV,Fl = D (eps - h)^1.5 h^0.5, D = (2g/psiFl)^0.5 (rhoL/rhoV)^0.5/(eps a)^0.5,
// and h^3 (3h - eps) = (k/2) a^2 eps uV,Fl: h^2.5 (3h - eps) - K (eps - h)^1.5 = 0 with
// K = (k/2) a^2 eps D, increasing in h on (eps/3, eps).
struct FloodCtx {
  Real eps, kk;
};
Real flood_slope(Real h, const void* c) {
  const auto* f = static_cast<const FloodCtx*>(c);
  return 2.5 * std::pow(h, 1.5) * (3.0 * h - f->eps) + 3.0 * std::pow(h, 2.5) +
         1.5 * f->kk * std::sqrt(std::max(f->eps - h, 0.0));
}

template <class S>
void flooding_point(const S& ratio, const S& rhol, const S& rhov, const S& mul, const S& muv, const S& fp, Real eps,
                    Real at, Real cfl, Points<S>& p) {
  const S mur = mul / muv;
  const bool high = val(fp) > 0.4;
  const Real nf = high ? -0.708 : -0.194;
  const S c = high ? 0.6244 * cfl * pw(mur, 0.1028) : S(cfl);
  const S psi = kGrav / (c * c) * pw(fp * pw(mur, 0.2), -2.0 * nf);
  const S d = ad::sq(2.0 * kGrav / psi * rhol / rhov / (eps * at));
  const S k = 12.0 * mul / rhol * ratio / kGrav;
  const S kk = 0.5 * k * at * at * eps * d;
  const FloodCtx ctx{eps, val(kk)};
  auto residual = [&](const S& h) { return pw(h, 2.5) * (3.0 * h - eps) - kk * pw(eps - h, 1.5); };
  const S h = increasing_root<S>(residual, eps / 3.0, eps, flood_slope, &ctx);
  p.hfl = h;
  p.ufl = d * pw(eps - h, 1.5) * ad::sq(h);
  p.ulfl = val(p.ufl) * val(ratio);
}

template <class S>
Points<S> flood_points(const S& ml, const S& mv, const S& ql, const S& qv, const S& rhol, const S& rhov, const S& mul,
                       const S& muv, const S& fp, Real eps, Real at, Real cfl, Real cs) {
  Points<S> p;
  const Real act[] = {val(ml), val(mv), val(ql), val(qv), val(rhol), val(rhov), val(mul), val(muv), val(fp), at, cfl, cs};
  bool ok = eps > 0.0 && eps < 1.0;
  for (Real v : act) ok = ok && pos(v);
  if (!ok) {
    p.ufl = p.hfl = p.us = S(kNaN);
    return p;
  }
  const S ratio = ql / qv;
  loading_point(ratio, rhol, rhov, mul, muv, fp, eps, at, cs, p);
  flooding_point(ratio, rhol, rhov, mul, muv, fp, eps, at, cfl, p);
  return p;
}

// Hold-up below the loading point and its rise to the flooding point.
template <class S>
S holdup(const S& ul, const S& rhol, const S& mul, Real rhow, Real muw, Real at, Real ch, const S& uv, const S& ufl) {
  const Real act[] = {val(ul), val(rhol), val(mul), rhow, muw, at, ch, val(ufl)};
  for (Real v : act)
    if (!pos(v) || !std::isfinite(val(uv)) || val(uv) < 0.0) return S(kNaN);
  const S re = ul * rhol / (at * mul), fr = ul * ul * at / kGrav;
  const S ah = val(re) < 5.0 ? ch * pw(re, 0.15) * pw(fr, 0.1) : 0.85 * ch * pw(re, 0.25) * pw(fr, 0.1);
  const S hs = pw(12.0 * fr / re, 1.0 / 3.0) * pw(ah, 2.0 / 3.0);
  const S hfl = 2.2 * hs * pw(mul * rhow / (muw * rhol), 0.05);
  return hs + (hfl - hs) * pw(uv / ufl, 13.0);
}

template <class S>
struct Films {
  S h1, h2, h3;
};

template <class S>
Films<S> films(const S& ul, const S& rhol, const S& mul, Real at, Real eps, Real ch, const S& uv, const S& r1,
               const S& sigma) {
  Films<S> f;
  f.h1 = holdup(ul, rhol, mul, 1000.0, 0.00089, at, ch, uv, r1);
  if (!(eps > 0.0 && eps < 1.0) || !pos(val(sigma)) || !std::isfinite(val(f.h1))) {
    f.h1 = f.h2 = f.h3 = S(kNaN);
    return f;
  }
  const Real dh = 4.0 * eps / at;
  f.h2 = 1.5 / std::sqrt(at * dh) * pw(ul * dh * rhol / mul, -0.2) * pw(ul * ul * rhol * dh / sigma, 0.75) *
         pw(ul * ul / (kGrav * dh), -0.45);
  f.h3 = ul / f.h1;
  return f;
}

// Random packings with published loading, flooding and hold-up constants (Billet and Schultes,
// metal Pall rings): type and size codes as the databank's, CS, CFl, Ch.
struct BsConst {
  Int type, size;
  Real cs, cfl, ch;
};
constexpr BsConst kBsConst[] = {{15, 114, 2.627, 2.083, 0.719}, {15, 116, 2.629, 1.679, 0.644},
                                {15, 119, 2.725, 1.580, 0.784}, {2, 25, 2.627, 2.083, 0.719},
                                {2, 35, 2.629, 1.679, 0.644},   {2, 50, 2.725, 1.580, 0.784}};

}  // namespace
}  // namespace kdx

using kdx::Int;
using kdx::Real;
using kdx::ad::Dual;
using kdx::ad::seed;
using kdx::ad::store;

extern "C" {

void TPSR_RASCHFS(const Real* ml, const Real* mv, const Real* ql, const Real* qv, const Real* rhol, const Real* rhov,
                  const Real* mul, const Real* muv, const Real* fp, const Real* eps, const Real* at, const Real* cfl,
                  const Real* cs, Real* r1, Real* r2, Real* r3, const Int* /*variant*/, Real* r4, Real* r5) {
  const auto p = kdx::flood_points<Real>(*ml, *mv, *ql, *qv, *rhol, *rhov, *mul, *muv, *fp, *eps, *at, *cfl, *cs);
  *r1 = p.ufl, *r2 = p.hfl, *r3 = p.us, *r4 = p.hs, *r5 = p.ulfl;
}

void TPSR_RASCHHA(const Real*, const Real*, const Real* ul, const Real* rhol, const Real*, const Real* mul,
                  const Real* at, const Real* eps, const Real* ch, const Real* uv, const Real*, const Real* r1,
                  const Real*, const Real* sigma, const Real*, Real* h1, Real* h2, Real* h3) {
  const auto f = kdx::films<Real>(*ul, *rhol, *mul, *at, *eps, *ch, *uv, *r1, *sigma);
  *h1 = f.h1, *h2 = f.h2, *h3 = f.h3;
}

void TPSR_RASCHH2(const Real* ul, const Real* rhol, const Real* mul, const Real* rhow, const Real* muw, const Real* at,
                  const Real* ch, const Real* uv, const Real*, const Real* r1, Real* h) {
  *h = kdx::holdup<Real>(*ul, *rhol, *mul, *rhow, *muw, *at, *ch, *uv, *r1);
}

Int TPSR_BSCONST(const Int* type, const Int* size, Real* cs, Real* cfl, Real* ch) {
  for (const kdx::BsConst& c : kdx::kBsConst)
    if (c.type == *type && c.size == *size) {
      *cs = c.cs, *cfl = c.cfl, *ch = c.ch;
      return 1;
    }
  return 0;
}

void G_TPSR_RASCHFS(Int& g_p_, Real& ml, Real* g_ml, Int&, Real& mv, Real* g_mv, Int&, Real& ql, Real* g_ql, Int&,
                    Real& qv, Real* g_qv, Int&, Real& rhol, Real* g_rhol, Int&, Real& rhov, Real* g_rhov, Int&,
                    Real& mul, Real* g_mul, Int&, Real& muv, Real* g_muv, Int&, Real& fp, Real* g_fp, Int&, Real& eps,
                    Real& at, Real& cfl, Real& cs, Real& r1, Real* g_r1, Int&, Real& r2, Real* g_r2, Int&, Real& r3,
                    Real* g_r3, Int&, Int&, Real& r4, Real& r5) {
  kdx::ad::DualScope scope(g_p_);
  const auto p = kdx::flood_points<Dual>(seed(ml, g_ml), seed(mv, g_mv), seed(ql, g_ql), seed(qv, g_qv),
                                         seed(rhol, g_rhol), seed(rhov, g_rhov), seed(mul, g_mul), seed(muv, g_muv),
                                         seed(fp, g_fp), eps, at, cfl, cs);
  store(p.ufl, r1, g_r1);
  store(p.hfl, r2, g_r2);
  store(p.us, r3, g_r3);
  r4 = p.hs, r5 = p.ulfl;
}

void G_TPSR_RASCHHA(Int& g_p_, Real&, Real*, Int&, Real&, Real*, Int&, Real& ul, Real* g_ul, Int&, Real& rhol,
                    Real* g_rhol, Int&, Real&, Real*, Int&, Real& mul, Real* g_mul, Int&, Real& at, Real& eps, Real& ch,
                    Real& uv, Real* g_uv, Int&, Real&, Real*, Int&, Real& r1, Real* g_r1, Int&, Real&, Real*, Int&,
                    Real& sigma, Real* g_sigma, Int&, Real&, Real& h1, Real* g_h1, Int&, Real& h2, Real* g_h2, Int&,
                    Real& h3, Real* g_h3, Int&) {
  kdx::ad::DualScope scope(g_p_);
  const auto f = kdx::films<Dual>(seed(ul, g_ul), seed(rhol, g_rhol), seed(mul, g_mul), at, eps, ch, seed(uv, g_uv),
                                  seed(r1, g_r1), seed(sigma, g_sigma));
  store(f.h1, h1, g_h1);
  store(f.h2, h2, g_h2);
  store(f.h3, h3, g_h3);
}

void G_TPSR_RASCHH2(Int& g_p_, Real& ul, Real* g_ul, Int&, Real& rhol, Real* g_rhol, Int&, Real& mul, Real* g_mul,
                    Int&, Real& rhow, Real& muw, Real& at, Real& ch, Real& uv, Real* g_uv, Int&, Real&, Real*, Int&,
                    Real& r1, Real* g_r1, Int&, Real& h, Real* g_h, Int&) {
  kdx::ad::DualScope scope(g_p_);
  store(kdx::holdup<Dual>(seed(ul, g_ul), seed(rhol, g_rhol), seed(mul, g_mul), rhow, muw, at, ch, seed(uv, g_uv),
                          seed(r1, g_r1)),
        h, g_h);
}

}
