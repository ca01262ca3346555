// DU_KHPARM: fits one stage's simple K-value and enthalpy models to the property system.
//
// Inputs: the stage state (T, the vapour temperature TV, P, x, y), molecular weights by engine
// component number, the component list, the stage's property-option record, Tref, the flags
// (full evaluation, initial fit, free-water stage), the slope limit, the K-fit and enthalpy-fit
// switches. Outputs (docs/simple-models.md, "What the fit gives"):
//   K model:   K_i rigorous, alpha_i = K_i / Kb*, ln Kb* = sum w_i ln K_i, B = sum w_i dlnK_i/d(1/T)
//              (held at or below the slope limit), A = ln Kb* - B (1/T - 1/Tref); liquid and vapour
//              fugacity coefficients, gamma and ln gamma, dlnK_i/d(1/T) in the fifth scratch slice.
//   Enthalpy:  per phase a + b (T - Tref) = (h_rigorous - sum z h_ig) / M_z, J/kg, b its T-slope.
//   Free water (free-water stage): ln G = ln(phiLw / phiW) = GMH2OA + GMH2OB (1/T - 1/Tref) handed
//              back as -GMH2OA, -GMH2OB; the free-water liquid enthalpy line per kg of water.
// Without the full-evaluation flag the slopes (B, b, GMH2OB) it is given are kept and only the
// intercepts are refitted, so that the models still pass through the rigorous values at T.
// Volumes (with the reaction flags): the vapour's line Vm - R TV/P = av + bv (T - Tref) and the
// liquid's molar volume at T.
// The weights are recomputed on the initial fit (or when none are given) and kept otherwise.
// Status: none; property failures show only through the values (coefficients 1, enthalpies 0).
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

constexpr Real kExpCap = 82.893;

bool flag(const Int* f) { return f && (*f & 1) != 0; }
bool nonzero(const Int* f) { return f && *f != 0; }
Real clip(Real v) { return std::clamp(v, -kExpCap, kExpCap); }

// Normalised copy of z; the sum (0 when z has no positive total).
Real normalised(Int n, const Real* z, std::vector<Real>& out) {
  out.assign(n, 0.0);
  Real s = 0;
  for (Int i = 0; i < n; ++i) s += std::max(0.0, z[i]);
  if (!(s > 0)) return 0.0;
  for (Int i = 0; i < n; ++i) out[i] = std::max(0.0, z[i]) / s;
  return s;
}

// Per-component ideal-gas enthalpies and heat capacities at t.
void ideal_gas(Real t, Int n, const Int* idx, std::vector<Real>& h, std::vector<Real>& cp) {
  h.assign(n, 0.0);
  const std::vector<Real> none(n, 0.0);
  std::vector<Word> dcp(static_cast<size_t>(n)), unused(static_cast<size_t>(n));
  const Int both = 3, zero = 0;
  Word off{}, mix[6]{};
  off.i = 0;
  Real hmix = 0;
  Int st = 0;
  PPBASE_IDLGAS(&t, none.data(), &n, idx, &zero, &zero, &both, &off, &off, &zero, &off, &off, h.data(),
                unused.data(), unused.data(), dcp.data(), unused.data(), unused.data(), &hmix, &mix[0], &mix[1],
                &mix[2], &mix[3], &mix[4], &st);
  cp.assign(n, 0.0);
  for (Int i = 0; i < n; ++i) cp[i] = dcp[i].r;
}

Real mean_mw(Int n, const Int* idx, const Real* mw, const std::vector<Real>& z) {
  Real m = 0;
  for (Int i = 0; i < n; ++i) m += z[i] * mw[idx[i] - 1];
  return m;
}

// Departure line per kg of the phase at temperature t: value and slope.
void departure(bool vapour, Real t, Real p, Int n, const Int* idx, const Int* opt, const Int* level,
               const Int* ctrl, const Real* mw, const std::vector<Real>& z, Real& dep, Real& ddep) {
  const Int both = 3;
  Real h = 0, dh = 0;
  Int st = 0;
  if (vapour) PPMON_ENTHV(&t, &p, z.data(), &n, idx, opt, level, ctrl, &both, &h, &dh, &st);
  else PPMON_ENTHL(&t, &p, z.data(), &n, idx, opt, level, ctrl, &both, &h, &dh, &st);
  std::vector<Real> h0, cp0;
  ideal_gas(t, n, idx, h0, cp0);
  Real hig = 0, cpig = 0;
  for (Int i = 0; i < n; ++i) {
    hig += z[i] * h0[i];
    cpig += z[i] * cp0[i];
  }
  const Real m = mean_mw(n, idx, mw, z);
  dep = m > 0 ? (h - hig) / m : 0.0;
  ddep = m > 0 ? (dh - cpig) / m : 0.0;
}

