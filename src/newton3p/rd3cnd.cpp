// The column state around a Newton solve of the three-phase system (values.h): before it, every
// item's flows and fractions made to agree with its phases (floors, unit sums, liquid shares,
// component flows, the flow scale); after it, the floors taken back and the flows made to agree
// with the solved totals again, a failed outside iteration's top on its specification's side,
// the given pumparound return temperatures, the returns' vapour fractions and the vanished solids.
// In:     State (from the records), the items' presence flags and the component phase classes;
//         kdxrc5::FTOT, LFLOOR, VFLOOR; kdxrc8::NEWCOL, ZEROB, TGIVEN, XYGIVEN; KDXR_RDLMNT word 1;
//         rdr3x6::BOTTOM; rdrea6::KTOP; rdrea5::MODEL_L1, MODEL_L2 and rdrea8::RIGOROUS (the local
//         models); rdrmol::T1; uurc1::OUTER; rdrea7::SOLVE_TOL, SOLVE_ERR; rdltrb::BOTTOM_ITEM;
//         words::NGROUPD; uurc2::IALG, IINIT; the pumparound input lists (KDXR_RDINDX 35, 37-40).
// Out:    the state (on a fresh start's initial solve on the local models also the temperatures,
//         vapours and local K-values; the given pumparound return temperatures); rdrea4::FLOW_SCALE and
//         TOP_VFLOOR; rdrmol::RDV.
// Status: none. Kept: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton2p/equations.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"

