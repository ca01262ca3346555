// Records of the distillation utility library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/du/records.def"
#undef KDX_RECORD
}
