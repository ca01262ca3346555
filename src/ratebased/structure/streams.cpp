// The block's streams as unknowns of the rate-based system when the engine solves the flowsheet:
// where each stream unknown lives, the outlet streams and outlet heat duties made from the stage
// profiles before they are packed, and the feeds' split into the parts that enter their stages
// once the engine's inlet unknowns are unpacked.
//
// In:     the layout's outlet list (stage, phase kind, draw offsets); the stage profiles
//         (vtidx1::TL, TV, LFLOW, VFLOW, X, Y; rdindx::P, Q); the draw fractions (KDXR_RDWORK 41, 49);
//         the inlet lists (KDXR_RDWORK 4, 5, 88, 89, 101; UU_KDXC15), heat streams (KDXR_RDWORK
//         73, 92-95).
// Out:    outlet lists KDXR_RDWORK 77, 78, 81, 82, duties KDXR_RDWORK 92; the feed split (UU_KDXC15).
// Status: none of its own: the feed split leaves a flash failure in word 7 of UU_KDXRC1.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/structure/gather.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::vt {
namespace {

Real* work(const Areas& a, int w, Int k) {
  const Int off = KDXR_RDWORK.i(w);
  return off >= 1 && k >= 1 && a.rwork ? a.rwork + off + k - 2 : nullptr;
}
Int iwork(const Areas& a, int w, Int k) {
  const Int off = KDXR_RDWORK.i(w);
  return off >= 1 && k >= 1 && a.iwork ? a.iwork[off + k - 2] : 0;
}
Real* profile(const Areas& a, Int off, Int k) { return off >= 1 && k >= 1 && a.realv ? a.realv + off + k - 2 : nullptr; }

// Molar enthalpy of one phase of stage s at its bulk temperature and pressure.
Real phase_enthalpy(const Areas& a, bool vap, Real t, Real p, const Real* z, Int s) {
  Int n = TPSR_RD3X1.i(rd3x1::NC), level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = UU_KDXRC1.i(10), one = 1, st = 0;
  const Int* ids = a.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1;
  const Int nstg = std::max<Int>(TPSR_RD3X1.i(rd3x1::NSTG), 1);
  const Int* opt = a.intv + KDXR_RDINDX.i(rdindx::PROPREC) - 1 + 6 * (std::clamp<Int>(s, 1, nstg) - 1);
  Real h = 0.0;
  std::vector<Real> dh(size_t(n + 2), 0.0);
  if (vap) PPMON_ENTHV(&t, &p, z, &n, ids, opt, &level, &ctrl, &one, &h, dh.data(), &st);
  else PPMON_ENTHL(&t, &p, z, &n, ids, opt, &level, &ctrl, &one, &h, dh.data(), &st);
  return h;
}

// Molar volume of one phase of stage s.
Real phase_volume(const Areas& a, bool vap, Real t, Real p, const Real* z, Int s) {
  Int n = TPSR_RD3X1.i(rd3x1::NC), level = UU_KDXRC1.i(uurc1::PLEVEL), one = 1, st = 0;
  const Int* ids = a.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1;
  const Int nstg = std::max<Int>(TPSR_RD3X1.i(rd3x1::NSTG), 1);
  const Int* opt = a.intv + KDXR_RDINDX.i(rdindx::PROPREC) - 1 + 6 * (std::clamp<Int>(s, 1, nstg) - 1);
  Real v = 0.0;
  std::vector<Real> dv(size_t(n + 2), 0.0);
  if (vap) PPMON_VOLV(&t, &p, z, &n, ids, opt, &level, &one, &v, dv.data(), &st);
  else PPMON_VOLL(&t, &p, z, &n, ids, opt, &level, &one, &v, dv.data(), &st);
  return v;
}

}  // namespace

