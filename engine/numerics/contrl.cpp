// Sparse linear solve of a Newton step inside one work area SW (seen as integers and reals),
// driven by the option records ZMTH_SPOPT1 and ZMTH_SPOPT2.
//
// SPOPT2: word 3 = 6 reuses the kept analysis and pivot order (any other value analyses
// afresh); word 13 position of the right-hand side (real view), 15 and 16 positions of the row
// and column indices (integer view), 20 position of the values (real view); word 21 is set to
// the position of the solution (the right-hand side is overwritten), or 0 when the call fails, so
// that no caller takes a position left by an earlier solve for this one's answer. SPOPT1: word 1 the
// partial-pivoting threshold in (0, 1] (else 0.001).
// ierr: 0; 1 the kept pivot order is unusable for these values (analyse afresh); -3 nvar or nnz
// not positive (an improper structure); -7 structurally singular; -8 numerically singular; -9
// the real view is too short for the right-hand side or the values; -10 the integer view is too
// short for the indices; -12 an index out of range, or reuse without a matching analysis; -13 out
// of memory. The codes are the ones the Newton solves report by. A matrix singular to working
// precision in one direction is solved without that direction (ContrlNull below).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numerics/numerics.h"
#include "engine/numerics/sparse_lu.h"

using kdx::Int;
using kdx::Real;
using kdx::numerics::LuStatus;
using kdx::numerics::SparseLu;

namespace {
struct ContrlState {
  // The Newton systems mix flows, temperatures and trace flows of 1e-40 in one matrix.
  ContrlState() { lu.set_equilibrate(true); }
  SparseLu lu;
  Int nnz = 0;
};
ContrlState& state() {
  static ContrlState s;
  return s;
}

bool fits(Int pos, Int count, Int len) { return pos >= 1 && pos + count - 1 <= len; }

// Below this smallest singular value, relative to the matrix equilibrated to unit largest entries
// by rows and then columns, a direction is null to working precision.
constexpr Real kContrlNull = 1.0e-13;

// The solve of a matrix that is singular to working precision in one direction: the part of the
// right-hand side along the left null vector cannot be met, and the solution's part along the
// right null vector is set by rounding alone (1/sigma times it). Both are taken out, in the
// equilibrated scaling, so that the step moves only where the equations say something.
struct ContrlNull {
  Int n;
  const Int *rows, *cols;
  const Real* vals;
  Int nz;
  std::vector<Real> r, c;  // equilibration: A = diag(r) J diag(c)
  ContrlNull(Int n_, Int nz_, const Int* rows_, const Int* cols_, const Real* vals_)
      : n(n_), rows(rows_), cols(cols_), vals(vals_), nz(nz_), r(size_t(n_), 0.0), c(size_t(n_), 0.0) {
    for (Int k = 0; k < nz; ++k) r[size_t(rows[k] - 1)] = std::max(r[size_t(rows[k] - 1)], std::fabs(vals[k]));
    for (Real& v : r) v = v > 0.0 ? 1.0 / v : 1.0;
    for (Int k = 0; k < nz; ++k)
      c[size_t(cols[k] - 1)] = std::max(c[size_t(cols[k] - 1)], std::fabs(vals[k]) * r[size_t(rows[k] - 1)]);
    for (Real& v : c) v = v > 0.0 ? 1.0 / v : 1.0;
  }
  // y := A x (or A^T x).
  std::vector<Real> apply(const std::vector<Real>& x, bool transpose) const {
    std::vector<Real> y(size_t(n), 0.0);
    for (Int k = 0; k < nz; ++k) {
      const size_t i = size_t(rows[k] - 1), j = size_t(cols[k] - 1);
      const Real a = r[i] * vals[k] * c[j];
      if (transpose)
        y[j] += a * x[i];
      else
        y[i] += a * x[j];
    }
    return y;
  }
  static Real norm(const std::vector<Real>& v) {
    Real s = 0.0;
    for (Real e : v) s += e * e;
    return std::sqrt(s);
  }
  // Inverse iteration from a fixed start: the unit vector A^-1 b (A^-T b) is the null vector when
  // A is singular, and |A v| estimates the smallest singular value.
  bool null_vector(kdx::numerics::SparseLu& lu, bool transpose, std::vector<Real>& v) const {
    const std::vector<Real>& in = transpose ? c : r;
    const std::vector<Real>& out = transpose ? r : c;
    v.assign(size_t(n), 0.0);
    for (Int i = 0; i < n; ++i) v[size_t(i)] = 1.0 + Real(i % 7) / 7.0;
    // Two steps: the second starts along the first's answer, so a start that happens to lie
    // nearly across the null direction does not hide it.
    for (int step = 0; step < 2; ++step) {
      for (Int i = 0; i < n; ++i) v[size_t(i)] /= in[size_t(i)];
      if (lu.solve(v.data(), transpose) != LuStatus::ok) return false;
      for (Int i = 0; i < n; ++i) v[size_t(i)] /= out[size_t(i)];
      const Real s = norm(v);
      if (!(s > 0.0) || !std::isfinite(s)) return false;
      for (Real& e : v) e /= s;
    }
    return norm(apply(v, transpose)) < kContrlNull;
  }
  static void remove(std::vector<Real>& x, const std::vector<Real>& v) {
    Real d = 0.0;
    for (size_t i = 0; i < x.size(); ++i) d += x[i] * v[i];
    for (size_t i = 0; i < x.size(); ++i) x[i] -= d * v[i];
  }
  // rhs := the solution of J x = rhs with the null parts taken out; false when J is not singular
  // in a direction (rhs untouched).
  bool solve(kdx::numerics::SparseLu& lu, Real* rhs) const {
    std::vector<Real> right, left;
    if (!null_vector(lu, false, right) || !null_vector(lu, true, left)) return false;
    std::vector<Real> h(static_cast<size_t>(n));
    for (Int i = 0; i < n; ++i) h[size_t(i)] = r[size_t(i)] * rhs[i];
    remove(h, left);
    for (Int i = 0; i < n; ++i) rhs[i] = h[size_t(i)] / r[size_t(i)];
    if (lu.solve(rhs) != LuStatus::ok) return false;
    std::vector<Real> p(static_cast<size_t>(n));
    for (Int i = 0; i < n; ++i) p[size_t(i)] = rhs[i] / c[size_t(i)];
    remove(p, right);
    for (Int i = 0; i < n; ++i) rhs[i] = p[size_t(i)] * c[size_t(i)];
    return true;
  }
};
}  // namespace

