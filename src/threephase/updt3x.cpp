// UPDT3X: the outer-loop liquid-liquid split of the three-phase inside-out method: every stage's
// and decanter's liquid split again at the temperatures and compositions of the outer step, by the
// method that fits the item, its phase code, the local factors of both liquids (KLL3X) with the
// difference of their reciprocals, and the decanters calculated apart from their stage. It is the
// three-phase start's pass without the start's working temperatures and normalisation.
//
// In/Out: as the three-phase start (Strt3xArgs); KDXR_RD3X3 1 (two-liquid items), UU_KDXC12 3.
// Status: 0; -1 when the free-water split leaves an item without first liquid (the items after it
//         and the decanter marking are skipped); -2 when a hybrid or simple split failed on some
//         item (every item is still done).
// Kept:   none.
#include "src/threephase/strt3x.h"
#include "src/threephase/threephase.h"

namespace kdx {

void UPDT3X(const Strt3xArgs& a) { split_liquids_3x(a, false); }

}  // namespace kdx
