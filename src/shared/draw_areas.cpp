// The draw fractions a column keeps from one run of the block to the next, in three retained
// areas of the data store.
#include <algorithm>

#include "engine/dms/dms.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "src/shared/work_areas.h"

namespace kdx {

namespace {

// Sizes three retained areas and pairs each with its run of fractions in the real work area, index
// k choosing the same list throughout. keep_draw_areas comes first: it sets the counts and
// locations that fractions() and area() test before forming a pointer, and both give null for an
// empty list or one without a location.
constexpr int kIndexWord[3] = {rdwork::OUT1_START, rdwork::OUT2_START, rdwork::OUTV_START},
              kFractionWord[3] = {rdwork::OUT1_FRAC, rdwork::OUT2_FRAC, rdwork::OUTV_FRAC};

Int* iwork(Int off) { return &plex(DMS_WORK.i(dmsw::IAREA) + off - 1).i; }
Real* rwork(Int off) { return &plex(DMS_WORK.i(dmsw::RAREA) + off - 1).r; }

}  // namespace

Real* DrawAreas::fractions(int k) const {
  const Int off = KDXR_RDWORK.i(kFractionWord[k]);
  return loc[k] >= 1 && n[k] >= 1 && off >= 1 ? rwork(off) : nullptr;
}

Real* DrawAreas::area(int k) const { return loc[k] >= 1 && n[k] >= 1 ? &plex(loc[k]).r : nullptr; }

DrawAreas keep_draw_areas(Int* intv, Int lintv, Int nitem, bool three) {
  DrawAreas d;
  const Int base = VT_VTIDX1.i(vtidx1::RETAINED);
  d.changed = base < 1;
  for (int k = 0; k < 3; ++k) {
    const Int at = KDXR_RDWORK.i(kIndexWord[k]);
    // The word after the last item's start is one past the final entry: starts 1, 3, 3, 4 for
    // three items give 3 entries.
    d.n[k] = at >= 1 && nitem >= 0 ? std::max<Int>(iwork(at)[nitem] - 1, 0) : 0;
    if ((k == 1 && !three) || base < 1 || base + 7 + k > lintv) continue;
    Int ch = 0;
    WKLENR(d.n[k], intv[base + 7 + k - 1], d.loc[k], ch);
    VT_VTIDX1.i(vtidx1::DRAW_L + k) = d.loc[k];
    d.changed = d.changed || ch != 0 || d.loc[k] == 0;
  }
  return d;
}

}  // namespace kdx
