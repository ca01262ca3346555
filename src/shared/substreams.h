// The substream table a flash takes for a stream.
#pragma once
#include "core/types.h"

namespace kdx {

// The substream count of streams of the class of `stream` (SHS_NPHASE) and the two lists
// SHS_STRVEC fills, the first word and the type of each substream, in the flash library's
// integer work area at word 29 of SHS_STWORK (kept here when the block has no work area).
struct Substreams {
  Int n = 1;
  Int* pos = nullptr;
  Int* types = nullptr;
};
Substreams substream_table(Int stream);

}  // namespace kdx
