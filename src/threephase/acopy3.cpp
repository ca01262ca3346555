// ACOPY3: before the first Broyden step of a three-phase outer loop, the magnitudes of the outer
// changes and the marking of the variables that the Broyden update is to carry, band by band from
// the largest change down, up to the number word 19 of UU_KDXRC2 allows.
//
// In:     n, the outer error e, the changes d; UU_KDXRC2 19.
// Out:    the number marked, a = |d|, f (0 marked, -1 not).
// Status: none.
// Kept:   none.
#include <cmath>

#include "engine/uu/uu.h"
#include "src/threephase/threephase.h"

namespace kdx {

namespace {

// Each band's lower edge is the last one's divided by the next of these: the bands run
// [100e, 1e10 e), [10e, 100e), [2.5e, 10e), [e, 2.5e), [e/1.3, e), ..., [e/910, e/91).
constexpr Real kDivisors[7] = {10.0, 4.0, 2.5, 1.3, 7.0, 10.0, 10.0};
constexpr int kBands = 8;

}  // namespace

void ACOPY3(Int& marked, const Int& n, const Real& e, RVec d, RVec a, IVec f) {
  for (Int k = 1; k <= n; ++k) {
    a(k) = std::abs(d(k));
    f(k) = -1;
  }
  const Int most = UU_KDXRC2.i(19);
  Real upper = 1e10 * e, lower = 100.0 * e;
  marked = 0;
  for (int band = 1; band <= kBands; ++band) {
    for (Int k = 1; k <= n; ++k) {
      if (a(k) < lower || a(k) >= upper) continue;
      f(k) = 0;
      if (++marked == most) return;
    }
    if (band < kBands) {
      upper = lower;
      lower /= kDivisors[band - 1];
    }
  }
}

}  // namespace kdx
