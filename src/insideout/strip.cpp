// Stage component balances in stripping-factor form: feed walk, elimination, substitution.
#include "src/insideout/strip.h"

#include <algorithm>
#include <type_traits>

namespace kdx::insideout {

void eliminate_from(Int n, Int i, Int first, Real dprev, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d,
                    FeedWalk* feeds) {
  for (Int j = first; j <= n; ++j) {
    c(j - 1) = a(j) / dprev;
    const Real dj = (dprev * rv(j) - 1.0) * c(j - 1) + (j < n ? rl(j) : 1.0);
    if (d.size() >= j) d(j) = dj;
    if (feeds) g(j) = (g(j - 1) + feeds->next(i, j)) / dj;
    dprev = dj;
  }
}

void eliminate(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d, FeedWalk* feeds) {
  const Real d1 = rl(1) + a(1);
  if (d.size() >= 1) d(1) = d1;
  if (feeds) g(1) = feeds->next(i, 1) / d1;
  eliminate_from(n, i, 2, d1, rl, rv, a, c, g, d, feeds);
}

// The pivots of a component whose stripping factors stay below 1 for many stages approach 1
// geometrically; held as d, their excess over 1 rounds to nothing (d == 1 exactly) after some
// fifty stages, and from there the recursion keeps d at 1 whatever the factors below: where they
// rise past 1 (a component trapped between the sections of a long column) the solve sent the
// whole feed to the bottom, and with one ulp more of excess to the top. The excess e = d - 1 is
// carried beside d (each of its terms a sum of non-negative parts, nothing cancels) and takes
// over once it is small enough for d to have lost its digits.
constexpr Real kExcessTakesOver = 1e-6;

void eliminate_in_excess_from(Int n, Int i, Int first, Real dprev, Real e, RVec rl, RVec rv, RVec a, RVec c, RVec g,
                              FeedWalk* feeds, const ExcessPivots& kept, const RatioExcess& less1) {
  if (first > n) return;
  // The hot walk of every component balance: the ends checked once, the arrays read raw.
  (void)a(first), (void)a(n), (void)rv(first), (void)rv(n), (void)c(first - 1), (void)c(n - 1);
  if (first < n) (void)rl(first), (void)rl(n - 1);
  if (feeds) (void)g(first - 1), (void)g(n), (void)feeds->flags()(first), (void)feeds->flags()(n);
  const Int nd = std::min(kept.d.size(), n), ne = std::min(kept.e.size(), n);
  if (nd >= first) (void)kept.d(nd);
  if (ne >= first) (void)kept.e(ne);
  // 0-based below: entry j of a view at [j - 1].
  const Real *const ap = a.data(), *const rvp = rv.data(), *const rlp = rl.data();
  Real *const cp = c.data(), *const gp = g.data(), *const kd = kept.d.data(), *const ke = kept.e.data();
  // One stage; the bottom one (no liquid draw ratio: its liquid is the product) apart, and the
  // feeds and the kept pivots chosen once for the walk rather than tested at every stage.
  const Real *const rv1 = less1.rv, *const rl1 = less1.rl;
  auto stage = [&](Int j, bool bottom, auto with_feeds, auto keeping, auto given) __attribute__((always_inline)) {
    const Real cj = ap[j - 1] / dprev;
    cp[j - 2] = cj;
    if constexpr (decltype(given)::value)
      e = (e * rvp[j - 1] + rv1[j - 1]) * cj + (bottom ? 0.0 : rl1[j - 1]);
    else
      e = (e * rvp[j - 1] + (rvp[j - 1] - 1.0)) * cj + (bottom ? 0.0 : rlp[j - 1] - 1.0);
    Real dj = (dprev * rvp[j - 1] - 1.0) * cj + (bottom ? 1.0 : rlp[j - 1]);
    if (e < kExcessTakesOver) dj = 1.0 + e;
    if constexpr (decltype(with_feeds)::value) gp[j - 1] = (gp[j - 2] + feeds->next_checked_stage(i, j)) / dj;
    if constexpr (decltype(keeping)::value) {
      if (j <= nd) kd[j - 1] = dj;
      if (j <= ne) ke[j - 1] = e;
    }
    dprev = dj;
  };
  auto walk = [&](auto with_feeds, auto keeping, auto given) __attribute__((always_inline)) {
    for (Int j = first; j < n; ++j) stage(j, false, with_feeds, keeping, given);
    stage(n, true, with_feeds, keeping, given);
  };
  const auto with_excess = [&](auto with_feeds, auto keeping) __attribute__((always_inline)) {
    if (rv1 && rl1) walk(with_feeds, keeping, std::true_type{});
    else walk(with_feeds, keeping, std::false_type{});
  };
  const bool keeping = nd >= first || ne >= first;
  if (feeds) {
    if (keeping) with_excess(std::true_type{}, std::true_type{});
    else with_excess(std::true_type{}, std::false_type{});
  } else {
    if (keeping) with_excess(std::false_type{}, std::true_type{});
    else with_excess(std::false_type{}, std::false_type{});
  }
}

void eliminate_in_excess(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, FeedWalk* feeds,
                         const ExcessPivots& kept, const RatioExcess& less1) {
  Real e = (rl(1) - 1.0) + a(1), dprev = rl(1) + a(1);
  if (e < kExcessTakesOver) dprev = 1.0 + e;
  if (feeds) g(1) = feeds->next(i, 1) / dprev;
  if (kept.d.size() >= 1) kept.d(1) = dprev;
  if (kept.e.size() >= 1) kept.e(1) = e;
  eliminate_in_excess_from(n, i, 2, dprev, e, rl, rv, a, c, g, feeds, kept, less1);
}

void eliminate_in_excess(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, FeedWalk* feeds) {
  eliminate_in_excess(n, i, rl, rv, a, c, g, feeds, ExcessPivots{});
}

namespace {

// The largest flow the closing substitution carries: far above any column's, far below overflow
// after one more product with a multiplier.
constexpr Real kClosingCeiling = 1e250;

// kClosing: the cap bounds the flow a stage keeps, while the recursion carries the balance's own
// flow up (see substitute_closing); otherwise the capped flow is carried.
template <bool kVapour, bool kClosing = false>
Real substitute_from_bottom(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l, RVec sc, RMat v) {
  const Int top = std::clamp<Int>(jtop, 1, n);
  (void)cap(top), (void)cap(n), (void)g(top), (void)g(n), (void)l(i, top), (void)l(i, n);
  if (top < n) (void)c(top), (void)c(n - 1);
  if constexpr (kVapour) (void)sc(top), (void)sc(n), (void)v(i, top), (void)v(i, n);
  // Row i of the stage-by-component array, stage j a column: checked above, walked raw (0-based).
  const Real *const capp = cap.data(), *const gp = g.data(), *const cp = c.data();
  const Int lm = l.rows();
  Real* const lp = l.data() + (i - 1);
  const Real* const scp = sc.data();
  const Int vm = v.rows();
  Real* const vp = kVapour ? v.data() + (i - 1) : nullptr;
  Real below = std::min(capp[n - 1], gp[n - 1]);
  lp[(n - 1) * lm] = below;
  if constexpr (kVapour) vp[(n - 1) * vm] = scp[n - 1] * below;
  Real carried = gp[n - 1];
  for (Int j = n - 1; j >= jtop; --j) {
    if constexpr (kClosing) {
      carried = gp[j - 1] + cp[j - 1] * carried;
      // A flow past anything a column can hold (or past the range of a real) goes on from the capped
      // one, as the plain substitution does.
      if (!(carried < kClosingCeiling)) carried = gp[j - 1] + cp[j - 1] * below;
      below = std::min(capp[j - 1], carried);
    } else {
      below = std::min(capp[j - 1], gp[j - 1] + cp[j - 1] * below);
    }
    lp[(j - 1) * lm] = below;
    if constexpr (kVapour) vp[(j - 1) * vm] = scp[j - 1] * below;
  }
  return kClosing ? carried : below;
}

}  // namespace

void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l) {
  substitute_from_bottom<false>(n, i, jtop, c, g, cap, l, RVec(), RMat());
}

void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l, RVec sc, RMat v) {
  substitute_from_bottom<true>(n, i, jtop, c, g, cap, l, sc, v);
}

Real substitute_closing(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l) {
  return substitute_from_bottom<false, true>(n, i, jtop, c, g, cap, l, RVec(), RMat());
}

void substitute_closing(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l, RVec sc, RMat v) {
  substitute_from_bottom<true, true>(n, i, jtop, c, g, cap, l, sc, v);
}

}  // namespace kdx::insideout
