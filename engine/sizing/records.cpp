/*
 * Defines the storage of the records records.h declares.
 */
#include "engine/sizing/records.h"

extern "C" {
// Without extern, each list entry becomes a definition.
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/sizing/records.def"
#undef KDX_RECORD
}
