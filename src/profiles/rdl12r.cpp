// RDL12R: the pumparound entries of the two-liquid result vectors: total liquid, second-liquid
// fraction, the ratio of the pumparound node's profile words, its temperature, pressure and duty
// words, and the mass flow from the composition of the phase it draws.
// In:  NPA, INTV (NSTG in word 1, decanters in 64, profile positions 107-113, result positions
//      1032-1039), REALV, the option (0: no ratio, 1: the ratio), the record whose word 1 is NC,
//      the column component list; KDXR_RDINDX 13-16 (composition profiles), 35 and 47 (draw
//      stages and phase codes of the pumparounds). Out: the REALV result entries of every
//      pumparound, in the sections the block lays out. No status; no kept state.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "core/intv_words.h"

namespace kdx {

void RDL12R(const Int& npa, const Int&, const Int&, IVec intv, RVec realv, const Int& option, const Int* ncrec,
            const Int* complist) {
  const Int nstg = intv(intv::NSTG), nd = !dms::given(intv(intv::DEC_COUNT)) ? 0 : intv(intv::DEC_COUNT), nc = ncrec[0];
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // A result section the block does not lay out (its position missing) takes nothing.
  Real unused = 0.0;
  const auto laid = [&](int w, Int k) { return intv(w) >= 1 && intv(w) + k - 1 <= realv.size(); };
  for (Int p = 1; p <= npa; ++p) {
    const Int m = nstg + nd + p;
    auto a = [&](int w) { return realv(intv(w) + m - 1); };
    auto R = [&](int w) -> Real& { return laid(w, p) ? realv(intv(w) + p - 1) : unused; };
    const Real l1 = a(109), l2 = a(112), l = l1 + l2;
    R(1036) = l;
    R(1037) = a(113);
    R(1034) = a(108);
    R(1038) = a(107);
    // A pumparound without liquid carries no second liquid.
    R(1035) = l > 0.0 ? l2 / l : 0.0;
    if (option == 0) R(1039) = miss;
    else if (option == 1) R(1039) = l1 > 0.0 ? a(110) / l1 : 0.0;
    const Int stage = intv(KDXR_RDINDX.i(35) + p - 1), phase = intv(KDXR_RDINDX.i(47) + p - 1);
    const int word[4] = {13, 16, 14, 15};
    const Int at = KDXR_RDINDX.i(word[phase >= 0 && phase <= 3 ? phase : 0]) + (stage - 1) * nc;
    Int n = nc;
    R(1032) = l * PPUTL_AVEMW(&n, complist, &realv(at));
  }
}

}  // namespace kdx
