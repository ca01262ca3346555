/*
 * Hands out paths from macros that must be defined when this is compiled.
 */
#include "locations.h"

namespace kdx::test {
const char* source_dir() { return KDX_SOURCE_DIR_PATH; }
const char* user_routines_library() { return KDX_USER_LIBRARY_PATH; }
const char* marker_library() { return KDX_MARKER_LIBRARY_PATH; }
}  // namespace kdx::test
