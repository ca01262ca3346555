// RD3ENT: molar and component enthalpies of an item's phases with their temperature and pressure
// derivatives (kvalues.h), from the property monitor or from the simple models the outer loop
// fits (ideal-gas component enthalpies plus a departure linear in temperature).
//
// In:     Ent; KDXR_RDREA8 word 7 (property sets), KDXR_RDPVAR word 6, UU_KDXC12/13 (free
//         water), UU_KDXEFF word 4 (the vapour at its own temperature), KDXR_RDELEC word 1.
// Out:    HL1, HL2, HV, HS; with derivatives the component enthalpies and the T and P slopes.
// Status: Ent::status, 0 or the first failing property call's negative status.
// Kept:   none. Perturbed states live in the routine's copies of the flows and fractions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/rxn/rxn.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::rd3 {
namespace {

// The monitor's request for a value with its temperature slope (1 value, 2 slope alone, 3 both).
constexpr Int kValueAndSlope = 3;

constexpr Real kNoSolids = 1.0e-30;  // a solids flow at or below this carries no enthalpy

bool pvar() { return (KDXR_RDPVAR.i(rdpvar::PDERIV) & 1) != 0; }
bool propsets() { return (KDXR_RDREA8.i(rdrea8::PROPSET) & 1) != 0; }
bool free_water() { return (UU_KDXC12.i(uufw::FWON) & 1) != 0; }

struct Ctx {
  Ent& a;
  Int fwopt[6] = {};
  Int lvl = 0, ctl = 0;
  void took(Int st) {
    if (st < 0 && a.status == 0) a.status = st;
  }
  // A fluid phase's call: where it failed goes with the status.
  void took(Int st, bool liquid, Real t, Real p) {
    took(st);
    a.fault.took(st, liquid, t, p);
  }
  const Int* opt(int liquid) const { return liquid == 2 ? &a.kop(7) : &a.kop(1); }
};

enum Ph { L1 = 1, L2 = 2, V = 3 };

Real fluid_h(Ctx& c, int ph, Real t, Real p, const Real* x, Int n, const Int* idx, const Int* opt, Int flag,
             Real* dhdt = nullptr) {
  Real h = 0, dh = 0;
  Int st = 0;
  if (ph == V)
    PPMON_ENTHV(&t, &p, x, &n, idx, opt, &c.lvl, &c.ctl, &flag, &h, &dh, &st);
  else
    PPMON_ENTHL(&t, &p, x, &n, idx, opt, &c.lvl, &c.ctl, &flag, &h, &dh, &st);
  c.took(st, ph != V, t, p);
  if (dhdt) *dhdt = dh;
  return h;
}

// A phase's enthalpy at its own state: the free-water liquid as pure water.
Real phase_h(Ctx& c, int ph, Real t, Real p, const Real* x, Int flag, Real* dhdt = nullptr) {
  Ent& a = c.a;
  const Real unit = 1.0;
  const Int one = 1;
  if (ph == L2 && free_water())
    return fluid_h(c, L2, t, p, &unit, one, &UU_KDXC13.i(uufw::WATERID), c.fwopt, flag, dhdt);
  return fluid_h(c, ph, t, p, x, a.n, a.idx.data(), c.opt(ph == L2 ? 2 : 1), flag, dhdt);
}

// Molar enthalpy of solid group g (sub-components from k0 on) at (t, p) with fractions xs.
Real group_h(Ctx& c, Int g, Int k0, Real t, Real p, const std::vector<Real>& xs) {
  Ent& a = c.a;
  const Int ns = a.nsub(g), zero = 0;
  const Int* opt = c.opt(a.lsop1 ? 1 : 2);
  const Real* x = xs.data() + (k0 - 1);
  const Int* idx = &a.idx(a.n + k0);
  const Real unit = 1.0;
  Real h = 0, dh = 0, d[4] = {};
  Int st = 0, none[1] = {0};
  const Int form = a.istype(g);
  if (form == 1) {
    const Int one = 1;
    PPMON_ENTHS(&t, &p, x, &ns, idx, opt, &c.lvl, &c.ctl, &one, &h, &dh, &st);
  } else if (form == 2) {
    PPMON_ENTHMS(&t, &p, &ns, idx, x, &unit, &h, &zero, none, &d[1], &d[2], &d[0], a.sattr.data(), opt, &c.lvl, &c.ctl,
                 &st);
  } else {
    std::vector<Int> nid(static_cast<size_t>(ns));
    for (Int k = 0; k < ns; ++k) nid[size_t(k)] = idx[k] - DMS_NCOMP.i(dmsw::NCOMP);
    PPMON_ENTHMS(&t, &p, &zero, none, &d[1], &d[2], &d[0], &ns, nid.data(), x, &unit, &h, a.sattr.data(), opt, &c.lvl,
                 &c.ctl, &st);
  }
  c.took(st);
  return h;
}

// Total-weighted solids enthalpy at (t, p).
Real solids_h(Ctx& c, Real t, Real p, const std::vector<Real>& xs) {
  Ent& a = c.a;
  const Real total = a.ss(a.nsgrp + 1);
  if (total <= kNoSolids) return 0.0;
  Real sum = 0;
  Int k0 = 1;
  for (Int g = 1; g <= a.nsgrp; k0 += a.nsub(g), ++g)
    if (a.ss(g) > kNoSolids && a.nsub(g) != 0) sum += group_h(c, g, k0, t, p, xs) * a.ss(g);
  return sum / total;
}

void rigorous_values(Ctx& c) {
  Ent& a = c.a;
  if (a.lprl1) a.hl1 = phase_h(c, L1, a.t, a.p, a.x1.data(), 1);
  if (a.lprl2) a.hl2 = phase_h(c, L2, a.t, a.p, a.x2.data(), 1);
  if (a.lprs) a.hs = solids_h(c, a.t, a.p, std::vector<Real>(a.xs.begin(), a.xs.end()));
  if (a.lprv) a.hv = phase_h(c, V, a.tv, a.p, a.y.data(), 1);
}

// Component enthalpies and slopes of one fluid phase from the property sets.
void propset_phase(Ctx& c, int ph, Real t, const Real* x, Real h, RVec hn, Real& dt, Real& dp) {
  Ent& a = c.a;
  const bool fw = ph == 2 && free_water();
  c.took(molar_slopes("HMX", ph == 3 ? 'V' : 'L', fw, t, a.p, x, a.n, a.idx.data(), c.opt(ph), c.fwopt, h, hn, dt, dp,
                      a.cpwork),
         ph != 3, t, a.p);
}

// Component enthalpies by forward differences of the phase's total enthalpy in each flow; then
// the molar enthalpy again with its slope, and the pressure slope by a difference.
void differences_phase(Ctx& c, int ph, Real t, const RVec& fl, Real s, Real& h, RVec hn, Real& dt, Real& dp, Real dP) {
  Ent& a = c.a;
  const bool fw = ph == L2 && free_water();
  const Int w = UU_KDXC13.i(uufw::WATER);
  std::vector<Real> f(fl.begin(), fl.end()), x(f.size());
  const auto frac = [&](Real tot) {
    for (size_t j = 0; j < f.size(); ++j) x[j] = tot != 0.0 ? f[j] / tot : 0.0;
  };
  const Real floor = std::max(1.0e-4 * a.eps * std::abs(s), 1.0e-30);
  for (Int i = 1; i <= a.n; ++i) {
    hn(i) = 0.0;
    const Int code = a.kph.size() >= i ? a.kph(i) : 0;
    if (ph == V ? code < 0 : code > 0) continue;
    if (fw) {
      if (i == w) hn(i) = h;
      continue;
    }
    const Real f0 = f[size_t(i - 1)], d = std::max(a.eps * f0, floor);
    f[size_t(i - 1)] = f0 + d;
    frac(s + d);
    const Real hp = phase_h(c, ph, t, a.p, x.data(), 1);
    hn(i) = (hp * (s + d) - h * s) / d;
    f[size_t(i - 1)] = f0;
  }
  frac(s);
  h = phase_h(c, ph, t, a.p, x.data(), kValueAndSlope, &dt);
  if (!pvar()) return;
  const Real hpp = phase_h(c, ph, t, a.p + dP, x.data(), 1);
  dp = (hpp - h) / dP;
}

// Solids by differences on both paths.
void solids_derivatives(Ctx& c, Real dT, Real dP) {
  Ent& a = c.a;
  for (Int k = 1; k <= a.nsolid; ++k) a.hsn(k) = 0.0;
  const Real total = a.ss(a.nsgrp + 1);
  if (total <= kNoSolids) {
    a.dhst = 0.0;
    if (pvar()) a.dhsp = 0.0;
    return;
  }
  std::vector<Real> xs(a.xs.begin(), a.xs.end()), fs(a.fs.begin(), a.fs.end());
  Int k0 = 1;
  for (Int g = 1; g <= a.nsgrp; k0 += a.nsub(g), ++g) {
    const Real s = a.ss(g);
    if (s <= kNoSolids || a.nsub(g) == 0) continue;
    const auto frac = [&](Real tot) {
      for (Int k = k0; k < k0 + a.nsub(g); ++k) xs[size_t(k - 1)] = fs[size_t(k - 1)] / tot;
    };
    frac(s);
    const Real h = group_h(c, g, k0, a.t, a.p, xs);
    const Real floor = std::max(1.0e-4 * a.eps * std::abs(s), 1.0e-30);
    for (Int k = k0; k < k0 + a.nsub(g); ++k) {
      const Real f0 = fs[size_t(k - 1)], d = std::max(a.eps * f0, floor);
      fs[size_t(k - 1)] = f0 + d;
      frac(s + d);
      a.hsn(k) = (group_h(c, g, k0, a.t, a.p, xs) * (s + d) - h * s) / d;
      fs[size_t(k - 1)] = f0;
    }
    frac(s);
  }
  a.dhst = (solids_h(c, a.t + dT, a.p, xs) - a.hs) / dT;
  if (pvar()) a.dhsp = (solids_h(c, a.t, a.p + dP, xs) - a.hs) / dP;
}

void rigorous_derivatives(Ctx& c) {
  Ent& a = c.a;
  const Real dT = std::max(a.eps * a.t, 0.001), dP = std::max(a.eps * a.p, 0.01);
  if (propsets()) {
    if (a.lprl1) propset_phase(c, L1, a.t, a.x1.data(), a.hl1, a.hl1n, a.dhl1t, a.dhl1p);
    if (a.lprl2 && !free_water()) propset_phase(c, L2, a.t, a.x2.data(), a.hl2, a.hl2n, a.dhl2t, a.dhl2p);
    if (a.lprv) propset_phase(c, V, a.tv, a.y.data(), a.hv, a.hvn, a.dhvt, a.dhvp);
    if (a.lprl2 && free_water()) propset_phase(c, L2, a.t, a.x2.data(), a.hl2, a.hl2n, a.dhl2t, a.dhl2p);
  } else {
    if (a.lprl1) differences_phase(c, L1, a.t, a.fl1, a.sl1, a.hl1, a.hl1n, a.dhl1t, a.dhl1p, dP);
    if (a.lprl2) differences_phase(c, L2, a.t, a.fl2, a.sl2, a.hl2, a.hl2n, a.dhl2t, a.dhl2p, dP);
    if (a.lprv) differences_phase(c, V, a.tv, a.fv, a.sv, a.hv, a.hvn, a.dhvt, a.dhvp, dP);
  }
  if (a.lprs) solids_derivatives(c, dT, dP);
}

// Ideal-gas enthalpies (flag 1) or their slopes (flag 2) of the column components at t.
std::vector<Real> ideal_gas(Ctx& c, Real t, Int flag) {
  Ent& a = c.a;
  const size_t n = size_t(std::max<Int>(a.n, 1));
  std::vector<Real> h(n), y(n, 1.0 / Real(n));
  std::vector<Word> dh(n), w(4 * n + 8);
  const Int both = 3, none = 0;
  Int st = 0;
  Real hmix = 0;
  PPBASE_IDLGAS(&t, y.data(), &a.n, a.idx.data(), &c.lvl, &c.ctl, &both, w.data(), w.data(), &none, w.data(), w.data(),
                h.data(), w.data(), w.data(), dh.data(), w.data(), w.data(), &hmix, w.data(), w.data(), w.data(),
                w.data(), w.data(), &st);
  c.took(st);
  if (flag == 2) {
    for (size_t i = 0; i < n; ++i) h[i] = dh[i].r;
    return h;
  }
  if ((KDXR_RDELEC.i(1) & 1) != 0) RXN_HIGADJ(&a.n, a.idx.data(), h.data(), h.data());
  return h;
}

bool own_vapour_t(const Ent& a) { return (UU_KDXEFF.i(4) & 1) != 0 && a.item <= a.nstg; }

void simple_values(Ctx& c) {
  Ent& a = c.a;
  std::vector<Real> hig = ideal_gas(c, a.t, 1);
  const Real dt = a.t - a.tref;
  // A vapour that keeps its own temperature takes its departure there too: its slope is carried
  // on the vapour temperature alone.
  const Real dtv = own_vapour_t(a) ? a.tv - a.tref : dt;
  const Real c1 = a.al1 + a.bl1 * dt, c2 = a.al2 + a.bl2 * dt, cv = a.av + a.bv * dtv;
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (a.lprl1) a.hl1 = 0.0;
  if (a.lprl2) a.hl2 = 0.0;
  if (a.lprv) a.hv = 0.0;
  if (a.lprs) a.hs = a.ss(a.nsgrp + 1) > kNoSolids ? a.as + a.bs * dt : 0.0;
  for (Int i = 1; i <= a.n; ++i) {
    const Real g = hig[size_t(i - 1)], wd = a.wdep(i);
    if (a.lprl1) a.hl1n(i) = c1 * wd + g, a.hl1 += a.x1(i) * a.hl1n(i);
    if (a.lprl2) {
      a.hl2n(i) = (free_water() && i != w) ? 0.0 : c2 * wd + g;
      a.hl2 += a.x2(i) * a.hl2n(i);
    }
  }
  if (a.lprv) {
    if (own_vapour_t(a)) hig = ideal_gas(c, a.tv, 1);
    for (Int i = 1; i <= a.n; ++i) a.hvn(i) = cv * a.wdep(i) + hig[size_t(i - 1)], a.hv += a.y(i) * a.hvn(i);
  }
  if (a.lprs && a.nsolid >= 1)
    for (Int k = 1; k <= a.nsolid; ++k) a.hsn(k) = a.ss(a.nsgrp + 1) > kNoSolids ? a.hs : 0.0;
}

void simple_derivatives(Ctx& c) {
  Ent& a = c.a;
  std::vector<Real> cp = ideal_gas(c, a.t, 2);
  if (a.lprl1) {
    a.dhl1t = 0.0;
    for (Int i = 1; i <= a.n; ++i) a.dhl1t += (a.bl1 * a.wdep(i) + cp[size_t(i - 1)]) * a.x1(i);
  }
  if (a.lprl2) {
    a.dhl2t = 0.0;
    for (Int i = 1; i <= a.n; ++i) a.dhl2t += (a.bl2 * a.wdep(i) + cp[size_t(i - 1)]) * a.x2(i);
  }
  if (a.lprv) {
    if (own_vapour_t(a)) cp = ideal_gas(c, a.tv, 2);
    a.dhvt = 0.0;
    for (Int i = 1; i <= a.n; ++i) a.dhvt += (a.bv * a.wdep(i) + cp[size_t(i - 1)]) * a.y(i);
  }
  if (a.lprs) a.dhst = a.ss(a.nsgrp + 1) > kNoSolids ? a.bs : 0.0;
  if (!pvar()) return;
  if (a.lprl1) a.dhl1p = 0.0;
  if (a.lprl2) a.dhl2p = 0.0;
  if (a.lprv) a.dhvp = 0.0;
}

}  // namespace

void RD3ENT(Ent& a) {
  a.status = 0;
  Ctx c{a};
  c.lvl = UU_KDXRC1.i(uurc1::PLEVEL), c.ctl = UU_KDXRC1.i(10);
  if (a.kop.size() >= 12) {
    const Int f[6] = {a.kop(11), 0, 0, 1, a.kop(11), a.kop(12)};
    std::copy(f, f + 6, c.fwopt);
  }
  if (a.lrig) {
    if (a.mode == 1 || a.mode == 3) rigorous_values(c);
    if (a.mode >= 2) rigorous_derivatives(c);
    return;
  }
  if (a.mode == 1 || a.mode == 3) simple_values(c);
  if (a.mode >= 2) simple_derivatives(c);
}

}  // namespace kdx::rd3
