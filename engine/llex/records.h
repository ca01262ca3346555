// Records of the extraction library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/llex/records.def"
#undef KDX_RECORD
}
