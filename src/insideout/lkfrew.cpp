// LKFREW: stage component balances of the inside loop for all components, in stripping-factor
// form, by forward elimination and back substitution; the water component may decant a free
// water phase at the top stage.
//
// In:  NSTG, NCOMP, the compact feed matrix (one column per fed stage, stage order) with the
//      no-feed flags, side-draw ratios RL and RV, stage stripping factors S, relative
//      volatilities alpha, component feed totals (water's is the ceiling of the free-water
//      product), liquid-flow caps, T(1) and T*(1) for the water saturation factor.
// Out: l and v (NCOMP x NSTG), the three work vectors (multipliers, particular solution and
//      component stripping factors of the last component solved), and the free-water words
//      UU_KDXC11 5 and 6 and UU_KDXC12 2.
// No status: with S >= 0 and draw ratios >= 1 every pivot is at least 1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/strip.h"

namespace kdx {

namespace {

using insideout::FeedWalk;

// Component stripping factors sc(j) = alpha(i,j) S(j) of the stages from `first` to `last`.
void strip_factors(Int nstg, Int i, Int first, RMat alpha, RVec s, RVec sc, Int last) {
  last = std::min(last, nstg);
  if (first > last) return;
  // Every component of every balance: the ends checked once, the arrays walked raw (0-based).
  (void)alpha(i, first), (void)alpha(i, last), (void)s(first), (void)s(last), (void)sc(first), (void)sc(last);
  const Int m = alpha.rows();
  const Real* const ap = alpha.data() + (i - 1);
  const Real* const sp = s.data();
  Real* const scp = sc.data();
  for (Int j = first; j <= last; ++j) scp[j - 1] = ap[(j - 1) * m] * sp[j - 1];
}
void strip_factors(Int nstg, Int i, Int first, RMat alpha, RVec s, RVec sc) {
  strip_factors(nstg, i, first, alpha, s, sc, nstg);
}

// The eliminations of the last call made while recording, with the inputs they came from. A
// finite-difference Jacobian moves one stripping factor or draw ratio at a time: every stage
// above the first one moved eliminates exactly as at the base point, so each component's
// elimination resumes there from the kept pivots, excesses, multipliers and particular
// solutions, and only the stages from it down are eliminated again.
struct Kept {
  LkfrewKeep mode = LkfrewKeep::Off;
  bool valid = false;
  Int n = 0, nc = 0, nfcol = 0;
  std::vector<Real> s, rl, rv, cap, alpha, feed;
  std::vector<Int> nofeed;
  std::vector<Real> sc, c, g, d, e;  // one block of n a component
  // The stage the current call resumes at, 1 for a whole elimination, and the fed stages above it;
  // below `moved` every stage's S is the kept one (so are its component stripping factors).
  Int first = 1, fed_above = 0, moved = 0;
};
Kept& kept() {
  static Kept k;
  return k;
}

template <class T>
bool same_bits(const std::vector<T>& kept, const T* now, Int count) {
  return static_cast<Int>(kept.size()) == count && (count == 0 || std::memcmp(kept.data(), now, sizeof(T) * size_t(count)) == 0);
}

template <class T>
void keep(std::vector<T>& to, const T* from, Int count) {
  to.assign(from, from + count);
}

// At the start of a call: what it records, or where it resumes (Kept::first).
void prepare(Kept& k, Int nstg, Int ncomp, RMat feed, IVec nofeed, RVec rl, RVec rv, RVec s, RMat alpha, RVec cap) {
  k.first = 1, k.fed_above = 0, k.moved = nstg;
  const Int n = nstg, nf = feed.cols() * feed.rows();
  if (k.mode == LkfrewKeep::Record) {
    k.valid = false;
    k.n = n, k.nc = ncomp, k.nfcol = feed.cols();
    keep(k.s, s.data(), n), keep(k.rl, rl.data(), n), keep(k.rv, rv.data(), n), keep(k.cap, cap.data(), n);
    keep(k.alpha, alpha.data(), ncomp * n), keep(k.feed, feed.data(), nf), keep(k.nofeed, nofeed.data(), n);
    const size_t all = size_t(n) * size_t(ncomp);
    // Every component's plain solve writes its whole block.
    for (auto* v : {&k.sc, &k.c, &k.g, &k.d, &k.e}) v->resize(all);
    return;
  }
  if (k.mode != LkfrewKeep::Reuse || !k.valid || k.n != n || k.nc != ncomp || k.nfcol != feed.cols() ||
      alpha.rows() != ncomp || feed.rows() != ncomp)
    return;
  if (!same_bits(k.cap, cap.data(), n) || !same_bits(k.alpha, alpha.data(), ncomp * n) ||
      !same_bits(k.feed, feed.data(), nf) || !same_bits(k.nofeed, nofeed.data(), n))
    return;
  Int j = 1;
  const auto bits = [](Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  while (j <= n && bits(k.s[size_t(j - 1)], s(j)) && bits(k.rl[size_t(j - 1)], rl(j)) && bits(k.rv[size_t(j - 1)], rv(j)))
    ++j;
  k.first = j;
  Int moved = n;
  while (moved >= j && bits(k.s[size_t(moved - 1)], s(moved))) --moved;
  k.moved = moved;
  k.fed_above = 0;
  for (Int above = 1; above < j; ++above)
    if (!on(nofeed(above))) ++k.fed_above;
}

// Component i's block of a kept array.
RVec block(std::vector<Real>& v, Int n, Int i) { return RVec(v.data() + size_t(i - 1) * size_t(n), n); }

// The draw ratios' excess over 1 of the call's stages, shared by its components.
struct RatioRows {
  std::vector<Real> rv, rl;
  insideout::RatioExcess form(Int n, RVec rvv, RVec rlv) {
    rv.resize(size_t(std::max<Int>(n, 0))), rl.resize(rv.size());
    // RL(NSTG) is never read: the bottom liquid is the product.
    if (n > 0) (void)rvv(n);
    if (n > 1) (void)rlv(n - 1);
    for (Int j = 0; j < n; ++j) rv[size_t(j)] = rvv.data()[j] - 1.0;
    for (Int j = 0; j + 1 < n; ++j) rl[size_t(j)] = rlv.data()[j] - 1.0;
    return {rv.data(), rl.data()};
  }
};
RatioRows& ratio_rows() {
  static RatioRows r;
  return r;
}

// Steps 1 to 3 for component i: elimination (multipliers a, particular solution b), back
// substitution (the caps bound the stored flows, the balance carried past them), vapour flows.
void solve_plain(Int nstg, Int i, RMat feed, IVec nofeed, RVec rl, RVec rv, RVec s, RMat alpha, RVec a,
                 RVec b, RVec sc, RVec cap, RMat l, RMat v, const insideout::RatioExcess& less1) {
  Kept& k = kept();
  const Int first = k.mode == LkfrewKeep::Reuse ? k.first : 1;
  if (first >= 2) {
    // Resumed below the stages the call shares with the kept one.
    const Int above = first - 1, n = nstg;
    std::copy_n(block(k.sc, n, i).data(), above, sc.data());
    std::copy_n(block(k.g, n, i).data(), above, b.data());
    std::copy_n(block(k.c, n, i).data(), std::min(above, n - 1), a.data());
    FeedWalk fw{feed, nofeed, k.fed_above};
    strip_factors(nstg, i, first, alpha, s, sc, k.moved);
    if (k.moved < n) std::copy_n(block(k.sc, n, i).data() + std::max(k.moved, above), n - std::max(k.moved, above),
                                 sc.data() + std::max(k.moved, above));
    insideout::eliminate_in_excess_from(nstg, i, first, block(k.d, n, i)(above), block(k.e, n, i)(above), rl, rv, sc,
                                        a, b, &fw, insideout::ExcessPivots{}, less1);
  } else {
    FeedWalk fw{feed, nofeed};
    strip_factors(nstg, i, 1, alpha, s, sc);
    if (k.mode == LkfrewKeep::Record) {
      const Int n = nstg;
      insideout::eliminate_in_excess(nstg, i, rl, rv, sc, a, b, &fw,
                                     insideout::ExcessPivots{block(k.d, n, i), block(k.e, n, i)}, less1);
      std::copy_n(sc.data(), n, block(k.sc, n, i).data());
      std::copy_n(b.data(), n, block(k.g, n, i).data());
      std::copy_n(a.data(), n - 1, block(k.c, n, i).data());
    } else {
      insideout::eliminate_in_excess(nstg, i, rl, rv, sc, a, b, &fw, insideout::ExcessPivots{}, less1);
    }
  }
  insideout::substitute_closing(nstg, i, 1, a, b, cap, l, sc, v);
}

// Step 4 of the decant: stage-1 water liquid fixed at wd, the free-water product q solved for
// in its place; stage 2 receives wd plus the free-water reflux rw*q. Returns q.
Real solve_decant(Int nstg, Int w, RMat feed, IVec nofeed, RVec rl, RVec rv, RVec s, RMat alpha,
                  Real wd, Real rw, Real wtot, RVec a, RVec b, RVec sc, RVec cap, RMat l, RMat v) {
  FeedWalk fw{feed, nofeed};
  strip_factors(nstg, w, 1, alpha, s, sc);
  const Real f1 = fw.next(w, 1);
  const Real b1 = (f1 - (sc(1) + rl(1)) * wd) / (1.0 + rw);
  const Real a1 = sc(2) / (1.0 + rw);
  const Real d2 = rv(2) * sc(2) + (2 < nstg ? rl(2) : 1.0) - rw * a1;
  b(2) = (wd + fw.next(w, 2) + rw * b1) / d2;
  insideout::eliminate_from(nstg, w, 3, d2, rl, rv, sc, a, b, RVec(), &fw);
  const Real l2 = insideout::substitute_closing(nstg, w, 2, a, b, cap, l);
  for (Int j = 2; j <= nstg; ++j) v(w, j) = sc(j) * l(w, j);
  l(w, 1) = wd;
  v(w, 1) = sc(1) * wd;
  a(1) = a1;
  b(1) = b1;
  return std::min(wtot, b1 + a1 * l2);
}

}  // namespace

void lkfrew_keep(LkfrewKeep mode) {
  Kept& k = kept();
  k.mode = mode;
  if (mode == LkfrewKeep::Off) k = Kept{};
}

Int lkfrew_resumed_at() { return kept().first; }

void LKFREW(const Int& nstg, const Int& ncomp, const Int& /*p*/, const Int& /*nfs*/, RMat feed, IVec nofeed, RVec rl,
            RVec rv, RVec /*wv*/, RVec s, RMat alpha, RVec ftot, RMat l, RMat v, RVec wmul, RVec wsol, RVec wsc,
            RVec /*lt*/, RVec cap, RVec t, RVec tstar) {
  UU_KDXC11.r(uufw::FWR) = 0.0;
  UU_KDXC11.r(uufw::FWP) = 0.0;
  UU_KDXC12.set(2, false);
  if (ncomp <= 0) return;
  Kept& kp = kept();
  if (kp.mode != LkfrewKeep::Off) prepare(kp, nstg, ncomp, feed, nofeed, rl, rv, s, alpha, cap);

  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int iw = fw ? UU_KDXC13.i(uufw::WATER) : 0;
  const bool decant_ok = fw && iw >= 1 && iw <= ncomp && nstg >= 2;

  // Free-water step 1: the saturation factor G at the top (or subcooled reflux) temperature.
  Real g = 0.0;
  if (decant_ok) {
    Real ttop = t(1), aw = UU_KDXC11.r(1), bw = UU_KDXC11.r(2);
    if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
      ttop = UU_KDXC10.r(uufw::TSUB);
      aw = UU_KDXC11.r(9);
      bw = UU_KDXC11.r(10);
    }
    g = std::exp(aw + bw * (1.0 / ttop - 1.0 / tstar(1)));
  }

