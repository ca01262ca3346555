// The phase test of the three-phase Newton system and the refit of its local models.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::rd3 {

// RD3PHA: which of vapour, liquid 1 and liquid 2 each item carries, and the split of its liquid.
// Arguments in their order; matrices NC x NI (component fastest), vectors one entry per item.
// A view left empty is a list the column does not have: an item it does not describe reads as
// 0. The scratch area (44) is not needed: the call keeps its own work vectors, which carry
// nothing from one call to the next.
struct Pha {
  RMat x1, x2, x, y;           // 1-4
  RMat sc;                     // 5: solid composition, NSOLID x NI
  RVec L, V;                   // 6, 7
  RVec sflow;                  // 8 (not read)
  IVec idx;                    // 9: component index list
  IVec kops;                   // 10: property-method records, six words each
  RVec P, T;                   // 11, 12
  RVec b1, b2;                 // 13, 14: liquid-1 and liquid-2 fractions of the liquid
  RMat e1, e2;                 // 15, 16: component efficiencies
  IVec l2stg, l2comp;          // 17, 18: L2-STAGES per item, L2-COMPS per component
  RVec kllcof;                 // 19: 4 NC coefficients per set
  IVec kllint;                 // 20
  RVec kllreal;                // 21
  IVec kllset, kllsetint;      // 22, 23
  IVec pl1, pl2, pv, ps, ps2;  // 24-28: presence flags
  IVec keep1, keep2;           // 29, 30
  IVec sw1, sw2, swl;          // 31-33: phase-pair switches
  IVec nofeed, nodec;          // 34, 35: no-feed flags; per stage, no decanter
  IVec pasrc, padraw, panph;   // 36-38: pumparound source stage, draw phase, NPHASE
  IVec paint;                  // 39: pumparound integer records
  RVec pareal;                 // 40: pumparound real records
  IVec rxblk;                  // 41
  IVec scount;                 // 42 (not read)
  IVec proppair;               // 43: 12 words
  RVec scratch;                // 44 (see above)
  Int status = 0;              // 45: 0, or 8 when the pattern of present phases changed
};

void RD3PHA(Pha& a);

// The items (entry j: item j) whose second liquid the phase test keeps beside the first: one it
// finds absent is seeded at a small share instead. An outside loop holds the liquid of a stage
// where it came and went, the local models refitted at each side predicting the other; empty
// (the default, and at every three-phase driver's entry and exit) holds none.
void hold_second_liquids(const std::vector<bool>& items);

// Below this share of an item's liquid, a liquid beside another is fading out: its equilibrium
// rows are scaled by its component flows, so that they hold it only loosely.
constexpr Real kFadingShare = 1.0e-4;

// Trace liquids: a liquid the Newton solve let fade beside another, whose scaled rows then hold
// for any composition, so that the other liquid may settle inside the two-liquid region. After a
// converged solve, trace_liquids looks at every stage that carried such a liquid (its share of
// the stage's liquid in `before`; the other liquid, the one kept, in `kept`, NC x NI, as it was
// before the test `a` split it): where the kept liquid is unstable against the split's other liquid
// (tangent-plane distance below -kUnstableLiquid) the stage's rows are kept whole from then on and
// the answer is 8, the solve to start again from the split; a stage started again kTraceRestarts
// times that still settles so is given up (lost_trace_liquids) and not started again.
constexpr Real kUnstableLiquid = 1.0e-6;
constexpr Int kTraceRestarts = 3;
Int trace_liquids(Pha& a, const std::vector<Real>& before, const std::vector<Real>& kept);
// Whether item j's liquids keep whole equilibrium rows, however small their share.
bool whole_rows(Int j);
// The items given up, with the tangent-plane distance of the liquid each kept.
struct LostLiquid {
  Int item = 0;
  Real distance = 0.0;
};
const std::vector<LostLiquid>& lost_trace_liquids();
// The items whose rows are held whole, in order.
std::vector<Int> whole_row_items();
// Forgets every hold and lost item: at every three-phase driver's entry and exit.
void clear_trace_liquids();

// RD3PHF: hands a decanter's or pumparound's source-stage composition over to item i before it
// is tested. phase: 0 overall liquid, 1 vapour, 2 liquid 1, other liquid 2; rc the return code
// (0 for decanters).
void RD3PHF(Pha& a, Int i, Int src, Int phase, Int nphase, Int rc);

// The list (or NC x N matrix) that starts at the 1-based position pos of a block vector or work
// area; empty when the base or the position is not set.
IVec at_list(Int* base, Int pos, Int n);
RVec at_list(Real* base, Int pos, Int n);
RMat at_matrix(Real* base, Int pos, Int rows, Int cols);

// The arguments of the phase test over the column arrays the work records locate (the views
// the dispatcher's request 9 and the local-model update pass).
Pha pha_args(Int* intv, Real* realv);

// RD3WRT: the iteration print of the Newton solve (the banner, a line per iteration, at the
// highest level a dump of the column) under the solve's name. level: word 1 of ZMTH_KDXRC3; j0 the
// iteration count the solve started at, it the current count, e the error measure. Views left
// empty are lists the column does not have (not printed).
struct Wrt {
  Int level = 0, j0 = 0, it = 0;
  Real e = 0.0;
  Int nc = 0, n = 0, nstg = 0;
  IVec ip1, ip2, ipv, dd1, dd2;  // draw index lists (N+1) and liquid draw destinations
  RVec f1, f2, fv;               // draw fractions
  RVec L1, L2, L, V, T, T2, share;
  RMat x1, x2, x, y;
  IVec idx;
  Real* realv = nullptr;         // the block real vector (words 213, 214: the sump flow)
};
void RD3WRT(const Wrt& a);
Wrt wrt_args(Int* intv, Real* realv, Int j0, Int it, Real e);
// The solve's profiles in the history file at message level 5 and above (word 1 of ZMTH_KDXRC3):
// before it (the start the conditioning left) or after it (the post-solve state).
void slv_profiles(Int* intv, Real* realv, bool final);

}  // namespace kdx::rd3
