// KLL3X: the rigorous properties of one column item (a stage, or a decanter without vapour)
// condensed into the local model of the three-phase inside loop: the K-values of both liquids,
// their relative volatilities against the base K-value Kb, the temperature model of Kb
// (ln Kb = A + B (1/T - 1/Tref)) and a linear enthalpy-departure model per phase (per unit mass,
// A + B (T - Tref)). Free water, the water-solubility correction, liquid-liquid K-values from an
// expression set and stage efficiencies are honoured.
//
// In:     T, P, x1, x2, y; the item's twelve option words (words 6 and 12 changed during the
//         property calls and restored); the flags and weights of the contract; KLLCOD entry and
//         coefficient block; uueff::COMP_EFF; UU_KDXRC7 word 25; dmsw::MW and DMS_IPOFF1
//         word 416; dmsw::RMISS.
// Out:    alpha1, alpha2, Kb, the Kb weights and model, the enthalpy models of the vapour and both
//         liquids, K1, K2, the fugacity coefficients and their temperature derivatives (those of
//         the liquids as d ln phi/dT once the Kb slope is formed), the free-water words.
// Status: a phase the property system refuses stops the run by name (message 7191, status
//         kPropertyRefused in word 7 of UU_KDXRC1, once while the word is 0): its values are no
//         local model. The clamps below keep every factor finite and positive. An item of two liquids whose liquid-liquid K-values are to come
//         from a user routine (code -2) that the block does not link, or that leaves a value that
//         is no number, stops the run: kUserKllRefused in word 7 of UU_KDXRC1 and message 1.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/store.h"
#include "src/shared/user_kll.h"
#include "src/threephase/threephase.h"

