// The thermosyphon reboiler of the two-phase column: the reboiler outlet (temperature, vapour
// fraction, circulation flow and compositions) from the bottom stage's liquid and duty.
#pragma once
#include "core/record.h"
#include "core/types.h"

namespace kdx {

// 20 arguments: NSTG, NC, the column's component list, the property option sets, (not read),
// REALV, stage T, P, X and duties, the outlet liquid, vapour, first- and second-liquid
// fractions (out), BLKCTL, (not read), the second liquid's key components, the offset of the
// reboiler's option set, the call mode (1 drivers, 2 results and manipulated variables) and the
// flash tolerance. Results in UU_KDXC16 and REALV; status -21 in UU_KDXRC1 word 7 on a bypass.
void TREBPR(const Int& nstg, const Int& nc, const Int* idx, const Int* propopt, const Word* a5, Real* realv,
            const Real* tstg, const Real* pstg, const Real* x, const Real* qstg, Real* xout, Real* yout, Real* x1out,
            Real* x2out, const Int* blkctl, const Word* a16, const Word* key2, const Int& k, const Int& mode,
            const Real& tol);

}  // namespace kdx

namespace kdx {

// The reboiler duty of a thermosyphon whose circulation flow is given together with an outlet
// temperature, temperature rise or vapour fraction (codes 5-7 of UU_KDXC17 word 1), from the
// simple models: the outlet flashed by the outlet's base-K and enthalpy fits (UU_KDXC16), the
// inlet the bottom liquid at the temperature where its base K meets its target. 20 arguments:
// NSTG, NC, the component list, the bottom liquid, the outlet liquid and vapour (out), the outlet
// relative volatilities, the molecular weights, the stage arrays ln Kb at Tref, B, Kb*, liquid
// enthalpy intercept and slope, Tref of the bottom stage, the inside tolerance, the duty (out),
// the bottom stage's duty (out) and three work sections of NC reals. Codes below 5 write nothing.
void TSIMKB(const Int& nstg, const Int& nc, const Int* idx, const Real* xb, Real* xout, Real* yout,
            const Real* alpha, const Real* mw, const Real* a, const Real* b, const Real* kbstar, const Real* hla,
            const Real* hlb, const Real& tref, const Real& tol, Real& duty, Real& qbottom, Real* hig, Real* work,
            Real* kval);

}  // namespace kdx
