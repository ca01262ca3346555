// Energy weights of the components: each one's partial heat of vaporisation from the vapour and
// liquid enthalpies at T and P, perturbing one component at a time by 0.001 (both phases
// renormalised); in MJ/kmol, at least 10. No status; no kept state.
#include <algorithm>
#include <vector>

#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/shared/weights.h"

namespace kdx {

void energy_weights(Real T, Real P, Int nc, const Int* list, const Int* propopt, const Real* x, const Real* y,
                    Real* w) {
  Int level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1, st = 0;
  auto h = [&](bool vap, const Real* comp) {
    Real out = 0, dh = 0;
    if (vap) PPMON_ENTHV(&T, &P, comp, &nc, list, propopt, &level, &ctrl, &code, &out, &dh, &st);
    else PPMON_ENTHL(&T, &P, comp, &nc, list, propopt, &level, &ctrl, &code, &out, &dh, &st);
    return out;
  };
  const Real hv = h(true, y), hl = h(false, x);
  std::vector<Real> xp(static_cast<size_t>(nc)), yp(static_cast<size_t>(nc));
  for (Int i = 0; i < nc; ++i) {
    for (Int k = 0; k < nc; ++k) {
      xp[static_cast<size_t>(k)] = (x[k] + (k == i ? 0.001 : 0.0)) / 1.001;
      yp[static_cast<size_t>(k)] = (y[k] + (k == i ? 0.001 : 0.0)) / 1.001;
    }
    const Real hvp = h(true, yp.data()), hlp = h(false, xp.data());
    w[i] = std::max(10.0, 1e-6 * (hv + (hvp - hv) / 0.001 - hl - (hlp - hl) / 0.001));
  }
}

}  // namespace kdx
