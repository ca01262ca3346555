// Stage component balances in stripping-factor form: feed walk, elimination, substitution.
#include "src/insideout/strip.h"

#include <algorithm>

namespace kdx::insideout {

Real FeedWalk::next(Int i, Int j) {
  if (on(nofeed_(j))) return 0.0;
  return feed_(i, ++col_);
}

namespace {

// The elimination carried in the pivots' excess over 1, e(j) = d(j) - 1: a component whose
// stripping factors stay below 1 for many stages has pivots that approach 1 geometrically, and
// held as d their excess rounds to nothing (d(j) == 1 exactly) after some forty stages; from
// there on the recursion keeps d at 1 whatever the factors below, so that where the factors rise
// past 1 (a component trapped between the sections of a long column) the solve sends the whole
// feed to the bottom, and one ulp more of excess sends it to the top. In the excess every term
// is a sum of non-negative parts, so nothing cancels.
void eliminate_excess(Int n, Int i, Int first, Real eprev, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d,
                      FeedWalk* feeds) {
  for (Int j = first; j <= n; ++j) {
    const Real dprev = 1.0 + eprev;
    c(j - 1) = a(j) / dprev;
    const Real ej = (eprev * rv(j) + (rv(j) - 1.0)) * c(j - 1) + (j < n ? rl(j) - 1.0 : 0.0);
    const Real dj = 1.0 + ej;
    if (d.size() >= j) d(j) = dj;
    if (feeds) g(j) = (g(j - 1) + feeds->next(i, j)) / dj;
    eprev = ej;
  }
}

}  // namespace

void eliminate_from(Int n, Int i, Int first, Real dprev, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d,
                    FeedWalk* feeds) {
  eliminate_excess(n, i, first, dprev - 1.0, rl, rv, a, c, g, d, feeds);
}

void eliminate(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d, FeedWalk* feeds) {
  const Real e1 = (rl(1) - 1.0) + a(1);
  const Real d1 = 1.0 + e1;
  if (d.size() >= 1) d(1) = d1;
  if (feeds) g(1) = feeds->next(i, 1) / d1;
  eliminate_excess(n, i, 2, e1, rl, rv, a, c, g, d, feeds);
}

void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l) {
  l(i, n) = std::min(cap(n), g(n));
  for (Int j = n - 1; j >= jtop; --j) l(i, j) = std::min(cap(j), g(j) + c(j) * l(i, j + 1));
}

}  // namespace kdx::insideout
