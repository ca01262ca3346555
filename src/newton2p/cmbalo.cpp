// CMBALO: order of the equations for the sparse solver, the last row of every stage block and of
// the system marked negative (request 7 of the dispatcher).
// Inputs: the reaction-set records, each stage's set and energy-balance code, the counts of the
// shared records. Outputs: order (NEQN entries). Status: none.
// Kept state: none.
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void CMBALO(Int* rxcnt, Int* rxset, Int* duty, Int* order) {
  // 1. The natural order.
  const Int neqn = KDXR_RDEXT1.i(2);
  for (Int i = 1; i <= neqn; ++i) order[i - 1] = i;
  // 2. The end of every stage block: its balances, equilibria, total rows, vapour-temperature
  // row, reaction and salt rows and energy balance.
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG), nl = KDXR_RDREA6.i(rdrea6::NCLIQ), nv = KDXR_RDREA6.i(rdrea6::NCVAP), ns = KDXR_RDNSLD.i(words::NSOLID);
  const Int x = (KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2 ? 2 : 0) + (UU_KDXEFF.on(4) ? 1 : 0);
  Int e = 0;
  for (Int s = 1; s <= n; ++s) {
    const Int r = rxset ? rxset[s - 1] : 0;
    const Int nr = r > 0 ? rxcnt[7 * (r - 1)] : 0, nsalt = r > 0 ? rxcnt[7 * (r - 1) + 1] : 0;
    e += ns + nl + nv + nr + nsalt + (duty[s - 1] > 0 ? 1 : 0) + x;
    if (e >= 1 && e <= neqn) order[e - 1] = -order[e - 1];
  }
  // 3. The end of the system.
  if (neqn >= 1) order[neqn - 1] = -order[neqn - 1];
}

}  // namespace kdx
