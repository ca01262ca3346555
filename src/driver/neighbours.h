// Routines of the neighbouring subsystems that the run driver calls. Until a subsystem is built,
// its routine here is a placeholder: those with a status leave kNotBuilt and say so; those
// without one do nothing that the driver relies on.
#pragma once
#include "core/types.h"
#include "src/driver/call.h"

namespace kdx {

// Sizing: stage hydraulic parameters.
void HYDPAR(const ColumnCall& c, Int level);

}  // namespace kdx