namespace kdx::rd3 {
namespace {

constexpr Real kTiny = 1.0e-33, kFarFloor = 1.0e-20;

bool on(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }
bool col(const RMat& m, Int j) { return m.rows() > 0 && j >= 1 && j <= m.cols(); }
bool el(const RVec& v, Int j) { return j >= 1 && j <= v.size(); }
// A component that may be in the liquids (class below 1) or in the vapour (0 or more).
bool liquid(const Lists& ls, Int i) { return i > ls.cls.size() || ls.cls(i) < 1; }
bool vapour(const Lists& ls, Int i) { return i > ls.cls.size() || ls.cls(i) >= 0; }

void norm(const RMat& m, Int j) {
  Int n = m.rows();
  if (col(m, j)) ZMTH_NORM1(&n, &m(1, j));
}

struct Phases {
  bool l1, l2, v;
};
Phases phases(const Lists& ls, Int j) { return {on(ls.l1, j), on(ls.l2, j), on(ls.v, j)}; }

bool bottom_fixed(Int j) { return KDXR_KDXRC8.on(kdxrc8::ZEROB) && j == KDXR_RDR3X6.i(3); }

// Step 2 of the conditioning for item j.
void item(State& st, const Lists& ls, Int j, Int nstg) {
  const Int nc = st.x1.rows();
  const Phases p = phases(ls, j);
  Real fl = kFarFloor, fv = kFarFloor;
  if (j <= nstg) {
    fl = KDXR_KDXRC5.r(kdxrc5::LFLOOR), fv = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
    if (j == 1 && KDXR_RDREA6.i(rdrea6::KTOP) != 1) fv = DU_RDREA4.r(10);
  }
  for (Int i = 1; i <= nc; ++i) {
    if (liquid(ls, i) && p.l1 && col(st.x1, j)) st.x1(i, j) = std::max(st.x1(i, j), kTiny);
    if (liquid(ls, i) && p.l2 && col(st.x2, j)) st.x2(i, j) = std::max(st.x2(i, j), kTiny);
    if (vapour(ls, i) && p.v && col(st.y, j)) st.y(i, j) = std::max(st.y(i, j), kTiny);
  }
  if (p.l1) norm(st.x1, j);
  if (p.l2) norm(st.x2, j);
  if (p.v) norm(st.y, j);
  const Real b1 = el(st.sh1, j) ? st.sh1(j) : 1.0, b2 = el(st.sh2, j) ? st.sh2(j) : 0.0;
  Real spare = 0.0;
  Real& L = el(st.L, j) ? st.L(j) : spare;
  Real& L1 = el(st.L1, j) ? st.L1(j) : spare;
  Real& L2 = el(st.L2, j) ? st.L2(j) : spare;
  Real& V = el(st.V, j) ? st.V(j) : spare;
  if (bottom_fixed(j)) {
    const Real r = KDXR_RDLMNT.r(1);
    L = r, L1 = b1 * r, L2 = b2 * r;
  } else if (p.l1 || p.l2) {
    L = std::max(L, fl);
    if (p.l1) L1 = std::max(L * b1, kTiny);
    if (p.l2) L2 = std::max(L * b2, kTiny);
  } else {
    L = L1 = L2 = 0.0;
  }
  V = p.v && !(j == 1 && KDXR_RDREA6.i(rdrea6::KTOP) == 0) ? std::max(V, fv) : 0.0;
  const bool any = p.l1 || p.l2;
  for (Int i = 1; i <= nc; ++i) {
    if (!col(st.xt, j)) break;
    if (any) {
      st.xt(i, j) = b1 * st.x1(i, j) + b2 * st.x2(i, j);
    } else {
      st.x1(i, j) = st.x2(i, j) = st.xt(i, j) = 0.0;
    }
    if (!p.v && col(st.y, j)) st.y(i, j) = 0.0;
  }
  if (!any && el(st.sh1, j)) st.sh1(j) = 1.0;
}

// The component flows of item j from its totals and fractions.
void component_flows(State& st, const Lists& ls, Int j) {
  const Int nc = st.x1.rows();
  const Phases p = phases(ls, j);
  const Real L = el(st.L, j) ? st.L(j) : 0.0, V = el(st.V, j) ? st.V(j) : 0.0;
  const Real L1 = el(st.L1, j) ? st.L1(j) : 0.0, L2 = el(st.L2, j) ? st.L2(j) : 0.0;
  for (Int i = 1; i <= nc; ++i) {
    if (col(st.v, j)) st.v(i, j) = p.v ? V * st.y(i, j) : 0.0;
    if (col(st.lt, j)) st.lt(i, j) = p.l1 || p.l2 ? L * st.xt(i, j) : 0.0;
    if (col(st.l1, j)) st.l1(i, j) = p.l1 ? L1 * st.x1(i, j) : 0.0;
    if (col(st.l2, j)) st.l2(i, j) = p.l2 ? L2 * st.x2(i, j) : 0.0;
  }
}

// Whether a participant of reaction k (type t) is missing from its phase on item j: below 1e-10 in
// the phase the reaction's basis reads (a phase not present is not tested). Coefficients above 5
// in magnitude are not tested.
bool species_missing(const State& st, const Lists& ls, Int j, Int k, bool salt) {
  const Int nc = st.x1.rows();
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  if (salt && !on(ls.s, j)) return false;
  const Int t = k <= ls.rxtype.size() ? ls.rxtype(k) : 0;
  for (Int i = 1; i <= nc && nc * k <= ls.stoich.size(); ++i) {
    const Real nu = std::fabs(ls.stoich(nc * (k - 1) + i));
    if (nu < floor || nu > 5.0) continue;
    Real x = 1.0;
    if (salt)
      x = on(ls.sl1, j) ? st.x1(i, j) : st.x2(i, j);
    else if (basis_phase(t) == 1 && on(ls.l1, j))
      x = st.x1(i, j);
    else if (basis_phase(t) == 3 && on(ls.v, j))
      x = st.y(i, j);
    else if (basis_phase(t) == 2 && on(ls.l2, j))
      x = st.x2(i, j);
    else if (basis_phase(t) == 4)
      x = st.xt(i, j);
    if (x < 1.0e-10) return true;
  }
  return false;
}

// Step 3 of the conditioning: the state code of every equilibrium and salt reaction of every item
// (1 the logarithmic form of its row, 2 the exponential form, 0 a salt without its solid). A
// reaction whose participant is missing cannot take logarithms of its fractions: it goes over to
// the exponential form and the structure is rebuilt. On the initial solve of a column that did not
// start afresh, a salt whose solid is gone is dropped. The input may fix the form of the
// equilibrium reactions (INTV word 938).
void screen_reactions(State& st, const Lists& ls, Int nitem) {
  const Int nc = st.x1.rows(), nsolid = st.s.rows(), fixed = ls.intv.size() >= intv::EQ_FORM ? ls.intv(intv::EQ_FORM) : 0;
  const bool initial = !KDXR_KDXRC8.on(kdxrc8::NEWCOL) && UU_KDXRC1.i(uurc1::OUTER) < 0;
  Int m = 0;
  for (Int j = 1; j <= nitem && j <= ls.rxset.size(); ++j) {
    const Int b = ls.rxset(j);
    if (b < 1 || 7 * b > ls.rxa.size() || 7 * b > ls.rxb.size()) continue;
    const Int nr = ls.rxa(7 * (b - 1) + 1), ns = ls.rxa(7 * (b - 1) + 2), k0 = ls.rxb(7 * (b - 1) + 1);
    if (nr + ns < 1) continue;
    for (Int r = 1; r <= nr + ns; ++r) {
      const Int k = k0 + r - 1;
      if (++m > st.rxform.size()) return;
      Int& code = st.rxform(m);
      const bool salt = r > nr;
      if (!salt && (fixed == 1 || fixed == 2)) {
        code = fixed;
        continue;
      }
      if (salt && on(ls.s, j) && initial) {
        const Int solid = k <= ls.rxsolid.size() ? ls.rxsolid(k) - nc : 0;
        if (code >= 1 && solid >= 1 && solid <= nsolid && col(st.s, j) && st.s(solid, j) <= 0.0) code = 0;
        continue;
      }
      if (code == 1 && species_missing(st, ls, j, k, salt)) code = 2, KDXR_RDREA3.i(2) = 0;
    }
    for (Int i = 1; i <= nc; ++i) {
      if (liquid(ls, i)) {
        if (on(ls.l1, j)) st.x1(i, j) = std::max(st.x1(i, j), kTiny);
        if (on(ls.l2, j) && (!UU_KDXC12.on(uufw::FWON) || i == UU_KDXC13.i(uufw::WATER)))
          st.x2(i, j) = std::max(st.x2(i, j), kTiny);
        st.xt(i, j) = std::max(st.xt(i, j), kTiny);
      }
      if (vapour(ls, i) && on(ls.v, j)) st.y(i, j) = std::max(st.y(i, j), kTiny);
    }
  }
}

// Step 4 of the conditioning: the local activity models of every item's liquids and, on the
// initial solve of a fresh start, temperatures and vapours refreshed from the local models, so that
// the first Newton step starts near the models' own bubble points rather than at the profile's
// guess. Inside-loop mode only: the rigorous path has no local models.
struct LocalItem {
  std::vector<Real> g1, g2;  // the liquids' activity coefficients of the local models
};

void local_gammas(State& st, const Lists& ls, Int j, LocalItem& g) {
  const Int nc = st.x1.rows(), kform = KDXR_RDRFRM.i(rdrfrm::KFORM);
  const Int nrec[1] = {nc}, zero = 0;
  Real scratch[1] = {0.0};
  const Thermo& th = st.th;
  g.g1.assign(size_t(nc), 0.0), g.g2.assign(size_t(nc), 0.0);
  if (nc < 1 || !el(th.tref, j) || !el(st.T, j)) return;
  const auto one = [&](bool present, const RMat& l, const RVec& flow, const RMat& a, const RMat& c, const RMat& b,
                       std::vector<Real>& out, Int code) {
    if (!present || !col(l, j) || !el(flow, j) || !col(a, j) || !col(c, j) || !col(b, j)) return;
    CMBCOF(j, nrec, st.T(j), th.tref(j), &l(1, j), flow(j), &a(1, j), &c(1, j), &b(1, j), out.data(), scratch, scratch,
           scratch, zero, code, kform);
  };
  const Phases p = phases(ls, j);
  one(p.l1, st.l1, st.L1, th.gle1, th.glc1, th.gld1, g.g1, KDXR_RDREA5.i(1));
  one(p.l2, st.l2, st.L2, th.gle2, th.glc2, th.gld2, g.g2, KDXR_RDREA5.i(2));
}

// Whether a liquid-2 operation reaches component i (with free water only the water).
bool second_liquid_component(Int i) { return !UU_KDXC12.on(uufw::FWON) || i == UU_KDXC13.i(uufw::WATER); }

Real given_real(const RVec& realv, Int pos, Int k) {
  const Int w = pos + k - 1;
  const Real v = pos >= 1 && w <= realv.size() ? realv(w) : DMS_RGLOB.r(dmsw::RMISS);
  return dms::given(v) ? v : DMS_RGLOB.r(dmsw::RMISS);
}
Int given_int(const IVec& intv, Int pos, Int k) {
  const Int w = pos + k - 1;
  return pos >= 1 && w <= intv.size() ? intv(w) : 0;
}

// The temperature the local models give item j's liquid at its bubble point, half-way there in
// the logarithm of the base K; false where the models cannot tell (no slope, no positive sum).
// The liquids' sums of x K / k of the local models (the base K taken out), over the components
// that can vaporise, for the switches vl1 and vl2.
void local_sums(const State& st, const Lists& ls, Int j, const LocalItem& g, bool vl1, bool vl2, Real& s1, Real& s2) {
  const Thermo& th = st.th;
  s1 = s2 = 0.0;
  for (Int i = 1; i <= st.x1.rows(); ++i) {
    if (!vapour(ls, i)) continue;
    if (vl1 && col(th.alfa1, j)) s1 += st.x1(i, j) * g.g1[size_t(i - 1)] * th.alfa1(i, j);
    if (vl2 && col(th.alfa2, j) && second_liquid_component(i)) s2 += st.x2(i, j) * g.g2[size_t(i - 1)] * th.alfa2(i, j);
  }
}

// The column's top-temperature specification, when it has one.
bool top_temperature(Real& t) {
  t = KDXR_RDRMOL.r(10);
  return dms::given_positive(t);
}

bool bubble_temperature(const State& st, const Lists& ls, Int j, const LocalItem& g, Real& t) {
  const Thermo& th = st.th;
  const bool vl1 = on(ls.eq1, j), vl2 = on(ls.eq2, j);
  const Real b1 = el(st.sh1, j) ? st.sh1(j) : 1.0, b2 = el(st.sh2, j) ? st.sh2(j) : 0.0;
  Real s1 = 0.0, s2 = 0.0;
  local_sums(st, ls, j, g, vl1, vl2, s1, s2);
  // A top temperature the column specifies is where the condenser starts.
  if (Real top = 0.0; j == 1 && top_temperature(top)) {
    t = std::min(std::max(top, DMS_RGLOB.r(dmsw::TLOWER)), DMS_RGLOB.r(dmsw::TUPPER));
    return true;
  }
  Real a = 0.0, b = 0.0, h = 0.0;
  const auto lnk = [](Real k) { return std::log(std::max(k, 1.0e-300)); };
  if (vl1 && vl2) {
    // Both logarithms need a positive sum; the floors give one whenever a component can vaporise.
    if (!(s1 > 0.0 && s2 > 0.0)) return false;
    a = b1 * th.akb1(j) + b2 * th.akb2(j), b = b1 * th.bkb1(j) + b2 * th.bkb2(j);
    h = 0.5 * (b1 * (lnk(th.skb1(j)) - std::log(s1)) + b2 * (lnk(th.skb2(j)) - std::log(s2)));
  } else if (vl1) {
    a = th.akb1(j), b = th.bkb1(j);
    h = s1 > 0.0 ? 0.5 * (lnk(th.skb1(j)) - std::log(s1)) : lnk(th.skb1(j));
  } else {
    a = th.akb2(j), b = th.bkb2(j);
    h = s2 > 0.0 ? 0.5 * (lnk(th.skb2(j)) - std::log(s2)) : lnk(th.skb2(j));
  }
  const Real inv = 1.0 / th.tref(j) + (h - a) / b;
  if (!(b != 0.0) || !(inv > 0.0) || !std::isfinite(inv)) return false;
  t = std::min(std::max(1.0 / inv, DMS_RGLOB.r(dmsw::TLOWER)), DMS_RGLOB.r(dmsw::TUPPER));
  return true;
}

// The items that follow a stage whose temperature moved from told: its decanter at a given
// difference below it, and a one-phase pumparound return of no temperature of its own.
void followers(State& st, const Lists& ls, Int j, Int nstg, Real told) {
  if (j > nstg) return;
  if (!on(ls.nodec, j)) {
    Int k = 0;
    for (Int s = 1; s <= j; ++s) k += on(ls.nodec, s) ? 0 : 1;
    if (k <= ls.deccode.size() && ls.deccode(k) == 2 && el(st.decval, k) && el(st.T, nstg + k))
      st.T(nstg + k) = st.T(j) - st.decval(k);
  }
  const Int nd = TPSR_RD3X1.i(rd3x1::NSTGD);
  const Int src = KDXR_RDINDX.i(35), nph = KDXR_RDINDX.i(37), tret = KDXR_RDINDX.i(39), dt = KDXR_RDINDX.i(40);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int p = 1; nd + p <= st.T.size(); ++p) {
    if (given_int(st.intv, src, p) != j || given_int(st.intv, nph, p) != 1) continue;
    if (dms::below_marker(given_real(st.realv, tret, p), miss) || dms::below_marker(given_real(st.realv, dt, p), miss)) continue;
    st.T(nd + p) = st.T(j) + (st.T(nd + p) - told);
    break;
  }
}

// A pumparound return (item j past the decanters) whose return temperature or temperature change
// the input gives; with set, it takes that temperature.
bool given_return(State& st, Int j, bool set) {
  const Int nd = TPSR_RD3X1.i(rd3x1::NSTGD);
  if (j <= nd || !el(st.T, j)) return false;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int k = j - nd, src = given_int(st.intv, KDXR_RDINDX.i(35), k);
  const Real tr = given_real(st.realv, KDXR_RDINDX.i(39), k), dt = given_real(st.realv, KDXR_RDINDX.i(40), k);
  if (dms::below_marker(tr, miss)) {
    if (set) st.T(j) = tr;
    return true;
  }
  if (dms::below_marker(dt, miss) && el(st.T, src)) {
    if (set) st.T(j) = st.T(src) + dt;
    return true;
  }
  return false;
}

// Items 3 and 4 of the refresh: a pumparound return at its given temperature or difference, else
// the bubble point of the local models. False where the item has no vapour-liquid pair.
bool refresh_temperature(State& st, const Lists& ls, Int j, Int nstg, const LocalItem& g) {
  if (given_return(st, j, true)) return true;
  if (!on(ls.eq1, j) && !on(ls.eq2, j)) return false;
  const Real told = st.T(j);
  Real t = told;
  if (bubble_temperature(st, ls, j, g, t)) st.T(j) = t;
  if (j <= nstg && UU_KDXEFF.on(4) && el(st.TV, j)) st.TV(j) = st.T(j);
  followers(st, ls, j, nstg, told);
  return true;
}

void local_refresh(State& st, const Lists& ls, Int n, Int nstg) {
  const Thermo& th = st.th;
  const Int nc = st.x1.rows();
  const bool initial =
      KDXR_KDXRC8.on(kdxrc8::NEWCOL) && UU_KDXRC1.i(uurc1::OUTER) < 0 && UU_KDXRC2.i(uurc2::IINIT) != 4;
  LocalItem g;
  for (Int j = 1; j <= n; ++j) {
    local_gammas(st, ls, j, g);
    if (!initial || !el(st.T, j) || !el(th.tref, j)) continue;
    const Phases p = phases(ls, j);
    const bool vl1 = on(ls.eq1, j), vl2 = on(ls.eq2, j), ll = on(ls.eqll, j);
    if (!KDXR_KDXRC8.on(kdxrc8::TGIVEN) && refresh_temperature(st, ls, j, nstg, g)) {
      // A temperature-dependent local model follows the new temperature.
      if ((p.l1 && KDXR_RDREA5.i(1) == 4) || (p.l2 && KDXR_RDREA5.i(2) == 4)) local_gammas(st, ls, j, g);
      const Real d = 1.0 / st.T(j) - 1.0 / th.tref(j);
      for (Int i = 1; i <= nc; ++i) {
        if (!vapour(ls, i)) continue;
        const size_t c = size_t(i - 1);
        if (vl1 && col(th.kvl1, j))
          th.kvl1(i, j) = std::exp(d * th.bkb1(j) + th.akb1(j)) * g.g1[c] * th.alfa1(i, j);
        if (!second_liquid_component(i)) continue;
        if (vl2 && col(th.kvl2, j))
          th.kvl2(i, j) = std::exp(d * th.bkb2(j) + th.akb2(j)) * g.g2[c] * th.alfa2(i, j);
        if (ll && col(th.kll, j) && g.g2[c] != 0.0)
          th.kll(i, j) = std::exp(d * th.bkb3(j) + th.akb3(j)) * th.alfa3(i, j) * g.g1[c] / g.g2[c];
      }
    }
    if (KDXR_KDXRC8.on(kdxrc8::XYGIVEN) || !(vl1 || vl2) || !col(st.y, j)) continue;
    if ((vl1 && !col(th.kvl1, j)) || (vl2 && !col(th.kvl2, j))) continue;
    const Real b1 = el(st.sh1, j) ? st.sh1(j) : 1.0, b2 = el(st.sh2, j) ? st.sh2(j) : 0.0;
    for (Int i = 1; i <= nc; ++i) {
      if (!vapour(ls, i)) continue;
      const bool rule = second_liquid_component(i);
      if (vl1 && vl2 && rule)
        st.y(i, j) = b1 * th.kvl1(i, j) * st.x1(i, j) + b2 * th.kvl2(i, j) * st.x2(i, j);
      else if (vl1)
        st.y(i, j) = th.kvl1(i, j) * st.x1(i, j);
      else if (rule)
        st.y(i, j) = th.kvl2(i, j) * st.x2(i, j);
    }
    norm(st.y, j);
  }
}

}  // namespace

