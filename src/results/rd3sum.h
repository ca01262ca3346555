// RD3SUM: the reboiler solved as an item of the three-phase network hands its state to the
// bottom-stage record UU_KDXC16, its compositions to the four bottom-stage vectors, and its duty
// to the bottom stage.
#pragma once
#include "core/types.h"

namespace kdx {

// x, x1, x2, y: NC mole fractions per item; l, v: total liquid and vapour flows per item; beta:
// the liquid-1 share of each item's liquid (may be null); t, p: per item; q: heater duties per
// item (the reboiler item's moves to stage NSTG); c7, c8, c3, c4: the bottom-stage vectors at the
// REALV positions of UU_KDXC17 words 7, 8, 3 and 4 (each may be null). The reboiler item follows
// the stages, decanters and pumparounds.
void RD3SUM(const Real* x, const Real* x1, const Real* x2, const Real* y, const Real* l, const Real* v,
            const Real* beta, const Real* t, const Real* p, Real* q, Real* c7, Real* c8, Real* c3, Real* c4);

}  // namespace kdx
