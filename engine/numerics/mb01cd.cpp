// In-place inversion of a square matrix (Gauss-Jordan with partial pivoting).
#include <cmath>
#include <utility>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

// ZMTH_MB01CD(a, n, lda, iwork(n), work(n), ierr): a := inverse(a). ierr 0, or k > 0 when
// column k has no usable pivot (a is then left partly transformed and must not be used).
extern "C" void ZMTH_MB01CD(Real* a, const Int* np, const Int* ldap, Int* ipiv, Real* work, Int* ierr) {
  const Int n = *np, lda = *ldap;
  *ierr = 0;
  if (n <= 0) return;
  auto A = [&](Int i, Int j) -> Real& { return a[i + j * lda]; };
  Real scale = 0.0;
  for (Int j = 0; j < n; ++j)
    for (Int i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(A(i, j)));
  const Real tiny = 1e-14 * (scale > 0.0 ? scale : 1.0);
  for (Int k = 0; k < n; ++k) {
    Int p = k;
    for (Int i = k + 1; i < n; ++i)
      if (std::fabs(A(i, k)) > std::fabs(A(p, k))) p = i;
    ipiv[k] = p + 1;
    if (!(std::fabs(A(p, k)) > tiny)) {
      *ierr = k + 1;
      return;
    }
    if (p != k)
      for (Int j = 0; j < n; ++j) std::swap(A(k, j), A(p, j));
    const Real piv = A(k, k);
    A(k, k) = 1.0;
    for (Int j = 0; j < n; ++j) A(k, j) /= piv;
    for (Int i = 0; i < n; ++i) {
      if (i == k) continue;
      const Real f = A(i, k);
      if (f == 0.0) continue;
      A(i, k) = 0.0;
      for (Int j = 0; j < n; ++j) A(i, j) -= f * A(k, j);
    }
  }
  // Undo the row interchanges as column interchanges, last first.
  for (Int k = n - 1; k >= 0; --k) {
    const Int p = ipiv[k] - 1;
    if (p != k)
      for (Int i = 0; i < n; ++i) std::swap(A(i, k), A(i, p));
  }
  for (Int i = 0; i < n; ++i) work[i] = 0.0;
}
