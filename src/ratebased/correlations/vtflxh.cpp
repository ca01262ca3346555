// VTFLXH: a film property moved to the current state by its first-order model about a reference
// state; VTLOGT: a quantity at a position between two film ends, linear or along the profile
// through the logarithmic mean at mid-position; G_VTFLXH and G_VTLOGT their twins over the same
// templates.
//
// In:     the property with its reference state and derivatives (stride apart), the subset's
//         current compositions, temperature and pressure; the two end values and the position.
// Out:    the updated property; the interpolated value; the twins also their derivatives.
// Status: none; a twin asked for more than 100 directions gives NaN and counts the failure in
//         VT_CORERR word 27 (message 2901) instead of stopping the process.
// Kept:   none.
#include <cmath>
#include <limits>

#include "core/dual.h"
#include "src/ratebased/correlations/filmh.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"

namespace kdx {
namespace {

using ad::Dual;
using film::flxh;
using film::logt;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
}  // namespace

void VTFLXH(Real& prop, Int& ncc, Int& nsub, Int* isub, Real* xsub, Int& ntp, Real& temp, Real& pres, Real* xref,
            Real* dprop, Int& incd) {
  prop = flxh<Real>(
      prop, ncc, nsub, isub, [xsub](Int i) { return xsub[i - 1]; }, ntp, [&] { return temp; }, [&] { return pres; },
      xref, dprop, incd);
}

void G_VTFLXH(Int& g_p_, Real& prop, Real* g_prop, Int&, Int& ncc, Int& nsub, Int* isub, Real* xsub, Real* g_xsub,
              Int& ldg_xsub, Int& ntp, Real& temp, Real* g_temp, Int&, Real& pres, Real* g_pres, Int&, Real* xref,
              Real* dprop, Int& incd) {
  if (!corr::directions_ok(g_p_, "G_VTFLXH")) {
    prop = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  // The state's gradients are read only for the terms the update has.
  const auto t = [&] { return ad::seed(temp, g_temp); };
  const auto p = [&] { return ad::seed(pres, g_pres); };
  const auto x = [&](Int i) { return ad::seed(xsub[i - 1], g_xsub + (i - 1) * ldg_xsub); };
  ad::store(flxh<Dual>(ad::seed(prop, g_prop), ncc, nsub, isub, x, ntp, t, p, xref, dprop, incd), prop, g_prop);
}

void VTLOGT(Int& klog, Int& llog, Real& fpos, Real& val0, Real& val1, Real& valf) {
  valf = logt<Real>(klog, on(llog), fpos, val0, val1);
}

void G_VTLOGT(Int& g_p_, Int& klog, Int& llog, Real& fpos, Real& val0, Real* g_val0, Int&, Real& val1, Real* g_val1,
              Int&, Real& valf, Real* g_valf, Int&) {
  if (!corr::directions_ok(g_p_, "G_VTLOGT")) {
    valf = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  ad::store(logt<Dual>(klog, on(llog), fpos, ad::seed(val0, g_val0), ad::seed(val1, g_val1)), valf, g_valf);
}

}  // namespace kdx
