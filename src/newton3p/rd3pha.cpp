// RD3PHA: the liquid-liquid phase test of the three-phase Newton system (phase.h).
// In:     Pha (the item state); rdr3x4::THREE_PHASE, PHASE_TEST, BOTTOM_LOOP; stextr::EO and
//         UU_STEXTR word 10; uurc2::IALG, IINIT and UU_KDXRC2 word 28; uufw::FWON; uufw::WATER;
//         uueff::COMP_EFF and UU_KDXEFF word 2; KDXR_RDELEC 1, 2; rdr3x6::TOP, BOTTOM;
//         rdltrb::BOTTOM_ITEM; rdrea6::NCVAP; rdrea8::RIGOROUS; kdxrc8::NEWCOL; uurc1::LEVEL, OUTER;
//         rdrini::PASS, PASS_LIMIT; dmsw::RMISS, FLOOR and DMS_RGLOB word 5.
// Out:    fractions, liquid compositions, presence flags, solids flags, pair switches of every
//         item; hand-over compositions; vapour fractions of flashed pumparound returns (and the
//         vapour flow and composition of one whose liquid lies above its bubble point again);
//         KDXR_RDSPLT 1, 2; rdr3x4::PHASES_CHANGED (set with status 8, never cleared here).
// Status: Pha::status, 0 or 8 (the pattern of present phases changed: not an error).
// Kept:   nothing between calls.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/llex/records.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"