void condition(State& st, const Lists& ls, Int nitem, Int nstg, RVec feedtot) {
  DU_RDREA4.r(10) = std::max(std::min(1.0e-6 * KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::VFLOOR)), 1.0e-13);
  const Int n = std::min({nitem, st.x1.cols(), st.x2.cols(), st.y.cols(), st.xt.cols()});
  for (Int j = 1; j <= n; ++j) item(st, ls, j, nstg);
  if (UU_RDREA2.i(17) != 0) screen_reactions(st, ls, n);
  if (!KDXR_RDREA8.on(rdrea8::RIGOROUS)) local_refresh(st, ls, n, nstg);
  // During the solve the top vapour keeps a floor; the post-solve takes it back.
  if (el(st.V, 1)) st.V(1) = std::max(st.V(1), DU_RDREA4.r(10));
  Real scale = 0.0;
  for (Int j = 1; j <= n; ++j) {
    for (const RVec* v : {&st.L1, &st.L2, &st.L, &st.V})
      if (el(*v, j)) scale = std::max(scale, (*v)(j));
    if (el(feedtot, j)) scale = std::max(scale, std::fabs(feedtot(j)));
    component_flows(st, ls, j);
  }
  DU_RDREA4.r(3) = scale;
}

namespace {

// One phase group's code: the logarithm only on a reacting column whose phase holds traces between
// 1e-20 and 1e-8 and no component near purity (and, past the tenth outside pass, no liquid near its
// vanishing share): there the flows span too many decades for the flow itself; a code the input
// gives or the solve asks for wins. A column whose vapour unknowns include a component the
// properties hold out of the vapour (an ion that the fitted K-values give a vapour trace) takes
// the flows themselves in every group, as the two-phase system's one class does: there such a
// component carries no vapour, so its fraction lies below every trace bound. Its traces, set by a
// K-value of no physical meaning, are no measure of the flows' span; on the logarithm a real trace
// beside them (methanol at the bottom of a brine stripper) converges by one step cap an iteration
// and the solve stops on its absolute tolerance before the trace closes its balance. Returns -1
// when no item holds the phase.
Int transform_code(const State& st, const Lists& ls, Int nitem, int ph, bool fw, Int kw, bool held) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Real bmin = miss, xmin = miss, xmax = 0.1;
  const RMat& x = ph == 1 ? st.x1 : ph == 2 ? st.x2 : st.y;
  const RVec& beta = ph == 1 ? st.sh1 : st.sh2;
  const IVec& present = ph == 1 ? ls.l1 : ph == 2 ? ls.l2 : ls.v;
  for (Int j = 1; j <= nitem && col(x, j); ++j) {
    if (!on(present, j)) continue;
    if (ph != 3 && el(beta, j)) bmin = std::min(bmin, beta(j));
    for (Int i = 1; i <= x.rows(); ++i) {
      const bool counts = ph == 3 ? vapour(ls, i) : liquid(ls, i) && (ph == 1 || !fw || i == kw);
      if (counts) xmin = std::min(xmin, x(i, j)), xmax = std::max(xmax, x(i, j));
    }
  }
  if (!dms::below_marker(xmin, miss)) return -1;
  if (xmin < 1.0e-28) KDXR_RDREA6.i(rdrea6::TINY) = 1;
  if (KDXR_RDREA6.on(rdrea6::FINAL)) return 0;
  if (dms::given(UU_KDXRC2.i(30))) return UU_KDXRC2.i(30);
  if (KDXR_RDREA6.on(rdrea6::SPLINED)) return 0;
  const bool traces = !held && xmin >= 1.0e-20 && xmin < 1.0e-8 && xmax <= 0.9999;
  const bool shares = ph == 3 || UU_KDXRC1.i(uurc1::OUTER) <= 10 || bmin >= 0.05;
  return UU_RDREA2.i(17) != 0 && traces && shares ? 2 : 0;
}

