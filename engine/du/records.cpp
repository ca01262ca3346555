/*
 * Defines the storage for the records that records.h declares extern.
 */
#include "engine/du/records.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/du/records.def"
#undef KDX_RECORD
}
