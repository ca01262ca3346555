/*
 * Defines the storage behind the header's extern records.
 */
#include "engine/numerics/records.h"

extern "C" {
// Without extern, each KDX_RECORD entry becomes a definition.
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/numerics/records.def"
#undef KDX_RECORD
}
