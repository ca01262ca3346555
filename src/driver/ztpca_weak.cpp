// The internals translation belongs to the input check. Until it is built this weak definition
// stands in: it translates nothing, so a block with INTERNALS input gets no sizing sections from it.
#include "src/driver/neighbours.h"

namespace kdx {

__attribute__((weak)) void ZTPCA(Int, Int*, Int, Real*) {}

}  // namespace kdx