Real* stream_address(const Layout& lay, const Areas& a, const Item& it) {
  const Int nct = lay.shape().nctot, b = it.b, k = it.a;
  const auto work2 = [&](int w, Int n) -> Real* {
    const Int off = KDXR_RDWRK2.i(w);
    return off >= 1 && n >= 1 && a.rwork ? a.rwork + off + n - 2 : nullptr;
  };
  const bool fa = lay.shape().forma;
  switch (it.kind) {
    case K::STRIN:
      // Fraction form: flow, temperature, pressure, enthalpy, molar volume, fractions; flow form:
      // component flows (made of the composition and flow), flow, enthalpy, pressure.
      if (fa)
        return b == 1   ? work(a, rdwork::FEEDF, k)
               : b == 2 ? work2(63, k)
               : b == 3 ? work(a, rdwork::FEED_P, k)
               : b == 4 ? work(a, rdwork::FEED_H, k)
               : b == 5 ? work2(64, k)
                        : work(a, rdwork::ZFEED, (k - 1) * nct + b - 5);
      return b == nct + 1   ? work(a, rdwork::FEEDF, k)
             : b == nct + 2 ? work(a, rdwork::FEED_H, k)
             : b == nct + 3 ? work(a, rdwork::FEED_P, k)
                            : nullptr;
    case K::STROUT:
      if (fa)
        return b == 1   ? work(a, rdwork::PROD_FLOW, k)
               : b == 2 ? work2(65, k)
               : b == 3 ? work(a, rdwork::PROD_P, k)
               : b == 4 ? work(a, rdwork::PROD_H, k)
               : b == 5 ? work2(66, k)
                        : work(a, rdwork::PROD_Z, (k - 1) * nct + b - 5);
      return b <= nct       ? work(a, rdwork::PROD_COMP, (k - 1) * nct + b)
             : b == nct + 1 ? work(a, rdwork::PROD_FLOW, k)
             : b == nct + 2 ? work(a, rdwork::PROD_H, k)
                            : work(a, rdwork::PROD_P, k);
    case K::HEATIN: return work(a, rdwork::QIN, k);
    case K::HEATOUT: return work(a, rdwork::QOUT, k);
    default: return nullptr;
  }
}

// A flashed feed's unknowns: its parts' fractions (every component, or the one a single-component
// feed carries), vapour fraction, parts' enthalpies, and the flash's temperature and pressure.
Real* flash_address(const Layout& lay, const Areas& a, const Item& it) {
  const Shape& sh = lay.shape();
  const Int s = it.a, b = it.b, nct = sh.nctot, nc = sh.nc;
  const auto kc15 = [&](int w, Int k) -> Real* {
    const Int off = UU_KDXC15.i(w);
    return off >= 1 && k >= 1 && a.rwork ? a.rwork + off + k - 2 : nullptr;
  };
  const auto work2 = [&](int w, Int k) -> Real* {
    const Int off = KDXR_RDWRK2.i(w);
    return off >= 1 && k >= 1 && a.rwork ? a.rwork + off + k - 2 : nullptr;
  };
  if (s < 1 || s > sh.nin || s > Int(lay.lists().insg.size())) return nullptr;
  const bool single = lay.lists().insg[size_t(s - 1)] != 0;
  const Int k = single ? 2 : 2 * nc, half = k / 2;
  if (b >= 1 && b <= k) {
    const Int i = single ? UU_KDXC13.i(uufw::WATER) : (b - 1) % half + 1;
    return kc15(b <= half ? 7 : 8, (s - 1) * nct + i);
  }
  switch (b - k) {
    case 1: return kc15(3, s);
    case 2: return kc15(5, s);
    case 3: return kc15(6, s);
    case 4: return work2(rdwrk2::FEED_TFLASH, s);
    case 5: return work2(rdwrk2::FEED_PFLASH, s);
    default: return nullptr;
  }
}

