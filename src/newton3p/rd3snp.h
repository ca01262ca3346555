// The three-phase Newton system's specification flags and saved solver state, which the
// three-phase drivers and the run driver prepare before a solve.
#pragma once
#include "core/types.h"

namespace kdx {

// Whether the input gives the column specification of KDXR_RDREA9 word k (1 D, 2 B, 3 RR, 4 L1,
// 5 BR, 6 VN) on any basis, or (k = 7, 8) the condenser's or the reboiler's duty: a flag the
// flowsheet sets makes the quantity an unknown whether or not the input gives it.
bool column_spec_given(int k);
// Specification flags and saved solver state of the three-phase Newton system; the run driver
// prepares with prepare and reset set, snapshot clear. No status.
void RD3SNP(Int* work39, Real* work41, Real* work42, Int* work43, Real* work45, Real* work46, Int* work47,
            Real* work49, Real* work50, Int* feed_stages, Int* feed_stages2, Real* q, Real* work27, Real* work29,
            Real* ibas7, Real* ibas8, Int* i1, Real* r2, Int* i55, Int* i5, Int* work66, Int* work68, Int* work69,
            Int* work70, Int* i19, Int* i29, Int* work61, Int* i30, Int* i31, Int* work62, Int* i48, Int* i56,
            Int* i57, Int* i49, Int* i50, Int* reac32, Int* i52, Int* i53, Int* i86, Int* i54, Int* i59, Int* i60,
            Int* i87, Int* i61, Int* reac31, Int* i51, Int* i58, Int* wudl1, Int* work21, Real* wudl75, Int* idx,
            Int* wudl63, Int* i88, Int* i89, Int* i35, Int* i47, Int* i90, Real* work75, Int* work79, Int* work80,
            Int* scratch1, Int* scratch2, Int* scratch3, Int* scratch4, Int* scratch5, Int* scratch6, Int& a67,
            Int& a68, Int& a69, Int& prepare, Int& reset, Int& snapshot, Int* i108, Int* i109);

}  // namespace kdx
