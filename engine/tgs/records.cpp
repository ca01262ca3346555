/*
 * Defines the storage for the records that tgs.h declares extern.
 */
#include "engine/tgs/tgs.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/tgs/records.def"
#undef KDX_RECORD
}
