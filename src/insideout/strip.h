// Stage component balances in stripping-factor form, shared by the inner-loop component solves:
// the walk of the compact feed matrix and the forward elimination and back substitution of one
// component. With a(j) the component stripping factor of stage j, the balance of stage j is
//   l(j-1) - (RL(j) + RV(j) a(j)) l(j) + a(j+1) l(j+1) = -f(j),
// RV(1) and RL(NSTG) taken as 1 (the top vapour and the bottom liquid are products).
#pragma once
#include "core/views.h"

namespace kdx::insideout {

// Feeds of a compact component-by-feed-stage matrix (one column per fed stage, stage order),
// read while the stages are visited top to bottom: the column advances once a fed stage has
// been passed.
class FeedWalk {
 public:
  FeedWalk(RMat feed, IVec nofeed) : feed_(feed), nofeed_(nofeed) {}
  // A walk that starts below the first `passed` fed stages.
  FeedWalk(RMat feed, IVec nofeed, Int passed) : feed_(feed), nofeed_(nofeed), col_(passed) {}
  // Inline: it is read once per stage and component of every balance.
  Real next(Int i, Int j) {
    if (on(nofeed_(j))) return 0.0;
    return feed_(i, ++col_);
  }
  // The same for a walk whose stages the caller has checked against the no-feed flags' ends.
  Real next_checked_stage(Int i, Int j) {
    if (on(nofeed_.data()[j - 1])) return 0.0;
    return feed_(i, ++col_);
  }
  const IVec& flags() const { return nofeed_; }

 private:
  RMat feed_;
  IVec nofeed_;
  Int col_ = 0;
};

// Forward elimination of one component from stage `first` (>= 2) to the bottom, given the pivot
// dprev of stage first - 1: multipliers c(j-1) = a(j)/d(j-1), pivots d(j) = (d(j-1) RV(j) - 1)
// c(j-1) + (RL(j), 1 at the bottom) and, with a feed walk, the particular solution
// g(j) = (g(j-1) + f(i,j))/d(j). d is stored when it has room (the Jacobian of the corrector
// needs every pivot). The feed walk must stand at stage `first`.
void eliminate_from(Int n, Int i, Int first, Real dprev, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d,
                    FeedWalk* feeds);

// The whole elimination of one component: stage 1 has the pivot RL(1) + a(1).
void eliminate(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, RVec d, FeedWalk* feeds);

// The whole elimination with the pivots' excess over 1 carried beside them, taking over where it
// is small (no pivots stored): the component balances of the inside loop, where a component
// trapped between the sections of a long column must not lose that excess to rounding.
void eliminate_in_excess(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, FeedWalk* feeds);

// What the elimination in excess carries past each stage: the pivot and its excess over 1.
struct ExcessPivots {
  RVec d, e;  // stored where they have room
};

// The draw ratios' excess over 1 of every stage, RV(j) - 1 and RL(j) - 1 (0-based, n entries
// each), formed once for all the components of a balance rather than for each.
struct RatioExcess {
  const Real* rv = nullptr;
  const Real* rl = nullptr;
};

// The elimination in excess resumed at stage `first` (>= 2) from the pivot dprev and excess e of
// stage first - 1, the feed walk standing at stage `first`; stores each stage's pivot and excess
// where `kept` has room. With the kept state of the stages above, it repeats the whole
// elimination's arithmetic exactly.
void eliminate_in_excess_from(Int n, Int i, Int first, Real dprev, Real e, RVec rl, RVec rv, RVec a, RVec c, RVec g,
                              FeedWalk* feeds, const ExcessPivots& kept, const RatioExcess& less1 = {});

// The whole elimination in excess, each stage's pivot and excess stored where `kept` has room.
void eliminate_in_excess(Int n, Int i, RVec rl, RVec rv, RVec a, RVec c, RVec g, FeedWalk* feeds,
                         const ExcessPivots& kept, const RatioExcess& less1 = {});

// Back substitution from the bottom up to stage jtop, every liquid flow held at its cap:
// l(i,n) = min(cap(n), g(n)), l(i,j) = min(cap(j), g(j) + c(j) l(i,j+1)).
void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l);

// The same, each stage's vapour flow v(i,j) = sc(j) l(i,j) formed as its liquid is.
void substitute(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l, RVec sc, RMat v);

// Back substitution whose cap bounds only the flow each stage keeps: the recursion goes on with
// the balance's own flow, u(j) = g(j) + c(j) u(j+1), l(i,j) = min(cap(j), u(j)). A component
// trapped between the sections of a long column climbs far past its cap in the middle; carried
// into the stages above, the capped flow would cut its top product to a sliver, the share of its
// feed that leaves there lost from the balance; carried uncapped, the stages above the trap hold
// what the balance makes.
// Answers the balance's own flow at stage jtop, which its cap may hold lower in l.
Real substitute_closing(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l);
void substitute_closing(Int n, Int i, Int jtop, RVec c, RVec g, RVec cap, RMat l, RVec sc, RMat v);

}  // namespace kdx::insideout
