// EMBALQ: energy residuals of the SUM-RATES inside loop. From the base K-values of the component
// balance it sets the stage temperatures, forms the departure and ideal-gas enthalpies, the
// coolant duties and the subcooled-reflux and free-water terms of stages 1 and 2, fixes the
// energy scale once per run of the driver and writes one scaled energy residual for every stage
// whose balance is an equation, from the first position of the residual vector.
//
// Every enthalpy is measured from the component ideal-gas enthalpies at the stage's own
// temperature and the stage's total material balance is used, so the liquid leaving a stage
// carries its departure alone and no liquid side-draw rate enters the residual.
//
// In:  the 43 arguments of the driver's call (3, 8, 13, 14 not read; 29 and 33 handed to the
//      component ideal-gas enthalpies, DU_IDLGMF, with UU_KDXRC1 words 6 and 10); UU_KDXRC1 word 4;
//      KDXR_KDXRC5 words 1, 2, 4; UU_KDXC10 words 2, 3; the free-water words of UU_KDXC11/12/13.
// Out: T, Q of coolant stages, the residuals and their count, h0, dh0, DHL, DHV; UU_KDXC10
//      words 1, 4, 5; KDXR_KDXCSR word 1 (the scale) while it holds the missing marker.
// Status: none. Kept: the stage temperatures and component ideal-gas enthalpies of the last
// evaluation made outside a Jacobian, and their heat capacities from the first perturbed
// evaluation of a Jacobian on (the scale lives in KDXR_KDXCSR for the driver's run). While the driver takes its finite-difference Jacobian (embalq_jacobian), each perturbed
// evaluation moves every stage's temperature a little: its enthalpies are the kept ones carried
// along the kept heat capacities, so a Jacobian costs no integral at all where one per stage and
// column made it grow with the square of the stages. The residuals of every other evaluation, by
// which the loops judge convergence, keep the integrals.
// Step 1 reads the base-K temperatures CMBALQ kept (kept_base_k): a stage whose base K-value,
// model words, reference temperature and temperature in place are the kept ones is not solved
// again.
//
// The scale is the stage-1 heat of vaporisation times the total feed; where the two departures
// are equal it would be zero (every residual infinite), and the feed's thermal energy R T(1)
// per mole takes its place.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/iprint.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/lanes.h"
#include "src/insideout/sumrates.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"

