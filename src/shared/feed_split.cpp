#include "src/shared/feed_split.h"

#include <cmath>

namespace kdx {

bool feed_at_phase_boundary(Real vf, Real floor, Real miss) {
  return vf < miss && (vf <= floor || vf >= 1.0 - floor);
}

bool feed_phases_uncertain(Real vf, Real pfeed, Real pstage, Real floor, Real miss) {
  if (!(vf < miss)) return true;
  if (vf > floor && vf < 1.0 - floor) return true;
  return (vf < floor && pfeed > pstage) || (std::abs(vf - 1.0) < floor && pfeed < pstage);
}

}  // namespace kdx
