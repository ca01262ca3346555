// Dense reference solve of the tests that check a column against an independent solution of its
// stage equations: Gaussian elimination with partial pivoting on a column-major m x m matrix.
#pragma once
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/types.h"

namespace kdx::test {

// Solves a x = b in place (b becomes x; a is overwritten). False for an exactly singular pivot.
inline bool dense_solve(std::vector<Real>& a, std::vector<Real>& b, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < m; ++i)
      if (std::abs(a[k * m + i]) > std::abs(a[k * m + piv])) piv = i;
    if (a[k * m + piv] == 0.0) return false;
    if (piv != k) {
      for (std::size_t c = 0; c < m; ++c) std::swap(a[c * m + k], a[c * m + piv]);
      std::swap(b[k], b[piv]);
    }
    for (std::size_t i = k + 1; i < m; ++i) {
      const Real f = a[k * m + i] / a[k * m + k];
      for (std::size_t c = k; c < m; ++c) a[c * m + i] -= f * a[c * m + k];
      b[i] -= f * b[k];
    }
  }
  for (std::size_t k = m; k-- > 0;) {
    Real s = b[k];
    for (std::size_t c = k + 1; c < m; ++c) s -= a[c * m + k] * b[c];
    b[k] = s / a[k * m + k];
  }
  return true;
}

}  // namespace kdx::test
