// A decanter whose two liquids are one liquid phase, and the failure of a column whose stage-1
// decanter then leaves it no reflux or no liquid distillate. Both three-phase drivers report it.
//
// In:     the decanter's liquids (compositions, flows), its return fractions, the liquid-2 key
//         components; the routine name and message number of the caller.
// Out:    the liquid the decanter holds misnamed; status kTopStageOneLiquid (only over 0) and the message.
// Status: see Out.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>

#include "src/shared/block_status.h"
#include "src/shared/message.h"
#include "src/threephase/threephase.h"

namespace kdx {
namespace {
// Two liquids this close in every mole fraction are one liquid: a solved split keeps its liquids
// far further apart.
constexpr Real kLonelqSame = 1.0e-6;
// The share of the liquid below which the other liquid is a trace the balances do not feel.
constexpr Real kLonelqTrace = 1.0e-6;
}  // namespace

int misnamed_lone_liquid(Int nc, const IVec& keys, const Real* x1, const Real* x2, Real l1, Real l2, Real r1, Real r2) {
  l1 = std::max(l1, 0.0), l2 = std::max(l2, 0.0);
  const Real total = l1 + l2;
  if (nc < 1 || keys.size() < nc || !x1 || !x2 || !(total > 0.0) || std::fabs(r1 - r2) <= kLonelqTrace) return 0;
  // A liquid of a trace share is no phase of the decanter: its composition is whatever its
  // rows, multiplied by its flow, let it be.
  Real gap = 0.0;
  for (Int i = 0; i < nc; ++i) gap = std::max(gap, std::fabs(x1[i] - x2[i]));
  if (std::min(l1, l2) > kLonelqTrace * total && gap > kLonelqSame) return 0;
  const Real* x = l1 >= l2 ? x1 : x2;
  Real key = 0.0, rest = 0.0;
  for (Int i = 1; i <= nc; ++i) ((keys(i) & 1) != 0 ? key : rest) += x[i - 1];
  const int phase = key >= rest ? 2 : 1;
  const Real other = (phase == 1 ? l2 : l1) / total;
  return other > kLonelqTrace ? phase : 0;
}

void report_one_liquid_on_stage1(const char* routine, Int number, bool no_reflux, Int& status) {
  if (status == 0) status = kTopStageOneLiquid;
  if (no_reflux)
    message(name8(routine), 1, number, block_level(),
            {"      ONLY ONE LIQUID PHASE IS PRESENT ON STAGE 1; SPECIFICATIONS",
             "      GIVEN FOR DECANTER ON STAGE 1 RESULTS IN NO REFLUX TO ",
             "      THE COLUMN.  PLEASE REVIEW DECANTER AND PHYSICAL PROPERTY",
             "      SPECIFICATIONS.  COMPOSITION ESTIMATES MAY BE REQUIRED."});
  else
    message(name8(routine), 1, number, block_level(),
            {"      ONLY ONE LIQUID PHASE IS PRESENT ON STAGE 1; SPECIFICATIONS",
             "      GIVEN FOR DECANTER ON STAGE 1 DOES NOT ALLOW A LIQUID ",
             "      DISTILLATE TO LEAVE THE COLUMN.  PLEASE REVIEW DECANTER AND ",
             "      PHYSICAL PROPERTY SPECIFICATIONS.  COMPOSITION ESTIMATES MAY BE ", "      REQUIRED."});
}

}  // namespace kdx
