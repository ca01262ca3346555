#include "engine/flash/records.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/flash/records.def"
#undef KDX_RECORD
}

namespace kdx::flash {

void set_work_layout() {
  constexpr int C = kMaxListed;
  // Real area: the fitted volatilities and K-values of FLSH_XFLASH take words 1 to 2C.
  SHS_STWORK.i(stwork::FEED) = 2 * C + 1;
  SHS_STWORK.i(stwork::LIQUID) = 3 * C + 1;
  SHS_STWORK.i(stwork::LIQUID1) = 4 * C + 1;
  SHS_STWORK.i(stwork::LIQUID2) = 5 * C + 1;
  SHS_STWORK.i(stwork::VAPOUR) = 6 * C + 1;
  SHS_STWORK.i(stwork::REALWORK) = 7 * C + 1;
  SHS_STWORK.i(stwork::KOFFSET) = 0;
  SHS_STWORK.i(stwork::KVAL) = 7 * C + 1;
  SHS_STWORK.i(stwork::ALPHA) = 8 * C + 1;
  // Integer area.
  SHS_STWORK.i(stwork::COMPS) = 1;
  SHS_STWORK.i(stwork::SALTS) = C + 1;
  SHS_STWORK.i(stwork::SUBSTREAMS) = 2 * C + 1;
  SHS_STWORK.i(stwork::INTWORK) = 4 * C + 1;
}

namespace {
// The layout is in place before any caller reads it.
const bool kLayoutSet = (set_work_layout(), true);
}  // namespace

}  // namespace kdx::flash
