// The results hierarchy a block wrote, as text (`koldrax run --hierarchy`).
#pragma once
#include <string>

#include "core/types.h"

namespace kdx::host {

// The record tree under the block's record (block pointer word `pointer`): a record's type, then
// its values one a line ("key = value": integers, reals to 17 digits, texts quoted), its fields
// and its array elements (by identifier), each nested record indented under the key that holds
// it. Empty when the block wrote no hierarchy.
std::string hierarchy_text(Int pointer);

}  // namespace kdx::host
