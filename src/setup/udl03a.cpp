#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/setup/setup.h"

namespace kdx {

void UDL03A(Int& lfill) {
  lfill = 0;
  UU_KDXRC1.i(7) = not_built("UDL03A", "TWO-PHASE COLUMN SET-UP");
}

void UDL03Y(Int& lfill) {
  lfill = 0;
  UU_KDXRC1.i(7) = not_built("UDL03Y", "THREE-PHASE COLUMN SET-UP");
}

}  // namespace kdx
