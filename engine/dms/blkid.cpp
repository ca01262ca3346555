// DMS_BLKID: where a block's identifier lies in the data store.
// Inputs: the block pointer word. Output: the position of the identifier's first word (0 when
// the pointer locates no block record with an identifier). Status: none. Kept state: none.
#include "engine/dms/blkid.h"

#include "engine/dms/dms.h"

extern "C" void DMS_BLKID(const kdx::Int* blkptr, kdx::Int* id) {
  *id = 0;
  const kdx::Int l = DMS_LOCATI(blkptr);
  if (l <= 0) return;
  // The block record's word 8 holds the identifier's offset from the record.
  const kdx::Int at = DMS_PLEX[l + 7 - 1].i;
  if (at >= 1) *id = l + at;
}