namespace kdx::rd3 {
namespace {

constexpr Real kSplitTol = 1.0e-7;
constexpr Int kSplitIter = 30;
// The vapour share of a flashed pumparound return below which it has no vapour.
constexpr Real kVapourGone = 1.0e-12;

Int get(const IVec& v, Int i) { return i >= 1 && i <= v.size() ? v(i) : 0; }
bool flag(const IVec& v, Int i) { return (get(v, i) & 1) != 0; }
void put(const IVec& v, Int i, bool on) {
  if (i >= 1 && i <= v.size()) v(i) = on ? -1 : 0;
}
bool has(const RMat& m, Int i) { return m.rows() > 0 && i >= 1 && i <= m.cols(); }

// What one call carries from item to item.
struct Run {
  Pha& a;
  Int nc = 0, nstg = 0, w5 = 0, ni = 0, nsol = 0, bottom = 0, npaint = 0, npareal = 0;
  bool three = false, open = false, fw = false;
  Real est = 0.5, fsum = 0.0, entry = 0.0, store = 0.5;
  Int count = 0;
  bool splitsw = false, start = false, failed = false;
  std::vector<Real> sv1, sv2, es1, es2, cs1, cs2, work;
  explicit Run(Pha& p) : a(p) {}
  Real& x1(Int k, Int i) const { return a.x1(k, i); }
  Real& x2(Int k, Int i) const { return a.x2(k, i); }
  Real& x(Int k, Int i) const { return a.x(k, i); }
  Real& b1(Int i) const { return a.b1(i); }
  Real& b2(Int i) const { return a.b2(i); }
};

// Step 2: the estimates of one call.
void fresh_estimates(Run& r) {
  const size_t n = size_t(r.nc);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  r.est = 0.5, r.fsum = 0.0, r.count = 0;
  r.splitsw = UU_KDXRC2.i(28) == 2;
  r.es1.assign(n, miss), r.es2.assign(n, miss), r.cs1.assign(n, 0.0), r.cs2.assign(n, 0.0);
  r.sv1.assign(n, miss), r.sv2.assign(n, miss);
  r.work.assign(size_t(64 * r.nc + 64 + r.nc * r.nc), 0.0);
}

// Step 4: the first decanter and the first pumparound start from what the stages found.
void item_estimates(Run& r, Int i) {
  const bool first_dec = i == r.nstg + 1, first_pa = i == r.w5 + 1;
  if (!first_dec && !first_pa) return;
  if (first_dec) {
    r.fsum = r.count >= 1 ? std::clamp(r.fsum / Real(r.count), 0.01, 0.99) : 0.5;
    r.est = r.fsum;
  } else {
    r.est = r.fsum;
  }
  if (r.count < 1) return;
  for (Int k = 1; k <= r.nc; ++k)
    r.es1[size_t(k - 1)] = r.cs1[size_t(k - 1)] / Real(r.count), r.es2[size_t(k - 1)] = r.cs2[size_t(k - 1)] / Real(r.count);
}

// Whether item i enters carrying both liquids as a pair of its own, one of them at a share the
// Newton solve took to zero: a kept liquid whose flow went to zero after the solve (its floor
// taken back) is a trace of that liquid, not a liquid to start afresh at the estimate split. In
// Newton mode only, where the liquids are unknowns of the solve and the pair is its answer; an
// outside loop on local models refits from the fresh start, and its decanter is handed a stage
// liquid the old pair no longer makes up.
bool faded_pair(const Run& r, Int i) {
  const Pha& a = r.a;
  if (!KDXR_RDREA8.on(rdrea8::RIGOROUS)) return false;
  if (!flag(a.pl1, i) || !flag(a.pl2, i) || !(r.entry == 0.0 || r.entry == 1.0)) return false;
  for (Int k = 1; k <= r.nc; ++k)
    if (r.x1(k, i) != r.x2(k, i)) return true;
  return false;
}

// Step 6: the item's own split when it has one, else the estimates, as the start of a new liquid.
void entry_split(Run& r, Int i) {
  r.entry = r.b1(i);
  if ((r.entry > 0.0 && r.entry < 1.0) || faded_pair(r, i)) {
    r.store = r.entry;
    for (Int k = 1; k <= r.nc; ++k) r.sv1[size_t(k - 1)] = r.x1(k, i), r.sv2[size_t(k - 1)] = r.x2(k, i);
    r.start = true;
  } else {
    r.store = r.est;
    r.sv1 = r.es1, r.sv2 = r.es2;
    r.start = r.nc >= 1 && dms::given(r.sv1[0]);
  }
}

Real& pa_real(const Run& r, Int k, Int w) { return r.a.pareal((k - 1) * r.npareal + w); }
Int pa_int(const Run& r, Int k, Int w) { return r.a.paint((k - 1) * r.npaint + w); }

// Step 7: decanters and pumparounds take their source stage's composition before the test.
void hand_over(Run& r, Int i) {
  Pha& a = r.a;
  Int src = 0, phase = 0, nphase = 1, rc = 0;
  const bool dec = i <= r.w5;
  if (dec) {
    const Int j = i - r.nstg;
    for (Int s = 1, seen = 0; s <= r.nstg && src == 0; ++s)
      if (!flag(a.nodec, s) && ++seen == j) src = s;
  } else {
    const Int k = i - r.w5;
    src = get(a.pasrc, k), phase = get(a.padraw, k), nphase = get(a.panph, k);
    rc = r.npaint >= 1 ? pa_int(r, k, 1) : 0;
  }
  if (src >= 1 && src <= r.nstg && flag(a.nofeed, i) && get(a.rxblk, i) == 0 && !KDXR_RDELEC.on(2))
    RD3PHF(a, i, src, phase, nphase, rc);
  if (!dec && nphase >= 2 && r.npaint >= 4 && r.npareal >= 3) {
    const Int k = i - r.w5;
    const Real lv = a.L(i) + a.V(i);
    // A return without flow keeps the fraction it had.
    if (pa_int(r, k, 4) == 0 && lv > 0.0) pa_real(r, k, 3) = a.V(i) / lv;
  }
}

// Step 9: a return that is all vapour; the named item keeps one liquid.
void all_vapour(Run& r, Int i) {
  Pha& a = r.a;
  put(a.pv, i, true);
  if (i == KDXR_RDR3X6.i(3)) {
    const bool second = r.three && flag(a.l2stg, i) && r.b2(i) > r.b1(i);
    r.b1(i) = second ? 0.0 : 1.0, r.b2(i) = second ? 1.0 : 0.0;
    put(a.pl1, i, !second), put(a.pl2, i, second);
  } else {
    r.b1(i) = r.b2(i) = 0.0;
    put(a.pl1, i, false), put(a.pl2, i, false);
  }
}

// The share of a flashed return's flow that a vapour it gets back starts with: a vapour at the
// flow floor would leave its equilibrium rows divided by that floor.
constexpr Real kVapourSeed = 1.0e-3;

// A flashed pumparound return that has no vapour: whether its liquid lies above its bubble point
// at its temperature and pressure (sum of K x above 1, the vapour taken at K x and the K values
// evaluated again there). The incipient vapour starts from the draw stage's vapour: started from
// the liquid itself an equation of state finds the liquid's own root for it, K = 1 and no answer.
// If so the vapour comes back at that composition with a small share of the return's flow: the
// solve would otherwise keep a liquid that flashes at the return's state.
bool vapour_returns(Run& r, Int i, Int src) {
  Pha& a = r.a;
  const Int nc = r.nc;
  if (nc < 1 || i > a.x.cols() || i > a.y.cols() || i > a.T.size() || i > a.P.size() || i > a.L.size() ||
      i > a.V.size() || a.idx.size() < nc || a.kops.size() < 6 * i || !(a.L(i) > 0.0) || !(a.T(i) > 0.0))
    return false;
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> x(m), y(m), k(m), dk(m);
  Real sv = 0.0;
  for (Int c = 1; c <= nc; ++c) {
    x[size_t(c - 1)] = std::max(a.x(c, i), 0.0);
    y[size_t(c - 1)] = src >= 1 && src <= a.y.cols() ? std::max(a.y(c, src), 0.0) : 0.0;
    sv += y[size_t(c - 1)];
  }
  if (!(sv > 0.0)) y = x;
  Int code = 1, st = 0;
  Real sum = 0.0;
  DMS_PPENT();
  for (int pass = 0; pass < 3 && st == 0; ++pass) {
    PPMON_KVL(&a.T(i), &a.P(i), x.data(), y.data(), &nc, a.idx.data(), &a.kops(6 * (i - 1) + 1),
              &UU_KDXRC1.i(uurc1::PLEVEL), &code, k.data(), dk.data(), &st);
    sum = 0.0;
    for (Int c = 0; c < nc; ++c) sum += k[size_t(c)] * x[size_t(c)];
    if (!(sum > 0.0)) break;
    for (Int c = 0; c < nc; ++c) y[size_t(c)] = k[size_t(c)] * x[size_t(c)] / sum;
  }
  DMS_PPEXT();
  if (st != 0 || !(sum > 1.0 + 1.0e-8) || !std::isfinite(sum)) return false;
  for (Int c = 1; c <= nc; ++c) a.y(c, i) = y[size_t(c - 1)];
  a.V(i) = kVapourSeed * a.L(i);
  return true;
}

// Step 8: the vapour; returns 10 (go on to the split), 9 (all vapour) or 14 (liquids decided).
int vapour(Run& r, Int i) {
  Pha& a = r.a;
  if (i < r.nstg || (i == r.nstg && !KDXR_RDLTRB.on(1))) return put(a.pv, i, true), 10;
  if (i <= r.w5) return put(a.pv, i, false), 10;
  const Int k = i - r.w5, nph = get(a.panph, k);
  if (nph >= 2) {
    const Real vf = r.npareal >= 3 ? pa_real(r, k, 3) : 0.0;
    // A return flashed below its bubble point keeps only the flow floor as vapour: its
    // equilibrium rows, divided by that flow, would make the Jacobian singular.
    bool present = vf > kVapourGone || i == r.bottom;
    if (!present && vapour_returns(r, i, get(a.pasrc, k))) {
      present = true;
      if (r.npareal >= 3 && pa_int(r, k, 4) == 0) pa_real(r, k, 3) = a.V(i) / (a.L(i) + a.V(i));
    }
    put(a.pv, i, present);
    return vf >= 1.0 - DMS_RGLOB.r(dmsw::FLOOR) ? 9 : 10;
  }
  put(a.pv, i, i == r.bottom);
  const Int rc = r.npaint >= 1 ? pa_int(r, k, 1) : 0;
  if (nph != 1) return 10;
  if (rc == 1) return 9;
  if (rc == 2 || rc == 3) {
    r.b1(i) = rc == 2 ? 1.0 : 0.0, r.b2(i) = rc == 2 ? 0.0 : 1.0;
    put(a.pl1, i, rc == 2), put(a.pl2, i, rc == 3);
    return 14;
  }
  return 10;
}

// The free water's share b of liquid x at the item's state under the column's free-water model:
// pure water beside a liquid x1 = (x - b e_w) / (1 - b) whose water is as fugacious as it,
// x1w phiL1w(x1) = phiW (the water monitor's, as the rows take them). g(b) = ln(x1w phiL1w / phiW)
// falls as b grows; its root is found to round-off by Newton steps kept inside a bracket, so that a
// split the Newton rows hold comes back as it was.
class FreeWaterShare {
 public:
  enum class Found { share, none, failed };
  FreeWaterShare(Run& r, Int i, Int w) : r_(r), i_(i), w_(w), x1_(size_t(r.nc)) {
    if (r.a.kops.size() >= 6 * i) opt_ = &r.a.kops(6 * (i - 1) + 1);
  }
  // From the estimate b: the share (none when the liquid holds all its water).
  Found solve(Real& b) {
    const Real xw = r_.x(w_, i_);
    Real lo = 0.0, hi = xw, gb = 0.0;
    if (opt_ == nullptr || !(xw > 0.0 && xw < 1.0)) return Found::failed;
    if (!g(lo, gb)) return Found::failed;
    if (!(gb > 0.0)) return Found::none;
    b = std::clamp(b, lo, hi);
    if (!g(b, gb)) return Found::failed;
    for (int it = 0; it < 200; ++it) {
      (gb > 0.0 ? lo : hi) = b;
      if (gb == 0.0) break;
      // The slope by a difference inside the bracket; a step that would leave it bisects.
      const Real h = 1.0e-7 * (hi - lo), bh = b + h <= hi ? b + h : b - h;
      Real gh = 0.0;
      if (!g(bh, gh)) return Found::failed;
      const Real slope = bh != b ? (gh - gb) / (bh - b) : 0.0;
      Real next = slope < 0.0 ? b - gb / slope : 0.5 * (lo + hi);
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
      if (next == b || next == lo || next == hi) break;
      b = next;
      if (!g(b, gb)) return Found::failed;
    }
    return g(b, gb) ? Found::share : Found::failed;
  }
  // The first liquid at the last share tried.
  const std::vector<Real>& x1() const { return x1_; }

