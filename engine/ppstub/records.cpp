/*
 * Gives storage to the records that records.h declares extern, expanding the same list.
 */
#include "engine/ppstub/records.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/ppstub/records.def"
#undef KDX_RECORD
}