namespace kdx {

namespace {

constexpr Real kGas = 8314.462618;  // J/kmol-K

Real dot(Int nc, const Real* a, const Real* b) { return insideout::dot_in_order(nc, a, b); }

Real ux(RVec u, RMat m, Int j, Int nc) { return dot(nc, &u(1), &m(1, j)); }

// The base point of the driver's Jacobian: per stage its temperature, and nc enthalpies and heat
// capacities.
struct EmbalqKept {
  bool jacobian = false;  // the driver is taking its Jacobian
  Int n = 0, nc = 0;
  bool valid = false;
  // The heat capacities belong to the kept temperatures once a Jacobian has asked for them: only
  // the evaluation a Jacobian starts from needs them, not every step and search trial before it.
  bool cp_current = false;
  std::vector<Real> t, h, cp;
  // Step 7's sums of each stage below the top (index = stage), formed with its differences.
  std::vector<Real> ydh, xdh;
};
EmbalqKept& embalq_kept() {
  static EmbalqKept k;
  return k;
}

// The component ideal-gas heat capacities at tk (the slopes alone).
void embalq_heat_capacities(Real tk, Int nc, IVec ids, Int kw1, Int kw2, Real* cp) {
  const Int none = 0, slope = 2;
  Int status = 0;
  std::vector<Word> w(12), dcp(static_cast<size_t>(nc));
  std::vector<Real> h(static_cast<size_t>(nc), 0.0);
  Real hmix = 0;
  PPBASE_IDLGAS(&tk, nullptr, &nc, &ids(1), &kw1, &kw2, &slope, &w[0], &w[1], &none, &w[2], &w[3], h.data(), &w[4],
                &w[5], dcp.data(), &w[6], &w[7], &hmix, &w[8], &w[9], &w[10], &w[11], &w[0], &status);
  for (Int i = 0; i < nc; ++i) cp[i] = status == 0 ? dcp[size_t(i)].r : 0.0;
}

// Step 1: base-K temperature, with the tangent above 2 T*; the component balance has most often
// just solved it from the same words.
void temperature(const insideout::KeptBaseK& kept, Int j, Real kb, Real a, Real b, Real tstar, Real& t) {
  if (b == 0.0 || !(kb > 0.0) || !(tstar > 0.0)) return;
  if (kept.holds(j, kb, a, b, tstar, t)) return;
  t = insideout::base_k_temperature(std::log(kb), a, b, tstar);
}

}  // namespace

void embalq_jacobian(bool on) { embalq_kept().jacobian = on; }
void reset_embalq() { embalq_kept() = EmbalqKept{}; }

void EMBALQ(const Int& nstg, const Int& ncomp, const Int&, IVec ids, RVec f, RMat feed, IVec nofeed, RVec, RVec hf,
            RVec q, RVec wl, RVec wv, IVec, IVec, RVec kb, RVec a, RVec b, RVec tstar, RVec cl, RVec dl, RVec cv,
            RVec dv, RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec work, RVec r, IVec eqn, Int& count,
            const Int& flag, RVec xr, IVec kc, RVec tc, RVec fc1, RVec ua, RVec fc2, RMat h0, RMat dh0, RVec dhl,
            RVec dhv) {
  count = 0;
  const Int n = nstg, nc = ncomp;
  if (n < 1) return;
  const Int kw1 = UU_KDXRC1.i(uurc1::PLEVEL), kw2 = UU_KDXRC1.i(10);
  Real* const scratch = work.size() > 0 ? &work(1) : nullptr;
  const auto idlgmf = [&](Real tk, Real* h) {
    if (nc > 0 && !insideout::ideal_gas_from_test(tk, nc, &ids(1), h))
      DU_IDLGMF(&tk, &nc, &ids(1), &kw1, &kw2, scratch, &flag, h);
  };
  // The stages' component enthalpies: at a Jacobian's perturbed point from its base point's, else
  // by the integrals, kept as the base of the next Jacobian.
  EmbalqKept& kept = embalq_kept();
  const bool by_slopes = kept.jacobian && kept.valid && kept.n == n && kept.nc == nc;
  if (!kept.jacobian) {
    kept.n = n, kept.nc = nc, kept.valid = nc > 0, kept.cp_current = false;
    kept.t.resize(size_t(n)), kept.h.resize(size_t(n) * size_t(std::max<Int>(nc, 0)));
    kept.cp.resize(kept.h.size());
  }
  if (by_slopes && !kept.cp_current) {
    for (Int j = 1; j <= n; ++j)
      embalq_heat_capacities(kept.t[size_t(j - 1)], nc, ids, kw1, kw2, kept.cp.data() + size_t(j - 1) * size_t(nc));
    kept.cp_current = true;
  }
  // By the integrals, kept as the base of the next Jacobian.
  const auto stage_integrals = [&](Int j) {
    Real* h = &h0(1, j);
    const size_t at = size_t(j - 1) * size_t(nc);
    // A test's own enthalpies have no heat capacities to carry them: its Jacobians integrate.
    if (insideout::ideal_gas_from_test(t(j), nc, &ids(1), h)) {
      if (!kept.jacobian) kept.valid = false;
      return;
    }
    Real tk = t(j);
    DU_IDLGMF(&tk, &nc, &ids(1), &kw1, &kw2, scratch, &flag, h);
    if (kept.jacobian || !kept.valid) return;
    kept.t[size_t(j - 1)] = t(j);
    std::copy_n(h, nc, kept.h.begin() + std::ptrdiff_t(at));
  };
  // Steps 1 to 3, every stage of every evaluation: the views' ends checked once, walked raw
  // (0-based); each stage's enthalpies, their differences from the stage above and the sums
  // over its components in one pass.
  (void)kb(n), (void)a(n), (void)b(n), (void)tstar(n), (void)t(n), (void)cl(n), (void)dl(n), (void)cv(n), (void)dv(n);
  (void)dhl(n), (void)dhv(n);
  if (nc > 0) (void)u(nc), (void)x(nc, n), (void)y(nc, n), (void)h0(nc, n), (void)dh0(nc, n);
  const Real *const kbp = kb.data(), *const ap = a.data(), *const bp = b.data(), *const tsp = tstar.data();
  const Real *const clp = cl.data(), *const dlp = dl.data(), *const cvp = cv.data(), *const dvp = dv.data();
  Real *const tp = t.data(), *const dhlp = dhl.data(), *const dhvp = dhv.data();
  const Real *const up = u.data(), *const xp = x.data(), *const yp = y.data();
  const Int xm = x.rows(), ym = y.rows(), hm = h0.rows(), dm = dh0.rows();
  Real *const hp = h0.data(), *const dp = dh0.data();
  const insideout::KeptBaseK& kept_t = insideout::kept_base_k();
  // y(j).dh0(j) and x(j-1).dh0(j) of each stage below the top, for step 7.
  kept.ydh.resize(size_t(n) + 1), kept.xdh.resize(size_t(n) + 1);
  for (Int j = 1; j <= n; ++j) {
    temperature(kept_t, j, kbp[j - 1], ap[j - 1], bp[j - 1], tsp[j - 1], tp[j - 1]);
    const size_t at = size_t(j - 1) * size_t(nc);
    Real* const h = hp + (j - 1) * hm;
    const Real* const xj = xp + (j - 1) * xm;
    const Real* const yj = yp + (j - 1) * ym;
    const Real dt = by_slopes ? tp[j - 1] - kept.t[size_t(j - 1)] : 0.0;
    if (!by_slopes && nc > 0) stage_integrals(j);
    const Real* const hk = by_slopes ? kept.h.data() + at : nullptr;
    const Real* const ck = by_slopes ? kept.cp.data() + at : nullptr;
    insideout::StageSums sums;
    if (j >= 2) {
      const Real* const above = h - hm;
      const Real* const xa = xj - xm;
      Real* const d = dp + (j - 1) * dm;
      sums = by_slopes ? insideout::stage_sums<true, true>(nc, up, xj, yj, hk, ck, dt, h, above, xa, d)
                       : insideout::stage_sums<false, true>(nc, up, xj, yj, hk, ck, dt, h, above, xa, d);
    } else {
      sums = by_slopes ? insideout::stage_sums<true, false>(nc, up, xj, yj, hk, ck, dt, h, nullptr, nullptr, nullptr)
                       : insideout::stage_sums<false, false>(nc, up, xj, yj, hk, ck, dt, h, nullptr, nullptr, nullptr);
    }
    dhlp[j - 1] = (clp[j - 1] + dlp[j - 1] * (tp[j - 1] - tsp[j - 1])) * sums.ux;
    dhvp[j - 1] = (cvp[j - 1] + dvp[j - 1] * (tp[j - 1] - tsp[j - 1])) * sums.uy;
    kept.ydh[size_t(j)] = sums.ydh, kept.xdh[size_t(j)] = sums.xdh;
  }
  const Int w = UU_KDXC13.i(uufw::WATER);
  const bool fwopt = UU_KDXC12.on(uufw::FWON) && w >= 1 && w <= nc, decanted = UU_KDXC12.on(2) && w >= 1 && w <= nc;
  const bool sub = UU_KDXRC1.i(uurc1::SUBCOOL) > 0;
  const Real fwr = UU_KDXC11.r(uufw::FWR), fwp = UU_KDXC11.r(uufw::FWP);
  // Step 4.
  Real hw = 0, gw = 0;
  if (fwopt) {
    hw = (UU_KDXC11.r(uufw::CW) + UU_KDXC11.r(uufw::DW) * (t(1) - tstar(1))) * u(w);
    gw = hw - dhl(1);
  }
  // Step 5.
  Real qsub = 0, hsubr = 0;
  std::vector<Real> h0sub(static_cast<size_t>(nc), 0.0);
  if (sub) {
    const Real tsub = UU_KDXRC1.i(uurc1::SUBCOOL) == 1 ? KDXR_KDXRC5.r(kdxrc5::TSUB) : t(1) - KDXR_KDXRC5.r(kdxrc5::DTSUB);
    UU_KDXC10.r(uufw::TSUB) = tsub;
    idlgmf(tsub, h0sub.data());
    const Real csub = UU_KDXC10.r(uufw::CSUB) + UU_KDXC10.r(uufw::DSUB) * (tsub - tstar(1));
    if (decanted) {
      const Real hw1 = hw;
      const Real hwsub = (UU_KDXC11.r(11) + UU_KDXC11.r(12) * (tsub - tstar(1))) * u(w);
      const Real dhlsub = csub * dot(nc, &u(1), &xr(1));
      UU_KDXC10.r(uufw::HSUB) = dhlsub;
      const Real lt1 = UU_KDXC11.r(13), fw = UU_KDXC11.r(14), ld = UU_KDXC11.r(15);
      qsub = (lt1 + wl(1)) * (dot(nc, &xr(1), h0sub.data()) + dhlsub) -
             ((hw1 + h0(w, 1)) * fw + (dot(nc, &x(1, 1), &h0(1, 1)) + dhl(1)) * ld) +
             (fwr + fwp) * (h0sub[static_cast<size_t>(w - 1)] + hwsub);
      Real shift = 0;
      for (Int i = 1; i <= nc; ++i) shift += y(i, 1) * (h0(i, 1) - h0sub[static_cast<size_t>(i - 1)]);
      // Stage 1 is referred to TSUB from here on.
      for (Int i = 1; i <= nc; ++i) h0(i, 1) = h0sub[static_cast<size_t>(i - 1)];
      if (n >= 2) {
        for (Int i = 1; i <= nc; ++i) dh0(i, 2) = h0(i, 2) - h0(i, 1);
        // Stage 2's differences moved: its vapour's sum with them (its liquid's takes XR).
        kept.ydh[2] = dot(nc, &y(1, 2), &dh0(1, 2));
      }
      hw = hwsub;
      dhl(1) = dhlsub;
      gw = hw - dhlsub;
      dhv(1) += shift;
    } else {
      const Real dhlsub = csub * ux(u, x, 1, nc);
      UU_KDXC10.r(uufw::HSUB) = dhlsub;
      Real dsub = dhlsub - dhl(1);
      for (Int i = 1; i <= nc; ++i) dsub += x(i, 1) * (h0sub[static_cast<size_t>(i - 1)] - h0(i, 1));
      hsubr = l(1) * dsub;
      qsub = fwopt ? (wl(1) + l(1)) * dsub : hsubr;
    }
    UU_KDXC10.r(uufw::QSUB) = qsub;
  }
  // Step 6.
  Real& e = KDXR_KDXCSR.r(1);
  if (dms::is_marker(e, DMS_RGLOB.r(dmsw::RMISS))) {
    const Real ftot = KDXR_KDXRC5.r(kdxrc5::FTOT);
    e = (dhl(1) - dhv(1)) * ftot;
    if (!(std::abs(e) > 0.0) || !std::isfinite(e)) e = std::max(ftot, DMS_RGLOB.r(dmsw::FLOOR)) * kGas * t(1);
  }
  // Step 7, every stage: as steps 1 to 3, raw.
  (void)nofeed(n), (void)eqn(n), (void)v(n), (void)wv(n), (void)l(n);
  const Int *const nfp = nofeed.data(), *const eqp = eqn.data();
  const Real *const vp = v.data(), *const wvp = wv.data(), *const lp = l.data();
  const Real *const ydh = kept.ydh.data(), *const xdh = kept.xdh.data();
  const Int ncool = kc.size();
  Int col = 0;
  for (Int j = 1; j <= n; ++j) {
    const bool fed = !on(nfp[j - 1]);
    if (fed) ++col;
    const Int m = ncool >= j ? std::abs(kc(j)) : 0;
    if (m > 0) q(j) = (tc(m) - tp[j - 1]) * ua(m) / (ua(m) / (2.0 * fc1(m) * fc2(m)) + 1.0);
    if (eqp[j - 1] == 0) continue;
    const Real vout = j == 1 ? vp[0] : vp[j - 1] + wvp[j - 1];
    Real res = vout * (dhvp[j - 1] - dhlp[j - 1]);
    if (j < n) res -= vp[j] * (dhvp[j] + ydh[j + 1] - dhlp[j - 1]);
    if (j > 1) {
      if (j == 2 && sub && decanted)
        res += UU_KDXC11.r(13) * (dhlp[1] - dhlp[0] + dot(nc, &xr(1), &dh0(1, 2)));
      else
        res += lp[j - 2] * (dhlp[j - 1] - dhlp[j - 2] + xdh[j]);
    }
    res -= q(j);
    if (fed) res += -hf(j) + f(j) * dhlp[j - 1] + dot(nc, &feed(1, col), &h0(1, j));
    if (j == 1) {
      if (sub && decanted) res -= qsub;
      if (fwopt) res += (fwr + fwp) * gw;
    }
    if (j == 2) {
      if (sub && !decanted) res -= hsubr;
      if (fwopt) res += fwr * (dhl(2) - hw + dh0(w, 2));
    }
    r(++count) = res / e;
  }
}

}  // namespace kdx
