// Placeholder of the NQ-curve generator. Weak: the NQ-curve subsystem's definition replaces it.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void NQCURV(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("NQCURV", "NQ CURVES"); }

}  // namespace kdx