 private:
  bool g(Real b, Real& out) {
    const Real left = 1.0 - b;
    for (Int k = 1; k <= r_.nc; ++k) x1_[size_t(k - 1)] = (r_.x(k, i_) - (k == w_ ? b : 0.0)) / left;
    Real& xw = x1_[size_t(w_ - 1)];
    xw = std::max(xw, 0.0);
    if (xw == 0.0) return out = -std::numeric_limits<Real>::infinity(), true;
    Int n = r_.nc, lvl = UU_KDXRC1.i(uurc1::PLEVEL), one = 1, zero = 0, st = 0;
    Real T = r_.a.T(i_), P = r_.a.P(i_), phiw = 0.0, philw = 0.0, s[8] = {}, vw = 1.0, dvw = 0.0;
    PPMON_WATMON(&T, &P, x1_.data(), &n, r_.a.idx.data(), opt_, &lvl, &one, &one, &zero, &zero, &zero, &phiw, &philw,
                 &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &vw, &dvw, &st);
    if (st != 0 || !(phiw > 0.0) || !(philw > 0.0)) return false;
    out = std::log(xw * philw / phiw);
    return std::isfinite(out);
  }

  Run& r_;
  Int i_, w_;
  const Int* opt_ = nullptr;
  std::vector<Real> x1_;
};

// Free-water split of the item's liquid. The split by liquid-liquid equilibrium decides whether
// the liquid holds free water; the column's free-water model then sets the split: the water phase
// pure water, the first liquid saturated as the rows saturate it (the equilibrium split leaves a
// trace of hydrocarbon in the water and the first liquid's water a little off the rows' answer).
void water_split(Run& r, Int i) {
  Pha& a = r.a;
  Int nc = r.nc, water = UU_KDXC13.i(uufw::WATER), maxit = kSplitIter, st = 0;
  Real T = a.T(i), P = a.P(i), tol = kSplitTol;
  DU_WSPLIT(&nc, a.idx.data(), &T, &P, &r.x(1, i), &water, &tol, &maxit, &r.x1(1, i), &r.x2(1, i), &r.b1(i), &r.b2(i),
            &st);
  if (st != 0 || water < 1 || water > nc || !(r.b1(i) > 0.0 && r.b2(i) > 0.0)) return;
  FreeWaterShare share(r, i, water);
  Real b = r.b2(i) * r.x2(water, i);
  switch (share.solve(b)) {
    case FreeWaterShare::Found::failed: return;
    case FreeWaterShare::Found::none: r.b1(i) = 1.0, r.b2(i) = 0.0; return;
    case FreeWaterShare::Found::share: break;
  }
  r.b1(i) = 1.0 - b, r.b2(i) = b;
  for (Int k = 1; k <= nc; ++k) r.x1(k, i) = share.x1()[size_t(k - 1)], r.x2(k, i) = k == water ? 1.0 : 0.0;
}

// Step 10c: the liquid-liquid method the input chose; a failure marks the call.
// In Newton mode the item's first liquid stands in the rows as a liquid whatever the equation of
// state calls its root at the iterate, so the split keeps a water liquid found beside a
// hydrocarbon phase it calls vapour-like. Split as one liquid instead, a stage below a long
// stabiliser's water zone kept 45 to 68 % water in one liquid whose equilibrium rows have no root
// near the iterate: the Newton step asked some 50 000 K of its temperature, the step limit cut
// every step to 1e-4 of itself, and the water front moved down a stage a solve until the run
// failed. The start's solves, on local models fitted to the start's liquids, split as before.
class KeepVapourLike {
 public:
  explicit KeepVapourLike(bool on) {
    const Int keep = on ? 1 : 0;
    FLSH_LLKEEP(&keep, &was_);
  }
  ~KeepVapourLike() { FLSH_LLKEEP(&was_, nullptr); }
  KeepVapourLike(const KeepVapourLike&) = delete;
  KeepVapourLike& operator=(const KeepVapourLike&) = delete;