namespace kdx {

namespace {

// A heavy hydrocarbon in a water layer has a K-value near 1e26: a tighter upper cut leaves that
// liquid holding far more of it than it can, which its bubble-point sum shows.
constexpr Real kAlphaMin = 1e-250, kAlphaMax = 1e100;
constexpr Real kSlopeMin = -6000.0;
// Free water holds no other component: their K and fugacity in it are this many times water's.
constexpr Real kFreeWaterExclusion = 1e10;
constexpr Real kWeightKMin = 1e-8, kWeightKMax = 1e8;
// Vapour-pressure proxy: a component this many times hotter than its word-416 value is supercritical
// enough to leave the Kb slope.
constexpr Real kHotFactor = 5.0;

struct Item {
  explicit Item(const Kll3xArgs& args) : a(args), n(args.n), marker(DMS_RGLOB.r(dmsw::RMISS)) {}
  const Kll3xArgs& a;
  Int n;
  Real marker;
  bool vap = false, l1 = false, l2 = false, fw = false, solub = false, slopes = false;
  Int cphi = 1, ch = 1, chm = 1;
  Real mw1 = 0, mw2 = 0, mwv = 0, mwfw = 0;
  std::vector<Real> hig = {}, dhig = {};  // component ideal-gas enthalpies and slopes
  bool hig_done = false;
  colstate::PropertyFault fault;  // the first phase the property system refused
};

Real clamp_alpha(Real v) { return std::clamp(v, kAlphaMin, kAlphaMax); }

// Per-component ideal-gas enthalpies and their temperature slopes.
void component_ideal_gas(Real t, const Real* y, Int n, const Int* list, Int kw1, Int kw2, Real* h, Real* dh) {
  const Int code = 3, none = 0;
  Int status = 0;
  Real mix = 0;
  Word spare[12]{};
  PPBASE_IDLGAS(&t, y, &n, list, &kw1, &kw2, &code, &spare[0], &spare[1], &none, &spare[2], &spare[3], h, &spare[4],
                &spare[5], reinterpret_cast<Word*>(dh), &spare[6], &spare[7], &mix, &spare[8], &spare[9], &spare[10],
                &spare[11], &spare[11], &status);
}

void ideal_gas(Item& it) {
  if (it.hig_done) return;
  const Int n = it.n, kw1 = it.a.plev, kw2 = it.a.pctrl;
  it.hig.assign(static_cast<size_t>(n), 0.0);
  it.dhig.assign(static_cast<size_t>(n), 0.0);
  component_ideal_gas(it.a.t, it.a.y, n, it.a.list, kw1, kw2, it.hig.data(), it.dhig.data());
  it.hig_done = true;
}

// Step 5: departure of a phase's molar enthalpy from the ideal gas, read from the records the
// property call left, in order of preference; z its composition, h and dh its own enthalpy.
struct Departure {
  Real value, slope;
};
Departure departure(Item& it, const kdx::Record<4>& sp, const kdx::Record<4>& mp, const Real* z, Real h, Real dh) {
  Departure d{};
  for (int w = 1; w <= 2; ++w) {
    Real& out = w == 1 ? d.value : d.slope;
    if (sp.r(w) != it.marker) {
      out = sp.r(w);
    } else if (PPMON_IGMX.r(w) != it.marker) {
      out = mp.r(w) - PPMON_IGMX.r(w);
    } else {
      ideal_gas(it);
      out = w == 1 ? h : dh;
      for (Int i = 0; i < it.n; ++i) out -= z[i] * (w == 1 ? it.hig[i] : it.dhig[i]);
    }
  }
  return d;
}

// A = departure / MW - B (T - Tref), B the slope per unit mass when slopes are wanted, else the
// B the caller holds.
void enthalpy_model(Item& it, const Departure& d, Real mw, Real& a, Real& b) {
  if (!(mw > 0.0)) mw = 1.0;
  if (it.slopes && it.a.hen > 0) b = d.slope / mw;
  a = d.value / mw - b * (it.a.t - it.a.tref);
}

void preset(kdx::Record<4>& sp) {
  const Real m = DMS_RGLOB.r(dmsw::RMISS);
  PPMON_IGMX.r(1) = PPMON_IGMX.r(2) = m;
  sp.r(1) = sp.r(2) = m;
}

// Steps 3 and 4: vapour and liquid properties with their enthalpy models.
void phases(Item& it) {
  const Kll3xArgs& a = it.a;
  const Int n = it.n, z = 0;
  Real t = a.t, p = a.p, h = 0, dh = 0, u[6]{};
  Int st = 0;
  if (it.vap) {
    preset(PPBASE_SPVAP);
    PPMON_VMTHRM(&t, &p, a.y, &n, a.list, a.opts, &a.plev, &a.pctrl, &it.cphi, &it.chm, &z, &z, &z, a.phiv, &h, &u[0],
                 &u[1], &u[2], a.dphiv, &dh, &u[3], &u[4], &u[5], &st);
    it.fault.took(st, false, t, p);
    enthalpy_model(it, departure(it, PPBASE_SPVAP, PPBASE_MPVAP, a.y, h, dh), it.mwv, *a.av, *a.bv);
  }
  auto liquid = [&](const Real* x, Int* opt, Real* phi, Real* dphi, Real mw, Real* am, Real* bm) {
    preset(PPBASE_SPLIQ);
    const Int keep = opt[5];
    if (opt[5] < 10) opt[5] = 3;
    PPMON_LMTHMY(&t, &p, x, a.y, &n, a.list, opt, &a.plev, &a.pctrl, &it.cphi, &it.chm, &z, &z, &z, phi, &h, &u[0],
                 &u[1], &u[2], dphi, &dh, &u[3], &u[4], &u[5], &st);
    it.fault.took(st, true, t, p);
    opt[5] = keep;
    enthalpy_model(it, departure(it, PPBASE_SPLIQ, PPBASE_MPLIQ, x, h, dh), mw, *am, *bm);
  };
  if (it.l1) liquid(a.x1, a.opts, a.phil1, a.dphil1, it.mw1, a.a1, a.b1);
  if (it.l2 && !it.fw) {
    liquid(a.x2, a.opts + 6, a.phil2, a.dphil2, it.mw2, a.a2, a.b2);
  } else {
    *a.a2 = 0.0;
  }
  if (it.vap) {
    for (Int i = 0; i < n; ++i) {
      if (it.l1) a.k1[i] = a.phil1[i] / a.phiv[i];
      if (it.l2 && !it.fw) a.k2[i] = a.phil2[i] / a.phiv[i];
    }
  }
}

// Step 7: water, as free water or with its solubility in the liquids.
void water(Item& it) {
  const Kll3xArgs& a = it.a;
  if (!it.fw && !it.solub) return;
  const Int n = it.n, w = a.wpos - 1;
  if (w < 0 || w >= n) return;
  Real t = a.t, p = a.p;
  Int m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, st = 0;
  if (it.fw) {
    m5 = 3;
    m3 = it.vap ? 1 : 0;
    m1 = it.cphi;
    if (it.solub) {
      m4 = it.vap ? 1 : 0;
      m2 = it.cphi;
    }
  } else {
    m4 = it.vap ? 1 : 0;
    m2 = it.cphi;
  }
  Real phiw = 1, kw = 1, sw = 1, dphiw = 0, dkw = 0, dsw = 0, u[3]{};
  const Real phivw = it.vap ? a.phiv[w] : 1.0, dphivw = it.vap ? a.dphiv[w] : 0.0;
  if (it.l1) {
    PPMON_WATMON(&t, &p, a.x1, &n, a.list, a.opts, &a.plev, &m1, &m2, &m3, &m4, &m5, &phiw, &a.phil1[w], &kw, &a.k1[w],
                 &sw, &dphiw, &a.dphil1[w], &dkw, &u[0], &dsw, &phivw, &dphivw, &st);
    it.fault.took(st, true, t, p);
  }
  if (it.fw && it.l2) {
    *a.fw0 = 0.0;
    *a.lnfw = std::log(std::max(sw, kAlphaMin));
    for (Int i = 0; i < n; ++i) {
      const bool iw = i == w;
      if (it.vap) a.k2[i] = iw ? kw : kFreeWaterExclusion * kw;
      a.phil2[i] = iw ? phiw : kFreeWaterExclusion * phiw;
      if (it.cphi == 3) a.dphil2[i] = iw ? dphiw : kFreeWaterExclusion * dphiw;
    }
    // The enthalpy of pure free water, with the free-water option set.
    Int fwopt[6] = {a.opts[10], 0, 0, 1, a.opts[10], a.opts[11]}, one = 1;
    Real one_x = 1.0, h = 0, dh = 0;
    preset(PPBASE_SPLIQ);
    PPMON_ENTHL(&t, &p, &one_x, &one, &a.wnum, fwopt, &a.plev, &a.pctrl, &it.ch, &h, &dh, &st);
    it.fault.took(st, true, t, p);
    Departure d{};
    if (PPBASE_SPLIQ.r(1) != it.marker) {
      d.value = PPBASE_SPLIQ.r(1);
      d.slope = PPBASE_SPLIQ.r(2);
    } else {
      Real hw = 0, dhw = 0;
      component_ideal_gas(a.t, &one_x, 1, &a.wnum, a.plev, a.pctrl, &hw, &dhw);
      d.value = PPBASE_MPLIQ.r(1) - hw;
      d.slope = PPBASE_MPLIQ.r(2) - dhw;
    }
    if (it.slopes) *a.b2 = d.slope / it.mwfw;
    *a.a2 = d.value / it.mwfw - *a.b2 * (a.t - a.tref);
  }
  if ((!it.fw || !it.l1) && it.l2) {
    Int z = 0, m3z = 0;
    const Int* opt2 = a.opts + 6;
    PPMON_WATMON(&t, &p, a.x2, &n, a.list, opt2, &a.plev, &z, &m2, &m3z, &m4, &m5, &phiw, &a.phil2[w], &kw, &a.k2[w],
                 &sw, &dphiw, &a.dphil2[w], &dkw, &u[0], &dsw, &phivw, &dphivw, &st);
    it.fault.took(st, true, t, p);
  }
}

// Liquid 2 from liquid 1: K2 = K1 / (KLL f) with vapour, phi2 = phi1 / (KLL f) without; f the
// basis factor of the K-values (mass: MW2/MW1, standard volume: V2/V1).
void divide_by_kll(Item& it, const std::vector<Real>& kll) {
  const Kll3xArgs& a = it.a;
  Int n = it.n;
  Real f = 1.0;
  const Int basis = a.basis ? *a.basis : 0;
  if (basis == 1) f = PPUTL_AVEMW(&n, a.list, a.x2) / PPUTL_AVEMW(&n, a.list, a.x1);
  if (basis == 2) f = PPUTL_AVEVL(&n, a.list, a.x2) / PPUTL_AVEVL(&n, a.list, a.x1);
  if (!(f > 0.0) || !std::isfinite(f)) f = 1.0;
  for (Int i = 0; i < n; ++i) {
    if (it.vap)
      a.k2[i] = a.k1[i] / (kll[size_t(i)] * f);
    else
      a.phil2[i] = a.phil1[i] / (kll[size_t(i)] * f);
  }
}

// The user routine's liquid-liquid K-values at temperature t into kll, through the entry the
// flash library links in slot 2 of the block's table (word 1 of FLSH_DYNLNK), clamped as the
// expression sets' are. False, with the run stopped by name (status -4, once), when nothing is
// linked or a value is no number: a liquid 2 the user meant to replace is no answer.
bool user_kll(Item& it, Real t, std::vector<Real>& kll) {
  const Kll3xArgs& a = it.a;
  Int& st = UU_KDXRC1.i(uurc1::STATUS);
  const auto refuse = [&](const char* why) {
    if (st != kUserKllRefused)
      message(name8("KLL3X"), 1, 1, block_level(),
              {"      THE LIQUID-LIQUID K-VALUES OF STAGE " + fmt::I(a.stage, 0) + " ARE TO COME FROM A USER ROUTINE,",
               std::string("      AND ") + why});
    st = kUserKllRefused;
    return false;
  };
  UserKllCall c;
  c.t = t, c.p = a.p, c.x1 = a.x1, c.x2 = a.x2, c.n = a.n, c.list = a.list, c.opts = a.opts;
  c.msglev = a.msglev, c.pctrl = a.pctrl, c.stage = a.stage;
  c.nipar = a.nipar, c.ipar = a.ipar, c.nrpar = a.nrpar, c.rpar = a.rpar;
  Int basis = 0;
  if (!user_kll_values(c, kll.data(), basis)) return refuse("THE BLOCK LINKS NONE.");
  if (a.basis) *a.basis = basis;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Real& k : kll) {
    if (std::isnan(k) || !dms::below_marker(k, miss)) return refuse("THE ROUTINE LEFT A VALUE THAT IS NO K-VALUE.");
    k = std::clamp(k, kAlphaMin, kAlphaMax);
  }
  return true;
}

// Step 8: liquid 2 from liquid 1 by a liquid-liquid K-value of an expression set or of the user
// routine (code -2; with the refits its temperature slope by a step of 0.01 K).
bool liquid_liquid(Item& it) {
  const Kll3xArgs& a = it.a;
  if (it.l1 && it.l2 && a.kcode == -2) {
    const Int n = it.n;
    std::vector<Real> kll(static_cast<size_t>(n), 1.0);
    if (!user_kll(it, a.t, kll)) return false;
    if (it.vap && (on(a.refit) || on(a.refitw))) {
      std::vector<Real> up(kll.size(), 1.0);
      if (!user_kll(it, a.t + 0.01, up)) return false;
      for (Int i = 0; i < n; ++i) a.alpha2[i] = (up[size_t(i)] / kll[size_t(i)] - 1.0) / 0.01;
    }
    divide_by_kll(it, kll);
    return true;
  }
  if (!(it.l1 && it.l2) || a.kcode < 1 || !a.coef) return false;
  const Int n = it.n;
  const bool refit = on(a.refit) || on(a.refitw);
  const Int code = refit ? 3 : 1;
  Real t = a.t;
  std::vector<Real> kll(static_cast<size_t>(n), 1.0);
  FLSH_KLLEXP(&n, &t, a.coef, kll.data(), a.alpha2, &code);
  for (Int i = 0; i < n; ++i) kll[i] = std::clamp(kll[i], kAlphaMin, kAlphaMax);
  if (it.vap && refit)
    for (Int i = 0; i < n; ++i) a.alpha2[i] /= kll[i];
  divide_by_kll(it, kll);
  return true;
}

// Step 9: efficiencies scale the K-values (the fugacity coefficients of a decanter).
void efficiencies(Item& it) {
  const Kll3xArgs& a = it.a;
  if (!a.eff || !on(a.eff[0]) || !a.e1 || !a.e2) return;
  for (Int i = 0; i < it.n; ++i) {
    if (it.l1) (it.vap ? a.k1 : a.phil1)[i] *= a.e1[i];
    if (it.l2) (it.vap ? a.k2 : a.phil2)[i] *= a.e2[i];
  }
}

// Step 11: the weights of the Kb slope: each component weighs by its vapour share in the liquid it
// mostly belongs to; water is the whole of free water.
void weights(Item& it) {
  const Kll3xArgs& a = it.a;
  const Int n = it.n;
  const Int off = DMS_IPOFF1.i(416);
  // A lone first liquid made mostly of the second liquid's key components (water gathered on a
  // stage) is that liquid: its keys weigh in it, or the slope would come from the few others
  // dissolved in it alone.
  Real keys = 0.0;
  for (Int i = 0; it.l1 && !it.l2 && a.key2 && i < n; ++i)
    if (on(a.key2[i])) keys += a.x1[i];
  const bool keyed = keys >= 0.5;
  for (Int i = 0; i < n; ++i) {
    a.w1[i] = a.w2[i] = 0.0;
    if (off > 0 && a.t > kHotFactor * kdx::plex(off + a.list[i]).r) continue;
    auto inside = [](Real k) { return k >= kWeightKMin && k <= kWeightKMax; };
    if ((a.key2 && on(a.key2[i]) && !keyed) || !it.l1) {
      if (it.l2 && !it.fw && inside(a.k2[i])) a.w2[i] = a.y[i] / (a.k2[i] + 1.0);
    } else if (inside(a.k1[i])) {
      a.w1[i] = a.y[i] / (a.k1[i] + 1.0);
    }
  }
  if (it.fw && it.l2 && a.wpos >= 1 && a.wpos <= n) a.w2[a.wpos - 1] = 1.0;
  Int m = n;
  if (it.l1) ZMTH_NORM1(&m, a.w1);
  if (it.l2) ZMTH_NORM1(&m, a.w2);
}

// Step 12: B from the weighted temperature slopes of the liquid fugacity coefficients, A so that
// Kb is 1 at T.
void kb_slope(Item& it, bool kll) {
  const Kll3xArgs& a = it.a;
  const Int n = it.n;
  const Real t2 = a.t * a.t;
  Real s1 = 0, s2 = 0;
  for (Int i = 0; i < n; ++i) {
    Real d1 = 0;
    if (it.l1) {
      d1 = a.phil1[i] > 0.0 ? a.dphil1[i] / a.phil1[i] : 0.0;
      a.dphil1[i] = d1;
      if (a.w1[i] > 0.0) s1 -= a.w1[i] * t2 * d1;
    }
    if (it.l2) {
      const Real d2 = it.l1 && kll ? d1 - a.alpha2[i] : (a.phil2[i] > 0.0 ? a.dphil2[i] / a.phil2[i] : 0.0);
      a.dphil2[i] = d2;
      if (a.w2[i] > 0.0) s2 -= a.w2[i] * t2 * d2;
    }
  }
  const Real b = std::clamp(s1 * a.wt1 + s2 * a.wt2, kSlopeMin, std::max(kSlopeMin, UU_KDXRC7.r(25)));
  *a.b = b;
  *a.a = -(1.0 / a.t - 1.0 / a.tref) * b;
}

// Step 13: relative volatilities of both liquids against Kb.
void volatilities(Item& it) {
  const Kll3xArgs& a = it.a;
  const Real kb = *a.kb;
  for (Int i = 0; i < it.n; ++i) {
    if (it.l1) a.alpha1[i] = clamp_alpha(it.vap ? a.k1[i] / kb : a.phil1[i]);
    if (it.l2) a.alpha2[i] = clamp_alpha(it.vap ? a.k2[i] / kb : a.phil2[i]);
    if (!it.l2) a.alpha2[i] = a.alpha1[i];
    if (!it.l1) a.alpha1[i] = a.alpha2[i];
  }
}

}  // namespace

