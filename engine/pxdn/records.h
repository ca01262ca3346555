// Records of the multi-column model library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/pxdn/records.def"
#undef KDX_RECORD
}