 private:
  Int was_ = 0;
};

void ll_split(Run& r, Int i, bool effdiff) {
  const KeepVapourLike keep(KDXR_RDREA8.on(rdrea8::RIGOROUS));
  Pha& a = r.a;
  Int nc = r.nc, maxit = kSplitIter;
  Real T = a.T(i), P = a.P(i), tol = kSplitTol, a33 = UU_KDXRC7.r(33);
  Real* w = r.work.data();
  Real *x = &r.x(1, i), *x1 = &r.x1(1, i), *x2 = &r.x2(1, i);
  const Int set = get(a.kllset, i);
  // The item's two option sets: its own record, then its second-liquid record.
  Int pair[12] = {};
  const Int p2 = i + std::max<Int>(LLEX_RDNBOP.i(1), 0);
  for (int w = 1; w <= 6; ++w) {
    if (a.kops.size() >= 6 * i) pair[w - 1] = a.kops(6 * (i - 1) + w);
    if (a.kops.size() >= 6 * p2) pair[w + 5] = a.kops(6 * (p2 - 1) + w);
  }
  for (Int w = 1; w <= std::min<Int>(12, a.proppair.size()); ++w) a.proppair(w) = pair[w - 1];
  Int* opt = pair;
  if (effdiff || set != 0 || KDXR_RDELEC.on(1) || KDXR_RDELEC.on(2)) {
    const Int m = std::max<Int>(set, 1);
    const Real* coef = a.kllcof.size() >= 4 * nc * m ? &a.kllcof(4 * nc * (m - 1) + 1) : nullptr;
    Int setint = get(a.kllsetint, m), failed = 0, item = i, lvl = UU_KDXRC1.i(uurc1::PLEVEL),
        a35 = UU_KDXRC2.i(uurc2::MAXFL);
    Int k2 = KDXR_KDXKLL.i(2), k3 = KDXR_KDXKLL.i(3), t = 1, c24 = ZMTH_KDXRC3.i(24);
    const Real* e1 = has(a.e1, i) ? &a.e1(1, i) : nullptr;
    const Real* e2 = has(a.e2, i) ? &a.e2(1, i) : nullptr;
    FLSH_LLEQM(&item, &nc, &T, &P, x, x1, x2, a.l2comp.data(), &r.b1(i), &r.b2(i), e1, e2, a.idx.data(),
               pair, coef, &k2, a.kllint.data(), &k3, a.kllreal.data(), w, w, w, w, w, w, w, w, &a33,
               &tol, &set, &setint, &UU_KDXC12(uufw::FWON), &UU_KDXC13(uufw::WATER), &a35, &lvl, &c24, &t, &failed);
    r.failed = r.failed || (failed & 1) != 0;
  } else if (r.fw) {
    water_split(r, i);
  } else if (UU_KDXRC2.i(28) >= 3) {
    Int st = 0;
    FLSH_LLSHYB(&nc, &T, &P, &r.b1(i), &r.b2(i), &st, a.idx.data(), opt, x, x1, x2, w, w, w, w, w, w, w, w, w, w, w,
                w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, w, a.l2comp.data(), &a33);
    r.failed = r.failed || st > 2;
  } else {
    Int err = 0, sw = r.splitsw ? -1 : 0, c24 = ZMTH_KDXRC3.i(24), lvl = UU_KDXRC1.i(uurc1::PLEVEL);
    FLSH_LLSPLT(&nc, &T, &P, &r.b1(i), &r.b2(i), x, x1, x2, a.l2comp.data(), w, w, w, w, w, opt, a.idx.data(), w, w,
                w, w, w, w, w, w, w, w, w, w, &maxit, &tol, &sw, &c24, &lvl, &a33, &err);
    r.failed = r.failed || err != 0;
  }
}

// Step 10: the liquid split of the item.
void liquid_split(Run& r, Int i) {
  Pha& a = r.a;
  if (!r.three) {
    if (r.fw && (i == 1 || i == KDXR_RDR3X6.i(1)))
      water_split(r, i);
    else
      r.b1(i) = 1.0, r.b2(i) = 0.0;
    return;
  }
  if (i <= r.w5 && !flag(a.l2stg, i)) {
    Real keys = 0.0, rest = 0.0;
    for (Int k = 1; k <= r.nc; ++k) (flag(a.l2comp, k) ? keys : rest) += r.x(k, i);
    const bool second = !r.fw && keys >= rest;
    r.b1(i) = second ? 0.0 : 1.0, r.b2(i) = second ? 1.0 : 0.0;
    return;
  }
  bool effdiff = false;
  if ((UU_KDXEFF.on(1) || UU_KDXEFF.on(2)) && has(a.e1, i) && has(a.e2, i))
    for (Int k = 1; k <= r.nc; ++k) effdiff = effdiff || std::fabs(a.e1(k, i) - a.e2(k, i)) > DMS_RGLOB.r(dmsw::FLOOR);
  if (r.open && !r.fw && r.nc >= 1) {
    const Real d = r.x1(1, i) - r.x2(1, i);
    if (std::fabs(d) > DMS_RGLOB.r(5)) {
      r.b1(i) = std::clamp((r.x(1, i) - r.x2(1, i)) / d, 0.0, 1.0);
      r.b2(i) = 1.0 - r.b1(i);
    }
  }
  ll_split(r, i, effdiff);
  if (r.b1(i) > 0.0 && r.b1(i) < 1.0) {
    r.est = r.b1(i);
    for (Int k = 1; k <= r.nc; ++k) r.es1[size_t(k - 1)] = r.x1(k, i), r.es2[size_t(k - 1)] = r.x2(k, i);
    if (i <= r.nstg) {
      ++r.count;
      r.fsum += r.b1(i);
      for (Int k = 1; k <= r.nc; ++k) r.cs1[size_t(k - 1)] += r.x1(k, i), r.cs2[size_t(k - 1)] += r.x2(k, i);
    }
  }
}

// Step 11: presence from the split; a single liquid is both liquids' composition.
void presence(Run& r, Int i) {
  Pha& a = r.a;
  put(a.pl1, i, r.b1(i) > 0.0), put(a.pl2, i, r.b2(i) > 0.0);
  if (r.b1(i) != 0.0 && r.b2(i) != 0.0) return;
  const Int water = UU_KDXC13.i(uufw::WATER);
  for (Int k = 1; k <= r.nc; ++k) {
    r.x1(k, i) = r.x(k, i);
    r.x2(k, i) = r.fw ? (k == water ? 1.0 : 0.0) : r.x(k, i);
  }
}

// Step 13: start compositions for liquids the keep flags created.
void seed(Run& r, Int i) {
  if (r.start) {
    for (Int k = 1; k <= r.nc; ++k) r.x1(k, i) = r.sv1[size_t(k - 1)], r.x2(k, i) = r.sv2[size_t(k - 1)];
  } else {
    constexpr Real f = 10.0;
    for (Int k = 1; k <= r.nc; ++k) {
      const bool key = flag(r.a.l2comp, k);
      r.x1(k, i) = key ? r.x1(k, i) / f : r.x1(k, i) * f;
      r.x2(k, i) = key ? r.x2(k, i) * f : r.x2(k, i) / f;
    }
    Int nc = r.nc;
    ZMTH_NORM1(&nc, &r.x1(1, i));
    ZMTH_NORM1(&nc, &r.x2(1, i));
  }
  for (Int k = 1; k <= r.nc; ++k) r.x(k, i) = r.b1(i) * r.x1(k, i) + r.b2(i) * r.x2(k, i);
}

// The items whose second liquid the outside loop holds (hold_second_liquids).
std::vector<bool> held_second;

// A held second liquid the test found absent beside the first: seeded at kHeldShare of the
// item's liquid, leaning towards the liquid-2 key components as a reappearing liquid does, the
// first liquid keeping the item's composition. Answers whether it seeded.
constexpr Real kHeldShare = 1.0e-3;
bool hold_second(Run& r, Int i) {
  Pha& a = r.a;
  if (!r.three || r.open || r.fw || i < 1 || size_t(i) > held_second.size() || !held_second[size_t(i - 1)]) return false;
  if (!flag(a.pl1, i) || flag(a.pl2, i)) return false;
  r.b1(i) = 1.0 - kHeldShare, r.b2(i) = kHeldShare;
  put(a.pl2, i, true);
  constexpr Real f = 10.0;
  for (Int k = 1; k <= r.nc; ++k) {
    r.x1(k, i) = r.x(k, i);
    r.x2(k, i) = flag(a.l2comp, k) ? r.x(k, i) * f : r.x(k, i) / f;
  }
  Int nc = r.nc;
  ZMTH_NORM1(&nc, &r.x2(1, i));
  for (Int k = 1; k <= r.nc; ++k) r.x(k, i) = r.b1(i) * r.x1(k, i) + r.b2(i) * r.x2(k, i);
  return true;
}

// Free water an item must keep beside a first liquid that holds all its water comes at a trace
// share, the first liquid keeping the item's composition (a decanter below takes it as its own).
// Seeded as a second liquid is (half the liquid, the first liquid's water cut a hundredfold), the
// first liquid's local models were fitted where the solve never returns: an outside loop then
// converges with the condenser's water K some 5 % off the rigorous one.
constexpr Real kKeptWater = 1.0e-10;
void keep_free_water(Run& r, Int i) {
  r.b1(i) = 1.0 - kKeptWater, r.b2(i) = kKeptWater;
  put(r.a.pl2, i, true);
  const Int water = UU_KDXC13.i(uufw::WATER);
  for (Int k = 1; k <= r.nc; ++k) {
    r.x1(k, i) = r.x(k, i);
    r.x2(k, i) = k == water ? 1.0 : 0.0;
    r.x(k, i) = r.b1(i) * r.x1(k, i) + r.b2(i) * r.x2(k, i);
  }
}

// Step 12: liquids an item must keep, early in the solution or by its own flags.
void keep(Run& r, Int i) {
  if (hold_second(r, i)) return;
  Pha& a = r.a;
  const bool early = KDXR_KDXRC8.on(kdxrc8::NEWCOL) && r.three && UU_KDXRC1.i(uurc1::OUTER) <= 0 &&
                     KDXR_RDRINI.i(1) <= KDXR_RDRINI.i(2) && flag(a.l2stg, i) &&
                     (UU_KDXRC2.i(uurc2::IALG) < 5 || UU_KDXRC2.i(uurc2::IINIT) != 4);
  const bool k1 = flag(a.keep1, i) || early, k2 = flag(a.keep2, i) || early;
  const bool l1 = flag(a.pl1, i), l2 = flag(a.pl2, i);
  if (k1 && !k2) {
    if (!l1) r.b1(i) = 1.0, r.b2(i) = 0.0, put(a.pl1, i, true), put(a.pl2, i, false);
    return;
  }
  if (k2 && !k1) {
    if (!l2) r.b1(i) = 0.0, r.b2(i) = 1.0, put(a.pl1, i, false), put(a.pl2, i, true);
    return;
  }
  if (!k1 || (l1 && l2)) return;
  if (r.fw && !r.open && l1 && !l2) return keep_free_water(r, i);
  if (!l1) {
    r.b1(i) = r.open ? 1.0e-10 : r.store, r.b2(i) = r.open ? 0.9999999999 : 1.0 - r.store;
    put(a.pl1, i, true);
  }
  if (!l2) {
    r.b1(i) = r.open ? 0.9999999999 : r.store, r.b2(i) = r.open ? 1.0e-10 : 1.0 - r.store;
    put(a.pl2, i, true);
  }
  if (!r.open) seed(r, i);
}

// Step 14: the pair switches and solids flags from the phases the item now has.
void switches(Run& r, Int i) {
  Pha& a = r.a;
  const bool v = flag(a.pv, i), l1 = flag(a.pl1, i), l2 = flag(a.pl2, i);
  const bool ll = l1 && l2 && (!v || get(a.kllset, i) != 0 || r.nc > KDXR_RDREA6.i(rdrea6::NCVAP));
  put(a.swl, i, ll);
  put(a.sw1, i, l1 && v);
  put(a.sw2, i, l2 && v && !(l1 && ll));
  const bool solid = r.nsol > 0 && (l1 || l2);
  put(a.ps, i, solid);
  put(a.ps2, i, !r.three || (solid && l1 && !l2));
  if (r.three && std::fabs(r.b1(i) - r.entry) > 0.01) KDXR_RDSPLT.i(2) = 0;
}

// Step 15: the status from the presence flags the item had on entry.
void judge(Run& r, Int i, const bool was[3]) {
  Pha& a = r.a;
  const IVec* f[3] = {&a.pl1, &a.pl2, &a.pv};
  const bool now[3] = {flag(a.pl1, i), flag(a.pl2, i), flag(a.pv, i)};
  if (r.open && UU_STEXTR.on(10)) {
    // Only a phase that would appear counts; the flags stay as they were.
    if ((now[0] && now[1] && !(was[0] && was[1])) || (now[2] && !was[2])) a.status = 8;
    for (int p = 0; p < 3; ++p) put(*f[p], i, was[p]);
    return;
  }
  for (int p = 0; p < 3; ++p)
    if (now[p] != was[p]) a.status = 8;
}

void test_item(Run& r, Int i) {
  Pha& a = r.a;
  if (r.three) item_estimates(r, i);
  const bool was[3] = {flag(a.pl1, i), flag(a.pl2, i), flag(a.pv, i)};
  if (r.three) entry_split(r, i);
  if (i > r.nstg) hand_over(r, i);
  const int next = vapour(r, i);
  if (next == 9) {
    all_vapour(r, i);
  } else if (next == 10) {
    liquid_split(r, i);
    presence(r, i);
    keep(r, i);
  }
  switches(r, i);
  judge(r, i, was);
}

void failure_message() {
  if (KDXR_RDSPLT.i(1) != 0) return;
  KDXR_RDSPLT.i(1) = 1;
  message(name8("RD3PHA"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"      LIQUID-LIQUID SPLIT CALCULATION FAILED.  IF THE COLUMN",
           "      FAILED TO CONVERGE, TRY DIFFERENT LL-METH."});
}

}  // namespace

void RD3PHF(Pha& a, Int i, Int src, Int phase, Int nphase, Int rc) {
  const Int nc = a.x.rows();
  const RMat& from = phase == 0 ? a.x : phase == 1 ? a.y : phase == 2 ? a.x1 : a.x2;
  const auto solids = [&] {
    if (has(a.sc, i) && has(a.sc, src))
      for (Int k = 1; k <= a.sc.rows(); ++k) a.sc(k, i) = a.sc(k, src);
  };
  if (nphase >= 2) return solids();
  if (rc == 1) {
    for (Int k = 1; k <= nc; ++k) a.y(k, i) = from(k, src);
    return;
  }
  for (Int k = 1; k <= nc; ++k) {
    const Real v = from(k, src);
    a.x(k, i) = v;
    if (rc >= 2) a.x1(k, i) = v, a.x2(k, i) = v;
  }
  solids();
}

void hold_second_liquids(const std::vector<bool>& items) { held_second = items; }

void RD3PHA(Pha& a) {
  a.status = 0;
  KDXR_RDSPLT.i(2) = -1;
  if (!PXDN_RDR3X4.on(3)) return;
  Run r(a);
  r.nc = TPSR_RD3X1.i(rd3x1::NC), r.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  r.w5 = TPSR_RD3X1.i(rd3x1::NSTGD), r.ni = TPSR_RD3X1.i(rd3x1::NENTRY);
  r.nsol = KDXR_RDNSLD.i(words::NSOLID);
  r.npareal = TPSR_RDR3X1.i(rdr3x1::PAREAL), r.npaint = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  r.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  r.open = UU_STEXTR.on(stextr::EO);
  r.fw = UU_KDXC12.on(uufw::FWON);
  r.bottom = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? r.w5 + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1 : r.nstg;
  fresh_estimates(r);
  if (r.ni < 1) return;
  // An item the arrays do not describe is not tested.
  const Int last = std::min({r.ni, a.x.cols(), a.x1.cols(), a.x2.cols(), a.b1.size(), a.b2.size(), a.T.size()});
  for (Int i = 1; i <= last; ++i) test_item(r, i);
  // A split that failed leaves its item's phases as they were, so a second liquid may be missing
  // from a column that goes on to converge: say so whether or not the pattern changed.
  if (r.failed) failure_message();
  if (a.status != 8) return;
  PXDN_RDR3X4.i(2) = -1;
}

}  // namespace kdx::rd3

