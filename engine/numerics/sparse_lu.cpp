// Sparse LU on KLU: the coordinate list becomes a compressed-column matrix once per analysis;
// refactorisations reuse the symbolic analysis and the pivot sequence.
#include "engine/numerics/sparse_lu.h"

#include <klu.h>

#include <algorithm>
#include <cmath>

namespace kdx::numerics {

struct SparseLu::Klu {
  klu_l_common common;
};

namespace {
klu_l_symbolic* sym(void* p) { return static_cast<klu_l_symbolic*>(p); }
klu_l_numeric* num(void* p) { return static_cast<klu_l_numeric*>(p); }
// Below this reciprocal pivot ratio the factors carry no digits worth solving with.
constexpr Real kSingularRcond = 1e-15;
// The threshold tried before full partial pivoting when a permissive one left a tiny pivot
// ratio: each elimination step grows an entry at most elevenfold.
constexpr Real kFirmThreshold = 0.1;
// Factors kept under that threshold: their pivot growth (KLU's reciprocal) at most 1e8, so that
// the solve's backward error stays near 1e-8, and the matrix's 1-norm condition estimated from
// them (Hager and Higham) at most 1e13, a hundred times inside the pivot ratio's limit, so that
// a matrix those factors keep is one full partial pivoting would keep too.
constexpr Real kStableGrowth = 1e-8;
constexpr Real kRegularRcond = 1e-13;
// Sweeps of the equilibration: each halves the spread of the row and column maxima (in their
// logarithms), so a few suffice; the sweeps stop once every maximum lies in [1/4, 2).
constexpr int kEquilibrationSweeps = 20;

// 2^k nearest 1/sqrt(m): the scale that brings a line whose largest entry is m halfway to 1.
Real half_power(Real m) {
  if (!(m > 0.0) || !std::isfinite(m)) return 1.0;
  int e = 0;
  std::frexp(m, &e);
  return std::ldexp(1.0, -(e / 2));
}
}  // namespace

std::vector<Int> column_major_order(Int n, Int nz, const Int* rows, const Int* cols) {
  // Two stable counting passes, by row and then by column: linear in the entries, where a
  // comparison sort of a Newton Jacobian's list cost as much as its symbolic analysis.
  std::vector<Int> count(static_cast<std::size_t>(n) + 2), by_row(static_cast<std::size_t>(nz)), order(by_row.size());
  auto pass = [&](const Int* key, const Int* from, Int* to) {
    std::fill(count.begin(), count.end(), 0);
    for (Int k = 0; k < nz; ++k) ++count[std::size_t(key[from ? from[k] : k])];
    for (Int v = 1; v <= n + 1; ++v) count[std::size_t(v)] += count[std::size_t(v - 1)];
    for (Int k = nz - 1; k >= 0; --k) {
      const Int e = from ? from[k] : k;
      to[--count[std::size_t(key[e])]] = e;
    }
  };
  pass(rows, nullptr, by_row.data());
  pass(cols, by_row.data(), order.data());
  return order;
}

SparseLu::SparseLu() : klu_(std::make_unique<Klu>()) { klu_l_defaults(&klu_->common); }
SparseLu::~SparseLu() { clear(); }

void SparseLu::clear() {
  if (numeric_) {
    klu_l_numeric* p = num(numeric_);
    klu_l_free_numeric(&p, &klu_->common);
    numeric_ = nullptr;
  }
  if (symbolic_) {
    klu_l_symbolic* p = sym(symbolic_);
    klu_l_free_symbolic(&p, &klu_->common);
    symbolic_ = nullptr;
  }
  n_ = 0;
  ap_.clear();
  ai_.clear();
  ax_.clear();
  where_.clear();
  last_rows_.clear();
  last_cols_.clear();
  last_pos_.clear();
  rcond_ = 0.0;
  threshold_ = 0.0;
  full_rank_ = false;
  rscale_.clear();
  cscale_.clear();
  scaled_ = false;
}

void SparseLu::equilibrate() {
  rscale_.assign(n_, 1.0);
  cscale_.assign(n_, 1.0);
  scaled_ = true;
  std::vector<Real> rmax(n_);
  for (int sweep = 0; sweep < kEquilibrationSweeps; ++sweep) {
    bool settled = true;
    std::fill(rmax.begin(), rmax.end(), 0.0);
    for (Int j = 0; j < n_; ++j)
      for (Int p = ap_[j]; p < ap_[j + 1]; ++p) rmax[ai_[p]] = std::max(rmax[ai_[p]], std::fabs(ax_[p]));
    for (Int i = 0; i < n_; ++i) {
      const Real f = half_power(rmax[i]);
      if (f != 1.0) settled = false;
      rmax[i] = f;
      rscale_[i] *= f;
    }
    for (Int j = 0; j < n_; ++j) {
      Real cmax = 0.0;
      for (Int p = ap_[j]; p < ap_[j + 1]; ++p) {
        ax_[p] *= rmax[ai_[p]];
        cmax = std::max(cmax, std::fabs(ax_[p]));
      }
      const Real f = half_power(cmax);
      if (f != 1.0) settled = false;
      cscale_[j] *= f;
      for (Int p = ap_[j]; p < ap_[j + 1]; ++p) ax_[p] *= f;
    }
    if (settled) break;
  }
}

Int SparseLu::factor_entries() const {
  if (!numeric_) return 0;
  const klu_l_numeric* p = num(numeric_);
  return static_cast<Int>(p->lnz + p->unz + p->nzoff);
}

LuStatus SparseLu::scatter(Int nz, const Int* rows, const Int* cols, const Real* vals) {
  std::fill(ax_.begin(), ax_.end(), 0.0);
  const bool same = nz == static_cast<Int>(last_rows_.size()) && std::equal(rows, rows + nz, last_rows_.begin()) &&
                    std::equal(cols, cols + nz, last_cols_.begin());
  if (same) {
    for (Int k = 0; k < nz; ++k) ax_[last_pos_[k]] += vals[k];
    return LuStatus::ok;
  }
  // A list in another order than the analysed one: its entries found by position, the map laid
  // out the first time it is needed (a Newton solve hands the same list every time).
  if (where_.empty())
    for (Int j = 0; j < n_; ++j)
      for (Int p = ap_[j]; p < ap_[j + 1]; ++p) where_.emplace((ai_[p] + 1) * (n_ + 1) + j + 1, p);
  for (Int k = 0; k < nz; ++k) {
    if (rows[k] < 1 || rows[k] > n_ || cols[k] < 1 || cols[k] > n_) return LuStatus::bad_index;
    auto it = where_.find(rows[k] * (n_ + 1) + cols[k]);
    if (it == where_.end()) return LuStatus::pattern_mismatch;
    ax_[it->second] += vals[k];
  }
  return LuStatus::ok;
}

bool SparseLu::same_pattern(Int n, Int nz, const Int* rows, const Int* cols) const {
  return symbolic_ && n == n_ && nz == static_cast<Int>(last_rows_.size()) &&
         std::equal(rows, rows + nz, last_rows_.begin()) && std::equal(cols, cols + nz, last_cols_.begin());
}

LuStatus SparseLu::analyse_factor(Int n, Int nz, const Int* rows, const Int* cols, const Real* vals, Real tol) {
  // The ordering is the pattern's alone: a pattern analysed before keeps it, and only the
  // factorisation, with a pivot search of its own, is made afresh (a Newton solve asks for this
  // whenever its kept pivot order stops suiting the values, on the same pattern every time).
  if (same_pattern(n, nz, rows, cols)) {
    if (numeric_) {
      klu_l_numeric* p = num(numeric_);
      klu_l_free_numeric(&p, &klu_->common);
      numeric_ = nullptr;
    }
    rcond_ = 0.0;
    if (!full_rank_) return LuStatus::structurally_singular;
    scatter(nz, rows, cols, vals);
    return factor(tol);
  }
  clear();
  if (n <= 0 || nz <= 0) return LuStatus::bad_size;
  for (Int k = 0; k < nz; ++k)
    if (rows[k] < 1 || rows[k] > n || cols[k] < 1 || cols[k] > n) return LuStatus::bad_index;
  n_ = n;
  // Compressed columns, rows sorted, duplicates merged into one structural entry.
  const std::vector<Int> order = column_major_order(n, nz, rows, cols);
  ap_.assign(n + 1, 0);
  last_pos_.assign(nz, 0);
  Int prev_r = -1, prev_c = -1;
  for (Int k : order) {
    if (rows[k] != prev_r || cols[k] != prev_c) {
      ai_.push_back(rows[k] - 1);
      ap_[cols[k]] += 1;
      prev_r = rows[k];
      prev_c = cols[k];
    }
    last_pos_[k] = static_cast<Int>(ai_.size()) - 1;
  }
  for (Int j = 0; j < n; ++j) ap_[j + 1] += ap_[j];
  ax_.assign(ai_.size(), 0.0);
  last_rows_.assign(rows, rows + nz);
  last_cols_.assign(cols, cols + nz);
  for (Int k = 0; k < nz; ++k) ax_[last_pos_[k]] += vals[k];

  auto& c = klu_->common;
  klu_l_defaults(&c);
  c.halt_if_singular = 0;
  symbolic_ = klu_l_analyze(n, ap_.data(), ai_.data(), &c);
  if (!symbolic_) return c.status == KLU_OUT_OF_MEMORY ? LuStatus::out_of_memory : LuStatus::bad_index;
  full_rank_ = !(c.structural_rank >= 0 && c.structural_rank < n);
  if (!full_rank_) return LuStatus::structurally_singular;
  return factor(tol);
}

LuStatus SparseLu::factor(Real tol) {
  auto& c = klu_->common;
  klu_l_defaults(&c);
  c.tol = (tol > 0.0 && tol <= 1.0) ? tol : 0.001;
  c.halt_if_singular = 0;
  scaled_ = false;
  klu_l_numeric* p = nullptr;
  if (!always_) {
    numeric_ = klu_l_factor(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), &c);
    if (!numeric_) return c.status == KLU_OUT_OF_MEMORY ? LuStatus::out_of_memory : LuStatus::numerically_singular;
    const LuStatus s = judge_factor();
    if (s != LuStatus::numerically_singular || !equilibrate_) return s;
    // Judged singular as it stands: the verdict may be the units' and not the matrix's.
    p = num(numeric_);
    klu_l_free_numeric(&p, &klu_->common);
    numeric_ = nullptr;
  }
  equilibrate();
  numeric_ = klu_l_factor(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), &c);
  if (!numeric_) return c.status == KLU_OUT_OF_MEMORY ? LuStatus::out_of_memory : LuStatus::numerically_singular;
  const LuStatus e = judge_factor();
  if (e != LuStatus::numerically_singular || c.tol >= 1.0) return e;
  // A threshold below 1 keeps a small diagonal pivot for sparsity's sake, and the growth behind
  // it can leave a pivot ratio far below the matrix's own reciprocal condition (the 200-stage
  // generated splitter's first rigorous Jacobian: 7e-17 at 1e-4, growth 3e12, yet a condition
  // of 4e8). A firmer threshold bounds the growth and mostly keeps the sparse order (fill 1.08x
  // there, against 12x with the largest pivot of each column): factors that are stable and show
  // the matrix well conditioned are kept. Anything else is judged only on the factors of full
  // partial pivoting, as a matrix that may well be singular always was.
  p = num(numeric_);
  klu_l_free_numeric(&p, &klu_->common);
  numeric_ = nullptr;
  if (c.tol < kFirmThreshold) {
    c.tol = kFirmThreshold;
    numeric_ = klu_l_factor(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), &c);
    if (!numeric_) return c.status == KLU_OUT_OF_MEMORY ? LuStatus::out_of_memory : LuStatus::numerically_singular;
    if (stable_and_regular()) return judge_factor();
    p = num(numeric_);
    klu_l_free_numeric(&p, &klu_->common);
    numeric_ = nullptr;
  }
  c.tol = 1.0;
  numeric_ = klu_l_factor(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), &c);
  if (!numeric_) return c.status == KLU_OUT_OF_MEMORY ? LuStatus::out_of_memory : LuStatus::numerically_singular;
  return judge_factor();
}

