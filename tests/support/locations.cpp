#include "locations.h"

namespace kdx::test {
const char* source_dir() { return KDX_SOURCE_DIR_PATH; }
}  // namespace kdx::test
