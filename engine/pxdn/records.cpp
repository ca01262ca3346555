/*
 * Defines storage for the records the header declares extern.
 */
#include "engine/pxdn/records.h"

extern "C" {
// Same list as the header's, so sizes agree.
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/pxdn/records.def"
#undef KDX_RECORD
}
