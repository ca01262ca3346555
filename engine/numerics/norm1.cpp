// Normalisation to unit sum.
#include <cmath>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

extern "C" Real ZMTH_NORM1(const Int* n, Real* v) {
  const Int m = *n;
  if (m <= 0) return 0.0;
  Real sum = 0.0;
  for (Int k = 0; k < m; ++k) sum += v[k];
  // An empty or negative composition has no shape to keep; the even split is the neutral guess
  // every caller can continue from, and it never divides by zero.
  if (!(sum > 0.0) || !std::isfinite(sum)) {
    for (Int k = 0; k < m; ++k) v[k] = 1.0 / static_cast<Real>(m);
    return sum;
  }
  for (Int k = 0; k < m; ++k) v[k] /= sum;
  return sum;
}
