// The column state around a Newton solve of the three-phase system (values.h): before it, every
// item's flows and fractions made to agree with its phases (floors, unit sums, liquid shares,
// component flows, the flow scale); after it, the floors taken back and the flows made to agree
// with the solved totals again.
// In:     State (from the records), the items' presence flags and the component phase classes;
//         KDXR_KDXRC5 4, 6, 7; KDXR_KDXRC8 4; KDXR_RDLMNT 1; KDXR_RDR3X6 3; KDXR_RDREA6 3.
// Out:    the state; DU_RDREA4 words 3 (flow scale) and 10 (vapour floor of item 1).
// Status: none. Kept: none.
#include <algorithm>
#include <cmath>

#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"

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

bool bottom_fixed(Int j) { return KDXR_KDXRC8.on(4) && j == KDXR_RDR3X6.i(3); }

// Step 2 of the conditioning for item j.
void item(State& st, const Lists& ls, Int j, Int nstg) {
  const Int nc = st.x1.rows();
  const Phases p = phases(ls, j);
  Real fl = kFarFloor, fv = kFarFloor;
  if (j <= nstg) {
    fl = KDXR_KDXRC5.r(6), fv = KDXR_KDXRC5.r(7);
    if (j == 1 && KDXR_RDREA6.i(3) != 1) fv = DU_RDREA4.r(10);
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
  V = p.v && !(j == 1 && KDXR_RDREA6.i(3) == 0) ? std::max(V, fv) : 0.0;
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

}  // namespace

void condition(State& st, const Lists& ls, Int nitem, Int nstg, RVec feedtot) {
  DU_RDREA4.r(10) = std::max(std::min(1.0e-6 * KDXR_KDXRC5.r(4), KDXR_KDXRC5.r(7)), 1.0e-13);
  const Int n = std::min({nitem, st.x1.cols(), st.x2.cols(), st.y.cols(), st.xt.cols()});
  for (Int j = 1; j <= n; ++j) item(st, ls, j, nstg);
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
  const Int code = UU_KDXC17.i(11);
  for (Int j = 1; j <= nitem; ++j) {
    const Int q = j <= nstg && j <= st.carrier.size() && st.carrier(j) >= 1 ? st.carrier(j) : j;
    const Phases p = phases(ls, q);
    const Int t = q == top ? reflux : (j == nstg && (code == 3 || code == 6)) ? j - 1 : j + 1;
    if (el(st.n1, q) && el(st.L1, q) && p.l1) st.n1(q) = second(ls.dp1, ls.dd1, st.f1, q, t, st.L1(q));
    if (el(st.n2, q) && el(st.L2, q) && p.l2) st.n2(q) = second(ls.dp2, ls.dd2, st.f2, q, t, st.L2(q));
    if (el(st.nl, q)) st.nl(q) = (el(st.n1, q) ? st.n1(q) : 0.0) + (el(st.n2, q) ? st.n2(q) : 0.0);
    const Int tv = q == bottom ? KDXR_RDR3X6.i(4) : j - 1;
    if (el(st.nv, j) && el(st.V, j)) st.nv(j) = second(ls.dpv, ls.ddv, st.fv, j, tv, st.V(j));
  }
}

}  // namespace

void post_solve(State& st, const Lists& ls, Int nitem, Int nstg) {
  const Int n = std::min({nitem, st.x1.cols(), st.x2.cols(), st.y.cols(), st.xt.cols()});
  if (KDXR_RDREA6.i(3) == 0 && el(st.V, 1)) st.V(1) = 0.0;
  const Int s = KDXR_RDR3X6.i(3);
  if (KDXR_KDXRC8.on(4))
    for (const RVec* v : {&st.L1, &st.L2, &st.L})
      if (el(*v, s)) (*v)(s) = 0.0;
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
    draws(st, ls, j, p);
    component_flows(st, ls, j);
    // The total liquid's flows are its liquids' flows.
    if (col(st.lt, j) && col(st.l1, j) && col(st.l2, j))
      for (Int i = 1; i <= st.lt.rows(); ++i) st.lt(i, j) = st.l1(i, j) + st.l2(i, j);
  }
  passed_on(st, ls, nitem, nstg);
}

}  // namespace kdx::rd3
