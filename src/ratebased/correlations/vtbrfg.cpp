// VTBRFG: residuals and Jacobian of the BRF-92 holdup and pressure-drop pair of a structured
// packing; G_VTBRFG its twin over the same template (froth.h).
//
// In:     corrugation side, angle (radians), void fraction, liquid viscosity and density, vapour
//         density, liquid velocity, dry and flooding pressure-drop gradients, wetted-area factor
//         Ft, holdup and pressure-drop gradient.
// Out:    r1, r2, dr1/dh, dr1/dP, dr2/dh, dr2/dP; the pressure-drop gradient and the vapour
//         density when they were pulled back into range.
// Status: none; a twin asked for more than 100 directions returns NaN residuals and counts the
//         failure in VT_CORERR word 27.
// Kept:   none.
#include <limits>

#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/froth.h"
#include "src/ratebased/correlations/guard.h"

namespace kdx {

using ad::Dual;
using ad::seed;
using ad::store;

void VTBRFG(Real& s, Real& theta, Real& eps, Real& viscl, Real& rhol, Real& rhov, Real& ul, Real& dpdry, Real& dpfl,
            Real& ft, Real& h, Real& p, Real& r1, Real& r2, Real& j11, Real& j12, Real& j21, Real& j22) {
  const auto o = corr::brfg<Real>(s, theta, eps, viscl, rhol, rhov, ul, dpdry, dpfl, ft, h, p);
  r1 = o.r1, r2 = o.r2, j11 = o.j11, j12 = o.j12, j21 = o.j21, j22 = o.j22;
}

void G_VTBRFG(Int& g_p_, Real& s, Real& theta, Real& eps, Real& viscl, Real* g_viscl, Int&, Real& rhol, Real* g_rhol,
              Int&, Real& rhov, Real* g_rhov, Int&, Real& ul, Real* g_ul, Int&, Real& dpdry, Real* g_dpdry, Int&,
              Real& dpfl, Real& ft, Real* g_ft, Int&, Real& h, Real* g_h, Int&, Real& p, Real* g_p, Int&, Real& r1,
              Real* g_r1, Int&, Real& r2, Real* g_r2, Int&, Real& j11, Real& j12, Real* g_j12, Int&, Real& j21,
              Real* g_j21, Int&, Real& j22) {
  if (!corr::directions_ok(g_p_, "G_VTBRFG")) {
    r1 = r2 = j12 = j21 = std::numeric_limits<Real>::quiet_NaN();
    return;
  }
  ad::DualScope scope(g_p_);
  Dual dv = seed(rhov, g_rhov), dp = seed(p, g_p);
  const auto o = corr::brfg<Dual>(s, theta, eps, seed(viscl, g_viscl), seed(rhol, g_rhol), dv, seed(ul, g_ul),
                                  seed(dpdry, g_dpdry), dpfl, seed(ft, g_ft), seed(h, g_h), dp);
  store(dv, rhov, g_rhov);
  store(dp, p, g_p);
  store(o.r1, r1, g_r1);
  store(o.r2, r2, g_r2);
  store(o.j12, j12, g_j12);
  store(o.j21, j21, g_j21);
  j11 = o.j11, j22 = o.j22;
}

}  // namespace kdx
