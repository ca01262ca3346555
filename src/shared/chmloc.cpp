// Chemistry location: a flash under a true-species chemistry wants the salts dissociated and
// one location word of the chemistry cleared; CHMLOC does both and puts the word back after.
#include "src/shared/chmloc.h"

#include <cmath>

#include "engine/chemrec/chemrec.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/flash/entries.h"

namespace kdx {

void chmloc_dissociate(RVec vec, Int nsalt, IVec comps, RVec coefs, Int ncomp) {
  const Real f0 = DMS_RGLOB.r(dmsw::FLOOR);
  Real& total = vec(ncomp + 1);
  for (Int i = 1; i <= nsalt; ++i) {
    const Int k = comps(i);
    // A salt that is not a component of the simulation has no amount to move.
    if (k < 1 || k > ncomp) continue;
    const Real d = vec(k);
    if (d == 0.0) continue;
    vec(k) = 0.0;
    total -= d;
    for (Int j = 1; j <= ncomp; ++j) {
      const Real c = coefs((i - 1) * ncomp + j);
      if (std::fabs(c) > f0) {
        vec(j) += c * d;
        total += c * d;
      }
    }
  }
}

void CHMLOC(Real* vec, const Int* opt, Int mode, Int& p) {
  if (mode == 0) p = 0;
  Int id = opt[2];
  if (id == 0 || !dms::given(id) || opt[3] == 0) return;
  Int base = 0, pos[5]{};
  PPSTUB_CHMINF_INTLOC(&id, &base, pos);
  if (base <= 0 && pos[2] == 0) return;  // no record for this chemistry
  Word& w3 = plex(base + pos[2]);
  Word& w5 = plex(base + pos[4]);
  if (mode == 2) {
    if (p > 0) w3.i = p;
    if (p < 0) w5.i = -p;
  }
  Int a2 = 0, a3 = 0, nreac = 0, lcomp = 0, lcoef = 0, nsalt = 0;
  FLSH_CHMINF(&id, &a2, &a3, &nreac, &lcomp, &lcoef, &nsalt);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  if (nsalt > 0 && lcomp > 0 && lcoef > 0)
    chmloc_dissociate(RVec(vec, ncomp + 1), nsalt, ivec(&plex(lcomp), nsalt),
                      rvec(&plex(lcoef), nsalt * ncomp), ncomp);
  if (mode == 1) {
    if (nsalt == 0) {
      p = 0;
    } else if (w3.i != 0) {
      p = w3.i;
      w3.i = 0;
    } else {
      p = -w5.i;
    }
  }
}

}  // namespace kdx
