// EMB3X: energy balance of the three-phase inside loop. With the temperatures, compositions and
// liquid-liquid splits of the component balance and the simple enthalpy model fixed, one sparse
// linear system gives the total flows of every stage, the condenser and reboiler quantities and
// the column specifications; from its solution come the stripping factors and their scale, the
// vapour pass-up fractions, the liquid pass-down and reflux fractions of both liquids, the
// side-draw rates in moles, the distillate's vapour fraction and the reflux ratio.
//
// In:     the 68 arguments (slot vectors: the stages, then one entry per decanter); rd3x2::RDV, LDV,
//         SPEC2, PIVOT, DEC_SPEC1, LMIN, SPEC1, RDV_GIVEN, RR_COPY, BR_COPY, DEC_SPEC2; KDXR_RD3X4 1,
//         3, 4; KDXR_RDIBAS 7, 8; wudl03::SREL3, RVL; rd3x1::NC, NSTG, NSTGD and TPSR_RD3X1 words
//         7, 9, 11, 12, 14, 16-22; uurc1::OUTER; uufw::FWON; uufw::WATER.
// Out:    flows, fractions, duties, S, SB, SREL; rd3x2::RDV, LDV, RR, D, L1, VN and words 5, 7, 9,
//         rd3x2::Q1, QN, SPEC2, SB, DEC_SPEC1; KDXR_RD3X4 2, 3, 5;
//         KDXR_RD3X5 1, 2; TPSR_RD3X1 12, 14; the lower flow bounds and argument 67.
// Status: word 2 of KDXR_RD3X4: 0; -1 the system could not be factorised (outputs untouched);
//         -2/-3 a reflux fraction of nil or one was set to 0.5 for the call and is put back.
// Kept:   none here: the pattern of the factorisation lives in the driver's arrays (47-54).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

constexpr Real kBetaMin = 1e-10;

// Rows of the per-slot work array (argument 44).
namespace wk {
constexpr int H1 = 1, H2 = 2, HDL = 3, HDV = 4, MW1 = 5, MW2 = 6, MWY = 7, SDF = 8;
}

struct E3 {
  Int nc = 0, n = 0, nslot = 0, nu = 0, water = 0;
  bool fw = false, dro = false;
  Real floor = 0, miss = 0, fmin = 0;
  RMat x, y, alpha1, alpha2, sh, feed, alpha, x1, x2, work, h0;
  RVec t, beta, beta2, f, cl1, dl1, cl2, dl2, cv, dv, kb, l, lp, pl1, pl2, q, pv, s, tstar, hf, v, vp, u, wd, l1d, l2d,
      l1p, l2p, llo, vlo, srel, rvl, urate, wrate;
  RVec loss;  // each stage's share of the column's heat loss, negative for heat lost
  IVec lcode, vcode, nodec, nofeed, nphase, ownspl, ids;
  std::vector<Int> dec;  // decanter slot a stage feeds (0: none)
  // Assembled entries and right-hand side.
  std::vector<Int> irn, icn;
  std::vector<Real> val, rhs;
  Int row = 0;
  void add(Int r, Int c, Real a) {
    irn.push_back(r);
    icn.push_back(c);
    val.push_back(a);
  }
  Int d1() const { return dec[1] != 0 ? dec[1] : 1; }
  Int pass_slot(Int j) const { return dec[j] != 0 ? dec[j] : j; }
  // Columns of the unknowns.
  Int cV(Int j) const { return j == n ? VNT() : j; }
  Int cL(Int j) const { return j == n ? B() : n - 1 + j; }
  Int D() const { return 2 * n - 1; }
  Int DM() const { return 2 * n; }
  Int LS1() const { return 2 * n + 1; }
  Int LS1M() const { return 2 * n + 2; }
  Int VNT() const { return 2 * n + 3; }
  Int VNTM() const { return 2 * n + 4; }
  Int Q1() const { return 2 * n + 5; }
  Int QNT() const { return 2 * n + 6; }
  Int RL1() const { return 2 * n + 7; }
  Int RL2() const { return 2 * n + 8; }
  Int B() const { return nu; }
  Int spec_col(Int code) const { return 2 * n - 2 + code; }
  // A condenser or reboiler duty given as a specification, as its stage's duty: the set-up gave
  // every stage, the end stages included, its share of the heat loss beside its own duty.
  Real end_duty(Int col, Real value) const {
    if (loss.size() < n || dms::marker_or_above(value, miss)) return value;
    if (col == Q1()) return value + loss(1);
    if (col == QNT()) return value + loss(n);
    return value;
  }
};

Real* at(Word* base, Int off) { return off >= 1 && base ? reinterpret_cast<Real*>(base + (off - 1)) : nullptr; }

// Molecular weight or average standard liquid volume of a composition (basis 2 or 3), else 1.
Real basis_q(const E3& c, Int basis, RMat m, Int j) {
  if (basis == 2) return RDMWSM(c.nc, c.ids.data(), &m(1, j));
  if (basis == 3) return PPUTL_AVEVL(&c.nc, c.ids.data(), &m(1, j));
  return 1.0;
}
// The same of the two-liquid mix of slot j.
Real basis_liquid(const E3& c, Int basis, Int j) {
  return c.beta(j) * basis_q(c, basis, c.x1, j) + (1.0 - c.beta(j)) * basis_q(c, basis, c.x2, j);
}

