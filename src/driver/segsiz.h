// Column-segment sizing data.
#pragma once
#include "core/types.h"

namespace kdx {

// The segments' first stages s[0..n-1] and s[n] one past the last sizing stage; ignored counts
// the given stage numbers left out. At most ten segments, and no more than lsizev / 30.
struct SegmentTable {
  Int n = 0;
  Int s[11] = {};
  Int ignored = 0;
};
SegmentTable segment_table(Int nstg, Int given, const Int* list, Int top, Int bottom, Int lsizev);

// ln(lambda) / (lambda - 1) of a stage pair, lambda = dy V / (dx L); 0 when the pair tells
// nothing (dx, L or lambda not above 0, dy 0) and 1 at lambda = 1.
Real transfer_unit_term(Real dx, Real dy, Real v, Real l);

// The feeds of the segment from stage f to e of an nstg-stage column (a feed above the top stage,
// stage 0, or below the bottom one counts at the column's ends) and the points they enter at:
// one for the segment, one more for a feed at either end and for each other stage a feed enters.
struct SegmentFeeds {
  Int count = 0;
  Int points = 1;
};
SegmentFeeds segment_feeds(Int f, Int e, Int nstg, const Int* stages, Int nfeed);

}  // namespace kdx
