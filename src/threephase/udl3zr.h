// Steps of the three-phase Newton driver UDL3ZR that stand on their own: the component phase
// classes of a start pass and the result checks that end every call.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::udl3zr {

// Start pass, step 2: a component is liquid-only (-1) when its K-values are below 1e-10 on every
// stage with a vapour, vapour-only (+1) when above 1e10 there, else 0; reactions that move it into
// the other phase take that class away; solids are -2. Numbering: liquid-side numbers for classes
// -1 and 0, vapour-side numbers for 0 and +1 (0 for the others).
struct Classes {
  Int nl = 0, nv = 0;  // liquid-side and vapour-side counts
};
// k1, k2: stage K-values of liquid 1 and liquid 2 (NC x NSTG); pl1, pl2, pv: presence per stage;
// rxtype (per reaction) and coef (NC x reactions): the reactions; floor: DMS_RGLOB word 2.
// cls: NC + NSOLID entries; liqnum, vapnum: NC entries.
Classes classify(Int nc, Int nstg, Int nsolid, RMat k1, RMat k2, IVec pl1, IVec pl2, IVec pv, IVec rxtype, RMat coef,
                 Real floor, IVec cls, IVec liqnum, IVec vapnum);

// The values the result checks read (all names as the driver keeps them).
struct EndState {
  Int nstg = 0;
  bool kdxail = false;              // the Newton solve did not converge
  bool ratebased = false;           // rate-based follow-up: several checks stay silent
  bool exporting = false;           // export flag: condenser codes 42 lower
  bool sump = false;                // bottom code 2 or 5
  Real sump_flow = 0.0;             // REALV word 213
  RVec L, V, thr;                   // stage flows; the per-stage test marker (missing: not tested)
  Real lfloor = 0.0, vfloor = 0.0;  // KDXR_KDXRC5 words 6, 7
  Int no_liquid_test = 0;           // the stage whose liquid is not tested (0: none)
  bool vapour_test_top = false;     // the vapour of stage 1 is tested (KDXR_RDREA6 word 3 = 1)
  Real flow_limit = 0.0;            // UU_KDXRC7 word 27 (the imposed limit, in the message)
  Real tsub = 0.0;                  // KDXR_KDXRC5 word 1: the subcooled reflux temperature
  Real t1 = 0.0;                    // stage-1 temperature
  bool split_settled = true;        // KDXR_RDSPLT word 2
  Real tcond = 0.0;                 // KDXR_RDRMOL word 10: the specified condenser temperature
  Real rmiss = 1.0e35, rsmall = 1.0e-30;
};
// Part of the end of every call: convergence failure, dried-up stages, subcooled reflux, the
// liquid-liquid split, the condenser temperature. Each sets its status only over 0: the first
// failure found is the one the run ends with (a later condenser-temperature finding is still
// reported). Returns the dried-up stages found.
std::vector<Int> end_checks(const EndState& s, Int& status);

}  // namespace kdx::udl3zr
