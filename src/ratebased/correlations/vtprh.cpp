// VTPRH2: the component reference enthalpy term of a mixture from the data store: per component
// the word of the vector at DMS_IPOFF1 word 66 for a charged component (word 14 non-zero), else
// that of word 68; their mole-fraction sum (K = 0) or one component's term (K > 0), less the sum
// when derivatives are taken in component amounts. Nothing when the library's option word
// (UU_KDXRC1 word 10) is 1.
//
// In:     K, the count, the component list, the composition. Out: HMIX (K = 0) or DHK.
// Status: none. Kept: none.
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

Real reference_term(Int comp) {
  const Int charge = DMS_IPOFF1.i(14);
  const bool charged = charge > 0 && plex(charge + comp).r != 0.0;
  const Int base = DMS_IPOFF1.i(charged ? 66 : 68);
  return base > 0 ? plex(base + comp).r : 0.0;
}

}  // namespace

void VTPRH2(Int& k, Int& nc, Int* idxp, Real* x, Real& hmix, Real& dhk) {
  const bool none = UU_KDXRC1.i(10) == 1;
  if (k == 0) {
    hmix = 0.0;
    if (none) return;
    for (Int i = 0; i < nc; ++i) hmix += x[i] * reference_term(idxp[i]);
    return;
  }
  dhk = none ? 0.0 : reference_term(idxp[k - 1]) - (on(VT_VTGPAR(vtgpar::AMOUNTS)) ? hmix : 0.0);
}

}  // namespace kdx
