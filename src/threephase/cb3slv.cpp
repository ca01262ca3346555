// CB3SLV and the component material-balance system: one component's flows in the phases of every
// item from its balances and phase relations, the phase flows, K-values, efficiencies and
// connection fractions held fixed; the start of the three-phase Newton column.
//
// In:     the system's arrays (CmbSystem: presence, phase flows, component flows, feeds, K-values,
//         efficiencies, row flags, inflow indexes, component classes, vapour feeds); compositions.
// Out:    component flows and compositions of every item; KDXR_KDXCMP words 1-4 per component.
// Status: UU_KDXRC1 word 7 = kCmbalFailed when a component's system is not square (reported to the history
//         file); otherwise left as found. A component whose solve ends short of the tolerance
//         keeps its last point and is reported as a warning: the start goes on, the full Newton
//         solve decides.
// Kept:   none (the per-component scratch is the call's own).
//
// One row form a liquid-liquid row: with the liquid-liquid flag the distribution K (KLL x1 = x2);
// otherwise, without vapour on the item and both vapour-liquid flags, K1 x1 = K2 x2. The row's
// count, pattern, residual and Jacobian all follow that one choice. The efficiency terms carry
// the draw fractions in the Jacobian as in the residual (the exact derivative).
#include "src/threephase/cmbsys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

constexpr Real kFloor = 1.0e-33;

// The rows of one item for the current component, in their order.
struct ItemRows {
  bool balance = false, vl1 = false, vl2 = false, ll = false, ll_dist = false;
};

ItemRows rows_of(const CmbSystem& s, Int m) {
  ItemRows r;
  const bool h1 = s.has1(m), h2 = s.has2(m), hv = s.hasv(m);
  if (!h1 && !h2 && !hv) return r;
  r.balance = true;
  r.vl1 = CmbSystem::on(s.f1, m) && h1 && hv;
  r.vl2 = CmbSystem::on(s.f2, m) && h2 && hv;
  const bool novap = !hv;
  const bool both_vl = CmbSystem::on(s.f1, m) && CmbSystem::on(s.f2, m);
  if (h1 && h2) {
    r.ll_dist = CmbSystem::on(s.fll, m);
    r.ll = r.ll_dist || (both_vl && novap);
  }
  return r;
}

Real clampK(Real k) { return std::min(10.0, std::max(0.1, k)); }

// Walks the entries of every row in pattern order: each call of `put(column, value)` is one
// structural nonzero; the value is the Jacobian entry. One walk for the count, the pattern and the
// Jacobian, so they cannot disagree.
template <class Put>
void walk_entries(const CmbSystem& s, Put put, Int* nrows = nullptr) {
  Int row = 0;
  for (Int m = 1; m <= s.nit; ++m) {
    const ItemRows r = rows_of(s, m);
    if (!r.balance) continue;
    ++row;
    if (s.has1(m)) put(row, s.col1(m), -1.0);
    if (s.has2(m)) put(row, s.col2(m), -1.0);
    if (s.hasv(m)) put(row, s.colv(m), -1.0);
    const auto inflows = [&](const IVec& ip, const IVec& is, const IVec& ie, const RVec& fr, int ph) {
      if (m + 1 > ip.size()) return;
      for (Int t = ip(m); t < ip(m + 1); ++t) {
        const Int src = is(t);
        const bool has = ph == 1 ? s.has1(src) : ph == 2 ? s.has2(src) : s.hasv(src);
        if (!has) continue;
        put(row, ph == 1 ? s.col1(src) : ph == 2 ? s.col2(src) : s.colv(src), fr(ie(t)));
      }
    };
    if (s.in1) inflows(s.ip1, s.is1, s.ie1, s.fr1, 1);
    if (s.in2) inflows(s.ip2, s.is2, s.ie2, s.fr2, 2);
    if (s.inv) inflows(s.ipv, s.isv, s.iev, s.frv, 3);
    const Int c = s.comp;
    const bool effm = CmbSystem::on(s.eff, m);
    const auto vl = [&](bool second) {
      ++row;
      const Real K = clampK(second ? s.K2(c, m) : s.K1(c, m));
      const Real E = effm ? (second ? s.E2(c, m) : s.E1(c, m)) : 1.0;
      const Real Lf = std::max(second ? s.L2(m) : s.L1(m), kFloor);
      put(row, second ? s.col2(m) : s.col1(m), K * E / Lf);
      put(row, s.colv(m), -1.0 / std::max(s.V(m), kFloor));
      if (!effm || m + 1 > s.ipv.size()) return;
      const Real u = s.U.size() >= m ? s.U(m) : 0.0;
      for (Int t = s.ipv(m); t < s.ipv(m + 1); ++t)
        if (s.hasv(s.isv(t))) put(row, s.colv(s.isv(t)), u > 0.0 ? (1.0 - E) * s.frv(s.iev(t)) / u : 0.0);
    };
    if (r.vl1) vl(false);
    if (r.vl2) vl(true);
    if (r.ll) {
      ++row;
      const Real a = std::max(s.L1(m), kFloor), b = std::max(s.L2(m), kFloor);
      put(row, s.col1(m), (r.ll_dist ? s.KLL(c, m) : s.K1(c, m)) / a);
      put(row, s.col2(m), -(r.ll_dist ? 1.0 : s.K2(c, m)) / b);
    }
  }
  if (nrows) *nrows = row;
}

