// Structured linear solves of the continuation system. The Jacobian in the increments of ln S,
// l and v is never formed: CMBNI3 eliminates the vapour increments and runs the forward
// elimination of one tridiagonal system per component; CMBNI1 reduces the rest to a dense
// N x N system in the ln S increments, solves it (ITSOLV when N > 30) and recovers the flow
// increments by back substitution. A factorisation can be kept for further right-hand sides.
//
// System: dV = a dL + b dS + r; the component balances in increments; sum_i dL(i, j) = 0 per
// stage (dS(1) = 0 instead when S(1) is not free).
#include <chrono>
#include <cmath>
#include <string>

#include "engine/numerics/numerics.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/insideout/insideout.h"

namespace kdx {

namespace {

// Forward and back substitution of component i's tridiagonal system with the pivots d; y holds
// the right-hand side and receives the solution.
void tri_solve(Int n, Int i, RMat a, RMat d, Real* y) {
  for (Int j = 2; j <= n; ++j) y[j - 1] += y[j - 2] / d(i, j - 1);
  y[n - 1] /= d(i, n);
  for (Int j = n - 1; j >= 1; --j) y[j - 1] = (y[j - 1] + a(i, j + 1) * y[j]) / d(i, j);
}

}  // namespace

void CMBNI3(const Int& c, const Int& n, const Int& /*nm1*/, const Int& reuse, const Int& /*not read*/, RVec rl, RVec rv,
            RMat r, RMat a, RMat d, RMat h, RVec z) {
  for (Int j = 1; j <= n; ++j) z(j) = 0.0;
  for (Int i = 1; i <= c; ++i) {
    h(i, 1) = r(i, 2) - r(i, 1);
    for (Int j = 2; j < n; ++j) h(i, j) = r(i, j + 1) - rv(j) * r(i, j);
    h(i, n) = -rv(n) * r(i, n);
  }
  if (on(reuse)) return;
  for (Int i = 1; i <= c; ++i) {
    d(i, 1) = rl(1) + a(i, 1);
    for (Int j = 2; j < n; ++j) {
      Real dd = rl(j) + rv(j) * a(i, j) - a(i, j) / d(i, j - 1);
      if (std::fabs(dd) < 1e-35) dd = dd < 0.0 ? -1e-35 : 1e-35;
      d(i, j) = dd;
    }
    d(i, n) = 1.0 + rv(n) * a(i, n) - a(i, n) / d(i, n - 1);
  }
}

void CMBNI1(const Int& n, const Int& c, const Int& /*p*/, const Int& reuse, const Int& s1free, RMat r, RMat a, RMat b,
            RMat d, RMat h, RVec /*rl*/, RVec rv, RVec w1, RMat m, RMat mc, RVec z, RVec /*w2*/, RMat dl, RMat dv,
            RVec ds, RVec ipiv, const Int& fresh) {
  Real* y = w1.data();
  // Step 1: the flow increments without dS terms, summed per stage.
  for (Int i = 1; i <= c; ++i) {
    for (Int j = 1; j <= n; ++j) y[j - 1] = h(i, j);
    tri_solve(n, i, a, d, y);
    for (Int j = 1; j <= n; ++j) z(j) += y[j - 1];
  }
  // Step 2: the stage matrix, column k the liquid response to dS(k) = 1.
  if (!on(reuse)) {
    for (Int k = 1; k <= n; ++k)
      for (Int j = 1; j <= n; ++j) m(j, k) = 0.0;
    for (Int i = 1; i <= c; ++i)
      for (Int k = 1; k <= n; ++k) {
        for (Int j = 1; j <= n; ++j) y[j - 1] = 0.0;
        y[k - 1] = -(k == 1 ? 1.0 : rv(k)) * b(i, k);
        if (k >= 2) y[k - 2] = b(i, k);
        tri_solve(n, i, a, d, y);
        for (Int j = 1; j <= n; ++j) m(j, k) += y[j - 1];
      }
  }
  // Step 3.
  if (!on(s1free)) {
    z(1) = 0.0;
    if (!on(reuse)) {
      for (Int k = 1; k <= n; ++k) m(1, k) = m(k, 1) = 0.0;
      m(1, 1) = 1.0;
    }
  }
  // Step 4.
  for (Int j = 1; j <= n; ++j) ds(j) = -z(j);
  const Int nn = n;
  if (n <= 30) {
    if (on(reuse)) ZMTH_LINEQ1(m.data(), &nn, &nn, ds.data(), ipiv.data());
    else ZMTH_LINEQ(m.data(), &nn, &nn, ds.data(), ipiv.data());
  } else {
    std::vector<Real> rhs(ds.begin(), ds.end());
    Int iter = 0, ierr = 0;
    const Real tol = 1e-8;
    ITSOLV(m, mc, RVec(rhs.data(), n), ds, RVec(), RVec(), RVec(), ipiv, fresh, nn, nn, tol, iter, ierr);
  }
  // Step 5.
  for (Int i = 1; i <= c; ++i) {
    y[0] = h(i, 1) - b(i, 1) * ds(1) + (n >= 2 ? b(i, 2) * ds(2) : 0.0);
    for (Int j = 2; j < n; ++j) y[j - 1] = h(i, j) - rv(j) * b(i, j) * ds(j) + b(i, j + 1) * ds(j + 1);
    if (n >= 2) y[n - 1] = h(i, n) - rv(n) * b(i, n) * ds(n);
    tri_solve(n, i, a, d, y);
    for (Int j = 1; j <= n; ++j) {
      dl(i, j) = y[j - 1];
      dv(i, j) = a(i, j) * y[j - 1] + r(i, j) + b(i, j) * ds(j);
    }
  }
}

void ITSOLV(RMat m, RMat mc, RVec z, RVec x, RVec /*w1*/, RVec /*w2*/, RVec /*w3*/, RVec ipiv, const Int& fresh,
            const Int& n, const Int& /*ld*/, const Real& /*tol*/, Int& iter, Int& ierr) {
  const auto t0 = std::chrono::steady_clock::now();
  ierr = 0;
  iter = 0;
  for (Int j = 1; j <= n; ++j) x(j) = z(j);
  for (Int k = 1; k <= n; ++k)
    for (Int j = 1; j <= n; ++j) mc(j, k) = m(j, k);
  ZMTH_LINEQ(mc.data(), &n, &n, x.data(), ipiv.data());
  const Real dt = std::chrono::duration<Real>(std::chrono::steady_clock::now() - t0).count();
  if (ZMTH_KDXRC3.i(4) >= 4)
    history(" ITSOLV: INIT=" + std::string(on(fresh) ? "T" : "F") + "   ITER=" + fmt::I(iter, 2) + "   IERR=" +
            fmt::I(ierr, 2) + "   ALPHA=" + fmt::F(0.0, 7, 3) + "  TIME=" + fmt::F(dt, 7, 3));
}

}  // namespace kdx
