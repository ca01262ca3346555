// Damped Newton solver for sparse (or dense) nonlinear systems by reverse communication, with
// bounds, per-unknown step limits, row scaling, a backtracking line search and a dogleg
// trust-region fallback. ZMTH_NSOLVE and ZMTH_NSOLVE2 share it; ZMTH_NSLSAV saves and restores
// the solve in progress around a nested one. The protocol is in docs/numerics.md.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/numerics/numerics.h"
#include "engine/numerics/sparse_lu.h"

using kdx::Int;
using kdx::Real;
using kdx::numerics::LuStatus;
using kdx::numerics::SparseLu;

namespace {

// Request codes handed back to the caller.
constexpr Int kResStart = 2;    // residuals at the starting point
constexpr Int kResNewton = 3;   // residuals at the full (bounded) Newton step
constexpr Int kResSearch = 4;   // residuals at a shortened step of the line search
constexpr Int kResDogleg = 5;   // residuals at a dogleg trial, or again at the point kept
constexpr Int kJacobian = 6;
// The most trial points an iteration's line search takes.
constexpr Int kMaxTrials = 5;
// The watchdog: the most the first trusted full step may raise the error, the full steps it
// trusts before one must fall below the base it left, and the iterations it waits after a watch
// that failed.
constexpr Real kWatchRise = 100.0;
constexpr int kWatchSteps = 4, kWatchWait = 3;
// Scaling 4: a line-search step (shorter than Newton's) that lowers the scaled merit by less than
// this share has stalled there, and the solve goes on in unscaled rows ...
constexpr Real kStallGain = 1e-3;
// ... and so has any step that lowers it by less than kTradeGain while the unscaled error stands
// above kTradeRise times where the solve began: the scaled rows are then trading the caller's
// error for their own. A dogleg trial that takes that error above kTradeRise times where the
// solve began fails, whatever it gains in scaled rows.
constexpr Real kTradeGain = 0.1, kTradeRise = 2.0;
// On request (kKeepFlows added to the scaling switch) an unknown bounded below by zero (a flow)
// that a step would take below zero keeps this share of its value instead of landing on the
// bound: a vanishing flow shrinks a hundredfold a step and never sits on zero, where a phase
// whose component flows all lie on the bound has no composition and its equilibrium rows leave
// the Jacobian singular.
constexpr Real kKeptShare = 0.01;
constexpr Int kKeepFlows = 10;
// Endings.
constexpr Int kConverged = 0, kIterLimit = -1, kDiverge = -2, kOnBound = -3, kBadStructure = -4,
              kNumSingular = -5, kNoStorage = -6, kStructSingular = -7;

// The arguments both entries share, by name.
struct Args {
  Int n = 0, nnz = 0;
  Real *x = nullptr, *hi = nullptr, *lo = nullptr, *maxstep = nullptr, *f = nullptr, *jv = nullptr;
  const Int *rows = nullptr, *cols = nullptr;
  Real tol = 0, divergence = 0, radius_factor = 0.1, rmiss = 1e35;
  Real* err = nullptr;
  Int worklen = 0, maxit = 0, maxtrials = 5, bound_limit = 5, mode = 2, storage = 1, scaling = 0;
  bool keep_flows = false;
  Int* iter = nullptr;
  Int* reuse = nullptr;
  Int* request = nullptr;
  const Real* scale_in = nullptr;  // caller's equation scale factors (ZMTH_NSOLVE2)
  Int* info = nullptr;             // ZMTH_NSOLVE2 information block
};

enum class NsolvePhase {
  idle,
  start,
  jacobian,
  newton_trial,
  search_trial,
  dogleg_trial,
  reevaluate,
  back_to_base,
  watch_back
};

// LU with partial pivoting of a dense column-major matrix, in place: the solver's dense storage
// (every entry of the matrix present, in column order). A sparse factorisation of a full matrix
// spends most of its time on its own bookkeeping; the SUM-RATES inside loop's Jacobian is full.
struct DenseLu {
  Int n = 0;
  std::vector<Real> a;
  std::vector<Int> piv;
  // col[i] -= m * lk[i] for i in [from, to): columns j and k of the factor never overlap, and
  // four independent entries a pass let the compiler use its vector unit; every entry's
  // arithmetic is the same as one at a time.
  static void eliminate_column(Real* __restrict col, const Real* __restrict lk, Real m, Int from, Int to) {
    Int i = from;
    for (; i + 4 <= to; i += 4) {
      col[i] -= m * lk[i];
      col[i + 1] -= m * lk[i + 1];
      col[i + 2] -= m * lk[i + 2];
      col[i + 3] -= m * lk[i + 3];
    }
    for (; i < to; ++i) col[i] -= m * lk[i];
  }
  // The same for two columns at once, each entry of lk loaded once for both.
  static void eliminate_two_columns(Real* __restrict c1, Real* __restrict c2, const Real* __restrict lk, Real m1,
                                    Real m2, Int from, Int to) {
    Int i = from;
    for (; i + 2 <= to; i += 2) {
      c1[i] -= m1 * lk[i];
      c1[i + 1] -= m1 * lk[i + 1];
      c2[i] -= m2 * lk[i];
      c2[i + 1] -= m2 * lk[i + 1];
    }
    for (; i < to; ++i) c1[i] -= m1 * lk[i], c2[i] -= m2 * lk[i];
  }
  // Rank-one changes since the factorisation, J := J + u v', kept as w = J^-1 u (J before the
  // change), v and 1 / (1 + v'w): a solve is the factors' solve followed by each correction in
  // turn (Sherman and Morrison), n^2 work where a new factorisation is n^3.
  std::vector<Real> w, v, inv_den;
  Int changes = 0;
  // False when a pivot vanishes or the smallest pivot falls below 1e-15 of the largest (the
  // sparse factorisation's reciprocal-condition test).
  bool factor(Int order, const Real* values) {
    n = order;
    changes = 0;
    w.clear(), v.clear(), inv_den.clear();
    a.assign(values, values + n * n);
    piv.assign(static_cast<size_t>(n), 0);
    Real umax = 0.0, umin = HUGE_VAL;
    for (Int k = 0; k < n; ++k) {
      Int p = k;
      Real big = std::fabs(a[k * n + k]);
      for (Int i = k + 1; i < n; ++i)
        if (std::fabs(a[k * n + i]) > big) big = std::fabs(a[k * n + i]), p = i;
      piv[static_cast<size_t>(k)] = p;
      if (!(big > 0.0) || !std::isfinite(big)) return false;
      if (p != k)
        for (Int j = 0; j < n; ++j) std::swap(a[j * n + k], a[j * n + p]);
      const Real d = a[k * n + k];
      umax = std::max(umax, big), umin = std::min(umin, big);
      for (Int i = k + 1; i < n; ++i) a[k * n + i] /= d;
      Int j = k + 1;
      for (; j + 1 < n; j += 2) {
        const Real m1 = a[j * n + k], m2 = a[(j + 1) * n + k];
        if (m1 != 0.0 && m2 != 0.0)
          eliminate_two_columns(&a[j * n], &a[(j + 1) * n], &a[k * n], m1, m2, k + 1, n);
        else if (m1 != 0.0)
          eliminate_column(&a[j * n], &a[k * n], m1, k + 1, n);
        else if (m2 != 0.0)
          eliminate_column(&a[(j + 1) * n], &a[k * n], m2, k + 1, n);
      }
      if (j < n && a[j * n + k] != 0.0) eliminate_column(&a[j * n], &a[k * n], a[j * n + k], k + 1, n);
    }
    return umin >= 1e-15 * umax;
  }
  void solve(Real* b) const {
    for (Int k = 0; k < n; ++k) std::swap(b[k], b[piv[static_cast<size_t>(k)]]);
    for (Int k = 0; k < n; ++k)
      for (Int i = k + 1; i < n; ++i) b[i] -= a[k * n + i] * b[k];
    for (Int k = n - 1; k >= 0; --k) {
      b[k] /= a[k * n + k];
      for (Int i = 0; i < k; ++i) b[i] -= a[k * n + i] * b[k];
    }
    for (Int c = 0; c < changes; ++c) {
      const Real* wc = &w[static_cast<size_t>(c * n)];
      const Real* vc = &v[static_cast<size_t>(c * n)];
      Real t = 0.0;
      for (Int i = 0; i < n; ++i) t += vc[i] * b[i];
      t *= inv_den[static_cast<size_t>(c)];
      for (Int i = 0; i < n; ++i) b[i] -= t * wc[i];
    }
  }
  // The factors brought to J + u v' without factorising again. False (nothing changed) when the
  // factors hold no matrix of this order, too many changes are kept, or 1 + v'J^-1 u is small
  // enough that the changed matrix may be far worse conditioned than the factorised one: a new
  // factorisation, with its pivot test, decides then.
  bool change(Int order, const Real* u, const Real* vn) {
    if (order != n || n == 0 || changes >= kMostChanges) return false;
    std::vector<Real> wn(u, u + n);
    solve(wn.data());
    Real den = 1.0;
    for (Int i = 0; i < n; ++i) den += vn[i] * wn[i];
    if (!std::isfinite(den) || !(std::fabs(den) >= kLeastDenominator)) return false;
    w.insert(w.end(), wn.begin(), wn.end());
    v.insert(v.end(), vn, vn + n);
    inv_den.push_back(1.0 / den);
    ++changes;
    return true;
  }
  static constexpr Int kMostChanges = 32;
  static constexpr Real kLeastDenominator = 0.1;
};

struct Solve {
  NsolvePhase phase = NsolvePhase::idle;
  Int n = 0, nnz = 0, it0 = 0;
  bool dense = false;
  std::vector<Real> xb, fb, dx, scale, xbest, sdog, grad, cauchy;
  std::vector<Real> xprev, fprev;  // the base point before the current one
  Real eb = 0, ebest = 0, lambda = 1, radius = 0, pred = 0;
  bool radius_set = false, clipped = false, best_clipped = false, scale_fixed = false;
  int trials = 0, stuck = 0;
  // Scaling 4: the line search's merit is in scaled rows while the ending is judged on the
  // unscaled error eu (eu0 where the solve began); merit_scaled says the scales still stand.
  bool merit_scaled = false;
  Real eu = 0, eu0 = 0;
  // The watchdog: full steps taken on trust while the line search crawled, and the base they
  // left, to which the solve returns unless they come back below it.
  bool watch = false;
  int watch_wait = 0, watch_count = 0;
  Real last_lambda = 1, we = 0;
  std::vector<Real> wx;
  std::vector<Int> jr, jc;   // pattern of the kept Jacobian (1-based)
  std::vector<Real> jval;    // its values, for the dogleg
  std::unique_ptr<SparseLu> lu = std::make_unique<SparseLu>();
  DenseLu dlu;
  // The kept Jacobian moved by the last step's update alone, by change_u change_v'.
  bool changed = false;
  std::vector<Real> change_u, change_v;
  Int nres = 0, njac = 0, nfact = 0, nsearch = 0, ndog = 0;
};

std::unique_ptr<Solve> g_solve = std::make_unique<Solve>();
std::map<const void*, std::unique_ptr<Solve>> g_saved;

bool finite_vec(const Real* v, Int n) {
  for (Int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

Real error_of(const Solve& s, const Real* f) {
  Real sum = 0;
  for (Int i = 0; i < s.n; ++i) {
    const Real r = f[i] / s.scale[i];
    sum += r * r;
  }
  const Real e = std::sqrt(sum / static_cast<Real>(s.n));
  return std::isfinite(e) ? e : HUGE_VAL;
}

Real unscaled_error(const Solve& s, const Real* f) {
  Real sum = 0;
  for (Int i = 0; i < s.n; ++i) sum += f[i] * f[i];
  const Real e = std::sqrt(sum / static_cast<Real>(s.n));
  return std::isfinite(e) ? e : HUGE_VAL;
}

Int finish(Solve& s, const Args& a, Int code) {
  s.phase = NsolvePhase::idle;
  *a.request = code;
  if (a.info) {
    a.info[0] = *a.iter - s.it0;
    a.info[1] = s.nres;
    a.info[2] = s.njac;
    a.info[3] = s.nfact;
    a.info[4] = s.nsearch;
    a.info[5] = s.ndog;
    a.info[6] = code;
  }
  return code;
}

Int ask(Solve& s, const Args& a, NsolvePhase next, Int code) {
  s.phase = next;
  *a.request = code;
  return code;
}

// x := base + t·step, each unknown held inside its bounds (a positive flow short of zero);
// tells whether any was held.
bool place(const Args& a, const std::vector<Real>& base, const std::vector<Real>& step, Real t) {
  bool held = false;
  for (Int i = 0; i < a.n; ++i) {
    Real v = base[i] + t * step[i];
    const Real lo = a.lo[i], hi = a.hi[i];
    if (lo < hi || lo == hi) {
      if (a.keep_flows && v < lo && lo == 0.0 && base[i] > 0.0 && kKeptShare * base[i] <= hi) {
        v = kKeptShare * base[i];
        held = true;
      }
      if (v < lo) { v = lo; held = true; }
      if (v > hi) { v = hi; held = true; }
    }
    a.x[i] = v;
  }
  return held;
}

// Step 1: a new solve at the caller's x.
Int start(Solve& s, const Args& a) {
  auto lu = std::move(s.lu);
  s = Solve{};
  s.lu = lu ? std::move(lu) : std::make_unique<SparseLu>();
  s.n = a.n;
  s.nnz = a.nnz;
  s.dense = a.storage == 2;
  s.it0 = *a.iter;
  if (a.n < 1 || a.nnz < 1 || (s.dense && a.nnz < a.n * a.n)) return finish(s, a, kBadStructure);
  s.scale.assign(a.n, 1.0);
  if (a.scaling == 3 && a.scale_in) {
    for (Int i = 0; i < a.n; ++i) s.scale[i] = (a.scale_in[i] > 0 && std::isfinite(a.scale_in[i])) ? a.scale_in[i] : 1.0;
    s.scale_fixed = true;
  }
  for (Int i = 0; i < a.n; ++i) a.x[i] = std::min(std::max(a.x[i], a.lo[i]), a.hi[i] >= a.lo[i] ? a.hi[i] : a.x[i]);
  return ask(s, a, NsolvePhase::start, kResStart);
}

// Scaling 4 goes back to unscaled rows for the rest of the solve.
void drop_merit_scales(Solve& s) {
  s.merit_scaled = false;
  std::fill(s.scale.begin(), s.scale.end(), 1.0);
  s.eb = unscaled_error(s, s.fb.data());
}

// Step 2: the point whose residuals were just evaluated becomes the base of the next
// iteration; judge convergence, then ask for the Jacobian there.
Int accept_point(Solve& s, const Args& a, bool counts_iteration) {
  s.last_lambda = s.phase == NsolvePhase::search_trial ? s.lambda : s.phase == NsolvePhase::reevaluate ? 0.0 : 1.0;
  if (counts_iteration && !s.watch && s.watch_wait > 0) --s.watch_wait;
  s.xprev.swap(s.xb);
  s.fprev.swap(s.fb);
  s.xb.assign(a.x, a.x + a.n);
  s.fb.assign(a.f, a.f + a.n);
  const Real e_old = s.eb;
  s.eb = error_of(s, a.f);
  s.eu = a.scaling == 4 ? unscaled_error(s, a.f) : s.eb;
  if (!counts_iteration && s.eu0 == 0) s.eu0 = s.eu;
  *a.err = s.eu;
  if (counts_iteration) {
    *a.iter += 1;
    // A step held on its bounds that hardly helps, iteration after iteration, is stuck.
    s.stuck = (s.clipped && s.eb > 0.99 * e_old) ? s.stuck + 1 : 0;
    if (s.merit_scaled && ((s.last_lambda < 1.0 && s.eb > (1.0 - kStallGain) * e_old) ||
                           (s.eb > (1.0 - kTradeGain) * e_old && s.eu > kTradeRise * s.eu0)))
      drop_merit_scales(s);
  }
  if (s.eu <= a.tol) return finish(s, a, kConverged);
  if (!std::isfinite(s.eu) || (a.divergence > 0 && s.eu > a.divergence)) return finish(s, a, kDiverge);
  if (a.bound_limit > 0 && s.stuck >= a.bound_limit) return finish(s, a, kOnBound);
  const Int maxit = a.maxit > 0 ? a.maxit : 50;
  if (*a.iter - s.it0 >= maxit) return finish(s, a, kIterLimit);
  return ask(s, a, NsolvePhase::jacobian, kJacobian);
}

// A Jacobian handed back as it was factorised last (a caller that keeps the one it built) is
// brought to the new base point by the last step: row by row over its pattern, the least change
// that makes it reproduce the change of the residuals along that step (Schubert's sparse form of
// Broyden's update). A frozen Jacobian leaves a strongly nonlinear system crawling by line search.
// Answers whether it was applied; u and v then hold it as J := J + u v' for every row whose
// entries it moved (u is 0 in the others), which is the whole change when every entry is present.
bool schubert_update(const Solve& s, const Args& a, std::vector<Real>& u, std::vector<Real>& v) {
  if (static_cast<Int>(s.xprev.size()) != a.n || static_cast<Int>(s.fprev.size()) != a.n) return false;
  const size_t nz = s.jr.size();
  std::vector<Real> step(a.n), den(a.n, 0.0), miss(a.n);
  for (Int j = 0; j < a.n; ++j) step[j] = s.xb[j] - s.xprev[j];
  for (Int i = 0; i < a.n; ++i) miss[i] = s.fb[i] - s.fprev[i];
  if (s.dense) {
    // The same sums and changes, entry by entry in the pattern's order, by columns.
    for (Int j = 0; j < a.n; ++j) {
      const Real* col = a.jv + static_cast<size_t>(j) * a.n;
      const Real sj = step[j];
      for (Int i = 0; i < a.n; ++i) {
        miss[i] -= col[i] * sj;
        den[i] += sj * sj;
      }
    }
    bool every_row = true;
    for (Int i = 0; i < a.n; ++i) every_row = every_row && den[i] > 0.0 && std::isfinite(miss[i]);
    for (Int j = 0; j < a.n; ++j) {
      Real* col = a.jv + static_cast<size_t>(j) * a.n;
      const Real sj = step[j];
      if (every_row)
        for (Int i = 0; i < a.n; ++i) col[i] += miss[i] * sj / den[i];
      else
        for (Int i = 0; i < a.n; ++i)
          if (den[i] > 0.0 && std::isfinite(miss[i])) col[i] += miss[i] * sj / den[i];
    }
  } else {
    for (size_t k = 0; k < nz; ++k) {
      const Int i = s.jr[k] - 1, j = s.jc[k] - 1;
      miss[i] -= a.jv[k] * step[j];
      den[i] += step[j] * step[j];
    }
    for (size_t k = 0; k < nz; ++k) {
      const Int i = s.jr[k] - 1, j = s.jc[k] - 1;
      if (den[i] > 0.0 && std::isfinite(miss[i])) a.jv[k] += miss[i] * step[j] / den[i];
    }
  }
  u.assign(a.n, 0.0);
  for (Int i = 0; i < a.n; ++i)
    if (den[i] > 0.0 && std::isfinite(miss[i])) u[i] = miss[i] / den[i];
  v.swap(step);
  return true;
}

Int dense_newton_step(Solve& s, const Args& a);
Int bounded_newton_trial(Solve& s, const Args& a);

// Step 3: factorise the Jacobian at the base point and form the bounded Newton step.
Int newton_step(Solve& s, const Args& a) {
  s.njac += 1;
  // Pattern: the caller's lists, or all entries of a dense column-major matrix.
  if (s.dense) {
    if (s.jr.empty()) {
      for (Int j = 1; j <= a.n; ++j)
        for (Int i = 1; i <= a.n; ++i) { s.jr.push_back(i); s.jc.push_back(j); }
    }
  } else {
    s.jr.assign(a.rows, a.rows + a.nnz);
    s.jc.assign(a.cols, a.cols + a.nnz);
    for (Int k = 0; k < a.nnz; ++k)
      if (s.jr[k] < 1 || s.jr[k] > a.n || s.jc[k] < 1 || s.jc[k] > a.n) return finish(s, a, kBadStructure);
  }
  const Int nz = static_cast<Int>(s.jr.size());
  s.changed = static_cast<Int>(s.jval.size()) == nz && std::equal(s.jval.begin(), s.jval.end(), a.jv) &&
              schubert_update(s, a, s.change_u, s.change_v);
  s.jval.assign(a.jv, a.jv + nz);
  if (!finite_vec(s.jval.data(), nz)) return finish(s, a, kNumSingular);
  if ((a.scaling == 3 || a.scaling == 4) && !s.scale_fixed) {
    // Equation scales from the first Jacobian: the largest entry of each row, kept for the solve.
    std::fill(s.scale.begin(), s.scale.end(), 0.0);
    for (Int k = 0; k < nz; ++k) s.scale[s.jr[k] - 1] = std::max(s.scale[s.jr[k] - 1], std::fabs(s.jval[k]));
    for (Real& v : s.scale) v = v > 0 ? std::max(v, 1e-6) : 1.0;
    s.scale_fixed = true;
    s.merit_scaled = a.scaling == 4;
    s.eb = error_of(s, s.fb.data());
    if (a.scaling == 3) *a.err = s.eu = s.eb;
  }
  if (s.dense) return dense_newton_step(s, a);
  LuStatus st = LuStatus::not_analysed;
  const bool reuse = a.reuse && *a.reuse != 0;
  if (reuse && s.lu->factored() && s.lu->n() == a.n) st = s.lu->refactor(nz, s.jr.data(), s.jc.data(), s.jval.data());
  if (st != LuStatus::ok) {
    st = s.lu->analyse_factor(a.n, nz, s.jr.data(), s.jc.data(), s.jval.data(), 0.1);
    if (a.reuse) *a.reuse = (st == LuStatus::ok) ? 1 : 0;
  }
  s.nfact += 1;
  switch (st) {
    case LuStatus::ok: break;
    case LuStatus::structurally_singular: return finish(s, a, kStructSingular);
    case LuStatus::numerically_singular:
    case LuStatus::unstable: return finish(s, a, kNumSingular);
    case LuStatus::out_of_memory: return finish(s, a, kNoStorage);
    default: return finish(s, a, kBadStructure);
  }
  if (a.worklen > 0 && s.lu->factor_entries() - a.n > a.worklen) return finish(s, a, kNoStorage);
  s.dx.assign(a.n, 0.0);
  for (Int i = 0; i < a.n; ++i) s.dx[i] = -s.fb[i];
  s.lu->solve(s.dx.data());
  return bounded_newton_trial(s, a);
}

// The dense storage's factorisation: the whole matrix in column order, which the dense pattern is.
// A kept Jacobian that only the last step's rank-one update moved keeps its factors, changed.
Int dense_newton_step(Solve& s, const Args& a) {
  if (!(s.changed && s.dlu.change(a.n, s.change_u.data(), s.change_v.data()))) {
    s.nfact += 1;
    if (!s.dlu.factor(a.n, s.jval.data())) return finish(s, a, kNumSingular);
  }
  s.dx.assign(a.n, 0.0);
  for (Int i = 0; i < a.n; ++i) s.dx[i] = -s.fb[i];
  s.dlu.solve(s.dx.data());
  return bounded_newton_trial(s, a);
}

// The Newton step at the base point, shortened to the step limits and placed within the bounds.
Int bounded_newton_trial(Solve& s, const Args& a) {
  if (!finite_vec(s.dx.data(), a.n)) return finish(s, a, kNumSingular);
  // Per-unknown step limits shorten the whole step, keeping its direction.
  Real t = 1.0;
  for (Int i = 0; i < a.n; ++i) {
    const Real m = a.maxstep ? a.maxstep[i] : 0.0;
    if (m > 0 && m < 0.5 * a.rmiss && std::fabs(s.dx[i]) > m) t = std::min(t, m / std::fabs(s.dx[i]));
  }
  for (Real& v : s.dx) v *= t;
  s.lambda = 1.0;
  s.trials = 1;
  s.ebest = HUGE_VAL;
  s.xbest.clear();
  s.clipped = place(a, s.xb, s.dx, 1.0);
  if (s.clipped) {
    // Every move the step asks for runs into a bound: nothing is left to try from here.
    Real moved = 0;
    for (Int i = 0; i < a.n; ++i) moved = std::max(moved, std::fabs(a.x[i] - s.xb[i]) / std::max(1.0, std::fabs(s.xb[i])));
    if (moved <= 1e-15) return finish(s, a, kOnBound);
  }
  return ask(s, a, NsolvePhase::newton_trial, kResNewton);
}

void remember_best(Solve& s, const Args& a, Real e) {
  if (e < s.ebest) {
    s.ebest = e;
    s.xbest.assign(a.x, a.x + a.n);
    s.best_clipped = s.clipped;
  }
}

// Dogleg set-up at the base point: gradient of |r|^2/2 and the Cauchy point, in scaled rows.
void dogleg_setup(Solve& s, const Args& a) {
  const Int nz = static_cast<Int>(s.jr.size());
  s.grad.assign(a.n, 0.0);
  for (Int k = 0; k < nz; ++k) {
    const Int i = s.jr[k] - 1, j = s.jc[k] - 1;
    s.grad[j] += s.jval[k] / s.scale[i] * (s.fb[i] / s.scale[i]);
  }
  std::vector<Real> jg(a.n, 0.0);
  for (Int k = 0; k < nz; ++k) jg[s.jr[k] - 1] += s.jval[k] / s.scale[s.jr[k] - 1] * s.grad[s.jc[k] - 1];
  Real g2 = 0, jg2 = 0;
  for (Int i = 0; i < a.n; ++i) { g2 += s.grad[i] * s.grad[i]; jg2 += jg[i] * jg[i]; }
  const Real alpha = jg2 > 0 ? g2 / jg2 : 0.0;
  s.cauchy.assign(a.n, 0.0);
  for (Int i = 0; i < a.n; ++i) s.cauchy[i] = -alpha * s.grad[i];
  if (!s.radius_set) {
    Real xn = 0;
    for (Real v : s.xb) xn += v * v;
    s.radius = std::max(a.radius_factor > 0 ? a.radius_factor : 0.1, 1e-3) * std::max(std::sqrt(xn), 1.0);
    s.radius_set = true;
  }
}

Real norm(const std::vector<Real>& v) {
  Real t = 0;
  for (Real e : v) t += e * e;
  return std::sqrt(t);
}

Int dogleg_trial(Solve& s, const Args& a) {
  const Real dn = norm(s.dx), cn = norm(s.cauchy);
  s.sdog.assign(a.n, 0.0);
  if (dn <= s.radius) {
    s.sdog = s.dx;
  } else if (cn >= s.radius || cn == 0.0) {
    const Real gn = norm(s.grad);
    if (gn > 0)
      for (Int i = 0; i < a.n; ++i) s.sdog[i] = -s.radius * s.grad[i] / gn;
  } else {
    Real qa = 0, qb = 0;
    for (Int i = 0; i < a.n; ++i) {
      const Real d = s.dx[i] - s.cauchy[i];
      qa += d * d;
      qb += 2 * s.cauchy[i] * d;
    }
    const Real qc = cn * cn - s.radius * s.radius;
    Real t = qa > 0 ? (-qb + std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc))) / (2 * qa) : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    for (Int i = 0; i < a.n; ++i) s.sdog[i] = s.cauchy[i] + t * (s.dx[i] - s.cauchy[i]);
  }
  // Predicted |r|^2 decrease under the linear model.
  std::vector<Real> r(a.n);
  for (Int i = 0; i < a.n; ++i) r[i] = s.fb[i];
  for (size_t k = 0; k < s.jr.size(); ++k) r[s.jr[k] - 1] += s.jval[k] * s.sdog[s.jc[k] - 1];
  Real f0 = 0, f1 = 0;
  for (Int i = 0; i < a.n; ++i) {
    f0 += (s.fb[i] / s.scale[i]) * (s.fb[i] / s.scale[i]);
    f1 += (r[i] / s.scale[i]) * (r[i] / s.scale[i]);
  }
  s.pred = f0 - f1;
  s.ndog += 1;
  s.clipped = place(a, s.xb, s.sdog, 1.0);
  return ask(s, a, NsolvePhase::dogleg_trial, kResDogleg);
}

// Step 4: no trial was good enough: fall back to the best point seen, if it improved at all.
Int give_up_or_best(Solve& s, const Args& a) {
  if (s.merit_scaled) {
    // The scaled rows found no better point: search the same step again in unscaled rows.
    drop_merit_scales(s);
    s.lambda = 1.0;
    s.trials = 1;
    s.ebest = HUGE_VAL;
    s.xbest.clear();
    s.clipped = place(a, s.xb, s.dx, 1.0);
    return ask(s, a, NsolvePhase::newton_trial, kResNewton);
  }
  if (!s.xbest.empty() && s.ebest < s.eb) {
    for (Int i = 0; i < a.n; ++i) a.x[i] = s.xbest[i];
    s.clipped = s.best_clipped;
    return ask(s, a, NsolvePhase::reevaluate, kResDogleg);
  }
  // Back to the last accepted point, evaluated once more so that the caller's state (which
  // followed the last trial) belongs to the x it is left with.
  for (Int i = 0; i < a.n; ++i) a.x[i] = s.xb[i];
  *a.err = s.eu;
  return ask(s, a, NsolvePhase::back_to_base, kResDogleg);
}

// Step 5: judge a trial point (its residuals just evaluated, x as the caller left it).
Int judge(Solve& s, const Args& a) {
  s.nres += 1;
  const Real e = finite_vec(a.f, a.n) ? error_of(s, a.f) : HUGE_VAL;
  if (std::isfinite(e)) remember_best(s, a, e);
  // More than five trials would only try steps shorter than about a thirtieth of Newton's, which
  // cost more than a new Jacobian where the step is better: a larger count asks for no more.
  const int limit = static_cast<int>(a.maxtrials > 0 ? std::min<Int>(a.maxtrials, kMaxTrials) : kMaxTrials);
  if (s.phase == NsolvePhase::dogleg_trial) {
    const Real actual = s.eb * s.eb * s.n - e * e * s.n;
    const Real step = norm(s.sdog);
    // Unlike Newton's direction, the dogleg's steepest-descent leg follows the row scales: a row
    // with a large derivative (an energy balance in the temperatures) weighs little there, and a
    // trial that breaks it lowers the scaled merit while the caller's error grows manyfold. Such a
    // trial is no progress: it fails, and with it, in the end, the scaled rows.
    const bool trades = s.merit_scaled && std::isfinite(e) && unscaled_error(s, a.f) > kTradeRise * s.eu0;
    if (std::isfinite(e) && !trades && s.pred > 0 && actual >= 1e-4 * s.pred) {
      const Real rho = actual / s.pred;
      if (rho > 0.75 && step >= 0.99 * s.radius) s.radius *= 2.0;
      else if (rho < 0.25) s.radius = 0.5 * step;
      return accept_point(s, a, true);
    }
    s.radius = 0.25 * step;
    if (++s.trials > 2 * limit || s.radius <= 1e-14 * std::max(1.0, norm(s.xb))) return give_up_or_best(s, a);
    return dogleg_trial(s, a);
  }
  if (s.watch) {
    // Each trusted full step must lower the error from the last; within kWatchSteps one must fall
    // below the base the watch left. Otherwise the solve goes back there and searches as before.
    s.watch = false;
    if (std::isfinite(e) && e <= (1.0 - 1e-4) * s.we) return accept_point(s, a, true);
    if (std::isfinite(e) && e < s.eb && ++s.watch_count < kWatchSteps) {
      s.watch = true;
      return accept_point(s, a, true);
    }
    s.watch_wait = kWatchWait;
    for (Int i = 0; i < a.n; ++i) a.x[i] = s.wx[i];
    s.clipped = false;
    return ask(s, a, NsolvePhase::watch_back, kResDogleg);
  }
  // Newton or line-search trial: sufficient decrease of the scaled error.
  if (std::isfinite(e) && e <= (1.0 - 1e-4 * s.lambda) * s.eb) return accept_point(s, a, true);
  const Int maxit = a.maxit > 0 ? a.maxit : 50;
  if (a.mode >= 2 && s.phase == NsolvePhase::newton_trial && s.watch_wait == 0 && s.last_lambda <= 0.1 &&
      std::isfinite(e) && e <= kWatchRise * s.eb && !s.clipped && *a.iter - s.it0 + kWatchSteps < maxit) {
    // The line search took a small part of the last step and the full step raises the error:
    // curvature far from the root (bilinear balances) rather than a wrong direction, so that the
    // search would crawl on steps of a few per cent. The full steps are taken on trust.
    s.watch = true;
    s.watch_count = 0;
    s.wx = s.xb;
    s.we = s.eb;
    return accept_point(s, a, true);
  }
  if (a.mode <= 1) {
    // Full steps only: a non-finite or worse point is still halved, never accepted blindly.
    if (std::isfinite(e) && e < 10.0 * s.eb) return accept_point(s, a, true);
  }
  if (s.trials >= limit) {
    if (a.mode >= 5) {
      s.trials = 1;
      dogleg_setup(s, a);
      return dogleg_trial(s, a);
    }
    return give_up_or_best(s, a);
  }
  // Backtrack: minimiser of the quadratic through |r(0)|^2, its slope -2|r(0)|^2 and |r(lambda)|^2.
  Real next = 0.5 * s.lambda;
  if (std::isfinite(e)) {
    const Real g0 = s.eb * s.eb, gl = e * e, l = s.lambda;
    const Real den = 2.0 * (gl - g0 + 2.0 * g0 * l);
    if (den > 0) next = std::clamp(2.0 * g0 * l * l / den, 0.1 * l, 0.5 * l);
  } else {
    next = 0.25 * s.lambda;
  }
  s.lambda = next;
  s.trials += 1;
  s.nsearch += 1;
  s.clipped = place(a, s.xb, s.dx, s.lambda);
  return ask(s, a, NsolvePhase::search_trial, kResSearch);
}

Int run(const Args& a) {
  Solve& s = *g_solve;
  if (*a.request == 1 || s.phase == NsolvePhase::idle) return start(s, a);
  switch (s.phase) {
    case NsolvePhase::start:
      s.nres += 1;
      if (!finite_vec(a.f, a.n)) {
        *a.err = HUGE_VAL;
        return finish(s, a, kDiverge);
      }
      s.eb = 0;
      return accept_point(s, a, false);
    case NsolvePhase::jacobian: return newton_step(s, a);
    case NsolvePhase::newton_trial:
    case NsolvePhase::search_trial:
    case NsolvePhase::dogleg_trial: return judge(s, a);
    case NsolvePhase::reevaluate:
      s.nres += 1;
      if (!finite_vec(a.f, a.n)) return give_up_or_best(s, a);
      return accept_point(s, a, true);
    case NsolvePhase::watch_back:
      // Back at the base the watch left: an ordinary iteration from there, its search untouched.
      s.nres += 1;
      if (!finite_vec(a.f, a.n)) {
        *a.err = HUGE_VAL;
        return finish(s, a, kDiverge);
      }
      s.phase = NsolvePhase::search_trial;
      s.lambda = 0.0;
      return accept_point(s, a, false);
    case NsolvePhase::back_to_base:
      s.nres += 1;
      *a.err = !finite_vec(a.f, a.n) ? HUGE_VAL : a.scaling == 4 ? unscaled_error(s, a.f) : error_of(s, a.f);
      return finish(s, a, kDiverge);
    case NsolvePhase::idle: break;
  }
  return start(s, a);
}

}  // namespace

