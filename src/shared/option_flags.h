// Option flags from real input, shared by the input check and the run driver.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Thermosyphon reboiler (REALV 96-103) and subcooled reflux (REALV 86-87) as the bottom
// configuration code and pumparound entries NPA + 1 and NPA + 2. The third argument is not read.
void EXTFLG(IVec intv, RVec realv, Int unused);

}  // namespace kdx