// Steps 1-2: the reflux fractions of a decanter reflux given in both liquids must not add up to
// nil or one; the present liquid's is set to 0.5 for this call.
void reflux_check(E3& c, Int& status) {
  if (!(std::abs(KDXR_RD3X2.r(2)) > c.floor && TPSR_RD3X1.i(9) == 9 && TPSR_RD3X1.i(12) == 10)) return;
  const Real bd = c.beta(c.d1()), rf = KDXR_RD3X2.r(13) * bd + KDXR_RD3X2.r(17) * (1.0 - bd);
  if (ZMTH_KDXRC3.i(7) >= 7) history(fmt::X(6) + "EMB3X: REFLUX FRACTION=" + fmt::E(rf, 12, 5));
  Int st = 0;
  if (rf < c.floor)
    st = -2;
  else if (std::abs(1.0 - rf) < c.floor)
    st = -3;
  if (st == 0) return;
  if (bd < c.floor) {
    KDXR_RD3X2.r(17) = 0.5;
    c.pl2(1) = 0.5;
  } else {
    KDXR_RD3X2.r(13) = 0.5;
    c.pl1(1) = 0.5;
  }
  status = st;
}

// Step 4: the liquid state of the reflux slot; a change asks for a fresh analysis.
bool liquid_state(E3& c) {
  const Real bd = c.beta(c.d1());
  const Int state = std::abs(1.0 - bd) < c.floor ? 1 : std::abs(bd) < c.floor ? 2 : 3;
  const bool fresh = KDXR_RD3X4.on(1) || state != KDXR_RD3X4.i(3);
  KDXR_RD3X4.i(3) = state;
  return fresh;
}

// Steps 5-6: volatilities, shares, weights, enthalpies and side draws in moles.
void slot_properties(E3& c) {
  std::vector<Real> hx(static_cast<size_t>(c.nc));
  for (Int j = 1; j <= c.nslot; ++j) {
    if (c.fw) c.beta(j) = std::max(c.beta(j), kBetaMin);
    c.beta2(j) = 1.0 - c.beta(j);
    const Real bj = c.beta(j);
    for (Int i = 1; i <= c.nc; ++i) {
      if (c.fw && i != c.water) {
        c.sh(i, j) = 1.0;
        c.alpha(i, j) = c.alpha1(i, j) / bj;
      } else {
        c.alpha(i, j) = 1.0 / (bj / c.alpha1(i, j) + (1.0 - bj) / c.alpha2(i, j));
        c.sh(i, j) = bj * c.alpha(i, j) / c.alpha1(i, j);
      }
    }
    const Real dt = c.t(j) - c.tstar(j);
    c.work(wk::MW1, j) = RDMWSM(c.nc, c.ids.data(), &c.x1(1, j));
    c.work(wk::MW2, j) = RDMWSM(c.nc, c.ids.data(), &c.x2(1, j));
    c.work(wk::H1, j) = (c.cl1(j) + c.dl1(j) * dt) * c.work(wk::MW1, j);
    c.work(wk::H2, j) = c.nphase(j) >= 2 ? (c.cl2(j) + c.dl2(j) * dt) * c.work(wk::MW2, j) : 0.0;
    c.work(wk::HDL, j) = bj * c.work(wk::H1, j) + (1.0 - bj) * c.work(wk::H2, j);
    insideout::ideal_gas(c.t(j), c.nc, c.ids.data(), &c.x(1, j), &c.h0(1, j));
    if (j > c.n) continue;
    c.work(wk::MWY, j) = RDMWSM(c.nc, c.ids.data(), &c.y(1, j));
    c.work(wk::HDV, j) = (c.cv(j) + c.dv(j) * dt) * c.work(wk::MWY, j);
  }
  for (Int j = 1; j <= c.n; ++j) {
    c.wd(j) = 0.0;
    if (c.vcode(j) == 0) continue;
    const Real rate = c.wrate.size() >= j ? c.wrate(j) : 0.0;
    const Real qy = c.vcode(j) == 2 || c.vcode(j) == 3 ? basis_q(c, c.vcode(j), c.y, j) : 1.0;
    c.wd(j) = rate / std::max(qy, c.floor);
  }
  for (Int j = 2; j <= c.n; ++j) {
    if (c.lcode(j) == 0) continue;
    const Int m = c.pass_slot(j);
    const Real rate = c.urate.size() >= j ? c.urate(j) : 0.0;
    const Real ql = c.lcode(j) == 2 || c.lcode(j) == 3 ? basis_liquid(c, c.lcode(j), m) : 1.0;
    c.u(j) = rate / std::max(ql, c.floor);
    c.work(wk::SDF, j) = (1.0 - c.pl1(j)) * c.beta(m) + (1.0 - c.pl2(j)) * (1.0 - c.beta(m));
  }
}

// Step 7: the decanter state of a decanter reflux on stage 1; it turns the second specification
// into a nil reflux of a liquid that has vanished. True when the state changed.
bool decanter_state(E3& c) {
  Int state = 1;
  if (c.dro && on(c.nodec(1))) {
    const bool one = c.beta(1) > c.floor, two = 1.0 - c.beta(1) > c.floor;
    if (one && two) {
      state = 4;
      TPSR_RD3X1.i(12) = 0;
    } else if (two) {
      state = 3;
      TPSR_RD3X1.i(12) = 9;
      c.pl1(1) = 0.0;
    } else {
      state = 2;
      TPSR_RD3X1.i(12) = 10;
      c.pl2(1) = 0.0;
    }
    KDXR_RD3X2.r(17) = 0.0;
  }
  const bool changed = state != TPSR_RD3X1.i(14);
  TPSR_RD3X1.i(14) = state;
  return changed;
}

