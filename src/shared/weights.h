// Component weights and basis sums: molecular weights and standard liquid volumes of the
// simulation components, weighted sums over a component list, and the basis conversion of the
// column specifications. Vectors are 1-based by the caller's component list.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx {

// Molecular weight and standard liquid molar volume of simulation component i: 1.0 beyond the
// component count; a missing standard volume gives 0.0. No library call: inner-loop use.
Real CMPMW(Int i);
Real CMPVLS(Int i);
// Sum of x(k) times the weight (volume) of component idx(k), k = 1..n; not normalised.
Real RDMWSM(Int n, const Int* idx, const Real* x);
Real RDVLSM(Int n, const Int* idx, const Real* x);

// Converts one column specification given on a mass or standard-volume basis to the mole basis;
// the selector s picks which (1 distillate vapour fraction, 2 D, 3 B, 4 L1, 5 VN, 6 RR, 7 BR,
// 8 liquid draw of stage k, 9 vapour draw of stage k). x and y are n-row stage matrices.
void RDBRAT(Int n, Int j, Int b2, Int b3, Real& r2, Real m2, Real v2, Real& r3, Real m3, Real v3, Real& f,
            const Int* idx, const Real* x, const Real* y, Int b4, Real& r4, Real m4, Real v4, Int b5, Real& r5,
            Real m5, Real v5, Int b8, Real& r8, Real val8, Int b9, Real& r9, Real val9, Int b1, Int b6, Int b7,
            Real m1, Real v1, Real& r6, Real m6, Real v6, Real& r7, Real m7, Real v7, Int k, Int s);

// Energy weights: each component's partial heat of vaporisation (MJ/kmol, at least 10) at T and
// P between the vapour y and the liquid x, by perturbing one component at a time by 0.001.
void energy_weights(Real T, Real P, Int nc, const Int* list, const Int* propopt, const Real* x, const Real* y,
                    Real* w);

// The weights the stage fit of the simple models divides the enthalpy departures by, by engine
// component number (entry k - 1 for component k, up to the simulation's count or the largest
// list entry): the molecular weights, with each column component's departure weight u(i) in its
// place (none without u). The inside loop multiplies the fitted lines by sum u x, so the stage enthalpies come back
// as the fit matched them whether u holds molecular weights or energy weights.
std::vector<Real> departure_fit_weights(Int nc, const Int* list, const Real* u);

}  // namespace kdx
