// The damped Newton iteration of the two-phase Newton solve, apart from the column: the solve
// reaches the system only through SolveIo (the dispatcher's requests), so that it can run on any
// square sparse system.
#pragma once
#include "core/types.h"

namespace kdx::cmb {

// What the iteration asks of the system. Each answers a status (negative: failure).
struct SolveIo {
  virtual ~SolveIo() = default;
  virtual Int pack() = 0;             // the state into x, bounds and scales
  virtual Int pattern() = 0;          // row and column of every entry into rows, cols
  virtual Int evaluate(Real* x) = 0;  // the state from x, then the residuals into f
  virtual Int jacobian() = 0;         // the values at the last point into jac
  virtual Int order(Int* at) = 0;     // the order vector for the sparse solver
  // Transformation class of the unknowns from the current profiles (recheck: the mid-solve test,
  // whose last alternative is 1).
  virtual Int transform_class(bool recheck) = 0;
  virtual void save_temperatures() = 0;  // the stage temperatures the trials start from
  virtual void restore_temperatures() = 0;
  // The stage temperatures are the saved ones, to the bit (a system that cannot tell answers
  // false, and every trial is then evaluated).
  virtual bool at_saved_temperatures() const { return false; }
};

// The solve's arrays: x, its bounds, the starting point, residuals (nvar each); the pattern and
// values (nnz each); the sparse solver's work area sw (len words, seen as reals and integers);
// the best and previous best points, the saved point and residuals (2 nvar), a step (nvar); the
// crossing list (nvar).
struct SolveArrays {
  Int nvar = 0, nnz = 0, len = 0;
  Int nofull = 0;  // iterations without a full step when given (else the integer missing marker)
  Int s2 = 0;      // active design specifications (they choose the iteration lines' form)
  Real *x = nullptr, *lo = nullptr, *hi = nullptr, *x0 = nullptr, *f = nullptr, *jac = nullptr;
  Int *rows = nullptr, *cols = nullptr;
  Real* swr = nullptr;
  Int* swi = nullptr;
  Real *best = nullptr, *prevbest = nullptr, *saved = nullptr, *step = nullptr;
  Int* crossing = nullptr;
};

// Runs the iteration from the packed point (steps from the pattern set-up to the end of the
// loop). conv: read at entry, 0 converged on return, 1 not. Returns the linear-solver status
// (negative: the solve failed and nothing should be written back).
Int newton(SolveIo& io, const SolveArrays& a, Int& conv);

// Clears the state the solve keeps between calls.
void reset_newton();

}  // namespace kdx::cmb
