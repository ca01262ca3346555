// restore_previous: start values of the manipulated variables from the previous solution of the
// block. Each variable takes the first unused previous entry of its type and index (and of what
// `also` asks besides); the entry is then marked used. A restored value outside its bounds is
// dropped: the variable's value and companion become missing and its VRPREV entry minus the
// missing marker, which the set-up reports. On a fresh start nothing is restored.
// In:  the variable list, the previous-solution list, VRPREV/VRPRV2 (filled missing by the
//      caller), the bounds; KDXR_KDXRC8 word 2 (fresh start).
// Out: VRVALU, VRSAVE, VRPREV, VRPRV2, the used previous entries (integer missing marker).
// The previous values arrive in VRVALU and VRSAVE, which hold NVARY entries: a previous list
// longer than that is matched only as far as those lists reach. A path that keeps no companion
// values passes VRSAVE and VRPRV2 as null.
// Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"

namespace kdx::designspec {

void restore_previous(Int nvary, const Int* vrtype, const Int* vrindx, Int* pvtype, const Int* pvindx, Int npvary,
                      const std::function<bool(Int, Int)>& also, bool both_bounds, Real* vrvalu, Real* vrsave,
                      Real* vrprev, Real* vrprv2, const Real* lo, const Real* up) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const bool companion = vrsave && vrprv2;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL)) {
    if (companion)
      for (Int i = 0; i < nvary; ++i) vrsave[i] = vrprv2[i] = miss;
    return;
  }
  const Int reach = std::min(npvary, nvary);
  for (Int i = 0; i < nvary; ++i)
    for (Int j = 0; j < reach; ++j) {
      if (dms::is_marker(pvtype[j], im) || pvtype[j] != vrtype[i] || pvindx[j] != vrindx[i]) continue;
      if (also && !also(i, j)) continue;
      vrprev[i] = vrvalu[j];
      if (companion) vrprv2[i] = vrsave[j];
      pvtype[j] = im;
      break;
    }
  for (Int i = 0; i < nvary; ++i) {
    const bool bounded = !both_bounds || (dms::below_marker(lo[i], miss) && dms::below_marker(up[i], miss));
    if (dms::below_marker(vrprev[i], miss) && bounded && (vrprev[i] < lo[i] || vrprev[i] > up[i])) {
      vrvalu[i] = miss;
      if (companion) vrsave[i] = miss;
      vrprev[i] = -miss;
    } else {
      vrvalu[i] = vrprev[i];
      if (companion) vrsave[i] = vrprv2[i];
    }
  }
}

}  // namespace kdx::designspec
