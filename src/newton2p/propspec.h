// Property design specifications of the two-phase Newton system: the row of a specification whose
// quantity is a physical property of a stage phase or of products (or the sum, difference,
// product or ratio of two such properties), evaluated by the engine's property sets.
#pragma once
#include <utility>
#include <vector>

#include "src/newton2p/equations.h"

namespace kdx::cmb {

enum class PropertyPass { Pattern, Residual, Jacobian };

// Row of design specification k (type 6, 7 or 8). Every pass gives the row's entries in the
// pattern's order (unknown positions; values in the Jacobian pass, 0 otherwise); the residual pass
// also gives the residual and stores the values the Jacobian pass differences against (st's
// stored-value arrays, the scale written back when it was missing). st may be null in the pattern
// pass. False when the row is not built (a product draw of a column with solids whose solids the
// lists do not name).
bool property_spec(PropertyPass pass, Int k, const Shape& sh, const Lists& ls, const Positions& pos,
                   const EqState* st, Real& residual, std::vector<std::pair<Int, Real>>& entries);

}  // namespace kdx::cmb
