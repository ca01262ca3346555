// RXN_HIGADJ: ideal-gas enthalpies brought to the reaction library's enthalpy basis. Every
// component of this engine is referred to its elements (its ideal gas at 298.15 K holds its heat
// of formation), ions included, so the basis is already the library's: the values pass unchanged.
// In: n, the component list (not read), hin. Out: hout (may be hin itself). No status, no state.
#include <algorithm>

#include "engine/rxn/rxn.h"

extern "C" void RXN_HIGADJ(const kdx::Int* n, const kdx::Int* /*ids*/, const kdx::Real* hin, kdx::Real* hout) {
  if (!n || *n <= 0 || !hin || !hout || hin == hout) return;
  std::copy(hin, hin + *n, hout);
}
