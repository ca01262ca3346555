// Records of the distillation utility library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/du/records.def"
#undef KDX_RECORD
}

namespace kdx::rdrea4 {  // DU_RDREA4: scales of the Newton rows and unknowns
constexpr int FLOW_SCALE = 3;    // flow rows and flux unknowns are divided by it
constexpr int ENERGY_SCALE = 4;  // energy rows by it times the flow scale
constexpr int TEMP_SCALE = 5;    // temperature unknowns are multiplied by it
constexpr int TOP_VFLOOR = 10;   // the vapour floor of item 1
}  // namespace kdx::rdrea4
