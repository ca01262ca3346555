// Where the tests find the source tree. The path comes from one small library at link time, so
// the test objects are the same in every checkout of the project and a compiler cache shares them.
#pragma once

namespace kdx::test {
const char* source_dir();
}  // namespace kdx::test

#define KDX_SOURCE_DIR (::kdx::test::source_dir())
