#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"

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

extern "C" void UU_BALMAS(const kdx::Int* blkptr, const kdx::Int* nin, const kdx::Int* inlets, const kdx::Int* nout,
                          const kdx::Int* outlets, kdx::Word*, kdx::Int* blkctl, const kdx::Int* flag) {
  auto& b = kdx::uu::bal();
  b = kdx::uu::Balance{.calls = b.calls + 1, .flag = *flag};
  if (*flag == -2) return;
  // The heat streams close each list (their counts are words 22 and 23 of the block record).
  const kdx::Int loc = blkptr != nullptr ? DMS_LOCATI(blkptr) : 0;
  const kdx::Int nqin = loc >= 1 ? DMS_PLEX[loc + 20].i : 0, nqout = loc >= 1 ? DMS_PLEX[loc + 21].i : 0;
  for (kdx::Int k = 0; k < *nin - nqin; ++k) b.in += kdx::uu::mass(inlets[k]);
  // A pseudo stream copies a stream of the block and takes nothing from it.
  for (kdx::Int k = 0; k < *nout - nqout; ++k)
    if (!kdx::shs::is_pseudo(outlets[k])) b.out += kdx::uu::mass(outlets[k]);
  b.checked = true;
  // A block that ended as a success yet whose products do not carry the mass its feeds brought
  // has written results its solved stages do not show (a product drawn from the wrong phase):
  // it ends as a failure, saying so. Reactions keep the mass, so no generation enters.
  const kdx::Real scale = std::max(std::fabs(b.in), std::fabs(b.out));
  const kdx::Real diff = scale > 0 ? (b.out - b.in) / scale : 0.0;
  b.relative = diff;
  // A warning's results stand as a success's do, and are checked alike; an error has failed.
  const bool stands = blkctl != nullptr && (blkctl[4] == 0 || kdx::uu::last_block_message().entry < 0);
  if (!stands || !(std::fabs(diff) > kdx::uu::kMassBalanceTolerance)) return;
  const std::string text = "BLOCK MASS BALANCE NOT SATISFIED BY ITS PRODUCTS";
  kdx::dms::message("UU_BALMAS", 1, 1, blkctl[0],
                    {"      " + text + ":",
                     "      IN " + kdx::fmt::G(b.in, 12, 5) + " KG/SEC, OUT " + kdx::fmt::G(b.out, 12, 5) +
                         " KG/SEC, RELATIVE DIFFERENCE " + kdx::fmt::G(diff, 11, 4) + "."});
  blkctl[4] = kdx::uu::kMassBalanceStatus;
  kdx::uu::set_block_error(blkctl[4], text);
  kdx::dms::status_failed_by_engine();
}
