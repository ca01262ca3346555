// A failed flash of the results routines, reported through the flash library: the text staged
// with FLSH_FLSMSG, then issued by FLSH_FLSERR as message `number` of `routine` at `level`.
#pragma once
#include <string>

#include "core/types.h"

namespace kdx::results {
void flash_failure(const char* routine, const std::string& text, Int level, Int number, Int& levelword);
}
