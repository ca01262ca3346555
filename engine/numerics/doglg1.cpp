// Dogleg trust-region step by reverse communication, dense Jacobian.
//
// mode 1  start of an iteration: remember the base point x and residual r, return the first
//         trial s (counter := 1). The caller moves x by s and evaluates r there.
// mode 2  r now holds the residual at the trial. answer 0: the trial stands (the radius may
//         grow); answer 1: rejected, x is put back to the base and the radius shrinks.
// mode 3  next trial from the base with the current radius (counter += 1).
// A radius <= 0 on mode 1 is replaced by the length of the Newton step.
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Doglg1State {
  std::vector<Real> xbase, rbase, grad, cauchy, newton, js;
  Real f0 = 0.0;       // |r|^2 at the base
  Real pred = 0.0;     // predicted decrease of |r|^2 for the last trial
  Real slen = 0.0;     // length of the last trial
  bool newton_ok = false;
  void reset() { *this = Doglg1State{}; }
};
Doglg1State g_state;

Real norm(const std::vector<Real>& v) {
  Real s = 0.0;
  for (Real e : v) s += e * e;
  return std::sqrt(s);
}

// Combination of the Cauchy point and the Newton step that reaches the radius.
void dogleg(Int n, Real radius, std::vector<Real>& s) {
  auto& st = g_state;
  s.assign(n, 0.0);
  if (st.newton_ok && norm(st.newton) <= radius) {
    s = st.newton;
    return;
  }
  const Real gn = norm(st.grad);
  if (gn == 0.0) return;
  const Real cn = norm(st.cauchy);
  if (!st.newton_ok || cn >= radius) {
    for (Int i = 0; i < n; ++i) s[i] = -radius * st.grad[i] / gn;
    return;
  }
  // |c + t (p - c)| = radius, 0 <= t <= 1.
  Real a = 0.0, b = 0.0, c = cn * cn - radius * radius;
  for (Int i = 0; i < n; ++i) {
    const Real d = st.newton[i] - st.cauchy[i];
    a += d * d;
    b += 2.0 * st.cauchy[i] * d;
  }
  Real t = a > 0.0 ? (-b + std::sqrt(std::max(0.0, b * b - 4.0 * a * c))) / (2.0 * a) : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  for (Int i = 0; i < n; ++i) s[i] = st.cauchy[i] + t * (st.newton[i] - st.cauchy[i]);
}

// Predicted decrease of |r|^2 for the step s under the linear model.
Real predicted(Int n, const Real* jac, const std::vector<Real>& s) {
  auto& st = g_state;
  Real f1 = 0.0;
  for (Int i = 0; i < n; ++i) {
    Real v = st.rbase[i];
    for (Int j = 0; j < n; ++j) v += jac[i + j * n] * s[j];
    f1 += v * v;
  }
  return st.f0 - f1;
}

void trial(Int n, const Real* jac, Real* x, Real* s, Real radius) {
  auto& st = g_state;
  std::vector<Real> v;
  dogleg(n, radius, v);
  for (Int i = 0; i < n; ++i) {
    s[i] = v[i];
    x[i] = st.xbase[i];
  }
  st.pred = predicted(n, jac, v);
  st.slen = norm(v);
}

}  // namespace

namespace kdx::numerics {
void reset_doglg1() { g_state.reset(); }
}  // namespace kdx::numerics

extern "C" void ZMTH_DOGLG1(const Int* np, const Int* /*nn*/, Real* x, const Real* p, Real* s,
                            const Real* r, const Real* jac, const Real* /*jcopy*/, Real* radius,
                            Int* counter, const Int* mode, Int* answer) {
  const Int n = *np;
  auto& st = g_state;
  *answer = 0;
  if (n <= 0) return;
  if (*mode == 1) {
    st.xbase.assign(x, x + n);
    st.rbase.assign(r, r + n);
    st.newton.assign(p, p + n);
    st.newton_ok = true;
    for (Real v : st.newton) st.newton_ok = st.newton_ok && std::isfinite(v);
    st.f0 = 0.0;
    for (Real v : st.rbase) st.f0 += v * v;
    // Steepest descent of |r|^2/2: g = J^T r, Cauchy point -(|g|^2/|J g|^2) g.
    st.grad.assign(n, 0.0);
    for (Int j = 0; j < n; ++j)
      for (Int i = 0; i < n; ++i) st.grad[j] += jac[i + j * n] * st.rbase[i];
    st.js.assign(n, 0.0);
    for (Int j = 0; j < n; ++j)
      for (Int i = 0; i < n; ++i) st.js[i] += jac[i + j * n] * st.grad[j];
    const Real g2 = [&] { Real t = 0; for (Real v : st.grad) t += v * v; return t; }();
    const Real jg2 = [&] { Real t = 0; for (Real v : st.js) t += v * v; return t; }();
    const Real alpha = jg2 > 0.0 ? g2 / jg2 : 0.0;
    st.cauchy.assign(n, 0.0);
    for (Int i = 0; i < n; ++i) st.cauchy[i] = -alpha * st.grad[i];
    if (!(*radius > 0.0) || !std::isfinite(*radius))
      *radius = st.newton_ok ? norm(st.newton) : norm(st.cauchy);
    *counter = 1;
    trial(n, jac, x, s, *radius);
    return;
  }
  if (st.xbase.size() != static_cast<size_t>(n)) {
    *answer = 1;  // no iteration was started for this size
    return;
  }
  if (*mode == 2) {
    Real f1 = 0.0;
    for (Int i = 0; i < n; ++i) f1 += r[i] * r[i];
    const Real actual = st.f0 - f1;
    const bool good = std::isfinite(f1) && st.pred > 0.0 && actual >= 1e-4 * st.pred;
    if (good) {
      const Real rho = actual / st.pred;
      if (rho < 0.25)
        *radius = 0.5 * st.slen;
      else if (rho > 0.75 && st.slen >= 0.99 * *radius)
        *radius = 2.0 * *radius;
      *answer = 0;
    } else {
      *radius = 0.25 * st.slen;
      for (Int i = 0; i < n; ++i) x[i] = st.xbase[i];
      *answer = 1;
    }
    return;
  }
  if (*mode == 3) {
    *counter += 1;
    trial(n, jac, x, s, *radius);
  }
}
