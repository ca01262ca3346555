// Fixed-temperature flash of the simple K model: K-values given, the vapour fraction found by a
// safeguarded Newton iteration on ln(sum x / sum y) in the liquid share u.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/shared/simple_flash.h"

namespace kdx {

void RDVFL2(Int n, const Int* idx, Real t, Real t0, const Word*, Real& vf, const Real* z, const Real* kv,
            Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol, Int kw2, Int trace, Int kw1,
            Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word*) {
  const Real missing = DMS_RGLOB.r(dmsw::RMISS), rho = DMS_RGLOB.r(dmsw::FLOOR);
  const Real ratio_floor = PPBASE_XFLSHZ.r(8), slope_floor = PPBASE_XFLSHZ.r(10);
  // Step 1.
  Real u = std::min(1.0, std::max(0.0, 1.0 - vf));
  Real m = missing, tb = missing, smin = 0.001;
  bool low_edge = false, high_edge = false;
  Real sx = 0, sy = 0, r = 0;
  Int it = 1;
  for (;; ++it) {
    // Step 2: evaluate.
    sx = sy = 0;
    Real g = 0, hs = 0;
    for (Int k = 0; k < n; ++k) {
      Real d = std::max(rho, (1.0 - u) * kv[k] + u);
      w1[k] = z[k] / d;
      w2[k] = kv[k] * w1[k];
      sx += w1[k];
      sy += w2[k];
      g += (w1[k] - w2[k]) / d;
      hs += kv[k] * (w1[k] - w2[k]) / d;
    }
    r = std::log(std::max(sx / sy, ratio_floor));
    Real slope = hs / sy - g / sx;
    // Steps 3-5: brackets, Newton step, convergence.
    if (r >= 0) tb = u; else m = u;
    Real step = std::abs(slope) > slope_floor ? -r / slope : 0.0;
    if (it >= 2 && tol > std::abs(r) && tol > std::abs(step)) break;
    if (it >= 2 && it == maxit) break;
    // Step 6: edges.
    if (u == 0.0) low_edge = true;
    if (u == 1.0) high_edge = true;
    if ((u == 0.0 && step < 0) || (u == 1.0 && step > 0)) break;
    // Step 7: a minimum step while far away, smaller than the bracket once both ends are known.
    if (std::abs(r) >= 0.01) {
      if (dms::not_marker(m, missing) && dms::not_marker(tb, missing)) smin = std::min(smin, 0.5 * std::abs(m - tb));
      step = (step >= 0 ? 1.0 : -1.0) * std::max(std::abs(step), smin);
      smin *= 0.5;
    }
    // Step 8.
    Real un = std::min(1.0, std::max(0.0, u + step));
    if (low_edge) un = std::max(un, 0.1 * u);
    if (high_edge) un = std::min(un, 0.9 + 0.1 * u);
    u = un;
  }
  // Step 9.
  vf = 1.0 - u;
  for (Int k = 0; k < n; ++k) {
    x[k] = w1[k] / sx;
    y[k] = w2[k] / sy;
  }
  // Steps 10-11.
  h = detail::simple_enthalpy(t, t0, x, y, c, n, idx, kw1, kw2, u, vf, al, bl, av, bv, w1);
  // Step 12: trace.
  if (trace > 6) {
    Int unit = DMS_GLOBAL.i(dmsw::HISTORY);
    write_line(unit, "  ITER" + fmt::A("", 9) + "R" + fmt::A("", 14) + "V" + fmt::A("", 14) + "L" +
                         fmt::A("", 12) + "ERR");
    write_line(unit, "   " + fmt::I(it, 3) + fmt::G(vf, 15, 6) + fmt::G(vf, 15, 6) + fmt::G(u, 15, 6) +
                         fmt::G(r, 15, 6));
  }
}

}  // namespace kdx
