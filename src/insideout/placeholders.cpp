// Placeholders of the two-phase inside-out drivers that the run driver calls. They are weak:
// the drivers' own definitions replace them. Each leaves the not-built status and says so.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void UDL03(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03", "INSIDE-OUT ALGORITHM DRIVER"); }
__attribute__((weak)) void UDL03Q(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03Q", "SUM-RATES ALGORITHM DRIVER"); }

}  // namespace kdx
