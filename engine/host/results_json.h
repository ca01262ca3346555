// The results of a calculated block as one JSON document (`koldrax run --json`), in SI units:
// block status and message, the streams with their states and component flows, the duties and
// the stage profiles. The layout is described in docs/results.md and kept stable.
#pragma once
#include <string>

#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"

namespace kdx::host {

// Taken right after the calculation pass, before the report pass may touch the block's words.
// `check`, the input check's findings before the calculation, when the caller made one.
std::string results_json(const Block& b, const Translation& t, const InputCheck* check = nullptr);

}  // namespace kdx::host
