// CMBNI2: residuals of the equilibrium relations of the continuation system with the local
// two-parameter liquid model, their RMS and the derivatives of its Jacobian.
// CMBNI0: relative volatilities times the activity factor of given liquid flows.
//
// Local liquid model at mole fraction t, e = 1 - t: Wilson form (P2 > 0) with A = P1 e + t,
// B = P2 t + e, g = e (P1/A - P2/B) - ln A; Margules form (P2 <= 0) g = P1 e^2. The activity
// factor is exp(g), or exp(-g) with the inversion flag. DG = t d(ln gamma)/dt.
#include <cmath>

#include "src/insideout/insideout.h"
#include "src/insideout/local_liquid.h"

namespace kdx {

namespace insideout {

Activity local_liquid(Real t, Real p1, Real p2, bool inverted) {
  const Real e = 1.0 - t;
  Real g = 0, dg = 0;
  if (p2 > 0.0) {
    const Real a = p1 * e + t, b = p2 * t + e;
    g = e * (p1 / a - p2 / b) - std::log(a);
    dg = t * ((p2 / b) * (p2 / b) + ((p1 - 1.0) - p1 / a) / a);
  } else {
    g = p1 * e * e;
    dg = -2.0 * e * p1 * t;
  }
  if (inverted) {
    g = -g;
    dg = -dg;
  }
  return {std::exp(g), dg};
}

}  // namespace insideout

void CMBNI2(const Int& c, const Int& n, const Int& ne, const Int& nostore, const Int& noderiv, const Int& resid,
            const Int& /*not read*/, const Real& sr, const Real& theta, Real& rms, RMat l, RMat v, RVec lt, RVec vt,
            RVec s, RMat alpha, RMat p1, RMat p2, IMat ginv, RMat gam0, RMat r0, RMat re, RMat dadl, RMat kt,
            RMat kth) {
  const bool store = !on(nostore), deriv = store && !on(noderiv), res = on(resid);
  Real ss = 0;
  for (Int j = 1; j <= n; ++j) {
    const Real vs = vt(j) == 0.0 && n >= 2 ? vt(2) : vt(j);
    for (Int i = 1; i <= c; ++i) {
      const Real x = std::fabs(l(i, j) / lt(j));
      insideout::Activity act{1.0, 0.0};
      if (x <= 1.0) act = insideout::local_liquid(x, p1(i, j), p2(i, j), on(ginv(i, j)));
      const Real mix = theta * gam0(i, j) + (1.0 - theta) * act.gamma;
      const Real k = mix * l(i, j) * alpha(i, j) * s(j);
      if (res) {
        const Real r = k - v(i, j) - sr * r0(i, j);
        ss += (r / vs) * (r / vs);
        if (store) re(i, j) = r;
      }
      if (deriv) {
        dadl(i, j) = alpha(i, j) * s(j) * (theta * gam0(i, j) + (1.0 - theta) * act.gamma * (1.0 + act.dg));
        kt(i, j) = k;
        kth(i, j) = l(i, j) * alpha(i, j) * (gam0(i, j) - act.gamma) * s(j);
      }
    }
  }
  if (res) rms = std::sqrt(ss / static_cast<Real>(ne));
}

void CMBNI0(const Int& n, const Int& c, RMat l, RVec lt, RMat alpha, RMat p1, RMat out, RMat p2, IMat ginv) {
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= c; ++i) {
      if (l(i, j) <= lt(j)) {
        const Real t = std::max(l(i, j) / lt(j), 0.0);
        out(i, j) = insideout::local_liquid(t, p1(i, j), p2(i, j), on(ginv(i, j))).gamma * alpha(i, j);
      } else {
        out(i, j) = alpha(i, j);
      }
    }
}

}  // namespace kdx
