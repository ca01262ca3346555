/*
 * Answers species and chemistry queries from the shared DMS records and the stored chemistry
 * descriptions. The functions keep no state of their own and write only through the caller's
 * pointers, so the caller sizes the output arrays.
 */
#include "engine/props/chemstate.h"

#include <cmath>

#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"

using kdx::Int;
using kdx::Real;

extern "C" void PPUTL_FINSUP(const Int*, const Int* n, const Int* list, const Real* x, Int* present, Int* nions,
                             Int* flags, Int* ions) {
  *present = 0, *nions = 0;
  const Int qoff = DMS_IPOFF1.i(14), ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  const Real floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  for (Int m = 0; m < *n; ++m) {
    const bool here = x && x[m] > 0.0;
    flags[m] = here ? 1 : 0;
    *present += here ? 1 : 0;
    const Int c = list[m];
    // Without a charge vector, or for a component number outside 1..ncomp, the species counts as
    // uncharged and plex is not read.
    const Real q = qoff > 0 && c >= 1 && c <= ncomp ? kdx::dms::plex(qoff + c).r : 0.0;
    if (std::fabs(q) > floor) ions[(*nions)++] = m + 1;
  }
}

extern "C" void PPUTL_PPCHEM(const Int* record, Int* codes) {
  const Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  for (Int c = 0; c < ncomp; ++c) codes[c] = 1;
  const Int id = record ? record[2] : 0;
  const auto* d = id != 0 ? kdx::flash::chemistry_description(id) : nullptr;
  // The rows of stoich and saltcoef are ncomp wide, so a description made for another component
  // count would be misindexed; the codes then stay 1.
  if (!d || d->ncomp != ncomp) return;
  for (Int r = 0; r < d->nreac; ++r)
    for (Int c = 0; c < ncomp; ++c)
      if (d->stoich[size_t(r * ncomp + c)] != 0.0) codes[c] = 2;
  for (Int s = 0; s < d->nsalt; ++s) {
    // saltcomp counts components from 1, codes from 0.
    codes[d->saltcomp[size_t(s)] - 1] = 2;
    for (Int c = 0; c < ncomp; ++c)
      if (d->saltcoef[size_t(s * ncomp + c)] != 0.0) codes[c] = 2;
  }
}

extern "C" void DMS_GETGAMUSBASIS(Real* flag) {
  if (flag) *flag = 1.0;
}