namespace kdx::numerics {
void reset_nsolve() {
  g_solve = std::make_unique<Solve>();
  g_saved.clear();
}
}  // namespace kdx::numerics

#define NSOLVE_PARAMS                                                                                          \
  const Int *n, const Int *nnz, const Int * /*o3*/, const Int * /*o4*/, const Int * /*o5*/, Real *x,          \
      Real *hi, Real *lo, Real *maxstep, Real * /*v10*/, Real *f, const Int *rows, const Int *cols, Real *jv, \
      const Int * /*order*/, Int * /*i16*/, Int * /*i17*/, Int * /*i18*/, Int * /*i19*/, Int * /*i20*/,       \
      Real * /*r21*/, Real *r22, Real * /*r23*/, Real * /*w24*/, Real * /*w25*/, Real * /*w26*/,              \
      Real * /*w27*/, Real * /*w28*/, const Real *tol, const Real *divergence, const Real * /*tol2*/,        \
      const Real *radius_factor, Real *err, Real * /*r34*/, const Real *rglob, const Int *worklen,            \
      const Int *maxit, const Int *maxtrials, const Int *bound_limit, Int *iter, Int * /*i41*/,              \
      const Int *mode, Int * /*i43*/, Int *reuse, Int * /*i45*/, Int * /*i46*/, const Int * /*print*/,        \
      const Int *storage, const Int *scaling, Int * /*i50*/, Int * /*i51*/, const Int * /*imiss*/,           \
      const Int * /*unit*/, const Int * /*imiss2*/, Int *request

