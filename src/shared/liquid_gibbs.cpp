/*
 * Evaluates a liquid's log fugacity coefficients through the property monitor, and from two such
 * sets sums the tangent-plane distance between liquids.
 */
#include "src/shared/liquid_gibbs.h"

#include <cmath>
#include <limits>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"

namespace kdx {

bool liquid_ln_phi(Int nc, const Int* idx, Real t, Real p, const std::vector<Real>& x, const Int* opt, Int level,
                   std::vector<Real>& out) {
  const Int code = 1;
  std::vector<Real> phi(x.size(), 0.0), dphi(x.size(), 0.0);
  Int st = 0;
  DMS_PPENT();
  PPMON_FUGL(&t, &p, x.data(), &nc, idx, opt, &level, &code, phi.data(), dphi.data(), &st);
  DMS_PPEXT();
  if (st != 0) return false;
  out.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    // The logarithm needs a positive finite coefficient; failing here leaves out partly filled, so
    // callers must check the result first.
    if (!(phi[i] > 0.0) || !std::isfinite(phi[i])) return false;
    out[i] = std::log(phi[i]);
  }
  return true;
}

Real tangent_plane_distance(const std::vector<Real>& d, const std::vector<Real>& lnphi_d, const std::vector<Real>& w,
                            const std::vector<Real>& lnphi_w) {
  Real out = 0.0;
  for (size_t i = 0; i < d.size(); ++i) {
    // w ln w tends to zero with w, so an absent component adds nothing and log(0) is avoided.
    if (!(w[i] > 0.0)) continue;
    if (!(d[i] > 0.0)) return std::numeric_limits<Real>::infinity();
    out += w[i] * (std::log(w[i]) + lnphi_w[i] - std::log(d[i]) - lnphi_d[i]);
  }
  return out;
}

}  // namespace kdx
