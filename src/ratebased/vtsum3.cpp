// VTSUM3: the stage duties as reported include the heat losses again, which the initialisation
// took out for the solve; then the column-section table is released. VTCSF2: that release.
//
// In/Out: q, the stage duties (N = TPSR_RD3X1 word 2); a, b the two heat-loss arrays.
// Status: none.
// Kept:   none; the table lives in VT_COLSEC until freed.
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void VTCSF2() {
  if (VT_COLSEC.i(colsec::HANDLE) != 0) {
    DMS_ATFREE(&VT_COLSEC.i(colsec::HANDLE));
    VT_COLSEC.i(colsec::HANDLE) = 0;
  }
}

void VTSUM3(RVec q, RVec a, RVec b) {
  for (Int j = 1; j <= TPSR_RD3X1.i(rd3x1::NSTG); ++j) q(j) += a(j) + b(j);
  VTCSF2();
}

}  // namespace kdx
