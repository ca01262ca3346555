// VT_DEXP, G_VT_DEXP: the guarded exponential of the flux equations and its forward-mode twin.
//
// In:     the exponent (the twin: with its derivatives along g_p directions).
// Out:    e to the exponent (the twin: the result's derivatives).
// Status: none: a held argument gives the edge's finite value.
// Kept:   none.
#include "engine/numerics/dexp.h"

#include <cmath>

namespace {
bool held(kdx::Real x) { return std::fabs(x) > kdx::numerics::kDexpEdge; }
kdx::Real guarded(kdx::Real x) {
  if (x > kdx::numerics::kDexpEdge) return std::exp(kdx::numerics::kDexpEdge);
  if (x < -kdx::numerics::kDexpEdge) return std::exp(-kdx::numerics::kDexpEdge);
  return std::exp(x);
}
}  // namespace

extern "C" {

kdx::Real VT_DEXP(const kdx::Real* x) { return guarded(*x); }

kdx::Real G_VT_DEXP(const kdx::Int* g_p, const kdx::Real* x, const kdx::Real* g_x, const kdx::Int*, kdx::Real* g_r,
                    const kdx::Int*) {
  const kdx::Real r = guarded(*x);
  for (kdx::Int k = 0; k < *g_p; ++k) g_r[k] = held(*x) ? 0.0 : r * g_x[k];
  return r;
}

}  // extern "C"
