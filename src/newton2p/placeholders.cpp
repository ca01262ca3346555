// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/shared/not_built.h"
#include "src/driver/neighbours.h"
#include "src/newton2p/feed_split.h"

namespace kdx {

void UDL03N(Int&, Int&, Int&, Int&, Int&, Int&, Word*, Word*, Int*, Real*, Real*, Real*, Int*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Int*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Int*, Real*, Int*, Real*, Real*,
            Real*, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Int&, Real*, Int*, Int*, Real*, Real*, Real*,
            Int*, Real*, Real*, Int*, Int*, Int*, Real*, Real*, Int*, Real*, Real*, Int*, Real*, Real*, Int&, Int*,
            Int&, Real*, Word*, Int*, Word*, Word*) {
  UU_KDXRC1.i(7) = not_built("UDL03N", "NEWTON EQUATION-ORIENTED PASS");
}

// The feed split with derivatives belongs to the Newton equation terms; until it is built the
// parts stay as the set-up's feed flashes left them and the run stops with the not-built status.
void RFDFLS(IVec, IVec, RVec, RVec, RVec, IVec, IVec, RVec, RVec, RVec, RVec, RVec, RVec, IVec, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, IVec, IVec, RVec, RVec, Word*, Word*,
            const Real&, const Int&, RVec, RVec, IVec) {
  UU_KDXRC1.i(7) = not_built("RFDFLS", "FEED SPLIT OF THE NEWTON EQUATIONS");
}

}  // namespace kdx
