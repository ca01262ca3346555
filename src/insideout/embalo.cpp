// EMBALO: closes the energy balance of a two-phase column at both ends. From the stage
// enthalpy terms of the current pass, the feeds, side products and duties and the two column
// specifications it solves, in closed form by specification class, the free quantities among
// D, B, L(1), V(2), L(NSTG-1), V(NSTG), Q(1) and Q(NSTG), and applies the flow bounds.
//
// Every energy term is measured against the ideal-gas enthalpies of its own components, so the
// component balances cancel the ideal-gas parts of the streams that pass unchanged.
//
// Status (returned; the callers' contract has none): 0, or -1 when a class formula meets a zero
// divisor; the quantities that formula would give are then left as they were and a message
// names the divisor.
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/records/records.h"

namespace kdx {

namespace {

struct EmbaloState {
  Real dcalc = 0.0;
  Real bcalc = 0.0;
} g_state;

// The six balance terms and six source terms of the closed forms.
struct Terms {
  Real a[7] = {};
  Real d[7] = {};
};

struct Bounds {
  // 1 D, 2 B, 3 V(2), 4 L(1), 5 V(NSTG), 6 L(NSTG-1)
  Real lo(int k) const { return KDXR_KDXC14.r(k); }
  Real up(int k) const { return KDXR_KDXC14.r(k + 6); }
};

// A class formula's division; a zero divisor ends the class with a message instead of NaN.
bool divide(Real num, Real den, const char* what, Real& out) {
  if (den == 0.0 || !std::isfinite(den) || !std::isfinite(num / den)) {
    message(name8("EMBALO"), 2, 1, block_level(),
            {" END-STAGE ENERGY BALANCE HAS A ZERO DIVISOR (" + std::string(what) + ").",
             " THE END-STAGE FLOWS AND DUTIES ARE LEFT AS THEY WERE."});
    return false;
  }
  out = num / den;
  return true;
}

Terms form_terms(Int n, Int ncomp, Int nfcol, RVec f, RMat feed, IVec nofeed, RVec ftot, RVec hf, RVec wl,
                 RVec wv, IVec ldraw, IVec vdraw, RMat x, RMat y, RMat h0, RMat dh0, RVec dl, RVec dv,
                 Real rdv, bool sub, bool newton) {
  Terms t;
  const Real dd = (1.0 - rdv) * dl(1) + rdv * dv(1);
  Real s1 = 0, s3 = 0, s4 = 0, s6 = 0;
  for (Int i = 1; i <= ncomp; ++i) {
    s1 += y(i, 2) * dh0(i, 2);
    s3 += (rdv * y(i, 1) + (1.0 - rdv) * x(i, 1)) * (h0(i, 1) - h0(i, n));
    s4 += x(i, n - 1) * dh0(i, n);
    s6 += x(i, 1) * dh0(i, 1);
  }
  t.a[1] = dv(2) - dl(1) + s1;
  t.a[2] = dd - dl(1);
  t.a[3] = dd - dl(n) + s3;
  t.a[4] = dv(n) - dl(n - 1) + s4;
  t.a[5] = dv(n) - dl(n);
  t.a[6] = sub ? UU_KDXC10.r(4) - dl(1) + s6 : 0.0;

  t.d[1] = f(1);
  t.d[2] = KDXR_KDXRC5.r(3);
  t.d[3] = f(n) - wv(n);
  if (newton || !on(nofeed(1))) {
    Real s = 0;
    for (Int i = 1; i <= ncomp; ++i) s += feed(i, 1) * h0(i, 1);
    t.d[4] = hf(1) - f(1) * dl(1) - s;
  }
  Real s5 = 0;
  for (Int i = 1; i <= ncomp; ++i) s5 += ftot(i) * h0(i, n);
  t.d[5] = KDXR_KDXRC5.r(5) - KDXR_KDXRC5.r(4) * dl(n) - s5;
  for (Int j = 2; j <= n - 1; ++j) {
    if (on(ldraw(j))) {
      Real s = 0;
      for (Int i = 1; i <= ncomp; ++i) s += x(i, j) * (h0(i, j) - h0(i, n));
      t.d[5] -= wl(j) * (dl(j) - dl(n) + s);
    }
    if (on(vdraw(j))) {
      Real s = 0;
      for (Int i = 1; i <= ncomp; ++i) s += y(i, j) * (h0(i, j) - h0(i, n));
      t.d[5] -= wv(j) * (dv(j) - dl(n) + s);
    }
  }
  if ((newton || !on(nofeed(n))) && nfcol >= 1) {
    Real s = 0;
    for (Int i = 1; i <= ncomp; ++i) s += feed(i, nfcol) * h0(i, n);
    t.d[6] = hf(n) - f(n) * dv(n) - s;
  }
  return t;
}

// The clamping rules shared by the classes.
struct Ends {
  Real& D;
  Real& B;
  Real& L1;
  Real& V2;
  Real& LNm1;
  Real& VN;
  Real F1, Fh, D3;
  Bounds bd;

