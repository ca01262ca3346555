// DU_KOLCPA: heat capacity of a stage's utility for the exchanger that couples it to the stage.
//
// Inputs: the stage number (not read), the stage temperature, the utility's engine component
// number and property-option record, its pressure and inlet temperature, its phase code (1
// vapour, otherwise liquid), UA, its flow and inlet enthalpy (not read). Output: CU, the
// utility's mean molar heat capacity between its inlet temperature and the stage temperature
// (J/kmol-K), from the property monitor's enthalpies of the pure utility in its phase; at a stage
// temperature within 0.01 K of the inlet, the heat capacity at the inlet. CU is left as it was
// when the property monitor fails. Status: none. Kept state: none.
#include <cmath>

#include "engine/du/du.h"
#include "engine/props/ppmon.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_KOLCPA(const Int*, const Real* t, const Int* comp, const Int* opt, const Real* p, const Real* tin,
                          const Int* phase, Real* cu, const Real*, const Real*, const Real*) {
  const Int n = 1, level = 0, ctrl = 0;
  const Real x = 1.0;
  auto enthalpy = [&](Real temp, Int code, Real& h, Real& dh) {
    Int st = 0;
    if (*phase == 1)
      PPMON_ENTHV(&temp, p, &x, &n, comp, opt, &level, &ctrl, &code, &h, &dh, &st);
    else
      PPMON_ENTHL(&temp, p, &x, &n, comp, opt, &level, &ctrl, &code, &h, &dh, &st);
    return st == 0;
  };
  Real hs = 0.0, hi = 0.0, dh = 0.0;
  if (std::fabs(*t - *tin) < 0.01) {
    if (enthalpy(*tin, 3, hi, dh) && dh > 0.0) *cu = dh;
    return;
  }
  if (enthalpy(*t, 1, hs, dh) && enthalpy(*tin, 1, hi, dh)) *cu = (hs - hi) / (*t - *tin);
}
