// IDLGH: ideal-gas enthalpy of two compositions at one temperature with a single property call
// (the liquid and the vapour of a stage share their component enthalpies).
//
// In:  temperature, the first composition (handed to the property call), the second, NCOMP,
//      component numbers, control word and property option, mode (1 enthalpy, 3 with slope).
// Out: mixture enthalpy of the first composition and its slope; sum of second(i) h(i) and of
//      second(i) dh(i)/dT (0 unless the mode asks for slopes); h(i) and dh(i)/dT in the two
//      work vectors; the property call's status in the last argument.
// Kept state: none. PPBASE_PPFLAG word 1 is 1 during the call only.
#include "engine/props/ppbase.h"
#include "src/insideout/insideout.h"

namespace kdx {

void IDLGH(const Real& t, RVec first, RVec second, const Int& ncomp, IVec ids, const Int& kw1, const Int& kw2,
           const Int& mode, Real& h1, Real& h2, Real& dh1, Real& dh2, Word*, RVec hc, RVec dhc, Int& status) {
  h1 = h2 = dh1 = dh2 = 0.0;
  if (ncomp < 1) return;
  Word zero[4]{};
  Word unused[12]{};
  Word dmix{};
  dmix.r = 0.0;
  Int n = ncomp;
  PPBASE_PPFLAG.i(1) = 1;
  PPBASE_IDLGAS(&t, &first(1), &n, &ids(1), &kw1, &kw2, &mode, &zero[0], &zero[1], &mode, &zero[2], &zero[3],
                &hc(1), &unused[0], &unused[1], reinterpret_cast<Word*>(&dhc(1)), &unused[2], &unused[3], &h1,
                &unused[4], &unused[5], &dmix, &unused[6], &unused[7], &status);
  PPBASE_PPFLAG.i(1) = 0;
  const bool slopes = mode == 2 || mode == 3;
  if (slopes) dh1 = dmix.r;
  for (Int i = 1; i <= n; ++i) {
    h2 += second(i) * hc(i);
    if (slopes) dh2 += second(i) * dhc(i);
  }
}

}  // namespace kdx
