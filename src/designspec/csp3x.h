// The three-phase inside-out path's manipulated variables between their value list and the column.
#pragma once
#include "core/types.h"

namespace kdx {

// CSP3X: the manipulated variables of the three-phase inside-out path moved between their value
// list and the column words and arrays they stand for, by type: mode 0 writes each value into the
// column, mode -1 reads the column's values into the list (restoring a previous run's where the
// list still matches). No status. In (I), out (O), both (IO), not read (-):
//   n, nstg, nfeed: variables, stages, material feeds (I); index, index2, type: per variable (I)
//   p, q, h, hq: stage arrays of the default and flow types, stage duties, heat-stream duties (IO)
//   rdv_raw .. distillate: the column values of KDXR_RD3X2 the types address (IO): RDV as the
//     condenser gave it, RDV and 1 - RDV, the reflux ratio (twice), the boil-up ratio (twice), the
//     reflux and boil-up rates, the condenser and reboiler duties, the values of the second and the
//     first specification, D:F and B:F as given, the feed flow the ratios multiply, and D;
//     target2: a second target of four types (IO)
//   value: the value list, n (IO); mode (I); tpsr (-)
//   nofeed .. yf, feedf: what the feed-flow update reads (I; fstg, hfstg, fcstg IO): per stage the
//     no-feed flags, the total feed flow, the stage feed totals, their enthalpy flows and component
//     flows; per feed its liquid and vapour stages, vapour fraction, weight, the liquid and vapour
//     molar enthalpies and compositions, and its total flow
//   frac1, frac2: stage fractions (I); spec: the specification code of two types (I)
//   fetch1 .. fetch9: the fetch mode's lists (kept types and indices, their count, a work array
//     (-), bounds, a second value and its work array) (IO); hloss, w, x, phase: per-stage heat
//     losses, the arrays and phase codes of the feed-ratio type (I); feedg: the flows the feed
//     distribution reads, per feed (O); apply: only a variable whose flag is 1 is applied (I)
void CSP3X(Int& n, Int& nstg, Int& nfeed, Int* index, Int* index2, Int* type, Real* p, Real* q, Real* h, Real* hq,
           Real& rdv_raw, Real& rdv, Real& rdv_rest, Real& reflux_again, Real& reflux, Real& boilup_again, Real& boilup,
           Real& reflux_rate, Real& boilup_rate, Real& cond_duty, Real& reb_duty, Real& spec2_value, Real& spec1_value,
           Real& df, Real& bf, Real& ratio_feed, Real& distillate, Real& target2, Real* value, Int& mode, Word* tpsr,
           Int* nofeed, Real& ftot, Real* fstg, Real* hfstg, Real* fcstg, Int* lstage, Int* vstage, Real* vfrac,
           Real* weight, Real* hl, Real* hv, Real* xf, Real* yf, Real* feedf, Real* frac1, Real* frac2, Int& spec,
           Real* fetch1, Real* fetch2, Real* fetch3, Real* fetch4, Real* fetch5, Real* fetch6, Real* fetch7,
           Real* fetch8, Real* fetch9, Real* hloss, Real* w, Real* x, Int* phase, Real* feedg, Int* apply);

}  // namespace kdx