// Before its unknowns are packed, each feed the system flashes finds the phase its split lacks:
// a liquid (vapour fraction 0 or less) its incipient vapour at the flash's temperature and
// pressure, a vapour its incipient liquid, with the vapour fraction saying how far the feed is
// from the boundary (sum - 1, or 2 - sum); a sum past 1 (a liquid above its bubble point, a
// vapour below its dew point) is settled by a flash at the K-values in hand. The flash is at the
// feed's own temperature and pressure, where the closed solve splits it.
void flash_feeds(const Layout& lay, const Areas& a) {
  const Shape& sh = lay.shape();
  const Lists& ls = lay.lists();
  if (!sh.inlets || !sh.ffo || !a.intv || !a.rwork || KDXR_RDINDX.i(rdindx::P) < 1) return;
  const Int nc = sh.nc, nct = std::max<Int>(sh.nctot, 1), nstg = sh.nstg;
  for (Int f = 1; f <= sh.nin && f <= Int(ls.infl.size()); ++f) {
    if (ls.infl[size_t(f - 1)] == 0) continue;
    const bool single = f <= Int(ls.insg.size()) && ls.insg[size_t(f - 1)] != 0;
    const Int k = single ? 2 : 2 * nc;
    Real* vf = flash_address(lay, a, {K::FLASH, 0, f, k + 1});
    Real* t = flash_address(lay, a, {K::FLASH, 0, f, k + 4});
    Real* p = flash_address(lay, a, {K::FLASH, 0, f, k + 5});
    const Int off7 = UU_KDXC15.i(7), off8 = UU_KDXC15.i(8), off5 = UU_KDXC15.i(5), off6 = UU_KDXC15.i(6);
    if (!vf || !t || !p || off7 < 1 || off8 < 1 || off5 < 1 || off6 < 1) continue;
    Real* x = a.rwork + off7 - 1 + (f - 1) * nct;
    Real* y = a.rwork + off8 - 1 + (f - 1) * nct;
    std::vector<Int> counted;
    if (single) counted.push_back(UU_KDXC13.i(uufw::WATER));
    else for (Int i = 1; i <= nc; ++i) counted.push_back(i);
    const Int l = ls.inl[size_t(f - 1)], stage = std::clamp<Int>(l != 0 ? l : ls.inv[size_t(f - 1)], 1, std::max<Int>(nstg, 1));
    Int* opt = a.intv + KDXR_RDINDX.i(rdindx::PROPREC) - 1 + 6 * (stage - 1);
    Int* ids = a.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1;
    std::vector<Int> cls(size_t(nc), 0), idl, posl, idv, posv;
    for (Int i = 1; i <= nc; ++i) {
      cls[size_t(i - 1)] = lay.v(i);
      if (lay.v(i) <= 0) idl.push_back(ids[i - 1]), posl.push_back(i);
      if (lay.v(i) >= 0) idv.push_back(ids[i - 1]), posv.push_back(i);
    }
    Int ncl = Int(idl.size()), ncv = Int(idv.size());
    // The phase the split did not find starts as the other one (its sums are what the flash
    // measures).
    Real sx0 = 0.0, sy0 = 0.0;
    for (Int i = 0; i < nc; ++i) sx0 += x[i], sy0 += y[i];
    if (!(sy0 > 0.0)) std::copy(x, x + nc, y);
    if (!(sx0 > 0.0)) std::copy(y, y + nc, x);
    std::vector<Real> phil(size_t(nc), 0.0), phiv = phil, d(size_t(nc * (nc + 2) + 2), 0.0), dh(size_t(nc + 2), 0.0),
        w1(size_t(4 * nc * (nc + 2) + 64), 0.0), w2 = w1;
    Real hl = 0.0, hv = 0.0, damp = 1.0, sl = 1.0, sv = 1.0, rel = DU_RDREA4.r(14);
    Int ncf = nc, lswap = single ? 1 : 0, kopt = 1, ldp = 0, level = UU_KDXRC1.i(uurc1::PLEVEL);
    const auto evaluate = [&]() {
      VTKHIN(ncf, *t, *p, x, y, ids, opt, phil.data(), phiv.data(), hl, hv, d.data(), d.data(), dh.data(), dh.data(),
             w1.data(), lswap, &level, kopt, ldp, rel, cls.data(), ncl, idl.data(), posl.data(), ncv, idv.data(),
             posv.data(), w2.data());
    };
    for (Int n = 0;; ++n) {
      evaluate();
      Real change = 0.0;
      if (*vf <= 0.0) {
        Real s1 = 0.0;
        for (Int i = 1; i <= nc; ++i)
          y[i - 1] += damp * (phil[size_t(i - 1)] * x[i - 1] / std::max(phiv[size_t(i - 1)], 1.0e-35) - y[i - 1]);
        for (Int i : counted) s1 += y[i - 1];
        *vf = std::min(s1 - 1.0, 0.0), change = s1 - sl, sl = s1;
      } else if (*vf >= 1.0) {
        Real s2 = 0.0;
        for (Int i = 1; i <= nc; ++i)
          x[i - 1] += damp * (phiv[size_t(i - 1)] * y[i - 1] / std::max(phil[size_t(i - 1)], 1.0e-35) - x[i - 1]);
        for (Int i : counted) s2 += x[i - 1];
        *vf = std::max(2.0 - s2, 1.0), change = s2 - sv, sv = s2;
      }
      if (n >= 40 || std::fabs(change) <= 1.0e-7) break;
      if (n == 9 || n == 19) damp *= 0.5;
    }
    if ((*vf <= 0.0 && sl > 1.0) || (*vf >= 1.0 && sv > 1.0)) {
      const bool liquid = *vf <= 0.0;
      std::vector<Real> z(liquid ? x : y, (liquid ? x : y) + nc), kv(size_t(nc), 0.0);
      for (Int i = 0; i < nc; ++i) kv[size_t(i)] = phil[size_t(i)] / std::max(phiv[size_t(i)], 1.0e-20 * phil[size_t(i)]);
      Real v = std::clamp(*vf, 0.0, 1.0);
      const Real lf = 1.0 - v, tol = 1.0e-6;
      FLSH_KFLASH(&ncf, z.data(), kv.data(), &v, &lf, &tol, x, y);
      *vf = v;
    }
    a.rwork[off5 + f - 2] = hl, a.rwork[off6 + f - 2] = hv;
  }
}

