// CMB3X: component balance of the three-phase inside loop. With the simple models fixed, it finds
// the component flows of every stage and decanter and the liquid-liquid split BETA of every
// three-phase slot by a Newton iteration on the splits (the BETA loop); with word 4 of
// KDXR_RD3X4 set the scale SB of the stripping factors joins the unknowns to meet the specified
// product rate. Then the liquid, liquid-phase and vapour compositions, the base K-values and the
// bubble-point temperatures of every slot. CMBDX3 adds one component's share to one column of
// the Newton matrix.
//
// In:     the 59 arguments (stage arrays, decanter slots after the stages); rd3x2::RDV, LDV, SB,
//         VMIN, FREST, SPEC1; KDXR_RD3X3 1, 3; KDXR_RD3X4 4; rd3x1::NC, NSTG, NSTGD and TPSR_RD3X1
//         words 16, 18; UU_KDXRC2 word 31; UU_KDXRC7 word 6; uufw::FWON; uufw::WATER; ZMTH_KDXRC3 1.
// Out:    flows, compositions, BETA, S, Kb, T; KDXR_RD3X3 2 (active unknowns); SB.
// Status: argument 57: 0; -2 reflux fraction nil, -3 reflux fraction one with decanter refluxes
//         given (both only for this call); -1 step limit of the BETA loop; -4 free water with a
//         BETA below 0 after an unconverged loop. The last that occurred stands.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/iprint.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

constexpr Real kBetaMin = 1e-10;        // free water keeps a trace of the first liquid
constexpr Real kPivotMin = 1e-30;       // elimination pivots keep their sign above this
constexpr Real kSbStep = 0.5756462725;  // ln of 10^0.25: the largest change of SB in one pass
constexpr Int kResolves = 11;           // reduced re-solves in one pass
constexpr Int kBetaSteps = 30;          // Newton steps of the BETA loop when the input sets none
constexpr Real kResidualCap = 1e15;
constexpr Int kActiveListCode = 61;     // label of the list of the unknowns a re-solve keeps

// The call's arrays and the counts and options every step reads.
struct C3 {
  Int nc = 0, nstg = 0, nslot = 0, ld = 0, n = 0, water = 0, prod = 0, lvl = 0;
  bool fw = false, sbu = false;
  Real floor = 0, miss = 0, target = 0, g_h = 0;
  Real* v1 = nullptr;
  RVec s, kb, pv, pl1, pl2, beta, beta2, rvl, srel, a, b, t, tstar, dtdiff, e, d, save, dl, r2, res, rhs, wk, w;
  IVec nofeed, nodec, keyl2, nphase, dtopt, ids, list, mark, ownspl;
  RMat feed, li, alpha1, alpha2, alpha, gi, ci, gip, cip, x, x1, x2, ye, cll, mat, matc;
  // Unknown k's slot (0 for SB); the decanter slot a stage feeds (0: none); a slot's feeding stage.
  std::vector<Int> slot, dec, feeder;
  // G(i), dG/dBETA(d) of the distillate for the current pass.
  std::vector<Real> g, dg;
  Int dslot = 0;  // distillate slot, 0 when not three-phase
};

Real sb() { return KDXR_RD3X2.r(16); }

// Effective volatility of the two-phase liquid of slot j, and its slope in BETA(j).
Real eff_alpha(const C3& c, Int i, Int j) {
  const Real bj = c.beta(j);
  if (c.fw && i != c.water) return c.alpha1(i, j) / bj;
  return 1.0 / (bj / c.alpha1(i, j) + (1.0 - bj) / c.alpha2(i, j));
}
Real dalpha(const C3& c, Int i, Int j) {
  const Real al = c.alpha(i, j);
  if (c.fw && i != c.water) return -al / c.beta(j);
  return -al * al * c.cll(i, j);
}

// The slot whose split the liquid of stage j passes on with: its decanter, or the stage itself.
Int passing_slot(const C3& c, Int j) { return c.dec[j] != 0 ? c.dec[j] : j; }

// CI of the liquid stage j passes down, from the split of slot m, and its slope in BETA(m).
Real pass_coef(const C3& c, Int i, Int j, Int m) {
  if (c.fw && i != c.water) return c.pl1(j) * c.alpha(i, m) * c.beta(m) / c.alpha1(i, m);
  return c.alpha(i, m) * (c.pl1(j) * c.beta(m) / c.alpha1(i, m) + c.pl2(j) * (1.0 - c.beta(m)) / c.alpha2(i, m));
}
Real dpass_coef(const C3& c, Int i, Int j, Int m) {
  if (c.fw && i != c.water) return 0.0;  // the first liquid's share is whole: PL1 passes on
  return c.alpha(i, m) * (c.pl1(j) / c.alpha1(i, m) - c.pl2(j) / c.alpha2(i, m) - c.cll(i, m) * c.ci(i, j + 1));
}

