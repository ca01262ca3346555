// KDXR_DELBLK: the engine deletes a column block. The work areas the block keeps from one call
// to the next (their handles in INTV 1857 onwards, their number in 1856) go to the block of this
// model now registered under the same identifier when it keeps as many; otherwise they are
// returned to the data store.
//
// In:     the block pointer word; the block record (identifier at L + word L + 7, INTV at
//         L + word L + 13), the engine's block directory.
// Out:    the handles moved into the other block (the deleted block's words zeroed), or the
//         areas freed. An area the other block held itself and does not get back is freed
//         too, so nothing is lost when its handles are replaced.
// Status: none.
// Kept:   none.
#include <vector>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "src/koldrax.h"

namespace kdx {
namespace {

constexpr Int kModelType = 12;  // word 30 of a block record of this model
constexpr Int kCountWord = 1856;

// INTV word j of the block whose record is at l.
Word& intv_word(Int l, Int j) { return plex(l + plex(l + 13).i + j - 1); }

void free_area(Int handle) {
  if (handle != 0) DMS_ATFREE(&handle);
}

}  // namespace
}  // namespace kdx

KDX_API void KDXR_DELBLK(const kdx::Int* blkptr) {
  const kdx::Int l = DMS_LOCATI(blkptr);
  if (l <= 0) return;
  // 1. The retained areas.
  const kdx::Int n = kdx::intv_word(l, kdx::kCountWord).i;
  if (n <= 0) return;
  // 2. The block now registered under this block's identifier.
  const kdx::Int p = kdx::plex(l + 7).i;
  const kdx::Word id[2] = {kdx::plex(l + p), kdx::plex(l + p + 1)};
  kdx::Int other = 0;
  DMS_FIBLK(id, &other);
  const kdx::Int l2 = other != 0 && other != *blkptr ? DMS_LOCATI(&other) : 0;
  // 3. Handed over to a block that keeps as many.
  if (l2 > 0 && kdx::plex(l2 + 30).i == kdx::kModelType && kdx::intv_word(l2, kdx::kCountWord).i == n) {
    std::vector<kdx::Int> incoming;
    for (kdx::Int k = 1; k <= n; ++k) incoming.push_back(kdx::intv_word(l, kdx::kCountWord + k).i);
    for (kdx::Int k = 1; k <= n; ++k) {
      kdx::Word& own = kdx::intv_word(l2, kdx::kCountWord + k);
      bool kept = false;
      for (kdx::Int h : incoming) kept = kept || h == own.i;
      if (!kept) kdx::free_area(own.i);
      own.i = incoming[static_cast<size_t>(k - 1)];
      kdx::intv_word(l, kdx::kCountWord + k).i = 0;
    }
    return;
  }
  // 4. Otherwise returned to the data store.
  for (kdx::Int k = 1; k <= n; ++k) kdx::free_area(kdx::intv_word(l, kdx::kCountWord + k).i);
}
