// Placeholders of the rate-based model's routines that the run driver calls. They are weak: the
// rate-based subsystem's own definitions replace them. The drivers leave the not-built status.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"
#include "src/records/records.h"

namespace kdx {

__attribute__((weak)) void VTOFFL(const ColumnCall&) {
  if (VT_VTMODE.i(words::VTCALC) >= 2) not_built("VTOFFL", "RATE-BASED MODEL");
}
__attribute__((weak)) void VTLOCR(const ColumnCall&, Int, Int) {}
__attribute__((weak)) void VTPADJ(const ColumnCall&) {}
__attribute__((weak)) void VTDRIV(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("VTDRIV", "RATE-BASED CALCULATION"); }
__attribute__((weak)) void VTFINL(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("VTFINL", "RATE-BASED EQUATION-ORIENTED PASS"); }

}  // namespace kdx
