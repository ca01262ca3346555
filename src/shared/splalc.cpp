// The split work area: the columns of one reaction set's split groups, taken from the caller's
// matrix and refilled only when the reaction set changes from one stage to the next.
#include <algorithm>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "src/shared/work_areas.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

namespace {
constexpr int kSet = 5, kHandle = 6, kLoc = 7, kQ = 13, kCols = 14;
}

void SPLRST(Int k) {
  KDXR_RDSPLT.i(kCols) = k;
  KDXR_RDSPLT.i(kHandle) = 0;
  KDXR_RDSPLT.i(kLoc) = 0;
}

void SPLALC(Int n) {
  for (int w : {kSet, kHandle, kLoc, kQ}) KDXR_RDSPLT.i(w) = 0;
  Int len = KDXR_RDSPLT.i(kCols) * n;
  if (len > 0) DMS_ALLOCR(&len, &KDXR_RDSPLT.i(kHandle), &KDXR_RDSPLT.i(kLoc));
}

void SPLUSE(const Int* iplex, Int r, Int n, const Real* x) {
  auto& s = KDXR_RDSPLT;
  auto ip = [iplex](Int k) { return iplex[k - 1]; };
  // Step 1: a fresh area describes no set.
  if (s.i(kSet) == 0)
    for (int w = 8; w <= 13; ++w) s.i(w) = 0;
  // Steps 2-5: nothing to do for no set, the same set, or a set without split columns.
  if (r == 0 || r == s.i(kSet)) return;
  Int handle = ip(KDXR_RDREAC.i(rdreac::IPTR) + r - 1);
  if (handle <= 0) return;
  Int cnt = KDXR_RDREAC.i(rdreac::SET_COUNTS) + 7 * (r - 1);
  Int nsplit = ip(cnt + 2) + ip(cnt + 3) + ip(cnt + 4) + ip(cnt + 5);
  if (nsplit <= 0) return;
  Int rec = DMS_LOCATI(&handle);
  Int p = plex(rec + 4).i;
  if (plex(rec + p + 2).i == DMS_GLOBAL.i(9) && plex(rec + p + 3).i == DMS_GLOBAL.i(10)) return;
  // Step 6: the set's layout and where its split entries start in the reaction index list.
  Int lay = KDXR_RDREAC.i(rdreac::SET_CANDIDATES) + 7 * (r - 1);
  Int pos = KDXR_RDREAC.i(rdreac::SET_FIRST) + 7 * (r - 1);
  Int s1 = ip(lay) + ip(lay + 1);
  Int g[4] = {ip(lay + 2), ip(lay + 3), ip(lay + 4), ip(lay + 5)};
  Int first = ip(pos), col = ip(pos + 2);
  Int q = KDXR_RDREAC.i(rdreac::CAND_POS) + ip(cnt) + ip(cnt + 1) + first - 1;
  // Steps 7-8: zero the split columns, then copy each split entry's column into its place.
  Int loc = s.i(kLoc);
  Int words = (g[0] + g[1] + g[2] + g[3]) * n;
  for (Int k = 0; k < words; ++k) plex(loc + k).r = 0.0;
  for (Int i = 1; i <= nsplit; ++i) {
    Int m = ip(q + i - 1) - s1;
    const Real* src = x + (col + i - 2) * n;
    for (Int k = 0; k < n; ++k) plex(loc + (m - 1) * n + k).r = src[k];
  }
  // Step 9: record the set now held.
  s.i(kSet) = r;
  for (int k = 0; k < 4; ++k) s.i(8 + k) = g[k];
  s.i(12) = s1;
  s.i(kQ) = q;
}

void SPLFRE() {
  if (KDXR_RDSPLT.i(kHandle) != 0) DMS_ATFREE(&KDXR_RDSPLT.i(kHandle));
  for (int w : {kSet, kHandle, kLoc, kQ}) KDXR_RDSPLT.i(w) = 0;
}

}  // namespace kdx