// Steps 1-5: counts, limits, the unknowns, the distillate slot and the basis factors.
void setup(C3& c, Int& status, Real& f) {
  status = 0;
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  c.fw = UU_KDXC12.on(uufw::FWON);
  c.water = UU_KDXC13.i(uufw::WATER);
  c.sbu = KDXR_RD3X4.on(4);
  c.prod = TPSR_RD3X1.i(16);
  c.lvl = ZMTH_KDXRC3.i(1);
  c.dec.assign(c.nstg + 1, 0);
  c.feeder.assign(c.nslot + 1, 0);
  for (Int j = 1, k = 0; j <= c.nstg; ++j) {
    if (on(c.nodec(j)) || c.nstg + k + 1 > c.nslot) continue;
    ++k;
    c.dec[j] = c.nstg + k;
    c.feeder[c.nstg + k] = j;
  }
  c.slot.assign(1, 0);
  for (Int j = 1; j <= c.nslot; ++j)
    if (c.nphase(j) == 3 && (j <= c.nstg || on(c.ownspl(j)))) c.slot.push_back(j);
  if (c.sbu) c.slot.push_back(0);
  // The set-up counts the same unknowns; the count found here is the one the matrix is built on.
  c.n = static_cast<Int>(c.slot.size()) - 1;
  KDXR_RD3X3.i(2) = c.n;
  f = KDXR_RD3X3.r(3);
  Real& v1 = *c.v1;
  if (KDXR_RD3X2.r(1) > c.floor) v1 = std::max(KDXR_RD3X2.r(19), v1);
  v1 = std::min(KDXR_RD3X2.r(20), v1);
  const Int d0 = on(c.ownspl(1)) && c.nslot > c.nstg ? c.nstg + 1 : 1;
  c.dslot = c.nphase(d0) == 3 ? d0 : 0;
  const Int basis = TPSR_RD3X1.i(18);
  for (Int i = 1; i <= c.nc; ++i) c.w(i) = basis == 2 ? CMPMW(c.ids(i)) : basis == 3 ? CMPVLS(c.ids(i)) : 1.0;
  for (Int k = 1; k <= c.n; ++k) c.mark(k) = 0;
  for (Int j = 1; j <= c.nslot; ++j)
    for (Int i = 1; i <= c.nc; ++i) c.gi(i, j) = c.ci(i, j) = c.gip(i, j) = c.cip(i, j) = 0.0;
  c.target = KDXR_RD3X2.r(21);
  if (std::abs(c.target) < c.floor) c.target = c.target < 0.0 ? -c.floor : c.floor;
  c.g.assign(c.nc + 1, 0.0);
  c.dg.assign(c.nc + 1, 0.0);
}

// Step 7: a total reflux fraction of nil or of one (with decanter refluxes given) is moved for
// this call only, so that the balances stay solvable.
void reflux_fraction(C3& c, Int& status) {
  const Int d1 = passing_slot(c, 1);
  const Real bd = c.beta(d1), rf = c.pl1(1) * bd + c.pl2(1) * (1.0 - bd);
  if (c.lvl >= 7) history("   CMB3X:  REFLUX FRACTION=" + fmt::E(rf, 12, 5));
  RVec& present = bd < c.floor ? c.pl2 : c.pl1;
  if (rf < c.floor) {
    present(1) = 0.1;
    status = -2;
  } else if (std::abs(1.0 - rf) < c.floor && std::abs(KDXR_RD3X2.r(2)) > c.floor) {
    present(1) = 0.9;
    status = -3;
  }
}

