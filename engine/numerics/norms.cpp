// Weighted average and Euclidean norm.
#include <cmath>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

extern "C" void ZMTH_WTAVG(const Int* n, const Real* x, const Real* w, Real* result) {
  Real s = 0.0;
  for (Int i = 0; i < *n; ++i) s += x[i] * w[i];
  *result = s;
}

extern "C" Real ZMTH_JQ2NRM(const Int* n, const Int* stride, const Real* v) {
  const Int inc = *stride > 1 ? *stride : 1;
  // Scaled sum so that very large or very small entries neither overflow nor underflow.
  Real scale = 0.0, ssq = 1.0;
  for (Int k = 0; k < *n; ++k) {
    const Real a = std::fabs(v[k * inc]);
    if (a == 0.0) continue;
    if (!std::isfinite(a)) return HUGE_VAL;
    if (scale < a) {
      ssq = 1.0 + ssq * (scale / a) * (scale / a);
      scale = a;
    } else {
      ssq += (a / scale) * (a / scale);
    }
  }
  return scale * std::sqrt(ssq);
}
