/*
 * Finds lattice-tray areas and weirs from circle segments, lattice downcomer backup as a sum of
 * heads, and dual-flow flooding velocity; the three calculations share no state.
 */
#include "engine/sizing/custom_trays.h"

#include <algorithm>
#include <cmath>

#include "engine/sizing/hydraulics.h"

namespace kdx::sizing {

LatticeGeometry lattice_geometry(Real d, int n, Real width, Real gap, Real spacing) {
  LatticeGeometry g;
  if (!(d > 0.0) || n < 1 || !(width > 0.0) || !(gap >= 0.0) || (n > 1 && !(spacing > width))) return g;
  const Real r = 0.5 * d;
  g.total = 0.25 * kPi * d * d;
  for (int k = 0; k < n; ++k) {
    // Centres are symmetric about the axis: n = 3 at spacing 0.5 gives -0.5, 0 and 0.5.
    const Real x = (k - 0.5 * (n - 1)) * (n > 1 ? spacing : 0.0);
    const Real lo = x - 0.5 * width, hi = x + 0.5 * width;
    // Returning here leaves total and the earlier boxes' sums filled, so ok must be checked first.
    if (!(std::max(std::fabs(lo), std::fabs(hi)) < r)) return g;
    // The chord nearer the shell is the shorter: its weir must be longer than the two gaps.
    const Real outer = std::min(segment_chord(d, r - lo), segment_chord(d, r - hi)) - 2.0 * gap;
    if (!(outer > 0.0)) return g;
    // Both segments reach the shell on the positive side, so their difference is the strip between
    // the chords.
    g.dc_area += segment_area(d, r - lo) - segment_area(d, r - hi) - 2.0 * gap * width;
    g.weir += segment_chord(d, r - lo) + segment_chord(d, r - hi) - 4.0 * gap;
  }
  g.active = g.total - g.dc_area;
  g.ok = g.dc_area > 0.0 && g.active > 0.0;
  return g;
}

Real lattice_backup(Real ht, Real ql, Real exit, Real submergence) {
  return ht + apron_head(ql, exit) + std::max(submergence, 0.0);
}

Real dual_flow_flood_velocity(Real ratio, Real sigma, Real rhol, Real rhov) {
  if (!(rhol > rhov) || !(rhov > 0.0) || !(sigma > 0.0)) return 0.0;
  // A ratio of 0.01 with rhol/rhov = 10000 gives share 2, cutting the Kutateladze number from 3.2
  // to 0.8.
  const Real share = 1.0 + std::sqrt(std::max(ratio, 0.0) * std::sqrt(rhol / rhov));
  return kDualFlowFloodKu / (share * share) * std::pow(kGravity * sigma * (rhol - rhov), 0.25) / std::sqrt(rhov);
}

}  // namespace kdx::sizing
