// Where the tests find the example user library they build (tests/support/user_routines_example.cpp),
// from the same small library as the source tree's path.
#pragma once

namespace kdx::test {
const char* user_routines_library();
// The library whose constructor writes the file KDX_USER_LIBRARY_MARKER names
// (tests/support/user_routines_marker.cpp).
const char* marker_library();
}  // namespace kdx::test
