// The property table of the component list in use that the liquid activity-coefficient calls
// read (table 24). A routine takes its offset once at entry; before each activity call its first
// word is set to the real missing marker, so that no value the table keeps from another
// composition or state is taken for this one.
#pragma once
#include "core/types.h"
#include "engine/dms/lclist.h"
#include "src/shared/store.h"

namespace kdx {

constexpr Int kActivityTable = 24;

// DMS_ALIPOFF3(24, word): word is the caller's count or record word, handed on as it is.
inline Int activity_table(const Int* word) { return DMS_ALIPOFF3(&kActivityTable, word); }

// An offset of 0 is the engine saying it has no such table: nothing is written then.
inline void mark_activity_table(Int off) {
  if (off > 0) plex(DMS_LCLIST.i(2) + off + 1).r = DMS_RGLOB.r(dmsw::RMISS);
}

}  // namespace kdx