// Step 8: effective volatilities, stripping factors, feeds, the coefficients of the liquid from
// above and the distillate's liquid share G.
void coefficients(C3& c) {
  for (Int j = 1; j <= c.nslot; ++j) {
    if (c.fw) c.beta(j) = std::max(c.beta(j), kBetaMin);
    c.beta2(j) = 1.0 - c.beta(j);
    for (Int i = 1; i <= c.nc; ++i) c.alpha(i, j) = eff_alpha(c, i, j);
  }
  for (Int j = 2; j <= c.nstg; ++j) c.s(j) = sb() * c.srel(j);
  for (Int j = 1, fed = 0; j <= c.nstg; ++j) {
    if (!on(c.nofeed(j))) {
      ++fed;
      for (Int i = 1; i <= c.nc; ++i) c.gi(i, j) = c.feed(i, fed);
    }
    if (j < c.nstg)
      for (Int i = 1; i <= c.nc; ++i) c.ci(i, j + 1) = pass_coef(c, i, j, passing_slot(c, j));
  }
  if (c.prod != 2) return;
  const Int dd = c.dslot == 0 ? 1 : c.dslot;
  const Real bd = c.beta(dd);
  for (Int i = 1; i <= c.nc; ++i) {
    const Real u1 = (1.0 - c.pl1(1)) / c.alpha1(i, dd), u2 = (1.0 - c.pl2(1)) / c.alpha2(i, dd);
    const bool one = c.fw && i != c.water;
    c.g[i] = one ? bd * u1 : bd * u1 + (1.0 - bd) * u2;
    c.dg[i] = one ? u1 : u1 - u2;
  }
  c.g_h = c.s(1) * *c.v1;
}

// Stripping product of stage j for component i: the vapour it sends up per mole of its liquid.
Real strip(const C3& c, Int i, Int j) { return j == 1 ? *c.v1 * c.s(1) * c.alpha(i, 1) : c.alpha(i, j) * c.s(j); }

// Forward elimination of component i: pivots D, couplings E, eliminated coefficients c (CIP) and
// right-hand sides g (GIP). A pivot below 1e-30 keeps its sign (stage 1 has none to floor).
void eliminate(C3& c, Int i) {
  const Int n = c.nstg;
  c.d(n) = 1.0 + strip(c, i, n);
  c.e(n) = 0.0;
  c.gip(i, n) = c.gi(i, n) / c.d(n);
  c.cip(i, n) = c.ci(i, n) / c.d(n);
  for (Int j = n - 1; j >= 1; --j) {
    c.e(j) = c.pv(j + 1) * strip(c, i, j + 1);
    Real dj = strip(c, i, j) + 1.0 - c.cip(i, j + 1) * c.e(j);
    if (j > 1 && std::abs(dj) < kPivotMin) dj = dj < 0.0 ? -kPivotMin : kPivotMin;
    c.d(j) = dj;
    c.gip(i, j) = (c.e(j) * c.gip(i, j + 1) + c.gi(i, j)) / dj;
    c.cip(i, j) = j > 1 ? c.ci(i, j) / dj : 0.0;
  }
}

// Back substitution of the right-hand sides r (overwritten by the eliminated ones) into out.
void substitute(const C3& c, Int i, RVec r, RVec out) {
  const Int n = c.nstg;
  r(n) = r(n) / c.d(n);
  for (Int j = n - 1; j >= 1; --j) r(j) = (c.e(j) * r(j + 1) + r(j)) / c.d(j);
  out(1) = r(1);
  for (Int j = 2; j <= n; ++j) out(j) = c.cip(i, j) * out(j - 1) + r(j);
}

// Step 9: the component balances; each decanter slot takes the flows of the stage that feeds it.
void balances(C3& c) {
  for (Int i = 1; i <= c.nc; ++i) {
    eliminate(c, i);
    c.li(i, 1) = c.gip(i, 1);
    for (Int j = 2; j <= c.nstg; ++j) c.li(i, j) = c.cip(i, j) * c.li(i, j - 1) + c.gip(i, j);
    for (Int m = c.nstg + 1; m <= c.nslot; ++m) c.li(i, m) = c.feeder[m] ? c.li(i, c.feeder[m]) : 0.0;
  }
}

// The distillate product of component i (product code 2) and the product flow of the residual.
Real product(const C3& c, Int i) {
  if (c.prod == 1) return c.li(i, c.nstg);
  const Int dd = c.dslot == 0 ? 1 : c.dslot;
  return (c.g[i] * c.alpha(i, dd) + c.g_h * c.alpha(i, 1)) * c.li(i, 1);
}

// Step 10: split residuals of the BETA slots, then the product-rate residual.
void residuals(C3& c) {
  for (Int k = 1; k <= c.n; ++k) {
    const Int j = c.slot[k];
    if (j == 0) {
      Real sum = 0.0;
      for (Int i = 1; i <= c.nc; ++i) sum += c.w(i) * product(c, i);
      c.res(k) = (KDXR_RD3X2.r(21) - sum) / c.target;
      continue;
    }
    Real r = 0.0;
    for (Int i = 1; i <= c.nc; ++i) r += c.cll(i, j) * c.alpha(i, j) * c.li(i, j);
    c.res(k) = r;
  }
}

