// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL03Q(Int&, Int&, Int&, Int&, Int&, Int&, Word*, Word*, Int*, Real*, Real*, Real*, Int*, Int*, Real*, Real*,
            Real*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Int*, Real*, Int*, Real*, Real*, Real*,
            Real*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Int&, Real*, Int*, Int*, Real*, Real*, Real*,
            Int*, Real*, Real*, Real*, Int&, Int*, Word*, Int*, Int&, Int&, Real*, Int*, Real*, Real*, Int*, Real*,
            Real*, Int&, Int*, Word*, Word*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Int*) {
  UU_KDXRC1.i(7) = not_built("UDL03Q", "SUM-RATES ALGORITHM DRIVER");
}

}  // namespace kdx
