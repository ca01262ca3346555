// OLVAR1, OLVAR2: the outer-loop refit of the simple models. For every stage it has the engine's stage
// fit (DU_KHPARM) evaluate the rigorous properties at the stage state and fit the base-K line,
// the relative volatilities and the enthalpy lines, then finishes the stage itself: cold-start
// temperature update, coolant heat capacity, subcooled reflux, free water, the local liquid model
// and the closing of the base K.
//
// Inputs: the stage state (T, TV, Tref, P, X, Y), the option records, the flags of UU_KDXRC1 word
// 14 (-1 initial fit, 0 first call before the outside loop, other: refit), KDXR_KDXRC8, the
// coolant, feed and thermosyphon tables. Outputs: the model arrays (ALPHA, A, B, Kb*, the enthalpy
// lines, CGAM, DGAM, XGAM, the inversion flags, PHV), the free-water, reflux and thermosyphon
// words, the coolant heat capacities; at a cold start also T and Tref; the first word of the
// activity table of the component list, reset before the local model's second activity call.
// OLVAR2 is the refit inside the outside loop: no restart or cold-start work, settled stages fitted
// without full evaluation, the local model refitted only where the liquid moved, and (logarithmic
// models) the change of the models per stage and overall, the outside-loop error of that form.
// Status: none of its own (the stage fits' property statuses are not examined); a coolant whose
// enthalpy the property system cannot give sets the block's status to the utility failure (-2)
// with a message naming the stage, which the drivers' next status test meets. Kept state: the anchor stage, the
// entering-vapour flag, the free-water working scalars and the free-water option record.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"
#include "engine/numerics/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/setup_arrays.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/column_state.h"
#include "src/shared/proptable.h"