// Right-hand side of the derivative balances of component i: minus the change of the tridiagonal
// operator times the flows, for the unknown of slot cs (0: ln SB).
void derivative_rhs(const C3& c, Int i, Int cs, RVec r) {
  const Int n = c.nstg;
  for (Int j = 1; j <= n; ++j) r(j) = 0.0;
  auto dstrip = [&](Int j) -> Real {  // change of the stripping product of stage j
    if (cs == 0) return j >= 2 ? strip(c, i, j) : 0.0;
    if (cs != j) return 0.0;
    return dalpha(c, i, j) * (j == 1 ? *c.v1 * c.s(1) : c.s(j));
  };
  for (Int j = 1; j <= n; ++j) {
    Real v = dstrip(j) * c.li(i, j);
    if (j < n) v -= c.pv(j + 1) * dstrip(j + 1) * c.li(i, j + 1);
    r(j) -= v;
  }
  if (cs == 0) return;
  // The coefficient of the liquid passed on moves with the split it is passed with: the stage's
  // own, its decanter's own, or the stage's copied into its decanter.
  for (Int j = 1; j < n; ++j) {
    const Int m = passing_slot(c, j);
    const bool moves = m == cs || (m != j && j == cs && !on(c.ownspl(j)));
    if (moves) r(j + 1) += dpass_coef(c, i, j, m) * c.li(i, j);
  }
}

// Step 11: the Newton matrix, one column per unknown, from one derivative solve per component.
void newton_matrix(C3& c) {
  for (Int k = 1; k <= c.n; ++k)
    for (Int r = 1; r <= c.n; ++r) c.mat(r, k) = 0.0;
  const Int dd = c.dslot;
  for (Int i = 1; i <= c.nc; ++i) {
    eliminate(c, i);
    for (Int k = 1; k <= c.n; ++k) {
      derivative_rhs(c, i, c.slot[k], c.r2);
      substitute(c, i, c.r2, c.dl);
      Int col = k - 1;
      Real dgd = dd != 0 ? c.dg[i] : 0.0;
      CMBDX3(i, col, c.slot[k], c.nc, c.nstg, c.nslot, c.ld, c.nphase, c.nodec, c.ownspl, nullptr, c.li, c.alpha, c.cll,
             c.dl, c.mat, c.prod, c.target, dgd, c.g[i], c.g_h, dd, c.w, c.beta);
    }
  }
}

// Step 12: the convergence measure over the unknowns not removed, and the right-hand side.
Real measure(C3& c, Int m) {
  Real sum = 0.0;
  for (Int k = 1; k <= c.n; ++k) {
    if (c.mark(k) == 0) sum += std::pow(std::min(std::abs(c.res(k)), kResidualCap), 2);
    c.rhs(k) = -c.res(k);
  }
  return m > 0 ? std::sqrt(sum / static_cast<Real>(m)) : 0.0;
}

// Dense solve of the m x m system in mat; false when a scalar system is singular.
bool solve(C3& c, Int m) {
  if (m == 1) {
    if (std::abs(c.mat(1, 1)) < c.floor) return false;
    c.rhs(1) /= c.mat(1, 1);
    return true;
  }
  ZMTH_LINEQ(c.mat.data(), &m, &c.ld, c.rhs.data(), c.wk.data());
  return true;
}

// Step 15: the step factor that keeps SB within a factor of 10^0.25 and within [1e-10, 1e10].
bool limit_sb(C3& c, Real s, Real& f) {
  if (!c.sbu) return true;
  const Real lo = std::log(1e-10 / sb()), hi = std::log(1e10 / sb());
  if (std::abs(s) > kSbStep) f = std::min(f, kSbStep / std::abs(s));
  if (s < 0.0) f = std::min(f, lo / s);
  if (s > 0.0) f = std::min(f, hi / s);
  if (c.lvl >= 8) history(" SB = " + fmt::E(sb(), 12, 5));
  return f >= c.floor;
}

