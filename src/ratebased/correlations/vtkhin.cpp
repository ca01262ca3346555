// VTKHIN: fugacity coefficients and molar enthalpies of a liquid and a vapour composition at one
// temperature and pressure, with derivatives in the component amounts of each phase; VTWSUM: the
// conversion of fraction derivatives into amount derivatives; VTVSUM: a composition that does
// not sum to one replaced by a reference.
//
// In:     T, P, the liquid and vapour compositions (amounts or fractions, full length), the
//         option set (four words changed for the call when LSWAP), the phase lists.
// Out:    PHIL, PHIV, HL, HV and, with KOPT 3, their derivatives: composition columns per
//         component amount, then temperature and pressure.
// Status: none; library failures show in the values (Parts of the property wrappers).
// Kept:   none; the compositions and the option set are put back.
#include <algorithm>
#include <limits>
#include <vector>

#include "src/ratebased/correlations/properties.h"

namespace kdx {

void VTWSUM(Int& n, Real* z, Real& sc, Int& istr, Real* d) {
  Real s = 0.0;
  for (Int i = 0; i < n; ++i) s += z[i] * d[i * istr];
  for (Int i = 0; i < n; ++i) d[i * istr] = (d[i * istr] - s) * sc;
}

void VTVSUM(Int& n, Real* x, Real* xref) {
  Real s = 0.0;
  for (Int i = 0; i < n; ++i) s += x[i];
  if (s < 0.99 || s > 1.01) std::copy(xref, xref + n, x);
}

void VTKHIN(Int& ncf, Real& t, Real& p, Real* x, Real* y, Int* idxp, Int* kopset, Real* phil, Real* phiv, Real& hl,
            Real& hv, Real* dphil, Real* dphiv, Real* dhl, Real* dhv, Real* wrk, Int& lswap, Int*, Int& kopt, Int& ldp,
            Real& rel, Int* kskip, Int& ncl, Int* idxpl, Int* idxfl, Int& ncv, Int* idxpv, Int* idxfv, Real* ws) {
  // Step 1: the option-set words the call may change.
  const Int saved[4] = {kopset[0], kopset[2], kopset[3], kopset[5]};
  if (on(lswap)) kopset[0] = kopset[4], kopset[2] = 0, kopset[3] = 1, kopset[5] = 3;
  // Step 2: both compositions to fractions by their plain sums; the caller's values are put back
  // exactly, not by multiplying the fractions back.
  const std::vector<Real> x0(x, x + std::max<Int>(ncf, 0)), y0(y, y + std::max<Int>(ncf, 0));
  Real sx = std::numeric_limits<Real>::infinity(), sy = sx;
  if (ncf >= 1) {
    Real a = 0.0, b = 0.0;
    for (Int i = 0; i < ncf; ++i) a += x[i], b += y[i];
    sx = 1.0 / a, sy = 1.0 / b;
    for (Int i = 0; i < ncf; ++i) x[i] *= sx, y[i] *= sy;
  }
  // Dummies for the outputs and work the wrappers do not read with these options.
  const size_t n = static_cast<size_t>(std::max<Int>(ncf, 1));
  std::vector<Real> dummy(n * (n + 2) + 2, 0.0);
  std::vector<Int> idummy(n, 0);
  Int no = 0, stage = 0, liquid = 2, vapour = 1, khopt = 1;
  Real hx = 0.0;
  // Step 3: the liquid.
  VTFUGL(kopt, no, ldp, stage, ncf, t, p, x, y, idxp, kopset, kskip, phil, dphil, dummy.data(), no, idummy.data(),
         dummy.data(), dummy.data(), ws, dummy.data(), dummy.data(), wrk, rel);
  VTENTH(kopt, liquid, ldp, khopt, kopset, t, p, ncf, idummy.data(), x, hl, hx, dhl, dummy.data(), ncl, idxpl, idxfl,
         stage, ws, wrk, rel);
  // Step 4: the vapour (VTFUGC sets the step to 1e-6 for the enthalpy too).
  VTFUGC(kopt, no, ldp, stage, ncf, t, p, y, dummy.data(), kopset, phiv, dphiv, dummy.data(), ncv, idxpv, idxfv, ws,
         ws + ncf, dummy.data(), wrk, rel);
  VTENTH(kopt, vapour, ldp, khopt, kopset, t, p, ncf, idummy.data(), y, hv, hx, dhv, dummy.data(), ncv, idxpv, idxfv,
         stage, ws, wrk, rel);
  // Step 5: fraction derivatives to amount derivatives, composition columns only.
  if (kopt != 1 && ncf >= 1) {
    Int one = 1;
    VTWSUM(ncf, x, sx, one, dhl);
    VTWSUM(ncf, y, sy, one, dhv);
    for (Int l = 0; l < ncf; ++l) {
      VTWSUM(ncf, x, sx, ncf, dphil + l);
      VTWSUM(ncf, y, sy, ncf, dphiv + l);
    }
  }
  // Step 6.
  std::copy(x0.begin(), x0.end(), x);
  std::copy(y0.begin(), y0.end(), y);
  kopset[0] = saved[0], kopset[2] = saved[1], kopset[3] = saved[2], kopset[5] = saved[3];
}

}  // namespace kdx
