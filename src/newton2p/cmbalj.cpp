// CMBALJ: Jacobian values of the two-phase Newton system (request 6 of the dispatcher), in the
// pattern's order, from the stage property derivatives at the current column state.
// Inputs: the column state and properties, located through the records from the four bases.
// Outputs: the value list (NNZ of the dimensions), KDXR_RDREA8 word 1 the entries written.
// Status: 1 when the entries differ from the dimensions; a failed property evaluation's negative
// status; kNotBuilt for rows not built yet. Kept state: the derivative arrays' storage, emptied
// at every call (none of their values outlives it), and the count of requests for the history
// trace (ZMTH_KDXRC3 word 39).
#include <vector>

#include "core/format.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx {
namespace {

struct State {
  cmb::StageDerivs d;
  Int calls = 0;  // requests so far, for the trace
};
State st;

}  // namespace

void reset_cmbalj() { st = State{}; }

void CMBALJ(Real* x, Real* jac, Real*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Int*, Word*, Int*, Real*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*,
            IVec intv, RVec realv, Int* iwork, Real* rwork, Real*, Int& status, Word*, Word*) {
  const bool tracing = ZMTH_KDXRC3.i(39) > 0;
  ++st.calls;
  if (tracing) history(" CMBALJ START, NCALLS =" + fmt::I(st.calls, 12));
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, cmb::feed_fractions(rwork));
  const cmb::Layout lay(sh, ls);
  cmb::EqState es;
  std::vector<Real> solids;
  cmb::StageDerivs& d = st.d;
  d.restart();
  const Int s = cmb::evaluate_stages("CMBALJ", sh, intv, realv, iwork, rwork, x, es, solids, &d);
  if (s != 0) {
    status = s;
    return;
  }
  // The feeds the column flashes reach their stages through that flash: the stage rows read how
  // its parts move with the feed's unknowns.
  if (sh.eo && !sh.flashes && sh.nfeed > 0) {
    const Int before = UU_KDXRC1.i(uurc1::STATUS);
    cmb::StreamState ss = cmb::stream_state(sh, intv);
    cmb::feed_split_derivatives(sh, ss, es.P, d.feed);
    if (before == 0 && UU_KDXRC1.i(uurc1::STATUS) != 0) {
      status = UU_KDXRC1.i(uurc1::STATUS);
      return;
    }
  }
  const cmb::WalkResult r = cmb::jacobian(lay, sh, ls, es, d, RVec(jac, UU_RDREA2.i(2)));
  if (tracing) history(" Exit CMBALJ NNZ =" + fmt::I(r.entries, 8));
  if (r.status != 0) status = r.status;
}

}  // namespace kdx
