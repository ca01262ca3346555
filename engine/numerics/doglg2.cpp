// Dogleg trust-region step by reverse communication, sparse Jacobian (coordinate lists).
//
// mode 1  start of an iteration at x with residuals f: the first trial s within the radius
//         from the (bounded) Newton step p, counter := 1. The caller sets x := x + s (within
//         its bounds) and evaluates f there.
// mode 2  f holds the residuals at the trial: accept 0 keeps it (the radius may grow); accept 1
//         rejects it (no decrease of |f|^2, or f not finite): x goes back to the base and the
//         radius shrinks.
// mode 3  next trial from the base with the current radius, counter += 1.
// The step is left in s each time; a radius <= 0 at mode 1 is replaced by |p|.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Doglg2State {
  std::vector<Real> xbase, fbase, newton, grad, cauchy, last;
  Real f0 = 0, pred = 0, slen = 0;
  bool newton_ok = false;
};
Doglg2State g_dog2;

Real norm(const std::vector<Real>& v) {
  Real t = 0;
  for (Real e : v) t += e * e;
  return std::sqrt(t);
}

void trial(Int n, Int nnz, const Int* rows, const Int* cols, const Real* jv, Real radius, Real* x, Real* s) {
  auto& st = g_dog2;
  std::vector<Real> d(n, 0.0);
  const Real pn = st.newton_ok ? norm(st.newton) : HUGE_VAL, cn = norm(st.cauchy), gn = norm(st.grad);
  if (pn <= radius) {
    d = st.newton;
  } else if (!st.newton_ok || cn >= radius || cn == 0.0) {
    if (gn > 0)
      for (Int i = 0; i < n; ++i) d[i] = -radius * st.grad[i] / gn;
  } else {
    Real qa = 0, qb = 0;
    for (Int i = 0; i < n; ++i) {
      const Real e = st.newton[i] - st.cauchy[i];
      qa += e * e;
      qb += 2 * st.cauchy[i] * e;
    }
    const Real qc = cn * cn - radius * radius;
    const Real t = std::clamp(qa > 0 ? (-qb + std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc))) / (2 * qa) : 0.0, 0.0, 1.0);
    for (Int i = 0; i < n; ++i) d[i] = st.cauchy[i] + t * (st.newton[i] - st.cauchy[i]);
  }
  std::vector<Real> r(st.fbase);
  for (Int k = 0; k < nnz; ++k) r[rows[k] - 1] += jv[k] * d[cols[k] - 1];
  Real f1 = 0;
  for (Real v : r) f1 += v * v;
  st.pred = st.f0 - f1;
  st.slen = norm(d);
  for (Int i = 0; i < n; ++i) {
    s[i] = d[i];
    x[i] = st.xbase[i];
  }
}

}  // namespace

namespace kdx::numerics {
void reset_doglg2() { g_dog2 = Doglg2State{}; }
}  // namespace kdx::numerics

extern "C" void ZMTH_DOGLG2(const Int* np, const Int* nnzp, Real* x, const Real* p, Real* s, const Real* f,
                            const Int* rows, const Int* cols, const Real* jv, Real* /*work*/, Real* radius,
                            Int* counter, const Int* mode, Int* accept) {
  const Int n = *np, nnz = *nnzp;
  auto& st = g_dog2;
  *accept = 0;
  if (n <= 0) return;
  if (*mode == 1) {
    st.xbase.assign(x, x + n);
    st.fbase.assign(f, f + n);
    st.newton.assign(p, p + n);
    st.newton_ok = std::all_of(st.newton.begin(), st.newton.end(), [](Real v) { return std::isfinite(v); });
    st.f0 = 0;
    for (Real v : st.fbase) st.f0 += v * v;
    st.grad.assign(n, 0.0);
    for (Int k = 0; k < nnz; ++k) {
      if (rows[k] < 1 || rows[k] > n || cols[k] < 1 || cols[k] > n) continue;
      st.grad[cols[k] - 1] += jv[k] * st.fbase[rows[k] - 1];
    }
    std::vector<Real> jg(n, 0.0);
    for (Int k = 0; k < nnz; ++k) {
      if (rows[k] < 1 || rows[k] > n || cols[k] < 1 || cols[k] > n) continue;
      jg[rows[k] - 1] += jv[k] * st.grad[cols[k] - 1];
    }
    const Real g2 = norm(st.grad) * norm(st.grad), jg2 = norm(jg) * norm(jg);
    const Real alpha = jg2 > 0 ? g2 / jg2 : 0.0;
    st.cauchy.assign(n, 0.0);
    for (Int i = 0; i < n; ++i) st.cauchy[i] = -alpha * st.grad[i];
    if (!(*radius > 0.0) || !std::isfinite(*radius)) *radius = st.newton_ok ? norm(st.newton) : norm(st.cauchy);
    *counter = 1;
    trial(n, nnz, rows, cols, jv, *radius, x, s);
    return;
  }
  if (st.xbase.size() != static_cast<size_t>(n)) {
    *accept = 1;
    return;
  }
  if (*mode == 2) {
    Real f1 = 0;
    for (Int i = 0; i < n; ++i) f1 += f[i] * f[i];
    const Real actual = st.f0 - f1;
    if (std::isfinite(f1) && st.pred > 0 && actual >= 1e-4 * st.pred) {
      const Real rho = actual / st.pred;
      if (rho < 0.25) *radius = 0.5 * st.slen;
      else if (rho > 0.75 && st.slen >= 0.99 * *radius) *radius *= 2.0;
      *accept = 0;
    } else {
      *radius = 0.25 * st.slen;
      for (Int i = 0; i < n; ++i) x[i] = st.xbase[i];
      *accept = 1;
    }
    return;
  }
  if (*mode == 3) {
    *counter += 1;
    trial(n, nnz, rows, cols, jv, *radius, x, s);
  }
}
