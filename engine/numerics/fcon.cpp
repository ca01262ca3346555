// Scalar root finder by reverse communication: inverse quadratic / secant model of x(y), kept
// inside the sign-change bracket once one is known, with probing and expansion before.
//
// State words (the caller keeps them between calls):
//   w1, w2   previous point (x, y)            w3, w4   the point before it
//   w5       x of the last point with y < 0   w7       x of the last point with y > 0
//   w6       largest |y| of this search       w8       not used (cleared)
//   w9       bracket flags: +1 a negative point known, +2 a positive one
//   w10      last step taken                  w11      model steps inside the bracket since
//                                                       the last bisection
#include <cmath>
#include <limits>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

bool is_fin(Real v) { return std::isfinite(v); }

struct State {
  Real *x1, *y1, *x2, *y2, *xn, *ymax, *xp, *spare, *flags, *last, *slow;
};

constexpr Real kEps = std::numeric_limits<Real>::epsilon();
// A residual this small against the largest one of the search, or a step this small against x,
// carries no slope information: differences of such numbers are round-off.
constexpr Real kYRound = 64.0 * kEps;
constexpr Real kXRound = 16.0 * kEps;

bool y_at_roundoff(const State& s, Real y) { return std::fabs(y) <= kYRound * *s.ymax; }
bool step_at_roundoff(Real x, Real d) { return std::fabs(d) <= kXRound * std::fabs(x); }
bool usable_model(Real b, Real c) { return b != 0.0 && is_fin(b) && is_fin(c); }

bool has_neg(const State& s) { return (static_cast<int>(*s.flags) & 1) != 0; }
bool has_pos(const State& s) { return (static_cast<int>(*s.flags) & 2) != 0; }

void clear(State& s) {
  *s.x1 = *s.y1 = *s.x2 = *s.y2 = *s.xn = *s.ymax = *s.xp = *s.spare = 0.0;
  *s.flags = *s.last = *s.slow = 0.0;
}

void record_sign(State& s, Real x, Real y) {
  int f = static_cast<int>(*s.flags);
  if (y < 0.0) { *s.xn = x; f |= 1; }
  if (y > 0.0) { *s.xp = x; f |= 2; }
  *s.flags = f;
  *s.ymax = std::max(*s.ymax, std::fabs(y));
}

// Step 1: first call of a search (or after a restart): the model of a previous search if the
// caller kept one, otherwise a probe of the given length against the residual. The kept model
// was fitted to other residuals, so its step goes no further than the probe would.
Real probe_length(Real step) {
  const Real len = std::fabs(step);
  return (len > 0.0 && is_fin(len)) ? len : 0.01;
}

Real start_step(Real y, Real b, Real c, Real step) {
  const Real len = probe_length(step);
  if (usable_model(b, c)) {
    const Real d = -(b + c * y) * y;
    if (is_fin(d)) return std::fabs(d) > len ? std::copysign(len, d) : d;
  }
  return y > 0.0 ? -len : len;
}

// Step 2: model step from the last two or three points; false when no slope is known (flat).
bool model_step(const State& s, Int count, Real x, Real y, Real& b, Real& c, Real& d) {
  const Real x1 = *s.x1, y1 = *s.y1;
  const Real tol = kYRound * *s.ymax;
  if (!(std::fabs(y - y1) > tol) || step_at_roundoff(std::max(std::fabs(x), std::fabs(x1)), x - x1)) return false;
  const Real bs = (x - x1) / (y - y1);
  b = bs;
  c = 0.0;
  if (count >= 2) {
    const Real x2 = *s.x2, y2 = *s.y2;
    if (std::fabs(y2 - y) > tol && std::fabs(y2 - y1) > tol &&
        !step_at_roundoff(std::max(std::fabs(x1), std::fabs(x2)), x1 - x2)) {
      // Newton form of the inverse quadratic through the three points, expanded in powers of y.
      const Real f01 = bs;
      const Real f12 = (x1 - x2) / (y1 - y2);
      const Real cq = (f01 - f12) / (y - y2);
      const Real bq = f01 - cq * (y + y1);
      const Real aq = x - bq * y - cq * y * y;
      // The quadratic term is trusted only while it is a correction, not the step itself.
      if (is_fin(aq) && is_fin(bq) && is_fin(cq) && std::fabs(cq * y * y) <= 0.5 * std::fabs(bq * y)) {
        b = bq;
        c = cq;
      }
    }
  }
  d = -(b + c * y) * y;
  return is_fin(d);
}

}  // namespace

