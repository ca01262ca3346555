// CMBALQ: component balance of the SUM-RATES inside loop. The stage component balances with the
// current stripping factors and side-draw ratios, the free-water split of stage 1 under
// subcooled reflux, total flows, base K-values, mole fractions, product and side-draw rates and
// the base-K temperatures; on request a search on the base stripping factor SB so that a
// product-rate (or side-draw-rate) specification is met.
//
// In:  the 38 arguments of the SUM-RATES driver's call (19, 20, 27 and 34 not read): NSTG, NCOMP,
//      the feed matrix with its no-feed flags, alpha, the draw flags, RL, RV, S, the component
//      feed totals, T*, A, B, the search flag (30) and the side-draw basis codes and rates
//      (35-38); KDXR_KDXRC4 words 1, 6, 7, KDXR_RDIBAS 1, 2, KDXR_RDRBAS 1-4, KDXR_KDXRC5 word 4,
//      UU_KDXRC1 words 2 and 4, the free-water words of UU_KDXC11/12/13, UU_KDXRC7 word 50 and
//      DU_KHPFLG word 1 (base K from the liquid).
// Out: l, v, x, y, L, V, WL, WV, Kb, T (base-K temperatures), XR (stage-1 liquid before the free-
//      water split), S (scaled by the search), UU_KDXC11 words 13-15; KDXR_KDXRC6 words 1, 2.
// Status (returned): 0; -1 when a total flow fell below the floor: the profile is then left
//      unfinished (fractions, draws and temperatures as they were) and the caller must not use it.
// Kept state: the base-K temperatures solved, with the words they came from (kept_base_k), for
//      the energy balance that follows; the search lives within one call.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/lanes.h"
#include "src/insideout/simple.h"
#include "src/insideout/sumrates.h"
#include "src/records/records.h"
#include "src/shared/message.h"

namespace kdx {

namespace {

constexpr Int kSearchSteps = 20;
// Ceiling of a component's liquid flow on a stage, per unit of the column's feed: a guard against
// overflow only, far above any column's flows. A component whose stripping factors straddle 1
// inside a long column (stripped up below, absorbed above) leaves at neither end, and at the start's
// factors its flows grow exponentially in the stage count. Held at a ceiling a thousand feeds high,
// such a component was cut: it left the column short of it, so the start pass's product-rate search
// read the missing distillate as too little stripping (it scaled every factor by 3.5 on a 100-stage
// 20-component splitter), shut more components in, and the inside loop never recovered from flows
// pinned at the ceiling, whose differences are zero. Solved whole, the component still leaves in full
// and the loops see how each factor moves it.
constexpr Real kFlowCeiling = 1e100;

struct Ctx {
  Int n = 0, nc = 0;
  IVec ids, fl, fv;
  RMat alpha, l, v, x, y;
  RVec rl, rv, s, kb, lt, vt, wl, wv, xr;
  bool liquid_top = false, split = false;
  Real lt1 = 0;
};

Real avg(bool mass, Int nc, IVec ids, const Real* z) {
  Int n = nc;
  return mass ? PPUTL_AVEMW(&n, &ids(1), z) : PPUTL_AVEVL(&n, &ids(1), z);
}

// Step 5: stage-1 free water under subcooled reflux.
void free_water_split(Ctx& c, RVec t, RVec tstar) {
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (w < 1 || w > c.nc) return;
  Real lnw = 0;
  for (Int i = 1; i <= c.nc; ++i)
    if (i != w) lnw += c.l(i, 1);
  const Real lt1 = lnw + c.l(w, 1);
  UU_KDXC11.r(13) = lt1;
  c.lt1 = lt1;
  c.split = true;
  if (lt1 > 0.0)
    for (Int i = 1; i <= c.nc; ++i) c.xr(i) = c.l(i, 1) / lt1;
  const Real kw = std::exp(UU_KDXC11.r(1) + UU_KDXC11.r(2) * (1.0 / t(1) - 1.0 / tstar(1)));
  const Real wt = UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR) + c.l(w, 1) * c.rl(1);
  // Water no more volatile than the liquid it is in dissolves whole: the formula's limit as
  // KW falls to 1, where it would divide by zero (and turn negative below).
  const Real wd = kw > 1.0 ? std::min(wt, lnw * c.rl(1) * (1.0 / kw) / (1.0 - 1.0 / kw)) : wt;
  UU_KDXC11.r(14) = wt - wd;
  UU_KDXC11.r(15) = lnw * c.rl(1) + wd;
  for (Int i = 1; i <= c.nc; ++i)
    if (i != w) c.l(i, 1) *= c.rl(1);
  c.l(w, 1) = wd;
}

// Step 7: totals and base K-values; false when a total is below the floor.
bool totals(Ctx& c) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR), g50 = UU_KDXRC7.r(50);
  const bool from_liquid = (dms::given(g50) && g50 > floor) || DU_KHPFLG.i(1) == 1;
  bool ok = true;
  // Every evaluation of the inside loop's model: the views' ends checked once, then walked raw.
  const Int n = c.n, nc = c.nc;
  if (n < 1) return ok;
  if (nc > 0) (void)c.l(nc, n), (void)c.v(nc, n), (void)c.alpha(nc, n);
  (void)c.lt(n), (void)c.vt(n), (void)c.kb(n);
  const Int lm = c.l.rows(), vm = c.v.rows(), am = c.alpha.rows();
  Real *const ltp = c.lt.data(), *const vtp = c.vt.data(), *const kbp = c.kb.data();
  for (Int j = 1; j <= n; ++j) {
    // Only the basis the base K-value is taken on is summed beside the totals.
    const Real *const lp = c.l.data() + (j - 1) * lm, *const vp = c.v.data() + (j - 1) * vm;
    const Real* const ap = c.alpha.data() + (j - 1) * am;
    Real sl = 0, sv = 0, sbase = 0;
    if (from_liquid) {
      for (Int i = 0; i < nc; ++i) {
        sl += lp[i];
        sv += vp[i];
        sbase += ap[i] * lp[i];
      }
    } else {
      for (Int i = 0; i < nc; ++i) {
        sl += lp[i];
        sv += vp[i];
        sbase += vp[i] / ap[i];
      }
    }
    ltp[j - 1] = sl;
    vtp[j - 1] = sv;
    kbp[j - 1] = from_liquid ? sl / std::max(sbase, 1.0e-30) : sbase / std::max(sv, 1.0e-30);
    // An all-liquid top product leaves no vapour on stage 1 by design.
    const bool no_vapour_by_design = j == 1 && c.liquid_top;
    if (sl < floor || (sv < floor && !no_vapour_by_design)) ok = false;
  }
  return ok;
}

