// EMBABS: energy balance of the absorber inside loop. With the flows of the component balance
// fixed, a Newton iteration on the stage temperatures over the stage energy balances (a
// tridiagonal system), then the base K-values and stripping factors at the new temperatures.
// An absorber has no condenser or reboiler duty to close its balance: the temperatures do.
//
// In:  NSTG, NCOMP, component numbers, NOFEED, HF, Q, WL, WV, the draw flags, the simple K
//      model A, B, T*, the simple enthalpy model CL, DL, CV, DV with the weights u, x, y, T, L,
//      V, the driver's inside tolerance, the coolant tables (KC by stage; TC, CPC, UA, FC by
//      coolant); UU_KDXRC2 word 20 (iteration limit), UU_KDXRC7 words 28, 29, 32, the free-
//      water words of UU_KDXC11/12/13, KDXR_KDXRC8 word 9 with PPBASE_TABENT word 1.
// Out: T, Q of coolant stages (with KDXR_KDXRC4 words 8 and 9 for the end stages), Kb, S, LNS;
//      argument 35 (no flow is clamped here) is 0.
// Status: none; the iteration ends quietly on its limit, a vanishing step or a bounded stage.
// Kept state: none between calls; each call bounds its own temperature moves.
//
// Scales: the residuals are divided by the liquid departure of stage 1, which vanishes for a
// departure model through zero; any positive scale gives the same Newton step, so 1 takes its
// place then. The relative error divides by the stage's outflow only where it is not zero.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/simple_flash.h"

namespace kdx {

namespace {

struct Coolant {
  IVec kc;
  RVec tc, cpc, ua, fc;
  // Effective UA of the coolant of stage j, and its number (0: none).
  Int number(Int j) const { return kc.size() >= j ? std::abs(kc(j)) : 0; }
  Real uaeff(Int m) const { return ua(m) / (ua(m) / (2.0 * fc(m) * cpc(m)) + 1.0); }
};

struct EmbabsStage {
  Real hl = 0, hv = 0, sl = 0, sv = 0, hlp = 0, hvp = 0, tp = 0, step = 0;
  Int mode = 3;
  bool evaluated = false;
};

struct Ctx {
  Int n = 0, nc = 0;
  IVec ids, nofeed, ldraw, vdraw;
  RVec hf, q, wl, wv, tstar, cl, dl, cv, dv, u, t, l, v, work;
  RMat x, y;
  Coolant cool;
  Int kw1 = 0, kw2 = 0;
  bool refs = false;
  Real sc = 1.0;
  std::vector<Real> zl, zv, gl, gv, qin, tlo, thi, r, outflow;
  std::vector<EmbabsStage> st;
  // Free water leaving stage 1 (reflux to stage 2 and product) and its enthalpy and slope.
  bool fw = false;
  Real fwr = 0, fwp = 0, hw = 0, gw = 0;

