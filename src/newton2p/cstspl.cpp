// CSTSPL: spline repair of the composition profiles for the Newton driver.
// Inputs: the stage and component counts, the component phase flags (-1 liquid only, 0 both,
// +1 vapour only), the liquid and vapour mole fractions x and y (NC x NSTG, component fastest),
// a scratch of 3 x NSTG reals. Outputs: each component's profile in each phase it has, through a
// cubic spline over the stages where it is present, when it is missing on some of them; every
// stage's fractions normalised; the dominant liquid component held at its lowest fraction when
// that limit is on. KDXR_RDREA6 word 7 := -1 when a profile was repaired (else 0), word 8 := 1
// when a fraction below 1e-28 was seen. Status: none. Kept state: none.
#include <algorithm>

#include "engine/numerics/numerics.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// One component's profile in one phase: the stages where it is present are the knots; the
// others take the spline's value, kept inside half the smallest and half of one more than the
// largest knot value.
void repair(Int ns, Int nc, Int i, Real* f, Real* knot_s, Real* knot_f, Real* m) {
  Int k = 0;
  Real lo = 1.0, hi = 0.0;
  for (Int j = 1; j <= ns; ++j) {
    const Real v = f[(j - 1) * nc + i - 1];
    if (v < 1.0e-28) KDXR_RDREA6.i(rdrea6::TINY) = 1;
    if (v <= 1.0e-20) continue;
    knot_s[k] = static_cast<Real>(j), knot_f[k] = v, ++k;
    lo = std::min(lo, v), hi = std::max(hi, v);
  }
  if (k < 2 || k >= ns) return;
  KDXR_RDREA6.i(rdrea6::SPLINED) = -1;
  const Int option = 2;
  ZMTH_SPLINE(&k, knot_f, knot_s, m, &option);
  Int hint = 0;
  for (Int j = 1; j <= ns; ++j) {
    const Real t = static_cast<Real>(j);
    Real v = 0.0;
    ZMTH_SPLFN2(&k, &t, knot_s, knot_f, m, &v, &hint);
    f[(j - 1) * nc + i - 1] = std::clamp(v, 0.5 * lo, 0.5 * (hi + 1.0));
  }
}

}  // namespace

void CSTSPL(const Int& nstg, const Int& nc, const Int* flags, Real* x, Real* y, Real* scratch) {
  KDXR_RDREA6.i(rdrea6::SPLINED) = 0;
  if (nstg < 1 || nc < 1) return;
  Real* ks = scratch;
  Real* kf = scratch + nstg;
  Real* m = scratch + 2 * nstg;
  for (Int i = 1; i <= nc; ++i) {
    const Int flag = flags ? flags[i - 1] : 0;
    if (flag <= 0) repair(nstg, nc, i, x, ks, kf, m);
    if (flag >= 0) repair(nstg, nc, i, y, ks, kf, m);
  }
  for (Int j = 1; j <= nstg; ++j) {
    Int n = nc;
    ZMTH_NORM1(&n, x + (j - 1) * nc);
    ZMTH_NORM1(&n, y + (j - 1) * nc);
  }
  // The dominant liquid component is held at its lowest fraction on every stage.
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (!KDXR_RDLOLI.on(3) || w < 1 || w > nc) return;
  const Real lim = std::max(0.8, KDXR_RDLOLI.r(1));
  for (Int j = 1; j <= nstg; ++j) {
    Real* row = x + (j - 1) * nc;
    const Real q = row[w - 1];
    if (q >= lim) continue;
    const Real scale = (1.0 - lim) / (1.0 - q);
    for (Int i = 0; i < nc; ++i) row[i] = i == w - 1 ? lim : row[i] * scale;
  }
}

}  // namespace kdx
