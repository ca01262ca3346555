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
// of memory. The codes are the ones the Newton solves report by.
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
  st.lu.solve(rhs);
  ZMTH_SPOPT2.i(21) = prhs;
}