namespace kdx::numerics {
void reset_contrl() {
  state().lu.clear();
  state().nnz = 0;
}
}  // namespace kdx::numerics

extern "C" void ZMTH_CONTRL(Int* swi, Real* swr, const Int* len, const Int* nvar, const Int* nnz, Int* ierr) {
  auto& st = state();
  const Int n = *nvar, nz = *nnz, l = *len;
  *ierr = 0;
  ZMTH_SPOPT2.i(21) = 0;
  if (n < 1 || nz < 1) { *ierr = -3; return; }
  const Int prhs = ZMTH_SPOPT2.i(13), prow = ZMTH_SPOPT2.i(15), pcol = ZMTH_SPOPT2.i(16), pval = ZMTH_SPOPT2.i(20);
  if (!fits(prhs, n, l) || !fits(pval, nz, l)) { *ierr = -9; return; }
  if (!fits(prow, nz, l) || !fits(pcol, nz, l)) { *ierr = -10; return; }
  const Int* rows = swi + (prow - 1);
  const Int* cols = swi + (pcol - 1);
  const Real* vals = swr + (pval - 1);
  Real* rhs = swr + (prhs - 1);
  LuStatus s;
  if (ZMTH_SPOPT2.i(3) == 6) {
    if (!st.lu.factored() || st.lu.n() != n) { *ierr = -12; return; }
    s = st.lu.refactor(nz, rows, cols, vals);
    if (s == LuStatus::unstable) { *ierr = 1; return; }
    if (s == LuStatus::pattern_mismatch || s == LuStatus::bad_index || s == LuStatus::not_analysed) {
      *ierr = -12;
      return;
    }
  } else {
    const Real u = ZMTH_SPOPT1.r(1);
    s = st.lu.analyse_factor(n, nz, rows, cols, vals, (u > 0.0 && u <= 1.0) ? u : 0.001);
    st.nnz = nz;
  }
  switch (s) {
    case LuStatus::ok: break;
    case LuStatus::structurally_singular: *ierr = -7; return;
    case LuStatus::numerically_singular: *ierr = -8; return;
    case LuStatus::bad_index:
    case LuStatus::pattern_mismatch:
    case LuStatus::not_analysed: *ierr = -12; return;
    case LuStatus::out_of_memory: *ierr = -13; return;
    default: *ierr = -3; return;
  }
  const ContrlNull null(n, nz, rows, cols, vals);
  if (!null.solve(st.lu, rhs)) st.lu.solve(rhs);
  ZMTH_SPOPT2.i(21) = prhs;
}