// Whether a component the properties hold out of the vapour has vapour unknowns on some item.
bool held_vapour(const Lists& ls, Int nitem, Int nc) {
  bool any = false;
  for (Int j = 1; j <= nitem && !any; ++j) any = on(ls.v, j);
  if (!any) return false;
  for (Int i = 1; i <= nc; ++i)
    if (vapour(ls, i) && colstate::held_out_of_vapour(i <= ls.complist.size() ? ls.complist(i) : i)) return true;
  return false;
}

}  // namespace

void choose_transforms(const State& st, const Lists& ls, Int nitem) {
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int kw = UU_KDXC13.i(uufw::WATER);
  const bool held = held_vapour(ls, nitem, st.y.rows());
  for (int ph = 1; ph <= 3; ++ph) {
    const Int code = transform_code(st, ls, nitem, ph, fw, kw, held);
    // A phase no item holds takes the flow itself without a rebuild.
    if (code >= 0 && code != KDXR_RDR3X2.i(ph)) KDXR_RDREA3.i(2) = 0;
    KDXR_RDR3X2.i(ph) = std::max<Int>(code, 0);
  }
  // The input's word for the tiny-fraction flag, when given.
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), given = ls.intv.size() >= intv::TINY_FLAG ? ls.intv(intv::TINY_FLAG) : imiss;
  if (dms::not_marker(given, imiss)) KDXR_RDREA6.i(rdrea6::TINY) = given;
}

