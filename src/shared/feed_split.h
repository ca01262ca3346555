// When a feed is split into the vapour and liquid that enter the column. The set-up splits a feed
// and the column is solved with those parts; the report places the feed's parts on their stages
// by the same tests and the same flash (at the feed's own temperature and pressure), so its stage
// balances and efficiency audit check the column that was solved and not a different split.
#pragma once
#include "core/types.h"

namespace kdx {

// The feed's phases are not known from its stream, or may change on its stage: vapour fraction
// missing or strictly inside (e, 1 - e), a liquid above or a vapour below the stage pressure.
bool feed_phases_uncertain(Real vf, Real pfeed, Real pstage, Real floor, Real miss);

// A given vapour fraction within the floor of 0 or of 1: the feed is its one phase.
bool feed_at_phase_boundary(Real vf, Real floor, Real miss);

}  // namespace kdx
