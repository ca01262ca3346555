// Where a row's slope in a stage pressure goes among the pressure unknowns of the two-phase
// Newton system: the stage's own unknown, or the profile form's top pressure and drops by where
// the stage lies on their line.
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"

namespace kdx::cmb {

Real profile_slope_cond(Int j) { return j >= 2 ? 1.0 : 0.0; }

// The stages below the condenser's drop step down the line from stage 2 (from stage 1 where the
// profile has no condenser drop of its own), a column's drop divided over the intervals.
Real profile_slope_drop(const Shape& sh, Int j) {
  const bool column = !variable(12);
  if (sh.ipk == 1) {
    const Real m = column ? Real(UU_KDXRC1.i(uurc1::NSTGM1)) : 1.0;
    return j >= 2 && m != 0.0 ? Real(j - 1) / m : 0.0;
  }
  const Real m = column ? Real(UU_KDXRC1.i(uurc1::NSTGM2)) : 1.0;
  return j >= 3 && m != 0.0 ? Real(j - 2) / m : 0.0;
}

PressureSpread pressure_spread(const Shape& sh, const Positions& pos, Int j) {
  PressureSpread s;
  if (sh.pv[5]) {
    s.add(pos.of(K::PRES, j), 1.0);
    return s;
  }
  if (!sh.pv[1]) return s;
  if (sh.pv[2]) s.add(pos.of(K::PRESSURE_1), 1.0);
  const Int pc = sh.pv[3] && sh.ipk != 1 ? pos.of(K::PDROP_COND) : 0;
  const Int pd = sh.pv[4] ? pos.of(K::PDROP_SC, 0, variable(12) ? 12 : 13) : 0;
  if (sh.ipk == 1) {
    if (pd && j >= 2) s.add(pd, profile_slope_drop(sh, j));
  } else {
    if (pc && j >= 2) s.add(pc, profile_slope_cond(j));
    if (pd && j >= 3) s.add(pd, profile_slope_drop(sh, j));
  }
  return s;
}

}  // namespace kdx::cmb
