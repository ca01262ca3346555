// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/ratebased/ratebased.h"
#include "src/shared/not_built.h"

namespace kdx {

void VTFINL(Word*, Int&, Int&, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*,
            Int*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Word*, Word*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Int&, Int*, Int&, Real*, Word*, Int*, Word*, Word*, Word*, Word*) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("VTFINL", "RATE-BASED EQUATION-ORIENTED PASS");
}

}  // namespace kdx
