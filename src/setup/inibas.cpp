// INIBAS: when the column starts from the profiles at hand, the draws that are not present are
// cleared, the top product is placed by the distillate vapour fraction, and the side draws given
// in mass or standard liquid volume are turned into moles with the weights of their stage's
// liquid or vapour.
// Inputs: nc, n, the component numbers (nc fluids then ns solids), RDV, the draw presence flags,
// L(k) and V(k), the draw values in basis and their basis codes (+10 on a total draw), x(i, k)
// and y(i, k) (nc rows), the solid flows (leading dimension ld, the last entry of a column the
// stage's solid total) and solid mole fractions (ns rows). Outputs: the molar draw rates, V(1).
// Status: none. Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "src/setup/setup.h"
#include "src/shared/weights.h"

namespace kdx {

void INIBAS(Int& nc, Int& n, Int* idx, Real& rdv, Int* ldraw, Int* vdraw, Real* l, Real* v, Real* lval, Real* vval,
            Int* lcode, Int* vcode, Real* x, Real* y, Real* lrate, Real* vrate, Int& ns, Int& ld, Real* solids,
            Real* solidx) {
  const Real e = DMS_RGLOB.r(dmsw::FLOOR);
  IVec lf(ldraw, n), vf(vdraw, n), lc(lcode, n), vc(vcode, n);
  RVec L(l, n), V(v, n), lv(lval, n), vv(vval, n), lr(lrate, n), vr(vrate, n);
  RMat X(x, nc, n), Y(y, nc, n);
  // Step 1: draws that are not there.
  for (Int k = 2; k <= n; ++k) {
    if (k < n && !on(lf(k))) lr(k) = 0.0;
    if (!on(vf(k))) vr(k) = 0.0;
  }
  // Step 2: the top product by its vapour fraction.
  const Real s = V(1) + lr(1);
  if (rdv < e) {
    V(1) = 0.0;
    lr(1) = s;
    vr(1) = 0.0;
  } else if (std::abs(1.0 - rdv) < e) {
    V(1) = s;
    lr(1) = 0.0;
    vr(1) = s;
  }
  // Step 3.
  lr(n) = L(n);
  // Step 4: side draws in mass or volume, with the weights of what the stage holds; the +10 of
  // a total draw is no basis.
  for (Int k = 2; k <= n; ++k) {
    const Int lb = lc(k) % 10, vb = vc(k) % 10;
    if (k < n && lb > 0 && lr(k) == 0.0) {
      Real w = lb == 1 ? PPUTL_AVEMW(&nc, idx, &X(1, k)) : PPUTL_AVEVL(&nc, idx, &X(1, k));
      if (ns >= 1 && solids && solidx) {
        const Real sk = solids[(k - 1) * ld + ld - 1];
        const Real* xs = solidx + (k - 1) * ns;
        const Real ws = lb == 1 ? RDMWSM(ns, idx + nc, xs) : RDVLSM(ns, idx + nc, xs);
        if (L(k) + sk > 0.0) w = (L(k) * w + ws * sk) / (L(k) + sk);
      }
      if (w > 0.0) lr(k) = lv(k) / w;
    }
    if (vb > 0 && vr(k) == 0.0) {
      const Real w = vb == 1 ? PPUTL_AVEMW(&nc, idx, &Y(1, k)) : PPUTL_AVEVL(&nc, idx, &Y(1, k));
      if (w > 0.0) vr(k) = vv(k) / w;
    }
  }
}

}  // namespace kdx
