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

// One stage's column sums of the SUM-RATES energy balance in a single pass, each sum started at
// 0 and added in component order as dot_in_order adds it: u.x and u.y; below the top stage also
// the enthalpy differences dh = h - h_above (written) with y.dh and x_above.dh. With kSlope the
// stage's enthalpies h = h_kept + cp dt are formed (and written) first; without it h is read.
struct StageSums {
  Real ux = 0.0, uy = 0.0, ydh = 0.0, xdh = 0.0;
};
template <bool kSlope, bool kAbove>
inline StageSums stage_sums(Int n, const Real* __restrict u, const Real* __restrict x, const Real* __restrict y,
                            const Real* __restrict h_kept, const Real* __restrict cp, Real dt, Real* __restrict h,
                            const Real* __restrict h_above, const Real* __restrict x_above, Real* __restrict dh) {
  StageSums s;
  for (Int i = 0; i < n; ++i) {
    if constexpr (kSlope) h[i] = h_kept[i] + cp[i] * dt;
    s.ux += u[i] * x[i];
    s.uy += u[i] * y[i];
    if constexpr (kAbove) {
      const Real d = h[i] - h_above[i];
      dh[i] = d;
      s.ydh += y[i] * d;
      s.xdh += x_above[i] * d;
    }
  }
  return s;
}

}  // namespace kdx::insideout
