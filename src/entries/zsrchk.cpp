// ZSRCHK: the sizing-and-rating input check. The INTERNALS translation always runs first, so
// the tray and packing checks see the sections it fills.
#include "src/entries/entries.h"

namespace kdx {

void ZSRCHK(Int lintv, IVec intv, Int lrealv, RVec realv) {
  ZTPCA(lintv, intv, lrealv, realv);
  ZPSAR(lintv, intv, lrealv, realv);
  ZTSAR(lintv, intv, lrealv, realv);
}

}  // namespace kdx
