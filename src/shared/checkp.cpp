// Guards on the column's state: the stage pressure profile against the engine's pressure bounds,
// and a floor under the temperatures of the Newton paths.
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/shared/setup_arrays.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {

// A stage passes only with its pressure strictly between the two bounds, so a value equal to a
// bound or not a number is reported as well. The status is written at the first bad stage and
// otherwise left as the caller set it.
void CHECKP(Int nstg, Real* p, Int level, Int& status) {
  const Real lo = DMS_RGLOB.r(dmsw::PLOWER), hi = DMS_RGLOB.r(dmsw::PUPPER);
  std::vector<std::string> lines;
  for (Int j = 1; j <= nstg; ++j) {
    Real v = p[j - 1];
    if (v > lo && v < hi) continue;
    if (lines.empty()) {
      status = -2;
      lines.push_back(kIndent + "NEGATIVE/INVALID COLUMN PRESSURE PROFILE IS SPECIFIED");
    }
    std::string line = kIndent + "   STAGE =" + fmt::I(j, 4) + " PRES =" + fmt::E(v, 13, 6) + " PA";
    // The heading and nine stages fill the ten lines. A tenth bad stage overwrites the last one,
    // so twelve bad stages show eight stage lines and the dots.
    if (lines.size() < 10)
      lines.push_back(line);
    else
      lines[9] = kIndent + "    ...";
    p[j - 1] = std::abs(v);
  }
  if (!lines.empty()) message(name8("CHECKP"), 1, 1, level, lines);
}

void CPPAVG(Int n, const Int* idx, const Real* x) {
  const Int off = DMS_IPOFF1.i(427);
  if (off == 0) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Real w = 0.0, s = 0.0;
  for (Int k = 0; k < n; ++k) {
    Real v = plex(off + idx[k]).r;
    if (dms::marker_or_above(v, miss)) continue;
    w += x[k];
    s += x[k] * v;
  }
  // Half the x-weighted mean of the values present: 300 and 500 at equal x give 200. The bound
  // below can rise but not fall.
  Real floor = w > 0.0 ? 0.5 * s / w : 0.0;
  DMS_RGLOB.r(dmsw::TLOWER) = std::max(DMS_RGLOB.r(dmsw::TLOWER), floor);
}

}  // namespace kdx