namespace {

// What item j sends to its first outlet (its product) in each phase: the results and the report
// read these, not the fractions.
void draws(State& st, const Lists& ls, Int j, const Phases& p) {
  // An item owns positions idx(j) .. idx(j + 1) - 1 of a draw list; the first is its product.
  auto first = [&](const IVec& idx, const RVec& f, Real flow, bool present) {
    if (!present || j + 1 > idx.size() || idx(j + 1) <= idx(j) || !el(f, idx(j))) return 0.0;
    return flow * f(idx(j));
  };
  const Real d1 = el(st.L1, j) ? first(ls.dp1, st.f1, st.L1(j), p.l1) : 0.0;
  const Real d2 = el(st.L2, j) ? first(ls.dp2, st.f2, st.L2(j), p.l2) : 0.0;
  const Real dv = el(st.V, j) ? first(ls.dpv, st.fv, st.V(j), p.v) : 0.0;
  if (el(st.u1, j)) st.u1(j) = d1;
  if (el(st.u2, j)) st.u2(j) = d2;
  if (el(st.u, j)) st.u(j) = d1 + d2;
  if (el(st.w, j)) st.w(j) = dv;
}

// The flow an item passes on to the next unit down (liquid) or up (vapour): its second draw
// position when that leads there. The results form the reflux and the boil-up from these.
void passed_on(State& st, const Lists& ls, Int nitem, Int nstg) {
  for (RVec* v : {&st.n1, &st.n2, &st.nl, &st.nv})
    for (Int j = 1; j <= std::min(nitem, v->size()); ++j) (*v)(j) = 0.0;
  // Flow times the fraction at item q's second position when that position leads to t.
  auto second = [](const IVec& idx, const IVec& dest, const RVec& f, Int q, Int t, Real flow) {
    if (q + 1 > idx.size() || idx(q + 1) - idx(q) < 2) return 0.0;
    const Int k = idx(q) + 1;
    if (k > dest.size() || dest(k) != t || !el(f, k)) return 0.0;
    return flow * f(k);
  };
  const Int top = KDXR_RDR3X6.i(1), reflux = KDXR_RDR3X6.i(2), bottom = KDXR_RDR3X6.i(3);
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  // The last stage passes its liquid on to a thermosyphon reboiler's item, after the pumparounds'.
  const Int reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)
                           ? TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1
                           : nstg + 1;
  for (Int j = 1; j <= nitem; ++j) {
    const Int q = j <= nstg && j <= st.carrier.size() && st.carrier(j) >= 1 ? st.carrier(j) : j;
    const Phases p = phases(ls, q);
    const Int t = q == top                                  ? reflux
                  : (j == nstg && (code == 3 || code == 6)) ? j - 1
                  : j == nstg                               ? reboiler
                                                            : j + 1;
    if (el(st.n1, q) && el(st.L1, q) && p.l1) st.n1(q) = second(ls.dp1, ls.dd1, st.f1, q, t, st.L1(q));
    if (el(st.n2, q) && el(st.L2, q) && p.l2) st.n2(q) = second(ls.dp2, ls.dd2, st.f2, q, t, st.L2(q));
    if (el(st.nl, q)) st.nl(q) = (el(st.n1, q) ? st.n1(q) : 0.0) + (el(st.n2, q) ? st.n2(q) : 0.0);
    const Int tv = q == bottom ? KDXR_RDR3X6.i(4) : j - 1;
    if (el(st.nv, j) && el(st.V, j)) st.nv(j) = second(ls.dpv, ls.ddv, st.fv, j, tv, st.V(j));
  }
}

}  // namespace

