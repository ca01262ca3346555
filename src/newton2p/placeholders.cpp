// Placeholders of the two-phase Newton routines that the run driver calls. They are weak: the
// Newton subsystem's own definitions replace them. The drivers leave the not-built status.
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/neighbours.h"
#include "src/newton2p/feed_split.h"

namespace kdx {

__attribute__((weak)) void UDL03K(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03K", "NEWTON ALGORITHM DRIVER"); }
__attribute__((weak)) void UDL03N(const ColumnCall&) { UU_KDXRC1.i(7) = not_built("UDL03N", "NEWTON EQUATION-ORIENTED PASS"); }

// The feed split with derivatives belongs to the Newton equation terms; until it is built the
// parts stay as the set-up's feed flashes left them and the run stops with the not-built status.
void RFDFLS(IVec, IVec, RVec, RVec, RVec, IVec, IVec, RVec, RVec, RVec, RVec, RVec, RVec, IVec, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, IVec, IVec, RVec, RVec, Word*, Word*,
            const Real&, const Int&, RVec, RVec, IVec) {
  UU_KDXRC1.i(7) = not_built("RFDFLS", "FEED SPLIT OF THE NEWTON EQUATIONS");
}

}  // namespace kdx
