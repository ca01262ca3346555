// VTEQRX: the chemical-equilibrium equations of a stage or film point, logarithmic
// (ln K = sum nu ln C) or product form (K prod C^alpha = prod C^beta, each side scaled so the
// larger constant stays on one side), with their Jacobian values in the pattern's order:
// the equation phase's compositions, the temperature, the pressure when it is an unknown.
//
// In:     the phase states with molar volumes, activity and fugacity coefficients (and their
//         derivatives), ln K and its temperature slope, the equation data, which phases exist.
// Out:    residual rows from RES(NEQ + 1) on, values from AJ(INZ + 1) on; the forward and
//         reverse terms of the product form, kept for a later values-only call.
// Status: none: floors keep the logarithms finite and the exponentials below overflow.
// Kept:   nothing.
#include <algorithm>
#include <cmath>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

constexpr Real kExpCap = 82.893;
constexpr Real kLogFloor = 1.0e-100, kProductFloor = 1.0e-25;
constexpr Real kWaterFloor = 1.0e-5;  // kg of water per kmol of liquid

bool liquid_basis(Int code) { return code <= 11; }

// What the concentration terms of one equation read.
struct Eq {
  Int nc, code, water;
  const Int* comps;
  Real p, pref, w, mwl, mwv, vl, vv;
  const Real *mw, *dvl, *dvv, *gam, *dgam, *phil, *dphil, *phiv, *dphiv;
  Real mwof(Int i) const { return mw[comps[i - 1] - 1]; }
  const Real& dg(Int i, Int col) const { return dgam[(col - 1) * nc + (i - 1)]; }
  const Real& dpl(Int i, Int col) const { return dphil[(col - 1) * nc + (i - 1)]; }
  const Real& dpv(Int i, Int col) const { return dphiv[(col - 1) * nc + (i - 1)]; }

  // ln C_i of a (floored, positive) mole fraction c.
  Real lnc(Int i, Real c) const {
    switch (code) {
      case 0:
      case 1: return std::log(c * gam[i - 1]);
      case 3: return i == water ? std::log(c) : std::log(c / w);
      case 4: return std::log(c / vl);
      case 5: return std::log(c * mwof(i) / mwl);
      case 6: return std::log(c * mwof(i) / vl);
      case 7: return std::log(c * p * phil[i - 1]);
      case 8:
      case 10: return std::log(c * p * phil[i - 1] / pref);
      case 14: return std::log(c / vv);
      case 15: return std::log(c * mwof(i) / mwv);
      case 16: return std::log(c * mwof(i) / vv);
      case 17:
      case 20: return std::log(c * p * phiv[i - 1] / pref);
      case 18: return std::log(c * p * phiv[i - 1]);
      case 19: return std::log(c * p);
      default: return std::log(c);
    }
  }
  // The derivative of ln C_i in mole fraction k, less its own 1/c_k term, for the terms that
  // act per component (activity and fugacity); the terms common to every component (volume,
  // molecular weight, water) come from common().
  Real own(Int i, Int k) const {
    if (code == 0 || code == 1) return dg(i, k) / gam[i - 1];
    if (code == 7 || code == 8 || code == 10) return dpl(i, k);
    if (code == 17 || code == 18 || code == 20) return dpv(i, k);
    return 0.0;
  }
  // The same term for temperature (col NC+1) or pressure (NC+2).
  Real own_tp(Int i, Int col) const {
    const bool pres = col == nc + 2;
    if (code == 0 || code == 1) return dg(i, col) / gam[i - 1];
    if (code == 7 || code == 8 || code == 10) return dpl(i, col) + (pres ? 1.0 / p : 0.0);
    if (code == 17 || code == 18 || code == 20) return dpv(i, col) + (pres ? 1.0 / p : 0.0);
    if (code == 19 && pres) return 1.0 / p;
    return 0.0;
  }
  // The part of d ln C_i / d c_k that every component i shares (volume, molecular weight).
  Real common(Int k) const {
    if (code == 4 || code == 6) return -dvl[k - 1] / vl;
    if (code == 14 || code == 16) return -dvv[k - 1] / vv;
    if (code == 5) return -mwof(k) / mwl;
    if (code == 15) return -mwof(k) / mwv;
    return 0.0;
  }
  Real common_tp(Int col) const {
    if (code == 4 || code == 6) return -dvl[col - 1] / vl;
    if (code == 14 || code == 16) return -dvv[col - 1] / vv;
    return 0.0;
  }
};

}  // namespace

