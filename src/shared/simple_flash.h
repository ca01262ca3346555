// Ideal-gas enthalpy of a mixture and the two vapour-fraction flashes of the simple K model.
#pragma once
#include "core/types.h"

namespace kdx {

// Adds (mode <= 0) or subtracts (mode >= 1) the ideal-gas enthalpy of y at the property
// reference temperature: from h when |mode| is 1 or 3, from dh(1..n) when |mode| >= 2.
void HIDLG(Int mode, Int n, const Int* idx, Int kw1, const Real* y, Real& h, Real* dh, Real* work);

// Vapour fraction given, temperature found from ln Kb = a + b (1/T - 1/T0).
void RDVFL1(Int n, const Int* idx, Real& t, Real t0, const Word* a5, Real vf, const Real* z, const Real* alpha,
            Real kb, Real a, Real b, Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol,
            Int kw2, const Word* a20, Int kw1, Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word* a27);

// Temperature and K-values given, vapour fraction found.
void RDVFL2(Int n, const Int* idx, Real t, Real t0, const Word* a5, Real& vf, const Real* z, const Real* k,
            Real al, Real bl, Real av, Real bv, const Real* c, Int maxit, Real tol, Int kw2, Int trace, Int kw1,
            Real& h, Real* x, Real* y, Real* w1, Real* w2, const Word* a24);

namespace detail {
// Per-component (and, when asked, mixture) ideal-gas enthalpies at temperature t.
void ideal_gas(Real t, const Real* y, Int n, const Int* idx, Int kw1, Int kw2, Real* hpure, Real* hmix);
// Enthalpy of liquid x (weight wl) and vapour y (weight wv) by the simple model: ideal-gas values
// at t plus the linear departures a + b (t - t0) of each phase, per mole of the factors c. w is
// scratch of n words.
Real simple_enthalpy(Real t, Real t0, const Real* x, const Real* y, const Real* c, Int n, const Int* idx,
                     Int kw1, Int kw2, Real wl, Real wv, Real al, Real bl, Real av, Real bv, Real* w);
}  // namespace detail

}  // namespace kdx
