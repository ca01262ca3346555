// FLBASQ: column- and side-draw-specification residuals of the SUM-RATES inside loop, appended to
// the residual vector after the energy residuals: the distillate vapour fraction, D, B, L1, VN,
// RR and BR in that order (each present only when its flag is positive), then the liquid and the
// vapour side-draw rates; each in the basis of its specification.
//
// In:  NC, NSTG; the seven basis codes (D, B, L1, VN, vapour fraction, RR, BR); their mole-basis
//      values, then their mass and standard-volume values (pairs, mass first); the seven flags
//      M, N, O, P, Q, R, S; per stage the side-draw basis codes, rates and flags (liquid, vapour);
//      the component list, X, Y, WL, WV, L, V; the residual vector and the fill position; the
//      top stage's component vapour flows alpha S(1) l(1) (with an all-liquid distillate their
//      sum is the reflux's bubble-point sum, and 1 minus it the residual); the flow scale.
// Out: the residuals from the fill position + 1 on, the new fill position. Status: none.
// Kept state: none.
//
// A residual is (specification - calculated) / specification. A specification of zero would make
// it infinite: a flow is then measured against the flow scale, a ratio against 1, as the side
// draws already are.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "src/insideout/insideout.h"
#include "src/insideout/sumrates.h"

namespace kdx {

namespace {

struct Basis {
  Int nc;
  IVec ids;
  // 1 (mole), the molecular weight (1) or the standard liquid volume (2) of a composition.
  Real of(Int code, const Real* z) const {
    Int n = nc;
    if (code == 1) return PPUTL_AVEMW(&n, &ids(1), z);
    if (code == 2) return PPUTL_AVEVL(&n, &ids(1), z);
    return 1.0;
  }
};

Real pick(Int code, Real mole, Real mass, Real vol) { return code == 1 ? mass : code == 2 ? vol : mole; }

}  // namespace

void FLBASQ(const Int& nc, const Int& nstg, const Int* bas, const Real* mole, const Real* massvol, const Int* flags,
            IVec lbasis, IVec vbasis, RVec lrate, RVec vrate, IVec lspec, IVec vspec, IVec ids, RMat x, RMat y,
            RVec wl, RVec wv, RVec l, RVec v, RVec f, Int& pos, RVec comp, const Real& scale) {
  const Int n = nstg;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const Basis avg{nc, ids};
  auto put = [&](Real r) { f(++pos) = r; };
  auto spec = [&](int k) { return pick(bas[k], mole[k], massvol[2 * k], massvol[2 * k + 1]); };
  auto rel = [&](Real s, Real calc, Real zero_scale) {
    return (s - calc) / (std::abs(s) >= floor ? s : zero_scale);
  };
  // Step 1: the distillate vapour fraction.
  const Real vf = mole[4];
  if (flags[0] > 0 && std::abs(1.0 - vf) >= floor) {
    if (vf < floor) {
      Real sum = 0;
      for (Int i = 1; i <= nc; ++i) sum += comp(i);
      put(1.0 - sum);
    } else {
      const Real a = v(1) * avg.of(bas[4], &y(1, 1)), b = wl(1) * avg.of(bas[4], &x(1, 1));
      put(spec(4) - (a + b > 0.0 ? a / (a + b) : 0.0));
    }
  }
  // Step 2: D, B, L1, VN, RR, BR.
  const Real dv = v(1) * avg.of(bas[0], &y(1, 1)) + wl(1) * avg.of(bas[0], &x(1, 1));
  if (flags[1] > 0) put(rel(spec(0), dv, scale));
  if (flags[2] > 0) put(rel(spec(1), l(n) * avg.of(bas[1], &x(1, n)), scale));
  if (flags[3] > 0) put(rel(spec(2), l(1) * avg.of(bas[2], &x(1, 1)), scale));
  if (flags[4] > 0) put(rel(spec(3), v(n) * avg.of(bas[3], &y(1, n)), scale));
  if (flags[5] > 0) {
    const Real top = l(1) * avg.of(bas[5], &x(1, 1));
    const Real den = v(1) * avg.of(bas[5], &y(1, 1)) + wl(1) * avg.of(bas[5], &x(1, 1));
    const Real rr = top >= 1000.0 * den ? 1000.0 : top / den;
    put(rel(spec(5), rr, 1.0));
  }
  if (flags[6] > 0) {
    const Real br = v(n) * avg.of(bas[6], &y(1, n)) / (l(n) * avg.of(bas[6], &x(1, n)));
    put(rel(spec(6), br, 1.0));
  }
  // Step 3: side draws.
  for (Int j = 2; j <= n - 1; ++j)
    if (lspec(j) > 0) put(rel(lrate(j), wl(j) * avg.of(lbasis(j), &x(1, j)), scale));
  for (Int j = 2; j <= n; ++j)
    if (vspec(j) > 0) put(rel(vrate(j), wv(j) * avg.of(vbasis(j), &y(1, j)), scale));
}

}  // namespace kdx
