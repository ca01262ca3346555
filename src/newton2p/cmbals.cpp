// CMBALS: sparsity pattern of the two-phase Newton system (request 3 of the dispatcher).
// Inputs: the column lists, located through the work and input-position records from INTV, REALV
// and the integer work area. Outputs: irow, jcol in the walk's order, NNZ of the dimensions long.
// Status: 1 when the rows or entries differ from the dimensions (with the mismatch message);
// kNotBuilt for rows not built yet. Kept state: none.
#include <vector>

#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"

namespace kdx {

void CMBALS(Real*, Int*, Int*, Int*, Real* fvf, Int*, Word*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int*, Int* iwork, Int* irow, Int* jcol, Real*, Int& status,
            Int*, Real*, Real*, Real*, Real*, IVec intv, RVec realv) {
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, fvf);
  const cmb::Layout lay(sh, ls);
  const Int nnz = UU_RDREA2.i(2);
  const cmb::WalkResult r = cmb::pattern(lay, sh, ls, IVec(irow, nnz), IVec(jcol, nnz));
  if (r.status != 0) status = r.status;
}

}  // namespace kdx
