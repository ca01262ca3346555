// BRYUPD: one step of a quasi-Newton iteration x -> x + d on a residual G(x), keeping B, an
// approximation of the inverse Jacobian, by Broyden's rank-one formula. Returns the residual's
// RMS, updates B from the last step and the change of G, forms d = -B G and, with ADVANCE,
// applies it. The caller owns every array; nothing is kept between calls.
//
// A zero or negative update denominator (with ADVANCE: s + OMEGA q <= 0, reached when every
// variable sat on a bound so that the step is tiny against the residual change) leaves B as it
// is rather than dividing by it; the step is still formed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "src/insideout/insideout.h"
#include "src/insideout/lanes.h"
#include "src/insideout/simple.h"

namespace kdx {

namespace {

// The rank-one correction of one column: col[j] -= (c w[j]) wk, four entries a pass on arrays
// apart (see lanes.h).
void rank_one_column(Int n, Real c, const Real* __restrict w, Real wk, Real* __restrict col) {
  Int j = 0;
  for (; j + 4 <= n; j += 4) {
    col[j] -= c * w[j] * wk;
    col[j + 1] -= c * w[j + 1] * wk;
    col[j + 2] -= c * w[j + 2] * wk;
    col[j + 3] -= c * w[j + 3] * wk;
  }
  for (; j < n; ++j) col[j] -= c * w[j] * wk;
}

}  // namespace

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

  // Steps 3 to 5 walk B down its columns, the order it is stored in (each sum still takes its
  // terms in the order of the rows' formula), on the raw arrays once their ends are checked.
  if (n > 0) {
    (void)x(n), (void)d(n), (void)g(n), (void)gold(n), (void)b(n, n);
  }
  Real* const bp = bmat.data();
  const Real *const gp = g.data(), *const gop = gold.data();
  Real *const dp = d.data(), *const xp = x.data(), *const w0p = w0.data(), *const w1p = w1.data();
  std::vector<Real> acc(static_cast<size_t>(std::max<Int>(n, 0)), 0.0);
  Real* const ap = acc.data();

  // Steps 3 and 4.
  Real c = 0.0;
  if (on(update)) {
    for (Int j = 0; j < n; ++j) w1p[j] = 0.0;
    for (Int k = 0; k < n; ++k) {
      const Real* col = bp + k * n;
      const Real dg = gp[k] - gop[k], gk = gp[k];
      w0p[k] = insideout::dot_in_order(n, dp, col, w0p[k]);
      insideout::add_multiple(n, col, dg, w1p);
      insideout::add_multiple(n, col, gk, ap);
    }
    Real s = 0, q = 0, p = 0;
    for (Int j = 0; j < n; ++j) {
      const Real t = w1p[j], bg = ap[j];
      w1p[j] = t - dp[j];
      s += dp[j] * dp[j];
      q += dp[j] * bg;
      p += dp[j] * t;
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
  const bool rank_one = on(update) && c != 0.0;
  for (Int j = 0; j < n; ++j) ap[j] = 0.0;
  for (Int k = 0; k < n; ++k) {
    Real* col = bp + k * n;
    const Real gk = gp[k], wk = w0p[k];
    if (rank_one) rank_one_column(n, c, w1p, wk, col);
    insideout::add_multiple(n, col, gk, ap);
  }
  for (Int j = 0; j < n; ++j) {
    dp[j] = -ap[j];
    if (on(advance)) xp[j] += dp[j];
  }
  // Step 6.
  for (Int j = 1; j <= n; ++j) gold(j) = g(j);
}

}  // namespace kdx
