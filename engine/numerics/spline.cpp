// Interpolating cubic spline through (x(i), y(i)) and its evaluation.
//
// ZMTH_SPLINE(k, y, x, m, option): x strictly increasing; m (k words) receives the second
// derivatives at the knots. Natural end conditions (option 2, the form the column uses; other
// values give the same). k = 2 gives the straight line, k = 1 the constant.
// ZMTH_SPLFN2(k, t, x, y, m, value, hint): value := spline at t (the end cubics extended
// outside [x(1), x(k)]). hint is an interval index kept by the caller between calls (0: none).
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

extern "C" void ZMTH_SPLINE(const Int* kp, const Real* y, const Real* x, Real* m, const Int* /*option*/) {
  const Int k = *kp;
  if (k <= 0) return;
  for (Int i = 0; i < k; ++i) m[i] = 0.0;
  if (k <= 2) return;
  // Tridiagonal system for the inner second derivatives (Thomas; diagonally dominant).
  const Int n = k - 2;
  std::vector<Real> diag(n), rhs(n), up(n);
  for (Int i = 1; i <= n; ++i) {
    const Real h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
    diag[i - 1] = 2.0 * (h0 + h1);
    up[i - 1] = h1;
    rhs[i - 1] = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
  }
  for (Int i = 1; i < n; ++i) {
    const Real lower = x[i + 1] - x[i];  // h of row i (sub-diagonal)
    const Real f = lower / diag[i - 1];
    diag[i] -= f * up[i - 1];
    rhs[i] -= f * rhs[i - 1];
  }
  m[n] = rhs[n - 1] / diag[n - 1];
  for (Int i = n - 2; i >= 0; --i) m[i + 1] = (rhs[i] - up[i] * m[i + 2]) / diag[i];
}

extern "C" void ZMTH_SPLFN2(const Int* kp, const Real* tp, const Real* x, const Real* y, const Real* m,
                            Real* value, Int* hint) {
  const Int k = *kp;
  const Real t = *tp;
  if (k <= 0) return;
  if (k == 1) { *value = y[0]; return; }
  // Interval i with x(i) <= t < x(i+1), clamped to the end intervals; try the hint first.
  Int i = (*hint >= 1 && *hint <= k - 1) ? *hint - 1 : 0;
  if (!(x[i] <= t && t < x[i + 1])) {
    Int lo = 0, hi = k - 1;
    while (hi - lo > 1) {
      const Int mid = (lo + hi) / 2;
      if (t < x[mid]) hi = mid; else lo = mid;
    }
    i = lo;
  }
  *hint = i + 1;
  const Real h = x[i + 1] - x[i];
  const Real a = (x[i + 1] - t) / h, b = (t - x[i]) / h;
  *value = a * y[i] + b * y[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6.0;
}
