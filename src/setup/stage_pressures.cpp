// The column's stage pressure profile from its input: the given stage pressures spread over the
// stages, a drop per stage or over the column from the first stage of the linear profile, and
// the drops of the pressure sections. The set-up builds its profile with it, and the input check
// tests the same profile before a run.
// In:     INTV pressure pairs (count 70, stage list 68, REALV list 69), DP-STAGE (REALV 62),
//         DP-COL (63), DP-COND (84) and the pressure sections (1216-1220, 1259).
// Out:    P(1..NSTG) in N/m2; start, the first stage of the linear profile (0 when none).
// Status: none (the caller checks the profile). Kept: none.
#include <vector>

#include "engine/uu/uu.h"
#include "src/setup/setup.h"
#include "src/shared/input_lists.h"
#include "src/shared/setup_arrays.h"
#include "core/intv_words.h"

namespace kdx {

void stage_pressures(IVec intv, RVec realv, Int nstg, RVec p, Int& start) {
  const Int npairs = intv(intv::PRES_COUNT);
  IVec stages = intv.sub(intv(intv::PRES_STAGES), npairs);
  RVec values = realv.sub(intv(intv::PRES_VALUES), npairs);
  UU_ATPROF(&npairs, stages.data(), values.data(), &nstg, p.data());
  start = 0;
  if (input::given(realv(62)))
    PRSLIN(npairs, stages, nstg, p, realv(62), realv(84), 1, start, -1);
  else if (input::given(realv(63)) || input::given(realv(84)))
    PRSLIN(npairs, stages, nstg, p, realv(63), realv(84), 2, start, -1);
  const Int nsec = intv(1220);
  if (input::given(nsec) && nsec >= 1) {
    std::vector<Real> work(static_cast<size_t>(nstg), 0.0);
    INIAR2(nsec, intv.sub(intv(1217), nsec).data(), intv.sub(intv(1218), nsec).data(), nstg, p.data(),
           realv.sub(intv(1219), nsec).data(), work.data(), intv(1259));
  }
}

}  // namespace kdx