bool stream_get(const Layout& lay, const Areas& a, const Item& it, Real& v) {
  const Int nct = lay.shape().nctot;
  if (it.kind == K::STRIN && !lay.shape().forma && it.b >= 1 && it.b <= nct) {
    const Real *f = work(a, rdwork::FEEDF, it.a), *z = work(a, rdwork::ZFEED, (it.a - 1) * nct + it.b);
    if (!f || !z) return false;
    v = *z * *f;
    return true;
  }
  const Real* p = stream_address(lay, a, it);
  if (!p) return false;
  v = *p;
  return true;
}

// An inlet's component flows arrive first, then its total: the composition is what the flows
// make of it, the flow their sum. In the fraction form the fractions come last: they are scaled
// to a unit sum and the flow with them. An outlet's component flows follow its fractions.
bool stream_set(const Layout& lay, const Areas& a, const Item& it, Real v) {
  const Shape& sh = lay.shape();
  const Int nct = sh.nctot, nc = sh.nc;
  Real* p = it.kind == K::STRIN && !sh.forma && it.b <= nct ? work(a, rdwork::ZFEED, (it.a - 1) * nct + it.b)
                                                            : stream_address(lay, a, it);
  if (!p) return false;
  if (!(it.kind == K::STRIN && !sh.forma && it.b == nct + 1)) *p = v;
  Real* z = work(a, rdwork::ZFEED, (it.a - 1) * nct + 1);
  Real* f = work(a, rdwork::FEEDF, it.a);
  const auto normalise = [&](Int n, Real& flow) {
    Real s = 0.0;
    for (Int i = 0; i < n; ++i) s += z[i];
    if (s <= 0.0) return;
    for (Int i = 0; i < nct; ++i) z[i] /= s;
    flow *= s;
  };
  if (it.kind == K::STRIN && !sh.forma && it.b == nct + 1 && z && f) *f = 1.0, normalise(nct, *f);
  if (it.kind == K::STRIN && sh.forma && it.b == 5 + nc && z && f && !sh.ffo) normalise(nc, *f);
  if (it.kind == K::STROUT && sh.forma && it.b > 5)
    if (Real* c = work(a, rdwork::PROD_COMP, (it.a - 1) * nct + it.b - 5))
      if (const Real* fo = work(a, rdwork::PROD_FLOW, it.a)) *c = v * *fo;
  return true;
}