namespace {

// Step 1: the solved feed factors become the feeds' flows (their stages took the change while the
// solve unpacked its unknowns), and the D:F/B:F feed total moves by each feed's weight in the
// ratios' basis (already per kmol of the feed in that basis: no basis factor on top).
void applied_feed_factors(State& st, const Lists& ls) {
  if (!KDXR_RDREA8.on(rdrea8::FEED_VARY)) return;
  const Int nf = std::min({st.ffv.size(), st.fdtot.size(), ls.ffac.size()});
  const RVec w = UU_KDXC15.i(4) >= 1 && st.rwork ? RVec(st.rwork + (UU_KDXC15.i(4) - 1), nf) : RVec();
  // The balances' copy of the flows, where the block keeps one apart from the feeds' own.
  const bool copy = KDXR_RDWORK.i(rdwork::FEED_FB) != KDXR_RDWORK.i(rdwork::FEEDF) && st.feeds.fb.size() >= nf;
  for (Int f = 1; f <= nf; ++f) {
    if (ls.ffac(f) >= 0) continue;
    const Real phi = st.ffv(f);
    if (!KDXR_KDXRC8.on(8) && w.size() >= f) KDXR_KDXRC5.r(9) += (phi - 1.0) * w(f) * st.fdtot(f);
    st.fdtot(f) *= phi;
    if (copy) st.feeds.fb(f) *= phi;
    st.ffv(f) = 1.0;
  }
}

}  // namespace

