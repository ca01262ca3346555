// The free water decanted on stage 1 of the two-phase Newton system: the draw W (UU_KDXC11 word
// 6) and the part returned to stage 2 with the reflux, R (word 5), in the free-water reflux ratio
// RW (word 7). A ratio not given returns all the decanted water and draws none (as the inside-out
// balances take it); the Newton unknown is then R, as W would stay at zero. Kept state: none.
#pragma once
#include "engine/dms/given.h"
#include "engine/uu/uu.h"

namespace kdx::cmb {

// The draw and the returned water per unit of the free-water unknown.
struct FreeWaterSplit {
  Real drawn = 1.0, returned = 0.0;
  Real total() const { return drawn + returned; }
};
inline bool free_water_ratio_given() { return dms::given(UU_KDXC11.r(7)); }
inline FreeWaterSplit free_water_split() {
  return free_water_ratio_given() ? FreeWaterSplit{1.0, UU_KDXC11.r(7)} : FreeWaterSplit{0.0, 1.0};
}
// The unknown's value, and the draw and returned water it stands for.
inline Real free_water_unknown() {
  return UU_KDXC11.r(free_water_ratio_given() ? uufw::FWP : uufw::FWR);
}
inline void set_free_water(Real u) {
  const FreeWaterSplit s = free_water_split();
  UU_KDXC11.r(uufw::FWP) = u * s.drawn;
  UU_KDXC11.r(uufw::FWR) = u * s.returned;
}

}  // namespace kdx::cmb
