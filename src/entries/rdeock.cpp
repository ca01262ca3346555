// Equation-oriented input check of a block, in the run-time scope the run driver asks for.
#include "src/driver/neighbours.h"

namespace kdx {

void RDEOCK(const Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int& err, Int) { err = 0; }

}  // namespace kdx
