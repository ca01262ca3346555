// Records of the electrolyte chemistry state moves that only the liquid perturbation loops read.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/electrolyte.def"
#undef KDX_RECORD
