// Tray froth functions and the BRF-92 holdup residuals, written once on the scalar type so that
// the plain routines and their derivative twins share every formula.
#pragma once
#include <cmath>

#include "core/dual.h"

namespace kdx::corr {

// Relative froth density of a tray (Bennett, Agrawal & Cook, AIChE J. 29 (1983) 434):
// alpha = exp(-12.55 Ks^0.91), Ks = u (rhoV/(rhoL - rhoV))^0.5; floored at 1e-20 so that the
// clear-liquid height and the froth height stay finite.
template <class S>
S bennett_alpha(const S& u, const S& rhol, const S& rhov) {
  const S a = ad::ex(-12.55 * ad::pw(u * ad::sq(rhov / ad::ab(rhol - rhov)), 0.91));
  if (ad::val(a) < 1.0e-20) return S(1.0e-20);
  return a;
}

// Froth coefficient of the same paper, C = 0.5 + 0.438 exp(-137.8 hw); its constant is the
// single-precision 137.8 the coefficient was fitted with.
inline Real bennett_c(Real hw) { return 0.5 + 0.438 * std::exp(-static_cast<Real>(137.8f) * hw); }

// Clear-liquid height of the same paper, hL = alpha (hw + C (QL/(Lw alpha))^0.67).
template <class S>
S bennett_hl(const S& alpha, Real hw, Real c, const S& ql, const S& lw) {
  return alpha * (hw + c * ad::pw(ql / (lw * alpha), 0.67));
}

// Residuals of the BRF-92 holdup and pressure-drop pair (Rocha, Bravo & Fair, Ind. Eng. Chem.
// Res. 32 (1993) 641): r1 = hL - w (1 - dP/dPfl)^-1/3 with the film holdup w, and
// r2 = dP - dPd/|1 - k hL|^5, and their partial derivatives in hL and dP. dP at 99% of the flood
// gradient and a vapour denser than the liquid are pulled back into range and written back, so
// that the caller's Newton iteration continues from a point where the model is defined.
template <class S>
struct BrfgOut {
  S r1, r2, j12, j21;
  Real j11 = 1.0, j22 = 1.0;
};

template <class S>
BrfgOut<S> brfg(Real side, Real theta, Real eps, const S& viscl, const S& rhol, S& rhov, const S& ul, const S& dpdry,
                Real dpfl, const S& ft, const S& hl, S& dp) {
  S m = dp / dpfl;
  if (ad::val(m) >= 0.99) {
    dp = S(0.1 * dpfl);
    m = S(0.1);
  }
  if (ad::val(rhov) >= ad::val(rhol)) rhov = 0.1 * rhol;
  const S w = ad::pw(4.0 * ft / side, 0.66666667) *
              ad::pw(3.0 * viscl * ul / (rhol * std::sin(theta) * eps * ((1.0 - rhov / rhol) * 9.81)), 0.33333333);
  BrfgOut<S> out;
  out.r1 = hl - w * ad::pw(1.0 - m, -0.33333333);
  out.j12 = -(w / (3.0 * dpfl)) * ad::pw(1.0 - m, -1.33333333);
  const Real k = 71.35 * side + 0.614;
  const S t = 1.0 - k * hl;
  const S x = ad::ab(t);
  out.r2 = dp - dpdry / ad::pw(x, 5.0);
  // The slope of |1 - k hL| changes sign with 1 - k hL; the Newton step needs that sign.
  const Real s = ad::val(t) < 0.0 ? -1.0 : 1.0;
  out.j21 = -5.0 * k * s * dpdry / ad::pw(x, 6.0);
  return out;
}

}  // namespace kdx::corr