  void clamp_db() {
    D = std::max(bd.lo(1), D);
    B = std::max(bd.lo(2), Fh - D);
    if (B == bd.lo(2)) D = Fh - B;
  }
  void clamp_bd() {
    B = std::max(bd.lo(2), B);
    D = std::max(bd.lo(1), Fh - B);
    if (D == bd.lo(1)) B = Fh - D;
  }
  void top_from_v2(Real value) {
    V2 = std::max(bd.lo(3), value);
    L1 = std::max(bd.lo(4), F1 - D + V2);
    if (L1 == bd.lo(4)) V2 = L1 - (F1 - D);
  }
  void top_from_l1(Real value) {
    L1 = std::max(bd.lo(4), value);
    V2 = std::max(bd.lo(3), L1 - (F1 - D));
    if (V2 == bd.lo(3)) L1 = F1 - D + V2;
  }
  void bottom_from_lnm1(Real value) {
    LNm1 = std::max(bd.lo(6), value);
    VN = std::max(bd.lo(5), LNm1 + D3 - B);
    if (VN == bd.lo(5)) LNm1 = VN - D3 + B;
  }
  void bottom_from_vn(Real value) {
    VN = std::max(bd.lo(5), value);
    LNm1 = std::max(bd.lo(6), VN - D3 + B);
    if (LNm1 == bd.lo(6)) VN = LNm1 + D3 - B;
  }
  // Classes 1 and 4: both bounds, each hold reported.
  void bottom_held(Real value, Int& bound) {
    LNm1 = value;
    if (LNm1 < bd.lo(6)) { LNm1 = bd.lo(6); bound = -1; }
    if (LNm1 > bd.up(6)) { LNm1 = bd.up(6); bound = -1; }
    VN = D3 + LNm1 - B;
    bool held = false;
    if (VN < bd.lo(5)) { VN = bd.lo(5); held = true; }
    if (VN > bd.up(5)) { VN = bd.up(5); held = true; }
    if (held) {
      bound = -1;
      LNm1 = VN - D3 + B;
    }
  }
};

}  // namespace

Int EMBALO(const Int& nstg, const Int& ncomp, const Int& nfcol, RVec f, RMat feed, IVec nofeed, RVec ftot,
           RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RMat x, RMat y, RVec l, RVec v,
           RVec /*a18*/, RVec /*a19*/, RMat h0, RMat dh0, RVec depl, RVec depv, const Real& hfw1,
           const Real& hfwn, Int& bound) {
  const Int n = nstg;
  const Int dbg = ZMTH_KDXRC3.i(9);
  if (dbg >= 8) history(" EMBALO");
  auto& sp = KDXR_KDXRC4;
  const Real rdv = sp.r(1);
  const Int pair = UU_KDXRC1.i(2), cls = UU_KDXRC1.i(3);
  const bool sub = UU_KDXRC1.i(4) != 0;
  const bool newton = KDXR_RDREA1.on(2);
  Terms t = form_terms(n, ncomp, nfcol, f, feed, nofeed, ftot, hf, wl, wv, ldraw, vdraw, x, y, h0, dh0,
                       depl, depv, rdv, sub, newton);
  Real* A = t.a;
  Real* Dt = t.d;

  // Free water: the decanted product and reflux leave the top stage and the distillate total.
  if (UU_KDXC12.on(1)) {
    const Real fwr = UU_KDXC11.r(5), fwp = UU_KDXC11.r(6);
    Dt[4] -= (fwr + fwp) * hfw1;
    Dt[5] -= fwp * hfwn;
    Dt[2] -= fwp;
    Dt[1] -= fwr + fwp;
  }

  Bounds bd;
  Real D = sp.r(6), B = sp.r(7), L1 = l(1), V2 = v(2), LNm1 = l(n - 1), VN = v(n);
  Real Q1 = q(1), QN = q(n);
  const Real F1 = Dt[1], Fh = Dt[2], D3 = Dt[3];
  Ends e{D, B, L1, V2, LNm1, VN, F1, Fh, D3, bd};

  // The product rate that the pair leaves free follows from the overall mass balance.
  if ((pair >= 1 && pair <= 6) || pair == 13) {
    B = std::max(Fh - D, bd.lo(2));
    l(n) = wl(n) = B;
    if (pair == 3) {
      sp.r(5) = sp.r(3) * B;
      v(n) = sp.r(5);
    }
    if (pair == 4) sp.r(3) = sp.r(5) / B;
    if (pair == 3 || pair == 4) LNm1 = sp.r(5) - f(n) + B;
  } else if ((pair >= 7 && pair <= 12) || pair == 19) {
    D = std::max(Fh - B, bd.lo(1));
    v(1) = wv(1) = rdv * D;
    wl(1) = (1.0 - rdv) * D;
    if (pair == 7) sp.r(4) = sp.r(2) * D;
    if (pair == 8) sp.r(2) = sp.r(4) / D;
    if (pair == 7 || pair == 8) V2 = D - f(1) + sp.r(4);
  }

  const Real rr = sp.r(2), br = sp.r(3);
  bool ok = true;
  auto top_q1 = [&] { Q1 = A[2] * D - A[1] * V2 - Dt[4]; };
  auto bottom_qn = [&] { QN = A[4] * LNm1 - A[5] * B - Dt[6]; };
  // Q(1) from the overall balance; with subcooling, L(1) from the top relations.
  auto overall_q1 = [&]() -> bool {
    if (!sub) {
      Q1 = A[3] * D - QN - Dt[5] - A[6] * L1;
      return true;
    }
    Real r = 0;
    if (!divide(A[6], A[1], "A1", r)) return false;
    return divide(A[3] * D - QN - Dt[5] + ((A[1] - A[2]) * D - A[1] * F1 + Dt[4]) * r, 1.0 - r, "1 - A6/A1", Q1);
  };
  const Real G = (br + 1.0) * A[4] - A[5];
  const bool stores_db = cls == 3 || cls == 5 || cls == 7 || cls == 8 || cls == 9 || cls == -5 || cls == -7 ||
                         cls == -9;
  Real val = 0;

  switch (cls) {
    case 2: {
      // The bottom pair: V(NSTG) from the boil-up specification and L(NSTG-1) from the mass
      // balance under it.
      VN = (pair == 3 || pair == 9) ? br * B : sp.r(5);
      LNm1 = VN - D3 + B;
      bottom_qn();
      ok = overall_q1();
      if (ok) ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val);
      if (ok) e.top_from_v2(val);
      break;
    }
    case 3:
      ok = divide(A[1] * F1 - Dt[4] + A[4] * (sp.r(5) - D3) + (A[4] - A[5]) * Fh - Dt[6] + Dt[5],
                  (rr + 1.0) * A[1] - A[2] + A[3] + A[4] - A[5] - A[6] * rr, "CLASS 3 DENOMINATOR", D);
      if (!ok) break;
      e.clamp_db();
      e.top_from_l1(rr * D);
      VN = sp.r(5);
      LNm1 = std::max(bd.lo(6), VN - D3 + B);
      top_q1();
      bottom_qn();
      break;
    case 4:
      Q1 = sp.r(8);
      ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", V2);
      if (!ok) break;
      if (V2 < bd.lo(3)) { V2 = bd.lo(3); bound = -1; }
      if (V2 > bd.up(3)) { V2 = bd.up(3); bound = -1; }
      L1 = V2 + F1 - D;
      {
        bool held = false;
        if (L1 < bd.lo(4)) { L1 = bd.lo(4); held = true; }
        if (L1 > bd.up(4)) { L1 = bd.up(4); held = true; }
        if (held) {
          bound = -1;
          V2 = L1 - (F1 - D);
        }
      }
      QN = A[3] * D - Dt[5] - Q1 - A[6] * L1;
      ok = divide(QN + Dt[6] + A[5] * B, A[4], "A4", val);
      if (ok) e.bottom_held(val, bound);
      break;
    case 5:
      Q1 = sp.r(8);
      ok = divide(A[1] * F1 - Dt[4] - Q1, (rr + 1.0) * A[1] - A[2], "CLASS 5 DENOMINATOR", D);
      if (!ok) break;
      e.clamp_db();
      e.top_from_l1(rr * D);
      QN = A[3] * D - Dt[5] - Q1 - A[6] * L1;
      ok = divide(QN + Dt[6] + A[5] * B, A[4], "A4", val);
      if (ok) e.bottom_from_lnm1(val);
      break;
    case 6:
      QN = sp.r(9);
      ok = divide(A[5] * B + Dt[6] + QN, A[4], "A4", val);
      if (!ok) break;
      e.bottom_from_lnm1(val);
      ok = overall_q1();
      if (ok) ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val);
      if (ok) e.top_from_v2(val);
      break;
    case 7:
      QN = sp.r(9);
      ok = divide(A[1] * F1 - Dt[4] + Dt[5] + QN, (rr + 1.0) * A[1] - A[2] + A[3] - A[6] * rr,
                  "CLASS 7 DENOMINATOR", D);
      if (!ok) break;
      e.clamp_db();
      e.top_from_l1(rr * D);
      ok = divide(A[5] * B + Dt[6] + QN, A[4], "A4", val);
      if (!ok) break;
      e.bottom_from_lnm1(val);
      top_q1();
      break;
    case 8: {
      Q1 = sp.r(8);
      QN = sp.r(9);
      if (!sub) {
        ok = divide(Dt[5] + Q1 + QN, A[3], "A3", D);
      } else {
        Real r = 0;
        ok = divide(A[6], A[1], "A1", r) &&
             divide(Dt[5] + Q1 + QN + (A[1] * F1 - Dt[4] - Q1) * r, A[3] + (A[1] - A[2]) * r,
                    "CLASS 8 DENOMINATOR", D);
      }
      if (!ok) break;
      e.clamp_db();
      ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val);
      if (!ok) break;
      V2 = std::max(bd.lo(3), val);
      L1 = std::max(bd.lo(4), F1 - D + V2);
      if (L1 == bd.lo(4)) V2 = L1 - (F1 - D);
      ok = divide(QN + Dt[6] + A[5] * B, A[4], "A4", val);
      if (ok) e.bottom_from_lnm1(val);
      break;
    }
    case 9:
      ok = divide(A[1] * F1 - D3 * A[4] - Dt[6] - Dt[4] + Dt[5] + Fh * G,
                  (rr + 1.0) * A[1] - A[2] + A[3] + G - A[6] * rr, "CLASS 9 DENOMINATOR", D);
      if (!ok) break;
      e.clamp_db();
      e.top_from_l1(rr * D);
      e.bottom_from_vn(br * B);
      top_q1();
      bottom_qn();
      break;
    case -5: {
      Q1 = sp.r(8);
      Real num = D3 * A[4] + Dt[6] + A[3] * Fh - Dt[5] - Q1;
      Real den = A[3] - A[5] + (br + 1.0) * A[4];
      if (sub) {
        Real r = 0;
        ok = divide(A[6], A[1], "A1", r);
        if (!ok) break;
        num += ((Dt[4] - A[1] * F1 + Q1) + Fh * (A[1] - A[2])) * r;
        den += (A[1] - A[2]) * r;
      }
      ok = divide(num, den, "CLASS -5 DENOMINATOR", B);
      if (!ok) break;
      e.clamp_bd();
      e.bottom_from_vn(br * B);
      ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val);
      if (!ok) break;
      e.top_from_v2(val);
      bottom_qn();
      break;
    }
    case -7:
      QN = sp.r(9);
      ok = divide(D3 * A[4] + Dt[6] + QN, G, "CLASS -7 DENOMINATOR", B);
      if (!ok) break;
      e.clamp_bd();
      e.bottom_from_vn(br * B);
      ok = overall_q1();
      if (ok) ok = divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val);
      if (ok) e.top_from_v2(val);
      break;
    case -9: {
      const Real l1 = sp.r(4);
      ok = divide(Fh * G - D3 * A[4] - Dt[6] - Dt[4] + Dt[5] + A[1] * (F1 - l1) + A[6] * l1,
                  A[1] - A[2] + A[3] + G, "CLASS -9 DENOMINATOR", D);
      if (!ok) break;
      e.clamp_db();
      L1 = l1;
      VN = std::max(bd.lo(5), br * B);
      V2 = std::max(bd.lo(3), D - (F1 - l1));
      LNm1 = std::max(bd.lo(6), VN - D3 + B);
      if (LNm1 == bd.lo(6)) VN = D3 + LNm1 - B;
      top_q1();
      bottom_qn();
      break;
    }
    default: {
      // Class 1, and every class not listed: reflux given, both duties free.
      L1 = sp.r(4);
      V2 = D - F1 + L1;
      top_q1();
      QN = A[3] * D - Dt[5] - A[6] * L1 - Q1;
      ok = divide(QN + Dt[6] + A[5] * B, A[4], "A4", val);
      if (ok) e.bottom_held(val, bound);
      break;
    }
  }

  if (!ok) return -1;

  l(1) = L1;
  v(2) = V2;
  l(n - 1) = LNm1;
  v(n) = VN;
  q(1) = Q1;
  q(n) = QN;
  if (stores_db) {
    sp.r(6) = D;
    sp.r(7) = B;
    g_state.dcalc = D;
    g_state.bcalc = B;
    v(1) = wv(1) = rdv * D;
    wl(1) = (1.0 - rdv) * D;
    wl(n) = l(n) = B;
  }
  if (sub) UU_KDXC10.r(5) = A[6] * l(1);

  if (dbg >= 8) {
    auto line = [](const char* label, std::initializer_list<Real> vals) {
      std::string s = std::string(" ") + label;
      for (Real x : vals) s += fmt::ES(x, 13, 5);
      history(s);
    };
    line("Q(1), Q(NT)         : ", {q(1), q(n)});
    line("V(1), V(2), V(NT)   : ", {v(1), v(2), v(n)});
    line("L(1), L(NTM1), L(NT): ", {l(1), l(n - 1), l(n)});
    line("WV(1), WL(1), WL(NT): ", {wv(1), wl(1), wl(n)});
    line("DCALC, BCALC        : ", {g_state.dcalc, g_state.bcalc});
    if (dbg >= 9) {
      line("A1 - A6 : ", {A[1], A[2], A[3], A[4], A[5], A[6]});
      line("D1 - D6 : ", {Dt[1], Dt[2], Dt[3], Dt[4], Dt[5], Dt[6]});
    }
  }
  return 0;
}

namespace insideout {
void reset_embalo() { g_state = EmbaloState{}; }
Real last_dcalc() { return g_state.dcalc; }
Real last_bcalc() { return g_state.bcalc; }
}  // namespace insideout

}  // namespace kdx
