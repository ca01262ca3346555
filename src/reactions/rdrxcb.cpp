// RDRXCB: the state of a salt after a converged Newton solve with salt chemistry, from its
// saturation index SI = sum nu ln c - ln K on the stage's liquid (its solubility row read for
// the test) and its solid's flow. An absent salt (form 0) whose liquid is supersaturated by more
// than tol turns present (1); a present salt whose solid came out negative (the liquid would
// dissolve more than the stage holds) turns absent (0); otherwise the form stays. Both Newton
// systems (CMBLR1, RD3SLV) take their salts' active set from it and solve again while a salt
// changes state.
//
// A present salt's row holds at the solution, so its SI is zero there: a test on SI alone would
// keep every present salt, a negative solid among them, and lifting that solid to a floor after
// the solve would leave the balances open. The solid's sign is what tells a dissolved salt.
//
// In:     the form code, SI, the solid's flow, the supersaturation tolerance.
// Out:    the next form code.
// Status: none. Kept: none.
#include "src/reactions/reactions.h"

namespace kdx {

Int RDRXCB(Int form, Real si, Real solid, Real tol) {
  if (form == 0) return si > tol ? 1 : 0;
  return solid < 0.0 ? 0 : form;
}

}  // namespace kdx