// Fraction of the liquid of stage k passed on (the coefficient of the next material balance).
Real passed(const E3& c, Int k) {
  const Int s = c.pass_slot(k);
  return c.pl1(k) * c.beta(s) + c.pl2(k) * (1.0 - c.beta(s));
}

// Energy coefficient of the liquid reaching stage j from stage j - 1 (through its decanter).
Real coef_a(const E3& c, Int j) {
  const Int k = j - 1, s = c.pass_slot(k);
  const Real hdl = c.work(wk::HDL, j);
  Real a = 0.0;
  if (c.nphase(s) == 1 || c.nphase(s) == 3) {
    Real g = c.beta(s) * (hdl - c.work(wk::H1, s));
    for (Int i = 1; i <= c.nc; ++i) g += c.sh(i, s) * c.x(i, s) * (c.h0(i, j) - c.h0(i, s));
    a += c.pl1(k) * g;
  }
  if (c.nphase(s) == 2 || c.nphase(s) == 3) {
    Real g = (1.0 - c.beta(s)) * (hdl - c.work(wk::H2, s));
    for (Int i = 1; i <= c.nc; ++i) g += (1.0 - c.sh(i, s)) * c.x(i, s) * (c.h0(i, j) - c.h0(i, s));
    a += c.pl2(k) * g;
  }
  return a;
}
// Energy coefficient of the vapour reaching stage j from below, and of the vapour leaving it.
Real coef_c(const E3& c, Int j) {
  Real v = c.work(wk::HDL, j) - c.work(wk::HDV, j + 1);
  for (Int i = 1; i <= c.nc; ++i) v += c.y(i, j + 1) * (c.h0(i, j) - c.h0(i, j + 1));
  return v;
}
Real coef_b(const E3& c, Int j) { return c.work(wk::HDV, j) - c.work(wk::HDL, j); }
// The feed term of stage j's energy balance.
Real coef_e(const E3& c, Int j, Int fed) {
  Real e = c.hf(j) - c.work(wk::HDL, j) * c.f(j);
  if (fed > 0)
    for (Int i = 1; i <= c.nc; ++i) e -= c.feed(i, fed) * c.h0(i, j);
  return e;
}
// A reflux liquid of decanter slot s entering stage 2: its energy coefficient.
Real coef_reflux(const E3& c, RMat xp, Real hp, Int s) {
  Real g = c.work(wk::HDL, 2) - hp;
  for (Int i = 1; i <= c.nc; ++i) g += xp(i, s) * (c.h0(i, 2) - c.h0(i, s));
  return g;
}

Int next_row(E3& c, Real rhs) {
  c.rhs.push_back(rhs);
  return ++c.row;
}

// A liquid side draw of stage k taken before its liquid goes on (no decanter): its share of the
// next stage's balances moves to the right-hand side.
bool plain_draw(const E3& c, Int k) { return k >= 2 && c.lcode(k) != 0 && on(c.nodec(k)); }

// Step 8, stage rows: energy balances (or held vapour-liquid ratios) and material balances.
void stage_rows(E3& c) {
  const Int n = c.n, d1 = c.d1();
  for (Int j = 1, fed = 0; j <= n; ++j) {
    const Int fj = on(c.nofeed(j)) ? 0 : ++fed;
    const Real e = coef_e(c, j, fj);
    if (j == 1) {
      const Int r = next_row(c, coef_c(c, 1) * c.wd(2) + e);
      c.add(r, c.cV(1), coef_b(c, 1));
      c.add(r, c.cV(2), coef_c(c, 1));
      c.add(r, c.Q1(), -1.0);
    } else if (j < n && dms::below_marker(c.rvl(j), c.miss)) {
      const Int r = next_row(c, 0.0);
      c.add(r, c.cV(j), 1.0);
      c.add(r, c.cL(j), -c.rvl(j));
    } else {
      Real rhs = e + (j < n ? coef_c(c, j) * c.wd(j + 1) + c.q(j) : 0.0);
      const Real a = coef_a(c, j);
      if (plain_draw(c, j - 1)) rhs += a * c.u(j - 1);
      const Int r = next_row(c, rhs);
      if (j == 2 && c.dro) {
        c.add(r, c.RL1(), coef_reflux(c, c.x1, c.work(wk::H1, d1), d1));
        c.add(r, c.RL2(), coef_reflux(c, c.x2, c.work(wk::H2, d1), d1));
      } else {
        c.add(r, c.cL(j - 1), a);
      }
      c.add(r, c.cV(j), coef_b(c, j));
      if (j < n) c.add(r, c.cV(j + 1), coef_c(c, j));
      if (j == n) c.add(r, c.QNT(), -1.0);
    }
  }
  for (Int j = 1, fed = 0; j <= n; ++j) {
    if (!on(c.nofeed(j))) ++fed;
    Real rhs = c.f(j) - (j < n ? c.wd(j + 1) : 0.0);
    if (j > 1 && plain_draw(c, j - 1)) rhs -= passed(c, j - 1) * c.u(j - 1);
    const Int r = next_row(c, rhs);
    c.add(r, c.cL(j), 1.0);
    c.add(r, c.cV(j), 1.0);
    if (j < n) c.add(r, c.cV(j + 1), -1.0);
    if (j == 1) continue;
    if (j == 2 && c.dro) {
      c.add(r, c.RL1(), -1.0);
      c.add(r, c.RL2(), -1.0);
    } else {
      c.add(r, c.cL(j - 1), -passed(c, j - 1));
    }
  }
}

