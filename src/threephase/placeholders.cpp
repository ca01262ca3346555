// Placeholders of the three-phase routines that the run driver calls. They are weak: the
// three-phase subsystem's own definitions replace them. The drivers leave the not-built status.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void UDL03Z(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03Z", "THREE-PHASE ALGORITHM DRIVER"); }
__attribute__((weak)) void UDL3ZR(const ColumnCall&) {
  UU_KDXRC1.i(7) = not_built("UDL3ZR", "THREE-PHASE NEWTON ALGORITHM DRIVER");
}
__attribute__((weak)) void UDL3ZN(const ColumnCall&) {
  UU_KDXRC1.i(7) = not_built("UDL3ZN", "THREE-PHASE EQUATION-ORIENTED PASS");
}
__attribute__((weak)) void RD3SNP(const ColumnCall&) {}

}  // namespace kdx