// Which phases the current component takes part in.
void membership(CmbSystem& s) {
  const Int k = s.cls.size() >= s.comp ? s.cls(s.comp) : 0;
  s.in1 = k < 1;
  s.inv = k >= 0;
  s.in2 = s.in1 && (!s.fw || s.comp == s.kw);
  KDXR_KDXCMP.i(kdxcmp::IN1) = s.in1, KDXR_KDXCMP.i(kdxcmp::IN2) = s.in2, KDXR_KDXCMP.i(kdxcmp::INV) = s.inv;
}

// Step 2: the vapour entering each item (efficiency form) and the component flows of the phases
// from the compositions.
void prepare_items(CmbSystem& s, RMat x1, RMat x2, RMat y, IVec noin) {
  for (Int m = 1; m <= s.nit; ++m) {
    if (s.eff.size() >= m) s.eff(m) = 0;
    if (s.U.size() >= m) s.U(m) = 0.0;
    if (s.effon && m <= s.nstg && (CmbSystem::on(s.f1, m) || CmbSystem::on(s.f2, m))) {
      Real u = 0.0;
      bool any = false;
      if (!CmbSystem::on(noin, m))
        for (Int f = 1; f <= s.nfeed; ++f)
          if (s.fitem(f) == m && s.fflow(f) > 0.0) u += s.fvf(f) * s.fflow(f), any = true;
      if (m + 1 <= s.ipv.size())
        for (Int t = s.ipv(m); t < s.ipv(m + 1); ++t)
          if (CmbSystem::on(s.pv, s.isv(t))) u += s.frv(s.iev(t)) * s.V(s.isv(t)), any = true;
      if (any && s.eff.size() >= m) s.eff(m) = 1;
      if (s.U.size() >= m) s.U(m) = u;
    }
    const bool vap = CmbSystem::on(s.pv, m) && (m != 1 || s.s1v != 0);
    if (CmbSystem::on(s.pl1, m)) s.L1(m) = std::max(s.L1(m), kFloor);
    if (CmbSystem::on(s.pl2, m)) s.L2(m) = std::max(s.L2(m), kFloor);
    if (vap) s.V(m) = std::max(s.V(m), kFloor);
    for (Int c = 1; c <= s.nc; ++c) {
      s.l1(c, m) = CmbSystem::on(s.pl1, m) ? x1(c, m) * s.L1(m) : 0.0;
      s.l2(c, m) = CmbSystem::on(s.pl2, m) ? x2(c, m) * s.L2(m) : 0.0;
      s.v(c, m) = vap ? y(c, m) * s.V(m) : 0.0;
    }
  }
}