namespace kdx {

namespace {

constexpr Real kLnCap = 82.893;

struct Kept {
  Int anchor = 0;
  Int entering = 0;
  Real fw32 = 0, fw33 = 0, fw34 = 0, fw35 = 0;
  Int fwopt[6] = {0, 0, 0, 0, 0, 0};
};
Kept g;

Real clip(Real v) { return std::clamp(v, -kLnCap, kLnCap); }

bool newton() { return KDXR_RDREA1.on(words::LNEWTN); }
Int newton_code() { return KDXR_RDREA5.i(1); }

}  // namespace

namespace insideout {
void reset_olvar1() { g = Kept{}; }
void olvar1_free_water(Real& s32, Real& s33, Real& s34, Real& s35) {
  s32 = g.fw32, s33 = g.fw33, s34 = g.fw34, s35 = g.fw35;
}
}  // namespace insideout

namespace {

// Everything the refit works on, with the names of its argument list.
struct Refit {
  IVec ids, opt;
  RVec mw, p, t, tv, tref;
  RMat x, y;
  RVec solid;
  RMat phv, phvv, alpha, alphav, alphag, alphagv;
  RVec hla, hlb, hva, hvb, hsa, hsb, kbstar, a, b, kbstarv, av, bv;
  RMat w, cgam, dgam, xgam;
  IMat ginv;
  RVec r34, r35, r36;
  const Word* kdxeff;
  RMat fit38;
  Int hfitword;
  IMat lgsrc;
  RVec xr, yr, wr, alphar;
  IVec settled;
  RVec xcond;
  IVec cool, ccomp, copt;
  RVec cpres, ctin;
  IVec cphase;
  RVec ccp, cua, cflow, chin;
  IVec fstage;
  RVec fvf, fy, fflow, v, samt;
  IVec scount, scode, slist;
  Word* dstore;
  // Working values of one call.
  Int n = 0, nstg = 0;
  Int full = -1, initial = -1;
  Real limit = 0, lower = -82.893;
  bool ordering = false;
  Int tab24 = 0;  // offset of the activity table, taken at entry
  RVec s0{}, s1{}, s2{}, s3{}, s4{}, s5{}, s6{}, s7{};
};

Int* opt_of(Refit& r, Int j) { return &r.opt(6 * (j - 1) + 1); }

// Step 4 of the entry: a refit (any call but the first before the outside loop) starts the
// slopes and the local pairs afresh.
void restart(Refit& r) {
  for (int k = 8; k <= 13; ++k) UU_KDXC16.r(k) = 0.0;
  UU_KDXC11.r(uufw::DW) = 0.0;
  g.fw33 = 0.0;
  g.fw35 = 0.0;
  for (Int j = 1; j <= r.nstg; ++j) {
    r.b(j) = 0.0;
    r.hlb(j) = 0.0;
    r.hvb(j) = 0.0;
    if (KDXR_RDREA1.on(rdrea1::VAPVOL)) r.r35(j) = 0.0;
  }
  if (KDXR_KDXRC8.on(kdxrc8::NOCONT) && !newton()) return;
  for (Int j = 1; j <= r.nstg; ++j)
    for (Int i = 1; i <= r.n; ++i) {
      r.dgam(i, j) = 0.0;
      r.xgam(i, j) = 0.0;
    }
}

// Step 6 of the entry: at a cold start the stage nearest the temperature of word 1 of
// KDXR_KDXRC8 is fitted first, so the others can start from its slopes.
void choose_anchor(Refit& r) {
  g.anchor = r.nstg / 2;
  const Real ts = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  for (Int j = 1; j <= UU_KDXRC1.i(uurc1::NSTGM1) && j < r.nstg; ++j) {
    if ((r.t(j + 1) - ts) * (ts - r.t(j)) >= 0) {
      g.anchor = std::fabs(ts - r.t(j)) > std::fabs(r.t(j + 1) - ts) ? j + 1 : j;
      return;
    }
  }
}

// Step 3 of the stage: the base-K model solved for the temperature where Kb = Kb*, held to a
// step of min(0.15 T, 250) and the temperature bounds. A stage without slope, reference
// temperature or positive target has no such temperature and keeps its own.
void cold_temperature(Refit& r, Int j) {
  const Real ta = r.tref(j), bb = r.b(j), c = r.a(j), d = r.kbstar(j);
  if (bb == 0.0 || !(ta > 0) || !(d > 0)) return;
  Real tn = 0;
  if (std::exp(clip(c - bb / (2 * ta))) > d) tn = 1.0 / (1.0 / ta + (std::log(d) - c) / bb);
  else tn = (c - std::log(d)) * 4 * ta * ta / bb;
  if (!std::isfinite(tn)) return;
  const Real tj = r.t(j), delta = std::min(0.15 * tj, 250.0);
  tn = std::clamp(tn, std::max(tj - delta, DMS_RGLOB.r(dmsw::TLOWER)), std::min(tj + delta, DMS_RGLOB.r(dmsw::TUPPER)));
  r.t(j) = tn;
  r.tref(j) = tn;
}

// CLSCHK: whether some feed brings vapour onto the stage.
Int vapour_feed(const Refit& r, Int j) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  for (Int k = 1; k <= nf; ++k)
    if (r.fstage(k) == j && r.fvf(k) > 0 && r.fvf(k) * r.fflow(k) > DMS_RGLOB.r(dmsw::FLOOR)) return -1;
  return 0;
}

// The stage fit of the engine, with the arrays of the liquid set (or of the vapour set).
struct FitCall {
  Real t1, t2;
  Int initial, local, kfit, hfit, entering;
  bool vapour_set = false;
  bool no_k = false;   // the enthalpy-only call: K outputs into dummies
  const Word* eff;
};

void fit(Refit& r, Int j, const FitCall& c) {
  const Int one = 1;
  Int fws = (j == 1 && UU_KDXC12.on(uufw::FWON)) ? -1 : 0;
  const Int kc12 = UU_KDXC12.i(3), k10 = UU_KDXRC2.i(10), k14 = UU_KDXRC2.i(14);
  const Int lv6 = UU_KDXRC1.i(uurc1::PLEVEL), lv10 = UU_KDXRC1.i(10);
  const Int w2 = KDXR_RDNSLD.i(words::NSOLID), w3 = KDXR_RDNSLD.i(words::NGROUP);
  const Int re3 = KDXR_RDREA1.i(rdrea1::VAPVOL), re4 = KDXR_RDREA1.i(rdrea1::LIQVOL), re2 = KDXR_RDREA1.i(words::LNEWTN);
  std::vector<Real> dummy(static_cast<size_t>(3 * r.n + 8), 0.0);
  Real* dn = dummy.data();
  Real* alpha = c.no_k ? dn : &(c.vapour_set ? r.alphav : r.alpha)(1, j);
  Real* kbs = c.no_k ? dn : &(c.vapour_set ? r.kbstarv : r.kbstar)(j);
  Real* aa = c.no_k ? dn : &(c.vapour_set ? r.av : r.a)(j);
  Real* bb = c.no_k ? dn + 1 : &(c.vapour_set ? r.bv : r.b)(j);
  Real* s0 = c.no_k ? dn : (c.vapour_set ? (r.alphagv.data() ? &r.alphagv(1, j) : r.s5.data()) : r.s0.data());
  Real* phv = c.no_k ? dn : &(c.vapour_set ? r.phvv : r.phv)(1, j);
  Real hd[4] = {0, 0, 0, 0};
  const bool hk = !c.no_k && c.vapour_set;   // the vapour set returns no enthalpy lines
  Real& hva = hk ? hd[0] : r.hva(j);
  Real& hvb = hk ? hd[1] : r.hvb(j);
  Real& hla = hk ? hd[2] : r.hla(j);
  Real& hlb = hk ? hd[3] : r.hlb(j);
  Real v32 = g.fw32, v33 = g.fw33, v34 = g.fw34, v35 = g.fw35;
  DU_KHPARM(&c.t1, &c.t2, &r.p(j), &r.x(1, j), &r.y(1, j), r.mw.data(), &TPSR_RD3X1(rd3x1::NC), r.ids.data(),
            &UU_KDXC13.i(uufw::WATERID), &UU_KDXC13(uufw::WATER), opt_of(r, j), &lv6, &lv10, &r.tref(j), &r.full,
            &c.initial, &fws, &kc12, &r.limit, &k10, &k14, &one, alpha, kbs, &r.w(1, j), aa, bb, &hva, &hvb, &hla, &hlb,
            &v32, &v33, &v34, &v35, &UU_KDXC11.r(uufw::CW), &UU_KDXC11.r(uufw::DW), &r.r34(j), &r.r35(j), &r.r36(j), s0,
            r.s1.data(), phv, r.s3.data(), r.s4.data(), r.s5.data(), c.eff, &r.fit38(1, j), &c.kfit, &c.hfit, &re3,
            &re4, &re2, &c.local, r.s6.data(), r.s7.data(), &c.entering, &w2, &w3, r.scount.data(), r.scode.data(),
            r.slist.data(), r.solid.data(), r.samt.data(), &r.hsa(j), &r.hsb(j));
  if (c.vapour_set) return;   // the vapour set keeps its own free-water scalars
  g.fw32 = v32, g.fw33 = v33, g.fw34 = v34, g.fw35 = v35;
}

// Step 6 of the stage: one fit, or three with the vapour temperatures of stage efficiencies.
void fits(Refit& r, Int j, Int local) {
  const Word* eff = r.kdxeff;
  if (!UU_KDXEFF.on(4)) {
    fit(r, j, FitCall{r.t(j), r.t(j), r.initial, local, 1, r.hfitword, g.entering, false, false, eff});
    return;
  }
  fit(r, j, FitCall{r.t(j), r.t(j), r.initial, local, 1, 0, g.entering, false, false, eff});
  fit(r, j, FitCall{r.tv(j), r.tv(j), 0, 0, 1, 0, g.entering, true, false, eff});
  Word zero[10]{};
  fit(r, j, FitCall{r.t(j), r.tv(j), 0, 0, 0, 1, 0, false, true, zero});
}

// After the fit, on the inside-out paths: the stage's K-values become those of the vapour it
// really sends up, y = E K x with a vaporization efficiency, y = E K x + (1 - E) yin with a
// Murphree efficiency where vapour enters the stage (S7 holds its composition), so that the
// inside loop balances the stage as it works. Base K, its relative volatilities and A move with
// the weighted mean factor, as the fit forms them; the Newton path writes the efficiencies into
// its own equations instead.
void stage_efficiency(Refit& r, Int j) {
  const bool ev = UU_KDXEFF.on(1), em = UU_KDXEFF.on(2);
  if (newton() || !(ev || em) || (!ev && !on(g.entering))) return;
  const Int at = KDXR_RDWORK.i(rdwork::E1), base = DMS_WORK.i(dmsw::RAREA);
  if (at < 1 || base < 1) return;
  const RMat e(reinterpret_cast<Real*>(r.dstore + (base + at - 2)), r.n, r.nstg);
  Real lng = 0, wsum = 0;
  for (Int i = 1; i <= r.n; ++i) {
    const Real k = r.s0(i), ei = e(i, j), kx = k * r.x(i, j);
    Real f = ei;
    if (!ev) f = kx > 1e-300 ? ei + (1.0 - ei) * r.s7(i) / kx : 1.0;
    f = std::clamp(f, 1e-10, 1e10);
    if (!(k > 0)) continue;
    r.s0(i) = k * f;
    r.alpha(i, j) *= f;
    lng += r.w(i, j) * std::log(f);
    wsum += r.w(i, j);
  }
  const Real shift = wsum > 0 ? clip(lng / wsum) : 0.0, g_ = std::exp(shift);
  r.kbstar(j) *= g_;
  r.a(j) += shift;
  for (Int i = 1; i <= r.n; ++i) r.alpha(i, j) /= g_;
}

// Step 7 of the stage: the coolant's mean heat capacity between its inlet and outlet. A coolant
// that exchanges no heat (outlet at the inlet temperature) takes the capacity over 1 K instead.
// An enthalpy the property system cannot give stops the run by name: a capacity from a failed
// call would be a made-up duty.
void coolant(Refit& r, Int j, bool may_start, const char* routine) {
  const Int k = r.cool(j);
  if (k <= 0) return;
  const Int one = 1, lv6 = UU_KDXRC1.i(uurc1::PLEVEL), lv10 = UU_KDXRC1.i(10);
  const Int* copt = &r.copt(6 * (k - 1) + 1);
  auto h_at = [&](Real tt, Real& h) {
    const Real z = 1.0;
    Real dh = 0;
    Int st = 0;
    if (r.cphase(k) == 1)
      PPMON_ENTHV(&tt, &r.cpres(k), &z, &one, &r.ccomp(k), copt, &lv6, &lv10, &one, &h, &dh, &st);
    else
      PPMON_ENTHL(&tt, &r.cpres(k), &z, &one, &r.ccomp(k), copt, &lv6, &lv10, &one, &h, &dh, &st);
    return st == 0 && std::isfinite(h);
  };
  const Real tin = r.ctin(k), ua = r.cua(k), f = r.cflow(k), cp = r.ccp(k);
  Real tout = tin + 1.0, hout = 0.0;
  if (may_start && UU_KDXRC1.i(uurc1::OUTER) < 0) {
    if (!h_at(tin, r.chin(k))) return void(colstate::utility_failure(routine, j));
  } else {
    const Real den = f * cp + ua / 2;
    if (den > 0) tout = (ua * (r.t(j) - tin / 2) + f * cp * tin) / den;
    if (!std::isfinite(tout) || std::fabs(tout - tin) < 1e-6) tout = tin + 1.0;
  }
  if (!h_at(tout, hout)) return void(colstate::utility_failure(routine, j));
  r.ccp(k) = (hout - r.chin(k)) / (tout - tin);
}

Real mean_mw(const Refit& r, const Real* z) {
  Real m = 0;
  for (Int i = 1; i <= r.n; ++i) m += z[i - 1] * r.mw(r.ids(i));
  return m;
}

// Step 9: the subcooled-reflux enthalpy line at the reflux temperature, per kg, on stage 1's
// reference temperature.
void subcooled_reflux(Refit& r) {
  const Int mode = UU_KDXRC1.i(uurc1::SUBCOOL);
  if (mode == 1) UU_KDXC10.r(uufw::TSUB) = KDXR_KDXRC5.r(kdxrc5::TSUB);
  else if (mode == 2) UU_KDXC10.r(uufw::TSUB) = r.t(1) - KDXR_KDXRC5.r(kdxrc5::DTSUB);
  const Real* liq = UU_KDXC12.on(uufw::FWON) ? r.xcond.data() : &r.x(1, 1);
  const Int one = 1, lv6 = UU_KDXRC1.i(uurc1::PLEVEL), lv10 = UU_KDXRC1.i(10), re2 = KDXR_RDREA1.i(words::LNEWTN);
  const Real zero = 0.0;
  Real h = 0, u1 = 0, u2 = 0, u3 = 0;
  DU_RFENTH(&r.n, r.ids.data(), opt_of(r, 1), &lv6, &lv10, &UU_KDXC10(uufw::TSUB), &r.p(1), liq, &r.y(1, 1), &one,
            &zero, &u1, &h, &u2, &u3, &re2);
  UU_KDXC10.r(uufw::HSUB) = h;
  const Real m = mean_mw(r, liq);
  UU_KDXC10.r(uufw::DSUB) = r.hlb(1);
  UU_KDXC10.r(uufw::CSUB) = (m > 0 ? h / m : 0.0) - UU_KDXC10.r(uufw::DSUB) * (UU_KDXC10.r(uufw::TSUB) - r.tref(1));
}

// Step 10: the free-water lines of the condenser, and their values at the reflux temperature.
void free_water(Refit& r) {
  if (UU_KDXRC2.i(uurc2::IALG) == 4) {
    UU_KDXC11.r(1) = -g.fw32 - g.fw33 * (1.0 / r.t(1) - 1.0 / r.tref(1));
    UU_KDXC11.r(2) = 0.0;
  } else {
    UU_KDXC11.r(1) = -g.fw32;
    UU_KDXC11.r(2) = -g.fw33;
  }
  if (UU_KDXRC1.i(uurc1::SUBCOOL) <= 0) return;
  const Int n = r.n, lv6 = UU_KDXRC1.i(uurc1::PLEVEL), lv10 = UU_KDXRC1.i(10), one = 1, zero = 0;
  Int* o1 = opt_of(r, 1);
  const Int kw = UU_KDXC13.i(uufw::WATER);
  if (kw < 1 || kw > n) return;
  std::vector<Real> phi(n), dphi(n);
  Real h, s, gg, vv, dh, ds, dg, dv;
  Int st = 0;
  const Real tr = UU_KDXC10.r(uufw::TSUB);
  const Int keep = o1[5];
  o1[5] = 3;
  PPMON_LMTHMY(&tr, &r.p(1), r.xcond.data(), &r.y(1, 1), &n, r.ids.data(), o1, &lv6, &lv10, &one, &zero, &zero, &zero,
               &zero, phi.data(), &h, &s, &gg, &vv, dphi.data(), &dh, &ds, &dg, &dv, &st);
  o1[5] = keep;
  Real phiw = 0, philw = 0, kww = 0, k1w = 0, sw = 1, d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
  PPMON_WATMON(&tr, &r.p(1), r.xcond.data(), &n, r.ids.data(), o1, &lv6, &one, &one, &one, &one, &one, &phiw, &philw,
               &kww, &k1w, &sw, &d1, &d2, &d3, &d4, &d5, &phi[kw - 1], &dphi[kw - 1], &st);
  // Word 9 is the saturation factor's log at the reflux temperature, minus the log of the most
  // water the reflux can hold. Given the liquid's own coefficient of water in place of the
  // vapour's, the monitor's free-water value is phi(water in x) / phi(pure water), water's
  // activity coefficient: its reciprocal is that saturation fraction.
  UU_KDXC11.r(10) = 0.0;
  const Real saturation = sw > 0 ? 1.0 / sw : 1.0;
  UU_KDXC11.r(9) = -std::log(saturation);
  const Real z = 1.0, zr = 0.0;
  Real hw = 0, u1 = 0, u2 = 0, u3 = 0;
  DU_RFENTH(&one, &UU_KDXC13.i(uufw::WATERID), g.fwopt, &lv6, &lv10, &UU_KDXC10(uufw::TSUB), &r.p(1), &z, &z, &one, &zr,
            &u1, &hw, &u2, &u3, &zero);
  UU_KDXC11.r(12) = UU_KDXC11.r(uufw::DW);
  const Real mwat = r.mw(r.ids(kw));
  UU_KDXC11.r(11) = hw / mwat - UU_KDXC11.r(uufw::DW) * (tr - r.tref(1));
}

// ln gamma at composition z (after the fugacity coefficients there).
void ln_gamma_at(Refit& r, Int j, Real t, const Real* z, Real* lng) {
  const Int lv6 = UU_KDXRC1.i(uurc1::PLEVEL), one = 1;
  std::vector<Real> phi(r.n), dphi(r.n);
  Int st = 0;
  Int* o = opt_of(r, j);
  PPMON_FUGLY(&t, &r.p(j), z, &r.y(1, j), &r.n, r.ids.data(), o, &lv6, &one, phi.data(), dphi.data(), &st);
  PPMON_GMACAL(&r.n, &lv6, r.ids.data(), o, &t, &r.p(j), phi.data(), lng);
}

// Step 11, inside-out variant: per component a Wilson pair or a Margules coefficient from the
// rigorous activity coefficients at the stage composition and at a second one nearby.
// The second composition of a two-point fit, into S1: component i moved by 0.1 (up when nearly
// absent), the others sharing the rest in proportion (equally when there is nothing to share).
void second_composition(Refit& r, Int j, Int i) {
  const Int n = r.n;
  const Real xi = r.x(i, j);
  const Real dx = xi < 0.01 ? 0.1 : -std::min(0.1, xi);
  const Real xp = xi + dx;
  Real others = 0;
  for (Int k = 1; k <= n; ++k)
    if (k != i) others += r.x(k, j);
  for (Int k = 1; k <= n; ++k) {
    if (k == i) r.s1(k) = xp;
    else if (1.0 - xi < 1e-10) r.s1(k) = (1.0 - xp) / static_cast<Real>(n - 1);
    else if (1.0 - xi > 1e-5) r.s1(k) = r.x(k, j) * (1.0 - xp) / (1.0 - xi);
    else r.s1(k) = others > 0 ? r.x(k, j) * (1.0 - xp) / others : (1.0 - xp) / static_cast<Real>(n - 1);
  }
}

// The largest one-parameter Margules coefficient of a liquid that does not split.
constexpr Real kMargulesStable = 2.0;

// A liquid at or past the component's own pure-liquid fugacity (a gas above its critical
// temperature dissolved in an oil, under an equation of state) is beyond what a Wilson pair can
// hold; the default strongly non-ideal pair would give its K-value a composition slope a hundred
// times the true one (methane in decane: 2.4 times over 0.05 to 0.14 against 1.02), and the
// inside loop of an absorber runs away on it. Its one-parameter Margules form takes the slope the
// method shows between the stage's composition and the second one instead, held to a liquid that
// does not split; the volatility carries the value at the stage. g1 is gamma (or 1/gamma).
void past_pure_liquid(Refit& r, Int j, Int i, bool inv, Real& g1) {
  std::vector<Real> lng2(static_cast<size_t>(r.n));
  second_composition(r, j, i);
  mark_activity_table(r.tab24);
  ln_gamma_at(r, j, r.t(j), r.s1.data(), lng2.data());
  const Real lg1 = std::log(g1), lg2 = inv ? -clip(lng2[i - 1]) : clip(lng2[i - 1]);
  const Real d1 = 1.0 - r.x(i, j), d2 = 1.0 - r.s1(i);
  Real& c = r.cgam(i, j);
  c = std::clamp((lg2 - lg1) / (d2 * d2 - d1 * d1), -kMargulesStable, kMargulesStable);
  r.dgam(i, j) = 0.0;
  g1 = std::exp(c * d1 * d1);
  r.s3(i) = inv ? 1.0 / g1 : g1;
}

void local_inside_out(Refit& r, Int j, bool refit2) {
  const Int n = r.n;
  if (UU_KDXRC2.i(23) == 0) {
    const Int mode = refit2 ? 0 : 1, lv6 = UU_KDXRC1.i(uurc1::PLEVEL);
    CLFUGL(mode, n, lv6, r.p(j), r.t(j), opt_of(r, j), r.ids, r.x.col(j), r.s1.sub(1, n), r.y.col(j), r.cgam.col(j),
           r.dgam.col(j), IVec(&r.ginv(1, j), n), r.s3.sub(1, n), r.s4.sub(1, n), r.s6.sub(1, n));
    return;
  }
  bool flipped = false;
  Real moved = 0;
  for (Int i = 1; i <= n; ++i) {
    const Real lg = clip(r.s6(i));
    r.s2(i) = lg;
    r.s3(i) = std::exp(lg);
    const Int flag = lg < 0 ? -1 : 0;
    flipped = flipped || flag != r.ginv(i, j);
    r.ginv(i, j) = flag;
    moved += (r.x(i, j) - r.xgam(i, j)) * (r.x(i, j) - r.xgam(i, j));
  }
  // Inside the outside loop a stage whose liquid has hardly moved only updates its pairs.
  if (refit2 && !flipped && std::sqrt(moved / static_cast<Real>(n)) < 0.01) {
    for (Int i = 1; i <= n; ++i) {
      const bool inv = on(r.ginv(i, j));
      Real g1 = inv ? 1.0 / r.s3(i) : r.s3(i), a1 = 0, a2 = 0, unused = 0;
      Int code = 0;
      if (g1 * r.x(i, j) >= 1.0 && 1.0 - r.x(i, j) >= 1e-10) {
        past_pure_liquid(r, j, i, inv, g1);
        continue;
      }
      CLAFIT(3, r.x(i, j), g1, a1, unused, unused, a2, r.cgam(i, j), r.dgam(i, j), code);
      if (code != 0) r.s3(i) = inv ? 1.0 / g1 : g1;
    }
    return;
  }
  for (Int i = 1; i <= n; ++i) r.xgam(i, j) = r.x(i, j);
  std::vector<Real> lng2(n);
  for (Int i = 1; i <= n; ++i) {
    const bool inv = on(r.ginv(i, j));
    const Real xi = r.x(i, j);
    Real g1 = inv ? 1.0 / r.s3(i) : r.s3(i);
    Real& c = r.cgam(i, j);
    Real& d = r.dgam(i, j);
    if (!refit2) {
      c = 0.5;
      d = -1.0;
    }
    Real a1 = g1 * xi, a2 = 0, unused = 0;
    Int code = 0;
    if (a1 >= 1.0 && 1.0 - xi >= 1e-10) {
      past_pure_liquid(r, j, i, inv, g1);
      continue;
    }
    if (!(a1 < 1.0 && 1.0 - xi < 0.01)) {
      CLAFIT(1, xi, g1, a1, unused, unused, a2, c, d, code);
      if (code == 1) {
        r.s3(i) = inv ? 1.0 / g1 : g1;
        continue;
      }
      if (code == 2) continue;
    }
    second_composition(r, j, i);
    const Real xp = r.s1(i);
    mark_activity_table(r.tab24);
    ln_gamma_at(r, j, r.t(j), r.s1.data(), lng2.data());
    Real g2 = std::exp(clip(lng2[i - 1]));
    if (inv) g2 = 1.0 / g2;
    CLAFIT(2, xi, g1, a1, xp, g2, a2, c, d, code);
    if (code != 0) r.s3(i) = inv ? 1.0 / g1 : g1;
  }
}

Real stored_or(Refit& r, Int i, Int j, Real lg) {
  const Int src = r.lgsrc(i, j);
  if (src == 1 || src == 2) {
    const Int item = src == 1 ? 29 : 280;
    return DMS_GTPRPS(&item, &i);
  }
  return lg;
}

// Step 11, Newton variant: ln gamma = CGAM (1 - x)^2 + DGAM + XGAM (1/T - 1/Tref) through the
// rigorous value at the fit point, by the local-model code c.
void local_newton(Refit& r, Int j) {
  const Int n = r.n, c = newton_code();
  Real sum = 0;
  if (c != 3) {
    for (Int i = 1; i <= n; ++i) {
      const Real lg = clip(stored_or(r, i, j, r.s6(i)));
      r.s3(i) = std::exp(lg);
      if (c == 2) {
        r.cgam(i, j) = lg;
        KDXR_KDXRC6.r(6) = std::max(KDXR_KDXRC6.r(6), std::fabs(lg));
      } else {
        r.dgam(i, j) = lg;
        if (on(r.full)) r.xgam(i, j) = lg;
      }
      if (r.s0(i) > 0) sum += r.w(i, j) * (std::log(r.s0(i)) - lg);
    }
    r.kbstar(j) = std::exp(clip(sum));
    if (c == 2) return;
  }
  // The capped composition.
  const Real cap = UU_KDXRC7.r(18);
  Int capped = 0;
  for (Int i = 1; i <= n; ++i) {
    r.s1(i) = std::min(r.x(i, j), cap);
    if (r.x(i, j) > cap) capped = i;
  }
  if (capped > 0) {
    Real rest = 0;
    for (Int i = 1; i <= n; ++i)
      if (r.x(i, j) <= cap) rest += r.x(i, j);
    for (Int i = 1; i <= n; ++i) {
      if (i == capped) r.s1(i) = cap;
      else r.s1(i) = rest > 1e-30 ? r.x(i, j) * (1.0 - cap) / rest : (1.0 - cap) / static_cast<Real>(n - 1);
    }
  }
  std::vector<Real> lg(n);
  mark_activity_table(r.tab24);
  ln_gamma_at(r, j, r.t(j), r.s1.data(), lg.data());
  sum = 0;
  for (Int i = 1; i <= n; ++i) {
    const Real li = clip(stored_or(r, i, j, lg[i - 1]));
    const Real e = std::max((1 - r.s1(i)) * (1 - r.s1(i)), 1e-30);
    Real a = li / e;
    const Real ub = KDXR_KDXRC6.r(12) + KDXR_KDXRC6.r(13) * std::pow(1 - r.x(i, j), 6);
    bool bounded = false;
    if (a > ub) a = ub, bounded = true;
    if (a < r.lower) a = r.lower, bounded = true;
    r.cgam(i, j) = a;
    const Real vi = bounded ? a * e : li;
    if (c == 3) {
      r.s3(i) = std::exp(clip(vi));
      if (r.s0(i) > 0) sum += r.w(i, j) * (std::log(r.s0(i)) - vi);
    } else if (c == 4) {
      r.dgam(i, j) -= vi;
    }
    KDXR_KDXRC6.r(6) = std::max(KDXR_KDXRC6.r(6), std::fabs(a));
  }
  if (c == 3) {
    r.kbstar(j) = std::exp(clip(sum));
    return;
  }
  // The temperature term: d ln gamma / d(1/T) by a step of 0.01 K.
  const Real tj = r.t(j);
  if (on(r.full)) {
    ln_gamma_at(r, j, tj + 0.01, r.s1.data(), lg.data());
    for (Int i = 1; i <= n; ++i) {
      const Real lt = clip(stored_or(r, i, j, lg[i - 1]));
      r.xgam(i, j) = (r.xgam(i, j) - lt) * tj * tj / 0.01;
      if (r.s0(i) > 0) r.b(j) -= r.w(i, j) * r.xgam(i, j);
    }
  }
  for (Int i = 1; i <= n; ++i) r.dgam(i, j) -= r.xgam(i, j) * (1.0 / tj - 1.0 / r.tref(j));
}

// Step 12: the base-K target and the volatilities through it.
void close_stage(Refit& r, Int j, bool newton_kb, bool refit2) {
  if (!newton_kb) r.kbstar(j) = 1.0;
  r.a(j) = std::log(r.kbstar(j)) - r.b(j) * (1.0 / r.t(j) - 1.0 / r.tref(j));
  for (Int i = 1; i <= r.n; ++i) {
    if (refit2) {
      if (r.s0(i) != 0.0) r.alpha(i, j) = r.s0(i) / (r.kbstar(j) * r.s3(i));
      continue;
    }
    r.alphag(i, j) = r.s0(i) / r.kbstar(j);
    r.alpha(i, j) = r.s0(i) / (r.kbstar(j) * r.s3(i));
  }
}

// The thermosyphon outlet state, fitted with the column (codes 5 and above).
void reboiler_outlet(Refit& r) {
  if (UU_KDXC17.i(kdxc17::THERMO) == 6) UU_KDXC16.r(kdxc16::TOUT) = UU_KDXC16.r(kdxc16::DT) + r.t(r.nstg);
  r.full = -1;
  const Int ns = r.nstg;
  Int* orec = opt_of(r, ns + 1);
  UU_KDXC12.set(3, orec[5] <= 2);
  const Int one = 1, zero = 0, lv6 = UU_KDXRC1.i(uurc1::PLEVEL), lv10 = UU_KDXRC1.i(10), kc12 = UU_KDXC12.i(3);
  const Int k10 = UU_KDXRC2.i(10), k14 = UU_KDXRC2.i(14);
  std::vector<Real> d(static_cast<size_t>(r.n + 8), 0.0);
  Word noeff[10]{};
  const Real tt = UU_KDXC16.r(kdxc16::TOUT);
  Real tref = UU_KDXC16.r(kdxc16::TREF), v32 = 0, v33 = 0, v34 = 0, v35 = 0, hwa = 0, hwb = 0;
  DU_KHPARM(&tt, &tt, &UU_KDXC16.r(kdxc16::P), r.xr.data(), r.yr.data(), r.mw.data(), &TPSR_RD3X1(rd3x1::NC),
            r.ids.data(), &UU_KDXC13.i(uufw::WATERID), &UU_KDXC13(uufw::WATER), orec, &lv6, &lv10, &tref, &r.full,
            &r.initial, &zero, &kc12, &r.limit, &k10, &k14, &one, r.alphar.data(), &UU_KDXC16.r(15), r.wr.data(),
            &UU_KDXC16.r(kdxc16::A), &UU_KDXC16.r(kdxc16::B), &UU_KDXC16.r(kdxc16::HVA), &UU_KDXC16.r(kdxc16::HVB),
            &UU_KDXC16.r(kdxc16::HLA), &UU_KDXC16.r(kdxc16::HLB), &v32, &v33, &v34, &v35, &hwa, &hwb, &d[0], &d[1],
            &d[2], r.s0.data(), r.s1.data(), &r.phv(1, ns), r.s3.data(), r.s4.data(), r.s5.data(), noeff, d.data(),
            &one, &r.hfitword, &zero, &zero, &zero, &zero, r.s6.data(), r.s7.data(), &zero, &zero, &zero,
            r.scount.data(), r.scode.data(), r.slist.data(), d.data(), d.data(), &d[3], &d[4]);
  UU_KDXC16.r(kdxc16::TREF) = tref;
}

void trace(Refit& r, const char* name, Int level) {
  if (level >= 7) {
    insideout::vprint(name, r.t, r.nstg, "TEMPERATURE");
    insideout::cprint(name, "X", r.x);
    insideout::cprint(name, "Y", r.y);
  }
  if (level >= 6) {
    insideout::cprint(name, "ALPHA", r.alpha);
    if (newton() || !KDXR_KDXRC8.on(kdxrc8::NOCONT)) {
      insideout::cprint(name, "CGAM", r.cgam);
      insideout::cprint(name, "DGAM", r.dgam);
    }
    insideout::vprint(name, r.a, r.nstg, "LN KB");
    insideout::vprint(name, r.b, r.nstg, "B");
    insideout::vprint(name, r.kbstar, r.nstg, "KB*");
    insideout::vprint(name, r.hla, r.nstg, "HL INTERCEPT");
    insideout::vprint(name, r.hlb, r.nstg, "HL SLOPE");
    insideout::vprint(name, r.hva, r.nstg, "HV INTERCEPT");
    insideout::vprint(name, r.hvb, r.nstg, "HV SLOPE");
  }
}

}  // namespace

