// RD3KPR: rigorous properties of one item of the three-phase Newton column and the fit of the
// local models its rows use between two refits (models.h).
// In:     Kpr (the item's state, the requests and the weights or slopes kept from the last fit);
//         PPUTL_PPGLOB 3 (gas constant); UU_KDXRC1 6, 10 through the property routines.
// Out:    K-values, fugacity coefficients, ln gamma and their slopes; the three base-K models
//         with weights and relative volatilities; enthalpy-departure models of vapour and
//         liquids; vapour-volume model and liquid volumes on request.
// Status: Kpr::status: 0, or the first failing property call's status (a user liquid-liquid K
//         routine that is not linked or gives no K-values: RD3KVL's).
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "src/newton3p/kvalues.h"
#include "src/newton3p/models.h"

namespace kdx::rd3 {
namespace {

constexpr Real kLnCap = 80.0;

// The rigorous K-values, coefficients and their slopes, through the rows' own K-value routine.
void k_values(Kpr& a, KvlArrays& arr, std::vector<Real>& fl1, std::vector<Real>& fl2, std::vector<Real>& fv) {
  const Int n = a.n;
  Kvl k;
  k.item = a.item, k.n = n, k.lrig = true, k.t = a.tl, k.tref = a.tref, k.p = a.p;
  for (Int i = 1; i <= n; ++i)
    fl1[size_t(i - 1)] = a.x1(i), fl2[size_t(i - 1)] = a.x2(i), fv[size_t(i - 1)] = a.y(i);
  k.x1 = a.x1, k.x2 = a.x2, k.y = a.y;
  k.fl1 = RVec(fl1.data(), n), k.fl2 = RVec(fl2.data(), n), k.fv = RVec(fv.data(), n);
  k.sl1 = k.sl2 = k.sv = k.flowl1 = k.flowl2 = k.flowv = 1.0;
  k.idx = a.idx, k.kop = a.kop;
  k.lk1 = a.want1 && a.l1 && a.v;
  k.lk2 = a.want2 && a.l2 && a.v;
  k.lk3 = a.wantl && a.l1 && a.l2;
  k.lgam1 = a.act1 && a.l1, k.lgam2 = a.act2 && a.l2;
  k.kllopt = a.kllcode;
  if (a.kllcode >= 1) k.kllcof = a.kllcof;
  for (int q = 0; q < 4; ++q) k.kllus[q] = a.kllus[q];
  k.lprl1 = a.l1, k.lprl2 = a.l2, k.lprv = a.v;
  k.mode = a.slopes ? 3 : 1;
  k.eps = 1.0e-6;
  k.kform = 1;
  Kvl b = arr.bind(k);
  RD3KVL(b);
  if (b.status != 0 && a.status == 0) a.status = b.status, a.fault = b.fault;
  const auto copy = [n](const RVec& from, const RVec& to) {
    for (Int i = 1; i <= std::min(n, to.size()); ++i) to(i) = from(i);
  };
  if (k.lk1) copy(b.xk1, a.k1), copy(b.dk1t, a.dk1);
  if (k.lk2) copy(b.xk2, a.k2), copy(b.dk2t, a.dk2);
  if (k.lk3) copy(b.xk3, a.kll), copy(b.dk3t, a.dkll);
  if (a.l1) copy(b.phi1, a.phi1);
  if (a.l2) copy(b.phi2, a.phi2);
  if (a.v) copy(b.phiv, a.phiv);
  for (Int i = 1; i <= n; ++i) {
    if (k.lgam1 && i <= a.lng1.size()) a.lng1(i) = std::log(std::max(b.gam1(i), 1.0e-300));
    if (k.lgam2 && i <= a.lng2.size()) a.lng2(i) = std::log(std::max(b.gam2(i), 1.0e-300));
  }
}

// Steps 8 to 11 for one pair: weights, base K, slope, constant, relative volatilities.
struct Pair {
  RVec K, dK, w, alpha;
  Real *kb, *a, *b;
  const RVec* comp;  // the composition weighting this pair (weight options 0 and 1)
  bool ll;           // the liquid-liquid pair: no K window, no slope limits
};

// The liquid-liquid slope that moves the local split with temperature as the rigorous K-values
// do: the split's equation sum z (K - 1) / (1 + b (K - 1)) changes with T by the sum of
// x1 x2 / z times d ln K / dT, and one slope for every K gets that change right with those
// weights. Weighted by the liquid's composition, the slope was the solute's (butanol in water,
// its K steep in T) and a return cooled into its two-liquid region split some three times too
// fast as it warmed, the heat it took out of the return above the liquid's heat capacity: the
// local column had no two-liquid return at all. Only a pumparound's return (Kpr::split), whose
// temperature its energy balance alone sets, takes them; the decanters keep the composition
// weights (a decanter's split weighted so, the toluene-water stripper under 3P-NEWTON ran out of
// iterations). Without a split (one liquid at the state) the composition weights stand.
Real split_slope(const Kpr& a, const Pair& p, Real slope) {
  if (!a.split) return slope;
  const std::vector<Real> w = split_weights(a.x1, a.x2, *p.comp, p.K);
  if (w.empty()) return slope;
  Real s = 0.0;
  for (Int i = 1; i <= Int(w.size()); ++i)
    if (w[size_t(i - 1)] > 0.0) s += w[size_t(i - 1)] * p.dK(i) / p.K(i);
  return s;
}

void fit_pair(const Kpr& a, const Pair& p) {
  const Int n = a.n;
  if (a.reweight) {
    const Int off = DMS_IPOFF1.i(416);
    Real sum = 0.0;
    for (Int i = 1; i <= n; ++i) {
      const Real k = p.K(i);
      Real w = 0.0;
      // A component far above its own temperature limit carries no weight.
      const bool hot = off > 0 && a.tl > 5.0 * DMS_PLEX[off + a.idx(i) - 1].r;
      if (p.ll) {
        w = hot ? 0.0 : (*p.comp)(i);
      } else if (!(hot || k < 1.0e-8 || k > 1.0e8)) {
        w = a.wopt == 0 ? a.y(i) : a.wopt == 1 ? (*p.comp)(i) : a.y(i) / (k + 1.0);
      }
      p.w(i) = w;
      sum += w;
    }
    if (p.comp == &a.x2 && a.fw)
      for (Int i = 1; i <= n; ++i) p.w(i) = i == a.water ? 1.0 : 0.0, sum = 1.0;
    sum = std::max(sum, 1.0e-35);
    for (Int i = 1; i <= n; ++i) p.w(i) /= sum;
  }
  const auto counts = [&](Int i) {
    const Real k = p.K(i);
    return p.w(i) > 0.0 && (p.ll ? k > 0.0 : (k >= 1.0e-5 && k <= 1.0e5));
  };
  Real lnkb = 0.0, slope = 0.0;
  for (Int i = 1; i <= n; ++i)
    if (counts(i)) lnkb += p.w(i) * std::log(p.K(i)), slope += p.w(i) * p.dK(i) / p.K(i);
  if (p.ll) slope = split_slope(a, p, slope);
  *p.kb = std::exp(std::min(lnkb, kLnCap));
  if (a.slopes) {
    Real b = -a.tl * a.tl * slope;
    if (!p.ll) b = std::max(std::min(b, a.bmax), -6000.0);
    *p.b = b;
  }
  *p.a = std::log(*p.kb) - *p.b * (1.0 / a.tl - 1.0 / a.tref);
  for (Int i = 1; i <= n && i <= p.alpha.size(); ++i) p.alpha(i) = p.K(i) / *p.kb;
}

// Enthalpy departures per unit of the weighted mean factor, with their slopes; the ideal-gas
// part comes from the rows' own enthalpy routine with every departure model at zero.
void enthalpies(Kpr& a, std::vector<Real>& fl1, std::vector<Real>& fl2, std::vector<Real>& fv) {
  const Int n = a.n;
  const size_t s = size_t(n);
  std::vector<Real> h1n(s), h2n(s), hvn(s), cp(s * (s + 2) + 2), none(1), ss(1, 0.0);
  Ent e;
  e.item = a.item, e.n = n, e.lrig = true, e.t = a.tl, e.tv = a.tv, e.tref = a.tref, e.p = a.p;
  e.lprl1 = a.l1, e.lprl2 = a.l2, e.lprv = a.v;
  e.x1 = a.x1, e.x2 = a.x2, e.y = a.y;
  e.fl1 = RVec(fl1.data(), n), e.fl2 = RVec(fl2.data(), n), e.fv = RVec(fv.data(), n);
  e.sl1 = e.sl2 = e.sv = 1.0;
  e.ss = RVec(ss.data(), 1);
  e.idx = a.idx, e.kop = a.kop;
  e.hl1n = RVec(h1n.data(), n), e.hl2n = RVec(h2n.data(), n), e.hvn = RVec(hvn.data(), n);
  e.wdep = a.mw;
  e.cpwork = RVec(cp.data(), Int(cp.size()));
  e.mode = a.slopes ? 3 : 1;
  e.eps = 1.0e-6;
  e.nstg = a.item;  // the vapour keeps its own temperature tv
  Ent ig = e;
  RD3ENT(e);
  if (e.status != 0 && a.status == 0) a.status = e.status, a.fault = e.fault;
  ig.lrig = false;  // every departure model is zero: the ideal-gas enthalpy and its slope
  RD3ENT(ig);
  const bool slope = a.slopes && a.hslope > 0;
  const auto model = [&](bool on, const RVec& x, Real t, Real h, Real hig, Real dh, Real dhig, Real* va, Real* vb,
                         Real* vh) {
    if (!on) return;
    Real mean = 0.0;
    for (Int i = 1; i <= n; ++i) mean += x(i) * a.mw(i);
    *vh = h;
    if (slope) *vb = (dh - dhig) / mean;
    *va = (h - hig) / mean - *vb * (t - a.tref);
  };
  model(a.v, a.y, a.tv, e.hv, ig.hv, e.dhvt, ig.dhvt, a.hva, a.hvb, a.hv);
  model(a.l1, a.x1, a.tl, e.hl1, ig.hl1, e.dhl1t, ig.dhl1t, a.h1a, a.h1b, a.h1);
  // Free water too: its departure is the water's own (x2 is the water alone). Left unfitted, the
  // local model gave the water the ideal-gas enthalpy, its heat of vaporisation too high, and a
  // stage that free water enters closed its local energy balance on flows 10 % off the rigorous
  // ones; the unit duties take the molar enthalpy (a decanting condenser's water included).
  model(a.l2, a.x2, a.tl, e.hl2, ig.hl2, e.dhl2t, ig.dhl2t, a.h2a, a.h2b, a.h2);
}

// Steps 13 and 14: the vapour-volume model and the liquid volumes.
void volumes(Kpr& a, std::vector<Real>& fl1, std::vector<Real>& fl2, std::vector<Real>& fv) {
  const Int n = a.n;
  const size_t s = size_t(n);
  std::vector<Real> v1n(s), v2n(s), vvn(s), cp(s * (s + 2) + 2);
  Vol v;
  v.item = a.item, v.n = n, v.lrig = true, v.t = a.tl, v.tv = a.tv, v.tref = a.tref, v.p = a.p;
  v.x1 = a.x1, v.x2 = a.x2, v.y = a.y;
  v.fl1 = RVec(fl1.data(), n), v.fl2 = RVec(fl2.data(), n), v.fv = RVec(fv.data(), n);
  v.sl1 = v.sl2 = v.sv = 1.0;
  v.idx = a.idx, v.kop = a.kop;
  v.lvol1 = a.lvol && a.l1, v.lvol2 = a.lvol && a.l2, v.lvolv = a.vvol && a.v;
  v.vl1n = RVec(v1n.data(), n), v.vl2n = RVec(v2n.data(), n), v.vvn = RVec(vvn.data(), n);
  v.cpwork = RVec(cp.data(), Int(cp.size()));
  v.mode = a.slopes && v.lvolv ? 3 : 1;
  v.eps = 1.0e-6;
  RD3VOL(v);
  if (v.status != 0 && a.status == 0) a.status = v.status;
  if (v.lvol1) *a.vl1 = v.vl1;
  if (v.lvol2) *a.vl2 = v.vl2;
  if (!v.lvolv) return;
  const Real r = PPUTL_PPGLOB.r(3);
  *a.vv = v.vv;
  if (a.slopes) *a.vvb = v.dvvt - r / a.p;
  *a.vva = v.vv - r * a.tv / a.p - *a.vvb * (a.tv - a.tref);
}

}  // namespace

std::vector<Real> split_weights(const RVec& x1, const RVec& x2, const RVec& z, const RVec& k) {
  const Int n = std::min({x1.size(), x2.size(), z.size(), k.size()});
  std::vector<Real> w(size_t(std::max<Int>(n, 0)), 0.0);
  Real sum = 0.0;
  for (Int i = 1; i <= n; ++i) {
    const Real v = z(i) > 0.0 && k(i) > 0.0 ? x1(i) * x2(i) / z(i) : 0.0;
    if (v > 0.0) w[size_t(i - 1)] = v, sum += v;
  }
  if (!(sum > 0.0)) return {};
  for (Real& v : w) v /= sum;
  return w;
}

void RD3KPR(Kpr& a) {
  a.status = 0;
  // The solids' enthalpy has no local model: the rows take each solid's from the property monitor
  // at the item's temperature.
  const size_t s = size_t(std::max<Int>(a.n, 1));
  std::vector<Real> fl1(s), fl2(s), fv(s);
  KvlArrays arr(a.n);
  k_values(a, arr, fl1, fl2, fv);
  if (a.want1 && a.l1 && a.v) fit_pair(a, {a.k1, a.dk1, a.w1, a.alfa1, a.kb1, a.a1, a.b1, &a.x1, false});
  if (a.want2 && a.l2 && a.v) fit_pair(a, {a.k2, a.dk2, a.w2, a.alfa2, a.kb2, a.a2, a.b2, &a.x2, false});
  if (a.wantl && a.l1 && a.l2) fit_pair(a, {a.kll, a.dkll, a.wl, a.alfal, a.kbl, a.al, a.bl, &a.xw, true});
  if (a.mixh) enthalpies(a, fl1, fl2, fv);
  if (a.vvol || a.lvol) volumes(a, fl1, fl2, fv);
}

}  // namespace kdx::rd3
