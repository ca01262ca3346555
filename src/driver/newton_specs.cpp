// The three-phase Newton system's specification state for a three-phase driver that changed the
// column's specifications mid-run: RD3SNP through the run driver's own argument list, from the
// work records the driver's arguments locate.
#include "src/driver/run.h"
#include "src/threephase/threephase.h"

namespace kdx {

void prepare_newton_specs(IVec intv, RVec realv, Word* wk1, Word* wk2) {
  Run r;
  r.intv = intv, r.realv = realv;
  r.call.wkarea1 = wk1, r.call.wkarea2 = wk2;
  call_rd3snp(r);
}

}  // namespace kdx
