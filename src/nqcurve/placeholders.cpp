// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/nqcurve/nqcurve.h"
#include "src/shared/not_built.h"

namespace kdx {

void NQCURV(Word*, Int*, Word*, Word*, Int&, Int*, Int&, Real*, Int&, Int*, Int&, Int*, Int&, Int&, Int&, Int&, Word*,
            Word*, Word*, Word*, Int*, Int&, Int*, Int*, Int*, Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Real*,
            Real*, Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int&, Int&, Int&, Int*, Int*, Int*, Int*, Int*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Int*, Int*, Int*, Int*, Int&, Int*, Int*, Int&, Int*, Real*) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("NQCURV", "NQ CURVES");
}

}  // namespace kdx
