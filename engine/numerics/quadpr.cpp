// Box-constrained convex quadratic program by a primal active-set method:
//   minimise 1/2 d'Hd - g'd subject to lo <= d <= hi, H symmetric positive semidefinite.
// A singular H is handled on each free subspace through its eigen-decomposition: the
// minimum-norm minimiser when the objective is bounded there, otherwise a walk along a
// direction of unbounded descent to the first bound it meets. The problem is first scaled to a
// unit diagonal, so that variables of very different sizes do not pass for a singular Hessian.
//
// ZMTH_QUADPR(n, h, ldh, g, lo, hi, d, res, work1, nfree, work2): d receives the minimiser;
// nfree the number of variables not held at a bound; res 0, or -1 when the objective is
// unbounded below (an infinite bound on a descent direction), or -2 when the iteration limit
// was reached. work1, work2 are not used.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

enum class Held { no, lower, upper };

// The active-set method on a problem whose Hessian has (where positive) a unit diagonal.
void solve(Int n, const Real* h, Int ldh, const Real* g, const Real* lo, const Real* hi, Real* d, Int* res,
           Int* nfree) {
  auto H = [&](Int i, Int j) { return h[i + j * ldh]; };
  Real hmax = 0;
  for (Int j = 0; j < n; ++j)
    for (Int i = 0; i < n; ++i) hmax = std::max(hmax, std::fabs(H(i, j)));
  const Real eig_tol = 1e-12 * std::max(hmax, 1e-300);

  // Start at the feasible point nearest 0, holding the variables whose box is a single point.
  std::vector<Held> held(n, Held::no);
  for (Int i = 0; i < n; ++i) {
    const Real l = std::min(lo[i], hi[i]), u = std::max(lo[i], hi[i]);
    d[i] = std::clamp(0.0, l, u);
    if (d[i] == l) held[i] = Held::lower;
    else if (d[i] == u) held[i] = Held::upper;
  }
  // Variables start free unless the box forces them; the loop releases or holds as needed.
  for (Int i = 0; i < n; ++i)
    if (lo[i] < hi[i]) held[i] = Held::no;

  const int limit = static_cast<int>(10 * n + 20);
  int it = 0;
  for (; it < limit; ++it) {
    // Gradient of the objective: q = H d - g.
    std::vector<Real> q(n);
    for (Int i = 0; i < n; ++i) {
      Real v = -g[i];
      for (Int j = 0; j < n; ++j) v += H(i, j) * d[j];
      q[i] = v;
    }
    std::vector<Int> fr;
    for (Int i = 0; i < n; ++i)
      if (held[i] == Held::no) fr.push_back(i);
    const Int m = static_cast<Int>(fr.size());
    std::vector<Real> p(n, 0.0);
    bool unbounded_dir = false;
    if (m > 0) {
      Eigen::MatrixXd Hf(m, m);
      Eigen::VectorXd qf(m);
      for (Int a = 0; a < m; ++a) {
        qf(a) = q[fr[a]];
        for (Int b = 0; b < m; ++b) Hf(a, b) = 0.5 * (H(fr[a], fr[b]) + H(fr[b], fr[a]));
      }
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(Hf);
      const auto& V = es.eigenvectors();
      const auto& L = es.eigenvalues();
      Eigen::VectorXd pf = Eigen::VectorXd::Zero(m), nullpart = Eigen::VectorXd::Zero(m);
      for (Int k = 0; k < m; ++k) {
        const Real c = V.col(k).dot(qf);
        if (L(k) > eig_tol) pf -= (c / L(k)) * V.col(k);
        else nullpart -= c * V.col(k);
      }
      // Gradient with a part in the null space: the objective falls without limit along it.
      if (nullpart.norm() > 1e-12 * std::max(1.0, qf.norm())) {
        pf = nullpart;
        unbounded_dir = true;
      }
      for (Int a = 0; a < m; ++a) p[fr[a]] = pf(a);
    }
    Real pnorm = 0;
    for (Real v : p) pnorm = std::max(pnorm, std::fabs(v));
    if (pnorm <= 1e-14 * std::max(1.0, *std::max_element(d, d + n, [](Real a, Real b) { return std::fabs(a) < std::fabs(b); }))) {
      // Stationary on the free set: release the held variable whose multiplier has the wrong sign.
      Int worst = -1;
      Real wv = 0;
      for (Int i = 0; i < n; ++i) {
        if (!(lo[i] < hi[i])) continue;
        const Real viol = held[i] == Held::lower ? -q[i] : held[i] == Held::upper ? q[i] : 0.0;
        if (viol > wv + 1e-14 * std::max(1.0, std::fabs(g[i]))) { wv = viol; worst = i; }
      }
      if (worst < 0) break;
      held[worst] = Held::no;
      continue;
    }
    // Longest step along p that stays in the box (the full step when bounded and feasible).
    Real alpha = unbounded_dir ? HUGE_VAL : 1.0;
    Int block = -1;
    Held block_side = Held::no;
    for (Int i = 0; i < n; ++i) {
      if (p[i] > 0 && hi[i] < HUGE_VAL) {
        const Real t = (hi[i] - d[i]) / p[i];
        if (t < alpha) { alpha = t; block = i; block_side = Held::upper; }
      } else if (p[i] < 0 && lo[i] > -HUGE_VAL) {
        const Real t = (lo[i] - d[i]) / p[i];
        if (t < alpha) { alpha = t; block = i; block_side = Held::lower; }
      }
    }
    if (!std::isfinite(alpha)) {
      *res = -1;
      break;
    }
    alpha = std::max(alpha, 0.0);
    for (Int i = 0; i < n; ++i) d[i] += alpha * p[i];
    if (block >= 0) {
      d[block] = block_side == Held::upper ? hi[block] : lo[block];
      held[block] = block_side;
    }
  }
  if (it >= limit) *res = -2;
  Int count = 0;
  for (Int i = 0; i < n; ++i)
    if (held[i] == Held::no) ++count;
  *nfree = count;
}

}  // namespace

// Variables of very different sizes (a reflux ratio beside a flow in kmol/s) give a Hessian whose
// entries span many decades: its small eigenvalue would fall under a tolerance taken from the
// largest entry and the problem would be read as singular. The method therefore works on
// d = S y with S = diag(1 / sqrt(H_ii)), where the Hessian has a unit diagonal.
extern "C" void ZMTH_QUADPR(const Int* np, const Real* h, const Int* ldhp, const Real* g, const Real* lo,
                            const Real* hi, Real* d, Int* res, Real* /*work1*/, Int* nfree, Real* /*work2*/) {
  const Int n = *np, ldh = *ldhp;
  *res = 0;
  if (n <= 0) {
    *nfree = 0;
    return;
  }
  std::vector<Real> sc(n), hs(n * n), gs(n), ls(n), us(n), y(n);
  for (Int i = 0; i < n; ++i) {
    const Real hii = h[i + i * ldh];
    sc[i] = hii > 0.0 && std::isfinite(hii) ? 1.0 / std::sqrt(hii) : 1.0;
  }
  for (Int i = 0; i < n; ++i) {
    for (Int j = 0; j < n; ++j) hs[i + j * n] = sc[i] * h[i + j * ldh] * sc[j];
    gs[i] = sc[i] * g[i];
    ls[i] = lo[i] / sc[i];
    us[i] = hi[i] / sc[i];
  }
  solve(n, hs.data(), n, gs.data(), ls.data(), us.data(), y.data(), res, nfree);
  for (Int i = 0; i < n; ++i) d[i] = std::clamp(sc[i] * y[i], std::min(lo[i], hi[i]), std::max(lo[i], hi[i]));
}