// Step 8, the product specification: the bottoms (per unit of its basis), the distillate (in
// its basis), or an end duty.
void e3_product_row(E3& c) {
  const Int n = c.n, prod = TPSR_RD3X1.i(16), pbasis = TPSR_RD3X1.i(18);
  Real value = KDXR_RD3X2.r(21);
  Int col = c.B();
  if (prod == 1) {
    const Real qb = pbasis == 2 || pbasis == 3 ? basis_liquid(c, pbasis, n) : 1.0;
    value /= std::max(qb, c.floor);
  } else if (prod == 2) {
    col = pbasis > 1 ? c.DM() : c.D();
  } else if (prod == 3) {
    col = c.Q1();
  } else if (prod == 4) {
    col = c.QNT();
  }
  c.add(next_row(c, c.end_duty(col, value)), col, 1.0);
}

// Step 8, the distillate vapour fraction of a decanter reflux.
void e3_vapour_fraction_row(E3& c) {
  if (!(c.dro && TPSR_RD3X1.i(22) < 1)) return;
  const Real w1 = KDXR_RD3X2.r(1), w2 = KDXR_RD3X2.r(2);
  const Int r = next_row(c, 0.0);
  c.add(r, c.cV(1), w2);
  c.add(r, c.cL(1), -w1);
  c.add(r, c.RL1(), w1);
  c.add(r, c.RL2(), w1);
}

// Step 8, D: the vapour of stage 1 and its drawn liquid; LS1: the reflux.
void e3_distillate_and_reflux_rows(E3& c) {
  const Real d1f = c.lcode(1) != 0 ? 1.0 - passed(c, 1) : 0.0;
  Int r = next_row(c, 0.0);
  c.add(r, c.D(), 1.0);
  c.add(r, c.cV(1), -1.0);
  if (c.dro) {
    c.add(r, c.cL(1), -1.0);
    c.add(r, c.RL1(), 1.0);
    c.add(r, c.RL2(), 1.0);
  } else {
    c.add(r, c.cL(1), -d1f);
  }
  r = next_row(c, 0.0);
  c.add(r, c.LS1(), 1.0);
  if (c.dro) {
    c.add(r, c.RL1(), -1.0);
    c.add(r, c.RL2(), -1.0);
  } else {
    c.add(r, c.cL(1), -passed(c, 1));
  }
}

// Step 8, DM: the distillate in the basis of the product specification; LS1M: the reflux in the
// basis of the first specification; VNTM, which keeps the layout uniform.
void e3_basis_rows(E3& c) {
  const Int d1 = c.d1(), prod = TPSR_RD3X1.i(16), pbasis = TPSR_RD3X1.i(18);
  const Real w1 = KDXR_RD3X2.r(1), w2 = KDXR_RD3X2.r(2);
  Int r = next_row(c, 0.0);
  c.add(r, c.DM(), 1.0);
  if (prod == 2 && (pbasis == 2 || pbasis == 3)) {
    const Real qv = basis_q(c, pbasis, c.y, 1), ql = basis_liquid(c, pbasis, d1);
    if (on(c.nodec(1))) {
      c.add(r, c.D(), -(w1 * qv + w2 * ql));
    } else {
      if (w1 > c.floor) c.add(r, c.cV(1), -qv);
      c.add(r, c.cL(1), -basis_q(c, pbasis, c.x, 1));
      if (c.dro) {
        c.add(r, c.RL1(), basis_q(c, pbasis, c.x1, d1));
        c.add(r, c.RL2(), basis_q(c, pbasis, c.x2, d1));
      }
    }
  } else {
    c.add(r, c.D(), -1.0);
  }
  const Int c1 = TPSR_RD3X1.i(9), b1 = TPSR_RD3X1.i(19);
  r = next_row(c, 0.0);
  c.add(r, c.LS1M(), 1.0);
  if (c1 == 4 && (b1 == 2 || b1 == 3)) {
    if (c.dro && !on(c.nodec(1))) {
      c.add(r, c.RL1(), -basis_q(c, b1, c.x1, d1));
      c.add(r, c.RL2(), -basis_q(c, b1, c.x2, d1));
    } else {
      c.add(r, c.LS1(), -basis_liquid(c, b1, d1));
    }
  } else {
    c.add(r, c.LS1(), -1.0);
  }
  c.add(next_row(c, 0.0), c.VNTM(), 1.0);
}

