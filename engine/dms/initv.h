// The data management library's initial values: word 2 is the value an integer option starts
// from when nobody gave it (the integer missing marker). The stop-request poll lives beside it,
// since callers poll with the address of that word.
#pragma once
#include "core/record.h"

extern "C" {
extern kdx::Record<4> DMS_INITV;
// 1 when the user asked the run to stop, else 0. The word is the caller's poll word (not read).
kdx::Int DMS_IAPCBR(const kdx::Int* word);
}

namespace kdx::dms {
// The user's stop request as the engine sees it (the host's interrupt, or a test); reset clears it.
void request_stop(bool on);
}  // namespace kdx::dms
