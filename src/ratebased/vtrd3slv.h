// Pieces of the rate-based Newton solve (vtrd3slv.cpp) that carry their own rules: the homotopy
// stepping, the finite-difference Jacobian by column groups, the equation scale factors, the
// split of the stoichiometric coefficients, the clamp of the transform codes.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::vtslv {

// Homotopy stepping over lambda towards 1.0 (the Newton path). `n` is the step count asked
// (VT_VTGPAR word 20), `start` the first lambda (word 7).
struct Homotopy {
  Real lambda = 1.0, f = 1.0, last = 1.0;
  Int steps = 0, retries = 0, successes = 0;
  // Lambda and the iteration limit before the next solve; `limit` is lowered to at most 20 from
  // the second step on.
  void next(Int n, Real start, Int& limit);
  // After a solve that ended with request code q: whether stepping goes on (the next solve
  // starts from `x`, put back to the last accepted point after a failed step).
  bool after(Int q, std::vector<Real>& x, std::vector<Real>& accepted);
};

// One step of the finite-difference Jacobian by column groups (VTSLVH): with k below 1 sets
// k = 1; at k = 1 saves x and f and perturbs group 1; from k = 2 on writes the differences of
// group k - 1 into the values of its pattern entries (colptr over the column-ordered pattern)
// and perturbs group k; after the last group restores f and sets k = -1.
void VTSLVH(Int nvar, Real* x, Int neqn, Real* f, Real* xs, Real* fs, const Int* group, Int ngroup, const Int* colptr,
            const Int* rows, Real* jac, Real r, Real s, Int& k);

// VTSLH2: a transform code of 0, 1 or 2 is kept, any other becomes 0.
Int VTSLH2(Int code);

// Equation scale factors from one Jacobian: the largest magnitude in each row raised to
// `power`, floored at 1e-6, and 1.0 for a row with no value.
void equation_scales(Int neqn, Int nnz, const Int* rows, const Real* jac, Real power, Real* s);

// Reactant and product parts of a stoichiometric coefficient: B - A = v, each 0 or at least 1;
// both 0 below the floor.
void split_stoich(Real v, Real floor, Real& a, Real& b);

// The states of the stage reactions (stages in order; on a stage of reaction set t, the
// counts[7(t-1)] equilibrium reactions and the counts[7(t-1)+1] after them), held at 1 for every
// equilibrium reaction. Returns how many changed.
Int logarithmic_states(Int ns, const Int* set, const Int* counts, Int ninst, Int* states);
// The same walk setting every stage reaction, both counts, to state (1 active, 2 inactive: the
// law in its product form). Returns how many changed.
Int every_state(Int ns, const Int* set, const Int* counts, Int ninst, Int* states, Int state);

// VTSGNC: the longest run of sign alternations in each of m columns of an n-row matrix (row
// stride w), of the values (d = 0) or of their differences down the rows (d = 1); a value within
// t of 0 breaks a run. Returns the largest run (0 without columns); c (may be null) gets each
// column's.
Int VTSGNC(Int d, Int m, Int n, Int w, const Real* a, Real t, Int* c);
// VTLABL: the names of the m components (identifiers ids, may be null) whose count in c is at
// or above the threshold, one blank apart, at most 72 characters: "..." for a name that would
// not fit, and the text ends there.
std::string VTLABL(Int m, const Int* ids, const Int* c, Int threshold);

}  // namespace kdx::vtslv
