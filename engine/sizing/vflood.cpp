// TPSR_VFLOOD: the hydraulic maximum flows of the rated stages (tpsr.h). Kept state: none.
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"
#include "engine/sizing/tpsr.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void TPSR_VFLOOD(const Int* nstg, const Int* ncl, const Int* idxcl, const Real* flood, const Real* mass,
                            const Real* comp, Real* mole_max, Real* mass_max, const Word* volusm, Real* stdvol_max) {
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  const Int n = *nstg, nc = *ncl;
  // The report's switch decides the standard volumes; a component without one still leaves them out.
  const bool volumes = volusm && (volusm->i & 1) != 0 && PPUTL_HASVL(ncl, idxcl) == 1;
  for (Int j = 0; j < n; ++j) {
    const Real f = flood ? flood[j] : miss, m = mass ? mass[j] : miss;
    const Real* z = comp + j * nc;
    const Real mw = nc > 0 ? PPUTL_AVEMW(ncl, idxcl, z) : 0.0;
    const bool ok = f < miss && f > 0.0 && m < miss && mw > 0.0;
    mass_max[j] = ok ? m / f : miss;
    mole_max[j] = ok ? m / f / mw : miss;
    stdvol_max[j] = ok && volumes ? m / f / mw * PPUTL_AVEVL(ncl, idxcl, z) : miss;
  }
}
