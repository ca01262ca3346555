// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/thermosyphon.h"
#include "src/shared/not_built.h"

namespace kdx {

void TREBPR(const Int&, const Int&, const Int*, const Int*, const Word*, Real*, const Real*, const Real*, const Real*,
            const Real*, Real*, Real*, Real*, Real*, const Int*, const Word*, const Word*, const Int&, const Int&,
            const Real&) {
  UU_KDXRC1.i(uurc1::STATUS) = not_built("TREBPR", "THERMOSYPHON REBOILER CALCULATION");
}

}  // namespace kdx
