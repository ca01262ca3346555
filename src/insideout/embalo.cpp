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
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"
#include "src/records/records.h"
#include "src/shared/heat_loss.h"

namespace kdx {

namespace {

namespace c4 = kdxrc4;
namespace b14 = kdxc14;

// Kept between calls: D and B of the last class that computed them (the trace's DCALC, BCALC).
struct EmbaloState {
  Real dcalc = 0.0;
  Real bcalc = 0.0;
} kept;

// The six balance terms A1..A6 and six source terms D1..D6 of the closed forms (1-based).
struct Terms {
  Real a[7] = {};
  Real d[7] = {};
};

Real lower(int k) { return KDXR_KDXC14.r(k); }
Real upper(int k) { return KDXR_KDXC14.r(k + b14::UP); }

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

// Step 1: the enthalpy terms.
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
  t.a[6] = sub ? UU_KDXC10.r(uufw::HSUB) - dl(1) + s6 : 0.0;

  t.d[1] = f(1);
  t.d[2] = KDXR_KDXRC5.r(kdxrc5::FH);
  t.d[3] = f(n) - wv(n);
  if (newton || !on(nofeed(1))) {
    Real s = 0;
    for (Int i = 1; i <= ncomp; ++i) s += feed(i, 1) * h0(i, 1);
    t.d[4] = hf(1) - f(1) * dl(1) - s;
  }
  Real s5 = 0;
  for (Int i = 1; i <= ncomp; ++i) s5 += ftot(i) * h0(i, n);
  t.d[5] = KDXR_KDXRC5.r(kdxrc5::HTOT) - KDXR_KDXRC5.r(kdxrc5::FTOT) * dl(n) - s5;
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

// Step 2: the decanted free-water product and reflux leave the top stage and the distillate
// total.
void free_water_terms(Terms& t, Real hfw1, Real hfwn) {
  if (!UU_KDXC12.on(uufw::FWON)) return;
  const Real fwr = UU_KDXC11.r(uufw::FWR), fwp = UU_KDXC11.r(uufw::FWP);
  t.d[4] -= (fwr + fwp) * hfw1;
  t.d[5] -= fwp * hfwn;
  t.d[2] -= fwp;
  t.d[1] -= fwr + fwp;
}

// The end quantities of one call, the terms they are solved from and the clamping rules the
// classes share.
struct Ends {
  Terms t;
  const Real* A;   // A(1..6)
  const Real* Dt;  // D(1..6)
  Real D, B, L1, V2, LNm1, VN, Q1, QN;
  Real F1, Fh, D3, rr, br;
  bool sub;
  Int& bound;
  // The end duties a specification gives as the end stages' duties: the condenser's and the
  // reboiler's plus the end stage's share of the column's heat loss.
  Real q1_given = 0, qn_given = 0;

