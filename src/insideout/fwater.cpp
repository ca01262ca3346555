// FWATER: base K-values, stripping factors and side-draw factors of every stage from the simple
// base-K model at the current stage temperatures; the inside-out driver runs it in place of the
// energy balance during the first initialisation passes of an absorber.
//
// In:  NSTG, the draw flags, L, V, WV, T, Tref, A, B; KDXR_KDXRC4 word 1 (distillate vapour
//      fraction RDV).
// Out: WL(1) (the liquid part of the distillate), RL, RV, S, Kb.
// Status: none. Kept state: none.
// An absorber pass may meet RDV = 0 or a stage without flow: the liquid part of the distillate is
// then left as it stands, a stripping factor keeps its value and a draw factor is 1, so that
// nothing infinite reaches the component balance.
#include <cmath>

#include "src/insideout/outerloop.h"
#include "src/records/records.h"

namespace kdx {

namespace {

Real factor(bool drawn, Real w, Real flow) { return drawn && flow > 0.0 ? 1.0 + w / flow : 1.0; }

}  // namespace

void FWATER(const Int& nstg, IVec ldraw, IVec vdraw, RVec l, RVec v, RVec wl, RVec wv, RVec rl, RVec rv, RVec,
            RVec s, RVec kb, RVec t, RVec tref, RVec a, RVec b) {
  const Int n = nstg;
  // Step 1: the liquid part of the distillate.
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  if (rdv > 0.0) wl(1) = v(1) * (1.0 - rdv) / rdv;
  // Step 2: base K and stripping factor of every stage.
  for (Int j = 1; j <= n; ++j) {
    kb(j) = std::exp(a(j) + b(j) * (1.0 / t(j) - 1.0 / tref(j)));
    if (l(j) > 0.0) s(j) = kb(j) * v(j) / l(j);
  }
  if (n <= 1) return;
  // Steps 3 to 5: draw factors.
  rl(1) = factor(on(ldraw(1)), wl(1), l(1));
  for (Int j = 2; j <= n - 1; ++j) {
    rl(j) = factor(on(ldraw(j)), wl(j), l(j));
    rv(j) = factor(on(vdraw(j)), wv(j), v(j));
  }
  rv(n) = factor(on(vdraw(n)), wv(n), v(n));
}

}  // namespace kdx
