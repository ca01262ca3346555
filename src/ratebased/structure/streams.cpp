// The block's streams as unknowns of the rate-based system when the engine solves the flowsheet:
// where each stream unknown lives, the outlet streams and outlet heat duties made from the stage
// profiles before they are packed, and the feeds' split into the parts that enter their stages
// once the engine's inlet unknowns are unpacked.
//
// In:     the layout's outlet list (stage, phase kind, draw offsets); the stage profiles
//         (VT_VTIDX1 1, 2, 5, 6, 20, 21; KDXR_RDINDX P, Q); the draw fractions (KDXR_RDWORK 41, 49);
//         the inlet lists (KDXR_RDWORK 4, 5, 88, 89, 101; UU_KDXC15), heat streams (KDXR_RDWORK
//         73, 92-95).
// Out:    outlet lists KDXR_RDWORK 77, 78, 81, 82, duties KDXR_RDWORK 92; the feed split (UU_KDXC15).
// Status: none of its own: the feed split leaves a flash failure in word 7 of UU_KDXRC1.
// Kept:   none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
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
  Int n = TPSR_RD3X1.i(rd3x1::NC), level = UU_KDXRC1.i(6), ctrl = UU_KDXRC1.i(10), one = 1, st = 0;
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
  Int n = TPSR_RD3X1.i(rd3x1::NC), level = UU_KDXRC1.i(6), one = 1, st = 0;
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
        return b == 1 ? work(a, 4, k) : b == 2 ? work2(63, k) : b == 3 ? work(a, 89, k) : b == 4 ? work(a, 88, k)
               : b == 5 ? work2(64, k) : work(a, 5, (k - 1) * nct + b - 5);
      return b == nct + 1 ? work(a, 4, k) : b == nct + 2 ? work(a, 88, k) : b == nct + 3 ? work(a, 89, k) : nullptr;
    case K::STROUT:
      if (fa)
        return b == 1 ? work(a, 78, k) : b == 2 ? work2(65, k) : b == 3 ? work(a, 82, k) : b == 4 ? work(a, 81, k)
               : b == 5 ? work2(66, k) : work(a, 100, (k - 1) * nct + b - 5);
      return b <= nct       ? work(a, 77, (k - 1) * nct + b)
             : b == nct + 1 ? work(a, 78, k)
             : b == nct + 2 ? work(a, 81, k)
                            : work(a, 82, k);
    case K::HEATIN: return work(a, 73, k);
    case K::HEATOUT: return work(a, 92, k);
    default: return nullptr;
  }
}

bool stream_get(const Layout& lay, const Areas& a, const Item& it, Real& v) {
  const Int nct = lay.shape().nctot;
  if (it.kind == K::STRIN && !lay.shape().forma && it.b >= 1 && it.b <= nct) {
    const Real *f = work(a, 4, it.a), *z = work(a, 5, (it.a - 1) * nct + it.b);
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
  Real* p = it.kind == K::STRIN && !sh.forma && it.b <= nct ? work(a, 5, (it.a - 1) * nct + it.b)
                                                            : stream_address(lay, a, it);
  if (!p) return false;
  if (!(it.kind == K::STRIN && !sh.forma && it.b == nct + 1)) *p = v;
  Real* z = work(a, 5, (it.a - 1) * nct + 1);
  Real* f = work(a, 4, it.a);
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
    if (Real* c = work(a, 77, (it.a - 1) * nct + it.b - 5))
      if (const Real* fo = work(a, 78, it.a)) *c = v * *fo;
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
    Real *of = work(a, 77, (k - 1) * nct + 1), *fo = work(a, 78, k), *ho = work(a, 81, k), *po = work(a, 82, k);
    if (!of || !fo || !ho || !po) continue;
    *fo = flow;
    for (Int i = 0; i < nct; ++i) of[i] = 0.0;
    const Real p = *profile(a, KDXR_RDINDX.i(rdindx::P), s);
    Real hl = 0.0, hv = 0.0;
    const Real* x = profile(a, VT_VTIDX1.i(20), (s - 1) * nc + 1);
    const Real* y = profile(a, VT_VTIDX1.i(21), (s - 1) * nc + 1);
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
    Real* to = KDXR_RDWRK2.i(65) >= 1 ? a.rwork + KDXR_RDWRK2.i(65) + k - 2 : nullptr;
    Real* mo = KDXR_RDWRK2.i(66) >= 1 ? a.rwork + KDXR_RDWRK2.i(66) + k - 2 : nullptr;
    Real* zo = work(a, 100, (k - 1) * nct + 1);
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
    Real* d = work(a, 92, t);
    if (!d) continue;
    *d = 0.0;
    for (Int j = 1; j <= sh.nseg(); ++j) {
      const Int stage = j == tsr ? n : j;
      if (stage != iwork(a, 94, t) || (iwork(a, 95, j) & 1) == 0) continue;
      const Real* q = profile(a, KDXR_RDINDX.i(rdindx::Q), j);
      Real in = 0.0;
      for (Int h = 1; h <= sh.nqin; ++h)
        if (iwork(a, 93, h) == stage)
          if (const Real* qi = work(a, 73, h)) in += *qi;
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
  Real *f = rw(KDXR_RDWORK.i(4)), *z = rw(KDXR_RDWORK.i(5)), *h = rw(KDXR_RDWORK.i(88)), *pf = rw(KDXR_RDWORK.i(89));
  Real *vf = rw(UU_KDXC15.i(3)), *xf = rw(UU_KDXC15.i(7)), *yf = rw(UU_KDXC15.i(8)), *hl = rw(UU_KDXC15.i(5)),
       *hv = rw(UU_KDXC15.i(6));
  // The flows the balances take (what the split hands on), when the block keeps them apart.
  Real* fb = KDXR_RDWORK.i(101) >= 1 ? rw(KDXR_RDWORK.i(101)) : f;
  if (!f || !z || !h || !vf || !xf || !yf || !hl || !hv || !fb || KDXR_RDINDX.i(rdindx::P) < 1) return;
  Int* opt = a.intv + KDXR_RDINDX.i(20) - 1;
  Int* ids = a.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1;
  const Real* p = a.realv + KDXR_RDINDX.i(rdindx::P) - 1;
  std::vector<Int> sid(size_t(2 * nf), 0), stage(size_t(nf), 0), flags(size_t(nf), 0);
  if (KDXR_RDWORK.i(83) >= 1)
    for (Int k = 1; k <= 2 * nf; ++k) sid[size_t(k - 1)] = a.iwork[KDXR_RDWORK.i(83) + k - 2];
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
  Real* tin = KDXR_RDWRK2.i(63) >= 1 ? a.rwork + KDXR_RDWRK2.i(63) - 1 : t.data();
  // One feed at a time: a flashed feed is flashed at its own pressure, as the set-up split it,
  // which another feed on the same stage may not share; only its own parts are kept.
  for (Int k = 1; k <= nf; ++k) {
    const Int s = stage[size_t(k - 1)];
    const bool flashed = KDXR_RDWORK.i(87) >= 1 && (a.iwork[KDXR_RDWORK.i(87) + k - 2] & 1) != 0;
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
