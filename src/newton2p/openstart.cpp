// Where an open feed's flash unknowns start (feedsplit.h): the column's own split of the feed,
// brought onto the flash rows of the open system, so that the open system starts at the column
// the block describes. Shared by the two-phase and the three-phase open systems.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/flash/entries.h"
#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "src/newton2p/feedsplit.h"

namespace kdx {
namespace {

// The phases' fugacity coefficients and enthalpies of the feed's flash at its temperature and
// pressure (values only).
struct FlashValues {
  std::vector<Real> xw, yw, pl, pv, scratch;
  Real phiw = 0.0, hl = 0.0, hv = 0.0, hw = 0.0;
  std::vector<Int> opt;
  Word fw{.i = 0}, wonly{.i = 0};
  explicit FlashValues(const OpenFeedStart& s)
      : xw(size_t(s.nc), 0.0), yw(xw), pl(xw), pv(xw), scratch(size_t(s.nc * (s.nc + 2) + 1), 0.0),
        opt(s.opt, s.opt + 6) {
    fw.i = s.fw ? -1 : 0;
    wonly.i = s.wonly ? -1 : 0;
  }
  void evaluate(const OpenFeedStart& s, std::vector<Real>& xl, std::vector<Real>& yl) {
    Real d = 0.0;
    Real* sc = scratch.data();
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL), values = 1;
    PRPLVD(s.nc, s.t, s.p, xl.data(), yl.data(), xw.data(), yw.data(), s.ids, opt.data(), pl.data(), pv.data(), phiw,
           hl, hv, hw, sc, sc, sc, sc, sc, sc, d, d, sc, d, d, sc, d, d, d, d, sc, fw, wonly, level, values, d);
  }
};

// The free water of a liquid part that lumps it with the hydrocarbon liquid (as the column's
// free-water flash splits a feed): the share a of the feed that leaves the hydrocarbon liquid just
// saturated, its water fraction t = phiW / phiL(water) that of a liquid over pure water, so
// a = A (xw - t) / (1 - t) for a lumped liquid of share A and water fraction xw. 0 for a liquid
// that holds all its water.
Real lumped_free_water(const OpenFeedStart& s, FlashValues& fv, const std::vector<Real>& lumped,
                       std::vector<Real> yl, Real A) {
  const size_t w = size_t(s.iw - 1);
  Real a = 0.0;
  std::vector<Real> x(lumped);
  for (int it = 0; it < 30; ++it) {
    fv.evaluate(s, x, yl);
    if (!(fv.pl[w] > 0.0)) return 0.0;
    const Real t = fv.phiw / fv.pl[w];
    if (t >= 1.0) return 0.0;
    const Real next = A * (lumped[w] - t) / (1.0 - t);
    if (next <= 0.0) return 0.0;
    const bool done = std::fabs(next - a) <= 1.0e-14 * A;
    a = next;
    if (done) break;
    Real sum = 0.0;
    for (Int i = 0; i < s.nc; ++i) x[size_t(i)] = A * lumped[size_t(i)] - (size_t(i) == w ? a : 0.0), sum += x[size_t(i)];
    for (Real& e : x) e /= sum;
  }
  return a;
}

// The split at the temperature in hand: the phase the column's flash did not find gets its
// incipient composition at the flash's temperature and pressure (its vapour fraction then says
// how far the feed is from that phase boundary), an overshoot of the sums is settled by a flash
// at the K-values in hand, and the phases' enthalpies are evaluated at the compositions packed.
// With free water the liquid part lumps the free water: the hydrocarbon liquid is packed, with
// the free water's share.
void split_at(OpenFeedStart& s) {
  const Int nc = s.nc;
  const bool water = s.fw && s.iw >= 1 && s.iw <= nc;
  std::vector<Real> xl(s.x.begin(), s.x.begin() + nc), yl(s.y.begin(), s.y.begin() + nc);
  FlashValues fv(s);
  const Real A = 1.0 - s.vf;
  if (water && s.wf <= 0.0 && A > 0.0) s.wf = lumped_free_water(s, fv, xl, yl, A);
  const Real wk = water ? s.wf : 0.0, B = A - wk;
  if (wk > 0.0 && B > 0.0) {
    for (Real& e : xl) e *= A;
    xl[size_t(s.iw - 1)] -= wk;
    for (Real& e : xl) e /= B;
    Int n = nc;
    ZMTH_NORM1(&n, xl.data());
  }
  Real sx = 1.0, sy = 1.0;
  const std::vector<Real>& pl = fv.pl;
  const std::vector<Real>& pv = fv.pv;
  Real last = 0.0;
  // (the incipient phase to round-off: the open system starts on its rows)
  for (int e = 0; e < 60; ++e) {
    fv.evaluate(s, xl, yl);
    Real change = 0.0;
    if (s.vf <= 0.0) {
      Real sum = 0.0;
      for (Int i = 0; i < nc; ++i) yl[size_t(i)] = pl[size_t(i)] * xl[size_t(i)] / std::max(pv[size_t(i)], 1.0e-35), sum += yl[size_t(i)];
      s.vf = std::min(sum - 1.0, 0.0), sy = sum, change = sum - last, last = sum;
    } else if (s.vf >= 1.0) {
      Real sum = 0.0;
      for (Int i = 0; i < nc; ++i) xl[size_t(i)] = pv[size_t(i)] * yl[size_t(i)] / std::max(pl[size_t(i)], 1.0e-35), sum += xl[size_t(i)];
      s.vf = std::max(2.0 - sum, 1.0), sx = sum, change = sum - last, last = sum;
    } else {
      sx = sy = 1.0;
    }
    if (std::fabs(change) <= 1.0e-15) break;
  }
  if ((s.vf <= 0.0 && sy > 1.0) || (s.vf >= 1.0 && sx > 1.0)) {
    const bool liquid = s.vf <= 0.0;
    std::vector<Real> z = liquid ? xl : yl, kv(xl.size(), 0.0);
    for (Int i = 0; i < nc; ++i) kv[size_t(i)] = pl[size_t(i)] / std::max(pv[size_t(i)], 1.0e-20 * pl[size_t(i)]);
    (liquid ? sy : sx) = 1.0;
    Real vf = std::clamp(s.vf, 0.0, 1.0), lf = 1.0 - vf;
    const Real tol = 1.0e-6;
    Int n = nc;
    FLSH_KFLASH(&n, z.data(), kv.data(), &vf, &lf, &tol, xl.data(), yl.data());
    s.vf = vf;
  }
  fv.evaluate(s, xl, yl);
  std::copy(xl.begin(), xl.end(), s.x.begin()), std::copy(yl.begin(), yl.end(), s.y.begin());
  // The liquid part's enthalpy is the lumped liquid's; a feed without free water keeps its
  // distance from saturation (negative) in the free water's place.
  s.hl = wk > 0.0 && B > 0.0 ? (fv.hl * B + fv.hw * wk) / A : fv.hl, s.hv = fv.hv;
  if (water && wk <= 0.0) s.wf = pl[size_t(s.iw - 1)] * xl[size_t(s.iw - 1)] - fv.phiw;
  s.sx = sx, s.sy = sy;
}

// The split at temperature t from the column's split s0, into s, and what its parts' enthalpy
// leaves of the feed's own: the misfit of its energy row.
Real split_misfit(OpenFeedStart& s, const OpenFeedStart& s0, Real t) {
  s = s0;
  s.t = t;
  split_at(s);
  const Real b = std::clamp(s.vf, 0.0, 1.0);
  return s.hf - (1.0 - b) * s.hl - b * s.hv;
}

// The one component a split carries, or 0 when it carries several (or none).
Int single_component(const OpenFeedStart& s) {
  Int c = 0;
  for (Int i = 1; i <= s.nc; ++i) {
    if (!(std::max(s.x[size_t(i - 1)], s.y[size_t(i - 1)]) > 0.0)) continue;
    if (c != 0) return 0;
    c = i;
  }
  return c;
}

// One component at its pressure has both phases only at its saturation temperature, where they
// are alike but for their enthalpies: a flash at that temperature settles on either phase, so the
// column's split of a wet vapour may be all vapour. The feed's enthalpy sets its vapour fraction
// there. The saturation temperature is the one at which the liquid is as fugacious as the
// vapour (secant steps on ln(phiL / phiV)); a feed whose enthalpy lies outside its phases'
// enthalpies there is in one phase and is left to the general start. True when the split is set.
bool saturated_single(OpenFeedStart& s, const OpenFeedStart& s0) {
  const Int c = single_component(s0);
  if (c == 0 || !(s0.t > 0.0)) return false;
  OpenFeedStart u = s0;
  std::fill(u.x.begin(), u.x.end(), 0.0), std::fill(u.y.begin(), u.y.end(), 0.0);
  u.x[size_t(c - 1)] = u.y[size_t(c - 1)] = 1.0;
  FlashValues fv(u);
  std::vector<Real> xl(u.x), yl(u.y);
  const size_t a = size_t(c - 1);
  const auto gap = [&](Real t) {
    u.t = t;
    fv.evaluate(u, xl, yl);
    return fv.pl[a] > 0.0 && fv.pv[a] > 0.0 ? std::log(fv.pl[a] / fv.pv[a]) : NAN;
  };
  Real t0 = s0.t, g0 = gap(t0);
  Real t1 = t0 * (1.0 + 1.0e-4), g1 = gap(t1);
  for (int it = 0; it < 40 && std::isfinite(g0) && std::isfinite(g1) && std::fabs(g1) > 1.0e-13; ++it) {
    if (g1 == g0) return false;
    const Real step = std::clamp(-g1 * (t1 - t0) / (g1 - g0), -0.1 * t1, 0.1 * t1);
    t0 = t1, g0 = g1, t1 += step;
    g1 = gap(t1);
  }
  if (!(std::fabs(g1) <= 1.0e-13)) return false;
  gap(t1);
  // (both roots alike: no liquid beside the vapour at this state)
  const Real hl = fv.hl, hv = fv.hv, dh = hv - hl;
  if (!(dh > 1.0e-6 * std::max(std::fabs(hv), 1.0))) return false;
  const Real b = (s0.hf - hl) / dh;
  if (!(b > 0.0 && b < 1.0)) return false;
  s = u;
  s.t = t1, s.vf = b, s.hl = hl, s.hv = hv, s.sx = s.sy = 1.0;
  // A pure liquid's water is as fugacious as free water: no free water beside it, and its
  // distance from saturation, 0, in the free water's place.
  if (s.fw && s.iw >= 1 && s.iw <= s.nc) s.wf = fv.pl[size_t(s.iw - 1)] * u.x[size_t(s.iw - 1)] - fv.phiw;
  return true;
}

}  // namespace

