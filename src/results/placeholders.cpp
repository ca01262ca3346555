// Placeholders of the results routines. Weak: the results subsystem's definitions replace them.
// Without them the outlet streams are not filled from a solution, and the block says so.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void UDL03B(const ColumnCall&, Int) { UU_KDXRC1.i(7) = not_built("UDL03B", "TWO-PHASE RESULTS"); }
__attribute__((weak)) void UDL03W(const ColumnCall&, Int) { UU_KDXRC1.i(7) = not_built("UDL03W", "THREE-PHASE RESULTS"); }
__attribute__((weak)) void HIERWR(const ColumnCall&) {}

}  // namespace kdx