bool SparseLu::stable_and_regular() {
  auto& c = klu_->common;
  if (c.status == KLU_SINGULAR) return false;
  if (!klu_l_rgrowth(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), num(numeric_), &c) ||
      !(c.rgrowth >= kStableGrowth))
    return false;
  if (!klu_l_condest(ap_.data(), ax_.data(), sym(symbolic_), num(numeric_), &c)) return false;
  return c.condest * kRegularRcond <= 1.0;
}

LuStatus SparseLu::judge_factor() {
  auto& c = klu_->common;
  threshold_ = c.tol;
  if (c.status == KLU_SINGULAR) {
    rcond_ = 0.0;
    return LuStatus::numerically_singular;
  }
  klu_l_rcond(sym(symbolic_), num(numeric_), &c);
  rcond_ = c.rcond;
  if (!(rcond_ >= kSingularRcond)) return LuStatus::numerically_singular;
  return LuStatus::ok;
}

LuStatus SparseLu::refactor(Int nz, const Int* rows, const Int* cols, const Real* vals) {
  if (!symbolic_ || !numeric_) return LuStatus::not_analysed;
  if (nz <= 0) return LuStatus::bad_size;
  const LuStatus s = scatter(nz, rows, cols, vals);
  if (s != LuStatus::ok) return s;
  // The kept pivot order is that of the equilibrated matrix when the factors were: new scales
  // for the new values.
  if (scaled_) equilibrate();
  auto& c = klu_->common;
  if (!klu_l_refactor(ap_.data(), ai_.data(), ax_.data(), sym(symbolic_), num(numeric_), &c) ||
      c.status == KLU_SINGULAR)
    return LuStatus::unstable;
  klu_l_rcond(sym(symbolic_), num(numeric_), &c);
  rcond_ = c.rcond;
  // The old pivot order may not suit new values; a fresh analysis may well succeed.
  if (!(rcond_ >= kSingularRcond)) return LuStatus::unstable;
  return LuStatus::ok;
}