// Steps 8 to 10.
void fractions_and_draws(Ctx& c) {
  const Int n = c.n, nc = c.nc;
  if (nc > 0) (void)c.l(nc, n), (void)c.v(nc, n), (void)c.x(nc, n), (void)c.y(nc, n);
  (void)c.lt(n), (void)c.vt(n);
  const Int lm = c.l.rows(), vm = c.v.rows(), xm = c.x.rows(), ym = c.y.rows();
  const Real *const ltp = c.lt.data(), *const vtp = c.vt.data();
  for (Int j = 1; j <= n; ++j) {
    const Real *const lp = c.l.data() + (j - 1) * lm, *const vp = c.v.data() + (j - 1) * vm;
    Real *const xp = c.x.data() + (j - 1) * xm, *const yp = c.y.data() + (j - 1) * ym;
    const Real ltj = ltp[j - 1], vtj = vtp[j - 1];
    insideout::divide_into(nc, lp, ltj, xp);
    // Without vapour the stage keeps the vapour fractions it had.
    if (vtj > 0.0)
      insideout::divide_into(nc, vp, vtj, yp);
  }
  if (c.liquid_top) {
    c.vt(1) = 0.0;
    c.wv(1) = 0.0;
  } else {
    c.wv(1) = c.vt(1);
  }
  if (c.split) {
    c.lt(1) = c.lt1;
    c.wl(1) = (c.rl(1) - 1.0) * c.lt1;
  } else {
    c.wl(1) = (c.rl(1) - 1.0) * c.lt(1);
    for (Int i = 1; i <= c.nc; ++i) c.xr(i) = c.x(i, 1);
  }
  c.wl(n) = c.lt(n);
  if (n > 1) c.wv(n) = (c.rv(n) - 1.0) * c.vt(n);
  for (Int j = 2; j <= n - 1; ++j) {
    c.wl(j) = (c.rl(j) - 1.0) * c.lt(j);
    c.wv(j) = (c.rv(j) - 1.0) * c.vt(j);
  }
}