// Where the split of slot j lies by its own liquid alone, with the present flows: the root in
// BETA of sum l (q - 1) / (1 + BETA (q - 1)), q = alpha2 / alpha1, which falls with BETA; 1 when
// even BETA = 1 leaves it positive (one first liquid), 0 when BETA = 0 leaves it negative. -1
// when the slot has no such split (free water, a factor at zero, no liquid).
Real own_split(const C3& c, Int j) {
  if (c.fw) return -1.0;
  const auto g = [&](Real b) {
    Real r = 0.0;
    for (Int i = 1; i <= c.nc; ++i) {
      const Real q = c.alpha2(i, j) / c.alpha1(i, j);
      r += std::max(c.li(i, j), 0.0) * (q - 1.0) / (1.0 + b * (q - 1.0));
    }
    return r;
  };
  Real lt = 0.0;
  for (Int i = 1; i <= c.nc; ++i) {
    if (!(c.alpha1(i, j) > 0.0 && c.alpha2(i, j) > 0.0)) return -1.0;
    lt += std::max(c.li(i, j), 0.0);
  }
  if (!(lt > 0.0)) return -1.0;
  if (g(1.0) >= 0.0) return 1.0;
  if (g(0.0) <= 0.0) return 0.0;
  Real lo = 0.0, hi = 1.0;
  for (int it = 0; it < 100 && hi - lo > 1e-14; ++it) {
    const Real mid = 0.5 * (lo + hi);
    (g(mid) > 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Steps 16-17 for one solve: steps the unknowns of the list (k-th entry of the step is unknown
// list(k)); an unknown that leaves (0, 1) is removed with its stepped value saved. True when one was.
// A step that throws a split past a bound its own liquid does not reach (a mostly hydrocarbon
// liquid sent whole to the water liquid, whose volatilities would strip it of every hydrocarbon)
// holds that split at its own root instead.
bool step_betas(C3& c, Int m, bool reduced, Real f) {
  bool removed = false;
  for (Int q = 1; q <= m; ++q) {
    const Int k = reduced ? c.list(q) : q, j = c.slot[k];
    if (j == 0) continue;
    c.save(j) = c.beta(j);
    Real nb = c.beta(j) + f * c.rhs(q);
    if (!(nb > 0.0 && nb < 1.0)) {
      const Real own = own_split(c, j);
      if (own > 0.0 && nb <= 0.0) nb = own;
      c.mark(k) = 1;
      c.save(j) = nb;
      removed = true;
    }
    c.beta(j) = nb;
  }
  return removed;
}

// Step 17: re-solves without the removed unknowns. Returns false when the loop must end (every
// unknown removed, a singular scalar system or a step factor below the floor); m and s out.
bool resolve(C3& c, Real& f, Int& m, Real& s) {
  for (Int pass = 1; pass <= kResolves; ++pass) {
    for (Int k = 1; k <= c.n; ++k)
      if (c.slot[k] != 0) c.beta(c.slot[k]) = c.save(c.slot[k]);
    m = 0;
    for (Int k = 1; k <= c.n; ++k)
      if (c.mark(k) == 0) c.list(++m) = k;
    if (c.lvl >= 8) {
      const Name8 nm = name8("CMB3X");
      const Int code = kActiveListCode;
      DU_IPRINT(&nm.w[0], c.list.data(), &m, &code);
    }
    KDXR_RD3X3.i(2) = m;
    if (m == 0) return false;
    for (Int q = 1; q <= m; ++q) {
      for (Int p = 1; p <= m; ++p) c.mat(p, q) = c.matc(c.list(p), c.list(q));
      c.rhs(q) = -c.res(c.list(q));
    }
    if (!solve(c, m)) return false;
    s = c.rhs(m);
    if (!limit_sb(c, s, f)) return false;
    if (!step_betas(c, m, true, f)) return true;
  }
  return true;
}

// Step 18: BETA back into [0, 1] (free water keeps a trace), decanters copying their stage, SB.
void clamp_and_scale(C3& c, Real f, Real s) {
  for (Int k = 1; k <= c.n; ++k) {
    const Int j = c.slot[k];
    if (j == 0) continue;
    if (c.beta(j) > 1.0) c.beta(j) = 1.0;
    if (c.beta(j) < 0.0) c.beta(j) = c.fw ? kBetaMin : 0.0;
  }
  for (Int m = c.nstg + 1; m <= c.nslot; ++m)
    if (c.feeder[m] != 0 && !on(c.ownspl(c.feeder[m]))) c.beta(m) = c.beta(c.feeder[m]);
  if (c.sbu) KDXR_RD3X2.r(16) = sb() * std::exp(f * s);
}

// A split held at its own root inside (0, 1) is an unknown again: its residual counts in the next
// convergence measure, which a split held at a bound it crossed does not. Returns the active count.
Int keep_inner_splits(C3& c) {
  Int m = 0;
  for (Int k = 1; k <= c.n; ++k) {
    const Int j = c.slot[k];
    if (j != 0 && c.mark(k) != 0 && c.beta(j) > 0.0 && c.beta(j) < 1.0) c.mark(k) = 0;
    if (c.mark(k) == 0) ++m;
  }
  KDXR_RD3X3.i(2) = m;
  return m;
}

// Steps 6-19: the BETA loop. Returns the last convergence measure.
Real beta_loop(C3& c, Int& status, Real f) {
  const Real tol = std::min(UU_KDXRC7.r(6), 1e-10);
  // A limit the input leaves unset (the missing marker, or below zero) would never be reached:
  // the loop would run on for ever on a split that does not converge.
  const Int given = UU_KDXRC2.i(31);
  const Int maxit = given >= 0 && dms::given(given) ? given : kBetaSteps;
  Int m = c.n;
  // Active unknowns of the previous pass: a pass that ends with the same set takes a full step
  // next, so that stages held at a bound do not halve every later step.
  Int last = c.n;
  for (Int k = 0;; ++k) {
    reflux_fraction(c, status);
    coefficients(c);
    balances(c);
    if (c.n == 0) return 0.0;
    residuals(c);
    newton_matrix(c);
    const Real e = measure(c, KDXR_RD3X3.i(2));
    if (c.lvl >= 6) {
      const std::string line = fmt::X(14) + "  *** BETA LOOP ITERATION *** " + fmt::I(k, 4) + fmt::X(3) +
                               fmt::I(KDXR_RD3X3.i(2), 4) + fmt::X(3) + fmt::E(e, 12, 5);
      history(line);
      terminal({line});
    }
    if (c.lvl >= 10) {
      const Name8 nm = name8("CMB3X");
      const Int code = 5;
      DU_APRINT(&nm.w[0], c.mat.data(), &c.ld, &c.n, &code);
    }
    if (e < tol) return e;
    if (k >= maxit) {
      status = -1;
      return e;
    }
    m = c.n;
    KDXR_RD3X3.i(2) = m;
    for (Int q = 1; q <= c.n; ++q)
      for (Int p = 1; p <= c.ld; ++p) c.matc(p, q) = c.mat(p, q);
    for (Int q = 1; q <= c.n; ++q) c.mark(q) = 0;
    if (!solve(c, c.n)) return e;
    Real s = c.rhs(c.n);
    if (!limit_sb(c, s, f)) return e;
    const bool removed = step_betas(c, c.n, false, f);
    if (c.lvl >= 8) {
      const Name8 nm = name8("CMB3X");
      const Int codes[3] = {34, 59, 60};
      DU_VPRINT(&nm.w[0], c.beta.data(), &c.nslot, &codes[0]);
      DU_VPRINT(&nm.w[0], c.res.data(), &c.n, &codes[1]);
      DU_VPRINT(&nm.w[0], c.rhs.data(), &c.n, &codes[2]);
    }
    if (removed && !resolve(c, f, m, s)) return e;
    clamp_and_scale(c, f, s);
    m = keep_inner_splits(c);
    f = m == last ? 1.0 : 0.5;
    last = m;
  }
}

// Step 20: an unconverged loop leaves BETA inside [0, 1].
void clamp_unconverged(C3& c, Int& status) {
  for (Int j = 1; j <= c.nslot; ++j) {
    if (c.beta(j) > 1.0) {
      c.beta(j) = 1.0;
      c.beta2(j) = 0.0;
    } else if (c.beta(j) < 0.0) {
      if (c.fw) {
        c.beta(j) = kBetaMin;
        c.beta2(j) = 0.9999999999;
        status = -4;
      } else {
        c.beta(j) = 0.0;
        c.beta2(j) = 1.0;
      }
    }
  }
}

// Step 21: totals, vapour flows and compositions of every slot.
void flows(C3& c) {
  const bool vdist = KDXR_RD3X2.r(1) > c.floor;
  for (Int j = 1; j <= c.nslot; ++j) {
    Real lt = 0.0, vt = 0.0;
    for (Int i = 1; i <= c.nc; ++i) {
      lt += std::max(c.li(i, j), 0.0);
      Real v = 0.0;
      if (j <= c.nstg && !(c.fw && i != c.water && c.beta(j) < c.floor)) v = c.s(j) * c.alpha(i, j) * c.li(i, j);
      if (j == 1 && vdist) v *= *c.v1;
      c.gip(i, j) = v;
      vt += std::max(v, 0.0);
    }
    if (dms::below_marker(c.rvl(j), c.miss)) c.rvl(j) = vt / std::max(lt, c.floor);
    for (Int i = 1; i <= c.nc; ++i) {
      const Real xi = lt > 0.0 ? std::max(c.li(i, j) / lt, 0.0) : 0.0;
      c.x(i, j) = c.gi(i, j) = xi;
      c.ci(i, j) = vt > 0.0 ? std::max(c.gip(i, j) / vt, 0.0) : 0.0;
    }
  }
}

void normalise(const C3& c, RMat m, Int j) {
  Real sum = 0.0;
  for (Int i = 1; i <= c.nc; ++i) sum += m(i, j);
  if (sum > 0.0)
    for (Int i = 1; i <= c.nc; ++i) m(i, j) /= sum;
}

// Step 22: the two liquids; the second is the one richer in its key components.
void liquid_phases(C3& c) {
  for (Int j = 1; j <= c.nslot; ++j) {
    if (c.beta(j) < c.floor || 1.0 - c.beta(j) < c.floor) {
      for (Int i = 1; i <= c.nc; ++i) c.x1(i, j) = c.x2(i, j) = c.x(i, j);
      continue;
    }
    for (Int i = 1; i <= c.nc; ++i) {
      const Real q = c.alpha2(i, j) / c.alpha1(i, j);
      c.x2(i, j) = c.x(i, j) / (1.0 + c.beta(j) * (q - 1.0));
      c.x1(i, j) = q * c.x2(i, j);
    }
    normalise(c, c.x1, j);
    normalise(c, c.x2, j);
    Real k1 = 0.0, k2 = 0.0;
    for (Int i = 1; i <= c.nc; ++i)
      if (on(c.keyl2(i))) {
        k1 += c.x1(i, j);
        k2 += c.x2(i, j);
      }
    if (k2 > k1) continue;
    std::swap(c.beta(j), c.beta2(j));
    for (Int i = 1; i <= c.nc; ++i) std::swap(c.x1(i, j), c.x2(i, j));
  }
}

// Steps 23-24: equilibrium vapour, base K-values and the bubble-point temperatures from the base
// K model (beyond twice the reference temperature along its tangent there).
void bubble_points(C3& c) {
  for (Int j = 1; j <= c.nslot; ++j) {
    Real sum = 0.0;
    for (Int i = 1; i <= c.nc; ++i) sum += c.alpha(i, j) * c.x(i, j);
    sum = std::max(sum, c.floor);
    for (Int i = 1; i <= c.nc; ++i) c.ye(i, j) = c.alpha(i, j) * c.x(i, j) / sum;
    if (dms::below_marker(c.rvl(j), c.miss)) continue;  // a held ratio keeps its temperature and Kb
    c.kb(j) = 1.0 / sum;
    // A decanter held below its stage's temperature takes it from the stage, not from a bubble point.
    const Int fs = j > c.nstg ? c.feeder[j] : 0;
    if (fs != 0 && c.dtopt(j - c.nstg) == 2) continue;
    insideout::simple_temperature(c.kb(j), c.a(j), c.b(j), c.tstar(j), c.t(j), true, c.t(j));
    if (j <= c.nstg && c.dec[j] != 0) {
      const Int k = c.dec[j] - c.nstg;
      if (c.dtopt(k) == 2) c.t(c.dec[j]) = c.t(j) - c.dtdiff(k);
    }
  }
}

}  // namespace

void CMBDX3(const Int& i, Int& col, const Int& cs, const Int& ncomp, const Int& nstg, const Int& nslot, const Int& ld,
            IVec nphase, IVec nodec, IVec ownspl, const Real* /*not read*/, RMat l, RMat alpha, RMat cll, RVec dl,
            RMat mat, const Int& prod, const Real& target, const Real& dgd, const Real& g, const Real& h,
            const Int& dslot, RVec w, RVec beta) {
  (void)ncomp;
  (void)ld;
  ++col;
  // Decanter slots take the derivative of the stage that feeds them, in stage order.
  for (Int j = 1, k = 0; j <= nstg && nstg + k < nslot; ++j)
    if (!on(nodec(j))) dl(nstg + ++k) = dl(j);
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int water = UU_KDXC13.i(uufw::WATER);
  Int row = 0;
  for (Int j = 1; j <= nslot; ++j) {
    if (!(nphase(j) == 3 && (j <= nstg || on(ownspl(j))))) continue;
    ++row;
    const Real a = alpha(i, j), c = cll(i, j), lj = l(i, j), dj = dl(j);
    if (fw && i != water) {
      mat(row, col) += dj / beta(j);
      if (j == cs) mat(row, col) -= lj / (beta(j) * beta(j));
    } else {
      mat(row, col) += c * a * dj;
      if (j == cs) mat(row, col) -= c * c * a * a * lj;
    }
  }
  if (!KDXR_RD3X4.on(4)) return;
  ++row;
  Real v = 0.0;
  if (prod == 1) {
    v = -w(i) * dl(nstg);
  } else if (prod == 2) {
    const Int dd = dslot == 0 ? 1 : dslot;
    v = -w(i) * dl(dd) * (g * alpha(i, dd) + h * alpha(i, 1));
    if (cs == 1) v += w(i) * h * alpha(i, 1) * alpha(i, 1) * l(i, 1) * cll(i, 1);
    if (dslot != 0 && cs == dslot) v -= w(i) * l(i, 1) * alpha(i, dd) * (dgd - cll(i, dd) * g * alpha(i, dd));
  }
  mat(row, col) += v / target;
}

void CMB3X(const Int& ld, RVec s, RVec kb, Real* /*scratch4*/, Real& v1, RVec pv, RVec pl1, RVec pl2, RVec beta,
           RVec beta2, IVec nofeed, IVec /*nofeed, again*/, IVec nodec, IVec keyl2, RMat feed, RMat li, RMat alpha1,
           RMat alpha2, RMat alpha, RMat gi, RMat ci, RMat gip, RMat cip, const Int& /*emb_status*/, RVec rvl,
           RVec srel, RMat x, RMat x1, RMat x2, RVec a, RVec b, RVec t, RMat ye, RVec tstar, IVec nphase, IVec dtopt,
           RVec dtdiff, IVec ids, RVec e, RVec d, RVec al, RVec sal, RVec save, RVec dl1, RVec dl2, RVec res, RMat mat,
           RVec rhs, RVec wk, Real* /*tmp*/, RMat matc, RVec w, IVec list, IVec mark, RMat cll, IVec ownspl,
           Int& status, Word* /*dstore*/, Word* /*iplex*/) {
  (void)al;
  (void)sal;
  C3 c;
  c.nc = TPSR_RD3X1.i(rd3x1::NC);
  c.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  c.nslot = TPSR_RD3X1.i(rd3x1::NSTGD);
  c.ld = ld;
  c.v1 = &v1;
  c.s = s, c.kb = kb, c.pv = pv, c.pl1 = pl1, c.pl2 = pl2, c.beta = beta, c.beta2 = beta2, c.rvl = rvl;
  c.srel = srel, c.a = a, c.b = b, c.t = t, c.tstar = tstar, c.dtdiff = dtdiff, c.e = e, c.d = d, c.save = save;
  c.dl = dl1, c.r2 = dl2, c.res = res, c.rhs = rhs, c.wk = wk, c.w = w;
  c.nofeed = nofeed, c.nodec = nodec, c.keyl2 = keyl2, c.nphase = nphase, c.dtopt = dtopt, c.ids = ids;
  c.list = list, c.mark = mark, c.ownspl = ownspl;
  c.feed = feed, c.li = li, c.alpha1 = alpha1, c.alpha2 = alpha2, c.alpha = alpha, c.gi = gi, c.ci = ci;
  c.gip = gip, c.cip = cip, c.x = x, c.x1 = x1, c.x2 = x2, c.ye = ye, c.cll = cll, c.mat = mat, c.matc = matc;

  const Real pl1_in = pl1(1), pl2_in = pl2(1);
  Real f = 1.0;
  setup(c, status, f);
  const Real e_last = beta_loop(c, status, f);
  const Real tol = std::min(UU_KDXRC7.r(6), 1e-10);
  if (e_last > tol) {
    if (c.lvl >= 5 && KDXR_RD3X3.i(2) > 0)
      history("   ***** COMPONENT MASS BALANCE ITERATION FAILED TO CONVERGE *****");
    clamp_unconverged(c, status);
    // The splits may have moved since the last balances: the flows are made to agree with them.
    coefficients(c);
    balances(c);
  }
  flows(c);
  liquid_phases(c);
  bubble_points(c);
  pl1(1) = pl1_in;
  pl2(1) = pl2_in;
  if (c.lvl >= 9) {
    const Name8 nm = name8("CMB3X");
    const Int code = 34;
    DU_CPRINT(&nm.w[0], "GI", gi.data(), &c.nc, &c.nslot, ids.data());
    DU_CPRINT(&nm.w[0], "CI", ci.data(), &c.nc, &c.nslot, ids.data());
    DU_CPRINT(&nm.w[0], "LI", li.data(), &c.nc, &c.nslot, ids.data());
    DU_CPRINT(&nm.w[0], "GIP", gip.data(), &c.nc, &c.nslot, ids.data());
    DU_CPRINT(&nm.w[0], "ALPHA1", alpha1.data(), &c.nc, &c.nslot, ids.data());
    DU_CPRINT(&nm.w[0], "ALPHA2", alpha2.data(), &c.nc, &c.nslot, ids.data());
    DU_VPRINT(&nm.w[0], beta.data(), &c.nslot, &code);
  }
}

}  // namespace kdx