extern "C" void ZMTH_FCON(Int* count, Real* x, const Real* yp, Real* b, Real* c, Real* w1,
                          Real* w2, Real* w3, Real* w4, Real* w5, Real* w6, Real* w7, Real* w8,
                          Real* w9, Real* w10, Real* w11, Real* step) {
  State s{w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11};
  const Real y = *yp;
  const Real xc = *x;
  const Int k = *count;

  // A residual that cannot be used ends the model: restart from the best point known.
  if (!is_fin(y) || !is_fin(xc)) {
    if (k > 0 && is_fin(*s.x1) && is_fin(*s.y1)) *x = *s.x1;
    *count = 0;
    *b = *c = 0.0;
    return;
  }
  if (k <= 0) clear(s);
  record_sign(s, xc, y);
  if (y == 0.0) {
    *s.x2 = *s.x1; *s.y2 = *s.y1; *s.x1 = xc; *s.y1 = y;
    *s.last = 0.0;
    *count = std::max<Int>(k, 0) + 1;
    return;
  }

  Real d = 0.0;
  if (k <= 0) {
    d = start_step(y, *b, *c, *step);
    if (!usable_model(*b, *c)) { *b = -d / y; *c = 0.0; }
  } else {
    const bool bracket = has_neg(s) && has_pos(s);
    Real bm = *b, cm = *c, dm = 0.0;
    const bool ok = model_step(s, k, xc, y, bm, cm, dm);
    if (!ok && xc == *s.x1 && y != *s.y1) {
      // The same x gave a different y: the function is not deterministic enough to model.
      *count = 0;
      *b = *c = 0.0;
      return;
    }
    bool fallback = !ok;
    if (bracket) {
      const Real lo = std::min(*s.xn, *s.xp), hi = std::max(*s.xn, *s.xp);
      if (ok) {
        const Real xn = xc + dm;
        if (!(xn > lo && xn < hi)) fallback = true;
      }
      // Model steps can creep towards one end of the bracket; every fifth step bisects, so the
      // bracket is at least halved that often whatever the function does.
      if (*s.slow >= 4.0) fallback = true;
      if (fallback) {
        d = 0.5 * (lo + hi) - xc;
        *s.slow = 0.0;
      } else {
        d = dm;
        *s.slow += 1.0;
      }
    } else if (ok) {
      // No sign change seen yet: a nearly flat secant may not throw the iterate far away.
      const Real cap = 10.0 * std::max(std::fabs(*s.last), std::fabs(*step));
      d = (cap > 0.0 && std::fabs(dm) > cap) ? std::copysign(cap, dm) : dm;
      if (d != dm) fallback = true;
    } else {
      // Flat stretch without a bracket: walk on, doubling the last step.
      Real last = *s.last;
      if (last == 0.0) last = start_step(y, 0.0, 0.0, *step);
      d = 2.0 * last;
    }
    if (fallback) {
      if (!y_at_roundoff(s, y) && !step_at_roundoff(xc, d)) {
        *b = -d / y;
        *c = 0.0;
      } else if (!usable_model(*b, *c)) {
        // -d/y would be a slope fitted to round-off; with no earlier model, hand back none.
        *b = *c = 0.0;
      }
      // Otherwise the last sound model stays: a restart from it must not scale the step by
      // the inverse of a residual at round-off.
    } else {
      *b = bm;
      *c = cm;
    }
  }

  *s.x2 = *s.x1; *s.y2 = *s.y1; *s.x1 = xc; *s.y1 = y;
  *s.last = d;
  *x = xc + d;
  *count = std::max<Int>(k, 0) + 1;
}