// Step 11: the search error in mole flow.
Real search_error(const Ctx& c, IVec lbasis, IVec vbasis, RVec lrate, RVec vrate) {
  const Int n = c.n, nc = c.nc, cs = UU_KDXRC1.i(uurc1::PAIR);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  Real err = 0;
  if (cs >= 7) {
    const Real bt = c.lt(n);
    const Int code = KDXR_RDIBAS.i(2);
    if (code == 1) err = KDXR_RDRBAS.r(3) / avg(true, nc, c.ids, &c.x(1, n)) - bt;
    else if (code == 2) err = KDXR_RDRBAS.r(4) / avg(false, nc, c.ids, &c.x(1, n)) - bt;
    else err = KDXR_KDXRC4.r(kdxrc4::B) - bt;
  } else {
    const Real d = c.wv(1) + c.wl(1);
    const Int code = KDXR_RDIBAS.i(1);
    auto dist_avg = [&](bool mass) {
      const Real ay = avg(mass, nc, c.ids, &c.y(1, 1)), ax = avg(mass, nc, c.ids, &c.x(1, 1));
      // Without a distillate the weights are undefined: the liquid's average stands in.
      return d > 0.0 ? (c.wv(1) * ay + c.wl(1) * ax) / d : ax;
    };
    if (code == 1) err = KDXR_RDRBAS.r(1) / dist_avg(true) - d;
    else if (code == 2) err = KDXR_RDRBAS.r(2) / dist_avg(false) - d;
    else err = KDXR_KDXRC4.r(kdxrc4::D) - d;
  }
  auto draw = [&](Int code, Real rate, const Real* z) {
    if (code == 1) return rate / avg(true, nc, c.ids, z);
    if (code == 2) return rate / avg(false, nc, c.ids, z);
    return rate;
  };
  for (Int j = 2; j <= n - 1; ++j)
    if (on(c.fl(j)) && lrate.size() >= j && lrate(j) >= floor) err = draw(lbasis(j), lrate(j), &c.x(1, j)) - c.wl(j);
  for (Int j = 2; j <= n; ++j)
    if (on(c.fv(j)) && vrate.size() >= j && vrate(j) >= floor) err = draw(vbasis(j), vrate(j), &c.y(1, j)) - c.wv(j);
  return err;
}

// Step 14: the temperature at which the base-K model gives Kb, its tangent above 2 T*.
void base_k_temperatures(const Ctx& c, RVec a, RVec b, RVec tstar, RVec t) {
  insideout::KeptBaseK& kept = insideout::kept_base_k();
  for (Int j = 1; j <= c.n; ++j) {
    if (b(j) == 0.0 || !(c.kb(j) > 0.0) || !(tstar(j) > 0.0)) continue;
    t(j) = insideout::base_k_temperature(std::log(c.kb(j)), a(j), b(j), tstar(j));
    kept.keep(j, c.kb(j), a(j), b(j), tstar(j), t(j));
  }
}

void traces(const Ctx& c, RVec t) {
  const Int lvl = ZMTH_KDXRC3.i(1);
  if (lvl >= 6) {
    insideout::vprint("CMBALQ", t, c.n, "T");
    insideout::cprint("CMBALQ", "X", c.x);
    insideout::cprint("CMBALQ", "Y", c.y);
  }
  if (lvl >= 10) {
    insideout::cprint("CMBALQ", "LI", c.l);
    insideout::cprint("CMBALQ", "VI", c.v);
  }
  if (lvl >= 9) {
    insideout::vprint("CMBALQ", c.lt, c.n, "L");
    insideout::vprint("CMBALQ", c.vt, c.n, "V");
  }
}

}  // namespace

insideout::KeptBaseK& insideout::kept_base_k() {
  static KeptBaseK k;
  return k;
}

