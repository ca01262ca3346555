// VTTSRB: the bottom position of a thermosyphon-reboiled rate-based column as the sizing and
// rating routines read it (UU_KDXC16), and the reboiler duty moved onto the bottom stage.
//
// In:     compositions (NC per position), flows, temperatures, pressures and duties by position;
//         the three-phase array of UU_KDXC16 word 16.
// Out:    UU_KDXC16 words 1-6 and 16; d1..d4 the compositions at the bottom position; q(N), q(B).
// Status: none. A bottom position without flow has no vapour fraction: word 4 is then 0.
// Kept:   none.
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"

namespace kdx {

void VTTSRB(RVec x1, RVec x2, RVec x3, RVec y, RVec l, RVec v, RVec beta1, RVec t, RVec p, RVec q, RVec d1, RVec d2,
            RVec d3, RVec d4) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), n = TPSR_RD3X1.i(rd3x1::NSTG);
  const Int b = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  UU_KDXC16.r(kdxc16::P) = p(b);
  UU_KDXC16.r(kdxc16::TOUT) = t(b);
  UU_KDXC16.r(kdxc16::DT) = t(b) - t(code == 3 || code == 6 ? n - 1 : n);
  const Real total = l(b) + v(b);
  UU_KDXC16.r(kdxc16::FLOW) = total;
  UU_KDXC16.r(kdxc16::VF) = total > 0 ? v(b) / total : 0.0;
  UU_KDXC16.r(kdxc16::DUTY) = q(b);
  q(n) = q(b);
  q(b) = 0.0;
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  UU_KDXC16.r(kdxc16::BETA1) = three ? beta1(b) : 1.0;
  for (Int i = 1; i <= nc; ++i) {
    const Int k = (b - 1) * nc + i;
    d1(i) = three ? x1(k) : x3(k);
    d2(i) = three ? x2(k) : x3(k);
    d3(i) = x3(k);
    d4(i) = y(k);
  }
}

}  // namespace kdx
