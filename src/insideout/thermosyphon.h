// The thermosyphon reboiler of the two-phase column: the inside loop's duty of a reboiler given
// its circulation, beside the outlet model (src/shared/reboiler.h).
#pragma once
#include "core/record.h"
#include "core/types.h"
#include "src/shared/reboiler.h"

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

namespace kdx::insideout {

// The bottom duty the balances use while a reboiler given its circulation and its outlet
// temperature (code 5) or temperature rise (code 6) is solved with the column. The outlet's
// vapour fraction swings from nothing to all within a fraction of a kelvin of bottom-liquid
// bubble point, so the duty it implies answers the bottom liquid many times more strongly than
// the bottom liquid answers the duty: handing that duty straight to the balances swings the
// column between a dry and a flooded reboiler. The duty instead moves each inside iteration
// towards the root of f(Q) = Q - Q_reb(Q) by a bracketed secant, Q_reb being the reboiler's
// duty at the bottom liquid that Q produced. A fully vaporised outlet is a duty that is too
// small (code 5: the bottom liquid is too light) or too large (code 6: the bottom is so pure
// that it boils within the given rise); the orientation of f follows from the code.
struct PairedDuty {
  // The next duty from the duty the balances used, the reboiler's duty at the bottom liquid it
  // gave and the outlet vapour fraction; `fresh` starts a new inside loop (models refitted).
  Real next(Int code, Real q, Real qreb, Real vf, bool fresh);
  void reset() { *this = PairedDuty{}; }

 private:
  bool lo = false, hi = false, prev = false;
  Real qlo = 0.0, flo = 0.0, qhi = 0.0, fhi = 0.0, qp = 0.0, fp = 0.0, slope = 0.0;
  int kept = 0;
};

}  // namespace kdx::insideout
