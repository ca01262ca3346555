/*
 * Allocates stream vectors through the data store and keeps the pseudo marks in one process-wide
 * set, keyed by the stream's pointer word.
 */
#include "engine/streams/shs.h"

#include <set>

#include "engine/dms/dms.h"

namespace kdx::shs {

Int new_material_stream(Int ncomp) {
  Int len = stream_length(ncomp), handle = 0, offset = 0;
  // A nonzero allocator status comes back to the caller as pointer 0, so the result has to be
  // tested before use.
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  return handle;
}

Int new_heat_stream() {
  Int len = 3, handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  return handle;
}

namespace {
std::set<Int>& pseudo_marks() {
  static std::set<Int> marks;
  return marks;
}
}  // namespace

bool is_pseudo(Int stream) { return pseudo_marks().count(stream) != 0; }
void clear_pseudo_marks() { pseudo_marks().clear(); }

}  // namespace kdx::shs

extern "C" void SHS_PSEUDO(const kdx::Int* stream) { kdx::shs::pseudo_marks().insert(*stream); }

extern "C" kdx::Int SHS_LOCATS(const kdx::Int* stream) { return DMS_LOCATI(stream); }
