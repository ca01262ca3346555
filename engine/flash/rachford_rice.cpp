// Phase splits at fixed K-values: two-phase Rachford-Rice and the multiphase minimum.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/flash/flash.h"

namespace kdx::flash {

namespace {

double rr_f(const std::vector<double>& z, const std::vector<double>& K, double b, double& df) {
  double f = 0;
  df = 0;
  for (size_t i = 0; i < z.size(); ++i) {
    double c = K[i] - 1.0, d = 1.0 + b * c;
    f += z[i] * c / d;
    df -= z[i] * c * c / (d * d);
  }
  return f;
}

// f decreases on (lo, hi); Newton from the mid-point, falling back to bisection whenever the
// step leaves the bracket or does not shrink it fast enough.
double rr_root(const std::vector<double>& z, const std::vector<double>& K, double lo, double hi) {
  double b = 0.5 * (lo + hi);
  for (int it = 0; it < 200; ++it) {
    double df = 0, f = rr_f(z, K, b, df);
    if (f == 0) return b;
    if (f > 0) lo = b; else hi = b;
    double bn = df != 0 ? b - f / df : 0.5 * (lo + hi);
    if (!(bn > lo && bn < hi)) bn = 0.5 * (lo + hi);
    if (std::fabs(bn - b) <= 1e-15 * std::max(1.0, std::fabs(b)) || hi - lo <= 1e-15) return bn;
    b = bn;
  }
  return b;
}

}  // namespace

bool rachford_rice(const std::vector<double>& z, const std::vector<double>& K, double& beta,
                   std::vector<double>& x, std::vector<double>& y, bool negative) {
  const size_t n = z.size();
  if (K.size() != n || n == 0) return false;
  double kmin = std::numeric_limits<double>::infinity(), kmax = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!(K[i] >= 0) || !std::isfinite(K[i]) || z[i] < 0) return false;
    if (z[i] > 0) {
      kmin = std::min(kmin, K[i]);
      kmax = std::max(kmax, K[i]);
    }
  }
  double df = 0;
  if (kmax <= 1.0) {
    beta = 0;  // nothing would vaporise
  } else if (kmin >= 1.0) {
    beta = 1;
  } else if (!negative) {
    if (rr_f(z, K, 0.0, df) <= 0) beta = 0;
    else if (rr_f(z, K, 1.0, df) >= 0) beta = 1;
    else beta = rr_root(z, K, 0.0, 1.0);
  } else {
    // Compositions stay positive for beta strictly between these poles.
    double lo = 1.0 / (1.0 - kmax), hi = kmin > 0 ? 1.0 / (1.0 - kmin) : 1e300;
    double span = hi - lo;
    beta = rr_root(z, K, lo + 1e-14 * span, hi - 1e-14 * span);
  }
  x.assign(n, 0.0);
  y.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = z[i] / (1.0 + beta * (K[i] - 1.0));
    y[i] = K[i] * x[i];
  }
  return true;
}

// Michelsen's function Q(b) = sum_k b_k - sum_i z_i ln(sum_k b_k K_k,i) is convex; its minimum
// over b >= 0 is the split, phases at zero being those that do not form.
bool multiphase_split(const std::vector<double>& z, const std::vector<std::vector<double>>& K,
                      std::vector<double>& beta) {
  const size_t np = K.size(), n = z.size();
  if (np == 0 || np > 3) return false;
  double sum = 0;
  if (beta.size() == np)
    for (double b : beta) sum += b;
  if (beta.size() != np || std::fabs(sum - 1.0) > 1e-3) beta.assign(np, 1.0 / double(np));
  for (auto& b : beta) b = std::max(b, 0.0);

  auto Q = [&](const double* b) {
    double q = 0;
    for (size_t k = 0; k < np; ++k) q += b[k];
    for (size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      double t = 0;
      for (size_t k = 0; k < np; ++k) t += b[k] * K[k][i];
      if (!(t > 0)) return std::numeric_limits<double>::infinity();
      q -= z[i] * std::log(t);
    }
    return q;
  };
  // Q at the current b: the accepted trial's, carried from step to step.
  double qb = Q(beta.data());
  if (!std::isfinite(qb)) beta.assign(np, 1.0 / double(np)), qb = Q(beta.data());
  if (!std::isfinite(qb)) return false;

  for (int it = 0; it < 200; ++it) {
    double g[3] = {1, 1, 1}, H[3][3] = {};
    for (size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      double t = 0;
      for (size_t k = 0; k < np; ++k) t += beta[k] * K[k][i];
      for (size_t k = 0; k < np; ++k) {
        g[k] -= z[i] * K[k][i] / t;
        for (size_t m = 0; m < np; ++m) H[k][m] += z[i] * K[k][i] * K[m][i] / (t * t);
      }
    }
    // Free variables: positive ones, and bound ones whose gradient points inside.
    bool freev[3] = {};
    double kkt = 0;
    for (size_t k = 0; k < np; ++k) {
      freev[k] = beta[k] > 0 || g[k] < 0;
      if (freev[k]) kkt = std::max(kkt, std::fabs(g[k]));
    }
    if (kkt < 1e-13) return true;
    // Newton step on the free set (at most 3x3, solved by elimination with a small ridge).
    size_t idx[3], m = 0;
    for (size_t k = 0; k < np; ++k)
      if (freev[k]) idx[m++] = k;
    double A[3][4] = {};
    for (size_t a = 0; a < m; ++a) {
      for (size_t c = 0; c < m; ++c) A[a][c] = H[idx[a]][idx[c]];
      A[a][a] += 1e-14 * (1.0 + A[a][a]);
      A[a][m] = -g[idx[a]];
    }
    for (size_t p = 0; p < m; ++p) {
      size_t piv = p;
      for (size_t r = p + 1; r < m; ++r)
        if (std::fabs(A[r][p]) > std::fabs(A[piv][p])) piv = r;
      for (size_t c = 0; c <= m; ++c) std::swap(A[p][c], A[piv][c]);
      if (A[p][p] == 0) return true;  // flat along a direction: any point on it is the minimum
      for (size_t r = p + 1; r < m; ++r) {
        double f = A[r][p] / A[p][p];
        for (size_t c = p; c <= m; ++c) A[r][c] -= f * A[p][c];
      }
    }
    double d[3] = {};
    for (size_t p = m; p-- > 0;) {
      double s = A[p][m];
      for (size_t c = p + 1; c < m; ++c) s -= A[p][c] * d[c];
      d[p] = s / A[p][p];
    }
    double step[3] = {}, trial[3] = {};
    for (size_t a = 0; a < m; ++a) step[idx[a]] = d[a];
    // Projected backtracking: stay at b >= 0 and decrease Q.
    double q0 = qb, alpha = 1.0;
    bool moved = false;
    for (int ls = 0; ls < 60; ++ls, alpha *= 0.5) {
      for (size_t k = 0; k < np; ++k) trial[k] = std::max(0.0, beta[k] + alpha * step[k]);
      double q1 = Q(trial);
      if (q1 <= q0) {
        moved = true;
        qb = q1;
        break;
      }
    }
    if (!moved) return true;  // no further decrease representable: this is the minimum to round-off
    double change = 0;
    for (size_t k = 0; k < np; ++k) change = std::max(change, std::fabs(trial[k] - beta[k]));
    std::copy(trial, trial + np, beta.begin());
    if (change < 1e-15) return true;
  }
  return true;
}

}  // namespace kdx::flash
