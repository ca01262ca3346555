// BRYUPD: one step of a quasi-Newton iteration x -> x + d on a residual G(x), keeping B, an
// approximation of the inverse Jacobian, by Broyden's rank-one formula. Returns the residual's
// RMS, updates B from the last step and the change of G, forms d = -B G and, with ADVANCE,
// applies it. The caller owns every array; nothing is kept between calls.
//
// A zero or negative update denominator (with ADVANCE: s + OMEGA q <= 0, reached when every
// variable sat on a bound so that the step is tiny against the residual change) leaves B as it
// is rather than dividing by it; the step is still formed.
#include <cmath>

#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"

namespace kdx {

void BRYUPD(const Int& start, const Int& update, const Int& advance, const Int& n, RVec x, RVec d, RVec g,
            RVec gold, RVec bmat, Real& rms) {
  RMat b(bmat.data(), n, n);
  // Step 1. The two scratch vectors lie just above the scratch position; nothing called here
  // allocates.
  Real ss = 0;
  for (Int k = 1; k <= n; ++k) ss += g(k) * g(k);
  rms = n > 0 ? std::sqrt(ss / static_cast<Real>(n)) : 0.0;
  Real* scr = insideout::scratch_top(2 * n);
  RVec w0(scr, n), w1(scr + n, n);
  for (Int k = 1; k <= n; ++k) w0(k) = 0.0;

  // Step 2.
  if (on(start)) {
    for (Int j = 1; j <= n; ++j) {
      for (Int k = 1; k <= n; ++k) b(j, k) = j == k ? -1.0 : 0.0;
      d(j) = g(j);
      gold(j) = g(j);
      if (on(advance)) x(j) += g(j);
    }
    return;
  }

  // Steps 3 and 4.
  Real c = 0.0;
  if (on(update)) {
    Real s = 0, q = 0, p = 0;
    for (Int j = 1; j <= n; ++j) {
      Real t = 0, bg = 0;
      for (Int k = 1; k <= n; ++k) {
        w0(k) += d(j) * b(j, k);
        t += b(j, k) * (g(k) - gold(k));
        bg += b(j, k) * g(k);
      }
      w1(j) = t - d(j);
      s += d(j) * d(j);
      q += d(j) * bg;
      p += d(j) * t;
    }
    if (!on(advance)) {
      c = p == 0.0 ? 0.0 : 1.0 / p;
    } else if (s >= 1e-15) {
      const Real omega = q >= 0.0 ? 1.0 : std::max(0.1, s / (s - q));
      const Real den = s + omega * q;
      c = den > 0.0 ? omega / den : 0.0;
    }
    if (!std::isfinite(c)) c = 0.0;
  }

  // Step 5.
  for (Int j = 1; j <= n; ++j) {
    if (on(update) && c != 0.0)
      for (Int k = 1; k <= n; ++k) b(j, k) -= c * w1(j) * w0(k);
    Real t = 0;
    for (Int k = 1; k <= n; ++k) t += b(j, k) * g(k);
    d(j) = -t;
    if (on(advance)) x(j) += d(j);
  }
  // Step 6.
  for (Int j = 1; j <= n; ++j) gold(j) = g(j);
}

}  // namespace kdx
