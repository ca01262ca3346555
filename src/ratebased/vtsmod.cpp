// VTSMOD: the solve mode of the rate-based system (which phases leave the condenser) and the
// side-draw flags that say which draw flows the system fixes and which it solves for.
//
// In:     the top-stage temperature and distillate vapour fractions (KDXR_RDRMOL, KDXR_RDRBAS),
//         the manipulated variables, the specified draw flows and draw pointers by position.
// Out:    word 3 of KDXR_RDREA6; unless keep, the liquid and vapour draw flags (1 the flow is given,
//         -2 the system solves for it, 0 neither) and, for a bottoms product away from stage N,
//         the specified liquid draw moved to it.
// Status: none; a position outside the draw lists is not marked.
// Kept:   none.
#include <utility>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

enum Mode : Int { kLiquidDistillate = 0, kVapourDistillate = 1, kBothPhases = 2 };

// Manipulated variables that vary the condenser temperature leave both phases free.
bool varies_condenser(Int type) { return type == 5 || type == 20 || type == 27 || type == 34; }

// Step 1: from the top-stage temperature and the distillate vapour fraction on any basis.
Int mode_from_specs(Real miss, Real floor) {
  if (dms::below_marker(KDXR_RDRMOL.r(10), miss)) return kBothPhases;
  const Real rdv[] = {KDXR_RDRMOL.r(1), KDXR_RDRBAS.r(9), KDXR_RDRBAS.r(10)};
  for (Real f : rdv)
    if (f <= floor) return kLiquidDistillate;
  for (Real f : rdv)
    if (f >= 1.0 && dms::below_marker(f, miss)) return kVapourDistillate;
  return kBothPhases;
}

void mark(IVec flags, Int pos, Int value) {
  if (pos >= 1 && pos <= flags.size()) flags(pos) = value;
}

Int streams(IVec ptr, Int i) { return i + 1 <= ptr.size() ? ptr(i + 1) - ptr(i) : 0; }

// Steps 4-6: preset the condenser and bottoms draws, then flag every position's draws.
void draw_flags(Int mode, IVec ldflag, IVec vdflag, RVec ldspec, RVec vdspec, IVec lptr, IVec vptr, Real miss) {
  const Int m = TPSR_RD3X1.i(rd3x1::NENTRY), n = TPSR_RD3X1.i(rd3x1::NSTG);
  const Int top = KDXR_RDR3X6.i(1), bottoms = KDXR_RDR3X6.i(3);
  for (Int i = 1; i <= m && i <= ldflag.size(); ++i) ldflag(i) = 0;
  for (Int i = 1; i <= m && i <= vdflag.size(); ++i) vdflag(i) = 0;
  mark(vdflag, 1, -2);
  mark(ldflag, bottoms, -2);
  if (mode != kVapourDistillate) mark(ldflag, top, -2);
  const auto given = [miss](RVec v, Int i) { return i >= 1 && i <= v.size() && dms::positive_below_marker(v(i), miss); };
  if (bottoms != n && given(ldspec, n) && !given(ldspec, bottoms) && bottoms >= 1 && bottoms <= ldspec.size())
    std::swap(ldspec(n), ldspec(bottoms));
  for (Int i = 1; i <= m; ++i) {
    if (given(vdspec, i)) mark(vdflag, i, 1);
    else if (i <= vdflag.size() && vdflag(i) == 0 && streams(vptr, i) == 1) vdflag(i) = -2;
    // The bottoms flow follows from the balance: a flow given at stage N is never fixed there.
    if (given(ldspec, i) && i != n) mark(ldflag, i, 1);
    else if (i <= ldflag.size() && ldflag(i) == 0 && streams(lptr, i) == 1) ldflag(i) = -2;
  }
}

}  // namespace

void VTSMOD(IVec mvtype, bool keep, IVec ldflag, IVec vdflag, RVec ldspec, RVec vdspec, IVec mvact, IVec lptr,
            IVec vptr) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  Int mode = mode_from_specs(miss, floor);
  for (Int k = 1; k <= KDXR_KDXC32.i(kdxc32::NVARY) && k <= mvtype.size() && k <= mvact.size(); ++k)
    if (mvact(k) == 1 && varies_condenser(mvtype(k))) mode = kBothPhases;
  KDXR_RDREA6.i(rdrea6::KTOP) = mode;
  if (keep) return;
  draw_flags(mode, ldflag, vdflag, ldspec, vdspec, lptr, vptr, miss);
}

}  // namespace kdx
