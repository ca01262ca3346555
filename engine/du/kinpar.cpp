// DU_KINPAR: the kinetic parameters of the column's reactive start. The composite start reacts
// the whole feed on one stage; a rate-controlled reaction there acts on the hold-up that all the
// column's stages hold together, so the values are totals over the stages (and mean residence
// times), one set for the vapour and one for the liquid.
// In:  nstg, the numbers of rate-controlled reactions of the vapour (nrv) and of the liquid
//      phases (nrl), and per stage the hold-up kind, value and residence time of the vapour and of
//      the liquid (the set-up's hold-up arrays; a residence time is the real missing marker when
//      not given).
// Out: six values: 1 the vapour hold-up kind (of the first stage holding vapour, else 1), 2 the
//      vapour hold-up of all the stages, 3 the mean of the vapour residence times given (the
//      missing marker when none), 4 to 6 the same for the liquid. A phase without
//      rate-controlled reactions gives kind 1, hold-up 0 and the missing marker.
// No status, no kept state.
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

namespace {

void phase(Int nstg, Int nr, const Int* kind, const Real* hold, const Real* time, Real* out) {
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  out[0] = 1.0, out[1] = 0.0, out[2] = miss;
  if (nr <= 0) return;
  Real tsum = 0.0;
  Int tn = 0;
  bool kind_found = false;
  for (Int j = 0; j < nstg; ++j) {
    const Real h = hold ? hold[j] : 0.0;
    if (h > 0.0 && h < miss) {
      out[1] += h;
      if (!kind_found && kind) out[0] = Real(kind[j]), kind_found = true;
    }
    if (time && time[j] < miss) tsum += time[j], ++tn;
  }
  if (tn > 0) out[2] = tsum / Real(tn);
}

}  // namespace

extern "C" void DU_KINPAR(const Int* nstg, const Int* nrv, const Int* nrl, const Int* vkind, const Real* vhold,
                          const Real* vtime, const Int* lkind, const Real* lhold, const Real* ltime, Real* values) {
  const Int n = nstg ? *nstg : 0;
  phase(n, nrv ? *nrv : 0, vkind, vhold, vtime, values);
  phase(n, nrl ? *nrl : 0, lkind, lhold, ltime, values + 3);
}
