// One-dimensional minimisation by reverse communication: first trial, backtracking or
// expansion, then golden-section refinement of the bracket.
//
// ZMTH_SEARCH(mode, x, f, tx, tf, a, b, work):
//   mode 0 on entry starts a search at x (f evaluated there); the first trial is a, and the
//   search stays between x and b. Returned modes 1 (first trial, backtracking), 2 (expansion)
//   and 3 (refinement) ask for f at the new x. 0 ends the search with x the best point found;
//   -1 ends it because the interval is empty or f at the start is not finite; -2 because no
//   point better than the start was found (x is then the start). A negative mode on entry is
//   left as it is.
//   tx: the search ends when the bracket is shorter than tx·|b - start| (or than work word 7
//   when that holds a positive value below half the interval); tf: it also ends in refinement
//   when the best f improved by less than tf·|f| in the last step.
//   work: words 1 to 6 are the search state, word 7 the optional absolute length.
#include <algorithm>
#include <cmath>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

namespace {

constexpr Real kGold = 0.3819660112501051;  // 2 - golden ratio

struct View {
  Real* w;
  Real& lo() { return w[0]; }     // bracket end nearer the start
  Real& hi() { return w[1]; }     // bracket end towards b
  Real& xb() { return w[2]; }     // best point
  Real& fb() { return w[3]; }     // best value
  Real& xt() { return w[4]; }     // point handed out for evaluation
  Real& x0() { return w[5]; }     // start of the search
};

Real value(Real f) { return std::isfinite(f) ? f : HUGE_VAL; }

// Next golden-section point in the larger part of [lo, hi] around the best point.
Real golden(View& v) {
  const Real l = std::min(v.lo(), v.hi()), h = std::max(v.lo(), v.hi());
  const Real x = v.xb();
  return (h - x > x - l) ? x + kGold * (h - x) : x - kGold * (x - l);
}

}  // namespace

extern "C" void ZMTH_SEARCH(Int* mode, Real* x, const Real* fp, const Real* tx, const Real* tf,
                            const Real* a, const Real* b, Real* work) {
  View v{work};
  const Int m = *mode;
  if (m < 0) return;
  const Real f = value(*fp);

  if (m == 0) {
    const Real x0 = *x;
    if (!std::isfinite(*fp) || !std::isfinite(x0) || !std::isfinite(*b) || *b == x0) {
      *mode = -1;
      return;
    }
    v.lo() = x0;
    v.hi() = *b;
    v.xb() = x0;
    v.fb() = f;
    v.x0() = x0;
    Real t = *a;
    const bool inside = std::isfinite(t) && (t - x0) * (*b - x0) > 0.0 && std::fabs(t - x0) <= std::fabs(*b - x0);
    if (!inside) t = x0 + 0.5 * (*b - x0);
    v.xt() = t;
    *x = t;
    *mode = 1;
    return;
  }

  const Real span = std::fabs(*b - v.x0());
  Real tol = std::max(*tx, 0.0) * span;
  const Real opt = work[6];
  if (opt > 0.0 && opt < 0.5 * span) tol = std::max(tol, opt);
  const Real xt = v.xt();
  const Real x0side = v.lo();

  if (m == 1) {
    if (f < v.fb()) {
      // Better than the start: see whether going further helps, up to b.
      v.xb() = xt;
      v.fb() = f;
      if (v.hi() != *b || xt == *b) {
        // Found by backtracking (the start and the last worse trial bracket it), or at b itself
        // (the minimum lies between the start and b).
        if (std::fabs(v.hi() - v.lo()) <= tol) { *x = xt; *mode = 0; return; }
        const Real t = golden(v);
        v.xt() = t;
        *x = t;
        *mode = 3;
        return;
      }
      const Real next = xt + 2.0 * (xt - x0side);
      const Real t = (next - v.hi()) * (xt - v.hi()) <= 0.0 ? v.hi() : next;
      v.xt() = t;
      *x = t;
      *mode = 2;
      return;
    }
    // Worse: the minimum lies before the trial; halve towards the start.
    v.hi() = xt;
    if (std::fabs(xt - x0side) <= tol) {
      *x = v.xb();
      *mode = v.xb() != v.x0() ? 0 : -2;
      return;
    }
    const Real t = x0side + 0.5 * (xt - x0side);
    v.xt() = t;
    *x = t;
    *mode = 1;
    return;
  }

  const Real fbefore = v.fb();
  if (m == 2) {
    if (f < v.fb()) {
      const Real prev = v.xb();
      v.lo() = prev;
      v.xb() = xt;
      v.fb() = f;
      if (xt == v.hi()) {
        // Still falling at b: refine between the previous point and b.
        if (std::fabs(v.hi() - v.lo()) <= tol) { *x = xt; *mode = 0; return; }
        const Real t = golden(v);
        v.xt() = t;
        *x = t;
        *mode = 3;
        return;
      }
      const Real next = xt + 2.0 * (xt - prev);
      const Real t = (next - v.hi()) * (xt - v.hi()) <= 0.0 ? v.hi() : next;
      v.xt() = t;
      *x = t;
      *mode = 2;
      return;
    }
    v.hi() = xt;  // bracket: lo < best < xt
  } else {
    // Refinement: shrink the bracket around the better of the best point and the trial.
    if (f < v.fb()) {
      if ((xt - v.xb()) * (v.hi() - v.xb()) > 0.0) v.lo() = v.xb(); else v.hi() = v.xb();
      v.xb() = xt;
      v.fb() = f;
    } else {
      if ((xt - v.xb()) * (v.hi() - v.xb()) > 0.0) v.hi() = xt; else v.lo() = xt;
    }
    const Real gain = fbefore - v.fb();
    if (gain > 0.0 && gain < std::max(*tf, 0.0) * std::fabs(v.fb())) {
      *x = v.xb();
      *mode = 0;
      return;
    }
  }
  if (std::fabs(v.hi() - v.lo()) <= tol) {
    *x = v.xb();
    *mode = 0;
    return;
  }
  const Real t = golden(v);
  v.xt() = t;
  *x = t;
  *mode = 3;
}
