// PairedDuty::next: the bottom duty handed to the energy balance while a thermosyphon reboiler
// given its circulation with an outlet temperature (code 5) or temperature rise (code 6) is
// solved with the column (see thermosyphon.h for why the reboiler's own duty is not used as it
// comes).
// In:  the code, the duty the balances last used, the reboiler's duty at the bottom liquid that
//      duty produced, the outlet vapour fraction, whether a new inside loop begins.
// Out: the next duty. Kept state: the bracket and the last point (per inside loop) and the slope
//      of f (kept across inside loops), in the caller's PairedDuty.
#include <algorithm>
#include <cmath>

#include "src/insideout/thermosyphon.h"

namespace kdx::insideout {

namespace {

// The largest move of the duty in one inside iteration, as a fraction of its size: the
// column's answer to the duty is only local.
constexpr Real kTrust = 0.3;

}  // namespace

Real PairedDuty::next(Int code, Real q, Real qreb, Real vf, bool fresh) {
  if (fresh) lo = hi = prev = false, kept = 0;
  // f > 0: the duty is too large. With code 6 the column's root lies where the reboiler's duty
  // grows faster than the duty that produced it (the purer bottom boils within a smaller rise),
  // so f changes sign there the other way round; a fully vaporised outlet says too much duty.
  Real f = q - qreb;
  if (code == 6) f = vf >= 1.0 ? std::fabs(f) : -f;
  if (f == 0.0) return q;
  if (prev && std::fabs(q - qp) > 1e-12 * std::max(std::fabs(q), 1.0)) {
    const Real s = (f - fp) / (q - qp);
    if (s > 0.0) slope = s;
  }
  prev = true, qp = q, fp = f;
  // The bracket; a side kept twice running halves the other side's value (Illinois), so that
  // false position does not creep from one end.
  const int side = f > 0.0 ? 1 : -1;
  if (side == kept) (side > 0 ? flo : fhi) *= 0.5;
  kept = side;
  if (side > 0) hi = true, qhi = q, fhi = f;
  else lo = true, qlo = q, flo = f;
  const Real scale = std::max(std::fabs(q), 0.1 * std::fabs(qreb));
  const Real limit = kTrust * scale;
  Real step = slope > 0.0 ? -f / slope : -side * limit;
  step = std::clamp(step, -limit, limit);
  Real qn = q + step;
  if (lo && hi && !(qn > std::min(qlo, qhi) && qn < std::max(qlo, qhi))) qn = qlo - flo * (qhi - qlo) / (fhi - flo);
  return qn;
}

}  // namespace kdx::insideout
