// Column loops of the inside loops' models on raw, 0-based arrays that never overlap (the caller
// has checked the views' ends). Four entries a pass and the arrays declared apart let the
// compiler use its vector unit; every entry's arithmetic is the one written, and a sum takes its
// terms one after another in their order, so the results are those of a plain loop to the bit.
#pragma once
#include "core/types.h"

namespace kdx::insideout {

// sum + a[0] b[0] + a[1] b[1] + ..., added in that order.
inline Real dot_in_order(Int n, const Real* __restrict a, const Real* __restrict b, Real sum = 0.0) {
  Int i = 0;
  for (; i + 4 <= n; i += 4) {
    sum += a[i] * b[i];
    sum += a[i + 1] * b[i + 1];
    sum += a[i + 2] * b[i + 2];
    sum += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// y[i] += x[i] s.
inline void add_multiple(Int n, const Real* __restrict x, Real s, Real* __restrict y) {
  Int i = 0;
  for (; i + 4 <= n; i += 4) {
    y[i] += x[i] * s;
    y[i + 1] += x[i + 1] * s;
    y[i + 2] += x[i + 2] * s;
    y[i + 3] += x[i + 3] * s;
  }
  for (; i < n; ++i) y[i] += x[i] * s;
}

// y[i] = x[i] / d.
inline void divide_into(Int n, const Real* __restrict x, Real d, Real* __restrict y) {
  Int i = 0;
  for (; i + 4 <= n; i += 4) {
    y[i] = x[i] / d;
    y[i + 1] = x[i + 1] / d;
    y[i + 2] = x[i + 2] / d;
    y[i + 3] = x[i + 3] / d;
  }
  for (; i < n; ++i) y[i] = x[i] / d;
}

// out[i] = a[i] + b[i] s.
inline void along_slope(Int n, const Real* __restrict a, const Real* __restrict b, Real s, Real* __restrict out) {
  Int i = 0;
  for (; i + 4 <= n; i += 4) {
    out[i] = a[i] + b[i] * s;
    out[i + 1] = a[i + 1] + b[i + 1] * s;
    out[i + 2] = a[i + 2] + b[i + 2] * s;
    out[i + 3] = a[i + 3] + b[i + 3] * s;
  }
  for (; i < n; ++i) out[i] = a[i] + b[i] * s;
}

// out[i] = a[i] - b[i].
inline void difference_into(Int n, const Real* __restrict a, const Real* __restrict b, Real* __restrict out) {
  Int i = 0;
  for (; i + 4 <= n; i += 4) {
    out[i] = a[i] - b[i];
    out[i + 1] = a[i + 1] - b[i + 1];
    out[i + 2] = a[i + 2] - b[i + 2];
    out[i + 3] = a[i + 3] - b[i + 3];
  }
  for (; i < n; ++i) out[i] = a[i] - b[i];
}

}  // namespace kdx::insideout
