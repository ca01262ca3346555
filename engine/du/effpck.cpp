// DU_EFFPCK: the packing library's adjustment of the stage-by-component efficiency tables.
//   In: mode, three-phase flag, counts, INTV, the tables. Out: changed (0: this engine keeps no
//   packing efficiency correlation, so the tables keep the efficiencies the input gave).
//   Status: none. Kept state: none.
#include "engine/du/inieff.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_EFFPCK(const Int* /*mode*/, const Int* /*three*/, const Int* /*nstg*/, const Int* /*ncl*/,
                          const Int* /*intv*/, const Int* /*imiss*/, Real* /*table1*/, Real* /*table2*/, Int* changed,
                          const Int* /*level*/, const Int* /*packed*/) {
  *changed = 0;
}
