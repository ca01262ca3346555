// VTRXRT: the rates of a stage's (or film segment's) kinetic reactions with the generation they
// cause and, on request, their derivatives; the built-in power law or a named user routine.
//
// In:     the reaction set's pointer word (its record names the user routine, if any), the phase
//         states, the reaction data and holdups, the switches and the mode, as VTKINP takes them.
// Out:    R, S, U, G and D as VTKINP writes them; KDXR_RDPWLW word 1 true for the built-in law.
// Status: none of its own. A reaction set naming a user kinetics routine cannot be evaluated by
//         this engine: the rates stay 0 and the drivers' status word gets the not-built status.
// Kept:   none.
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"

namespace kdx {
namespace {

// Whether the reaction-set record names a user kinetics routine: its two name words differ from
// the engine's no-name marker. A pointer that locates no record names none.
bool names_user_kinetics(Int rxptr) {
  if (rxptr <= 0) return false;
  const Int at = DMS_LOCATI(&rxptr);
  if (at <= 0) return false;
  const Int names = at + DMS_PLEX[at + 4 - 1].i;
  return DMS_PLEX[names + 2 - 1].i != DMS_GLOBAL.i(9) || DMS_PLEX[names + 3 - 1].i != DMS_GLOBAL.i(10);
}

}  // namespace

void VTRXRT(Int& /*stage*/, Int& nc, Int& nr, Int& nv, Int& nliq, Real& tl, Real& tv, Real& p, Real& fv, Real& fl,
            Real* x, Real* y, Int* comps, Int* /*stagerec*/, Int* basis, Real* nu, Real* k0, Real* nexp, Real* eact,
            Real* aexp, Int& kbv, Real& hv, Real& tauv, Int& kbl, Real& hl, Real& taul, Real& vv, Real* dvv,
            Real& vl, Real* dvl, Int& rxptr, Int& lvap, Int& lliq, Int& lpdir, Real* r, Real* s, Real* u, Real* g,
            Int& ld, Real* d, Real* /*work*/, Int& /*nipar*/, Int* /*ipar*/, Int& /*nrpar*/, Real* /*rpar*/,
            Int& /*niwk*/, Int* /*iwk*/, Int& /*nrwk*/, Real* /*rwk*/, Real& /*eps*/, Real* t0, Int* /*kphsw*/,
            Int& mode, Real* gam, Real* dgam, Int& /*igen*/, Int& /*irate*/, Int* /*arg58*/, Int& /*base*/,
            Int* /*list*/, Int* /*arg61*/, Int* /*arg62*/) {
  if (!names_user_kinetics(rxptr)) {
    KDXR_RDPWLW.set(1, true);
    VTKINP(nc, nr, nv, nliq, tl, tv, p, fv, fl, x, y, comps, basis, nu, k0, nexp, eact, aexp, kbv, hv, tauv, kbl, hl,
           taul, vv, dvv, vl, dvl, lvap, lliq, lpdir, r, s, u, g, ld, d, t0, mode, gam, dgam);
    return;
  }
  KDXR_RDPWLW.set(1, false);
  // Zero rates rather than stale ones: the not-built status makes the caller's result a failure.
  if (mode != 2) {
    for (Int j = 0; j < nr; ++j) r[j] = 0.0;
    for (Int i = 0; i < nc; ++i) g[i] = 0.0;
  }
  if (mode != 1)
    for (Int c = 0; c < nc + 3; ++c)
      for (Int j = 0; j < nr; ++j) d[c * ld + j] = 0.0;
  if (UU_KDXRC1.i(uurc1::STATUS) == 0)
    UU_KDXRC1.i(uurc1::STATUS) = not_built("VTRXRT", "USER KINETICS IN RATE-BASED COLUMNS");
}

}  // namespace kdx
