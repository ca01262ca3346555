// Routines of this subsystem not built yet, with their real argument lists. Each says so; the
// commit that builds a routine removes it here.
#include "src/shared/not_built.h"
#include "src/sizing/sizing.h"

namespace kdx {

// Not built: the sizing library gets no hydraulic data from the column, and the block says so.
void HYDPAR(Int&, Int&, Int&, Int&, Int*, Int*, Int&, Int&, Int&, Int&, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real&, Real&, Real&, Real&, Real&, Real*, Int&, Int&, Real&, Real&, Int&,
            Real&, Real*, Word*, Int&, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*,
            Real*, Real*, Real*, Real*, Real*, Word*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int&) {
  not_built("HYDPAR", "STAGE HYDRAULIC PARAMETERS");
}

}  // namespace kdx
