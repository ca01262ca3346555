// Progress records of a block's iterations for the engine's monitor (DMS_WRTTR2), and the
// engine's side of them: the records kept in order and the monitor that asks for them.
#pragma once
#include <vector>

#include "core/record.h"

extern "C" {
// (code, record kind, block handle from DMS_FIBLK, a word the drivers pass as 1, number of
// integers, the integers, number of reals, the reals, text flag, an 80-character text, last word).
// Drivers write them only while word 1 of DMS_MAXWRK is 1 or more.
void DMS_WRTTR2(const kdx::Int* code, const kdx::Int* kind, const kdx::Int* handle, const kdx::Int* one,
                const kdx::Int* nints, const kdx::Int* ints, const kdx::Int* nreals, const kdx::Real* reals,
                const kdx::Int* tflag, const char* text, const kdx::Int* last);
}

namespace kdx::dms {

// The progress records written since the last reset.
struct ProgressRecord {
  Int kind = 0, handle = 0;
  std::vector<Int> ints;
  std::vector<Real> reals;
};
const std::vector<ProgressRecord>& progress_records();
// Attaches (or detaches) a monitor: word 1 of DMS_MAXWRK is 1 while one is attached, from this
// call and after every reset, so the drivers write their records.
void set_progress_monitor(bool on);

}  // namespace kdx::dms
