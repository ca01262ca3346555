// A block record in the data store as the host makes one, for the report pages that name their
// block through the data manager (DMS_BLKID): the identifier at the offset the record's word 8
// holds.
#pragma once
#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"

namespace kdx::test {

// The pointer word of a new block record named id (up to 8 characters).
inline Int block_record(const std::string& id) {
  Int len = 200, pointer = 0, l = 0;
  if (DMS_PLEX == nullptr || DMS_ALLOCI(&len, &pointer, &l) != 0) {
    dms::reset();
    DMS_ALLOCI(&len, &pointer, &l);
  }
  dms::plex(l + 7).i = 190;
  dms::plex(l + 190) = pack4(id.substr(0, 4));
  dms::plex(l + 191) = pack4(id.size() > 4 ? id.substr(4) : "");
  return pointer;
}

}  // namespace kdx::test