void KLL3X(const Kll3xArgs& a) {
  Item it(a);
  it.vap = !on(a.novap);
  it.l1 = on(a.l1);
  it.l2 = on(a.l2);
  it.fw = on(a.fw);
  it.solub = a.wpos != 0 && on(a.solub);
  it.slopes = on(a.slopes);
  it.ch = it.slopes ? 3 : 1;
  it.cphi = on(a.refit) && it.vap ? 3 : 1;
  it.chm = it.slopes && a.hen > 0 ? 3 : 1;
  // Step 2: molecular weights of the phases present.
  const Int n = a.n;
  if (it.l1) it.mw1 = PPUTL_AVEMW(&n, a.list, a.x1);
  if (it.l2 && !it.fw) it.mw2 = PPUTL_AVEMW(&n, a.list, a.x2);
  if (it.vap) it.mwv = PPUTL_AVEMW(&n, a.list, a.y);
  if (it.l2 && it.fw) {
    const Int off = DMS_IPOFF1.i(dmsw::MW);
    it.mwfw = off > 0 ? kdx::plex(off + a.wnum).r : 0.0;
    if (!(it.mwfw > 0.0)) it.mwfw = 18.015;
  }
  phases(it);
  water(it);
  const bool kll = liquid_liquid(it);
  efficiencies(it);
  if (!it.vap) {
    *a.kb = 1.0;
  } else if (on(a.refit) || on(a.refitw)) {
    *a.kb = 1.0;
    if (on(a.refit)) weights(it);
    kb_slope(it, kll);
  } else {
    *a.kb = std::exp((1.0 / a.t - 1.0 / a.tref) * *a.b + *a.a);
  }
  volatilities(it);
  // Step 14: an absent liquid takes the other's enthalpy model.
  if (!it.l2) *a.a2 = *a.a1, *a.b2 = *a.b1;
  if (it.l2 && !it.l1) *a.a1 = *a.a2, *a.b1 = *a.b2;
  // Factors clamped from a refused evaluation would read as a column that dried up.
  const colstate::PropertyFault& f = it.fault;
  if (f.status < 0 && UU_KDXRC1.i(uurc1::STATUS) == 0)
    colstate::property_failure("KLL3X", a.stage, f.liquid, f.t, f.p, f.status, kPropertyRefused);
}

}  // namespace kdx
