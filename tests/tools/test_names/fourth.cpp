#include "shared.h"

namespace kdx::flash {
namespace {
bool given(double v) { return v > 0; }
}  // namespace
}  // namespace kdx::flash

// Locals of two entries' bodies never meet.
extern "C" void KDX_FIRST(const int* n) {
  const int nn = *n;
  (void)nn;
}