namespace kdx::rd3 {

IVec at_list(Int* base, Int pos, Int n) { return base && pos >= 1 && n > 0 ? IVec(base + pos - 1, n) : IVec(); }
RVec at_list(Real* base, Int pos, Int n) { return base && pos >= 1 && n > 0 ? RVec(base + pos - 1, n) : RVec(); }
RMat at_matrix(Real* base, Int pos, Int rows, Int cols) {
  return base && pos >= 1 && rows > 0 && cols > 0 ? RMat(base + pos - 1, rows, cols) : RMat();
}

Pha pha_args(Int* intv, Real* realv) {
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ni = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 0);
  const Int ns = std::max<Int>(TPSR_RD3X1.i(rd3x1::NSTG), 0), nsol = KDXR_RDNSLD.i(words::NSOLID);
  const Int npa = TPSR_RDR3X1.i(rdr3x1::NPA), nsets = std::max<Int>(KDXR_KDXKLL.i(1), 0);
  const auto ix = [&](int w) { return KDXR_RDINDX.i(w); };
  Pha a;
  a.x1 = at_matrix(realv, ix(rdindx::X1), nc, ni), a.x2 = at_matrix(realv, ix(rdindx::X2), nc, ni);
  a.x = at_matrix(realv, ix(rdindx::X), nc, ni), a.y = at_matrix(realv, ix(rdindx::Y), nc, ni);
  a.sc = at_matrix(realv, ix(43), nsol, ni);
  a.L = at_list(realv, ix(rdindx::L), ni), a.V = at_list(realv, ix(rdindx::V), ni);
  a.idx = at_list(intv, ix(rdindx::COMPS), KDXR_RDNSLD.i(words::NCTOT) > nc ? KDXR_RDNSLD.i(words::NCTOT) : nc);
  a.kops = at_list(intv, ix(rdindx::PROPREC), 6 * (ni + std::max<Int>(LLEX_RDNBOP.i(1), 0)));
  a.P = at_list(realv, ix(rdindx::P), ni), a.T = at_list(realv, ix(rdindx::T), ni);
  a.b1 = at_list(rw, KDXR_WUDL03.i(wudl03::BETA1), ni), a.b2 = at_list(rw, KDXR_WUDL03.i(wudl03::BETA2), ni);
  a.e1 = at_matrix(rw, KDXR_RDWORK.i(rdwork::E1), nc, ni), a.e2 = at_matrix(rw, KDXR_RDWORK.i(rdwork::E2), nc, ni);
  a.l2stg = at_list(iw, KDXR_RDWORK.i(rdwork::LLTEST), ni), a.l2comp = at_list(iw, KDXR_WUDL03.i(71), nc);
  a.kllcof = at_list(rw, KDXR_RDWRK2.i(rdwrk2::KLLCOF), 4 * nc * std::max<Int>(nsets, 1));
  a.kllint = at_list(intv, KDXR_KDXKLL.i(4), 1), a.kllreal = at_list(realv, KDXR_KDXKLL.i(5), 1);
  a.kllset = at_list(iw, KDXR_RDWRK2.i(rdwrk2::KLLOPT), ni),
  a.kllsetint = at_list(iw, KDXR_RDWRK2.i(rdwrk2::KLL_BASIS), std::max<Int>(nsets, 1));
  a.pl1 = at_list(intv, ix(79), ni), a.pl2 = at_list(intv, ix(80), ni), a.pv = at_list(intv, ix(81), ni);
  a.ps = at_list(intv, ix(82), ni), a.ps2 = at_list(intv, ix(83), ni);
  a.keep1 = at_list(intv, ix(88), ni), a.keep2 = at_list(intv, ix(89), ni);
  a.sw1 = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQ1), ni), a.sw2 = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQ2), ni);
  a.swl = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQLL), ni);
  a.nofeed = at_list(iw, KDXR_RDWORK.i(rdwork::NOFEED), ni), a.nodec = at_list(iw, KDXR_WUDL03.i(1), ns);
  a.pasrc = at_list(intv, ix(35), npa), a.padraw = at_list(intv, ix(47), npa), a.panph = at_list(intv, ix(37), npa);
  a.paint = at_list(intv, ix(90), npa * TPSR_RDR3X1.i(rdr3x1::PAWORDS));
  a.pareal = at_list(rw, KDXR_RDWORK.i(rdwork::PA_VALUES), npa * TPSR_RDR3X1.i(rdr3x1::PAREAL));
  a.rxblk = at_list(iw, KDXR_RDREAC.i(rdreac::STAGE_SET), ni);
  a.proppair = at_list(iw, UU_KDXRC1.i(uurc1::ISCRATCH), 12);
  return a;
}

}  // namespace kdx::rd3