Real outlet_states(const Layout& lay, const Areas& a) {
  const Shape& sh = lay.shape();
  const Lists& ls = lay.lists();
  const Int nc = sh.nc, nct = sh.nctot;
  Real most = 0.0;
  if (!a.realv || !a.intv) return most;
  const auto value = [&](int w, Int j) {
    const Real* p = profile(a, VT_VTIDX1.i(w), j);
    return p ? *p : 0.0;
  };
  for (Int k = 1; k <= sh.nout && k <= Int(ls.outstage.size()); ++k) {
    const Int s = ls.outstage[size_t(k - 1)], c = ls.outkind[size_t(k - 1)];
    const Int dl = ls.outl[size_t(k - 1)], dv = ls.outv[size_t(k - 1)];
    if (s < 1 || s > sh.nseg()) continue;
    const Seg& g = lay.seg(s);
    const auto share = [&](bool vap) {
      const bool side = vap ? (c == -1 || c == 1) && g.f2 : (c == -1 || c == 0) && g.f0;
      const Int d = vap ? dv : dl;
      if (!side) return 0.0;
      if (d == -2) return 1.0;
      if (d < 0) return 0.0;
      const Real* fr = work(a, vap ? 49 : 41, (vap ? lay.first_vd(s) : lay.first_ld(s)) + d);
      return fr ? *fr : 0.0;
    };
    const Real fl = share(false), fv = share(true);
    const Real L = value(5, s), V = value(6, s);
    const Real flow = fl * L + fv * V;
    most = std::max(most, flow);
    Real *of = work(a, rdwork::PROD_COMP, (k - 1) * nct + 1), *fo = work(a, rdwork::PROD_FLOW, k),
         *ho = work(a, rdwork::PROD_H, k), *po = work(a, rdwork::PROD_P, k);
    if (!of || !fo || !ho || !po) continue;
    *fo = flow;
    for (Int i = 0; i < nct; ++i) of[i] = 0.0;
    const Real p = *profile(a, KDXR_RDINDX.i(rdindx::P), s);
    Real hl = 0.0, hv = 0.0;
    const Real* x = profile(a, VT_VTIDX1.i(vtidx1::X), (s - 1) * nc + 1);
    const Real* y = profile(a, VT_VTIDX1.i(vtidx1::Y), (s - 1) * nc + 1);
    if ((c == -1 || c == 0) && g.f0 && x) {
      hl = phase_enthalpy(a, false, value(1, s), p, x, s);
      for (Int i = 0; i < nc; ++i) of[i] += fl * L * x[i];
      *ho = hl, *po = p;
    }
    if ((c == -1 || c == 1) && g.f2 && y) {
      // An equilibrium position's vapour is at the stage temperature.
      hv = phase_enthalpy(a, true, g.f4 ? value(2, s) : value(1, s), p, y, s);
      for (Int i = 0; i < nc; ++i) of[i] += fv * V * y[i];
      *ho = hv, *po = p;
    }
    if (c == -1 && flow != 0.0) *ho = (hl * fl * L + hv * fv * V) / flow;
    if (!sh.forma) continue;
    // The fraction form also carries the temperature, the molar volume and the fractions.
    Real* to = KDXR_RDWRK2.i(rdwrk2::PROD_T) >= 1 ? a.rwork + KDXR_RDWRK2.i(rdwrk2::PROD_T) + k - 2 : nullptr;
    Real* mo = KDXR_RDWRK2.i(rdwrk2::PROD_VOL) >= 1 ? a.rwork + KDXR_RDWRK2.i(rdwrk2::PROD_VOL) + k - 2 : nullptr;
    Real* zo = work(a, rdwork::PROD_Z, (k - 1) * nct + 1);
    Real vl = 0.0, vv = 0.0;
    if ((c == -1 || c == 0) && g.f0 && x) {
      vl = phase_volume(a, false, value(1, s), p, x, s);
      if (to) *to = value(1, s);
      if (mo) *mo = vl;
    }
    if ((c == -1 || c == 1) && g.f2 && y) {
      vv = phase_volume(a, true, g.f4 ? value(2, s) : value(1, s), p, y, s);
      if (to) *to = g.f4 ? value(2, s) : value(1, s);
      if (mo) *mo = vv;
    }
    if (c == -1 && flow != 0.0 && mo) *mo = (vl * fl * L + vv * fv * V) / flow;
    // Two phases drawn together leave at the liquid's temperature, as the outlet rows hold it.
    if (c == -1 && g.f0 && g.f2 && to) *to = value(1, s);
    if (zo)
      for (Int i = 0; i < nc; ++i)
        zo[i] = flow > 0.0 ? of[i] / flow : c == 1 ? (y ? y[i] : 0.0) : c > 1 ? 0.0 : (x ? x[i] : 0.0);
  }
  // Outlet heat streams: what the duty of their stage leaves after the inlet heat streams there.
  const Int n = sh.nstg, tsr = sh.tsr ? sh.ub() + sh.npa + 1 : 0;
  for (Int t = 1; t <= sh.nqout; ++t) {
    Real* d = work(a, rdwork::QOUT, t);
    if (!d) continue;
    *d = 0.0;
    for (Int j = 1; j <= sh.nseg(); ++j) {
      const Int stage = j == tsr ? n : j;
      if (stage != iwork(a, rdwork::QOUT_STAGE, t) || (iwork(a, rdwork::HEAT_BAL, j) & 1) == 0) continue;
      const Real* q = profile(a, KDXR_RDINDX.i(rdindx::Q), j);
      Real in = 0.0;
      for (Int h = 1; h <= sh.nqin; ++h)
        if (iwork(a, rdwork::QIN_STAGE, h) == stage)
          if (const Real* qi = work(a, rdwork::QIN, h)) in += *qi;
      *d = -(q ? *q : 0.0) - in;
    }
  }
  return most;
}

