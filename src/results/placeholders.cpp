// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/results/results.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL03W(Int*, Word*, Int&, Real*, Int&, Int*, Int*, Int&, Int&, Int*, Real*, Real*, Real*, Real*, Real*, Real*,
            Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int&, Int&, Int*, Int*, Word*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Int&, Int&, Real*, Int*, Int&, Int*, Real*, Real*, Real*, Real*,
            Int*, Int*, Int*, Int*, Int*, Int*, Int*, Word*, Int*, Int*, Int*, Word*, Word*, Word*, Word*, Int&,
            Real*, Int*, Real*, Word*, Real*, Real*, Real*, Real*, Int*) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03W", "THREE-PHASE RESULTS");
}

}  // namespace kdx