  Real lout(Int j) const { return l(j) + (on(ldraw(j)) && j < n ? wl(j) : 0.0); }
  Real vout(Int j) const { return v(j) + (on(vdraw(j)) && j > 1 ? wv(j) : 0.0); }
  EmbabsStage& s(Int j) { return st[static_cast<size_t>(j - 1)]; }
  Real& at(std::vector<Real>& a, Int j) const { return a[static_cast<size_t>(j - 1)]; }
};

// Step 4 and the scale.
void weighted_totals(Ctx& c) {
  for (Int j = 1; j <= c.n; ++j) {
    Real zl = 0, zv = 0;
    for (Int i = 1; i <= c.nc; ++i) {
      zl += c.u(i) * c.x(i, j);
      zv += c.u(i) * c.y(i, j);
    }
    c.at(c.zl, j) = zl;
    c.at(c.zv, j) = zv;
    c.at(c.gl, j) = c.dl(j) * zl;
    c.at(c.gv, j) = c.dv(j) * zv;
  }
  const Real sc = std::abs(c.cl(1)) * c.zl[0];
  c.sc = sc > 0.0 && std::isfinite(sc) ? sc : 1.0;
}

// Step 5: the free water's enthalpy at T(1) and its slope term.
void free_water(Ctx& c) {
  if (!c.fw) return;
  const Int pos = UU_KDXC13.i(uufw::WATER);
  if (pos < 1 || pos > c.nc) return;
  std::vector<Real> pure(static_cast<size_t>(c.nc), 0.0);
  pure[static_cast<size_t>(pos - 1)] = 1.0;
  RVec comp(pure.data(), c.nc), hc(&c.work(1), c.nc), dhc(&c.work(c.nc + 1), c.nc);
  Real h = 0, h2 = 0, dh = 0, dh2 = 0;
  Int mode = 3, status = 0;
  IDLGH(c.t(1), comp, comp, c.nc, c.ids, c.kw1, c.kw2, mode, h, h2, dh, dh2, nullptr, hc, dhc, status);
  if (c.refs) {
    std::vector<Real> scratch(static_cast<size_t>(c.nc));
    HIDLG(1, c.nc, &c.ids(1), c.kw1, pure.data(), h, nullptr, scratch.data());
  }
  const Real cw = UU_KDXC11.r(uufw::CW), dw = UU_KDXC11.r(uufw::DW), uw = c.u(pos);
  c.hw = (cw + dw * (c.t(1) - c.tstar(1))) * uw + h;
  c.gw = (dw * uw + dh) / c.sc;
}

// Step 6: stage enthalpies and slopes at the current temperatures.
void enthalpies(Ctx& c) {
  std::vector<Real> scratch(static_cast<size_t>(c.nc));
  for (Int j = 1; j <= c.n; ++j) {
    EmbabsStage& s = c.s(j);
    const Int mode = s.evaluated ? s.mode : 3;
    RVec hc(&c.work(1), c.nc), dhc(&c.work(c.nc + 1), c.nc);
    RVec xj(&c.x(1, j), c.nc), yj(&c.y(1, j), c.nc);
    Real hl = 0, hv = 0, dhl = 0, dhv = 0;
    Int status = 0;
    IDLGH(c.t(j), xj, yj, c.nc, c.ids, c.kw1, c.kw2, mode, hl, hv, dhl, dhv, nullptr, hc, dhc, status);
    if (c.refs) {
      HIDLG(1, c.nc, &c.ids(1), c.kw1, &xj(1), hl, nullptr, scratch.data());
      HIDLG(1, c.nc, &c.ids(1), c.kw1, &yj(1), hv, nullptr, scratch.data());
    }
    const Real dt = c.t(j) - c.tstar(j);
    s.hl = hl + (c.cl(j) + c.dl(j) * dt) * c.at(c.zl, j);
    s.hv = hv + (c.cv(j) + c.dv(j) * dt) * c.at(c.zv, j);
    if (mode == 3) {
      s.sl = (dhl + c.at(c.gl, j)) / c.sc;
      s.sv = (dhv + c.at(c.gv, j)) / c.sc;
    } else {
      const Real d = c.t(j) - s.tp;
      if (std::abs(d) >= UU_KDXRC7.r(29) && d != 0.0) {
        s.sl = (s.hl - s.hlp) / (d * c.sc);
        s.sv = (s.hv - s.hvp) / (d * c.sc);
      }
    }
    s.hlp = s.hl;
    s.hvp = s.hv;
    s.tp = c.t(j);
    s.evaluated = true;
  }
}

// Step 7: scaled residuals; answers the relative error.
Real residuals(Ctx& c) {
  const Int n = c.n;
  for (Int j = 1; j <= n; ++j) {
    const Int m = c.cool.number(j);
    if (m > 0) {
      c.q(j) = (c.cool.tc(m) - c.t(j)) * c.cool.uaeff(m);
      if (j == 1) KDXR_KDXRC4.r(kdxrc4::Q1) = c.q(j);
      if (j == n) KDXR_KDXRC4.r(kdxrc4::QN) = c.q(j);
      c.at(c.qin, j) = c.q(j) + (on(c.nofeed(j)) ? 0.0 : c.hf(j));
    }
  }
  const Real fwout = c.fw ? (c.fwr + c.fwp) * c.hw : 0.0, fwin = c.fw ? c.fwr * c.hw : 0.0;
  Real sum = 0.0;
  for (Int j = 1; j <= n; ++j) {
    Real in = c.at(c.qin, j), out = 0.0;
    if (j > 1) in += c.l(j - 1) * c.s(j - 1).hl;
    if (j < n) in += c.v(j + 1) * c.s(j + 1).hv;
    if (j == 2) in += fwin;
    if (n == 1) out = c.l(1) * c.s(1).hl + c.v(1) * c.s(1).hv;
    else if (j == 1) out = c.lout(1) * c.s(1).hl + c.v(1) * c.s(1).hv;
    else if (j == n) out = c.l(n) * c.s(n).hl + c.vout(n) * c.s(n).hv;
    else out = c.lout(j) * c.s(j).hl + c.vout(j) * c.s(j).hv;
    if (j == 1) out += fwout;
    c.at(c.r, j) = (in - out) / c.sc;
    const Real rel = out != 0.0 ? (in - out) / out : in - out;
    sum += rel * rel;
  }
  return std::sqrt(sum) / static_cast<Real>(n);
}

// Step 10: the Newton step in the temperatures (tridiagonal, eliminated from stage 1).
void newton_step(Ctx& c, std::vector<Real>& dt) {
  const Int n = c.n;
  std::vector<Real> dg(static_cast<size_t>(n)), lo(static_cast<size_t>(n), 0.0), up(static_cast<size_t>(n), 0.0);
  for (Int j = 1; j <= n; ++j) {
    const Int m = c.cool.number(j);
    const Real lo_out = (n == 1 || j == n) ? c.l(j) : c.lout(j);
    const Real vo_out = (n == 1 || j == 1) ? c.v(j) : c.vout(j);
    Real d = lo_out * c.s(j).sl + vo_out * c.s(j).sv + (m > 0 ? c.cool.uaeff(m) / c.sc : 0.0);
    if (j == 1 && c.fw) d += (c.fwr + c.fwp) * c.gw;
    c.at(dg, j) = d;
    if (j > 1) c.at(lo, j) = -c.l(j - 1) * c.s(j - 1).sl - (j == 2 && c.fw ? c.fwr * c.gw : 0.0);
    if (j < n) c.at(up, j) = -c.v(j + 1) * c.s(j + 1).sv;
    c.at(dt, j) = c.at(c.r, j);
  }
  for (Int j = 2; j <= n; ++j) {
    const Real piv = c.at(dg, j - 1);
    if (piv == 0.0) continue;
    const Real f = c.at(lo, j) / piv;
    c.at(dg, j) -= f * c.at(up, j - 1);
    c.at(dt, j) -= f * c.at(dt, j - 1);
  }
  for (Int j = n; j >= 1; --j) {
    const Real rhs = c.at(dt, j) - (j < n ? c.at(up, j) * c.at(dt, j + 1) : 0.0);
    const Real piv = c.at(dg, j);
    c.at(dt, j) = piv != 0.0 && std::isfinite(rhs / piv) ? rhs / piv : 0.0;
  }
}

// Step 13: base K-value model at T, continued by its tangent above 2 T*.
Real ln_base_k(Real a, Real b, Real tstar, Real t) {
  if (t <= 2.0 * tstar) return a + b * (1.0 / t - 1.0 / tstar);
  const Real t2 = 2.0 * tstar;
  return a - 0.5 * b / t2 - (t - tstar) * b / (t2 * t2);
}

void banner(Int lvl) {
  if (lvl < 5) return;
  history("");
  history(std::string(12, ' ') + "*** ENTHALPY BALANCE ITERATION ***");
}

void iteration_line(Int lvl, Int k, Real err, RVec t, Int n) {
  if (lvl < 5) return;
  history(std::string(12, ' ') + "ITER: " + fmt::I(k, 3) + std::string(5, ' ') + "RMSERR=" + fmt::F(err, 12, 5));
  if (lvl >= 7) insideout::vprint("EMBABS", t, n, "T");
}

}  // namespace

void EMBABS(const Int& nstg, const Int& ncomp, const Int&, IVec ids, RVec, RMat, IVec nofeed, RVec, RVec hf, RVec q,
            RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec tstar, RVec cl, RVec dl,
            RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec, RVec, RVec s17, RVec, RVec s,
            RVec lns, Int& clamp, RVec work, const Real& tolil, IVec kc, RVec tc, RVec cpc, RVec ua, RVec fc) {
  clamp = 0;
  const Int n = nstg;
  if (n < 1) return;
  Ctx c;
  c.n = n, c.nc = ncomp, c.ids = ids, c.nofeed = nofeed, c.ldraw = ldraw, c.vdraw = vdraw;
  c.hf = hf, c.q = q, c.wl = wl, c.wv = wv, c.tstar = tstar, c.cl = cl, c.dl = dl, c.cv = cv, c.dv = dv;
  c.u = u, c.t = t, c.l = l, c.v = v, c.work = work, c.x = x, c.y = y;
  c.cool = Coolant{kc, tc, cpc, ua, fc};
  const size_t sn = static_cast<size_t>(n);
  for (auto* vec : {&c.zl, &c.zv, &c.gl, &c.gv, &c.qin, &c.tlo, &c.thi, &c.r, &c.outflow}) vec->assign(sn, 0.0);
  c.st.assign(sn, EmbabsStage{});
  const Int lvl = ZMTH_KDXRC3.i(7);
  // Ideal-gas options: relative to the reference state whenever the column's feeds were put so.
  c.refs = KDXR_KDXRC8.on(kdxrc8::IGBASE);
  c.kw1 = UU_KDXRC1.i(uurc1::PLEVEL);
  c.kw2 = (KDXR_KDXRC8.on(kdxrc8::IGBASE) && PPBASE_TABENT.i(1) <= 0) ? 0 : UU_KDXRC1.i(10);
  // Steps 1 to 4.
  const Real etol = std::max(std::min(1.0e-5, 1.0e-4 * tolil), UU_KDXRC7.r(28));
  const Int kmax = UU_KDXRC2.i(20);
  banner(lvl);
  const Real dtmax = UU_KDXRC7.r(32);
  for (Int j = 1; j <= n; ++j) {
    c.at(c.tlo, j) = std::max({50.0, tstar(j) - 300.0, t(j) - dtmax});
    c.at(c.thi, j) = std::min(tstar(j) + 300.0, t(j) + dtmax);
    if (c.cool.number(j) == 0) c.at(c.qin, j) = q(j) + (on(nofeed(j)) ? 0.0 : hf(j));
  }
  weighted_totals(c);
  c.fw = UU_KDXC12.on(2);
  c.fwr = UU_KDXC11.r(uufw::FWR);
  c.fwp = UU_KDXC11.r(uufw::FWP);
  std::vector<Real> dt(sn, 0.0);
  for (Int k = 0;; ++k) {
    // Steps 5 to 8.
    free_water(c);
    enthalpies(c);
    const Real err = residuals(c);
    iteration_line(lvl, k, err, t, n);
    // Step 9.
    if (etol > err || k >= kmax) break;
    // Steps 10 and 11.
    newton_step(c, dt);
    Real dts = 0.0;
    for (Real d : dt) dts += std::pow(std::min(std::abs(d), 1.0e10), 2);
    dts = std::sqrt(dts) / static_cast<Real>(n);
    if (dts < 1.0e-7) break;
    // Step 12.
    bool bounded = false;
    for (Int j = 1; j <= n; ++j) {
      const Real tn = std::min(c.at(c.thi, j), std::max(c.at(c.tlo, j), t(j) + c.at(dt, j)));
      if (tn == c.at(c.thi, j) || tn == c.at(c.tlo, j)) bounded = true;
      c.s(j).mode = std::abs(tn - t(j)) >= 2.0 ? 3 : 1;
      t(j) = tn;
    }
    if (bounded) break;
  }
  // Step 13.
  for (Int j = 1; j <= n; ++j) {
    kb(j) = std::exp(ln_base_k(a(j), b(j), tstar(j), t(j)));
    if (l(j) > 0.0 && v(j) > 0.0) {
      s(j) = v(j) * kb(j) / l(j);
      lns(j) = std::log(s(j));
    }
  }
  // Step 14.
  if (lvl >= 7) insideout::vprint("EMBABS", s17, n, "S(J)");
  if (lvl >= 6) insideout::vprint("EMBABS", lns, n, "LN S(J)");
  if (lvl >= 5) insideout::vprint("EMBABS", t, n, "T");
}

}  // namespace kdx
