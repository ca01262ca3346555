// Outer- and inner-loop fixed-point steps: bounded substitution and Broyden updates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_BWOL(const Int* count, const Int* np, Real* xold, Real* x, Real* dold, Real* d,
                        const Int* flags, const Real* q, const Real* limit) {
  const Int n = *np;
  // The step factor reads as ZMTH_BNDWG1's: a fraction of the step, the whole step outside (0, 1].
  const Real f = (*q > 0.0 && *q <= 1.0) ? *q : 1.0;
  const Real lim = *limit;
  constexpr Real kQmin = -5.0;
  for (Int i = 0; i < n; ++i) {
    if (flags[i] != 0 || !std::isfinite(d[i])) continue;
    // After the first step of a sequence each entry accelerates along its own secant:
    // w = s/(s - 1) from the slope s of its map between the last two points, at most 6-fold.
    Real w = 0.0;
    if (*count > 1) {
      const Real dx = x[i] - xold[i], dd = d[i] - dold[i];
      if (dx != 0.0 && dd != 0.0) {
        w = 1.0 + dx / dd;
        w = std::isfinite(w) ? std::fmin(0.0, std::fmax(kQmin, w)) : 0.0;
      }
    }
    Real s = f * (1.0 - w) * d[i];
    // The limit is relative to the entry's size (at least 1): the outer vector mixes logarithms
    // with enthalpy intercepts of some 1e5 J/kg, which one absolute limit cannot serve.
    if (lim > 0.0) {
      const Real cap = lim * std::max(1.0, std::fabs(x[i]));
      s = std::clamp(s, -cap, cap);
    }
    xold[i] = x[i];
    dold[i] = d[i];
    x[i] += s;
  }
}

extern "C" void DU_BROYOL(const Int* count, const Int* near, const Int* nsel, const Int* np, Real* x,
                          Real* xold, Real* d, Real* dold, Real* h, const Int* flags, Real* work) {
  const Int n = *np;
  std::vector<Int> sel;
  for (Int i = 0; i < n && static_cast<Int>(sel.size()) < *nsel; ++i)
    if (flags[i] != 0) sel.push_back(i);
  const Int m = static_cast<Int>(sel.size());
  if (m == 0) return;
  auto B = [&](Int i, Int j) -> Real& { return h[i + j * m]; };  // estimate of the inverse Jacobian of d
  Real* s = work;
  Real* y = work + m;
  if (*count <= 1) {
    for (Int j = 0; j < m; ++j)
      for (Int i = 0; i < m; ++i) B(i, j) = i == j ? -1.0 : 0.0;
  } else {
    // Good Broyden update of the inverse: B += (s - B y) (s^T B) / (s^T B y).
    for (Int k = 0; k < m; ++k) {
      s[k] = x[sel[k]] - xold[sel[k]];
      y[k] = d[sel[k]] - dold[sel[k]];
    }
    std::vector<Real> by(m, 0.0), stb(m, 0.0);
    for (Int i = 0; i < m; ++i)
      for (Int j = 0; j < m; ++j) {
        by[i] += B(i, j) * y[j];
        stb[j] += s[i] * B(i, j);
      }
    Real den = 0.0, ss = 0.0;
    for (Int k = 0; k < m; ++k) {
      den += stb[k] * y[k];
      ss += s[k] * s[k];
    }
    if (std::isfinite(den) && std::fabs(den) > 1e-12 * ss && ss > 1e-30)
      for (Int j = 0; j < m; ++j)
        for (Int i = 0; i < m; ++i) B(i, j) += (s[i] - by[i]) * stb[j] / den;
  }
  Real dmax = 0.0, smax = 0.0;
  for (Int i = 0; i < m; ++i) {
    Real v = 0.0;
    for (Int j = 0; j < m; ++j) v -= B(i, j) * d[sel[j]];
    s[i] = std::isfinite(v) ? v : d[sel[i]];
    dmax = std::max(dmax, std::fabs(d[sel[i]]));
    smax = std::max(smax, std::fabs(s[i]));
  }
  // Far from the solution a poor estimate can throw the iterate away: hold the step.
  const Real shrink = (!kdx::on(*near) && smax > 10.0 * dmax && smax > 0.0) ? 10.0 * dmax / smax : 1.0;
  for (Int k = 0; k < m; ++k) {
    xold[sel[k]] = x[sel[k]];
    dold[sel[k]] = d[sel[k]];
    x[sel[k]] += shrink * s[k];
  }
}

extern "C" void DU_BROYEX(const Int* start, const Int* update, const Int* advance, const Int* np, Real* x,
                          Real* step, const Real* g, Real* gold, Real* b, Real* work, Real* rms) {
  const Int n = *np;
  const bool adv = kdx::on(*advance);
  Real sum = 0.0;
  for (Int k = 0; k < n; ++k) sum += g[k] * g[k];
  *rms = n > 0 ? std::sqrt(sum / static_cast<Real>(n)) : 0.0;
  auto B = [&](Int i, Int j) -> Real& { return b[i + j * n]; };
  if (kdx::on(*start)) {
    for (Int j = 0; j < n; ++j)
      for (Int i = 0; i < n; ++i) B(i, j) = i == j ? -1.0 : 0.0;
    for (Int k = 0; k < n; ++k) {
      step[k] = g[k];
      gold[k] = g[k];
      if (adv) x[k] += g[k];
    }
    return;
  }
  Real* w0 = work;      // B^T step
  Real* w1 = work + n;  // B (g - gold) - step
  if (kdx::on(*update)) {
    Real s = 0.0, q = 0.0, p = 0.0;
    for (Int k = 0; k < n; ++k) w0[k] = 0.0;
    for (Int j = 0; j < n; ++j) {
      Real t = 0.0, bg = 0.0;
      for (Int k = 0; k < n; ++k) {
        w0[k] += step[j] * B(j, k);
        t += B(j, k) * (g[k] - gold[k]);
        bg += B(j, k) * g[k];
      }
      w1[j] = t - step[j];
      s += step[j] * step[j];
      q += step[j] * bg;
      p += step[j] * t;
    }
    Real c = 0.0;
    if (!adv) {
      c = p != 0.0 ? 1.0 / p : 0.0;
    } else if (s >= 1e-15) {
      const Real omega = q >= 0.0 ? 1.0 : std::max(0.1, s / (s - q));
      const Real den = s + omega * q;
      // No defined update once the denominator is not positive: keep B.
      c = den > 0.0 ? omega / den : 0.0;
    }
    if (c != 0.0)
      for (Int j = 0; j < n; ++j)
        for (Int k = 0; k < n; ++k) B(j, k) -= c * w1[j] * w0[k];
  }
  for (Int j = 0; j < n; ++j) {
    Real v = 0.0;
    for (Int k = 0; k < n; ++k) v -= B(j, k) * g[k];
    step[j] = v;
    if (adv) x[j] += v;
  }
  for (Int k = 0; k < n; ++k) gold[k] = g[k];
}
