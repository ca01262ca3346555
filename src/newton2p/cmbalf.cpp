// CMBALF: residuals of the two-phase Newton system (request 5 of the dispatcher), after the stage
// property pass at the current column state.
// Inputs: the column state and properties, located through the records from the four bases.
// Outputs: F (NEQN rows), the stage properties. Status: a failed property evaluation fails the
// request with its negative status; kNotBuilt for rows not built yet (a count mismatch only
// writes its message). Kept state: none.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"

namespace kdx {
namespace {

// The rows add every stage's generation by reaction into the solve's four generation arrays
// (extent, rate-controlled, conversion reactions; solids); the write-back after the solve reads
// what the last residual pass left there, so each pass starts them from zero.
void clear_generation(const cmb::Shape& sh, Real* rwork) {
  const Int ncns = sh.nc * sh.nstg, nsol = sh.nsolid * sh.nstg;
  for (const auto& [word, n] : {std::pair<int, Int>{34, ncns}, {17, ncns}, {33, ncns}, {35, nsol}}) {
    const Int at = KDXR_RDSLV2.i(word);
    if (rwork != nullptr && at >= 1 && n > 0) std::fill(rwork + (at - 1), rwork + (at - 1) + n, 0.0);
  }
}

}  // namespace

void CMBALF(Real* x, Real* f, Real*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*,
            Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, IVec intv, RVec realv,
            Int* iwork, Real* rwork, Real*, Int& status, Word*, Word*) {
  const cmb::Shape sh = cmb::Shape::read();
  if (KDXR_RDEXT1.i(1) == 6) {
    // The equation-oriented pre-step of the Jacobian request: the Jacobian evaluates the stage
    // properties of its own point, and the residuals the engine holds are left as they are
    // (writing the reaction rows from the first entry would overwrite the stage balances).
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
  clear_generation(sh, rwork);
  const cmb::WalkResult r = cmb::residuals(lay, sh, ls, st, RVec(f, KDXR_RDEXT1.i(2)));
  if (r.status < 0) status = r.status;
}

}  // namespace kdx
