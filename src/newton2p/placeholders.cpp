// Placeholders of the two-phase Newton routines that the run driver calls. They are weak: the
// Newton subsystem's own definitions replace them. The drivers leave the not-built status.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void UDL03K(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03K", "NEWTON ALGORITHM DRIVER"); }
__attribute__((weak)) void UDL03N(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03N", "NEWTON EQUATION-ORIENTED PASS"); }

}  // namespace kdx
