// The BRF-92 holdup iteration of corrugated-sheet packings (Rocha, Bravo & Fair, Ind. Eng.
// Chem. Res. 32 (1993) 641): the liquid holdup and the irrigated pressure-drop gradient solved
// together by damped Newton steps on the residual pair of brfg. Shared by the holdup and both
// mass-transfer correlations, on the scalar type, so their derivatives follow every step.
#pragma once
#include <cmath>

#include "src/ratebased/correlations/froth.h"
#include "src/ratebased/correlations/stage.h"

namespace kdx::corr {

// Dry-bed pressure-drop gradient of the same paper.
template <class S>
S brf_dry_gradient(Real side, Real theta, Real eps, const S& uv, const S& rhov, const S& viscv) {
  const Real sth = std::sin(theta);
  return 0.177 * uv * uv * rhov / side / eps / eps / sth / sth + 88.774 * viscv * uv / side / side / eps / sth;
}

template <class S>
struct Brf92 {
  S hl;                    // holdup fraction at the end of the iteration
  bool converged = false;  // false also for a singular step, a NaN residual or a flooded root
};

// rhov may be pulled below the liquid density by the residual routine; the caller goes on with
// that value, as the holdup it gets was found with it.
// At most 31 evaluations of the residuals: the step counter starts at 0 and the iteration fails
// once an unconverged step takes it past 30 (the messages' "30 steps" count the steps after the
// first evaluation). The correlations, their twins and the report's numbers take the same bound.
template <class S>
Brf92<S> brf92_holdup(Real side, Real theta, Real eps, const S& viscl, const S& rhol, S& rhov, const S& ul,
                      const S& dpdry, const S& ft, int max_steps = 31) {
  const Real dpfl = 1025.0, k = 71.35 * side + 0.614, restart = static_cast<Real>(0.025f);
  Brf92<S> out;
  S hl = S(0.05), dp = dpdry / (1.0 - 0.05 * k);
  for (int i = 0;; ++i) {
    const BrfgOut<S> r = brfg<S>(side, theta, eps, viscl, rhol, rhov, ul, dpdry, dpfl, ft, hl, dp);
    const Real det = r.j11 * r.j22 - ad::val(r.j12) * ad::val(r.j21);
    // A singular step or a NaN residual is a failed iteration, never a converged one.
    if (det == 0.0 || !std::isfinite(det)) break;
    S d1 = (r.j12 * r.r2 - r.j22 * r.r1) / (r.j11 * r.j22 - r.j12 * r.j21);
    S d2 = (r.j21 * r.r1 - r.j11 * r.r2) / (r.j11 * r.j22 - r.j12 * r.j21);
    if (!std::isfinite(ad::val(d1)) || !std::isfinite(ad::val(d2))) break;
    if (i <= 1) d1 = 0.5 * d1, d2 = 0.5 * d2;
    S hn = hl + d1, dpn = dp + d2;
    if (ad::val(hn) <= 0.0 || ad::val(hn) >= 1.0) {
      hn = S(restart);
      dpn = dpdry / (1.0 - restart * k);
    }
    if (std::fabs(ad::val(d1) / ad::val(hl)) <= 1.0e-12 && std::fabs(ad::val(d2) / ad::val(dp)) <= 1.0e-12) {
      // A root at or past the pole of dP = dPdry/(1 - k hL)^5 (a flooded bed, where the
      // residual's |1 - k hL| has a mirror root) is no irrigated holdup: a failed iteration.
      if (1.0 - k * ad::val(hn) <= 0.0) break;
      out.hl = hn;
      out.converged = true;
      return out;
    }
    if (i + 1 >= max_steps) break;
    hl = hn;
    dp = dpn;
  }
  return out;
}

}  // namespace kdx::corr
