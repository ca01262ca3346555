// What a routine whose capability is not built yet leaves behind: its status and its message.
#pragma once
#include <string_view>

#include "core/types.h"

namespace kdx {

// Status left by a routine whose capability is not built yet; it has no end-of-block text.
constexpr Int kNotBuilt = -9998;
// Issues "<what> IS NOT BUILT YET." for routine `name` and returns kNotBuilt.
Int not_built(std::string_view name, std::string_view what);

}  // namespace kdx