// Step 8, the first column specification.
void e3_first_spec_row(E3& c) {
  const Int n = c.n, c1 = TPSR_RD3X1.i(9), b1 = TPSR_RD3X1.i(19);
  const Real spv1 = KDXR_RD3X2.r(13), bd = c.beta(c.d1());
  Int r = 0;
  if (c1 == 9) {
    r = next_row(c, 0.0);
    c.add(r, c.RL1(), 1.0);
    if (spv1 * bd >= c.floor) c.add(r, c.cL(1), -spv1 * bd);
  } else if (c1 == 11) {
    r = next_row(c, 0.0);
    c.add(r, c.LS1(), 1.0);
    c.add(r, c.D(), -spv1);
  } else if (c1 == 12) {
    r = next_row(c, 0.0);
    c.add(r, c.VNT(), 1.0);
    c.add(r, c.B(), -spv1);
  } else {
    Real v = spv1;
    if (c1 == 5 && (b1 == 2 || b1 == 3)) v /= std::max(basis_q(c, b1, c.y, n), c.floor);
    const Int col = c.spec_col(std::max<Int>(c1, 1));
    c.add(next_row(c, c.end_duty(col, v)), col, 1.0);
  }
}

// Step 8, the second and third specifications of a decanter reflux.
void e3_decanter_spec_rows(E3& c) {
  const Real bd = c.beta(c.d1());
  const Int c2 = TPSR_RD3X1.i(12);
  const Real spv2 = KDXR_RD3X2.r(17);
  Int r = next_row(c, 0.0);
  if (TPSR_RD3X1.i(14) == 4) {
    c.add(r, c.RL1(), 1.0 - c.beta(1));
    c.add(r, c.RL2(), -c.beta(1));
  } else {
    const Real sh = c2 == 10 ? 1.0 - bd : bd;
    c.add(r, c.spec_col(std::max<Int>(c2, 1)), 1.0);
    if (spv2 * sh >= c.floor) c.add(r, c.cL(1), -spv2 * sh);
  }
  const Int c3 = TPSR_RD3X1.i(22);
  if (c3 > 0) {
    r = next_row(c, 0.0);
    c.add(r, c.spec_col(c3), 1.0);
    c.add(r, c.cL(1), -KDXR_RD3X2.r(29) * (1.0 - bd));
  }
}

// Step 8, the product, distillate, reflux and specification rows.
void spec_rows(E3& c) {
  e3_product_row(c);
  e3_vapour_fraction_row(c);
  e3_distillate_and_reflux_rows(c);
  e3_basis_rows(c);
  e3_first_spec_row(c);
  if (c.dro) e3_decanter_spec_rows(c);
}

// Step 9: analyse and factorise (afresh when asked or when refactorising on the old pattern
// fails), then solve. False when the system cannot be factorised.
bool factor_solve(E3& c, bool fresh, Real* vals, Int* irn, Int* icn, Int* ikeep, Int* irn0, Int* icn0, Real* rhs,
                  Real* w, Int* iw) {
  const Int nz = static_cast<Int>(c.val.size()), licn = 3 * std::max<Int>(nz, 1) + 3 * c.nu,
            lirn = 2 * std::max<Int>(nz, 1);
  for (Int k = 0; k < nz; ++k) {
    vals[k] = c.val[k];
    irn0[k] = irn[k] = c.irn[k];
    icn0[k] = icn[k] = c.icn[k];
  }
  Int flag = 0;
  if (!fresh) ZMTH_MA28BD(&c.nu, &nz, vals, &licn, irn0, icn0, icn, ikeep, iw, w, &flag);
  if (fresh || flag != 0) {
    for (Int k = 0; k < nz; ++k) vals[k] = c.val[k];
    const Real u = KDXR_RD3X2.r(14);
    ZMTH_MA28AD(&c.nu, &nz, vals, &licn, irn, &lirn, icn, &u, ikeep, iw, w, &flag);
    if (flag != 0) return false;
  }
  for (Int k = 0; k < c.nu; ++k) rhs[k] = c.rhs[k];
  const Int one = 1;
  ZMTH_MA28CD(&c.nu, vals, &licn, icn, ikeep, rhs, w, &one);
  return true;
}

// Step 10: a flow kept above its moving lower bound; the bound halves when it was reached.
Real bounded(const E3& c, Real f, Real& lb, Real floor_, Int& bound) {
  const Real g = std::max({f, lb, floor_});
  if (g == lb) {
    lb = std::max(0.5 * lb, floor_);
    bound = std::max<Int>(bound, lb <= floor_ ? 2 : 1);
  }
  (void)c;
  return g;
}

