// CMBALS: sparsity pattern of the two-phase Newton system (request 3 of the dispatcher).
// Inputs: the column lists, located through the work and input-position records from INTV, REALV
// and the integer work area. Outputs: irow, jcol in the walk's order, NNZ of the dimensions long.
// Status: 1 when the rows or entries differ from the dimensions (with the mismatch message);
// kNotBuilt for rows not built yet. Kept state: the count of requests, for the history trace
// (ZMTH_KDXRC3 word 39: the rows and entries before each stage and after each block).
#include <vector>

#include "core/format.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx {
namespace {

struct CmbalsKept {
  Int calls = 0;
};
CmbalsKept& cmbals_kept() {
  static CmbalsKept k;
  return k;
}

}  // namespace

void reset_cmbals() { cmbals_kept() = CmbalsKept{}; }

void CMBALS(Real*, Int*, Int*, Int*, Real* fvf, Int*, Word*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int* iwork, Int* irow, Int* jcol, Real*, Int& status,
            Int*, Real*, Real*, Real*, Real*, IVec intv, RVec realv) {
  const bool tracing = ZMTH_KDXRC3.i(39) > 0;
  ++cmbals_kept().calls;
  if (tracing) history(" CMBALS START, NCALLS =" + fmt::I(cmbals_kept().calls, 12));
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, fvf);
  const cmb::Layout lay(sh, ls);
  const Int nnz = UU_RDREA2.i(2);
  const cmb::WalkResult r = cmb::pattern(lay, sh, ls, IVec(irow, nnz), IVec(jcol, nnz));
  if (tracing) history(" Exit CMBALS NEQN =" + fmt::I(r.rows, 6) + " NNZ =" + fmt::I(r.entries, 8));
  if (r.status != 0) status = r.status;
}

}  // namespace kdx
