// TPSR_HPTRAN: the hydraulic properties of one stage of an open column, from the stage's liquid
// and the vapour that rises to it, evaluated by the property system as the stage hydraulics of
// the rating evaluate them (the liquid at the stage's temperature and pressure, the vapour at its
// own), with the loads given. The derivative groups serve the Jacobian of the hydraulic rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/tpsr.h"

namespace {

using kdx::Int;
using kdx::Real;
namespace eo = kdx::tpsr::eo;

constexpr Real kSigmaFloor = 1e-6;  // as the stage hydraulics floor a surface tension
constexpr int kOptionWords = 6;     // a stage's property-option record

// The property calls of one phase: its component list reduced to the components present.
struct Phase {
  Int nc;
  const Int* idx;
  const Int* opt;
  Int level;
  std::vector<Int> id;
  std::vector<Real> z;
  Int reduce(const Real* f) {
    Real sum = 0.0;
    for (Int i = 0; i < nc; ++i) sum += std::max(f[i], 0.0);
    id.clear(), z.clear();
    if (!(sum > 0.0)) return 0;
    for (Int i = 0; i < nc; ++i)
      if (f[i] > 0.0) id.push_back(idx[i]), z.push_back(f[i] / sum);
    return static_cast<Int>(id.size());
  }
};

struct Liquid {
  Real mw = 0.0, vol = 0.0, visc = 0.0, sigma = kSigmaFloor;
};
struct Vapour {
  Real mw = 0.0, vol = 0.0, visc = 0.0, h = 0.0;
};

Liquid liquid(Phase& ph, Real t, Real p, const Real* f) {
  Liquid r;
  Int n = ph.reduce(f), one = 1, st = 0;
  if (n == 0) return r;
  Real dv = 0.0;
  r.mw = PPUTL_AVEMW(&n, ph.id.data(), ph.z.data());
  PPMON_VOLL(&t, &p, ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &one, &r.vol, &dv, &st);
  PPMON_VISCL(&t, &p, ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &r.visc, &st);
  PPMON_SRFTNY(&t, &p, ph.z.data(), ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &r.sigma, &st);
  r.sigma = std::max(r.sigma, kSigmaFloor);
  return r;
}

Vapour vapour(Phase& ph, Real t, Real p, const Real* f) {
  Vapour r;
  Int n = ph.reduce(f), one = 1, zero = 0, st = 0;
  if (n == 0) return r;
  Real dv = 0.0, dh = 0.0;
  r.mw = PPUTL_AVEMW(&n, ph.id.data(), ph.z.data());
  PPMON_VOLV(&t, &p, ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &one, &r.vol, &dv, &st);
  PPMON_VISCV(&t, &p, ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &r.visc, &st);
  PPMON_ENTHV(&t, &p, ph.z.data(), &n, ph.id.data(), ph.opt, &ph.level, &zero, &one, &r.h, &dh, &st);
  return r;
}

// The intensive values a derivative group follows, by group.
Real liquid_value(const Liquid& l, int g) { return g == 0 ? l.mw : g == 1 ? l.vol : g == 2 ? l.visc : l.sigma; }
Real vapour_value(const Vapour& v, int g) {
  return g == 4 ? v.mw : g == 5 ? v.vol : g == 6 ? v.visc : g == 7 ? v.h : (v.vol > 0.0 ? v.mw / v.vol : 0.0);
}

// Central differences of one phase's group values over its component flows, temperature and
// pressure; a flow at 0 is stepped forward only, so that no component turns negative.
template <class Eval, class Value>
void slopes(Int nc, std::vector<Real> f, Real t, Real p, int g0, int g1, Eval&& eval, Value&& value, Real* d) {
  Real total = 0.0;
  for (Real q : f) total += std::max(q, 0.0);
  const Int w = nc + 2;
  auto put = [&](Int k, const auto& a, const auto& b, Real h) {
    for (int g = g0; g < g1; ++g) d[g * w + k] = (value(a, g) - value(b, g)) / h;
  };
  for (Int i = 0; i < nc; ++i) {
    const Real base = f[size_t(i)], h = std::max(1e-6 * std::fabs(base), 1e-9 * std::max(total, 1e-12));
    const bool central = base - h > 0.0;
    f[size_t(i)] = base + h;
    const auto a = eval(f.data(), t, p);
    f[size_t(i)] = central ? base - h : base;
    const auto b = eval(f.data(), t, p);
    f[size_t(i)] = base;
    put(i, a, b, central ? 2.0 * h : h);
  }
  const Real ht = std::max(1e-6 * t, 1e-4), hp = std::max(1e-6 * p, 0.01);
  put(nc, eval(f.data(), t + ht, p), eval(f.data(), t - ht, p), 2.0 * ht);
  put(nc + 1, eval(f.data(), t, p + hp), eval(f.data(), t, p - hp), 2.0 * hp);
}

}  // namespace