// Steps 10-11: flows, pass fractions, side draws and stripping factors from the solution.
void flows(E3& c, const Real* z, Int& bound) {
  const Int n = c.n;
  auto sol = [&](Int col) { return z[col - 1]; };
  const Int prod = TPSR_RD3X1.i(16);
  Real bot = sol(c.B());
  if (!(on(TPSR_RD3X1(7)) || prod == 1)) bot = bounded(c, bot, c.llo(n), c.fmin, bound);
  Real v1 = 0.0;
  if (KDXR_RD3X2.r(1) > c.floor) v1 = bounded(c, sol(c.cV(1)), c.vlo(1), c.wd(1) + c.fmin, bound);
  c.v(1) = v1;
  c.l(1) = bounded(c, sol(c.cL(1)), c.llo(1), c.fmin, bound);
  for (Int j = 2; j < n; ++j) {
    c.v(j) = bounded(c, sol(c.cV(j)), c.vlo(j), c.wd(j) + c.fmin, bound);
    c.l(j) = bounded(c, sol(c.cL(j)), c.llo(j), c.fmin, bound);
  }
  const Real vnt = bounded(c, sol(c.VNT()), c.vlo(n), c.wd(n) + c.fmin, bound);
  c.l(n) = bot;
  c.u(n) = bot;
  // Stage 1: the vapour distillate is its vapour draw.
  const Int d1 = c.d1();
  const Real d1f = 1.0 - passed(c, 1);
  c.pv(1) = c.vcode(1) != 0 && v1 > 0.0 ? std::max(v1 - c.wd(1), c.fmin) / v1 : 1.0;
  c.wd(1) = c.vp(1) = v1;
  if (c.lcode(1) != 0) {
    if (on(c.nodec(1)))
      c.pl1(1) = c.pl2(1) = 1.0 - c.u(1) / std::max(c.l(1), c.floor);
    else
      c.u(1) = std::max(d1f * c.l(1), 0.0);
  } else {
    c.u(1) = 0.0;
  }
  (void)d1;
  c.lp(1) = std::max(sol(c.LS1()), c.fmin);
  for (Int j = 2; j < n; ++j) {
    if (c.vcode(j) != 0) {
      c.vp(j) = std::max(c.v(j) - c.wd(j), c.fmin);
      c.pv(j) = c.vp(j) / c.v(j);
    } else {
      c.vp(j) = c.v(j);
      c.pv(j) = 1.0;
    }
    if (c.lcode(j) != 0) {
      if (on(c.nodec(j)))
        c.pl1(j) = c.pl2(j) = 1.0 - c.u(j) / c.l(j);
      else
        c.u(j) = std::max(c.work(wk::SDF, j) * c.l(j), 0.0);
      c.lp(j) = std::max(c.l(j) - c.u(j), c.fmin);
    } else {
      c.u(j) = 0.0;
      c.lp(j) = c.l(j);
    }
  }
  if (c.vcode(n) != 0) {
    c.vp(n) = vnt - c.wd(n);
    c.pv(n) = c.vp(n) / vnt;
  } else {
    c.vp(n) = vnt;
    c.pv(n) = 1.0;
  }
  for (Int j = 2; j < n; ++j) c.s(j) = c.kb(j) * c.v(j) / c.l(j);
  c.s(n) = c.kb(n) * vnt / std::max(bot, c.floor);
  c.s(1) = c.kb(1) / c.l(1);
  c.q(1) = sol(c.Q1());
  c.q(n) = sol(c.QNT());
  c.v(n) = vnt;
  for (Int j = 1; j <= n; ++j) {
    const Int m = c.pass_slot(j);
    const Real b = c.beta(m);
    if (c.lcode(j) != 0 || j == 1) {
      c.l1d(j) = b * (1.0 - c.pl1(j)) * c.l(j);
      c.l2d(j) = (1.0 - b) * (1.0 - c.pl2(j)) * c.l(j);
      c.l1p(j) = b * c.pl1(j) * c.l(j);
      c.l2p(j) = (1.0 - b) * c.pl2(j) * c.l(j);
    } else {
      c.l1d(j) = c.l2d(j) = 0.0;
      c.l1p(j) = b * c.l(j);
      c.l2p(j) = (1.0 - b) * c.l(j);
    }
  }
}

// Step 12: the column values; the distillate's vapour fraction stays inside (0, 1).
void column_values(E3& c, const Real* z) {
  auto sol = [&](Int col) { return z[col - 1]; };
  const Real d = sol(c.D()), ls1 = std::max(sol(c.LS1()), c.fmin);
  KDXR_RD3X2.r(4) = d;
  KDXR_RD3X2.r(5) = sol(c.DM());
  KDXR_RD3X2.r(6) = ls1;
  KDXR_RD3X2.r(7) = sol(c.LS1M());
  KDXR_RD3X2.r(8) = sol(c.VNT());
  KDXR_RD3X2.r(9) = sol(c.VNTM());
  KDXR_RD3X2.r(11) = sol(c.Q1());
  KDXR_RD3X2.r(12) = sol(c.QNT());
  const Real dd = std::abs(d) > c.floor ? d : c.floor;
  KDXR_RD3X2.r(3) = ls1 / dd;
  if (TPSR_RD3X1.i(22) > 0) {
    Real vf = c.v(1) / dd;
    if (vf < 0.0 || vf > 1.0) {
      vf = vf < 0.0 ? 1e-5 : 0.99999;
      KDXR_RD3X4.i(5) = -1;
    }
    KDXR_RD3X2.r(1) = vf;
  }
}

