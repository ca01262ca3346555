// Records of the property stub library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/ppstub/records.def"
#undef KDX_RECORD

// The two chemistry-link counts of the current block (0 and 0 without chemistry).
void PPSTUB_CHMINF_NLNK(kdx::Int* a, kdx::Int* b);
}
