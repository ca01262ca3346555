// AQSTEP: step of the SUM-RATES inside loop. A quasi-Newton method on the inside-loop vector with
// an approximate inverse Jacobian H, updated by a damped Broyden rank-one formula after each
// accepted step; a step whose residual grows is cut back; every step is limited so that the
// variables stay within bounds that widen or narrow as the variables press against them.
//
// In:  the 26 arguments of the driver's call: first-call, update, bounded-mode and matrix-given
//      flags, N, XV, the last step s, R, RP, H (N x N, by columns), the previous RMS, the cut-back
//      flag and count, the inside count and the count at which a finished cut-back ends the call,
//      NSTG, the stage bounds BLO and BHI, FTOT, the distillate vapour fraction, NS, RMIN, UREF.
// Out: XV, s, RP, H, RMS (argument 10), the cut-back words, BLO and BHI, status (argument 22):
//      0, or minus the position of the variable that blocks the step.
// Kept state: none; everything lives in the arguments.
//
// The Broyden update divides by s's + OMEGA s'HR; with OMEGA held at 0.1 that is zero where
// s'HR = -10 s's and negative beyond, and zero for a zero step: the update is skipped there, the
// matrix kept as it was.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "src/insideout/insideout.h"

namespace kdx {

namespace {

constexpr Real kCut = 0.18;
constexpr Int kMaxCuts = 5;

struct Step {
  Int n;
  RVec xv, s, r, rp, h, work;
  Real& hm(Int i, Int k) const { return h((k - 1) * n + i); }
};

// Step 5: damped Broyden update of H with y = R - RP and the last step s.
void broyden(Step& st) {
  const Int n = st.n;
  RVec hr(&st.work(1), n), v(&st.work(n + 1), n);
  Real a = 0, b = 0;
  for (Int i = 1; i <= n; ++i) {
    Real sum = 0;
    for (Int k = 1; k <= n; ++k) sum += st.hm(i, k) * st.r(k);
    hr(i) = sum;
    a += st.s(i) * st.s(i);
  }
  for (Int i = 1; i <= n; ++i) b += st.s(i) * hr(i);
  const Real omega = b < 0.0 ? std::max(0.1, a / (a - b)) : 1.0;
  const Real den = a + omega * b;
  if (!(a > 0.0) || !(den > 1.0e-12 * a)) return;
  const Real c = omega / den;
  // v = s - H y.
  for (Int i = 1; i <= n; ++i) {
    Real hy = 0;
    for (Int k = 1; k <= n; ++k) hy += st.hm(i, k) * (st.r(k) - st.rp(k));
    v(i) = st.s(i) - hy;
  }
  // H += c v (s'H), row by row of s'H.
  for (Int k = 1; k <= n; ++k) {
    Real sh = 0;
    for (Int i = 1; i <= n; ++i) sh += st.s(i) * st.hm(i, k);
    for (Int i = 1; i <= n; ++i) st.hm(i, k) += c * v(i) * sh;
  }
}

struct Limit {
  Real t = 1.0;
  Int rec[3] = {0, 0, 0};
  void check(Int group, Real x, Real dx, Real lo, Real hi, bool has_lo, Int up_code, Int lo_code) {
    const Real xn = x + dx;
    if (xn > hi && dx > 0.0) take(group, (hi - x) / dx, up_code);
    else if (has_lo && xn < lo && dx < 0.0) take(group, (lo - x) / dx, lo_code);
  }
  void take(Int group, Real frac, Int code) {
    frac = std::max(frac, 0.0);
    if (frac <= t) {
      t = frac;
      rec[group] = code;
    }
  }
};

// Steps 7 and 8.
Int limit_and_move(Step& st, Int nstg, RVec blo, RVec bhi, Real ftot, Real rdv, Int ns, Real rmin, Real uref) {
  const Int n = st.n;
  Limit lim;
  const Real ratio = uref > 0.0 ? ftot / uref : 1.0;
  const Real flo = std::min(0.5 * ratio, rmin), fhi = std::min(1.5 * ratio, 1.0e5);
  for (Int k = 1; k <= n; ++k) {
    if (k <= nstg) {
      const Real lo = blo(k) > 0.0 ? std::log(blo(k)) : -1.0e300, hi = bhi(k) > 0.0 ? std::log(bhi(k)) : 1.0e300;
      lim.check(0, st.xv(k), st.s(k), lo, hi, k > 1, k, -k);
    } else if (k <= nstg + ns) {
      lim.check(1, st.xv(k), st.s(k), 0.0, -std::log(rmin), true, k, n + k);
    } else {
      lim.check(2, st.xv(k), st.s(k), flo, fhi, true, k, n + k);
    }
  }
  for (Int k = 1; k <= n; ++k) {
    st.s(k) *= lim.t;
    st.xv(k) += st.s(k);
  }
  // Bounds of the stage variables adapt to the one that blocked.
  const Int j = lim.rec[0];
  if (j == 1) {
    const Real cap = rdv < DMS_RGLOB.r(dmsw::FLOOR) ? (1.0 / rmin) / ftot : 1.0 / rmin;
    bhi(1) = std::min(1.5 * bhi(1), cap);
  } else if (j > 1) {
    bhi(j) = std::min(1.5 * bhi(j), 1.0 / rmin);
  } else if (j < 0) {
    blo(-j) = std::max(0.6667 * blo(-j), rmin);
  }
  if (lim.t >= 1.0e-5) return 0;
  Int code = std::abs(lim.rec[0]);
  if (lim.rec[1] != 0) code = lim.rec[1];
  if (lim.rec[2] != 0) code = lim.rec[2];
  return -code;
}

}  // namespace

void AQSTEP(const Int& first, const Int& update, const Int& bounded, const Int& n, RVec xv, RVec s, RVec r, RVec rp,
            RVec h, Real& rms, RVec work, const Int& given, Real& prev, Int& cutting, Int& cuts, const Int& iter,
            const Int& end_iter, const Int& nstg, RVec blo, RVec bhi, const Real& ftot, Int& status, const Real& rdv,
            const Int& ns, const Real& rmin, const Real& uref) {
  Step st{n, xv, s, r, rp, h, work};
  // Step 1.
  status = 0;
  Real sum = 0;
  for (Int k = 1; k <= n; ++k) sum += r(k) * r(k);
  rms = n > 0 ? std::sqrt(sum / static_cast<Real>(n)) : 0.0;
  auto finish = [&]() {
    if (!on(cutting)) prev = rms;
  };
  bool fresh_step = false;
  if (on(first)) {
    // Step 2.
    if (!on(given)) {
      for (Int i = 1; i <= n; ++i)
        for (Int k = 1; k <= n; ++k) st.hm(i, k) = i == k ? -1.0 : 0.0;
      for (Int k = 1; k <= n; ++k) {
        rp(k) = r(k);
        s(k) = r(k);
        xv(k) += r(k);
      }
      finish();
      return;
    }
    fresh_step = true;
  } else if (on(cutting)) {
    // Step 3.
    if (rms > prev && cuts < kMaxCuts) {
      ++cuts;
      for (Int k = 1; k <= n; ++k) xv(k) -= kCut * s(k);
      finish();
      return;
    }
    for (Int k = 1; k <= n; ++k) s(k) *= 1.0 - kCut * static_cast<Real>(cuts);
    cutting = 0;
    cuts = 0;
    if (iter == end_iter) {
      finish();
      return;
    }
  } else if (on(given) && rms >= prev && iter != 1 && rms >= 0.001) {
    // Step 4.
    cutting = -1;
    ++cuts;
    for (Int k = 1; k <= n; ++k) xv(k) -= kCut * s(k);
    finish();
    return;
  }
  // Step 5.
  if (!fresh_step && on(update)) broyden(st);
  // Step 6.
  for (Int i = 1; i <= n; ++i) {
    Real hr = 0;
    for (Int k = 1; k <= n; ++k) hr += st.hm(i, k) * r(k);
    work(i) = -hr;
  }
  for (Int k = 1; k <= n; ++k) {
    s(k) = work(k);
    rp(k) = r(k);
  }
  // Steps 7 and 8.
  if (on(bounded)) {
    status = limit_and_move(st, nstg, blo, bhi, ftot, rdv, ns, rmin, uref);
  } else {
    for (Int k = 1; k <= n; ++k) xv(k) += s(k);
  }
  finish();
}

}  // namespace kdx
