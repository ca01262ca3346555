// DU_PPRNT1: a stage-by-component input table of the block report's input echo.
#include "engine/du/pprnt1.h"

#include <algorithm>
#include <vector>

#include "engine/du/kolwrt.h"

using kdx::Int;
using kdx::Real;

namespace {

// A kind without a title, 6 among them, returns null, which makes DU_PPRNT1 return before it
// prints.
const char* title(Int kind) {
  switch (kind) {
    case 1: return "LIQUID MOLE FRACTION ESTIMATES (X-EST)";
    case 2: return "VAPOR MOLE FRACTION ESTIMATES (Y-EST)";
    case 3: return "LIQUID1 MOLE FRACTION ESTIMATES (X1-EST)";
    case 4: return "LIQUID2 MOLE FRACTION ESTIMATES (X2-EST)";
    case 5: return "COMPONENT VAPORIZATION EFFICIENCY";
    case 7: return "COMPONENT MURPHREE EFFICIENCY";
    case 8: return "COMPONENT VAPORIZATION EFFICIENCY, EFF1";
    case 9: return "COMPONENT MURPHREE EFFICIENCY, EFF1";
    case 10: return "COMPONENT VAPORIZATION EFFICIENCY, EFF2";
    case 11: return "COMPONENT MURPHREE EFFICIENCY, EFF2";
    default: return nullptr;
  }
}

}  // namespace

extern "C" void DU_PPRNT1(const Int* ncl, const Int* ncomp, const Int* count, const Int* stages, const Real* values,
                          const Int* idxcl, const Int* kind, const Int* intv) {
  const char* t = title(*kind);
  const Int n = *count, nc = *ncl, nall = *ncomp;
  if (!t || n <= 0 || nc <= 0) return;
  const Int nstg = intv ? intv[0] : 0;
  std::vector<Int> at(static_cast<size_t>(n));
  // A stage beyond the column is printed as the last one: 25 becomes 20 when nstg is 20. Without
  // INTV, nstg is 0 and the numbers stay as given.
  for (Int k = 0; k < n; ++k) at[static_cast<size_t>(k)] = nstg > 0 ? std::min(stages[k], nstg) : stages[k];
  kdx::du::component_table(t, n, nc, at.data(), idxcl, [&](Int r, Int i) {
    const Int c = idxcl[i];
    // Rows hold all NCOMP components, so the column's component number picks the value, not its
    // position: with nall 5, row 1 and component 3 read values[7]. A number outside 1 to nall
    // prints 0.0 instead of reading another row's value.
    return c >= 1 && c <= nall ? values[r * nall + c - 1] : 0.0;
  });
}
