// PHSAPP: a liquid flagged absent on a stage that may hold two liquids gets a starting point, so
// that the next solve can let it reappear: a trace of it (1e-15 of the liquid) leaning to the
// components that liquid gathers; with free water, the second liquid is pure water.
//
// In:     NC, NSTG; per stage the two-liquid switch; the liquid-2 key flags; x, y (NC per stage);
//         UU_KDXC12 1, UU_KDXC13 1.
// Out:    the presence flags, beta1, beta2, x1, x2 of the seeded stages.
// Status: none.
// Kept:   none.
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "src/threephase/threephase.h"

namespace kdx {

namespace {

constexpr Real kTrace = 1e-15, kRest = 0.999999999999999;
// A seeded liquid leans this far towards the components it gathers.
constexpr Real kLean = 10.0;

// x1 leans away from the liquid-2 key components, x2 towards them; from c (x, or y with free water).
void lean(const Int& nc, RVec c, IVec key2, RVec out, bool second) {
  for (Int i = 1; i <= nc; ++i) {
    const bool key = on(key2(i));
    out(i) = key == second ? c(i) * kLean : c(i) / kLean;
  }
}

}  // namespace

void PHSAPP(const Int& nc, const Int& nstg, IVec ll, IVec l1, IVec l2, IVec key2, RMat x, RMat y, RVec b1, RVec b2,
            RMat x1, RMat x2) {
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int water = UU_KDXC13.i(uufw::WATER);
  Int n = nc;
  for (Int k = 1; k <= nstg; ++k) {
    if (!on(ll(k))) continue;
    if (!on(l1(k))) {
      l1(k) = -1;
      b1(k) = kTrace;
      b2(k) = kRest;
      lean(nc, fw ? y.col(k) : x.col(k), key2, x1.col(k), false);
      if (fw && water >= 1 && water <= nc) x1(water, k) *= 1.0 / kLean;
      ZMTH_NORM1(&n, &x1(1, k));
    }
    if (!on(l2(k))) {
      l2(k) = -1;
      b2(k) = kTrace;
      b1(k) = kRest;
      if (fw && water >= 1 && water <= nc) {
        for (Int i = 1; i <= nc; ++i) x2(i, k) = i == water ? 1.0 : 0.0;
      } else {
        lean(nc, x.col(k), key2, x2.col(k), true);
        ZMTH_NORM1(&n, &x2(1, k));
      }
    }
  }
}

}  // namespace kdx