// Step 4: compositions from the solved flows, flows renormalised to the phase flows.
void normalise(CmbSystem& s, RMat lt, RMat x1, RMat x2, RMat xt, RMat y, RVec beta1, RVec beta2) {
  const auto phase = [&](Int m, RMat fl, RMat x, Real total) {
    Real sum = 0.0;
    for (Int c = 1; c <= s.nc; ++c) sum += fl(c, m);
    for (Int c = 1; c <= s.nc; ++c) {
      if (sum > 0.0) x(c, m) = fl(c, m) / sum;
      fl(c, m) = total * x(c, m);
    }
  };
  for (Int m = 1; m <= s.nit; ++m) {
    const bool a = CmbSystem::on(s.pl1, m), b = CmbSystem::on(s.pl2, m);
    if (a) phase(m, s.l1, x1, s.L1(m));
    if (b) phase(m, s.l2, x2, s.L2(m));
    if (a || b)
      for (Int c = 1; c <= s.nc; ++c) {
        lt(c, m) = s.l1(c, m) + s.l2(c, m);
        xt(c, m) = beta1(m) * x1(c, m) + beta2(m) * x2(c, m);
        if (a != b) x1(c, m) = x2(c, m) = xt(c, m);
      }
    if (CmbSystem::on(s.pv, m) && (m != 1 || s.s1v != 0)) phase(m, s.v, y, s.V(m));
  }
}

// Step 3, one component: dimensions, pattern, unknowns, the solver's loop.
// Returns false when the system is not square.
bool solve_component(CmbSystem& s, Int c, Real tol, Real& err, bool& converged) {
  s.comp = c;
  KDXR_KDXCMP.i(kdxcmp::COMP) = c;
  KDXR_RDREA3.i(2) = 0;
  Int nvar = 0, neqn = 0, nnz = 0;
  CB3DIM(s, nvar, neqn, nnz);
  if (nvar != neqn) {
    history("");
    history("  MATERIAL BALANCE (CB3SLV) :  SYSTEM NOT SQUARE.");
    history("  NUMBER OF VARIABLES = " + fmt::I(nvar, 7) + "  NUMBER OF EQUATIONS = " + fmt::I(neqn, 7));
    return false;
  }
  converged = true, err = 0.0;
  if (nvar == 0) return true;
  const size_t n = size_t(nvar), z = size_t(nnz);
  std::vector<Int> rows(z), cols(z), order(n);
  std::vector<Real> x(n), hi(n), lo(n), step(n), x0(n), f(n), jac(z), w(2 * n);
  for (size_t k = 0; k < n; ++k) order[k] = Int(k + 1);
  order.back() = -order.back();
  const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
  CB3SPR(s, IVec(rows.data(), nnz), IVec(cols.data(), nnz));
  CB3VTX(s, rv(x), rv(hi), rv(lo), rv(step));
  x0 = x;
  // The system is linear in the component's flows: a few full steps at most.
  Int zero = 0, one = 1, five = 5, maxit = 10, i41 = 0, reuse = 0, sparse = 1, mode = 2, iter = 0;
  Int ph[8] = {};
  Real rph[3] = {}, zr = 0.0, big = 1.0e10, radius = 0.1;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), unit = DMS_GLOBAL.i(dmsw::HISTORY);
  Int r = 1;
  for (;;) {
    ZMTH_NSOLVE(&nvar, &nnz, &zero, &zero, &zero, x.data(), hi.data(), lo.data(), step.data(), x0.data(), f.data(),
                rows.data(), cols.data(), jac.data(), order.data(), &ph[0], &ph[1], &ph[2], &ph[3], &ph[4], &rph[0],
                &rph[1], &rph[2], w.data(), w.data() + nvar, w.data() + nvar, w.data(), w.data(), &tol, &big, &tol,
                &radius, &err, &zr, &DMS_RGLOB.r(dmsw::RMISS), &zero, &maxit, &five, &five, &iter, &i41, &mode, &zero,
                &reuse, &one, &zero, &zero, &sparse, &zero, &zero, &one, &imiss, &unit, &imiss, &r);
    if (r <= 0) break;
    CB3XTV(s, rv(x));
    if (r >= 6)
      CB3JAC(s, rv(jac));
    else
      CB3RES(s, rv(f));
  }
  // The component keeps the point the services last took in.
  converged = r >= -1 && err <= tol;
  return true;
}

}  // namespace

