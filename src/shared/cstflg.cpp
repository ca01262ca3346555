// CSTFLG: the key-component split of the lower-half products: taken from the end of `order`, the
// components the lower half's products hold whole, and the one they share (its top and bottom
// shares in KDXR_KDXRC6).
#include "src/shared/cstflg.h"

#include "engine/uu/uu.h"
#include "src/records/records.h"

namespace kdx {

void CSTFLG(const Int& nstg, const Int& ncomp, RVec wl, RVec wv, RVec ftot, IVec order, IVec split) {
  for (Int i = 1; i <= ncomp; ++i) split(i) = -1;
  UU_KDXRC1.i(uurc1::NHALF) = nstg / 2;
  UU_KDXRC1.i(uurc1::NHALF1) = nstg / 2 + 1;
  Real wbtot = 0;
  for (Int j = nstg / 2 + 1; j <= nstg; ++j) wbtot += wl(j) + wv(j);
  KDXR_KDXRC6.r(kdxrc6::WBTOT) = wbtot;
  Real sum = 0;
  for (Int k = ncomp; k >= 1; --k) {
    const Int i = order(k);
    if (sum + ftot(i) <= wbtot) {
      sum += ftot(i);
      split(i) = 1;
      continue;
    }
    const Real o = (wbtot - sum) / ftot(i);
    if (1.0 - o < 1e-9) {
      split(i) = 1;
      KDXR_KDXRC6.r(kdxrc6::TOPSHARE) = 0.0;
      KDXR_KDXRC6.r(kdxrc6::BOTSHARE) = 1.0;
    } else if (o < 1e-9) {
      KDXR_KDXRC6.r(kdxrc6::TOPSHARE) = 1.0;
      KDXR_KDXRC6.r(kdxrc6::BOTSHARE) = 0.0;
    } else {
      split(i) = 0;
      KDXR_KDXRC6.r(kdxrc6::TOPSHARE) = 1.0 - o;
      KDXR_KDXRC6.r(kdxrc6::BOTSHARE) = o;
    }
    return;
  }
}

}  // namespace kdx
