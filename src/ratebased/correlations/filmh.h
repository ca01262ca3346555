// The film's first-order property update and its interpolation between two film ends, written
// once on the scalar type: on Real the plain routines, on the dual number their twins and the
// derivative forms of the film equations.
#pragma once
#include <cmath>

#include "core/dual.h"
#include "core/types.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::film {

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
  const S r = b / a, h = r - 1.0;
  if (std::fabs(ad::val(h)) > 1.0e-5) return (b - a) * (1.0 / ad::lg(r));
  return 0.5 * (a + b) - a * h * h / 12.0;
}

template <class S>
S logt(Int klog, bool llog, Real fpos, const S& v0, const S& v1) {
  const S linear = v0 + fpos * (v1 - v0);
  if (!llog || fpos == 0.0 || fpos == 1.0) return linear;
  S a = v0, b = v1;
  if (klog == 1) {
    a = ad::ab(v0), b = ad::ab(v1);
    const Real w = VT_VTGPAR.r(vtgpar::RATIO_FLOOR);
    if (ad::val(v0) > 0.0 && ad::val(v1) < ad::val(v0) * w) b = a * w;
  }
  // Only two ends of one sign whose magnitude falls take the profile.
  if (!(ad::val(a) * ad::val(b) > 0.0) || std::fabs(ad::val(v1)) >= std::fabs(ad::val(v0))) return linear;
  const S l = log_mean(a, b);
  if (fpos < 0.5) return (1.0 - 2.0 * fpos) * v0 + 2.0 * fpos * l;
  if (fpos > 0.5) return (2.0 * fpos - 1.0) * v1 + 2.0 * (1.0 - fpos) * l;
  return l;
}

}  // namespace kdx::film
