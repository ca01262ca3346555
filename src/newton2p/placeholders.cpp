// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL03N(Int&, Int&, Int&, Int&, Int&, Int&, Word*, Word*, Int*, Real*, Real*, Real*, Int*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Int*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Int*, Real*, Int*, Real*, Real*,
            Real*, Real*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Int&, Real*, Int*, Int*, Real*, Real*, Real*,
            Int*, Real*, Real*, Int*, Int*, Int*, Real*, Real*, Int*, Real*, Real*, Int*, Real*, Real*, Int&, Int*,
            Int&, Real*, Word*, Int*, Word*, Word*) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03N", "NEWTON EQUATION-ORIENTED PASS");
}

}  // namespace kdx
