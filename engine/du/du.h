// Distillation utility library: the numerical helpers of the outer and inner loops.
#pragma once
#include "engine/du/records.h"

extern "C" {

// Bounded step of the outer variables: x := x + (1 - q)·d on the entries whose flag is 0, each
// move limited to |limit| when limit > 0; those entries' x and d are kept in xold and dold.
// Flagged entries are left to DU_BROYOL. count is not read.
void DU_BWOL(const kdx::Int* count, const kdx::Int* n, kdx::Real* xold, kdx::Real* x, kdx::Real* dold,
             kdx::Real* d, const kdx::Int* flags, const kdx::Real* q, const kdx::Real* limit);

// Broyden step on the flagged entries (nsel of them) of the outer variables. count <= 1 starts
// afresh (inverse Jacobian -I: a substitution step); later calls update it from the last step
// and the change of d. h holds nsel x nsel reals between calls. With near clear the step is
// held to at most ten times the largest |d| of the flagged entries; with near set it is taken whole.
// work: 2·nsel reals of scratch.
void DU_BROYOL(const kdx::Int* count, const kdx::Int* near, const kdx::Int* nsel, const kdx::Int* n,
               kdx::Real* x, kdx::Real* xold, kdx::Real* d, kdx::Real* dold, kdx::Real* h,
               const kdx::Int* flags, kdx::Real* work);

// One Broyden (quasi-Newton) step x -> x + step on the residual g, with b (n x n) the inverse
// Jacobian estimate: start (logical) resets b to -I and takes step = g; update (logical) applies
// the rank-one update from the last step and the change g - gold; advance (logical) adds the
// step to x. rms returns sqrt(sum g^2 / n). work: 2n reals of scratch.
void DU_BROYEX(const kdx::Int* start, const kdx::Int* update, const kdx::Int* advance, const kdx::Int* n,
               kdx::Real* x, kdx::Real* step, const kdx::Real* g, kdx::Real* gold, kdx::Real* b,
               kdx::Real* work, kdx::Real* rms);
}
