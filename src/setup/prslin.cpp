// PRSLIN: fills the stage pressure profile linearly from its start stage, with a drop per stage
// (option 1) or a column drop spread over the stages below the start stage (option 2).
// Inputs: the n stages with a given pressure, the stage count N, the drop and the condenser drop.
// Outputs: P(1..N) when the fill flag is set; the start stage (1, or 2 when stage 2 has its own
// pressure). Status: none. Kept state: none.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/setup/setup.h"

namespace kdx {

void PRSLIN(Int n, IVec stages, Int nstg, RVec p, Real drop, Real dpcond, Int option, Int& start, Int fill) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const bool filling = on(fill);
  // Step 1: the start stage.
  start = 1;
  bool stage2 = false;
  for (Int k = 1; k <= n; ++k) stage2 = stage2 || stages(k) == 2;
  if (stage2) {
    start = 2;
  } else if (n == 1 && stages(1) == 1 && dms::below_marker(dpcond, miss) && nstg >= 2) {
    start = 2;
    if (filling) p(2) = p(1) + dpcond;
  }
  // Step 2: the increment. A column with no stage below the start stage has nothing to spread
  // a column drop over.
  Real step = 0.0;
  if (dms::below_marker(drop, miss)) {
    if (option == 1)
      step = drop;
    else if (nstg > start)
      step = drop / static_cast<Real>(nstg - start);
  }
  // Step 3.
  if (!filling || nstg < start) return;
  for (Int k = start + 1; k <= nstg; ++k) p(k) = p(start) + static_cast<Real>(k - start) * step;
}

}  // namespace kdx
