// DU_RFENTH: the liquid enthalpy departure from the ideal gas at the subcooled-reflux (or any
// given) temperature, the molar counterpart of the fit's mass-based enthalpy lines.
// Inputs: n, the component list, the option record, the level words, T (word 1 of kdxc10), P, x.
// Output: h = h_L(T, P, x) - sum x_i h_ig,i(T), J/kmol (x normalised); 0 without a positive
// composition. Status: none. Kept state: none.
#include <vector>

#include "engine/du/du.h"
#include "engine/props/ppbase.h"
#include "engine/props/ppmon.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void DU_RFENTH(const Int* n, const Int* idx, const Int* opt, const Int* level, const Int* ctrl,
                          const Word* kdxc10, const Real* p, const Real* x, const Real*, const Int*, const Real*,
                          Real*, Real* h, Real*, Real*, const Int*) {
  *h = 0.0;
  const Int nn = *n;
  if (nn < 1) return;
  std::vector<Real> z(nn, 0.0), h0(nn, 0.0);
  Real s = 0;
  for (Int i = 0; i < nn; ++i) s += x[i] > 0 ? x[i] : 0.0;
  if (!(s > 0)) return;
  for (Int i = 0; i < nn; ++i) z[i] = (x[i] > 0 ? x[i] : 0.0) / s;
  const Real t = kdxc10[0].r;
  const Int one = 1, zero = 0;
  Real hl = 0, dh = 0, hmix = 0;
  Int st = 0;
  PPMON_ENTHL(&t, p, z.data(), &nn, idx, opt, level, ctrl, &one, &hl, &dh, &st);
  std::vector<Word> unused(static_cast<size_t>(nn));
  Word off{}, mix[6]{};
  off.i = 0;
  PPBASE_IDLGAS(&t, z.data(), &nn, idx, &zero, &zero, &one, &off, &off, &zero, &off, &off, h0.data(), unused.data(),
                unused.data(), unused.data(), unused.data(), unused.data(), &hmix, &mix[0], &mix[1], &mix[2], &mix[3],
                &mix[4], &st);
  Real hig = 0;
  for (Int i = 0; i < nn; ++i) hig += z[i] * h0[i];
  *h = hl - hig;
}
