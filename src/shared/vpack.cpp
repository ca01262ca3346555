// Small vector utilities: swap, pack and unpack by selection flags, compaction of the positive
// entries with their identifiers, and the smoothed non-negative part.
#include <cmath>
#include <utility>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/vectors.h"

namespace kdx {

void VSWAP(Int n, Word* a, Word* b) {
  for (Int i = 0; i < n; ++i) std::swap(a[i], b[i]);
}

void VPACK(Int n, const Word*, Word* full, Word* packed, const Int* flags, Int mode) {
  Int k = 0;
  for (Int i = 0; i < n; ++i) {
    if (flags[i] != 1) continue;
    if (mode == 1)
      packed[k++] = full[i];
    else
      full[i] = packed[k++];
  }
}

void CMPCT1(Int n, const Int* ids, const Real* x, Int& nout, Int* idout, Real* xout) {
  nout = 0;
  for (Int i = 0; i < n; ++i) {
    if (!(x[i] > 0.0)) continue;
    idout[nout] = ids[i];
    xout[nout] = x[i];
    ++nout;
  }
}

void CMPCT2(Int n, const Int* ids, const Real* x, const Real* y, Int& nout, Int* idout, Real* xout, Real* yout) {
  nout = 0;
  for (Int i = 0; i < n; ++i) {
    if (!(x[i] > 0.0)) continue;
    idout[nout] = ids[i];
    xout[nout] = x[i];
    yout[nout] = y[i];
    ++nout;
  }
}

// max(0, x) smoothed over a width a: the square-root branch above 0, a cubic down to x = -2a and
// a constant 0.16 a below, joined with matching values and slopes.
void SMAXDF(Real x, Real a, Real& f, Real& dfdx) {
  if (dms::marker_or_above(a, DMS_RGLOB.r(dmsw::RMISS))) {
    f = x;
    dfdx = 1.0;
    return;
  }
  if (x >= 0.0) {
    Real s = std::sqrt(x * x + a * a);
    if (s == 0.0) {  // zero width at zero: the plain max(0, x) and its right slope
      f = 0.0;
      dfdx = 1.0;
      return;
    }
    f = 0.5 * (x + s);
    dfdx = 0.5 * (x / s + 1.0);
    return;
  }
  if (a <= 0.0) {  // no smoothing width: the plain max(0, x) below zero
    f = 0.0;
    dfdx = 0.0;
    return;
  }
  Real t = x / a;
  if (t <= -2.0) {
    f = 0.16 * a;
    dfdx = 0.0;
    return;
  }
  f = a * (0.5 + t * (0.5 + t * (0.165 + 0.04 * (2.0 + t))));
  dfdx = 0.5 + t * (0.49 + 0.12 * t);
}

}  // namespace kdx