void OLVAR1(IVec ids, IVec opt, RVec mw, RVec p, RVec t, RVec tv, RVec tref, RMat x, RMat y, RVec solid, RMat phv,
            RMat phvv, RMat alpha, RMat alphav, RMat alphag, RMat alphagv, RVec hla, RVec hlb, RVec hva, RVec hvb,
            RVec hsa, RVec hsb, RVec kbstar, RVec a, RVec b, RVec kbstarv, RVec av, RVec bv, RMat w, RMat cgam,
            RMat dgam, RMat xgam, IMat ginv, RVec r34, RVec r35, RVec r36, const Word* kdxeff, RMat fit38,
            const Int& hfitword, IMat lgsrc, RVec xr, RVec yr, RVec wr, RVec alphar, IVec settled, RVec xcond,
            IVec cool, IVec ccomp, IVec copt, RVec cpres, RVec ctin, IVec cphase, RVec ccp, RVec cua, RVec cflow,
            RVec chin, IVec fstage, RVec fvf, RVec fy, RVec fflow, RVec v, RVec samt, IVec scount, IVec scode,
            IVec slist, Word* dstore) {
  Refit r{ids,  opt,   mw,     p,      t,     tv,     tref,  x,     y,      solid,    phv,   phvv,  alpha, alphav,
          alphag, alphagv, hla, hlb,  hva,   hvb,    hsa,   hsb,    kbstar, a,     b,        kbstarv, av, bv,
          w,    cgam,  dgam,   xgam,   ginv,  r34,    r35,   r36,   kdxeff, fit38, hfitword, lgsrc, xr,    yr,
          wr,   alphar, settled, xcond, cool, ccomp,  copt,  cpres, ctin,  cphase, ccp,      cua,   cflow, chin,
          fstage, fvf, fy,     fflow,  v,     samt,   scount, scode, slist, dstore};
  // Entry.
  r.n = TPSR_RD3X1.i(rd3x1::NC);
  r.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (r.n < 1 || r.nstg < 1) return;
  r.tab24 = activity_table(r.opt.data());
  UU_KDXEFF.i(5) = 0;
  const bool io_log = KDXR_KDXRC8.on(kdxrc8::NOCONT) && !newton();
  const Int local = (!KDXR_KDXRC8.on(kdxrc8::NOCONT) || (newton() && newton_code() != 1)) ? -1 : 0;
  g.fw33 = -UU_KDXC11.r(2);
  if (UU_KDXC12.on(uufw::FWON)) {
    const Int* o1 = opt_of(r, 1);
    for (int k = 1; k < 5; ++k) g.fwopt[k] = o1[k];
    g.fwopt[0] = o1[4];
    g.fwopt[5] = 3;
  }
  const Int iter = UU_KDXRC1.i(uurc1::OUTER);
  if (iter != 0) restart(r);
  const bool cold = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  r.full = -1;
  r.initial = -1;
  r.limit = UU_KDXRC7.r(25);
  if (iter == -1 && cold) r.limit = std::min(-1000.0, r.limit);
  r.ordering = iter == -1 && cold && !KDXR_KDXRC8.on(kdxrc8::XYGIVEN) && r.nstg >= 2;
  if (r.ordering) choose_anchor(r);
  const Real c19 = UU_KDXRC7.r(19), c20 = UU_KDXRC7.r(20);
  KDXR_KDXRC6.r(12) = (c20 - c19 / 64) / (63.0 / 64);
  KDXR_KDXRC6.r(13) = c19 - KDXR_KDXRC6.r(12);
  KDXR_KDXRC6.r(6) = 1.0;
  r.lower = cold ? -2.0 : -82.893;
  insideout::Scratch scratch(dstore);
  RVec* slices[8] = {&r.s0, &r.s1, &r.s2, &r.s3, &r.s4, &r.s5, &r.s6, &r.s7};
  for (RVec* s : slices) *s = scratch.take(r.n);
  scratch.take(1);

  // Stage loop.
  for (Int jn = 1; jn <= r.nstg; ++jn) {
    Int j = jn;
    if (r.ordering) {
      if (jn == 1) j = g.anchor;
      else if (jn == g.anchor) j = 1;
    }
    // Step 1: later stages of a cold start begin from the anchor's slopes.
    r.settled(j) = 0;
    if (r.ordering && jn > 1) {
      if (newton() && newton_code() == 4) {
      } else {
        const Int an = g.anchor;
        r.b(j) = r.b(an);
        r.hlb(j) = r.hlb(an);
        r.hvb(j) = r.hvb(an);
        if (KDXR_RDNSLD.i(words::NSOLID) > 0 && newton()) r.hsb(j) = r.hsb(an);
        if (UU_KDXEFF.on(4)) r.bv(j) = r.bv(an);
        r.full = 0;
      }
    }
    if (hfitword == 0) r.full = 0;
    // Step 2: the vapour entering the stage.
    if (UU_KDXEFF.on(2)) {
      if (j < r.nstg) g.entering = -1;
      else {
        g.entering = vapour_feed(r, j);
        if (on(g.entering)) UU_KDXEFF.i(5) = -1;
      }
    }
    // Step 3: cold-start temperature.
    if (iter == 0 && cold && !KDXR_KDXRC8.on(kdxrc8::TGIVEN)) cold_temperature(r, j);
    // Steps 4 to 6: the fit.
    UU_KDXC12.set(3, opt_of(r, j)[5] <= 2);
    WOLVAR(g.entering, j, r.n, r.nstg, TPSR_RDR3X1.i(rdr3x1::NFEED), r.fstage.data(), r.fvf.data(), r.fy.data(), r.fflow.data(),
           r.y.data(), r.v.data(), r.s7.data());
    fits(r, j, local);
    stage_efficiency(r, j);
    // Steps 7 to 10.
    coolant(r, j, true, "OLVAR1");
    if ((newton() && newton_code() <= 1) || io_log)
      for (Int i = 1; i <= r.n; ++i) r.alphag(i, j) = r.alpha(i, j);
    if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && j == 1 && hfitword != 0) subcooled_reflux(r);
    if (j == 1 && UU_KDXC12.on(uufw::FWON)) free_water(r);
    // Steps 11 and 12: the local liquid model and the closing of the stage.
    if (io_log || (newton() && newton_code() == 1)) continue;
    if (newton()) {
      local_newton(r, j);
      close_stage(r, j, true, false);
    } else {
      local_inside_out(r, j, false);
      close_stage(r, j, false, false);
    }
  }
  if (UU_KDXC17.i(kdxc17::THERMO) >= 5) reboiler_outlet(r);
  trace(r, "OLVAR1", ZMTH_KDXRC3.i(11));
}

