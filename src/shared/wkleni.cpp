// Self-describing data-store arrays: N + 1 words whose last word holds the length, so a caller
// can tell an array that kept its contents from a fresh or resized one.
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "src/shared/work_areas.h"

namespace kdx {

namespace {

template <bool IsReal>
void keep(Int n, Int& handle, Int& loc, Int& changed) {
  Int len = n + 1;
  auto stored = [&](Int k) -> bool {
    Word& w = plex(k);
    return IsReal ? w.r == static_cast<Real>(len) : w.i == len;
  };
  if (handle == 0) {
    set_flag(changed, true);
    if (IsReal) DMS_ALLOCR(&len, &handle, &loc); else DMS_ALLOCI(&len, &handle, &loc);
  } else {
    Int old = IsReal ? DMS_LENTHR(&handle) : DMS_LENTHI(&handle);
    if (old != len) {
      set_flag(changed, true);
      if (IsReal) DMS_RALOCR(&handle, &len, &loc); else DMS_RALOCI(&handle, &len, &loc);
      if (len > old && old >= 1) plex(loc + old - 1).i = 0;
    } else {
      loc = IsReal ? DMS_LOCATR(&handle) : DMS_LOCATI(&handle);
      if (!stored(loc + len - 1)) set_flag(changed, true);
    }
  }
  if (loc == 0) return;  // the store is exhausted: nothing to mark
  Word& last = plex(loc + len - 1);
  if (IsReal) last.r = static_cast<Real>(len); else last.i = len;
}

}  // namespace

void WKLENI(Int n, Int& handle, Int& loc, Int& changed) { keep<false>(n, handle, loc, changed); }
void WKLENR(Int n, Int& handle, Int& loc, Int& changed) { keep<true>(n, handle, loc, changed); }

}  // namespace kdx
