// FNDEQL: the first unknown of the SUM-RATES inside loop that sits on one of its bounds (within
// 1e-10), for the library solver's path: -i at a lower bound of a stage variable (i <= NSTG),
// -i - N at a lower bound of any other, -i at an upper bound; 0 when none does. The lower bound is
// tested first, so an unknown on both bounds reports the lower one.
// In:  NSTG, N, x, lower and upper bounds. Out: the code. Status: none. Kept state: none.
#include <cmath>

#include "src/insideout/insideout.h"
#include "src/insideout/sumrates.h"

namespace kdx {

void FNDEQL(const Int& nstg, const Int& n, RVec x, RVec lower, RVec upper, Int& code) {
  constexpr Real kNear = 1.0e-10;
  code = 0;
  for (Int i = 1; i <= n; ++i) {
    if (std::abs(x(i) - lower(i)) <= kNear) {
      code = i <= nstg ? -i : -i - n;
      return;
    }
    if (std::abs(x(i) - upper(i)) <= kNear) {
      code = -i;
      return;
    }
  }
}

}  // namespace kdx
