// What a routine whose capability is not built yet leaves behind: its status and its message.
#pragma once
#include <string_view>

#include "core/types.h"
#include "src/shared/block_status.h"

namespace kdx {

// Issues "<what> IS NOT BUILT YET." for routine `name` and returns kNotBuilt.
Int not_built(std::string_view name, std::string_view what);

}  // namespace kdx
