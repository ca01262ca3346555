// Records of the property stub library.
#pragma once
#include "src/core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/ppstub/records.def"
#undef KDX_RECORD
}
