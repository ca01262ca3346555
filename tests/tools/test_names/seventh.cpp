// using namespace kdx::flash; in a comment, and "using namespace kdx::flash;" in a string, are no directives.
#include "directive.h"

using kdx::test::kShared;  // a using-declaration names what it brings in

namespace kdx {
const char* kSeventhText = "using namespace kdx::flash;";
}  // namespace kdx

using namespace kdx::test;

int seventh_count() {
  using namespace kdx;
  return static_cast<int>(kShared) + (kSeventhText != nullptr);
}
