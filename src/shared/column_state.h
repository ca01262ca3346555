// Column-state steps both Newton systems share when they move their unknowns in and out of the
// column state: components kept out of the vapour, solid substream totals and fractions,
// utility-cooled stage duties, the stage feed vectors after a feed-flow factor changed, and
// efficiencies that follow an anchor stage.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::colstate {

// Whether global component c is kept out of the vapour (a non-volatile by its properties).
bool held_out_of_vapour(Int c);

// Solids of items 1..n: each substream's flow (counts(g) components in order; without counts one
// substream holds them all) into the item's row of prof (KDXR_RDNSLD word 4 entries, the total
// last) and each component's fraction within its substream into frac (nsolid per item).
void solids(Int n, Int nsolid, RMat s, Real* prof, Real* frac, const Int* counts);

// Duty q(j) of every item 1..n cooled or heated by a utility (KDXR_RDCOOL): an exchanger on the
// mean of the utility's inlet and outlet temperatures; no duty from a zero utility flow or heat
// capacity.
void utility_duties(Int n, RVec t, RVec q, IVec intv, RVec realv, const Int* iwork, Real* rwork);
// dQ/dT of item j's utility duty q at temperature t (0 without a utility or flow), the heat
// capacity's own slope included in the rigorous form.
Real utility_duty_slope(Int j, Real t, Real q, IVec intv, RVec realv, const Int* iwork, Real* rwork);

// The stage feed totals, enthalpy flows and component slots a feed reaches, and the feed's data.
struct FeedArrays {
  RVec ftot, hfeed, fb, vf, hl, hv;
  RMat slots, xf, yf;
  IVec sl, sv, noslot;
};
// Moves a change d of feed k's flow onto its stages, split by the feed's vapour fraction.
void feed_factor_change(Int nstg, Int nctot, const FeedArrays& fa, Int k, Real d);

// Efficiencies e(i, s) (NC x items) that follow an anchor stage and component, linear over a span
// of stages; the tables have NCOMP rows per item. An anchor or span outside 1..n, or an entry the
// tables do not reach (a liquid without its own tables), leaves the value.
void interpolate_efficiencies(Int n, Int nc, Int ncomp, RMat e, IVec code, IVec stage, IVec comp, IVec span,
                              IVec complist);

}  // namespace kdx::colstate