// One enthalpy line a + b (T - Tref) through the departure at t; the slope kept unless refitted.
void line(Real dep, Real ddep, Real t, Real tref, bool refit, Real* a, Real* b) {
  if (refit || *b == 0.0) *b = ddep;
  *a = dep - *b * (t - tref);
}

}  // namespace

extern "C" void DU_KHPARM(
    const Real* t, const Real* tv, const Real* p, const Real* x, const Real* y, const Real* mw, const Word* rd3x1,
    const Int* idx, const Int* wlist, const Word* kdxc13, const Int* opt, const Int* level, const Int* ctrl,
    Real* tref, const Int* full, const Int* initial, const Int* fwstage, const Int*, const Real* blimit,
    const Int*, const Int*, const Int*, Real* alpha, Real* kbstar, Real* w, Real* a, Real* b, Real* hva,
    Real* hvb, Real* hla, Real* hlb, Real* fw32, Real* fw33, Real* fw34, Real* fw35, Real* hwa, Real* hwb, Real* vav,
    Real* vbv, Real* vl, Real* kval, Real*, Real* phv, Real* gamma, Real* phl, Real* dlnk, const Word*, Real*,
    const Int* kfit, const Int* hfit, const Int* vapvol, const Int* liqvol, const Int*, const Int*, Real* lngam, const Real*,
    const Int*, const Int*, const Int*, const Int*, const Int*, const Int*, const Real*, const Real*, Real*,
    Real*) {
  // Step 1: state and compositions; a missing phase is made the equilibrium one of the other.
  const Int n = rd3x1[0].i;
  if (n < 1 || !(*t > 0) || !(*p > 0)) return;
  const bool refit = flag(full);
  if (!(*tref > 0)) *tref = *t;
  const Real T = *t, TV = *tv > 0 ? *tv : *t, P = *p;
  std::vector<Real> xn, yn;
  const Real sx = normalised(n, x, xn), sy = normalised(n, y, yn);
  if (sx <= 0 && sy <= 0) return;

  const Int both = 3;
  std::vector<Real> k(n, 1.0), dk(n, 0.0), fl(n, 1.0), dfl(n, 0.0), fv(n, 1.0), dfv(n, 0.0);
  Int st = 0;
  auto kvalues = [&] { PPMON_KVL(&T, &P, xn.data(), yn.data(), &n, idx, opt, level, &both, k.data(), dk.data(), &st); };
  auto equilibrium = [&](std::vector<Real>& from, std::vector<Real>& to, bool vapour) {
    to = from;
    kvalues();
    Real s = 0;
    for (Int i = 0; i < n; ++i) s += vapour ? k[i] * from[i] : (k[i] > 0 ? from[i] / k[i] : 0.0);
    for (Int i = 0; i < n; ++i)
      to[i] = s > 0 ? (vapour ? k[i] * from[i] : (k[i] > 0 ? from[i] / k[i] : 0.0)) / s : from[i];
  };
  if (sy <= 0) equilibrium(xn, yn, true);
  if (sx <= 0) equilibrium(yn, xn, false);

  // Step 2: the K-value model.
  if (nonzero(kfit)) {
    // The K-values are formed from both phases' coefficients: take those rather than ask again.
    if (kdx::props::kvalues_and_phis(&T, &P, xn.data(), yn.data(), &n, idx, opt, level, &both, k.data(), dk.data(),
                                     &st, fl.data(), dfl.data(), fv.data(), dfv.data()) != 0) {
      PPMON_FUGLY(&T, &P, xn.data(), yn.data(), &n, idx, opt, level, &both, fl.data(), dfl.data(), &st);
      PPMON_FUGV(&T, &P, yn.data(), &n, idx, opt, level, &both, fv.data(), dfv.data(), &st);
    }
    std::vector<Real> lg(n, 0.0);
    PPMON_GMACAL(&n, level, idx, opt, &T, &P, fl.data(), lg.data());
    Real wsum = 0;
    bool wgood = true;
    for (Int i = 0; i < n; ++i) {
      wgood = wgood && std::isfinite(w[i]) && w[i] >= 0;
      wsum += w[i];
    }
    if (flag(initial) || !wgood || !(wsum > 0)) {
      for (Int i = 0; i < n; ++i) w[i] = yn[i];
      wsum = 1.0;
    }
    Real lnkb = 0, slope = 0;
    for (Int i = 0; i < n; ++i) {
      kval[i] = k[i];
      phl[i] = fl[i];
      phv[i] = fv[i];
      lg[i] = clip(lg[i]);
      if (lngam) lngam[i] = lg[i];
      gamma[i] = std::exp(lg[i]);
      dlnk[i] = k[i] > 0 ? -T * T * dk[i] / k[i] : 0.0;
      if (k[i] > 0) {
        lnkb += w[i] / wsum * std::log(k[i]);
        slope += w[i] / wsum * dlnk[i];
      }
    }
    lnkb = clip(lnkb);
    *kbstar = std::exp(lnkb);
    if (refit || *b == 0.0 || !std::isfinite(*b)) {
      Real bn = std::isfinite(slope) ? slope : -1000.0;
      if (*blimit < DMS_RGLOB.r(kdx::dmsw::RMISS)) bn = std::min(bn, *blimit);
      if (bn == 0.0) bn = -1.0;   // a stage without temperature slope has no temperature
      *b = bn;
    }
    *a = lnkb - *b * (1.0 / T - 1.0 / *tref);
    for (Int i = 0; i < n; ++i) alpha[i] = k[i] / *kbstar;
  }

  // Step 3: the enthalpy lines of both phases.
  if (nonzero(hfit)) {
    Real dep = 0, ddep = 0;
    departure(false, T, P, n, idx, opt, level, ctrl, mw, xn, dep, ddep);
    line(dep, ddep, T, *tref, refit, hla, hlb);
    departure(true, TV, P, n, idx, opt, level, ctrl, mw, yn, dep, ddep);
    line(dep, ddep, TV, *tref, refit, hva, hvb);
  }

  // Step 4: the volumes of the reaction terms per volume: the vapour's line R TV/P + av + bv (T -
  // Tref), its slope that of the rigorous volume less the ideal gas's (kept without the full
  // evaluation unless 0), and the liquid's molar volume at T.
  if (flag(vapvol) && vav && vbv) {
    Real vv = 0, dvv = 0;
    PPMON_VOLV(&TV, &P, yn.data(), &n, idx, opt, level, &both, &vv, &dvv, &st);
    if (st == 0) {
      const Real rgas = kdx::props::kR;
      if (refit || *vbv == 0.0) *vbv = dvv - rgas / P;
      *vav = vv - rgas * TV / P - *vbv * (T - *tref);
    }
  }
  if (flag(liqvol) && vl) {
    Real v = 0, dv = 0;
    PPMON_VOLL(&T, &P, xn.data(), &n, idx, opt, level, &both, &v, &dv, &st);
    if (st == 0) *vl = v;
  }

  // Step 5: free water at the top stage: water's saturation factor in the hydrocarbon liquid
  // and the free-water liquid enthalpy line.
  const Int kw = kdxc13 ? kdxc13[0].i : 0;
  if (!flag(fwstage) || kw < 1 || kw > n || !wlist || wlist[0] < 1) return;
  Int fwopt[6];
  std::copy(opt, opt + 6, fwopt);
  if (opt[4] != 0) fwopt[0] = opt[4];
  const Int one = 1;
  const Real pure = 1.0;
  if (!nonzero(kfit)) PPMON_FUGLY(&T, &P, xn.data(), yn.data(), &n, idx, opt, level, &both, fl.data(), dfl.data(), &st);
  Real phiw = 1, dphiw = 0;
  PPMON_FUGLY(&T, &P, &pure, &pure, &one, wlist, fwopt, level, &both, &phiw, &dphiw, &st);
  const Real phil = fl[kw - 1];
  if (phil > 0 && phiw > 0) {
    const Real lng = std::log(phil / phiw);
    const Real dlng = -T * T * (dfl[kw - 1] / phil - dphiw / phiw);
    if (refit || *fw35 == 0.0) {
      *fw33 = -dlng;
      *fw35 = 1.0;
    }
    *fw34 = lng;
    *fw32 = -(lng + *fw33 * (1.0 / T - 1.0 / *tref));
  }
  if (nonzero(hfit)) {
    std::vector<Real> zw{1.0};
    Real dep = 0, ddep = 0;
    departure(false, T, P, one, wlist, fwopt, level, ctrl, mw, zw, dep, ddep);
    line(dep, ddep, T, *tref, refit, hwa, hwb);
  }
}