static Args make_args(const Int* n, const Int* nnz, Real* x, Real* hi, Real* lo, Real* maxstep, Real* f,
                      const Int* rows, const Int* cols, Real* jv, const Real* tol, const Real* divergence,
                      const Real* radius_factor, Real* err, const Real* rglob, const Int* worklen, const Int* maxit,
                      const Int* maxtrials, const Int* bound_limit, Int* iter, const Int* mode, Int* reuse,
                      const Int* storage, const Int* scaling, Int* request) {
  Args a;
  a.n = *n;
  a.nnz = *nnz;
  a.x = x; a.hi = hi; a.lo = lo; a.maxstep = maxstep; a.f = f; a.rows = rows; a.cols = cols; a.jv = jv;
  a.tol = *tol;
  a.divergence = *divergence;
  a.radius_factor = *radius_factor;
  a.err = err;
  a.rmiss = (rglob && *rglob > 0) ? *rglob : 1e35;
  a.worklen = *worklen;
  a.maxit = *maxit;
  a.maxtrials = *maxtrials;
  a.bound_limit = *bound_limit;
  a.iter = iter;
  a.mode = *mode;
  a.reuse = reuse;
  a.storage = *storage;
  a.keep_flows = *scaling >= kKeepFlows;
  a.scaling = a.keep_flows ? *scaling - kKeepFlows : *scaling;
  a.request = request;
  return a;
}

