// ZSRCHK: the sizing-and-rating input check. The INTERNALS translation always runs first, so
// the tray and packing checks see the sections it fills.
#include "src/shared/message.h"
#include "src/entries/entries.h"

namespace kdx {

void ZSRCHK(Int lintv, IVec intv, Int lrealv, RVec realv) {
  ZTPCA(lintv, intv, lrealv, realv);
  history("      PACKING SIZING AND RATING INPUT NOT CHECKED: CHECKER NOT BUILT YET.");
  history("      TRAY SIZING AND RATING INPUT NOT CHECKED: CHECKER NOT BUILT YET.");
}

}  // namespace kdx
