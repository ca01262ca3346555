// The packing database of the data management library.
#pragma once
#include "core/types.h"

extern "C" {
// Handle of the packing database: this engine's packing data are the built-in tables of the
// sizing library, always present, under handle 1.
kdx::Int DMS_PACKINGDB();
}