extern "C" void ZMTH_NSOLVE(NSOLVE_PARAMS) {
  (void)r22;
  Args a = make_args(n, nnz, x, hi, lo, maxstep, f, rows, cols, jv, tol, divergence, radius_factor, err, rglob,
                     worklen, maxit, maxtrials, bound_limit, iter, mode, reuse, storage, scaling, request);
  run(a);
}

extern "C" void ZMTH_NSOLVE2(NSOLVE_PARAMS, const Int* /*imiss3*/, const Int* /*w57*/, Int* info) {
  Args a = make_args(n, nnz, x, hi, lo, maxstep, f, rows, cols, jv, tol, divergence, radius_factor, err, rglob,
                     worklen, maxit, maxtrials, bound_limit, iter, mode, reuse, storage, scaling, request);
  a.scale_in = r22;
  a.info = info;
  run(a);
}

// code 1: put the solve in progress aside (keyed by the first save area), leaving a fresh
// solver; code 2: bring it back. The areas themselves are not written.
extern "C" void ZMTH_NSLSAV(const Int* code, void* a1, void* /*a2*/, void* /*a3*/, void* /*a4*/, void* /*a5*/,
                            void* /*a6*/) {
  if (*code == 1) {
    g_saved[a1] = std::move(g_solve);
    g_solve = std::make_unique<Solve>();
  } else if (*code == 2) {
    auto it = g_saved.find(a1);
    if (it == g_saved.end()) return;
    g_solve = std::move(it->second);
    g_saved.erase(it);
  }
}
