// Dense reference solve of the tests that check a column against an independent solution of its
// stage equations: Gaussian elimination with partial pivoting on a column-major m x m matrix, and
// a damped Newton iteration with a forward-difference Jacobian on top of it.
#pragma once
#include <algorithm>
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

// Root-mean-square of a residual vector.
inline Real rms(const std::vector<Real>& r) {
  Real s = 0;
  for (Real e : r) s += e * e;
  return std::sqrt(s / static_cast<Real>(r.size()));
}

// Newton on residual(u) = 0 from u, each step halved until the residual's RMS falls; true (u the
// root) once the RMS is below tol within maxit steps.
template <class Residual>
bool dense_newton(std::vector<Real>& u, Residual residual, Real tol = 1e-13, int maxit = 60) {
  const std::size_t m = u.size();
  for (int it = 0; it < maxit; ++it) {
    const std::vector<Real> r = residual(u);
    const Real norm = rms(r);
    if (norm < tol) return true;
    std::vector<Real> jac(m * m);
    for (std::size_t k = 0; k < m; ++k) {
      std::vector<Real> up = u;
      const Real h = 1e-7 * std::max(1.0, std::abs(u[k]));
      up[k] += h;
      const std::vector<Real> rp = residual(up);
      for (std::size_t i = 0; i < m; ++i) jac[k * m + i] = (rp[i] - r[i]) / h;
    }
    std::vector<Real> step(r);
    for (auto& e : step) e = -e;
    if (!dense_solve(jac, step, m)) return false;
    Real lambda = 1.0;
    for (int ls = 0; ls < 30; ++ls, lambda *= 0.5) {
      std::vector<Real> un(u);
      for (std::size_t k = 0; k < m; ++k) un[k] += lambda * step[k];
      if (rms(residual(un)) < norm) {
        u = un;
        break;
      }
    }
  }
  return false;
}

}  // namespace kdx::test
