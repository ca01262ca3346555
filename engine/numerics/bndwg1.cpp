// Bounded Wegstein step on a fixed point x = g(x), given d = g(x) - x.
//
// ZMTH_BNDWG1(iter, first, n, x, xold, d, dold, err, accept, factor, qbound):
//   first < 0 (or odd, as a logical) starts a sequence: the step is factor·d. Otherwise each
//   entry gets its own Wegstein factor from the last two points, q = s/(s - 1) with s the slope
//   of g, bounded to [-qbound, 0] (qbound <= 0 means 5), and moves by factor·(1 - q)·d.
//   factor outside (0, 1] means 1. err returns sqrt(sum d^2 / n). accept on entry: 1 when the
//   point x was evaluated reliably; otherwise its difference is not used for slopes and a plain
//   substitution step is taken. accept on return: 1 when a step was taken, 0 when some d was
//   not finite (those entries stay). xold, dold keep the last reliable point. iter is not read.
#include <cmath>

#include "engine/numerics/numerics.h"

using kdx::Int;
using kdx::Real;

extern "C" void ZMTH_BNDWG1(const Int* /*iter*/, const Int* first, const Int* np, Real* x, Real* xold,
                            Real* d, Real* dold, Real* err, Int* accept, const Real* factor,
                            const Real* qbound) {
  const Int n = *np;
  Real sum = 0.0;
  bool finite = true;
  for (Int i = 0; i < n; ++i) {
    if (std::isfinite(d[i])) sum += d[i] * d[i];
    else finite = false;
  }
  *err = n > 0 ? (finite ? std::sqrt(sum / static_cast<Real>(n)) : HUGE_VAL) : 0.0;
  const Real phi = (*factor > 0.0 && *factor <= 1.0) ? *factor : 1.0;
  const Real qmin = *qbound > 0.0 ? -*qbound : -5.0;
  const bool start = kdx::on(*first) || *first < 0;
  const bool reliable = *accept > 0;
  for (Int i = 0; i < n; ++i) {
    if (!std::isfinite(d[i])) continue;
    Real q = 0.0;
    if (!start && reliable) {
      const Real dx = x[i] - xold[i];
      const Real dd = d[i] - dold[i];
      // s - 1 = dd/dx, so q = s/(s - 1) = 1 + dx/dd.
      if (dx != 0.0 && dd != 0.0) {
        q = 1.0 + dx / dd;
        if (!std::isfinite(q)) q = 0.0;
        q = std::fmin(0.0, std::fmax(qmin, q));
      }
    }
    if (reliable) {
      xold[i] = x[i];
      dold[i] = d[i];
    }
    x[i] += phi * (1.0 - q) * d[i];
  }
  *accept = finite ? 1 : 0;
}
