// Placeholder of the stage hydraulic parameters. Weak: the sizing subsystem's definition replaces
// it. Without it tray and packing sizing and rating have no hydraulic data, and the block says so.
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void HYDPAR(const ColumnCall&, Int) { not_built("HYDPAR", "STAGE HYDRAULIC PARAMETERS"); }

}  // namespace kdx
