// SHPCUT: a sharp cut of a component pool, taking whole components in the given order until a
// target amount is reached; the product estimates of the set-up take the heaviest components
// for the bottoms and the lightest for the distillate this way.
// The set-up's cut service is known as LITCUT too: its fitted flag is the status here.
// Inputs: nc, the order (positions into idx), the component numbers idx, the pool (nc flows),
// the target and its basis (1 mass, 2 standard liquid volume, else moles). Outputs: the pool
// less what was taken, the taken flows, their molar total. Status: 0 when some component with
// flow was left over, -1 when the whole pool went into the cut. Kept state: none.
#include <algorithm>

#include "src/insideout/outerloop.h"
#include "src/shared/weights.h"

namespace kdx {

void SHPCUT(Int nc, const Int* order, const Int* idx, Real* pool, Real* taken, Real target, Int basis, Real& total,
            Int& status) {
  status = -1;
  total = 0.0;
  std::fill(taken, taken + std::max<Int>(nc, 0), 0.0);
  Real amount = 0.0;
  for (Int k = 0; k < nc; ++k) {
    const Int p = order[k] - 1;
    if (p < 0 || p >= nc || !(pool[p] > 0.0)) continue;
    const Real w = basis == 1 ? CMPMW(idx[p]) : basis == 2 ? CMPVLS(idx[p]) : 1.0;
    const Real part = pool[p] * w;
    if (amount + part <= target) {
      taken[p] = pool[p];
      pool[p] = 0.0;
      amount += part;
    } else {
      taken[p] = std::max(target - amount, 0.0) / w;
      pool[p] -= taken[p];
      amount = std::max(amount, target);
      status = 0;
    }
  }
  for (Int k = 0; k < nc; ++k) total += taken[k];
}

}  // namespace kdx
