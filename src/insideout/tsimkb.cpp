// TSIMKB: the duty of a thermosyphon reboiler whose circulation flow is given with an outlet
// condition, evaluated with the column in every inside iteration from the simple models.
// In:  NSTG, NC, component list, bottom liquid, outlet volatilities (fitted at the outlet),
//      molecular weights, the bottom stage's base-K fit (ln Kb at Tref, B, Kb*) and liquid
//      enthalpy line, its Tref, the inside tolerance; UU_KDXC17 words 1-2 (code, circulation
//      basis), UU_KDXC16 words 2-4 and 7-14 (outlet state and fits), UU_KDXRC1 words 6 and 10.
// Out: the duty and the bottom stage's duty, the outlet liquid and vapour, UU_KDXC16 word 2
//      (code 6, 7), word 4 (codes 5, 6) and word 6 (circulation in moles).
// Status: none; the outlet flashes stop after their iteration limit with their last values.
// Kept state: none between calls.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "src/shared/simple_flash.h"

namespace kdx {

namespace {

namespace C16 = kdxc16;

// The temperature at which the base-K line ln Kb = A + B (1/T - 1/a) meets ln k; past 2a the
// tangent at 2a, which keeps the answer finite where the line flattens.
Real bottom_temperature(Real a, Real A, Real B, Real k) {
  if (k >= std::exp(A - B / (2.0 * a))) return 4.0 * a * a * (A - std::log(k)) / B;
  return 1.0 / (1.0 / a + (std::log(k) - A) / B);
}

}  // namespace

void TSIMKB(const Int& nstg, const Int& nc, const Int* idx, const Real* xb, Real* xout, Real* yout,
            const Real* alpha, const Real* mw, const Real* a, const Real* b, const Real* kbstar, const Real* hla,
            const Real* hlb, const Real& tref, const Real& tol, Real& duty, Real& qbottom, Real* hig, Real* work,
            Real* kval) {
  // Step 1: only the paired specifications are solved here.
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  if (code < 5) return;
  // Step 2: settings of the outlet flashes.
  const Real ftol = std::fmin(tol, 1e-10);
  const Int maxit = 30, trace = ZMTH_KDXRC3.i(7);
  const Int kw1 = UU_KDXRC1.i(uurc1::PLEVEL), kw2 = UU_KDXRC1.i(10);
  const Int nb = nstg - 1;
  // Step 3: the bottom temperature where the bottom stage's base K meets its target.
  const Real tb = bottom_temperature(tref, a[nb], b[nb], kbstar[nb]);
  // Step 4: the outlet.
  Real ho = 0.0;
  const Real to_ref = UU_KDXC16.r(C16::TREF), ao = UU_KDXC16.r(C16::A), bo = UU_KDXC16.r(C16::B);
  const Real al = UU_KDXC16.r(C16::HLA), bl = UU_KDXC16.r(C16::HLB), av = UU_KDXC16.r(C16::HVA),
             bv = UU_KDXC16.r(C16::HVB);
  if (code == 6) UU_KDXC16.r(C16::TOUT) = tb + UU_KDXC16.r(C16::DT);
  if (code == 7) {
    Real& to = UU_KDXC16.r(C16::TOUT);
    // A start from the last outlet temperature, or from the bottom before there is one.
    const bool known = dms::given_positive(to);
    const Real kb = std::exp(ao + bo * (1.0 / (known ? to : tb) - 1.0 / to_ref));
    RDVFL1(nc, idx, to, to_ref, nullptr, UU_KDXC16.r(C16::VF), xb, alpha, kb, ao, bo, al, bl, av, bv, mw, maxit, ftol,
           kw2, nullptr, kw1, ho, xout, yout, hig, work, nullptr);
  } else {
    const Real to = UU_KDXC16.r(C16::TOUT);
    const Real kb = std::exp(ao + bo * (1.0 / to - 1.0 / to_ref));
    for (Int i = 0; i < nc; ++i) kval[i] = alpha[i] * kb;
    RDVFL2(nc, idx, to, to_ref, nullptr, UU_KDXC16.r(C16::VF), xb, kval, al, bl, av, bv, mw, maxit, ftol, kw2,
           trace, kw1, ho, xout, yout, hig, work, nullptr);
  }
  // Step 5: the inlet, the bottom liquid at the bottom temperature.
  detail::ideal_gas(tb, xb, nc, idx, kw1, kw2, hig, nullptr);
  Real hig_mix = 0.0, mx = 0.0;
  for (Int i = 0; i < nc; ++i) {
    hig_mix += xb[i] * hig[i];
    mx += xb[i] * mw[i];
  }
  const Real hi = hig_mix + mx * (hla[nb] + hlb[nb] * (tb - tref));
  // Step 6: the circulation in moles.
  Real& flow = UU_KDXC16.r(C16::FLOW);
  const Real given = UU_KDXC16.r(C16::FLOWSPEC);
  const Int basis = UU_KDXC17.i(kdxc17::BASIS);
  Int n = nc;
  if (basis == 1) flow = given;
  if (basis == 2) flow = given / PPUTL_AVEMW(&n, idx, xb);
  if (basis == 3) flow = given / PPUTL_AVEVL(&n, idx, xb);
  // Step 7: the duty.
  duty = (ho - hi) * flow;
  qbottom = duty;
}

}  // namespace kdx
