// RDVFRC: the feed's vapour and free-water fractions for the equation-oriented feed rows. A
// fraction is pinned only when both the current value and its Newton estimate lie beyond the same
// bound; a free one is handed back unchanged, so the Newton system keeps solving for it.
// In: the feed's fractions z, the phases' fugacity coefficients, pure free water's. Out: the
// fractions to use and their flags. No status, no message, no kept state.
//
// The vapour fraction's upper bound (1 - zw) / (1 - Kfw) has no value when the vapour in
// equilibrium with free water is all water (Kfw = 1): the bound is then 1.
#include <algorithm>
#include <cmath>

#include "src/newton2p/feedsplit.h"

namespace kdx {
namespace {

struct Water {
  bool on = false;
  Real kfw = 0.0;  // vapour water fraction over free water
  Real t = 0.0;    // water fraction of the hydrocarbon liquid over free water
  Real h = 1.0;    // upper bound of the vapour fraction
};

Water free_water(const Word& fw, Int w, const Real* z, const Real* phil, const Real* phiv, Real phiw) {
  Water s;
  s.on = (fw.i & 1) != 0;
  if (!s.on) return s;
  const Real pv = phiv[w - 1], pl = phil[w - 1];
  s.kfw = std::fabs(phiw / pv);
  s.t = std::fabs(pv * s.kfw / pl);
  if (z[w - 1] >= s.kfw && s.kfw != 1.0) s.h = (1.0 - z[w - 1]) / (1.0 - s.kfw);
  return s;
}

// The water balance zw = m + Vc Kfw + (1 - Vc - m) t solved for the free water m.
Real free_water_amount(const Water& s, Real zw, Real vc) {
  if (s.t >= 1.0) return 0.0;
  const Real m = (zw + vc * (s.t - s.kfw) - s.t) / (1.0 - s.t);
  return m > 0.0 ? m : 0.0;
}

// One component only: the bound tests of the current values.
void bounds_only(const Water& s, Real v, Real wf, Real& vout, Real& wout, Real& vflag, Real& wflag) {
  wout = 0.0, wflag = 0.0;
  if (s.on && !(wf < 0.0)) wout = wf, wflag = 1.0;
  if (v < 0.0)
    vout = 0.0, vflag = 0.0;
  else if (v > s.h)
    vout = s.h, vflag = 0.0;
  else
    vout = v, vflag = 1.0;
}

}  // namespace

Real RDVFRC(const Int& n, const Word& fw, const Int& w, Real* z, const Real* phil, const Real* phiv, const Real& phiw,
            const Real& v, const Real& wf, Real& vout, Real& wout, Real& lout, Real& vflag, Real& wflag) {
  const Water s = free_water(fw, w, z, phil, phiv, phiw);
  if (n <= 1) {
    bounds_only(s, v, wf, vout, wout, vflag, wflag);
    lout = 1.0 - wout - vout;
    return lout;
  }
  // 1.-3. Working vapour fraction, free-water estimate, the water that stays out of the sums.
  const Real vw = v < -1.0e-8 ? -1.0e-8 : v > s.h + 1.0e-8 ? s.h + 1.0e-8 : v + 1.0e-15;
  const Real vc = std::clamp(vw, 0.0, s.h);
  const Real m = s.on ? free_water_amount(s, z[w - 1], vc) : 0.0;
  const Real zw = s.on ? z[w - 1] : 0.0;
  if (s.on) z[w - 1] -= m;
  // 4.-5. The Rachford-Rice sum, its derivative and the Newton estimate.
  Real f = 0.0, fp = 0.0;
  for (Int i = 0; i < n; ++i) {
    if (phiv[i] == 0.0) continue;
    const Real o = 1.0 - phil[i] / phiv[i], d = 1.0 - m - vw * o, r = d == 0.0 ? 0.0 : 1.0 / d;
    const Real u = z[i] * o * r;
    f += u, fp += o * r * u;
  }
  if (s.on) z[w - 1] = zw;
  const Real vn = fp == 0.0 ? vw : vw - f / fp;
  // 6. The vapour fraction.
  if (vn < 0.0 && vw < 0.0)
    vout = 0.0, vflag = 0.0;
  else if (vn > s.h && vw > s.h)
    vout = s.h, vflag = 0.0;
  else
    vout = v, vflag = 1.0;
  // 7. The free water.
  wout = 0.0, wflag = 0.0;
  if (s.on) {
    const Real mn = s.t >= 1.0 ? -1.0
                    : vn < 0.0 ? (zw - s.t) / (1.0 - s.t)
                               : (zw + std::min(s.h, vn) * (s.t - s.kfw) - s.t) / (1.0 - s.t);
    if (!(mn <= 0.0 && wf <= 0.0)) wout = wf, wflag = 1.0;
  }
  lout = 1.0 - wout - vout;
  return lout;
}

}  // namespace kdx
