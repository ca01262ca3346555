// The thermosyphon reboiler's outlet (temperature, vapour fraction, circulation flow and
// compositions) from the bottom stage's liquid and duty: every algorithm's and the results' model.
#pragma once
#include "core/record.h"
#include "core/types.h"

namespace kdx {

// 20 arguments: NSTG, NC, the column's component list, the property option sets, (not read),
// REALV, stage T, P, X and duties, the outlet liquid, vapour, first- and second-liquid
// fractions (out), BLKCTL, (not read), the second liquid's key components, the offset of the
// reboiler's option set, the call mode (1 drivers, 2 results and manipulated variables) and the
// flash tolerance. Results in UU_KDXC16 and REALV; status -21 in UU_KDXRC1 word 7 on a bypass.
void TREBPR(const Int& nstg, const Int& nc, const Int* idx, const Int* propopt, const Word* a5, Real* realv,
            const Real* tstg, const Real* pstg, const Real* x, const Real* qstg, Real* xout, Real* yout, Real* x1out,
            Real* x2out, const Int* blkctl, const Word* a16, const Word* key2, const Int& k, const Int& mode,
            const Real& tol);

}  // namespace kdx
