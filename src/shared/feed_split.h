// When a feed is split into the vapour and liquid that enter the column. The set-up splits a feed
// and the column is solved with those parts; the report places the feed's parts on their stages
// by the same decision and the same flash (at the feed's own temperature and pressure), so its
// stage balances and efficiency audit check the column that was solved and not a different split.
#pragma once
#include "core/types.h"

namespace kdx {

// The feed's phases are not known from its stream, or may change on its stage: vapour fraction
// missing or strictly inside (e, 1 - e), a liquid above or a vapour below the stage pressure.
bool feed_phases_uncertain(Real vf, Real pfeed, Real pstage, Real floor, Real miss);

// A given vapour fraction within the floor of 0 or of 1: the feed is its one phase.
bool feed_at_phase_boundary(Real vf, Real floor, Real miss);

// One feed as the split decision sees it. The caller says which of its stage models need the
// feed's phases: the set-up knows the solve's (rate-based stages, stage extras, efficiencies,
// hydraulics); the report also its own pages (Murphree audits, profile summaries).
struct FeedSplitCase {
  Int code = 0;                       // feed convention: 1 above-stage, 2-3 on-stage, 4 decanter, 5-6 one phase
  Real flow = 0, vf = 0, pfeed = 0, pstage = 0;
  Real floor = 0, miss = 0;
  bool always = false;                // a stage model that takes every feed flashed
  bool phases_needed = false;         // an on-stage feed whose phases are in doubt is flashed
  bool boundary_phases_needed = false;  // likewise an above-stage feed at its bubble or dew point
};

enum class FeedSplit {
  whole,      // entered whole on its stage
  one_phase,  // an above-stage feed at its bubble (liquid, its stage) or dew point (vapour, above)
  flash,      // flashed at its own conditions into the parts that enter the column
};

FeedSplit feed_split(const FeedSplitCase& f);

}  // namespace kdx
