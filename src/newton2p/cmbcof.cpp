// CMBCOF: local activity-coefficient model of a stage's liquid, the activity part of the local
// property model of the Newton and three-phase systems.
//
// Inputs: the component count (word 1 of ncrec), T, Tref, the amounts n and their total nt, the
// parameters a, c, b of the stage, the model code (1 ideal, 2 given logarithm, 3 composition
// term, 4 composition term with a temperature correction; others as 1) and the amount form (2 or
// more: nt is a variable of its own). Outputs: gamma (values call, deriv = 0), or dgamma/dn
// (nc x nc, column-major), dgamma/dnt and dgamma/dT (derivative call, gamma taken as given).
// Status: none. Kept state: none.
#include <algorithm>
#include <cmath>

#include "src/newton2p/equations.h"

namespace kdx {
namespace {
Real clamp75(Real z) { return std::max(-75.0, std::min(z, 75.0)); }
}  // namespace

void CMBCOF(const Int&, const Int* ncrec, const Real& t, const Real& tref, const Real* n, const Real& nt, const Real* a,
            const Real* c, const Real* b, Real* gamma, Real* dgdn, Real* dgdnt, Real* dgdt, const Int& deriv,
            const Int& code, const Int& form) {
  const Int nc = ncrec[0];
  if (nc < 1) return;
  const int model = static_cast<int>(static_cast<std::int32_t>(code));
  if (deriv == 0) {
    for (Int i = 0; i < nc; ++i) {
      switch (model) {
        case 2: gamma[i] = std::exp(std::min(a[i], 82.893)); break;
        case 3: gamma[i] = std::exp(clamp75(a[i] * (1 - n[i] / nt) * (1 - n[i] / nt))); break;
        case 4: {
          const Real xi = n[i] / nt;
          gamma[i] = std::exp(clamp75(c[i] + b[i] * (1 / t - 1 / tref) + a[i] * (1 - xi) * (1 - xi)));
          break;
        }
        default: gamma[i] = 1.0;
      }
    }
    return;
  }
  std::fill(dgdn, dgdn + nc * nc, 0.0);
  std::fill(dgdnt, dgdnt + nc, 0.0);
  std::fill(dgdt, dgdt + nc, 0.0);
  if (model != 3 && model != 4) return;
  for (Int i = 0; i < nc; ++i) {
    const Real xi = n[i] / nt, g = 2 * a[i] * gamma[i] * (1 - xi) / nt;
    if (model == 4) dgdt[i] = -b[i] * gamma[i] / (t * t);
    if (form < 2) {
      // The total is the sum of the amounts: every amount moves the fraction.
      for (Int k = 0; k < nc; ++k) dgdn[i + nc * k] = k == i ? g * (xi - 1) : g * xi;
    } else {
      dgdnt[i] = g * n[i] / nt;
      dgdn[i + nc * i] = -g;
    }
  }
}

}  // namespace kdx
