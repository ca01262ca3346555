// Bounded scalar root finder by reverse communication.
//
// params: 1 lower bound, 2 upper bound, 3 tolerance on x, 4 tolerance on |f|, 5 length of the
// first probing step, 6 not read. state: the caller sets 1 with f evaluated at x to start; a
// positive state on return asks for f at the new x; 0 ends the search with x the point last
// evaluated (|f| <= tol, or a bracket narrower than the x tolerance); -1 ends it because f has
// one sign at both bounds and every point tried (x: the point last evaluated); -2 ends it on a
// residual that is not finite at the start.
// The search in progress is kept here, so one search runs at a time.
#include <algorithm>
#include <cmath>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

struct RootfmState {
  Real xa = 0, fa = 0;   // older point; with b, the bracket once bracketed
  Real xb = 0, fb = 0;   // newest point
  bool bracketed = false;
  int side = 0;          // Illinois: which end was kept twice in a row
  bool lo_seen = false, hi_seen = false;
  Real flo = 0, fhi = 0;
  void reset() { *this = RootfmState{}; }
};
RootfmState g_root;

Int finish(Int* state, Int code) {
  *state = code;
  return code;
}

}  // namespace

namespace kdx::numerics {
void reset_rootfm() { g_root.reset(); }
}  // namespace kdx::numerics

extern "C" void ZMTH_ROOTFM(Int* state, Real* x, const Real* fp, Real* params) {
  auto& s = g_root;
  const Real lo = std::min(params[0], params[1]), hi = std::max(params[0], params[1]);
  const Real xtol = params[2] > 0.0 ? params[2] : 1e-10 * std::max(1.0, hi - lo);
  const Real ftol = std::max(params[3], 0.0);
  const Real f = *fp;
  const Real xc = *x;
  if (*state <= 0) return;

  if (*state == 1) {
    s.reset();
    if (!std::isfinite(f)) { finish(state, -2); return; }
    if (std::fabs(f) <= ftol) { finish(state, 0); return; }
    s.xb = std::clamp(xc, lo, hi);
    s.fb = f;
    s.xa = s.xb;
    s.fa = f;
    if (xc == lo) { s.lo_seen = true; s.flo = f; }
    if (xc == hi) { s.hi_seen = true; s.fhi = f; }
    Real step = std::fabs(params[4]) > 0.0 ? std::fabs(params[4]) : 0.1 * (hi - lo);
    // First probe towards the larger part of the interval unless that is empty.
    Real xn = s.xb + step;
    if (xn > hi) xn = s.xb - step;
    *x = std::clamp(xn, lo, hi);
    if (*x == s.xb) *x = (s.xb - lo > hi - s.xb) ? lo : hi;
    finish(state, 2);
    return;
  }

  // A non-finite residual inside the search: treat it as a failed point and step back halfway.
  if (!std::isfinite(f)) {
    *x = 0.5 * (xc + s.xb);
    if (std::fabs(*x - s.xb) <= xtol) { *x = s.xb; finish(state, -2); return; }
    finish(state, 3);
    return;
  }
  if (xc == lo) { s.lo_seen = true; s.flo = f; }
  if (xc == hi) { s.hi_seen = true; s.fhi = f; }
  if (std::fabs(f) <= ftol) { finish(state, 0); return; }

  if (!s.bracketed) {
    if ((f < 0.0) != (s.fb < 0.0)) {
      s.xa = s.xb; s.fa = s.fb;
      s.xb = xc; s.fb = f;
      s.bracketed = true;
      s.side = 0;
    } else {
      // Same sign again: keep the smaller |f| as b and head past it, away from a.
      if (std::fabs(f) < std::fabs(s.fb)) {
        s.xa = s.xb; s.fa = s.fb;
        s.xb = xc; s.fb = f;
      } else {
        s.xa = xc; s.fa = f;
      }
      const Real dist = std::fabs(s.xb - s.xa);
      const Real away = s.xb >= s.xa ? 1.0 : -1.0;
      Real d = 2.0 * dist;
      if (s.fb != s.fa) {
        const Real dsec = std::fabs(s.fb * (s.xb - s.xa) / (s.fb - s.fa));
        if (std::isfinite(dsec)) d = std::clamp(dsec, 0.5 * dist, 10.0 * dist);
      }
      Real xn = std::clamp(s.xb + away * d, lo, hi);
      const bool lo_dead = s.lo_seen, hi_dead = s.hi_seen;
      if ((xn == lo && lo_dead) || (xn == hi && hi_dead) || xn == s.xb) {
        // Nothing left that way: the only unexplored end is the other bound.
        if (!lo_dead) xn = lo;
        else if (!hi_dead) xn = hi;
        else { finish(state, -1); return; }  // one sign over the whole interval
      }
      *x = xn;
      finish(state, 2);
      return;
    }
  } else {
    // Keep the bracket [a, b] with opposite signs; Illinois halves the stale end's value.
    if ((f < 0.0) != (s.fb < 0.0)) {
      s.xa = s.xb; s.fa = s.fb;
      s.side = 0;
    } else {
      if (s.side == 1) s.fa *= 0.5;
      s.side = 1;
    }
    s.xb = xc; s.fb = f;
  }

  if (std::fabs(s.xb - s.xa) <= xtol) { finish(state, 0); return; }
  Real xn = s.xb - s.fb * (s.xb - s.xa) / (s.fb - s.fa);
  const Real a = std::min(s.xa, s.xb), b = std::max(s.xa, s.xb);
  // Never closer to an end than half the tolerance, never outside the bracket.
  const Real margin = 0.5 * xtol;
  if (!std::isfinite(xn) || xn <= a + margin || xn >= b - margin) {
    xn = 0.5 * (a + b);
    if (xn <= a + margin || xn >= b - margin) { finish(state, 0); return; }
  }
  *x = xn;
  finish(state, 3);
}