namespace {

// Squared relative change of a quantity against its old value, scaled by at least 1e5.
Real scaled(Real now, Real old, Real scale) {
  const Real d = (now - old) / scale;
  return d * d;
}

// The change of the thermosyphon outlet models, added to the totals.
void outlet_change(Refit& r, const std::vector<Real>& alpha_old, const Real old[3], Real& sum, Int& count) {
  for (Int i = 1; i <= r.n; ++i) {
    const Real an = r.alphar(i);
    const Real rel = an != 0.0 ? std::fabs((alpha_old[i - 1] - an) / an) : (alpha_old[i - 1] != 0.0 ? 1e15 : 0.0);
    sum += r.wr(i) * rel * rel;
  }
  const Real so = std::max(1e5, std::fabs(old[0]));
  sum += scaled(UU_KDXC16.r(kdxc16::HLA), old[0], so) + scaled(UU_KDXC16.r(kdxc16::HVA), old[1], so) +
         scaled(UU_KDXC16.r(kdxc16::A), old[2], 1.0);
  count += r.n + 3;
}

}  // namespace

void OLVAR2(IVec ids, IVec opt, IVec settled, RVec mw, RVec p, RVec t, RVec tv, RVec tref, RMat x, RMat y,
            RVec solid, RMat w, RVec kbstar, RVec kbstarv, RMat phv, RMat phvv, RMat alpha, RMat alphav, RVec hla,
            RVec hlb, RVec hva, RVec hvb, RVec hsa, RVec hsb, RVec a, RVec b, RVec av, RVec bv, RMat cgam, RMat dgam,
            RMat xgam, IMat ginv, RVec r34, RVec r35, RVec r36, const Word* kdxeff, RMat fit38, IMat lgsrc, RVec xr,
            RVec yr, RVec wr, RVec alphar, Real& change, RVec stchange, RVec xcond, IVec cool, IVec ccomp, IVec copt,
            RVec cpres, RVec ctin, IVec cphase, RVec ccp, RVec cua, RVec cflow, RVec chin, IVec fstage, RVec fvf,
            RVec fy, RVec fflow, RVec v, RVec samt, IVec scount, IVec scode, IVec slist, Word* dstore) {
  Refit r{ids,  opt,   mw,     p,      t,     tv,     tref,  x,     y,      solid,    phv,   phvv,  alpha, alphav,
          RMat{}, RMat{}, hla, hlb,  hva,   hvb,    hsa,   hsb,    kbstar, a,     b,        kbstarv, av, bv,
          w,    cgam,  dgam,   xgam,   ginv,  r34,    r35,   r36,   kdxeff, fit38, 1,        lgsrc, xr,    yr,
          wr,   alphar, settled, xcond, cool, ccomp,  copt,  cpres, ctin,  cphase, ccp,      cua,   cflow, chin,
          fstage, fvf, fy,     fflow,  v,     samt,   scount, scode, slist, dstore};
  // Step 1: entry.
  change = 0.0;
  r.n = TPSR_RD3X1.i(rd3x1::NC);
  r.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (r.n < 1 || r.nstg < 1) return;
  r.tab24 = activity_table(r.opt.data());
  UU_RDXTRU.i(1) += 1;
  const Int dcode = UU_RDXTRU.i(1) <= 1 ? 1 : 2;
  const Int keep61 = ZMTH_PPSCLR.i(61), keep62 = ZMTH_PPSCLR.i(62);
  ZMTH_PPSCLR.i(62) = UU_RDXTRU.i(2);
  const Real gma_old = UU_KDXC11.r(1), hwa_old = UU_KDXC11.r(uufw::CW), w9_old = UU_KDXC11.r(9),
             w11_old = UU_KDXC11.r(11);
  const Real outlet_old[3] = {UU_KDXC16.r(kdxc16::HLA), UU_KDXC16.r(kdxc16::HVA), UU_KDXC16.r(kdxc16::A)};
  g.fw32 = -UU_KDXC11.r(1);
  g.fw33 = -UU_KDXC11.r(2);
  UU_KDXEFF.i(5) = 0;
  const bool measure = KDXR_KDXRC8.on(kdxrc8::NOCONT) && !newton();
  const bool io_log = measure;
  const Int local = (!KDXR_KDXRC8.on(kdxrc8::NOCONT) || (newton() && newton_code() != 1)) ? -1 : 0;
  if (UU_KDXC12.on(uufw::FWON)) {
    const Int* o1 = opt_of(r, 1);
    for (int k = 1; k < 5; ++k) g.fwopt[k] = o1[k];
    g.fwopt[0] = o1[4];
    g.fwopt[5] = 3;
  }
  // Step 2: the limits of a refit.
  r.limit = UU_KDXRC7.r(25);
  r.lower = -82.893;
  r.initial = 0;
  insideout::Scratch scratch(dstore);
  RVec* slices[8] = {&r.s0, &r.s1, &r.s2, &r.s3, &r.s4, &r.s5, &r.s6, &r.s7};
  for (RVec* s : slices) *s = scratch.take(r.n);
  scratch.take(1);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const bool cheap = UU_KDXRC2.i(13) == 0 && UU_KDXRC2.i(14) < 2 && UU_KDXRC2.i(25) == 0;
  Real total = 0;
  Int count = 0;
  std::vector<Real> alpha_old(static_cast<size_t>(r.n));

  for (Int j = 1; j <= r.nstg; ++j) {
    // Step 3: derivative control of the property calls and the evaluation flag.
    ZMTH_PPSCLR.i(61) = UU_RDXTRU.i(3) + (j - 1) * 3 * ncomp;
    ZMTH_PPSCLR.i(60) = dcode;
    r.full = (settled(j) == 1 || cheap) ? 0 : -1;
    // Step 4: what the change is measured against.
    const Real a_old = a(j), hl_old = hla(j), hv_old = hva(j), sub_old = UU_KDXC10.r(uufw::CSUB);
    for (Int i = 1; i <= r.n; ++i) alpha_old[i - 1] = alpha(i, j);
    if (UU_KDXEFF.on(2)) {
      if (j < r.nstg) g.entering = -1;
      else {
        g.entering = vapour_feed(r, j);
        if (on(g.entering)) UU_KDXEFF.i(5) = -1;
      }
    }
    UU_KDXC12.set(3, opt_of(r, j)[5] <= 2);
    WOLVAR(g.entering, j, r.n, r.nstg, TPSR_RDR3X1.i(rdr3x1::NFEED), r.fstage.data(), r.fvf.data(), r.fy.data(), r.fflow.data(),
           r.y.data(), r.v.data(), r.s7.data());
    fits(r, j, local);
    stage_efficiency(r, j);
    // Step 5: the coolant, by its update formula only.
    ZMTH_PPSCLR.i(60) = 0;
    coolant(r, j, false, "OLVAR2");
    ZMTH_PPSCLR.i(60) = dcode;
    const bool fwstage = j == 1 && UU_KDXC12.on(uufw::FWON);
    if (fwstage) free_water(r);
    // Steps 6 and 7: the local model and the closing.
    if (!(io_log || (newton() && newton_code() == 1))) {
      if (newton()) {
        local_newton(r, j);
        close_stage(r, j, true, true);
      } else {
        local_inside_out(r, j, true);
        close_stage(r, j, false, true);
      }
    }
    // Step 8: the subcooled reflux, after the closing of stage 1.
    if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && j == 1) subcooled_reflux(r);
    // Step 9: the change of the stage's models.
    if (!measure) continue;
    Real sum = 0;
    Int cnt = r.n + 3;
    for (Int i = 1; i <= r.n; ++i) {
      if (r.s0(i) == 0.0) continue;
      const Real rel = std::min(1e15, std::fabs((alpha_old[i - 1] - alpha(i, j)) / alpha(i, j)));
      sum += w(i, j) * rel * rel;
    }
    sum += (a(j) - a_old) * (a(j) - a_old);
    const Real s = std::max(1e5, std::fabs(hl_old));
    if (hv_old != 0.0) sum += scaled(hva(j), hv_old, s);
    if (hl_old != 0.0) sum += scaled(hla(j), hl_old, s);
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) > 0) {
      sum += scaled(UU_KDXC10.r(uufw::CSUB), sub_old, std::max(1e5, std::fabs(sub_old)));
      cnt += 1;
    }
    if (fwstage) {
      const Real sw = std::max(1e5, std::fabs(hwa_old));
      sum += (UU_KDXC11.r(1) - gma_old) * (UU_KDXC11.r(1) - gma_old) + scaled(UU_KDXC11.r(uufw::CW), hwa_old, sw);
      cnt += 2;
      if (UU_KDXRC1.i(uurc1::SUBCOOL) > 0) {
        sum += scaled(UU_KDXC11.r(11), w11_old, sw) + (UU_KDXC11.r(9) - w9_old) * (UU_KDXC11.r(9) - w9_old);
        cnt += 2;
      }
    }
    stchange(j) = std::sqrt(sum / static_cast<Real>(cnt));
    if (10.0 * UU_KDXRC7.r(1) > stchange(j)) settled(j) = 1;
    total += sum;
    count += cnt;
  }
  // Step 10: the thermosyphon outlet.
  if (UU_KDXC17.i(kdxc17::THERMO) >= 5) {
    std::vector<Real> outlet_alpha(r.alphar.begin(), r.alphar.end());
    reboiler_outlet(r);
    if (measure) outlet_change(r, outlet_alpha, outlet_old, total, count);
  }
  // Step 11: the overall change; the property controls as they were.
  if (measure && count > 0) change = std::sqrt(total / static_cast<Real>(count));
  ZMTH_PPSCLR.i(61) = keep61;
  ZMTH_PPSCLR.i(62) = keep62;
  const Int level = ZMTH_KDXRC3.i(12);
  trace(r, "OLVAR2", level);
  if (measure && level >= 5) insideout::vprint("OLVAR2", stchange, r.nstg, "CHANGE");
}

}  // namespace kdx
