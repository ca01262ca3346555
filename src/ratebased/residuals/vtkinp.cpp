// VTKINP: the built-in power-law kinetics of a stage's (or film region's) rate-controlled
// reactions: the rates, the generation they give each component, and the rates' analytic
// derivatives in the own-phase composition, temperature, pressure and holdup.
//
// In:     the phase states with their molar volumes and activity coefficients (and derivatives),
//         the reaction data (basis, stoichiometry, k0, n, E, T0, exponents), holdups or residence
//         times, the switches and the mode (1 rates, 2 derivatives from given rates, else both).
// Out:    rates R, vapour and liquid generation S, U and their sum G; the derivative rows D
//         (LD apart; columns composition, T, P, holdup); holdups derived from residence times.
// Status: none: a reaction that cannot run contributes nothing.
// Kept:   the average molecular weights and the water amount of the last call.
#include <algorithm>
#include <cmath>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "engine/uu/uu.h"

namespace kdx {
namespace {

constexpr Real kExpCap = 82.893;  // largest exponent of a rate constant
constexpr Real kTinyHold = 1.0e-20;

struct Kin {
  Int nc, nr, nv;
  Vec1<const Real> x, y;
  const Int* comps;
  Vec1<const Int> basis;
  Mat1<const Real> nu, aexp;
  Vec1<const Real> k0, nexp, eact, t0;
  Real vv, vl;
  const Real *dvv, *dvl;
  const Real *gam, *dgam;
  Real mwv = 0, mwl = 0, water = 1.0e-5;
  Int iw = 0;  // list position of water
  Real eps, miss, rgas;
};

// A component's molecular weight, by its data-store number.
Real molweight(Int comp) {
  const Int off = DMS_IPOFF1.i(dmsw::MW);
  return off > 0 ? rvec(DMS_PLEX + off, DMS_NCOMP.i(dmsw::NCOMP))(comp) : 0.0;
}

Real rate_constant(const Kin& k, Int j, Real t) {
  const Real t0 = k.t0(j), lk0 = std::log(std::fabs(k.k0(j)));
  const Real e = k.eact(j) / k.rgas;
  if (dms::not_marker(t0, k.miss) && t0 != 0.0) return lk0 + k.nexp(j) * std::log(t / t0) - e * (1.0 / t - 1.0 / t0);
  return lk0 + k.nexp(j) * std::log(t) - e / t;
}

// The concentration of component i on the reaction's basis, from its (positive) mole fraction c;
// NaN when the basis gives the reaction no rate, 1 when it leaves the factor out.
Real concentration(const Kin& k, bool vapour, Int code, Int i, Real c, Real p) {
  if (vapour) {
    switch (code) {
      case 12: return c;
      case 14: return c / k.vv;
      case 15: return c * molweight(k.comps[i - 1]) / k.mwv;
      case 16: return c * molweight(k.comps[i - 1]) / k.vv;
      case 17:
      case 19: return c * p;
      default: return std::nan("");
    }
  }
  switch (code) {
    case 0: return c * k.gam[i - 1];
    case 1: return 55.51 * c * k.gam[i - 1];
    case 2: return c;
    case 3: return c / k.water;
    case 4: return c / k.vl;
    case 5: return c * molweight(k.comps[i - 1]) / k.mwl;
    case 6: return c * molweight(k.comps[i - 1]) / k.vl;
    default: return 1.0;
  }
}

// Step 4: the rate of reaction j at temperature t and holdup h.
Real one_rate(const Kin& k, Int j, bool vapour, Real t, Real p, Real h) {
  const Real lk = rate_constant(k, j, t);
  Real r = (k.k0(j) < 0 ? -1.0 : 1.0) * std::exp(std::min(lk, kExpCap)) * h;
  const Vec1<const Real>& z = vapour ? k.y : k.x;
  for (Int i = 1; i <= k.nc; ++i) {
    const Real a = k.aexp(i, j);
    if (std::fabs(a) < k.eps) continue;
    Real c = z(i);
    if (c < 0.0) r = -r, c = -c;
    if (c == 0.0) return 0.0;
    const Real conc = concentration(k, vapour, k.basis(j), i, c, p);
    if (std::isnan(conc)) return 0.0;
    r *= std::pow(conc, a);
  }
  return r;
}

// Step 5: the derivative row of reaction j (rate r, holdup h) into D.
void one_row(const Kin& k, Int j, bool vapour, Real r, Real t, Real p, Real h, bool pdir, RMat d) {
  const Int n = k.nc, code = k.basis(j);
  const Vec1<const Real>& z = vapour ? k.y : k.x;
  Real asum = 0.0;
  for (Int i = 1; i <= n; ++i) asum += k.aexp(i, j);
  const bool vol = vapour ? (code == 14 || code == 16) : (code == 4 || code == 6);
  const bool mass = vapour ? code == 15 : code == 5;
  const Real v = vapour ? k.vv : k.vl;
  const Real* dv = vapour ? k.dvv : k.dvl;
  const Real mw = vapour ? k.mwv : k.mwl;
  Real gt = 0.0, gp = 0.0;
  for (Int i = 1; i <= n; ++i) {
    const Real a = k.aexp(i, j), c = z(i);
    const Real chat = (c < 0.0 ? -1.0 : 1.0) * std::max(std::fabs(c), 1.0e-40);
    Real q = std::fabs(a) >= k.eps ? a / chat : 0.0;
    if (vol) q -= asum * dv[i - 1] / v;
    if (mass) q -= asum * molweight(k.comps[i - 1]) / mw;
    if (!vapour && code == 3 && i == k.iw) q = (a - asum) / std::max(z(k.iw), 1.0e-40);
    d(j, i) += q * r;
  }
  if (!vapour && (code == 0 || code == 1)) {
    for (Int i = 1; i <= n; ++i) {
      const Real g = k.aexp(i, j) / std::max(std::fabs(k.gam[i - 1]), 1.0e-25) * r;
      for (Int m = 1; m <= n; ++m) d(j, m) += g * k.dgam[(m - 1) * n + (i - 1)];
      gt += g * k.dgam[n * n + (i - 1)], gp += g * k.dgam[(n + 1) * n + (i - 1)];
    }
  }
  d(j, n + 1) = r * (k.eact(j) / (k.rgas * t * t) + k.nexp(j) / t) + gt;
  if (vol) d(j, n + 1) -= r * asum * dv[n] / v;
  if (pdir) {
    if (vapour) {
      if (vol) d(j, n + 2) = -r * asum * dv[n + 1] / v;
      else if (code == 17 || code == 19) d(j, n + 2) = r * asum / p;
    } else {
      d(j, n + 2) = gp + (vol ? -r * asum * dv[n + 1] / v : 0.0);
    }
  }
  d(j, n + 3) = r / h;
}

// Step 2: the holdup of a phase from its residence time when one is given.
Real holdup(Int& kbasis, Real& h, Real tau, Real flow, Real miss) {
  if (dms::not_marker(tau, miss)) h = flow * tau, kbasis = 3;
  return h == 0.0 ? kTinyHold : h;
}

}  // namespace

void VTKINP(Int& nc, Int& nr, Int& nv, Int& nliq, Real& tl, Real& tv, Real& p, Real& fv, Real& fl, Real* x, Real* y,
            Int* comps, Int* basis, Real* nu, Real* k0, Real* nexp, Real* eact, Real* aexp, Int& kbv, Real& hv,
            Real& tauv, Int& kbl, Real& hl, Real& taul, Real& vv, Real* dvv, Real& vl, Real* dvl, Int& lvap,
            Int& lliq, Int& lpdir, Real* r, Real* s, Real* u, Real* g, Int& ld, Real* dmat, Real* t0, Int& mode,
            Real* gam, Real* dgam) {
  static Kin k;
  k.nc = nc, k.nr = nr, k.nv = nv;
  k.x = Vec1<const Real>(x, nc), k.y = Vec1<const Real>(y, nc), k.comps = comps;
  k.basis = Vec1<const Int>(basis, nr), k.nu = Mat1<const Real>(nu, nc, nr), k.aexp = Mat1<const Real>(aexp, nc, nr);
  k.k0 = Vec1<const Real>(k0, nr), k.nexp = Vec1<const Real>(nexp, nr), k.eact = Vec1<const Real>(eact, nr);
  k.t0 = Vec1<const Real>(t0, nr);
  k.vv = vv, k.vl = vl, k.dvv = dvv, k.dvl = dvl, k.gam = gam, k.dgam = dgam;
  k.eps = DMS_RGLOB.r(dmsw::FLOOR), k.miss = DMS_RGLOB.r(dmsw::RMISS), k.rgas = PPUTL_PPGLOB.r(3);
  RVec rv(r, nr), sv(s, nc), uv(u, nc), gv(g, nc);
  RMat d(dmat, ld, nc + 3);
  const bool vap = lvap != 0, liq = lliq != 0;
  if (mode != 2) {
    for (Int j = 1; j <= nr; ++j) rv(j) = 0.0;
    for (Int i = 1; i <= nc; ++i) sv(i) = uv(i) = gv(i) = 0.0;
  }
  if (mode != 1)
    for (Int j = 1; j <= nr; ++j)
      if (j <= nv ? vap : liq)
        for (Int c = 1; c <= nc + 3; ++c) d(j, c) = 0.0;
  const Real h_v = holdup(kbv, hv, tauv, fv, k.miss), h_l = holdup(kbl, hl, taul, fl, k.miss);
  if (nv > 0) k.mwv = PPUTL_AVEMW(&nc, comps, y);
  if (nliq != 0) k.mwl = PPUTL_AVEMW(&nc, comps, x);
  k.iw = UU_KDXC13.i(uufw::WATER);
  const bool run_v = vap && h_v > 0.0, run_l = nliq != 0 && liq && h_l > 0.0;
  if (run_l && k.iw > 0) k.water = std::max(1.0e-5, molweight(UU_KDXC13.i(uufw::WATERID)) * k.x(k.iw) / 1000.0);
  const auto skipped = [&](Int j) { return k.k0(j) == 0.0 || (j <= nv && k.basis(j) == 13); };
  if (mode != 2) {
    for (Int j = 1; j <= nr; ++j) {
      const bool v = j <= nv;
      if (!(v ? run_v : run_l) || skipped(j)) continue;
      rv(j) = one_rate(k, j, v, v ? tv : tl, p, v ? h_v : h_l);
      for (Int i = 1; i <= nc; ++i) (v ? sv(i) : uv(i)) += k.nu(i, j) * rv(j);
    }
    for (Int i = 1; i <= nc; ++i) gv(i) = sv(i) + uv(i);
    if (mode == 1) return;
  }
  for (Int j = 1; j <= nr; ++j) {
    const bool v = j <= nv;
    if (!(v ? run_v : run_l) || skipped(j)) continue;
    one_row(k, j, v, rv(j), v ? tv : tl, p, v ? h_v : h_l, on(lpdir), d);
  }
}

}  // namespace kdx
