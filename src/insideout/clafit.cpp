// CLAFIT and its sub-solvers: the local pseudo-binary liquid model of one component on one stage,
// fitted to rigorous activity coefficients (g = max(gamma, 1/gamma)) at one or two compositions.
//   Wilson pair:  ln g(x) = -ln(x + d L12) + d (L12/(x + d L12) - L21/(d + x L21)),  d = 1 - x
//   Margules:     ln g(x) = A d^2, stored as CGAM = A, DGAM = 0
// CLAFIT(mode, x1, g1, a1, x2, g2, a2, CGAM, DGAM, code): mode 2 two points, 3 a one-point update
// of the stored model in its own form, any other a one-point fit. code: -1 pure component, 0
// fitted, 1 g1 replaced by the model's value, 2 Margules accepted from the first point.
// CLAMRG accepts the Margules form, CLAWL1 fits a pair from one point and an assumed ln g2inf,
// CLAWL2 from two points, CLAWL3 from both infinite-dilution values.
// Status: the codes and flags above. Kept state: none between calls (the intermediates travel
// as arguments).
#include <algorithm>
#include <cmath>

#include "src/insideout/outerloop.h"

namespace kdx {

namespace {

constexpr Real kTiny = 1e-10;
// The largest one-parameter Margules coefficient of a liquid that does not split.
constexpr Real kClafitMargulesOnePhase = 2.0;

Real model_value(Real x, Real c, Real dg) {
  const Real d = 1.0 - x;
  if (dg == 0.0) return std::exp(c * d * d);
  const Real m = x + d * c, t = d + x * dg;
  return std::exp(-std::log(m) + d * (c / m - dg / t));
}

void default_pair(Real x1, Real& g1, Real& c, Real& dg) {
  CLAWL3(4.0, 2.0, c, dg);
  g1 = model_value(x1, c, dg);
}

// The ln g2inf a one-point fit assumes: the stored pair's, or 1.5 without one.
Real assumed_second(Real c, Real dg) { return dg > 0 ? 1.0 - c - std::log(dg) : 1.5; }

Int one_point(Real x1, Real& g1, Real& a1, Real& c, Real& dg) {
  a1 = g1 * x1;
  const Real d1 = 1.0 - x1;
  if (std::fabs(d1) < kTiny) {
    c = dg = 0.0;
    g1 = 1.0;
    return -1;
  }
  if (a1 >= 1.0) {
    default_pair(x1, g1, c, dg);
    return 1;
  }
  Int acc = 0;
  CLAMRG(x1, d1, std::log(g1), c, dg, acc);
  return acc ? 2 : 0;
}

Int two_point(Real x1, Real& g1, Real& a1, Real x2, Real g2, Real& a2, Real& c, Real& dg) {
  a1 = g1 * x1;
  const Real d1 = 1.0 - x1, d2 = 1.0 - x2;
  if (a1 >= 1.0 && d1 >= kTiny) {
    default_pair(x1, g1, c, dg);
    return 1;
  }
  a2 = g2 * x2;
  if (a2 >= 1.0) {
    default_pair(x1, g1, c, dg);
    return 1;
  }
  // The second point's activity stays on the side of the line from the first point.
  if (!(x2 < 0.01 || std::fabs(d1) < kTiny)) {
    const Real r = (1.0 - a1) / (g1 - a1);
    const Real ap = a1 + std::min(0.1, r) * (x2 - x1) * g1;
    if (x2 > x1) g2 = std::max(g2, ap / x2);
    if (x1 > x2) g2 = std::min(g2, ap / x2);
  }
  Real u1 = 0, u2 = 0;
  Int failed = 0;
  if (d1 < 0.01) {
    Int acc = 0;
    CLAMRG(x2, d2, std::log(g2), c, dg, acc);
    if (acc) {
      g1 = std::exp(c * d1 * d1);
      return 1;
    }
    const Real cc = assumed_second(c, dg);
    CLAWL1(x2, d2, std::log(g2), c, dg, u1, cc, u2, failed);
    g1 = model_value(x1, c, dg);
    return 1;
  }
  Real q1 = 0, cc = 0, r = 0;
  Int flagged = 0;
  CLAWL2(x1, x2, d1, d2, std::log(g1), std::log(g2), c, dg, q1, cc, r, flagged);
  if (!flagged) return 0;
  CLAWL1(x1, d1, std::log(g1), c, dg, u1, cc, u2, failed);
  if (!failed) return 0;
  g1 = model_value(x1, c, dg);
  return 1;
}

// Between full fits the update keeps the form of the stored model: a Margules coefficient moves
// as one while the liquid it describes stays one phase, a Wilson pair keeps its ln g2inf. Choosing
// the form afresh from the one point would swap the model, and its composition slope with it (by
// a quarter or more), whenever the coefficient crosses the Margules acceptance threshold; a
// component sitting there (ethane above its critical temperature in an oil, A 1.45 to 1.51) then
// changes form every outside iteration, and the outside loop does not settle.
Int update(Real x1, Real& g1, Real& a1, Real& c, Real& dg) {
  a1 = g1 * x1;
  const Real d1 = 1.0 - x1;
  if (a1 >= 1.0) {
    default_pair(x1, g1, c, dg);
    return 1;
  }
  if (d1 < 0.01) {
    g1 = model_value(x1, c, dg);
    return 1;
  }
  const Real margules = std::log(g1) / (d1 * d1);
  if (dg == 0.0 && margules <= kClafitMargulesOnePhase) {
    c = margules;
    return 0;
  }
  Int acc = 0;
  if (!(dg > 0.0)) CLAMRG(x1, d1, std::log(g1), c, dg, acc);
  if (acc) return 0;
  const Real cc = assumed_second(c, dg);
  Real u1 = 0, u2 = 0;
  Int failed = 0;
  CLAWL1(x1, d1, std::log(g1), c, dg, u1, cc, u2, failed);
  if (!failed) return 0;
  g1 = model_value(x1, c, dg);
  return 1;
}

}  // namespace

void CLAFIT(const Int& mode, const Real& x1, Real& g1, Real& a1, const Real& x2, const Real& g2, Real& a2, Real& cgam,
            Real& dgam, Int& code) {
  if (mode == 2) code = two_point(x1, g1, a1, x2, g2, a2, cgam, dgam);
  else if (mode == 3) code = update(x1, g1, a1, cgam, dgam);
  else code = one_point(x1, g1, a1, cgam, dgam);
}

void CLAMRG(const Real& x, const Real& d, const Real& lng, Real& cgam, Real& dgam, Int& accepted) {
  const Real a = lng / (d * d);
  bool acc = false;
  if (a < 1.5) acc = true;
  else if (dgam < 0) acc = false;
  else if (a <= kClafitMargulesOnePhase)
    acc = x < 0.1 || x > 0.9;
  else {
    const Real b = 0.5 * std::sqrt(1.0 - 2.0 / a);
    acc = x < 0.1 - b || x > 0.9 + b;
  }
  accepted = acc ? -1 : 0;
  if (acc) {
    cgam = a;
    dgam = 0.0;
  }
}

void CLAWL3(const Real& a, const Real& b, Real& l12, Real& l21) {
  // ln g2inf is held at 0 or above: there the residual rises monotonically in u and Newton's
  // method converges; below 0 it need not, so a bounded count ends the search as well.
  const Real p = 1.0 - a, q = 1.0 - std::max(b, 0.0);
  Real u = std::log(0.1);
  for (int it = 0; it < 200; ++it) {
    l12 = std::exp(u);
    const Real e = std::exp(q - l12);
    const Real g = e - p + u;
    if (std::fabs(g) < 1e-10) break;
    const Real dg = 1.0 - l12 * e;
    Real s = dg > 1e-14 ? -g / dg : -g;
    s = std::min(s, -0.8 * u);
    u += s;
  }
  l12 = std::exp(u);
  l21 = std::exp(q - l12);
}

void CLAWL1(const Real& x, const Real& d, const Real& lng, Real& l12, Real& l21, Real& q1, const Real& c, Real& q2,
            Int& failed) {
  // Start from the pair with ln g1inf = min(4, (4/c)^2) (4 whenever |c| <= 2, c = 0 included).
  const Real a = std::fabs(c) <= 2.0 ? 4.0 : std::min(4.0, (4.0 / c) * (4.0 / c));
  CLAWL3(a, c, l12, l21);
  const Real l0 = l12;
  l21 = std::exp(1.0 - c - l12);
  failed = 1;
  for (int k = 1; k <= 20; ++k) {
    const Real m = x + d * l12, t = d + x * l21;
    const Real f = -std::log(m) - lng + d * (l12 / m - l21 / t);
    if (std::fabs(f) < 1e-10) {
      failed = 0;
      break;
    }
    if (k == 20) break;
    const Real df = d * d * (l21 / (t * t) - l12 / (m * m));
    if (!(df != 0.0) || !std::isfinite(df)) break;
    Real s = -f / df;
    if ((l12 <= l0 && s < 0) || (l12 >= 0.9 && s > 0)) break;
    s = std::max(s, -0.9 * l12);
    s = std::clamp(s, -0.25, 0.25);
    l12 = std::max(std::min(l12 + s, 0.9), l0);
    l21 = std::exp(1.0 - c - l12);
  }
  q1 = 1.0 - l21 - std::log(l12);
  q2 = 1.0 - l12 - std::log(l21);
}

void CLAWL2(const Real& x1, const Real& x2, const Real& d1, const Real& d2, const Real& lng1, const Real& lng2,
            Real& l12, Real& l21, Real& q1min, Real& c, Real& rmin, Int& flagged) {
  if (!(l21 > 0)) l12 = 0.5;
  Real l21n = l21;
  for (int k = 1; k <= 20; ++k) {
    const Real m1 = x1 + d1 * l12;
    const Real p = d1 * l12 / m1 - lng1 - std::log(m1);
    const Real den = d1 - x1 * p;
    if (!(std::fabs(den) > 1e-300)) break;   // the first point fixes no L21 here
    l21n = d1 * p / den;
    const Real m2 = x2 + d2 * l12, t2 = d2 + x2 * l21n, t1 = d1 + x1 * l21n;
    const Real f = -std::log(m2) - lng2 + d2 * (l12 / m2 - l21n / t2);
    if (std::fabs(f) < 1e-10 || k == 20) break;
    const Real ratio = m2 * t1 / (m1 * t2);
    const Real df = l12 * (d2 / m2) * (d2 / m2) * (ratio * ratio - 1.0);
    if (!(df != 0.0) || !std::isfinite(df)) break;
    Real s = -f / df;
    if ((l12 <= 0.001 && s < 0) || (l12 >= 0.9 && s > 0)) break;
    s = std::max(s, -0.9 * l12);
    s = std::clamp(s, -0.25, 0.25);
    l12 = std::max(std::min(l12 + s, 0.9), 0.001);
  }
  l21 = std::isfinite(l21n) ? l21n : 0.0;
  const Real q1 = 1.0 - l21 - std::log(l12);
  if (!(q1 > 0)) {
    // No positive infinite-dilution value: leave it to the one-point fit with the usual guess.
    q1min = std::min(q1, 4.0);
    rmin = 4.0;
    c = 1.5;
    flagged = 1;
    return;
  }
  Real q2 = 0, r = 0;
  if (l21 > 0) {
    q2 = 1.0 - l12 - std::log(l21);
    r = std::sqrt(q1) * q2;
  } else {
    q2 = 4.0 / std::sqrt(q1);
    r = 4.0;
  }
  rmin = std::min(r, 4.0);
  q1min = std::min(q1, 4.0);
  flagged = (rmin == 4.0 || q1min == 4.0) ? 1 : 0;
  c = flagged ? rmin / std::sqrt(q1min) : q2;
}

}  // namespace kdx
