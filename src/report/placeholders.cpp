// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/report/report.h"
#include "src/shared/not_built.h"

namespace kdx {

void UDL03R(Int&, Int*, Int&, Int*, Int&, Int&, Int&, Int*, Int&, Real*, Word*, Int*, Word*, Word*, Word*, Int*,
            Word*, Int*, Int*, Int&, Word*, Word*, Int*, Int*, Int*, Word*, Word*, Word*, Word*, Int&, Int&, Int&,
            Int&, Int&, Real*) {
  not_built("UDL03R", "THE BLOCK REPORT");
}

}  // namespace kdx