extern "C" void TPSR_HPTRAN(const Int* nc, const Int* idx, const Int* optl, const Int* optv, const Int* level,
                            const Int* /*hopt*/, const Int* fwflag, const Int* iwater, const Real* t, const Real* p,
                            const Real* lflows, const Real* load, const Real* wflow, const Real* tv, const Real* pv,
                            const Real* vflows, const Real* vtotal, Real* o, Real* d, const Int* code) {
  const Int n = *nc;
  const Int lev = level ? *level : 0;
  Phase pl{n, idx, optl, lev, {}, {}}, pvap{n, idx, optv, lev, {}, {}};
  std::fill(o, o + eo::kHpValues, 0.0);
  auto at = [&](int k) -> Real& { return o[k - 1]; };
  const Liquid l = liquid(pl, *t, *p, lflows);
  const Real lh = *load;
  // The free water beside the stage's liquid: pure water at the stage's state under the record's
  // free-water method (its word 5), as the rating takes it; its volume mixed ideally with the
  // liquid's and the transport properties by molar share.
  const Real wf = (fwflag && (*fwflag & 1) != 0 && wflow && iwater && *iwater >= 1 && *iwater <= n)
                      ? std::max(*wflow, 0.0)
                      : 0.0;
  Int wopt[kOptionWords] = {};
  if (optl != nullptr) std::copy(optl, optl + kOptionWords, wopt);
  if (wopt[4] != 0) wopt[0] = wopt[4];
  Phase pw{n, idx, optl != nullptr ? wopt : nullptr, lev, {}, {}};
  std::vector<Real> e(size_t(n), 0.0);
  Liquid w;
  if (wf > 0.0) {
    e[size_t(*iwater - 1)] = 1.0;
    w = liquid(pw, *t, *p, e.data());
  }
  const Real lt = lh + wf, sw = lt > 0.0 ? wf / lt : 0.0, sl = 1.0 - sw;
  at(1) = l.mw, at(2) = l.vol, at(3) = l.visc, at(4) = l.vol > 0.0 ? l.mw / l.vol : 0.0, at(5) = l.mw * lh;
  at(6) = l.sigma;
  at(7) = w.mw, at(8) = w.vol, at(9) = w.visc, at(10) = w.vol > 0.0 ? w.mw / w.vol : 0.0, at(11) = w.mw * wf;
  at(12) = wf > 0.0 ? w.sigma : 0.0;
  at(13) = sl * l.mw + sw * w.mw;
  at(14) = sl * l.vol + sw * w.vol;
  at(15) = at(14) > 0.0 ? at(13) / at(14) : 0.0;
  at(16) = sl * l.visc + sw * w.visc;
  at(17) = at(13) * lt;
  at(18) = at(14) * lt;
  at(19) = sl * l.sigma + sw * (wf > 0.0 ? w.sigma : 0.0);
  const Vapour v = vapour(pvap, *tv, *pv, vflows);
  const Real vt = *vtotal;
  at(20) = v.mw, at(21) = v.vol, at(22) = v.vol > 0.0 ? v.mw / v.vol : 0.0, at(23) = v.visc, at(24) = v.h;
  at(25) = v.mw * vt, at(26) = v.vol * vt;
  if (code == nullptr || *code != 3 || d == nullptr) return;
  std::fill(d, d + eo::kHpGroups * (n + 2), 0.0);
  slopes(n, std::vector<Real>(lflows, lflows + n), *t, *p, 0, 4,
         [&](const Real* f, Real ta, Real pa) { return liquid(pl, ta, pa, f); }, liquid_value, d);
  slopes(n, std::vector<Real>(vflows, vflows + n), *tv, *pv, 4, 9,
         [&](const Real* f, Real ta, Real pa) { return vapour(pvap, ta, pa, f); }, vapour_value, d);
  if (!(wf > 0.0)) return;
  // With free water the liquid groups are the whole liquid's at the loads given: the stage
  // liquid's composition moves its share, the temperature and pressure both liquids.
  const Real ht = std::max(1e-6 * *t, 1e-4), hp = std::max(1e-6 * *p, 0.01);
  const Liquid wt[2] = {liquid(pw, *t + ht, *p, e.data()), liquid(pw, *t - ht, *p, e.data())};
  const Liquid wp[2] = {liquid(pw, *t, *p + hp, e.data()), liquid(pw, *t, *p - hp, e.data())};
  const Int g = n + 2;
  for (int k = 0; k < 4; ++k) {
    Real* dk = d + k * g;
    for (Int i = 0; i < n; ++i) dk[i] *= sl;
    dk[n] = sl * dk[n] + sw * (liquid_value(wt[0], k) - liquid_value(wt[1], k)) / (2.0 * ht);
    dk[n + 1] = sl * dk[n + 1] + sw * (liquid_value(wp[0], k) - liquid_value(wp[1], k)) / (2.0 * hp);
  }
}
