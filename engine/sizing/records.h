// Records of the sizing and rating library: the column's dimension records and findings.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/sizing/records.def"
#undef KDX_RECORD
}
