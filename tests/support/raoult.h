// Raoult's law worked out in a test, independently of the flashes under test: K = psat(T) / P
// from the property system's vapour pressures, the bubble temperature and the Rachford-Rice
// vapour fraction by bisection.
#pragma once
#include <vector>

#include "engine/props/thermo.h"

namespace kdx::test {

inline Real raoult_k(const props::Mixture& m, Int i, Real T, Real P) { return m.psat(int(i), T) / P; }

// The temperature at which liquid z starts to boil at P, between 250 and 600 K.
inline Real bubble_temperature(const props::Mixture& m, const std::vector<Real>& z, Real P) {
  Real lo = 250, hi = 600;
  for (int it = 0; it < 200; ++it) {
    const Real mid = 0.5 * (lo + hi);
    Real s = 0;
    for (size_t i = 0; i < z.size(); ++i) s += z[i] * raoult_k(m, Int(i), mid, P);
    (s > 1 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// The vapour fraction of z at T, P: the root of sum z (K - 1) / (1 + beta (K - 1)) in [0, 1].
inline Real rachford_rice(const props::Mixture& m, const std::vector<Real>& z, Real T, Real P) {
  Real lo = 0, hi = 1;
  for (int it = 0; it < 200; ++it) {
    const Real mid = 0.5 * (lo + hi);
    Real f = 0;
    for (size_t i = 0; i < z.size(); ++i) {
      const Real K = raoult_k(m, Int(i), T, P);
      f += z[i] * (K - 1) / (1 + mid * (K - 1));
    }
    (f > 0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace kdx::test
