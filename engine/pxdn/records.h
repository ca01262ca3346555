// Records of the multi-column model library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/pxdn/records.def"
#undef KDX_RECORD
}

namespace kdx::rdr3x4 {  // PXDN_RDR3X4
constexpr int THREE_PHASE = 1;  // the column has two liquid phases
constexpr int PHASES_CHANGED = 2;  // the phase test changed the phase pattern
constexpr int PHASE_TEST = 3;   // the phase test runs in this call
constexpr int BOTTOM_LOOP = 4;  // the extended form's bottom pumparound follows the input's
constexpr int TOP_LOOP = 5;     // the subcooled-reflux pumparound, last, holds the top-stage liquid
constexpr int SALT_CHANGED = 6; // the latest salt-saturation test switched a salt on or off
}  // namespace kdx::rdr3x4
