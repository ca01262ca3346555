// The local two-parameter liquid model of the continuation system.
#pragma once
#include "core/types.h"

namespace kdx::insideout {

struct Activity {
  Real gamma;  // activity factor
  Real dg;     // t d(ln gamma)/dt
};
Activity local_liquid(Real t, Real p1, Real p2, bool inverted);

}  // namespace kdx::insideout
