// The manipulated-variable services the design-specification validation calls once per run in
// their set-up mode. They belong to the design-specification loop; until it is built they take
// what the validation hands them.
#pragma once
#include "src/setup/setup.h"

namespace kdx {

// Newton and equation-oriented path (the arrays CSPVAL needs); SUM-RATES path (VARYTS in its
// set-up mode, with the arrays the work records locate).
void cspval_setup(const Udl03dArgs& a);
void varyts_setup(const Udl03dArgs& a);
// The simultaneous path's manipulated variables through CSPVAL with the column arrays the work
// records locate: mode 1 their starting values (the column's own on a fresh start), 2 their
// values into the column, 3 the column's values read back. A type whose arrays are not located
// yet leaves the not-built status.
void cspval_column(const Udl03dArgs& a, Int mode);

// The one service the column's path takes (set-up mode 1).
void vary_service(const Udl03dArgs& a);
void vary_service_three_phase(const Udl03dArgs& a);

}  // namespace kdx
