/*
 * Defines the storage for each record that records.def lists.
 */
#include "engine/llex/records.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/llex/records.def"
#undef KDX_RECORD
}
