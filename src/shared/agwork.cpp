// The acid-gas integer work area: two halves of one stage entry each per column stage, kept from
// its allocation in the solve dispatch until the common end releases it.
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "src/shared/acid_gas.h"

namespace kdx {

namespace {
struct State {
  Int handle = 0, offset = 0, half = 0;
};
State g;
}  // namespace

void AGWORK(Int mode, Int& first, Int& second) {
  if (mode == 1 || mode < 0) {
    if (g.handle != 0) DMS_ATFREE(&g.handle);
    g = State{};
  }
  if (mode < 0) return;
  if (mode == 1) {
    Int half = TPSR_RD3X1.i(rd3x1::NENTRY);
    Int len = 2 * half;
    if (len > 0 && DMS_ALLOCI(&len, &g.handle, &g.offset) == 0) g.half = half;
  }
  first = g.offset;
  second = g.offset + g.half;
}

bool GETFLG() { return g.offset != 0; }

}  // namespace kdx
