// CLFUGL: the bounded one-parameter Margules model ln gamma_i = CGAM_i (1 - x_i)^2 of a whole
// stage, fitted to the rigorous ln gamma of the stage.
//
// Inputs: mode (bit 0: a cold start, lower bound -2, DGAM and the inversion flags of the stage
// cleared; else lower bound -82.893), N, the level word, P, T, the option record, the component
// list, x, y, and ln gamma at x. The coefficient is bounded above by w12 + w13 (1 - x)^6 (words
// 12, 13 of KDXR_KDXRC6). Work composition S: x with its first component above the cap (word 18 of
// UU_KDXRC7) held at the cap and the others sharing the rest.
// Outputs: S, CGAM, gamma (the rigorous value when no bound was taken), the liquid fugacity
// coefficients at S. Status: none. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/insideout/outerloop.h"
#include "src/records/records.h"

namespace kdx {

void CLFUGL(const Int& mode, const Int& n, const Int& level, const Real& p, const Real& t, const Int* opt, IVec ids,
            RVec x, RVec s, RVec y, RVec cgam, RVec dgam, IVec ginv, RVec gamma, RVec phi, RVec lngam) {
  // Step 1: the lower bound.
  const bool cold = (mode & 1) != 0;
  const Real lower = cold ? -2.0 : -82.893;
  if (cold)
    for (Int i = 1; i <= n; ++i) {
      dgam(i) = 0.0;
      ginv(i) = 0;
    }
  // Step 2: the work composition.
  const Real cap = UU_KDXRC7.r(18);
  for (Int i = 1; i <= n; ++i) s(i) = x(i);
  for (Int i = 1; i <= n; ++i) {
    if (!(x(i) > cap)) continue;
    Real rest = 0;
    for (Int k = 1; k <= n; ++k)
      if (k != i) rest += x(k);
    for (Int k = 1; k <= n; ++k)
      s(k) = k == i ? cap : (rest > 0 ? x(k) * (1.0 - cap) / rest : (1.0 - cap) / static_cast<Real>(n - 1));
    break;
  }
  // Step 3: the fugacity coefficients at S.
  const Int code = 1;
  Int st = 0;
  std::vector<Real> dphi(static_cast<size_t>(n));
  PPMON_FUGLY(&t, &p, s.data(), y.data(), &n, ids.data(), opt, &level, &code, phi.data(), dphi.data(), &st);
  // Step 4: the bounded coefficient per component.
  const Real w12 = KDXR_KDXRC6.r(12), w13 = KDXR_KDXRC6.r(13);
  for (Int i = 1; i <= n; ++i) {
    const Real e = std::max((1.0 - s(i)) * (1.0 - s(i)), 1e-30);
    const Real a = lngam(i) / e;
    const Real upper = w12 + w13 * std::pow(1.0 - x(i), 6);
    if (a > lower && a <= upper) {
      cgam(i) = a;
      gamma(i) = std::exp(std::clamp(lngam(i), -82.893, 82.893));
    } else if (a > upper) {
      cgam(i) = upper;
      gamma(i) = std::exp(std::clamp(upper * e, -82.893, 82.893));
    } else {
      cgam(i) = lower;
      gamma(i) = std::exp(std::clamp(lower * e, -82.893, 82.893));
    }
  }
}

}  // namespace kdx
