/*
 * Keeps one data-store record per chemistry id, found again through a remembered handle, and
 * spreads compositions over a component list into full stream vectors.
 */
#include "engine/chemrec/chemrec.h"

#include <map>

#include "engine/dms/dms.h"

namespace kdx::chemrec {
namespace {
std::map<Int, Int>& handles() {
  static std::map<Int, Int> h;
  return h;
}
}  // namespace
void reset() { handles().clear(); }
}  // namespace kdx::chemrec

extern "C" void PPSTUB_CHMINF_INTLOC(const kdx::Int* id, kdx::Int* base, kdx::Int* pos5) {
  using kdx::Int;
  *base = 0;
  for (Int k = 0; k < 5; ++k) pos5[k] = 0;
  if (*id == 0 || *id == DMS_GLOBAL.i(kdx::dmsw::IMISS)) return;
  auto& h = kdx::chemrec::handles();
  Int handle = 0;
  auto it = h.find(*id);
  // A remembered handle counts only while it still has a positive location; otherwise a new record
  // replaces it.
  if (it != h.end() && DMS_LOCATI(&it->second) > 0) {
    handle = it->second;
  } else {
    Int len = kdx::chemrec::kWords, off = 0;
    // Base and positions are still 0 here, and no new handle is remembered, so a later call tries
    // again.
    if (DMS_ALLOCI(&len, &handle, &off) != 0) return;
    for (Int k = 0; k < len; ++k) kdx::dms::plex(off + k).i = 0;
    h[*id] = handle;
  }
  *base = DMS_LOCATI(&handle) - 1;
  for (Int k = 0; k < 5; ++k) pos5[k] = k + 1;
}

extern "C" void SHS_CUNPK(const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx, kdx::Real* vec) {
  const kdx::Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  kdx::Real total = 0.0;
  for (kdx::Int k = 0; k < ncomp; ++k) vec[k] = 0.0;
  for (kdx::Int k = 0; k < *n; ++k)
    if (idx[k] >= 1 && idx[k] <= ncomp) {
      // Repeated components add up: 0.3 and 0.2 for component 2 give 0.5.
      vec[idx[k] - 1] += x[k];
      total += x[k];
    }
  // The total takes the entry after the components, so vec needs ncomp + 1 entries.
  vec[ncomp] = total;
}
