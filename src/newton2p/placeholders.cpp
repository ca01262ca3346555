// Routines of this subsystem not built yet, with their real argument lists. Each leaves the
// not-built status where it has one and says so; the commit that builds a routine removes it here.
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/shared/not_built.h"

namespace kdx {


}  // namespace kdx