namespace {

// Whether the solve met its tolerance (KDXR_RDREA7 word 3) with its last error measure (word 5).
bool solve_converged() { return KDXR_RDREA7.r(3) >= KDXR_RDREA7.r(5); }

// A start pass of a fresh column on the local models (inside-loop mode), other than an
// azeotropic start of a Newton algorithm: the next pass starts from what this one leaves.
bool start_on_local_models() {
  return UU_KDXRC1.i(uurc1::OUTER) <= 0 && KDXR_KDXRC8.on(kdxrc8::NEWCOL) && !KDXR_RDREA8.on(rdrea8::RIGOROUS) &&
         (UU_KDXRC2.i(uurc2::IALG) < 6 || UU_KDXRC2.i(uurc2::IINIT) != 4);
}

// Step 3.2: an outside iteration that failed on a top-temperature specification sends the
// distillate's vapour fraction to the side the specification lies on (above the top stage more
// vapour, below it less), so that the next solve starts on the right side of the condenser.
void top_spec_side(const State& st) {
  Real top = 0.0;
  if (solve_converged() || UU_KDXRC1.i(uurc1::OUTER) < 1 || !top_temperature(top) || !el(st.T, 1)) return;
  Real& rdv = KDXR_RDRMOL.r(1);
  rdv = top > st.T(1) ? std::max(rdv, 0.99) : std::min(rdv, 0.01);
}

// Step 4: on a start pass on the local models the pumparound returns whose temperature or
// temperature change the input gives take it again, converged or not.
void given_returns(State& st, Int nitem) {
  const Int np = TPSR_RDR3X1.i(rdr3x1::NPA), nd = TPSR_RD3X1.i(rd3x1::NSTGD);
  if (np < 1 || !start_on_local_models()) return;
  for (Int p = 1; p <= np && nd + p <= nitem; ++p) given_return(st, nd + p, true);
}

// Step 5.3: a bottom reboiler carried as its own item gives the bottom stage its vapour.
void reboiler_vapour(State& st, Int nstg) {
  if (!KDXR_RDLTRB.on(1)) return;
  const Int from = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  if (!col(st.y, from) || !col(st.y, nstg)) return;
  for (Int i = 1; i <= st.y.rows(); ++i) st.y(i, nstg) = st.y(i, from);
}

// Step 6.2: a two-phase pumparound return whose vapour fraction the input leaves open reports the
// one the solve gave it (an even split where the return carries nothing).
void return_vapour_fraction(State& st, Int j) {
  const Int nd = TPSR_RD3X1.i(rd3x1::NSTGD), p = j - nd, nrec = TPSR_RDR3X1.i(rdr3x1::PAREAL);
  if (p < 1 || nrec < 3 || given_int(st.intv, KDXR_RDINDX.i(37), p) < 2) return;
  if (dms::given(given_real(st.realv, KDXR_RDINDX.i(38), p))) return;
  const Int at = nrec * (p - 1) + 3;
  if (!el(st.pareal, at)) return;
  const Real L = el(st.L, j) ? st.L(j) : 0.0, V = el(st.V, j) ? st.V(j) : 0.0;
  st.pareal(at) = L + V > 0.0 ? V / (L + V) : 0.5;
}

// Step 8: an item whose solids have all but vanished (a total of 1e-30 or less) holds none.
void vanished_solids(State& st, Int nitem) {
  const Int ns = st.s.rows(), nw = KDXR_RDNSLD.i(words::NGROUPD);
  if (ns < 1 || nw < 1 || !st.sprof) return;
  for (Int j = 1; j <= std::min(nitem, st.s.cols()); ++j) {
    Real* amt = st.sprof + nw * (j - 1);
    if (amt[nw - 1] > 1.0e-30) continue;
    for (Int k = 0; k < nw; ++k) amt[k] = 0.0;
    for (Int k = 1; k <= ns; ++k) {
      st.s(k, j) = 0.0;
      if (st.sfrac) st.sfrac[ns * (j - 1) + k - 1] = 0.0;
    }
  }
}

}  // namespace

