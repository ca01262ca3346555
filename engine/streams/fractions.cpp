// SHS_MASFRC and SHS_SLVFRC (and the attribute update SHS_CAUPDT): mass and standard-liquid-volume fractions of a mole-fraction
// composition over a component list, from the components' molecular weights and standard
// liquid volumes (the property utility library's per-component values).
#include "engine/props/pputl.h"
#include "engine/streams/caupdt.h"
#include "engine/streams/shs.h"

namespace {

using kdx::Int;
using kdx::Real;

// result(i) = x(i) * value(i) / sum; all zero when the sum is not positive.
template <class Value>
void fractions(const Real* x, const Int* idx, const Int* n, Real* result, Value value) {
  if (!x || !idx || !n || !result) return;
  Real sum = 0.0;
  for (Int k = 0; k < *n; ++k) sum += x[k] * value(idx[k]);
  for (Int k = 0; k < *n; ++k) result[k] = sum > 0.0 ? x[k] * value(idx[k]) / sum : 0.0;
}

}  // namespace

extern "C" {

void SHS_MASFRC(const Real* x, const Int* idx, const Int* n, Real* result) {
  const Int one = 1;
  const Real unit = 1.0;
  fractions(x, idx, n, result, [&](Int c) { return PPUTL_AVEMW(&one, &c, &unit); });
}

void SHS_SLVFRC(const Real* x, const Int* idx, const Int* n, Real* result) {
  const Int one = 1;
  const Real unit = 1.0;
  fractions(x, idx, n, result, [&](Int c) { return PPUTL_AVEVL(&one, &c, &unit); });
}

void SHS_CAUPDT(kdx::Word*, const Int*, const Int*, const Int*) {}
}
