// Records of the numerical library: the column's diagnostic levels and the property scaling record.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/numerics/records.def"
#undef KDX_RECORD
}