void CB3DIM(CmbSystem& s, Int& nvar, Int& neqn, Int& nnz) {
  membership(s);
  s.first.assign(size_t(s.nit + 2), 0);
  s.first[1] = 1;
  for (Int m = 1; m <= s.nit; ++m)
    s.first[size_t(m + 1)] = s.first[size_t(m)] + (s.has1(m) ? 1 : 0) + (s.has2(m) ? 1 : 0) + (s.hasv(m) ? 1 : 0);
  nvar = s.first[size_t(s.nit + 1)] - 1;
  nnz = 0;
  walk_entries(
      s, [&](Int, Int, Real) { ++nnz; }, &neqn);
}

void CB3VTX(const CmbSystem& s, RVec x, RVec upper, RVec lower, RVec step) {
  Int k = 0;
  const auto put = [&](Real v, Real ub) { ++k, x(k) = v, upper(k) = ub, lower(k) = 0.0, step(k) = s.rmiss; };
  for (Int m = 1; m <= s.nit; ++m) {
    if (s.has1(m)) put(s.l1(s.comp, m), 1000.0 * s.L(m));
    if (s.has2(m)) put(s.l2(s.comp, m), 1000.0 * s.L(m));
    if (s.hasv(m)) put(s.v(s.comp, m), 1000.0 * s.V(m));
  }
}

void CB3SPR(const CmbSystem& s, IVec irow, IVec jcol) {
  Int k = 0;
  walk_entries(s, [&](Int row, Int col, Real) { ++k, irow(k) = row, jcol(k) = col; });
}

void CB3XTV(CmbSystem& s, RVec x) {
  const Int c = s.comp;
  Int k = 0;
  for (Int m = 1; m <= s.nit; ++m) {
    if (s.has1(m)) s.l1(c, m) = x(++k);
    if (s.has2(m)) s.l2(c, m) = x(++k);
    if (s.hasv(m)) s.v(c, m) = x(++k);
  }
  if (!s.effon) return;
  for (Int m = 1; m <= s.S.size(); ++m) {
    s.S(m) = 0.0;
    if (!CmbSystem::on(s.eff, m)) continue;
    for (Int f = 1; f <= s.nfeed; ++f)
      if (s.fitem(f) == m && s.fflow(f) > 0.0) s.S(m) += s.fy(c, f) * s.fvf(f) * s.fflow(f);
    if (m + 1 <= s.ipv.size())
      for (Int t = s.ipv(m); t < s.ipv(m + 1); ++t)
        if (CmbSystem::on(s.pv, s.isv(t))) s.S(m) += s.frv(s.iev(t)) * s.v(c, s.isv(t));
  }
}

void CB3RES(const CmbSystem& s, RVec f) {
  const Int c = s.comp;
  Int row = 0;
  for (Int m = 1; m <= s.nit; ++m) {
    const ItemRows r = rows_of(s, m);
    if (!r.balance) continue;
    Real b = s.feed.cols() >= m ? s.feed(c, m) : 0.0;
    if (s.has1(m)) b -= s.l1(c, m);
    if (s.has2(m)) b -= s.l2(c, m);
    if (s.hasv(m)) b -= s.v(c, m);
    const auto inflows = [&](const IVec& ip, const IVec& is, const IVec& ie, const RVec& fr, int ph) {
      if (m + 1 > ip.size()) return;
      for (Int t = ip(m); t < ip(m + 1); ++t) {
        const Int src = is(t);
        if (ph == 1 && s.has1(src)) b += fr(ie(t)) * s.l1(c, src);
        if (ph == 2 && s.has2(src)) b += fr(ie(t)) * s.l2(c, src);
        if (ph == 3 && s.hasv(src)) b += fr(ie(t)) * s.v(c, src);
      }
    };
    if (s.in1) inflows(s.ip1, s.is1, s.ie1, s.fr1, 1);
    if (s.in2) inflows(s.ip2, s.is2, s.ie2, s.fr2, 2);
    if (s.inv) inflows(s.ipv, s.isv, s.iev, s.frv, 3);
    f(++row) = b;
    const Real x1 = s.l1(c, m) / std::max(s.L1(m), kFloor), x2 = s.l2(c, m) / std::max(s.L2(m), kFloor);
    const Real y = s.v(c, m) / std::max(s.V(m), kFloor);
    const bool effm = CmbSystem::on(s.eff, m);
    const Real u = s.U.size() >= m ? s.U(m) : 0.0;
    const auto vl = [&](Real K, Real E, Real x) {
      Real r = clampK(K) * x * (effm ? E : 1.0) - y;
      if (effm && u > 0.0 && s.S.size() >= m) r += (1.0 - E) * s.S(m) / u;
      return r;
    };
    if (r.vl1) f(++row) = vl(s.K1(c, m), s.E1(c, m), x1);
    if (r.vl2) f(++row) = vl(s.K2(c, m), s.E2(c, m), x2);
    if (r.ll) f(++row) = r.ll_dist ? s.KLL(c, m) * x1 - x2 : s.K1(c, m) * x1 - s.K2(c, m) * x2;
  }
}

