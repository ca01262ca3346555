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
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"

namespace kdx {
namespace {

using ad::Dual;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr int kRatioFloor = 12;  // VT_VTGPAR: the ratio floor of the logarithmic profile

// The composition terms over the subset (the whole list when it is as long, ISUB then unread),
// then the temperature (NTP 1, 2) and pressure (NTP 2) terms at the full list's positions.
template <class S, class X, class T, class P>
S flxh(const S& prop, Int ncc, Int nsub, const Int* isub, X xsub, Int ntp, T temp, P pres, const Real* xref,
       const Real* dprop, Int incd) {
  S out = prop;
  for (Int i = 1; i <= nsub; ++i) {
    const Int j = nsub == ncc ? i : isub[i - 1];
    out += (xsub(i) - xref[j - 1]) * dprop[(j - 1) * incd];
  }
  if (ntp == 2)
    out += (temp() - xref[ncc]) * dprop[ncc * incd] + (pres() - xref[ncc + 1]) * dprop[(ncc + 1) * incd];
  else if (ntp == 1)
    out += (temp() - xref[ncc]) * dprop[ncc * incd];
  return out;
}

// The logarithmic mean of two ends of one sign, by its second-order expansion when they are
// within 1e-5 of each other.
template <class S>
S log_mean(const S& a, const S& b) {
  using namespace ad;
  const S r = b / a, h = r - 1.0;
  if (std::fabs(val(h)) > 1.0e-5) return (b - a) * (1.0 / lg(r));
  return 0.5 * (a + b) - a * h * h / 12.0;
}

template <class S>
S logt(Int klog, bool llog, Real fpos, const S& v0, const S& v1) {
  using namespace ad;
  const S linear = v0 + fpos * (v1 - v0);
  if (!llog || fpos == 0.0 || fpos == 1.0) return linear;
  S a = v0, b = v1;
  if (klog == 1) {
    a = ab(v0), b = ab(v1);
    const Real w = VT_VTGPAR.r(kRatioFloor);
    if (val(v0) > 0.0 && val(v1) < val(v0) * w) b = a * w;
  }
  // Only two ends of one sign whose magnitude falls take the profile.
  if (!(val(a) * val(b) > 0.0) || std::fabs(val(v1)) >= std::fabs(val(v0))) return linear;
  const S l = log_mean(a, b);
  if (fpos < 0.5) return (1.0 - 2.0 * fpos) * v0 + 2.0 * fpos * l;
  if (fpos > 0.5) return (2.0 * fpos - 1.0) * v1 + 2.0 * (1.0 - fpos) * l;
  return l;
}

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
