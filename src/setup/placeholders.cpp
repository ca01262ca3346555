// Column set-up routines not built yet: each leaves the not-built status and says so.
#include "engine/uu/uu.h"
#include "src/setup/setup.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL03D(const Udl03dArgs&) {
  UU_KDXRC1.i(7) = not_built("UDL03D", "DESIGN-SPECIFICATION AND MANIPULATED-VARIABLE VALIDATION");
}

}  // namespace kdx
