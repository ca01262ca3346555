// CNDRYS: one column specification given in up to three forms (mole, mass, standard liquid
// volume): counts each given form, records its basis and the code, and returns the last given
// value.
// In:  code; the three values (given when below the real missing marker, word 1 of DMS_RGLOB).
// Out: counter (+1 a given form), dest (the code, once a form is given), basis (1, 2, 3: the last
//      given form wins), value (the last given value, M when none). No status; no kept state.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/setup/setup.h"

namespace kdx {

void CNDRYS(const Word& code, Real mole, Real mass, Real vol, Int& counter, Word& dest, Int& basis, Real& value) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  value = miss;
  const Real forms[3] = {mole, mass, vol};
  for (int k = 0; k < 3; ++k) {
    if (!dms::below_marker(forms[k], miss)) continue;
    ++counter;
    basis = k + 1;
    dest = code;
    value = forms[k];
  }
}

}  // namespace kdx
