// Routines the column set-up calls that are not built yet: each leaves the not-built status and
// says so.
#include "engine/uu/uu.h"
#include "src/setup/vary_services.h"
#include "src/shared/not_built.h"

namespace kdx {

void CSP3X(const Udl03dArgs&, Int) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("CSP3X", "MANIPULATED VARIABLES OF THE THREE-PHASE PATH");
}

}  // namespace kdx
