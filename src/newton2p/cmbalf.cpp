// CMBALF: residuals of the two-phase Newton system (request 5 of the dispatcher), after the stage
// property pass at the current column state.
// Inputs: the column state and properties, located through the records from the four bases.
// Outputs: F (NEQN rows), the stage properties. Status: a failed property evaluation fails the
// request with its negative status; kNotBuilt for rows not built yet (a count mismatch only
// writes its message). Kept state: none.
#include <vector>

#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"

namespace kdx {

void CMBALF(Real* x, Real* f, Real*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*,
            Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, IVec intv, RVec realv,
            Int* iwork, Real* rwork, Real*, Int& status, Word*, Word*) {
  const cmb::Shape sh = cmb::Shape::read();
  if (KDXR_RDEXT1.i(1) == 6) {
    // The equation-oriented pre-step of the Jacobian request.
    status = not_built("CMBALF", "NEWTON EQUATION-ORIENTED ROWS");
    return;
  }
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, cmb::feed_fractions(rwork));
  const cmb::Layout lay(sh, ls);
  cmb::EqState st;
  std::vector<Real> solids;
  const Int s = cmb::evaluate_stages("CMBALF", sh, intv, realv, iwork, rwork, x, st, solids, nullptr);
  if (s != 0) {
    status = s;
    return;
  }
  const cmb::WalkResult r = cmb::residuals(lay, sh, ls, st, RVec(f, KDXR_RDEXT1.i(2)));
  if (r.status < 0) status = r.status;
}

}  // namespace kdx
