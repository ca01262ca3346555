// MONTZ_HOLDUP and its twin G_MONTZ_HOLDUP: the liquid hold-up of a corrugated-sheet structured
// packing below the loading point, after Suess and Spiegel (Chem. Eng. Process. 31 (1992)
// 119-124); one template on the scalar type.
//
// In:     see engine/sizing/montz.h.
// Out:    the hold-up in percent; the twin also its derivatives along the load's directions.
// Status: none; a specific area not positive or a load not finite gives NaN.
// Kept:   none.
#include "engine/sizing/montz.h"

#include <cmath>
#include <limits>

#include "core/dual.h"

namespace kdx {
namespace {

// The load at which the fit changes its constants; the two branches agree there to 0.1 %.
constexpr Real kMontzBreakLoad = 40.0;

template <class S>
S montz_percent(Real at, const S& load) {
  if (!(std::isfinite(at) && at > 0.0) || !std::isfinite(ad::val(load)))
    return S(std::numeric_limits<Real>::quiet_NaN());
  // A dry bed holds no running liquid (and the power has no slope at 0).
  if (ad::val(load) <= 0.0) return S(0.0);
  const bool high = ad::val(load) >= kMontzBreakLoad;
  const Real c = high ? 0.0075 : 0.0169, x = high ? 0.59 : 0.37;
  return c * std::pow(at, 0.83) * ad::pw(load, x);
}

}  // namespace
}  // namespace kdx

extern "C" {

void MONTZ_HOLDUP(const kdx::Real* at, const kdx::Real* load, kdx::Real* hold, const kdx::Real* /*mwl*/) {
  *hold = kdx::montz_percent<kdx::Real>(*at, *load);
}

void G_MONTZ_HOLDUP(kdx::Int& g_p_, kdx::Real& at, kdx::Real& load, kdx::Real* g_load, kdx::Int& /*ld_load*/,
                    kdx::Real& hold, kdx::Real* g_hold, kdx::Int& /*ld_hold*/, kdx::Real& /*mwl*/) {
  kdx::ad::DualScope scope(g_p_);
  kdx::ad::store(kdx::montz_percent<kdx::ad::Dual>(at, kdx::ad::seed(load, g_load)), hold, g_hold);
}
}
