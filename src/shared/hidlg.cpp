// Ideal-gas enthalpy of a mixture at the property reference temperature, moved into or out of an
// enthalpy (and its composition derivatives) that the caller holds.
#include <cstdlib>

#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "src/shared/simple_flash.h"

namespace kdx {

namespace detail {
// Per-component (and, when asked, mixture) ideal-gas enthalpies at temperature t.
void ideal_gas(Real t, const Real* y, Int n, const Int* idx, Int kw1, Int kw2, Real* hpure, Real* hmix) {
  Int kpure = hpure ? 1 : 0, kmix = hmix ? 1 : 0, status = 0;
  Word spare[12]{};
  Real mix = 0.0;
  PPBASE_IDLGAS(&t, y, &n, idx, &kw1, &kw2, &kpure, &spare[0], &spare[1], &kmix, &spare[2], &spare[3],
                hpure, &spare[4], &spare[5], &spare[6], &spare[7], &spare[8], &mix, &spare[9], &spare[10],
                &spare[11], &spare[11], &spare[11], &status);
  if (hmix) *hmix = mix;
}

Real simple_enthalpy(Real t, Real t0, const Real* x, const Real* y, const Real* c, Int n, const Int* idx,
                     Int kw1, Int kw2, Real wl, Real wv, Real al, Real bl, Real av, Real bv, Real* w) {
  ideal_gas(t, x, n, idx, kw1, kw2, w, nullptr);
  Real hx = 0, cx = 0, hy = 0, cy = 0;
  for (Int k = 0; k < n; ++k) {
    hx += x[k] * w[k];
    cx += x[k] * c[k];
    hy += y[k] * w[k];
    cy += y[k] * c[k];
  }
  return wl * (hx + cx * (al + bl * (t - t0))) + wv * (hy + cy * (av + bv * (t - t0)));
}
}  // namespace detail

void HIDLG(Int mode, Int n, const Int* idx, Int kw1, const Real* y, Real& h, Real* dh, Real* work) {
  Int m = std::abs(mode);
  if (m == 0) return;
  bool enthalpy = m == 1 || m == 3;
  bool derivs = m >= 2;
  Real hig = 0.0;
  detail::ideal_gas(PPUTL_PPGLOB.r(2), y, n, idx, kw1, 1, work, &hig);
  Real sign = mode >= 1 ? -1.0 : 1.0;
  if (enthalpy) h += sign * hig;
  if (derivs)
    for (Int i = 0; i < n; ++i) dh[i] += sign * work[i];
}

}  // namespace kdx
