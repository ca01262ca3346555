// Column set-up: the two-phase and three-phase set-up routines.
#pragma once
#include "core/types.h"

namespace kdx {

// Set-up of a two-phase column (UDL03A) and of a three-phase column (UDL03Y). Status in word 7
// of UU_KDXRC1; lfill tells whether the outlets may be filled after a failure.
void UDL03A(Int& lfill);
void UDL03Y(Int& lfill);

}  // namespace kdx