// Step 13: the reflux fractions of a decanter reflux, damped towards their last values once the
// outer loop runs.
void reflux_fractions(E3& c, const Real* z) {
  if (!c.dro) return;
  auto sol = [&](Int col) { return z[col - 1]; };
  const Int d1 = c.d1();
  const Real bd = c.beta(d1), l1 = c.l(1), rl1 = sol(c.RL1()), rl2 = sol(c.RL2());
  Real rf2 = 1.0 - bd > c.floor ? rl2 / ((1.0 - bd) * l1) : 1.0;
  Real rf1 = TPSR_RD3X1.i(9) == 9 ? KDXR_RD3X2.r(13) : bd > c.floor ? rl1 / (bd * l1) : 1.0;
  if (TPSR_RD3X1.i(12) == 9) rf1 = KDXR_RD3X2.r(17);
  if (TPSR_RD3X1.i(12) == 10) rf2 = KDXR_RD3X2.r(17);
  if (on(c.nodec(1)) && TPSR_RD3X1.i(14) == 3) rf1 = rf2;
  c.u(1) = std::max(l1 - std::max(rl1 + rl2, c.fmin), c.fmin);
  auto limit = [&](Real rf, Real prev) {
    if (UU_KDXRC1.i(uurc1::OUTER) < 1) return std::clamp(rf, 0.0, 1.0);
    if (rf > 1.0) {
      KDXR_RD3X4.i(5) = -1;
      return prev + 0.2 * (1.0 - prev);
    }
    if (rf < 0.0) {
      KDXR_RD3X4.i(5) = -1;
      return 0.8 * prev;
    }
    return rf;
  };
  c.pl1(1) = limit(rf1, KDXR_RD3X5.r(1));
  c.pl2(1) = limit(rf2, KDXR_RD3X5.r(2));
}

// Step 14: the scale of the stripping factors (their geometric mean when it is iterated).
void stripping_scale(E3& c) {
  Real sb = 1.0;
  if (KDXR_RD3X4.on(4)) {
    Real sum = 0.0;
    for (Int j = 2; j <= c.n; ++j) sum += std::log(std::max(c.s(j), c.floor));
    sb = std::exp(sum / static_cast<Real>(c.n - 1));
  }
  KDXR_RD3X2.r(16) = sb;
  if (c.srel.size() >= c.n)
    for (Int j = 2; j <= c.n; ++j) c.srel(j) = c.s(j) / sb;
}

// Step 15: specified ratios given on a mass or volume basis, in moles for the next call.
void other_bases(E3& c) {
  const Int d1 = c.d1();
  const Real s1 = (1.0 - c.pl1(1)) * c.beta(d1), s2 = (1.0 - c.pl2(1)) * (1.0 - c.beta(d1));
  auto qdist = [&](Int basis) {
    const Real w = s1 + s2;
    if (w <= c.floor) return basis_liquid(c, basis, d1);
    return (s1 * basis_q(c, basis, c.x1, d1) + s2 * basis_q(c, basis, c.x2, d1)) / w;
  };
  const Int bvf = TPSR_RD3X1.i(17);
  if ((bvf == 2 || bvf == 3) && KDXR_RD3X2.r(22) > c.floor) {
    const Real r = basis_q(c, bvf, c.y, 1) / std::max(qdist(bvf), c.floor);
    KDXR_RD3X2.r(1) = 1.0 / (1.0 + (1.0 / KDXR_RD3X2.r(22) - 1.0) * r);
    KDXR_RD3X2.r(2) = 1.0 - KDXR_RD3X2.r(1);
  }
  // A reflux ratio (reflux over distillate) and a boil-up ratio (boil-up over bottoms).
  const Int brr = TPSR_RD3X1.i(20);
  if (brr == 2 || brr == 3) {
    const Real qd = KDXR_RD3X2.r(1) * basis_q(c, brr, c.y, 1) + KDXR_RD3X2.r(2) * qdist(brr);
    const Real rr = KDXR_RD3X2.r(23) * qd / std::max(basis_liquid(c, brr, d1), c.floor);
    KDXR_RD3X2.r(3) = KDXR_RD3X2.r(13) = rr;
  }
  const Int bbr = TPSR_RD3X1.i(21);
  if (bbr == 2 || bbr == 3) {
    const Real br = KDXR_RD3X2.r(24) * basis_liquid(c, bbr, c.n) / std::max(basis_q(c, bbr, c.y, c.n), c.floor);
    KDXR_RD3X2.r(25) = KDXR_RD3X2.r(13) = br;
  }
}

void trace(E3& c) {
  if (ZMTH_KDXRC3.i(7) < 8) return;
  history("");
  history(" EMBAL3  D            DM           LS1          LS1M         VNT          VNTM         Q1           QNT");
  std::string line = fmt::X(6);
  for (int k : {4, 5, 6, 7, 8, 9, 11, 12}) line += fmt::E(KDXR_RD3X2.r(k), 13, 5);
  history(line);
  const Name8 nm = name8("EMB3X");
  const Int codes[5] = {1, 3, 4, 20, 34};
  Real* vecs[5] = {c.t.data(), c.l.data(), c.v.data(), c.s.data(), c.beta.data()};
  for (int k = 0; k < 5; ++k) DU_VPRINT(&nm.w[0], vecs[k], k == 2 || k == 3 ? &c.n : &c.nslot, &codes[k]);
  DU_CPRINT(&nm.w[0], "X1", c.x1.data(), &c.nc, &c.nslot, c.ids.data());
  DU_CPRINT(&nm.w[0], "X2", c.x2.data(), &c.nc, &c.nslot, c.ids.data());
}

}  // namespace

