// Stage component balances in stripping-factor form: feed walk, elimination, substitution.
#include "src/insideout/strip.h"

#include <algorithm>

namespace kdx::insideout {

Real FeedWalk::next(Int i, Int j) {
  if (on(nofeed_(j))) return 0.0;
  return feed_(i, ++col_);
}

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

void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l) {
  l(i, n) = std::min(cap(n), g(n));
  for (Int j = n - 1; j >= jtop; --j) l(i, j) = std::min(cap(j), g(j) + c(j) * l(i, j + 1));
}

}  // namespace kdx::insideout
