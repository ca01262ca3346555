// INIFLQ: starting flows and inside-loop variables of the SUM-RATES driver's first pass. A fresh
// start rebuilds the liquid flows from the vapour profile and the specifications; a start from
// given liquid flows rebuilds the vapour by the stage balances; a restart keeps both. Then the
// stripping factors and side-draw ratios follow from the flows.
//
// In:  the 24 arguments of the driver's call: restart flag, NSTG, NSTG - 1, the two start
//      options (KDXR_KDXRC8 word 6, KDXR_RDSUMR word 1), v, RDV, D, B, RR, Ft, the minimum
//      liquid and vapour flows, L, V, F, the draw flags, WL, WV, Kb.
// Out: L or V, WL(1), S, RL, RV. Status: none. Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "src/insideout/insideout.h"
#include "src/insideout/sumrates.h"

namespace kdx {

namespace {

// Step 1, fresh start: the liquid distillate from the column targets.
Real liquid_distillate(Int n, Int v, Real vf, Real d, Real ft, Real rr, Real t1, RVec l, RVec wl, RVec wv,
                       IVec ldraw, IVec vdraw, RVec vt) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  if (std::abs(1.0 - vf) < floor) return 0.0;
  if (vf > floor) return vt(1) * (1.0 - vf) / vf;
  if (v <= 6) return d;
  if (v <= 12) {
    Real draws = 0;
    for (Int j = 2; j <= n - 1; ++j)
      if (on(ldraw(j))) draws += wl(j);
    for (Int j = 2; j <= n; ++j)
      if (on(vdraw(j))) draws += wv(j);
    return ft - l(n) - draws;
  }
  if (v <= 17) return t1 / (rr + 1.0);
  return t1 / 10.0;
}

}  // namespace

void INIFLQ(const Int& restart, const Int& nstg, const Int&, const Int& w6, const Int& sumr, const Int& v,
            const Real& vf, const Real& d, const Real&, const Real& rr, const Real& ft, const Real& lmin,
            const Real& vmin, RVec l, RVec vt, RVec f, IVec ldraw, IVec vdraw, RVec wl, RVec wv, RVec kb, RVec rl,
            RVec rv, RVec s) {
  const Int n = nstg;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  // Step 1.
  if (on(restart) || (on(w6) && on(sumr))) {
    // Both profiles stay.
  } else if (on(w6)) {
    vt(n) = std::max(vmin, l(n - 1) + f(n) - l(n) - wv(n));
    for (Int j = n - 1; j >= 2; --j) vt(j) = std::max(vmin, f(j) - wl(j) - wv(j) + vt(j + 1) + l(j - 1) - l(j));
    vt(1) = vf > floor ? std::max(vmin, vt(2) + f(1) - wl(1) - l(1)) : 0.0;
  } else {
    if (vf < floor) vt(1) = 0.0;
    const Real t1 = f(1) + (n >= 2 ? vt(2) : 0.0) - vt(1);
    wl(1) = liquid_distillate(n, v, vf, d, ft, rr, t1, l, wl, wv, ldraw, vdraw, vt);
    l(1) = std::max(lmin, t1 - wl(1));
    for (Int j = 2; j <= n - 1; ++j) l(j) = l(j - 1) + f(j) - wv(j) - wl(j) + vt(j + 1) - vt(j);
    if (n >= 2) l(n) = std::max(lmin, l(n - 1) + f(n) - vt(n) - wv(n));
  }
  // Step 2.
  s(1) = kb(1) / l(1) * (vf > floor ? vt(1) : 1.0);
  for (Int j = 2; j <= n; ++j) s(j) = kb(j) * vt(j) / l(j);
  for (Int j = 2; j <= n - 1; ++j) {
    rl(j) = wl(j) / l(j) + 1.0;
    rv(j) = wv(j) / vt(j) + 1.0;
  }
  rl(1) = wl(1) / l(1) + 1.0;
  rv(1) = 1.0;
  if (n >= 2) {
    rl(n) = 1.0;
    rv(n) = wv(n) / vt(n) + 1.0;
  }
}

}  // namespace kdx