void EMB3X(RMat x, RMat y, RVec t, RMat alpha1, RMat alpha2, RVec beta, RVec beta2, Real* /*dtdiff*/, RMat sh,
           RMat feed, RVec f, RVec cl1, RVec dl1, RVec cl2, RVec dl2, RVec cv, RVec dv, RVec kb, Real* /*a*/,
           Real* /*b*/, Real* /*not read*/, IVec lcode, IVec vcode, RVec l, RVec lp, IVec nodec, IVec nofeed,
           IVec nphase, RVec pl1, RVec pl2, RVec q, RMat alpha, RVec pv, RVec s, RVec tstar, RVec hf, RVec v, RVec vp,
           RVec u, RVec wd, RMat x1, RMat x2, Real* /*not read*/, RMat work, RMat h0, Real* vals, Int* irn, Int* icn,
           Int* ikeep, Int* irn0, Int* icn0, Real* rhs, Real* w, Int* iw, IVec ids, Real* /*not read*/,
           Real* /*not read*/, RVec l1d, RVec l2d, RVec l1p, RVec l2p, IVec ownspl, RVec llo, RVec vlo, RVec llo0,
           RVec vlo0, Int& bound, Word* dstore) {
  E3 c;
  c.nc = TPSR_RD3X1.i(rd3x1::NC);
  c.n = TPSR_RD3X1.i(rd3x1::NSTG);
  c.nslot = TPSR_RD3X1.i(rd3x1::NSTGD);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  c.fmin = KDXR_RD3X2.r(18);
  c.fw = UU_KDXC12.on(uufw::FWON);
  c.water = UU_KDXC13.i(uufw::WATER);
  c.dro = KDXR_RD3X2.r(2) > c.floor;
  c.nu = 2 * c.n + (c.dro ? 9 : 7);
  c.x = x, c.y = y, c.alpha1 = alpha1, c.alpha2 = alpha2, c.sh = sh, c.feed = feed, c.alpha = alpha;
  c.x1 = x1, c.x2 = x2, c.work = work, c.h0 = h0;
  c.t = t, c.beta = beta, c.beta2 = beta2, c.f = f, c.cl1 = cl1, c.dl1 = dl1, c.cl2 = cl2, c.dl2 = dl2;
  c.cv = cv, c.dv = dv, c.kb = kb, c.l = l, c.lp = lp, c.pl1 = pl1, c.pl2 = pl2, c.q = q, c.pv = pv, c.s = s;
  c.tstar = tstar, c.hf = hf, c.v = v, c.vp = vp, c.u = u, c.wd = wd, c.l1d = l1d, c.l2d = l2d, c.l1p = l1p;
  c.l2p = l2p, c.llo = llo, c.vlo = vlo;
  c.lcode = lcode, c.vcode = vcode, c.nodec = nodec, c.nofeed = nofeed, c.nphase = nphase, c.ownspl = ownspl;
  c.ids = ids;
  if (Real* p = at(dstore, KDXR_WUDL03.i(wudl03::SREL3))) c.srel = RVec(p, c.nslot);
  if (Real* p = at(dstore, KDXR_WUDL03.i(wudl03::RVL))) c.rvl = RVec(p, c.nslot);
  if (Real* p = at(dstore, KDXR_RDIBAS.i(7))) c.urate = RVec(p, c.n);
  if (Real* p = at(dstore, KDXR_RDIBAS.i(8))) c.wrate = RVec(p, c.n);
  if (Real* p = at(dstore, KDXR_RDHTLS.i(1))) c.loss = RVec(p, c.n);
  std::vector<Real> no_ratio;
  if (c.rvl.size() < c.nslot) {
    no_ratio.assign(static_cast<size_t>(c.nslot), c.miss);
    c.rvl = RVec(no_ratio.data(), c.nslot);
  }
  c.dec.assign(static_cast<size_t>(c.n + 1), 0);
  for (Int j = 1, k = 0; j <= c.n; ++j)
    if (!on(nodec(j)) && c.n + k < c.nslot) c.dec[j] = c.n + ++k;

  // Steps 1-4.
  Int status = 0;
  bound = 0;
  const Real spv13 = KDXR_RD3X2.r(13), spv17 = KDXR_RD3X2.r(17);
  reflux_check(c, status);
  for (Int j = 2; j < c.n; ++j)
    if (on(nodec(j)) && lcode(j) != 0) pl1(j) = pl2(j) = 1.0;
  for (Int j = 1; j <= c.n; ++j) {
    llo0(j) = llo(j);
    vlo0(j) = vlo(j);
  }
  for (Int j = 1; j <= c.nslot; ++j)
    for (Int r = 1; r <= work.rows(); ++r) work(r, j) = 0.0;
  KDXR_RD3X4.i(5) = 0;
  bool fresh = liquid_state(c);
  // Steps 5-8.
  slot_properties(c);
  fresh = decanter_state(c) || fresh;
  stage_rows(c);
  spec_rows(c);
  // Step 9: a system whose rows do not match its unknowns is a fault of the layout, not a column.
  if (c.row != c.nu || !factor_solve(c, fresh, vals, irn, icn, ikeep, irn0, icn0, rhs, w, iw)) {
    KDXR_RD3X4.i(2) = -1;
    return;
  }
  // Steps 10-15.
  flows(c, rhs, bound);
  column_values(c, rhs);
  reflux_fractions(c, rhs);
  KDXR_RD3X5.r(1) = pl1(1);
  KDXR_RD3X5.r(2) = pl2(1);
  stripping_scale(c);
  other_bases(c);
  trace(c);
  // Step 17.
  if (status == -2 || status == -3) {
    KDXR_RD3X2.r(13) = spv13;
    KDXR_RD3X2.r(17) = spv17;
    pl1(1) = spv13;
    pl2(1) = spv17;
  }
  KDXR_RD3X4.i(2) = status;
}

}  // namespace kdx
