// JACOBQ: forward-difference Jacobian of the SUM-RATES inside loop, one column per call pair.
// Mode 1 perturbs unknown k (saving the base residuals at k = 1); the caller evaluates the
// residuals; mode 2 stores column k and restores the unknown. After the last column the rows
// are tested for insensitivity and, when none is found and the caller asks, J is inverted.
//
// In:  N, NSTG, mode, k, x, f (the residuals at the perturbed point in mode 2), the count of
//      ratio unknowns nR (perturbed so that the ratio itself moves by 1e-4), the invert flag;
//      ZMTH_KDXRC3 word 38 (the Jacobian's trace level: the matrix and the insensitive rows).
// Out: x (perturbed, then restored), the saved unknown and step, f0, J (N x N by columns, or its
//      inverse), f = f0 after the last column, the insensitive-row count, the build flag cleared.
// Status: the count: rows whose root-mean-square is below the floor; a matrix that the
//      inversion finds singular all the same counts as one such row, J is then not used.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/iprint.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "src/insideout/insideout.h"
#include "src/insideout/sumrates.h"
#include "src/insideout/simple.h"
#include "src/shared/message.h"

namespace kdx {

namespace {

// Square of an entry, a huge entry counting as 1e36 so that one cannot overflow the sum.
Real square(Real e) { return std::abs(e) >= 1.0e18 ? 1.0e36 : e * e; }

}  // namespace

void JACOBQ(const Int& n, const Int& nstg, const Int& mode, const Int& k, RVec x, Real& saved, RVec f, RVec f0,
            RVec jac, Real& h, Int& build, IVec iwork, Int& insensitive, const Int& nratio, const Int& invert) {
  if (mode == 1) {
    if (k == 1)
      for (Int i = 1; i <= n; ++i) f0(i) = f(i);
    saved = x(k);
    h = (k > nstg && k <= nstg + nratio) ? std::log(std::exp(x(k)) + 1.0e-4) - x(k) : 0.001;
    x(k) += h;
    return;
  }
  for (Int i = 1; i <= n; ++i) jac((k - 1) * n + i) = (f(i) - f0(i)) / h;
  x(k) = saved;
  if (k < n) return;
  for (Int i = 1; i <= n; ++i) f(i) = f0(i);
  if (ZMTH_KDXRC3.i(38) > 7) {
    const Name8 nm = name8("JACOBQ");
    DU_ASFPRT(&nm.w[0], &jac(1), &n);
  }
  insensitive = 0;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int i = 1; i <= n; ++i) {
    Real sum = 0;
    for (Int c = 1; c <= n; ++c) sum += square(jac((c - 1) * n + i));
    if (std::sqrt(sum / static_cast<Real>(n)) < floor) {
      ++insensitive;
      if (ZMTH_KDXRC3.i(38) >= 6)
        history("      EQUATION: " + fmt::I(i, 3) + " IS INSENSITIVE TO ALL INSIDE LOOP VARIABLES.");
    }
  }
  build = 0;
  if (insensitive != 0 || !on(invert)) return;
  Int nn = n, lda = n, ierr = 0;
  ZMTH_MB01CD(&jac(1), &nn, &lda, &iwork(1), &f0(1), &ierr);
  if (ierr != 0) insensitive = 1;
}

}  // namespace kdx
