#include "src/shared/feed_split.h"
#include "engine/dms/given.h"

#include <cmath>

namespace kdx {

bool feed_at_phase_boundary(Real vf, Real floor, Real miss) {
  return dms::below_marker(vf, miss) && (vf <= floor || vf >= 1.0 - floor);
}

bool feed_phases_uncertain(Real vf, Real pfeed, Real pstage, Real floor, Real miss) {
  if (!dms::below_marker(vf, miss)) return true;
  if (vf > floor && vf < 1.0 - floor) return true;
  return (vf < floor && pfeed > pstage) || (std::abs(vf - 1.0) < floor && pfeed < pstage);
}

FeedSplit feed_split(const FeedSplitCase& f) {
  if (f.always) return FeedSplit::flash;
  const bool uncertain = feed_phases_uncertain(f.vf, f.pfeed, f.pstage, f.floor, f.miss);
  // An above-stage feed sends its vapour to the stage above: a flash finds that part. At its
  // bubble or dew point it is its one phase already, unless a stage model needs its phases and
  // they may change on the stage.
  if (f.code == 1 && f.flow > f.floor) {
    if (!feed_at_phase_boundary(f.vf, f.floor, f.miss)) return FeedSplit::flash;
    return f.boundary_phases_needed && uncertain ? FeedSplit::flash : FeedSplit::one_phase;
  }
  if (f.code >= 4 || !f.phases_needed) return FeedSplit::whole;
  return uncertain ? FeedSplit::flash : FeedSplit::whole;
}

}  // namespace kdx
