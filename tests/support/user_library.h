// Where the tests find the example user library they build (tests/support/user_routines_example.cpp),
// from the same small library as the source tree's path.
#pragma once

namespace kdx::test {
const char* user_routines_library();
}  // namespace kdx::test