void VTEQRX(Int&, Int& nc, Int& nq, Real&, Real&, Real& p, Int* comps, Real* x, Real* y, Int* kphase, Int* basis,
            Int* form, Real* lnk, Real* dlnk, Real* nu, Real* alpha, Real* beta, Real* mw, Real& vl, Real* dvl,
            Real& vv, Real* dvv, Real* gam, Real* dgam, Real* phil, Real* dphil, Real* phiv, Real* dphiv, Int& lliq,
            Int& lvap, Int& neq, Real* res, Int& inz, Real* aj, Real* fstore, Real* rstore, Int& ipl, Int& ipv,
            Real* xnewt, Int& mode) {
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR), seq = DU_RDREA4.r(2), st = DU_RDREA4.r(5), sp = DU_RDREA4.r(15);
  const bool pvar = on(KDXR_RDPVAR.i(rdpvar::PDERIV));
  const Int tfl = VT_VTGPAR.i(vtgpar::XTRANS), tfv = VT_VTGPAR.i(vtgpar::YTRANS);
  const Mat1<const Real> NU(nu, nc, std::max<Int>(nq, 1)), AL(alpha, nc, std::max<Int>(nq, 1)),
      BE(beta, nc, std::max<Int>(nq, 1));
  Eq e{};
  e.nc = nc, e.comps = comps, e.p = p, e.pref = PPUTL_PPGLOB.r(1), e.vl = vl, e.vv = vv, e.mw = mw;
  e.dvl = dvl, e.dvv = dvv, e.gam = gam, e.dgam = dgam, e.phil = phil, e.dphil = dphil, e.phiv = phiv;
  e.dphiv = dphiv;
  e.water = UU_KDXC13.i(uufw::WATER);
  const bool liq = lliq != 0, vap = lvap != 0;
  if (liq) e.mwl = PPUTL_AVEMW(&nc, comps, x);
  if (vap) e.mwv = PPUTL_AVEMW(&nc, comps, y);
  // The water of a molality basis is floored as the kinetics floor it: a liquid that loses its
  // water would otherwise divide every molality by zero. On the floor the water amount is fixed.
  bool floored = false;
  if (e.water > 0) {
    e.w = mw[UU_KDXC13.i(uufw::WATERID) - 1] * x[e.water - 1] / 1000.0;
    if (!(e.w >= kWaterFloor)) e.w = kWaterFloor, floored = true;
  }
  Int count = 0;
  for (Int j = 1; j <= nq; ++j) {
    e.code = basis[j - 1];
    const bool lq = liquid_basis(e.code);
    if (lq ? !liq : !vap) continue;
    ++count;
    const Real* c = lq ? x : y;
    const auto included = [&](Int i) { return lq ? kphase[i - 1] <= 0 : kphase[i - 1] >= 0; };
    const bool logform = form[j - 1] == 1;
    Real asum = 0.0, fsum = 0.0, bsum = 0.0;
    for (Int i = 1; i <= nc; ++i) asum += NU(i, j), fsum += AL(i, j), bsum += BE(i, j);
    // The residual, and with the product form its two terms.
    if (mode != 2) {
      if (logform) {
        Real s = 0.0;
        for (Int i = 1; i <= nc; ++i)
          if (included(i) && std::fabs(NU(i, j)) >= eps) s += NU(i, j) * e.lnc(i, std::max(std::fabs(c[i - 1]), kLogFloor));
        res[neq++] = (lnk[j - 1] - s) / seq;
      } else {
        Real lf = 0.0, lr = 0.0, sf = 1.0, sr = 1.0;
        for (Int i = 1; i <= nc; ++i) {
          if (!included(i) || (AL(i, j) < eps && BE(i, j) < eps)) continue;
          const Real l = e.lnc(i, std::max(std::fabs(c[i - 1]), kProductFloor));
          lf += AL(i, j) * l, lr += BE(i, j) * l;
          // A negative mole fraction turns the sign of the term it is raised in.
          if (c[i - 1] < 0.0) {
            if (AL(i, j) >= eps) sf = -sf;
            if (BE(i, j) >= eps) sr = -sr;
          }
        }
        const Real f = sf * std::exp(std::min(std::max(lnk[j - 1], 0.0) + lf - seq, kExpCap));
        const Real r = sr * std::exp(std::min(std::max(-lnk[j - 1], 0.0) + lr - seq, kExpCap));
        fstore[count - 1] = f, rstore[count - 1] = r;
        res[neq++] = f - r;
      }
    }
    if (mode < 2) continue;
    // Values: the phase's compositions, the temperature, the pressure.
    Int at = lq ? ipl : ipv;
    const Int tf = lq ? tfl : tfv;
    const Real f = logform ? 0.0 : fstore[count - 1], r = logform ? 0.0 : rstore[count - 1];
    for (Int k = 1; k <= nc; ++k) {
      if (!included(k)) continue;
      Real v;
      if (logform) {
        const Real ck = std::copysign(std::max(std::fabs(c[k - 1]), kLogFloor), c[k - 1]);
        Real g = (std::fabs(NU(k, j)) >= eps ? NU(k, j) / ck : 0.0) + asum * e.common(k);
        if (e.code == 3 && k == e.water && !floored) g -= (asum - NU(k, j)) / c[k - 1];
        for (Int i = 1; i <= nc; ++i)
          if (included(i) && std::fabs(NU(i, j)) >= eps) g += NU(i, j) * e.own(i, k);
        v = -g / seq;
      } else {
        const Real ck = std::max(c[k - 1], kProductFloor);
        Real gf = AL(k, j) / ck + fsum * e.common(k), gr = BE(k, j) / ck + bsum * e.common(k);
        if (e.code == 3 && k == e.water && !floored)
          gf -= (fsum - AL(k, j)) / c[k - 1], gr -= (bsum - BE(k, j)) / c[k - 1];
        for (Int i = 1; i <= nc; ++i)
          if (included(i) && (AL(i, j) >= eps || BE(i, j) >= eps))
            gf += AL(i, j) * e.own(i, k), gr += BE(i, j) * e.own(i, k);
        v = f * gf - r * gr;
      }
      if (tf == 1) v *= 2.0 * xnewt[at - 1];
      else if (tf == 2) v *= c[k - 1];
      ++at;
      aj[inz++] = v;
    }
    for (Int col = nc + 1; col <= nc + 2; ++col) {
      if (col == nc + 2 && !pvar) break;
      const bool temp = col == nc + 1;
      Real v;
      if (logform) {
        Real g = asum * e.common_tp(col);
        for (Int i = 1; i <= nc; ++i)
          if (included(i) && std::fabs(NU(i, j)) >= eps) g += NU(i, j) * e.own_tp(i, col);
        v = temp ? (dlnk[j - 1] - g) / seq / st : -sp / seq * g;
      } else {
        Real gf = fsum * e.common_tp(col), gr = bsum * e.common_tp(col);
        for (Int i = 1; i <= nc; ++i) {
          if (!included(i)) continue;
          if (AL(i, j) >= eps) gf += AL(i, j) * e.own_tp(i, col);
          if (BE(i, j) >= eps) gr += BE(i, j) * e.own_tp(i, col);
        }
        if (temp) {
          const bool up = lnk[j - 1] > 0.0;
          const Real kf = up ? dlnk[j - 1] : 0.0, kr = up ? 0.0 : -dlnk[j - 1];
          v = (f * (kf + gf) - r * (kr + gr)) / st;
        } else {
          v = (f * gf - r * gr) * sp;
        }
      }
      aj[inz++] = v;
    }
  }
}

}  // namespace kdx