// The flash starts at the stream's temperature; where the column's own flash of the feed
// differs from the stream's (free water, which the stream's flash may not separate), the parts'
// enthalpy there is not the feed's, and the open system would start off the column it describes.
// The temperature is found by secant steps on that misfit.
void open_feed_start(OpenFeedStart& s) {
  const OpenFeedStart s0 = s;
  if (saturated_single(s, s0)) return;
  const Real tol = 1.0e-14 * std::max(std::fabs(s.hf), 1.0);
  Real t0 = s0.t, r0 = split_misfit(s, s0, t0);
  if (!(t0 > 0.0) || !std::isfinite(r0) || std::fabs(r0) <= tol) return;
  Real best = t0, rbest = r0;
  Real t1 = t0 + (r0 > 0.0 ? 1.0 : -1.0), r1 = split_misfit(s, s0, t1);
  for (int it = 0; it < 30 && std::isfinite(r1); ++it) {
    if (std::fabs(r1) < std::fabs(rbest)) best = t1, rbest = r1;
    if (std::fabs(r1) <= tol || r1 == r0) break;
    const Real step = std::clamp(-r1 * (t1 - t0) / (r1 - r0), -50.0, 50.0);
    if (!(t1 + step > 0.0)) break;
    t0 = t1, r0 = r1, t1 += step;
    if (std::fabs(step) <= 1.0e-13 * t1) break;
    r1 = split_misfit(s, s0, t1);
  }
  // The state is left at the best temperature found (a feed beyond reach keeps its own).
  if (best != t1 || !std::isfinite(r1)) split_misfit(s, s0, best);
}

}  // namespace kdx
