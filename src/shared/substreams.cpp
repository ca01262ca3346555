// substream_table: the stream's substream lists for a flash, through the stream library.
//
// In:     the stream (its class), SHS_STWORK word 29, DMS_STWKWK word 2.
// Out:    the lists in the flash's integer work area. No status: a class always has its table.
// Kept:   the table of a block without work areas, until the next call.
#include "src/shared/substreams.h"

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/records.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"

namespace kdx {

Substreams substream_table(Int stream) {
  // The table's room in the work area: two lists of up to kMaxListed entries.
  constexpr Int kRoom = flash::kMaxListed;
  static Int own[2 * kRoom];
  Substreams s;
  s.n = std::clamp<Int>(SHS_NPHASE(&stream), 1, kRoom);
  const Int ia = DMS_STWKWK.i(stwk::IAREA);
  Int* table = ia >= 1 ? &DMS_PLEX[ia + SHS_STWORK.i(flash::stwork::SUBSTREAMS) - 2].i : own;
  s.pos = table;
  s.types = table + s.n;
  SHS_STRVEC(&stream, &s.n, s.pos, s.types);
  return s;
}

}  // namespace kdx