void inlet_split(const Layout& lay, const Areas& a) {
  const Shape& sh = lay.shape();
  if (!sh.inlets || sh.ffo || sh.nin < 1 || !a.iwork || !a.rwork || !a.intv) return;
  const Int nct = std::max<Int>(sh.nctot, 1), nf = sh.nin, ns = sh.nseg();
  const auto rw = [&](Int off) { return off >= 1 ? a.rwork + off - 1 : nullptr; };
  Real *f = rw(KDXR_RDWORK.i(rdwork::FEEDF)), *z = rw(KDXR_RDWORK.i(rdwork::ZFEED)),
       *h = rw(KDXR_RDWORK.i(rdwork::FEED_H)), *pf = rw(KDXR_RDWORK.i(rdwork::FEED_P));
  Real *vf = rw(UU_KDXC15.i(3)), *xf = rw(UU_KDXC15.i(7)), *yf = rw(UU_KDXC15.i(8)), *hl = rw(UU_KDXC15.i(5)),
       *hv = rw(UU_KDXC15.i(6));
  // The flows the balances take (what the split hands on), when the block keeps them apart.
  Real* fb = KDXR_RDWORK.i(rdwork::FEED_FB) >= 1 ? rw(KDXR_RDWORK.i(rdwork::FEED_FB)) : f;
  if (!f || !z || !h || !vf || !xf || !yf || !hl || !hv || !fb || KDXR_RDINDX.i(rdindx::P) < 1) return;
  Int* opt = a.intv + KDXR_RDINDX.i(rdindx::PROPREC) - 1;
  Int* ids = a.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1;
  const Real* p = a.realv + KDXR_RDINDX.i(rdindx::P) - 1;
  std::vector<Int> sid(size_t(2 * nf), 0), stage(size_t(nf), 0), flags(size_t(nf), 0);
  if (KDXR_RDWORK.i(rdwork::INLET_IDS) >= 1)
    for (Int k = 1; k <= 2 * nf; ++k) sid[size_t(k - 1)] = a.iwork[KDXR_RDWORK.i(rdwork::INLET_IDS) + k - 2];
  for (Int k = 1; k <= nf; ++k) {
    const Int l = a.iwork[UU_KDXC15.i(1) + k - 2];
    stage[size_t(k - 1)] = l != 0 ? l : a.iwork[UU_KDXC15.i(2) + k - 2];
  }
  const size_t nsub = size_t(std::max<Int>(KDXR_RDCALS.i(2), 1));
  // This engine's streams hold one mixed substream.
  std::vector<Int> nx(nsub, 0), ty(nsub, 1);
  std::vector<Real> scratch(size_t(4 * nct + 8), 0.0), t(size_t(nf), 0.0), loc(nsub, 0.0);
  const auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  Real eps = DU_RDREA4.r(14);
  Int mode = 0;
  Real* tin = KDXR_RDWRK2.i(rdwrk2::FEED_T) >= 1 ? a.rwork + KDXR_RDWRK2.i(rdwrk2::FEED_T) - 1 : t.data();
  // One feed at a time: a flashed feed is flashed at its own pressure, as the set-up split it,
  // which another feed on the same stage may not share; only its own parts are kept.
  for (Int k = 1; k <= nf; ++k) {
    const Int s = stage[size_t(k - 1)];
    const bool flashed =
        KDXR_RDWORK.i(rdwork::LFDSPL) >= 1 && (a.iwork[KDXR_RDWORK.i(rdwork::LFDSPL) + k - 2] & 1) != 0;
    std::fill(flags.begin(), flags.end(), 0);
    flags[size_t(k - 1)] = flashed ? -1 : 0;
    std::vector<Real> pr(p, p + std::max<Int>(ns, 1)), v(vf, vf + nf), x(size_t(nct * nf), 0.0), y = x, l(size_t(nf), 0.0),
        w = l, b = l;
    if (flashed && pf && s >= 1 && s <= ns) pr[size_t(s - 1)] = pf[k - 1];
    VTRFDFLS(opt, ids, pr.data(), f, z, stage.data(), nullptr, v.data(), x.data(), y.data(), l.data(), w.data(), h,
             flags.data(), nullptr, nullptr, nx.data(), ty.data(), loc.data(), scratch.data(),
             area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)), eps, mode, b.data(), tin, sid.data());
    const size_t q = size_t(k - 1);
    vf[q] = v[q], hl[q] = l[q], hv[q] = w[q], fb[q] = b[q];
    for (Int i = 0; i < nct; ++i) xf[q * size_t(nct) + size_t(i)] = x[q * size_t(nct) + size_t(i)],
                                 yf[q * size_t(nct) + size_t(i)] = y[q * size_t(nct) + size_t(i)];
  }
}

}  // namespace kdx::vt
