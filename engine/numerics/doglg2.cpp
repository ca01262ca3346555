// Dogleg trust-region step by reverse communication, sparse Jacobian (coordinate lists).
//
// mode 1  start of an iteration at x with residuals f: the first trial s within the radius
//         from the (bounded) Newton step p, counter := 1. The caller sets x := x + s (within
//         its bounds) and evaluates f there.
// mode 2  f holds the residuals at the trial: accept 0 keeps it (the radius may grow); accept 1
//         rejects it (no decrease of |f|^2, or f not finite): x goes back to the base and the
//         radius shrinks.
// mode 3  next trial from the base with the current radius, counter += 1.
// The step is left in s each time; a radius <= 0 at mode 1 is replaced by |p| (scaled).
// The region is a ball in the unknowns scaled by the Jacobian's column norms, so that its shape
// does not depend on the units of the unknowns (temperatures beside trace flows).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Doglg2State {
  std::vector<Real> xbase, fbase, newton, grad, cauchy, last, d;
  Real f0 = 0, pred = 0, slen = 0;
  // The caller's radius is a length in the unknowns themselves, translated at the base by
  // |D x| / |x|. The scaled radius is kept between iterations: a radius the caller hands back
  // unchanged means it, not its length in the new base's raw unknowns.
  Real to_scaled = 1.0, scaled = 0.0, handed = -1.0;
  bool newton_ok = false;
};
Doglg2State g_dog2;

Real norm(const std::vector<Real>& v) {
  Real t = 0;
  for (Real e : v) t += e * e;
  return std::sqrt(t);
}

Real scaled_norm(const std::vector<Real>& v) {
  Real t = 0;
  for (size_t i = 0; i < v.size(); ++i) t += (g_dog2.d[i] * v[i]) * (g_dog2.d[i] * v[i]);
  return std::sqrt(t);
}

// The dogleg path in the scaled unknowns, cut at the radius (a scaled length).
void trial(Int n, Int nnz, const Int* rows, const Int* cols, const Real* jv, Real radius, Real* x, Real* s) {
  auto& st = g_dog2;
  std::vector<Real> d(n, 0.0);
  const Real pn = st.newton_ok ? scaled_norm(st.newton) : HUGE_VAL, cn = scaled_norm(st.cauchy);
  if (pn <= radius) {
    d = st.newton;
  } else if (!st.newton_ok || cn >= radius || cn == 0.0) {
    if (cn > 0)
      for (Int i = 0; i < n; ++i) d[i] = radius * st.cauchy[i] / cn;
  } else {
    Real qa = 0, qb = 0;
    for (Int i = 0; i < n; ++i) {
      const Real e = st.d[i] * (st.newton[i] - st.cauchy[i]), c = st.d[i] * st.cauchy[i];
      qa += e * e;
      qb += 2 * c * e;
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
  st.slen = scaled_norm(d);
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
    // Scales: the Jacobian's column norms (an unknown that moves the residuals little may move
    // far), so that the region does not depend on the units of the unknowns.
    st.d.assign(n, 0.0);
    for (Int k = 0; k < nnz; ++k)
      if (rows[k] >= 1 && rows[k] <= n && cols[k] >= 1 && cols[k] <= n) st.d[cols[k] - 1] += jv[k] * jv[k];
    Real dmax = 0.0;
    for (Real& v : st.d) dmax = std::max(dmax, v = std::sqrt(v));
    for (Real& v : st.d) v = v > 1e-12 * dmax ? v : (dmax > 0 ? 1e-12 * dmax : 1.0);
    st.grad.assign(n, 0.0);
    for (Int k = 0; k < nnz; ++k) {
      if (rows[k] < 1 || rows[k] > n || cols[k] < 1 || cols[k] > n) continue;
      st.grad[cols[k] - 1] += jv[k] * st.fbase[rows[k] - 1];
    }
    // Steepest descent in the scaled unknowns: direction D^-2 g, minimised along it.
    std::vector<Real> sd(n), jg(n, 0.0);
    for (Int i = 0; i < n; ++i) sd[i] = st.grad[i] / (st.d[i] * st.d[i]);
    for (Int k = 0; k < nnz; ++k) {
      if (rows[k] < 1 || rows[k] > n || cols[k] < 1 || cols[k] > n) continue;
      jg[rows[k] - 1] += jv[k] * sd[cols[k] - 1];
    }
    Real gsd = 0.0;
    for (Int i = 0; i < n; ++i) gsd += st.grad[i] * sd[i];
    const Real jg2 = norm(jg) * norm(jg);
    const Real alpha = jg2 > 0 ? gsd / jg2 : 0.0;
    st.cauchy.assign(n, 0.0);
    for (Int i = 0; i < n; ++i) st.cauchy[i] = -alpha * sd[i];
    const Real xn = norm(st.xbase), dxn = scaled_norm(st.xbase);
    st.to_scaled = xn > 0 && dxn > 0 ? dxn / xn : 1.0;
    if (!(*radius > 0.0) || !std::isfinite(*radius))
      st.scaled = st.newton_ok ? scaled_norm(st.newton) : scaled_norm(st.cauchy);
    else if (*radius != st.handed)
      st.scaled = *radius * st.to_scaled;
    *counter = 1;
    *radius = st.handed = st.scaled / st.to_scaled;
    trial(n, nnz, rows, cols, jv, st.scaled, x, s);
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
      if (rho < 0.25) st.scaled = 0.5 * st.slen;
      else if (rho > 0.75 && st.slen >= 0.99 * st.scaled) st.scaled *= 2.0;
      *accept = 0;
    } else {
      st.scaled = 0.25 * st.slen;
      for (Int i = 0; i < n; ++i) x[i] = st.xbase[i];
      *accept = 1;
    }
    *radius = st.handed = st.scaled / st.to_scaled;
    return;
  }
  if (*mode == 3) {
    *counter += 1;
    if (*radius != st.handed) st.scaled = *radius * st.to_scaled;
    trial(n, nnz, rows, cols, jv, st.scaled, x, s);
  }
}
