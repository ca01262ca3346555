// DU_WSPLIT: free-water split of a liquid. The aqueous liquid is the second liquid: the liquid
// splits by liquid-liquid equilibrium with water flagged as the second liquid's component, and a
// liquid that does not split belongs to the phase of the component that dominates it (all
// water: no first liquid).
// In:  nc, the component list idx (numbers), T, P, the liquid x (nc mole fractions), the water
//      position on the list (1-based), tolerance and iteration limit (the split's own are
//      tighter). Out: x1, x2 (nc each), beta1, beta2 (sum 1). Status: 0, 1 when the split failed
//      (then beta1 = 1, x1 = x2 = x). No kept state.
#include <vector>

#include "engine/du/du.h"
#include "engine/flash/entries.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_WSPLIT(const Int* nc, const Int* idx, const Real* T, const Real* P, const Real* x,
                          const Int* water, const Real* tol, const Int* maxit, Real* x1, Real* x2, Real* beta1,
                          Real* beta2, Int* status) {
  const Int n = nc ? *nc : 0;
  if (n <= 0 || !idx || !T || !P || !x || !x1 || !x2 || !beta1 || !beta2) {
    if (status) *status = 1;
    return;
  }
  const Int w = water ? *water : 0;
  std::vector<Int> flags(static_cast<size_t>(n), 0);
  if (w >= 1 && w <= n) flags[static_cast<size_t>(w - 1)] = -1;
  std::vector<Real> work(static_cast<size_t>(64 * n + 64), 0.0);
  Real* wk = work.data();
  Int err = 0, zero = 0, lim = maxit ? *maxit : 30;
  Real t = tol ? *tol : 1e-7;
  FLSH_LLSPLT(&n, T, P, beta1, beta2, x, x1, x2, flags.data(), wk, wk, wk, wk, wk, &zero, idx, wk, wk, wk, wk, wk, wk,
              wk, wk, wk, wk, wk, wk, &lim, &t, &zero, &zero, &zero, &t, &err);
  if (err != 0) {
    *beta1 = 1.0;
    *beta2 = 0.0;
    for (Int i = 0; i < n; ++i) x1[i] = x2[i] = x[i];
    if (status) *status = 1;
    return;
  }
  // One liquid: it is the water phase when water makes most of it.
  const bool one = *beta1 == 0.0 || *beta2 == 0.0;
  if (one && w >= 1 && w <= n) {
    const bool aqueous = x[w - 1] > 0.5;
    *beta1 = aqueous ? 0.0 : 1.0;
    *beta2 = aqueous ? 1.0 : 0.0;
  }
  if (status) *status = 0;
}
