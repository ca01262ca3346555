// RFDCFL: one column feed's component flows into the column's dummy stream, ready for its flash.
//
// Inputs: the column component count and index list, the feed's total flow F and composition z
// (NCTOT entries), the pressure, the dummy stream's location and substream description (count,
// type codes, position words, extra-component counts). Outputs: the substreams' slots, totals
// and attributes in the data store; t1, the data-store word of the total flow of the last
// substream of type 1 (0 without one). Flows enter as magnitudes. Status: none. Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "src/feeds/feed_split.h"

namespace kdx {

void RFDCFL(const Int& ncmpc, const Int&, const Int* idx, const Real& f, const Real* z, const Real& p, const Int& nsub,
            const Int& loc, const Int* types, const Int* pos, const Int* nx, Int& t1) {
  auto word = [](Int w) -> Real& { return DMS_PLEX[w - 1].r; };
  const Int n1 = DMS_NCOMP.i(dmsw::NCOMP), n2 = DMS_NCOMP.i(2);
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  t1 = 0;
  Int r = ncmpc;
  for (Int k = 1; k <= nsub; ++k) {
    const Int v = loc + pos[k - 1] - 2, type = types[k - 1], n = nx[k - 1];
    const Int slots = type == 3 ? n2 : n1;
    for (Int c = 1; c <= slots; ++c) word(v + c) = 0.0;
    Real sum = 0;
    if (type == 1) {
      for (Int m = 1; m <= ncmpc; ++m) {
        const Real q = std::fabs(z[m - 1] * f);
        word(v + idx[m - 1]) = q;
        sum += q;
      }
      t1 = v + slots + 1;
    }
    for (Int j = r + 1; j <= r + n; ++j) {
      const Real q = std::fabs(f * z[j - 1]);
      word(v + idx[j - 1] - (type == 3 ? n1 : 0)) = q;
      sum += q;
    }
    r += n;
    const Int t = v + slots + 1;
    word(t) = sum;
    word(t + 1) = missing;
    word(t + 2) = p;
    word(t + 3) = 0.0;
    for (Int w = t + 4; w <= t + 8; ++w) word(w) = missing;
  }
}

}  // namespace kdx
