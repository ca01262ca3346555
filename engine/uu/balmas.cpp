#include <cmath>

#include "engine/dms/dms.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/dms/words.h"

namespace kdx::uu {
namespace {
Balance& bal() {
  static Balance b;
  return b;
}
// Mass flow of a material stream from its component flows; missing flows count as none.
Real mass(Int stream) {
  Int off = SHS_LOCATS(&stream);
  if (off == 0 || shs::is_heat(stream)) return 0.0;
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP), mw = DMS_IPOFF1.i(dmsw::MW);
  Real m = 0;
  for (Int i = 1; i <= nc; ++i) {
    Real f = DMS_PLEX[off + i - 2].r;
    if (f >= DMS_RGLOB.r(dmsw::RMISS)) continue;
    m += f * (mw != 0 ? DMS_PLEX[mw + i - 1].r : 1.0);
  }
  return m;
}
}  // namespace
const Balance& last_balance() { return bal(); }
}  // namespace kdx::uu

extern "C" void UU_BALMAS(const kdx::Int*, const kdx::Int* nin, const kdx::Int* inlets, const kdx::Int* nout,
                          const kdx::Int* outlets, kdx::Word*, kdx::Int*, const kdx::Int* flag) {
  auto& b = kdx::uu::bal();
  b = kdx::uu::Balance{b.calls + 1, *flag, 0, 0, false};
  if (*flag == -2) return;
  for (kdx::Int k = 0; k < *nin; ++k) b.in += kdx::uu::mass(inlets[k]);
  // A pseudo stream copies a stream of the block and takes nothing from it.
  for (kdx::Int k = 0; k < *nout; ++k)
    if (!kdx::shs::is_pseudo(outlets[k])) b.out += kdx::uu::mass(outlets[k]);
  b.checked = true;
}
