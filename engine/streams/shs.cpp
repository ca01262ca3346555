#include "engine/streams/shs.h"

#include "engine/dms/dms.h"

namespace kdx::shs {

Int new_material_stream(Int ncomp) {
  Int len = stream_length(ncomp), handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  return handle;
}

Int new_heat_stream() {
  Int len = 3, handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  return handle;
}

}  // namespace kdx::shs

extern "C" kdx::Int SHS_LOCATS(const kdx::Int* stream) { return DMS_LOCATI(stream); }