Int CMBALQ(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, IVec ids, RMat feed, IVec nofeed,
           RMat alpha, IVec fl, IVec fv, RVec rl, RVec rv, RVec s, RVec kb, RMat l, RMat v, RMat x, RMat y, RVec, RVec,
           RVec lt, RVec vt, RVec wl, RVec wv, RVec ftot, RVec tstar, RVec, RVec t, RVec xr, const Int& search, RVec a,
           RVec b, RVec s0, RVec, IVec lbasis, IVec vbasis, RVec lrate, RVec vrate) {
  const Int n = nstg;
  Ctx c;
  c.n = n, c.nc = ncomp, c.ids = ids, c.fl = fl, c.fv = fv, c.alpha = alpha, c.l = l, c.v = v, c.x = x, c.y = y;
  c.rl = rl, c.rv = rv, c.s = s, c.kb = kb, c.lt = lt, c.vt = vt, c.wl = wl, c.wv = wv, c.xr = xr;
  // Step 1.
  KDXR_KDXRC6.r(kdxrc6::SB) = 1.0;
  KDXR_KDXRC6.i(kdxrc6::MEANLNS) = 0;
  if (n < 1) return 0;
  c.liquid_top = KDXR_KDXRC4.r(kdxrc4::RDV) < DMS_RGLOB.r(dmsw::FLOOR);
  const Real s1 = s(1);
  if (c.liquid_top) s(1) = 0.0;
  // Step 2.
  Int state = 0;
  Real lnsb = 0.0, params[6] = {-11.513, 11.513, 1.0e-5, 1.0e-5, 0.5, 0.0};
  if (on(search) && UU_KDXRC1.i(uurc1::PAIR) <= 12) {
    for (Int j = 1; j <= n; ++j) s0(j) = s(j);
    state = 1;
  }
  insideout::Scratch sc(DMS_PLEX);
  if (!sc.fits(4 * n)) return -1;
  RVec cap = sc.take(n), w1 = sc.take(n), w2 = sc.take(n), w3 = sc.take(n);
  // Step 3.
  for (Int j = 1; j <= n; ++j) cap(j) = kFlowCeiling * KDXR_KDXRC5.r(kdxrc5::FTOT);
  const Int lvl = ZMTH_KDXRC3.i(1);
  // The search keeps the scale whose product rate came closest: a trial scale that empties a
  // stage is a failed point of the search, not the column's state.
  Real best_lnsb = 0.0, best_err = std::numeric_limits<Real>::infinity(), evaluated = 0.0;
  bool redo = false;
  for (Int step = 1;; ++step) {
    // Steps 4 to 6.
    LKFREW(nstg, ncomp, p, nfs, feed, nofeed, rl, rv, wv, s, alpha, ftot, l, v, w1, w2, w3, lt, cap, t, tstar);
    c.split = false;
    if (UU_KDXRC1.i(uurc1::SUBCOOL) > 0 && UU_KDXC12.on(2)) free_water_split(c, t, tstar);
    if (c.liquid_top) {
      s(1) = s1;
      for (Int i = 1; i <= ncomp; ++i) v(i, 1) = alpha(i, 1) * s(1) * l(i, 1);
    }
    // Steps 7 to 10.
    const bool flows = totals(c);
    if (!flows && (redo || state <= 0 || !std::isfinite(best_err))) {
      traces(c, t);
      return -1;
    }
    if (flows) fractions_and_draws(c);
    if (redo || state <= 0) break;
    // Steps 11 to 13.
    Real err = std::numeric_limits<Real>::quiet_NaN();
    if (flows) {
      err = search_error(c, lbasis, vbasis, lrate, vrate) / KDXR_KDXRC5.r(kdxrc5::FTOT);
      if (std::abs(err) < best_err) best_err = std::abs(err), best_lnsb = lnsb;
    }
    evaluated = lnsb;
    ZMTH_ROOTFM(&state, &lnsb, &err, params);
    if (lvl >= 5)
      history(" SB ITERATION:  ITER=" + fmt::I(step, 3) + "  SBL=" + fmt::F(lnsb, 12, 5) + "  ERROR=" +
              fmt::F(err, 12, 5));
    const bool done = state <= 0 || step >= kSearchSteps;
    if (done) {
      // The profile in hand is the last point evaluated; take the best one when it is not.
      if (flows && evaluated == best_lnsb) break;
      lnsb = best_lnsb;
      redo = true;
    }
    for (Int j = 1; j <= n; ++j) s(j) = s0(j) * std::exp(lnsb);
    if (c.liquid_top) s(1) = 0.0;
  }
  // Step 14.
  base_k_temperatures(c, a, b, tstar, t);
  traces(c, t);
  return 0;
}

}  // namespace kdx
