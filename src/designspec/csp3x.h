// The three-phase inside-out path's manipulated variables between their value list and the column.
#pragma once
#include "core/types.h"

namespace kdx {

// CSP3X: the manipulated variables of the three-phase inside-out path moved between their value
// list and the column words and arrays they stand for, by type: mode 0 writes each value into the
// column, mode -1 reads the column's values into the list (restoring a previous run's where the
// list still matches). No status.
//   n, nstg, nfeed: variables, stages, material feeds; index, index2, type: per variable
//   p, q, h, hq: stage arrays of the default and flow types, stage duties, heat-stream duties
//   r22 .. r4: the single column values of KDXR_RD3X2 the types address (words 22, 1, 2, 23, 3, 24,
//     25, 6, 8, 11, 12, 13, 21, 26, 27, 28, 4); target2: a second target of four types
//   value: the value list; mode; tpsr .. f15_8, work4: what the feed-flow update reads
//   frac1, frac2: stage fractions; spec: the specification code of two types
//   fetch1 .. fetch9: the fetch mode's lists (kept types and indices, their count, a work array,
//     bounds, a second value and its work array); hloss, w, x, phase: per-stage heat losses, the
//     arrays and phase codes of the feed-ratio type; work101: to the feed-flow update; apply: only
//     a variable whose flag is 1 is applied
void CSP3X(Int& n, Int& nstg, Int& nfeed, Int* index, Int* index2, Int* type, Real* p, Real* q, Real* h, Real* hq,
           Real& r22, Real& r1, Real& r2, Real& r23, Real& r3, Real& r24, Real& r25, Real& r6, Real& r8,
           Real& r11, Real& r12, Real& r13, Real& r21, Real& r26, Real& r27, Real& r28, Real& r4, Real& target2,
           Real* value, Int& mode, Word* tpsr, Int* work6, Real& r15, Real* work1, Real* work2, Real* work3,
           Int* f15_1, Int* f15_2, Real* f15_3, Real* f15_4, Real* f15_5, Real* f15_6, Real* f15_7, Real* f15_8,
           Real* work4, Real* frac1, Real* frac2, Int& spec, Real* fetch1, Real* fetch2, Real* fetch3,
           Real* fetch4, Real* fetch5, Real* fetch6, Real* fetch7, Real* fetch8, Real* fetch9, Real* hloss,
           Real* w, Real* x, Int* phase, Real* work101, Int* apply);

}  // namespace kdx
