// RD3SUM: the results of the reboiler item of the three-phase network for the bottom stage.
//
// In:  the item profiles (compositions, flows, liquid-1 shares, T, P, duties), TPSR_RD3X1 words
//      1, 2 and 5, TPSR_RDR3X1 word 8, UU_KDXC17 word 11 (reversed bottom: the bottom stage is
//      NSTG - 1). Out: UU_KDXC16 words 1-6 and 16; the four bottom-stage composition vectors (at
//      the REALV positions of UU_KDXC17 words 7, 8, 3, 4: first liquid, second liquid, liquid,
//      vapour); the
//      duty of stage NSTG (the item's, which becomes 0). No status, no message; no kept state.
#include "src/results/rd3sum.h"

#include "core/views.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"

namespace kdx {

void RD3SUM(const Real* x, const Real* x1, const Real* x2, const Real* y, const Real* l, const Real* v,
            const Real* beta, const Real* t, const Real* p, Real* q, Real* c7, Real* c8, Real* c3, Real* c4) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  const Int b = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  const Int bottom = code == 3 || code == 6 ? nstg - 1 : nstg;
  if (nc < 1 || nstg < 1 || b <= nstg) return;
  const RVec T(const_cast<Real*>(t), b), P(const_cast<Real*>(p), b), L(const_cast<Real*>(l), b),
      V(const_cast<Real*>(v), b);
  RVec Q(q, b);
  auto& c16 = UU_KDXC16;
  c16.r(kdxc16::P) = P(b);
  c16.r(kdxc16::TOUT) = T(b);
  c16.r(kdxc16::DT) = T(b) - T(bottom);
  const Real total = L(b) + V(b);
  c16.r(kdxc16::FLOW) = total;
  // An item without flow has no vapour fraction: it counts as all liquid.
  c16.r(kdxc16::VF) = total > 0.0 ? V(b) / total : 0.0;
  c16.r(kdxc16::DUTY) = Q(b);
  Q(nstg) = Q(b);
  Q(b) = 0.0;
  if (beta) c16.r(kdxc16::BETA1) = RVec(const_cast<Real*>(beta), b)(b);
  // The vectors by what the thermosyphon's other readers take them for: word 3 the liquid, 7 the
  // first liquid, 8 the second, 4 the vapour.
  const Real* from[4] = {x1, x2, x, y};
  Real* to[4] = {c7, c8, c3, c4};
  for (int k = 0; k < 4; ++k) {
    if (!from[k] || !to[k]) continue;
    const RVec src(const_cast<Real*>(from[k]), nc * b);
    RVec dst(to[k], nc);
    for (Int i = 1; i <= nc; ++i) dst(i) = src((b - 1) * nc + i);
  }
}

}  // namespace kdx
