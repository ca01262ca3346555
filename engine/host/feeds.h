// The engine's start of a simulation for one block: the property system's mixture, the
// per-component constants in the data store, and the feed streams flashed at their conditions.
#pragma once
#include <string>

#include "engine/host/block.h"
#include "engine/host/input.h"

namespace kdx::host {

// Loads the mixture and makes it current, stores the molecular weights and standard liquid
// volumes where DMS_IPOFF1 words 306 and 457 point, and flashes every feed so that its stream
// vector is complete. On failure says which key is at fault and why.
bool prepare_feeds(Block& b, const Translation& t, InputError& err);

}  // namespace kdx::host
