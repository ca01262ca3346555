// Tridiagonal solve with partial pivoting (row interchanges between neighbours).
#include <cmath>
#include <limits>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {
// A pivot that vanishes exactly leaves a singular system; a tiny pivot keeps the answer
// finite so the caller's magnitude and floor tests still work.
Real guard(Real d, Real scale) {
  if (d != 0.0) return d;
  return std::numeric_limits<Real>::epsilon() * (scale > 0.0 ? scale : 1.0);
}
}  // namespace

extern "C" void ZMTH_TRIDIA(const Int* np, const Real* coef, Real* x) {
  const Int n = *np;
  if (n <= 0) return;
  if (n == 1) {
    x[0] /= guard(coef[0], 1.0);
    return;
  }
  const Real* lo = coef;              // lo[j]: row j+1, column j
  const Real* di = coef + (n - 1);    // di[j]: row j
  const Real* up = coef + (2 * n - 1);  // up[j]: row j, column j+1
  Real scale = 0.0;
  for (Int k = 0; k < 3 * n - 2; ++k) scale = std::max(scale, std::fabs(coef[k]));
  // Working rows: d (diagonal), u (first super), u2 (second super, filled by interchanges).
  std::vector<Real> d(di, di + n), u(up, up + (n - 1)), l(lo, lo + (n - 1)), u2(n, 0.0);
  u.push_back(0.0);
  for (Int j = 0; j < n - 1; ++j) {
    if (std::fabs(d[j]) >= std::fabs(l[j])) {
      const Real f = l[j] / guard(d[j], scale);
      d[j + 1] -= f * u[j];
      x[j + 1] -= f * x[j];
      l[j] = 0.0;
    } else {
      // Interchange rows j and j+1.
      const Real f = d[j] / l[j];
      d[j] = l[j];
      const Real t = d[j + 1];
      d[j + 1] = u[j] - f * t;
      u[j] = t;
      u2[j] = u[j + 1];
      u[j + 1] = -f * u2[j];
      const Real xt = x[j];
      x[j] = x[j + 1];
      x[j + 1] = xt - f * x[j + 1];
    }
  }
  x[n - 1] /= guard(d[n - 1], scale);
  x[n - 2] = (x[n - 2] - u[n - 2] * x[n - 1]) / guard(d[n - 2], scale);
  for (Int j = n - 3; j >= 0; --j)
    x[j] = (x[j] - u[j] * x[j + 1] - u2[j] * x[j + 2]) / guard(d[j], scale);
}
