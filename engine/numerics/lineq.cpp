// Dense LU solve with partial pivoting, and re-solve with the kept factors.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

// The pivot vector is any 8-byte work area of the caller (integer or real); the pivot rows are
// stored as integers through memcpy so either kind of area serves.
Int pivot_at(const void* p, Int k) {
  Int v;
  std::memcpy(&v, static_cast<const char*>(p) + 8 * k, 8);
  return v;
}
void set_pivot(void* p, Int k, Int v) { std::memcpy(static_cast<char*>(p) + 8 * k, &v, 8); }

void factor(Real* a, Int n, Int lda, void* ipvt) {
  Real scale = 0.0;
  for (Int j = 0; j < n; ++j)
    for (Int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(a[i + j * lda]));
  // An exactly singular column gets a tiny pivot: the solution then carries a huge but finite
  // component along the null direction instead of Inf or NaN.
  const Real tiny = std::numeric_limits<Real>::epsilon() * (scale > 0.0 ? scale : 1.0);
  for (Int k = 0; k < n; ++k) {
    Int p = k;
    for (Int i = k + 1; i < n; ++i)
      if (std::fabs(a[i + k * lda]) > std::fabs(a[p + k * lda])) p = i;
    set_pivot(ipvt, k, p + 1);
    if (p != k)
      for (Int j = 0; j < n; ++j) std::swap(a[k + j * lda], a[p + j * lda]);
    if (a[k + k * lda] == 0.0) a[k + k * lda] = tiny;
    const Real d = a[k + k * lda];
    for (Int i = k + 1; i < n; ++i) a[i + k * lda] /= d;
    for (Int j = k + 1; j < n; ++j) {
      const Real f = a[k + j * lda];
      if (f == 0.0) continue;
      for (Int i = k + 1; i < n; ++i) a[i + j * lda] -= a[i + k * lda] * f;
    }
  }
}

void solve(const Real* a, Int n, Int lda, Real* b, const void* ipvt) {
  // The factorisation swapped whole rows, multipliers included: all interchanges first.
  for (Int k = 0; k < n; ++k) {
    const Int p = pivot_at(ipvt, k) - 1;
    if (p != k && p >= 0 && p < n) std::swap(b[k], b[p]);
  }
  for (Int k = 0; k < n; ++k)
    for (Int i = k + 1; i < n; ++i) b[i] -= a[i + k * lda] * b[k];
  for (Int k = n - 1; k >= 0; --k) {
    b[k] /= a[k + k * lda];
    for (Int i = 0; i < k; ++i) b[i] -= a[i + k * lda] * b[k];
  }
}

}  // namespace

extern "C" void ZMTH_LINEQ(Real* a, const Int* n, const Int* lda, Real* b, void* ipvt) {
  if (*n <= 0) return;
  factor(a, *n, *lda, ipvt);
  solve(a, *n, *lda, b, ipvt);
}

extern "C" void ZMTH_LINEQ1(Real* a, const Int* n, const Int* lda, Real* b, void* ipvt) {
  if (*n <= 0) return;
  solve(a, *n, *lda, b, ipvt);
}
