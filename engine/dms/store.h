// Internal to the data management library.
#pragma once
#include "core/types.h"

namespace kdx::dms {
void reset_store(Int capacity_words);
Int allocate_fixed(Int pointer, Int n);  // an engine block reached by a small pointer word
Int locate(Int pointer);
}  // namespace kdx::dms