void CB3JAC(const CmbSystem& s, RVec jac) {
  Int k = 0;
  walk_entries(s, [&](Int, Int, Real v) { jac(++k) = v; });
}

void CB3WRT(Int print, Int printed, Int iter, Real value) {
  if (print < 5) return;
  if (iter == 1) terminal({"", "     *** COMPONENT BALANCE ***", ""});
  if (iter > printed) terminal({"          *** ITERATION ***" + fmt::I(iter, 5) + fmt::E(value, 13, 5)});
}

void CB3SET(CmbSystem& s, CmbRequest& r, Int code, Int& status) {
  status = 0;
  switch (code) {
    case 0: CB3DIM(s, r.nvar, r.neqn, r.nnz); return;
    case 1: CB3VTX(s, r.x, r.upper, r.lower, r.step); return;
    case 2: CB3SPR(s, r.irow, r.jcol); return;
    case 3: CB3XTV(s, r.x); return;
    case 4: CB3RES(s, r.f); return;
    case 5: CB3JAC(s, r.jac); return;
    case 6: CB3WRT(r.print, r.printed, r.iter, r.value); return;
    default: return;
  }
}

void sub_solve_options(bool word7) {
  ZMTH_SPOPT1.r(1) = ZMTH_SPOPT1.r(2) = 1.0e-4;
  ZMTH_SPOPT1.r(3) = UU_KDXRC7.r(49);
  for (int w : {1, 3}) ZMTH_SPOPT2.i(w) = 2;
  for (int w : {2, 4, 5, 6, 9}) ZMTH_SPOPT2.i(w) = 1;
  ZMTH_SPOPT2.i(7) = word7 ? 1 : 0;
  ZMTH_SPOPT2.i(10) = 0;
  ZMTH_SPOPT2.i(11) = KDXR_RDREA3.i(4);
}

void CB3SLV(CmbSystem& s, RMat lt, RMat x1, RMat x2, RMat xt, RMat y, RVec beta1, RVec beta2, IVec noin) {
  // Step 1: the solver's options.
  sub_solve_options(false);
  // U and S are the call's own, one entry an item.
  std::vector<Real> u(size_t(std::max<Int>(s.nit, 0)), 0.0), sv(u.size(), 0.0);
  if (s.effon) s.U = RVec(u.data(), s.nit), s.S = RVec(sv.data(), s.nit);
  prepare_items(s, x1, x2, y, noin);
  const Real tol = UU_KDXRC7.r(2) > 0.0 ? UU_KDXRC7.r(2) : 1.0e-8;
  for (Int c = 1; c <= s.nc; ++c) {
    if (s.cls.size() >= c && s.cls(c) != 0) continue;
    Real err = 0.0;
    bool converged = true;
    if (!solve_component(s, c, tol, err, converged)) {
      UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
      return;
    }
    if (!converged)
      message(name8("CB3SLV"), 3, 1, block_level(),
              {"      THE COMPONENT BALANCES OF COMPONENT" + fmt::I(c, 4) + " DID NOT CONVERGE",
               "      (ERROR =" + fmt::E(err, 11, 4) + "); THE START GOES ON FROM THE LAST POINT."});
  }
  normalise(s, lt, x1, x2, xt, y, beta1, beta2);
  for (int w : {1, 2, 6}) KDXR_RDREA3.i(w) = 0;
  if (s.effon) s.U = RVec(), s.S = RVec();
}

}  // namespace kdx