  const insideout::RatioExcess less1 = ratio_rows().form(nstg, rv, rl);
  Real hcsum = 0.0;  // stage-1 liquid of the components other than water
  for (Int i = 1; i <= ncomp; ++i) {
    if (decant_ok && i == iw) continue;
    solve_plain(nstg, i, feed, nofeed, rl, rv, s, alpha, wmul, wsol, wsc, cap, l, v, less1);
    hcsum += l(i, 1);
  }
  if (!decant_ok) {
    if (kp.mode == LkfrewKeep::Record) kp.valid = true;
    return;
  }

  // Free-water steps 2 to 5. With g <= 1 the hydrocarbon liquid can hold any amount of water.
  const Real wd = g > 1.0 ? hcsum / (g - 1.0) : 0.0;
  const Real rw = UU_KDXC11.r(7);
  Int nplain = 0, ndecant = 0;
  bool decanted = false;
  Real q = 0.0;
  while (true) {
    solve_plain(nstg, iw, feed, nofeed, rl, rv, s, alpha, wmul, wsol, wsc, cap, l, v, less1);
    ++nplain;
    if (kp.mode == LkfrewKeep::Record) kp.valid = true;
    const Real tot = hcsum + l(iw, 1);
    const Real xw = tot > 0.0 ? l(iw, 1) / tot : 0.0;
    if (g <= 1.0 || 1.0 / g > xw || nplain > 50 || ndecant > 50) break;
    q = solve_decant(nstg, iw, feed, nofeed, rl, rv, s, alpha, wd, rw, ftot(iw), wmul, wsol, wsc, cap, l, v);
    ++ndecant;
    if (q > 0.0 || nplain > 50 || ndecant > 50) {
      decanted = q > 0.0;
      break;
    }
  }
  if (decanted) {
    UU_KDXC11.r(uufw::FWP) = q;
    UU_KDXC11.r(uufw::FWR) = rw * q;
    UU_KDXC12.set(2, true);
  }
}

}  // namespace kdx
