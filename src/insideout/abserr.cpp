// ABSERR: absolute errors of the outer-loop entries and the selection of the largest ones for the
// Broyden update.
//
// Inputs: NSTG stage blocks after NOFF leading entries, N, the tolerance tol, the signed errors,
// the exclusion switch and the thermosyphon code. Outputs: the absolute errors (the excluded
// entries of every stage block set to 0), the selection flags (0 selected, -1 not) and their
// count. Entries are taken band by band of |e|/tol, highest first, in index order inside a band,
// until word 19 of UU_KDXRC2 entries are selected (no limit when it is 0 or below).
// Status: none. Kept state: none.
#include <cmath>

#include "engine/du/du.h"
#include "engine/uu/uu.h"
#include "src/insideout/outerloop.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

namespace {

// Stage-block size on the Newton path and whether the reaction entry r3 is in it.
Int newton_block() {
  return 3 + (UU_KDXEFF.on(4) ? 1 : 0) + (KDXR_RDREA1.on(rdrea1::VAPVOL) ? 1 : 0) +
         (KDXR_RDREA1.on(rdrea1::LIQVOL) ? 1 : 0);
}

// Entries that carry no error of their own for the update are left out of the selection.
void exclude(Int nstg, Int noff, Int n, RVec abserr, Int trcode) {
  auto zero = [&](Int k) {
    if (k >= 1 && k <= n) abserr(k) = 0.0;
  };
  if (!KDXR_RDREA1.on(words::LNEWTN)) {
    for (Int j = 0; j < nstg; ++j) {
      zero(noff + 3 * j + 1);
      zero(noff + 3 * j + 2);
    }
    if (trcode > 5) {
      zero(n - 1);
      zero(n - 2);
    }
    return;
  }
  const Int size = newton_block();
  const Int r3 = 3 + (UU_KDXEFF.on(4) ? 1 : 0) + 1;
  for (Int j = 0; j < nstg; ++j) {
    zero(noff + size * j + 1);
    zero(noff + size * j + 2);
    if (KDXR_RDREA1.on(rdrea1::VAPVOL)) zero(noff + size * j + r3);
  }
}

}  // namespace

void ABSERR(const Int& nstg, const Int& noff, Int& count, const Int& n, const Real& tol, RVec err, RVec abserr,
            IVec flags, const Int& exclusion, const Int& trcode) {
  for (Int k = 1; k <= n; ++k) {
    abserr(k) = std::fabs(err(k));
    flags(k) = -1;
  }
  if (on(exclusion)) {
    if (nstg >= 1) exclude(nstg, noff, n, abserr, trcode);
    else if (!KDXR_RDREA1.on(words::LNEWTN) && trcode > 5) {
      if (n - 1 >= 1) abserr(n - 1) = 0.0;
      if (n - 2 >= 1) abserr(n - 2) = 0.0;
    }
  }
  static constexpr Real kDivisor[8] = {1.0, 10.0, 4.0, 2.5, 1.3, 7.0, 10.0, 10.0};
  const Int bands = on(exclusion) ? 7 : 8;
  const Int limit = UU_KDXRC2.i(19);
  Real upper = 1e10 * tol, lower = 100.0 * tol;
  count = 0;
  for (Int b = 0; b < bands; ++b) {
    if (b > 0) {
      upper = lower;
      lower /= kDivisor[b];
    }
    for (Int k = 1; k <= n; ++k) {
      if (abserr(k) < lower || abserr(k) >= upper) continue;
      flags(k) = 0;
      if (++count == limit) return;
    }
  }
}

}  // namespace kdx
