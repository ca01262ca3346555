// The data management library's initial values: word 2 is the value an integer option starts
// from when nobody gave it (the integer missing marker). The stop-request poll lives beside it,
// since callers poll with the address of that word.
#pragma once
#include "core/record.h"

extern "C" {
extern kdx::Record<4> DMS_INITV;
// 1 when the user asked the run to stop, else 0. The word is the caller's poll word (not read).
kdx::Int DMS_IAPCBR(const kdx::Int* word);
// Elapsed run time: the seconds since the engine started this run into both `time` and `elapsed`
// (the code word is not read). The run's time limit is word 9 of DMS_RGLOB.
void DMS_TIMINT(const kdx::Int* code, kdx::Real* time, kdx::Real* elapsed);
}

namespace kdx::dms {
// The user's stop request as the engine sees it (the host's interrupt, or a test); reset clears it.
void request_stop(bool on);
// The clock DMS_TIMINT reads, in seconds: the steady clock from the run's start unless a test
// hands in its own (nullptr puts the steady clock back). reset restarts the run's clock.
void set_clock(kdx::Real (*clock)());
void restart_clock();
}  // namespace kdx::dms