void post_solve(State& st, const Lists& ls, Int nitem, Int nstg) {
  applied_feed_factors(st, ls);
  const Int n = std::min({nitem, st.x1.cols(), st.x2.cols(), st.y.cols(), st.xt.cols()});
  top_spec_side(st);
  given_returns(st, n);
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 0 && el(st.V, 1)) st.V(1) = 0.0;
  const Int s = KDXR_RDR3X6.i(3);
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB))
    for (const RVec* v : {&st.L1, &st.L2, &st.L})
      if (el(*v, s)) (*v)(s) = 0.0;
  reboiler_vapour(st, nstg);
  for (Int j = 1; j <= n; ++j) {
    const Phases p = phases(ls, j);
    if (el(st.L, j) && el(st.L1, j) && el(st.L2, j)) {
      if (p.l1 || p.l2) {
        st.L1(j) = (el(st.sh1, j) ? st.sh1(j) : 1.0) * st.L(j);
        st.L2(j) = (el(st.sh2, j) ? st.sh2(j) : 0.0) * st.L(j);
      } else {
        st.L(j) = st.L1(j) = st.L2(j) = 0.0;
      }
    }
    return_vapour_fraction(st, j);
    draws(st, ls, j, p);
    component_flows(st, ls, j);
    // The total liquid's flows are its liquids' flows.
    if (col(st.lt, j) && col(st.l1, j) && col(st.l2, j))
      for (Int i = 1; i <= st.lt.rows(); ++i) st.lt(i, j) = st.l1(i, j) + st.l2(i, j);
  }
  passed_on(st, ls, nitem, nstg);
  vanished_solids(st, nitem);
}

}  // namespace kdx::rd3
