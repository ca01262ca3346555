// Whether an input value is given, against the missing markers of the engine's global records
// (DMS_RGLOB word 1, DMS_GLOBAL word 8; their start-up values are kRealMissing and kIntMissing).
#pragma once
#include "engine/dms/dms.h"

namespace kdx::dms {

// A real below the real marker is given (the marker, anything above it and NaN are not); an
// integer other than the integer marker is given. The engine's one test.
inline bool given(Real v) { return v < DMS_RGLOB.r(dmsw::RMISS); }
inline bool given(Int v) { return v != DMS_GLOBAL.i(dmsw::IMISS); }

}  // namespace kdx::dms