LuStatus SparseLu::solve(Real* b, bool transpose) {
  if (!symbolic_ || !numeric_) return LuStatus::not_analysed;
  auto& c = klu_->common;
  const bool scaled = scaled_ && static_cast<Int>(rscale_.size()) == n_ && static_cast<Int>(cscale_.size()) == n_;
  // A x = b is solved as (R A C) y = R b, x = C y; its transpose with the two scales swapped.
  const std::vector<Real>& in = transpose ? cscale_ : rscale_;
  const std::vector<Real>& out = transpose ? rscale_ : cscale_;
  if (scaled)
    for (Int i = 0; i < n_; ++i) b[i] *= in[i];
  const bool ok = transpose ? klu_l_tsolve(sym(symbolic_), num(numeric_), n_, 1, b, &c)
                            : klu_l_solve(sym(symbolic_), num(numeric_), n_, 1, b, &c);
  if (scaled)
    for (Int i = 0; i < n_; ++i) b[i] *= out[i];
  return ok ? LuStatus::ok : LuStatus::numerically_singular;
}

const char* lu_status_text(LuStatus s) {
  switch (s) {
    case LuStatus::ok: return "ok";
    case LuStatus::bad_size: return "bad size";
    case LuStatus::bad_index: return "index out of range";
    case LuStatus::structurally_singular: return "structurally singular";
    case LuStatus::numerically_singular: return "numerically singular";
    case LuStatus::out_of_memory: return "out of memory";
    case LuStatus::not_analysed: return "no analysis to reuse";
    case LuStatus::pattern_mismatch: return "entry outside the analysed pattern";
    case LuStatus::unstable: return "kept pivot order unusable for these values";
  }
  return "?";
}

}  // namespace kdx::numerics