  void clamp_db() {
    D = std::max(lower(b14::D), D);
    B = std::max(lower(b14::B), Fh - D);
    if (B == lower(b14::B)) D = Fh - B;
  }
  void clamp_bd() {
    B = std::max(lower(b14::B), B);
    D = std::max(lower(b14::D), Fh - B);
    if (D == lower(b14::D)) B = Fh - D;
  }
  void top_from_v2(Real value) {
    V2 = std::max(lower(b14::V2), value);
    L1 = std::max(lower(b14::L1), F1 - D + V2);
    if (L1 == lower(b14::L1)) V2 = L1 - (F1 - D);
  }
  void top_from_l1(Real value) {
    L1 = std::max(lower(b14::L1), value);
    V2 = std::max(lower(b14::V2), L1 - (F1 - D));
    if (V2 == lower(b14::V2)) L1 = F1 - D + V2;
  }
  void bottom_from_lnm1(Real value) {
    LNm1 = std::max(lower(b14::LNM1), value);
    VN = std::max(lower(b14::VN), LNm1 + D3 - B);
    if (VN == lower(b14::VN)) LNm1 = VN - D3 + B;
  }
  void bottom_from_vn(Real value) {
    VN = std::max(lower(b14::VN), value);
    LNm1 = std::max(lower(b14::LNM1), VN - D3 + B);
    if (LNm1 == lower(b14::LNM1)) VN = LNm1 + D3 - B;
  }
  // Classes 1 and 4: both bounds, each hold reported.
  void bottom_held(Real value) {
    LNm1 = value;
    if (LNm1 < lower(b14::LNM1)) { LNm1 = lower(b14::LNM1); bound = -1; }
    if (LNm1 > upper(b14::LNM1)) { LNm1 = upper(b14::LNM1); bound = -1; }
    VN = D3 + LNm1 - B;
    bool held = false;
    if (VN < lower(b14::VN)) { VN = lower(b14::VN); held = true; }
    if (VN > upper(b14::VN)) { VN = upper(b14::VN); held = true; }
    if (held) {
      bound = -1;
      LNm1 = VN - D3 + B;
    }
  }
  // The balance relations.
  void top_q1() { Q1 = A[2] * D - A[1] * V2 - Dt[4]; }
  void bottom_qn() { QN = A[4] * LNm1 - A[5] * B - Dt[6]; }
  // V(2) from the top energy relation with the current Q(1).
  bool v2_from_q1(Real& val) const { return divide(A[2] * D - Dt[4] - Q1, A[1], "A1", val); }
  // L(NSTG-1) from the bottom energy relation with the current Q(NSTG).
  bool lnm1_from_qn(Real& val) const { return divide(QN + Dt[6] + A[5] * B, A[4], "A4", val); }
  // Q(1) from the overall balance; with subcooling, L(1) from the top relations.
  bool overall_q1() {
    if (!sub) {
      Q1 = A[3] * D - QN - Dt[5] - A[6] * L1;
      return true;
    }
    Real r = 0;
    if (!divide(A[6], A[1], "A1", r)) return false;
    return divide(A[3] * D - QN - Dt[5] + ((A[1] - A[2]) * D - A[1] * F1 + Dt[4]) * r, 1.0 - r, "1 - A6/A1", Q1);
  }
  Real G() const { return (br + 1.0) * A[4] - A[5]; }
};

// Step 3: the product rate that the pair leaves free follows from the overall mass balance.
void free_product(Ends& e, Int pair, Int n, RVec f, RVec wl, RVec wv, RVec l, RVec v, Real rdv) {
  auto& sp = KDXR_KDXRC4;
  if ((pair >= 1 && pair <= 6) || pair == 13) {
    e.B = std::max(e.Fh - e.D, lower(b14::B));
    l(n) = wl(n) = e.B;
    if (pair == 3) {
      sp.r(c4::VN) = sp.r(c4::BR) * e.B;
      v(n) = e.VN = sp.r(c4::VN);
    }
    if (pair == 4) sp.r(c4::BR) = sp.r(c4::VN) / e.B;
    if (pair == 3 || pair == 4) e.LNm1 = sp.r(c4::VN) - f(n) + e.B;
  } else if ((pair >= 7 && pair <= 12) || pair == 19) {
    e.D = std::max(e.Fh - e.B, lower(b14::D));
    v(1) = wv(1) = rdv * e.D;
    wl(1) = (1.0 - rdv) * e.D;
    if (pair == 7) sp.r(c4::L1) = sp.r(c4::RR) * e.D;
    if (pair == 8) sp.r(c4::RR) = sp.r(c4::L1) / e.D;
    if (pair == 7 || pair == 8) e.V2 = e.D - f(1) + sp.r(c4::L1);
  }
}

// Step 4, one closed form per class. Each returns false when it met a zero divisor.

// Class 1, and every class not listed: reflux given, both duties free.
bool class_1(Ends& e) {
  e.L1 = KDXR_KDXRC4.r(c4::L1);
  e.V2 = e.D - e.F1 + e.L1;
  e.top_q1();
  e.QN = e.A[3] * e.D - e.Dt[5] - e.A[6] * e.L1 - e.Q1;
  Real val = 0;
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_held(val);
  return true;
}

// Class 2: the bottom pair. The boil-up side is fixed by the specifications and the mass balance
// under the bottom stage, so L(NSTG-1) stands as found (or as the pair step set it) and gives
// the reboiler duty; the condenser duty follows from the overall balance.
bool class_2(Ends& e) {
  e.bottom_qn();
  Real val = 0;
  if (!e.overall_q1() || !e.v2_from_q1(val)) return false;
  e.top_from_v2(val);
  return true;
}

// Class 3: reflux ratio and boil-up given.
bool class_3(Ends& e) {
  const Real* A = e.A;
  const Real* Dt = e.Dt;
  const Real vn = KDXR_KDXRC4.r(c4::VN);
  if (!divide(A[1] * e.F1 - Dt[4] + A[4] * (vn - e.D3) + (A[4] - A[5]) * e.Fh - Dt[6] + Dt[5],
              (e.rr + 1.0) * A[1] - A[2] + A[3] + A[4] - A[5] - A[6] * e.rr, "CLASS 3 DENOMINATOR", e.D))
    return false;
  e.clamp_db();
  e.top_from_l1(e.rr * e.D);
  e.VN = vn;
  e.LNm1 = std::max(lower(b14::LNM1), e.VN - e.D3 + e.B);
  e.top_q1();
  e.bottom_qn();
  return true;
}

// Class 4: a product rate and the condenser duty; both holds reported.
bool class_4(Ends& e) {
  e.Q1 = e.q1_given;
  if (!e.v2_from_q1(e.V2)) return false;
  if (e.V2 < lower(b14::V2)) { e.V2 = lower(b14::V2); e.bound = -1; }
  if (e.V2 > upper(b14::V2)) { e.V2 = upper(b14::V2); e.bound = -1; }
  e.L1 = e.V2 + e.F1 - e.D;
  bool held = false;
  if (e.L1 < lower(b14::L1)) { e.L1 = lower(b14::L1); held = true; }
  if (e.L1 > upper(b14::L1)) { e.L1 = upper(b14::L1); held = true; }
  if (held) {
    e.bound = -1;
    e.V2 = e.L1 - (e.F1 - e.D);
  }
  e.QN = e.A[3] * e.D - e.Dt[5] - e.Q1 - e.A[6] * e.L1;
  Real val = 0;
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_held(val);
  return true;
}

// Class 5: reflux ratio and condenser duty.
bool class_5(Ends& e) {
  const Real* A = e.A;
  e.Q1 = e.q1_given;
  if (!divide(A[1] * e.F1 - e.Dt[4] - e.Q1, (e.rr + 1.0) * A[1] - A[2], "CLASS 5 DENOMINATOR", e.D)) return false;
  e.clamp_db();
  e.top_from_l1(e.rr * e.D);
  e.QN = A[3] * e.D - e.Dt[5] - e.Q1 - A[6] * e.L1;
  Real val = 0;
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_from_lnm1(val);
  return true;
}

// Class 6: a product rate and the reboiler duty.
bool class_6(Ends& e) {
  e.QN = e.qn_given;
  Real val = 0;
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_from_lnm1(val);
  if (!e.overall_q1() || !e.v2_from_q1(val)) return false;
  e.top_from_v2(val);
  return true;
}

// Class 7: reflux ratio and reboiler duty.
bool class_7(Ends& e) {
  const Real* A = e.A;
  e.QN = e.qn_given;
  if (!divide(A[1] * e.F1 - e.Dt[4] + e.Dt[5] + e.QN, (e.rr + 1.0) * A[1] - A[2] + A[3] - A[6] * e.rr,
              "CLASS 7 DENOMINATOR", e.D))
    return false;
  e.clamp_db();
  e.top_from_l1(e.rr * e.D);
  Real val = 0;
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_from_lnm1(val);
  e.top_q1();
  return true;
}

// Class 8: both duties.
bool class_8(Ends& e) {
  const Real* A = e.A;
  const Real* Dt = e.Dt;
  e.Q1 = e.q1_given;
  e.QN = e.qn_given;
  if (!e.sub) {
    if (!divide(Dt[5] + e.Q1 + e.QN, A[3], "A3", e.D)) return false;
  } else {
    Real r = 0;
    if (!divide(A[6], A[1], "A1", r) ||
        !divide(Dt[5] + e.Q1 + e.QN + (A[1] * e.F1 - Dt[4] - e.Q1) * r, A[3] + (A[1] - A[2]) * r,
                "CLASS 8 DENOMINATOR", e.D))
      return false;
  }
  e.clamp_db();
  Real val = 0;
  if (!e.v2_from_q1(val)) return false;
  e.V2 = std::max(lower(b14::V2), val);
  e.L1 = std::max(lower(b14::L1), e.F1 - e.D + e.V2);
  if (e.L1 == lower(b14::L1)) e.V2 = e.L1 - (e.F1 - e.D);
  if (!e.lnm1_from_qn(val)) return false;
  e.bottom_from_lnm1(val);
  return true;
}

// Class 9: reflux and boil-up ratios.
bool class_9(Ends& e) {
  const Real* A = e.A;
  const Real* Dt = e.Dt;
  const Real G = e.G();
  if (!divide(A[1] * e.F1 - e.D3 * A[4] - Dt[6] - Dt[4] + Dt[5] + e.Fh * G,
              (e.rr + 1.0) * A[1] - A[2] + A[3] + G - A[6] * e.rr, "CLASS 9 DENOMINATOR", e.D))
    return false;
  e.clamp_db();
  e.top_from_l1(e.rr * e.D);
  e.bottom_from_vn(e.br * e.B);
  e.top_q1();
  e.bottom_qn();
  return true;
}

// Class -5: boil-up ratio and condenser duty.
bool class_m5(Ends& e) {
  const Real* A = e.A;
  const Real* Dt = e.Dt;
  e.Q1 = e.q1_given;
  Real num = e.D3 * A[4] + Dt[6] + A[3] * e.Fh - Dt[5] - e.Q1;
  Real den = A[3] - A[5] + (e.br + 1.0) * A[4];
  if (e.sub) {
    Real r = 0;
    if (!divide(A[6], A[1], "A1", r)) return false;
    num += ((Dt[4] - A[1] * e.F1 + e.Q1) + e.Fh * (A[1] - A[2])) * r;
    den += (A[1] - A[2]) * r;
  }
  if (!divide(num, den, "CLASS -5 DENOMINATOR", e.B)) return false;
  e.clamp_bd();
  e.bottom_from_vn(e.br * e.B);
  Real val = 0;
  if (!e.v2_from_q1(val)) return false;
  e.top_from_v2(val);
  e.bottom_qn();
  return true;
}

// Class -7: boil-up ratio and reboiler duty.
bool class_m7(Ends& e) {
  e.QN = e.qn_given;
  if (!divide(e.D3 * e.A[4] + e.Dt[6] + e.QN, e.G(), "CLASS -7 DENOMINATOR", e.B)) return false;
  e.clamp_bd();
  e.bottom_from_vn(e.br * e.B);
  Real val = 0;
  if (!e.overall_q1() || !e.v2_from_q1(val)) return false;
  e.top_from_v2(val);
  return true;
}

// Class -9: reflux and boil-up ratio.
bool class_m9(Ends& e) {
  const Real* A = e.A;
  const Real* Dt = e.Dt;
  const Real l1 = KDXR_KDXRC4.r(c4::L1);
  if (!divide(e.Fh * e.G() - e.D3 * A[4] - Dt[6] - Dt[4] + Dt[5] + A[1] * (e.F1 - l1) + A[6] * l1,
              A[1] - A[2] + A[3] + e.G(), "CLASS -9 DENOMINATOR", e.D))
    return false;
  e.clamp_db();
  e.L1 = l1;
  e.VN = std::max(lower(b14::VN), e.br * e.B);
  e.V2 = std::max(lower(b14::V2), e.D - (e.F1 - l1));
  e.LNm1 = std::max(lower(b14::LNM1), e.VN - e.D3 + e.B);
  if (e.LNm1 == lower(b14::LNM1)) e.VN = e.D3 + e.LNm1 - e.B;
  e.top_q1();
  e.bottom_qn();
  return true;
}

bool solve_class(Ends& e, Int cls) {
  switch (cls) {
    case 2: return class_2(e);
    case 3: return class_3(e);
    case 4: return class_4(e);
    case 5: return class_5(e);
    case 6: return class_6(e);
    case 7: return class_7(e);
    case 8: return class_8(e);
    case 9: return class_9(e);
    case -5: return class_m5(e);
    case -7: return class_m7(e);
    case -9: return class_m9(e);
    default: return class_1(e);
  }
}

// The classes that solve for a product rate store D and B and the products they make.
bool stores_products(Int cls) {
  return cls == 3 || cls == 5 || cls == 7 || cls == 8 || cls == 9 || cls == -5 || cls == -7 || cls == -9;
}

// Step 5: the end flows, duties and products go back to the column.
void store_ends(const Ends& e, Int cls, Int n, RVec q, RVec wl, RVec wv, RVec l, RVec v, Real rdv) {
  l(1) = e.L1;
  v(2) = e.V2;
  l(n - 1) = e.LNm1;
  v(n) = e.VN;
  q(1) = e.Q1;
  q(n) = e.QN;
  if (stores_products(cls)) {
    KDXR_KDXRC4.r(c4::D) = e.D;
    KDXR_KDXRC4.r(c4::B) = e.B;
    kept.dcalc = e.D;
    kept.bcalc = e.B;
    v(1) = wv(1) = rdv * e.D;
    wl(1) = (1.0 - rdv) * e.D;
    wl(n) = l(n) = e.B;
  }
  if (e.sub) UU_KDXC10.r(uufw::QSUB) = e.A[6] * l(1);
}

// Step 6: the end trace.
void trace(Int dbg, const Ends& e, Int n, RVec q, RVec wl, RVec wv, RVec l, RVec v) {
  if (dbg < 8) return;
  auto line = [](const char* label, std::initializer_list<Real> vals) {
    std::string s = std::string(" ") + label;
    for (Real x : vals) s += fmt::ES(x, 13, 5);
    history(s);
  };
  line("Q(1), Q(NT)         : ", {q(1), q(n)});
  line("V(1), V(2), V(NT)   : ", {v(1), v(2), v(n)});
  line("L(1), L(NTM1), L(NT): ", {l(1), l(n - 1), l(n)});
  line("WV(1), WL(1), WL(NT): ", {wv(1), wl(1), wl(n)});
  line("DCALC, BCALC        : ", {kept.dcalc, kept.bcalc});
  if (dbg >= 9) {
    const Real* A = e.A;
    const Real* Dt = e.Dt;
    line("A1 - A6 : ", {A[1], A[2], A[3], A[4], A[5], A[6]});
    line("D1 - D6 : ", {Dt[1], Dt[2], Dt[3], Dt[4], Dt[5], Dt[6]});
  }
}

}  // namespace

Int EMBALO(const Int& nstg, const Int& ncomp, const Int& nfcol, RVec f, RMat feed, IVec nofeed, RVec ftot,
           RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RMat x, RMat y, RVec l, RVec v,
           RVec /*a18*/, RVec /*a19*/, RMat h0, RMat dh0, RVec depl, RVec depv, const Real& hfw1,
           const Real& hfwn, Int& bound) {
  const Int n = nstg;
  const Int dbg = ZMTH_KDXRC3.i(9);
  if (dbg >= 8) history(" EMBALO");
  auto& sp = KDXR_KDXRC4;
  const Real rdv = sp.r(c4::RDV);
  const Int pair = UU_KDXRC1.i(uurc1::PAIR), cls = UU_KDXRC1.i(uurc1::CLASS);
  const bool sub = UU_KDXRC1.i(uurc1::SUBCOOL) != 0;
  const bool newton = KDXR_RDREA1.on(words::LNEWTN);

  Ends e{form_terms(n, ncomp, nfcol, f, feed, nofeed, ftot, hf, wl, wv, ldraw, vdraw, x, y, h0, dh0, depl, depv,
                    rdv, sub, newton),
         nullptr, nullptr, sp.r(c4::D), sp.r(c4::B), l(1), v(2), l(n - 1), v(n), q(1), q(n), 0, 0, 0, 0, 0, sub,
         bound};
  e.A = e.t.a;
  e.Dt = e.t.d;
  // A specified condenser or reboiler duty leaves its stage losing its share of the heat loss as
  // every other stage does (a QN of 1.6 MW with a 50 kW loss over 15 stages: the reboiler stage's
  // duty 1.5967 MW; taken as 1.6 MW, the reboiler the results report was 1.6033 MW).
  e.q1_given = sp.r(c4::Q1) + stage_heat_loss(1);
  e.qn_given = sp.r(c4::QN) + stage_heat_loss(n);
  free_water_terms(e.t, hfw1, hfwn);
  e.F1 = e.t.d[1];
  e.Fh = e.t.d[2];
  e.D3 = e.t.d[3];

  free_product(e, pair, n, f, wl, wv, l, v, rdv);
  e.rr = sp.r(c4::RR);
  e.br = sp.r(c4::BR);
  if (!solve_class(e, cls)) return -1;
  store_ends(e, cls, n, q, wl, wv, l, v, rdv);
  trace(dbg, e, n, q, wl, wv, l, v);
  return 0;
}

namespace insideout {
void reset_embalo() { kept = EmbaloState{}; }
Real last_dcalc() { return kept.dcalc; }
Real last_bcalc() { return kept.bcalc; }
}  // namespace insideout

}  // namespace kdx
