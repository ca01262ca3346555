// Fixed-vapour-fraction flash of the simple K model: relative volatilities alpha around a base
// component whose K-value follows ln Kb = a + b (1/T - 1/T0). The liquid share w is iterated at
// the current Kb; the temperature then follows from the base K-value that the converged
// compositions imply, and the stage enthalpy from ideal-gas enthalpies plus linear departures.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "src/shared/simple_flash.h"

namespace kdx {

namespace {

struct Eval {
  Real sx = 0, sax = 0, r = 0, slope = 0;
};

Eval evaluate(Int n, Real w, Real vf, Real kb, const Real* z, const Real* alpha, Real* xu, Real* axu) {
  Eval e;
  Real d_sum = 0.0;
  for (Int k = 0; k < n; ++k) {
    Real d = (1.0 - w) * kb * alpha[k] + w;
    xu[k] = z[k] / d;
    axu[k] = alpha[k] * xu[k];
    e.sx += xu[k];
    e.sax += axu[k];
    d_sum += xu[k] * (1.0 - kb * alpha[k]) / d;
  }
  e.r = (1.0 - vf) - w * e.sx;
  e.slope = w * d_sum - e.sx;
  return e;
}

// Temperature at which the base K-value equals kn; past 2 T0 the tangent of ln Kb there.
Real temperature(Real kn, Real a, Real b, Real t0) {
  if (std::exp(a - b / (2.0 * t0)) > kn) return 1.0 / (1.0 / t0 + (std::log(kn) - a) / b);
  return t0 + (std::log(kn) - a + b / (4.0 * t0)) / (-b / (4.0 * t0 * t0));
}

}  // namespace

void RDVFL1(Int n, const Int* idx, Real& t, Real t0, const Word*, Real vf, const Real* z, const Real* alpha,
            Real kb, Real a, Real b, Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol,
            Int kw2, const Word*, Int kw1, Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word*) {
  // Step 1: start, threshold and inactive brackets.
  Real w = std::min(1.0, std::max(0.0, 1.0 - vf));
  Real eps = std::max(1e-10, std::min(vf, 1.0 - vf) * tol);
  Real lo = -1.0, hi = 2.0, smin = 0.001;
  const Real slope_floor = PPBASE_XFLSHZ.r(10);
  Eval e;
  for (Int it = 1;; ++it) {
    // Steps 2-4: evaluate, Newton step, convergence.
    e = evaluate(n, w, vf, kb, z, alpha, w1, w2);
    Real step = std::abs(e.slope) > slope_floor ? -e.r / e.slope : 0.0;
    if (it >= 2 && eps > std::abs(e.r) && eps > std::abs(step)) break;
    if (it >= 2 && it == maxit) break;
    // Step 5: brackets and the edges.
    if (step < 0) hi = w;
    if (step > 0) lo = w;
    if ((w == 0.0 && step < 0) || (w == 1.0 && step > 0)) break;
    // Step 6: a minimum step while far away.
    if (std::abs(e.r) >= 0.01) {
      step = (step >= 0 ? 1.0 : -1.0) * std::max(std::abs(step), smin);
      smin *= 0.5;
    }
    // Step 7: new share kept inside the brackets and 0..1.
    Real wn = w + step;
    wn = std::max(wn, 0.75 * lo + 0.25 * w);
    wn = std::max(wn, 0.0);
    wn = std::min(wn, 0.25 * w + 0.75 * hi);
    wn = std::min(wn, 1.0);
    w = wn;
  }
  // Step 8: temperature from the implied base K-value.
  t = temperature(e.sx / e.sax, a, b, t0);
  // Step 9: compositions.
  const Real rho = DMS_RGLOB.r(dmsw::FLOOR);
  if (vf < rho) {
    for (Int k = 0; k < n; ++k) x[k] = z[k];
    for (Int k = 0; k < n; ++k) y[k] = alpha[k] * x[k] / e.sax;
  } else {
    for (Int k = 0; k < n; ++k) y[k] = (1.0 - vf < rho) ? z[k] : w2[k] / e.sax;
    for (Int k = 0; k < n; ++k) x[k] = w1[k] / e.sx;
  }
  // Steps 10-11: enthalpy from ideal-gas values and linear departures.
  h = detail::simple_enthalpy(t, t0, x, y, c, n, idx, kw1, kw2, (w * e.sx), vf, al, bl, av, bv, w1);
}

}  // namespace kdx
