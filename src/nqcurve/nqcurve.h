// NQ curves and feed-stage optimisation: the curves of objective against stage count, each point
// with the best stage of one feed; the re-mapping of the converged column onto a new stage count;
// their report and summary sections live with the report (src/report/nqcurves.h).
#pragma once
#include <functional>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Every argument by reference: the run driver's pass-through arguments, the work areas, the NQ
// count and the NQ lists located through KDXR_RDNQCR (null when absent). Status in word 7 of
// UU_KDXRC1. rerun runs the algorithm driver the solve chose again from the column's current
// state, leaving its status in word 7 of UU_KDXRC1: the caller, which chose it, hands it over.
// Read: lintv, intv, lrealv, realv (IO: the result lists lie in them), nmati, nmato, the first two
// work areas (W), ncurves and rerun. Not read: the pass-through arguments, the last two work
// areas, nofeed (the stages without a feed), and the NQ lists and counts the caller locates
// through KDXR_RDNQCR (arguments 23 to 71, 73, 74, 76 and 77, left unnamed), which the curves find
// through that record themselves; npa (pumparounds) and ndec (decanters) neither.
void NQCURV(Word* arg2, Int* blkctl, Word* arg4, Word* blockid, Int& lintv, Int* intv, Int& lrealv, Real* realv,
            Int& nin, Int* inlets, Int& nout, Int* outlets, Int& nqin, Int& nmati, Int& nqout, Int& nmato,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4, Int* nofeed, Int& ncurves, Int*, Int*, Int*,
            Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*,
            Int*, Int&, Int&, Int&, Int*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int*, Int& npa,
            Int*, Int*, Int& ndec, Int*, Real*, const std::function<void()>& rerun);

// The run context of one NQ-curve generation, handed to the feed-stage search by reference.
struct NqContext {
  Int curve = 0;       // current curve, 1 .. NC + 1 (NC + 1 the final pass)
  Int feed = 0;        // the optimised feed, 0 in the final pass
  Int lo = 0, hi = 0;  // allowed offsets of the optimised feed from its current stage
  bool final_pass = false;
  bool first_curve = false;  // the first point of curve 1: its failure ends the curve
  Int nstage = 0;            // stage count of the point
  Real curve_objective = 0;  // best (upward) or last (downward) objective of the curve
  Int mode = 1;              // search mode: 1 unit steps, 2 the library's one-dimensional search
  bool failed = false;       // the first case failed
  bool slot_allocated = false;
};

// The block's own arguments the feed-stage search passes on and reads.
struct NqBlock {
  IVec intv;
  RVec realv;
  Int nfeed = 0, nprod = 0;
  Word* wk1 = nullptr;  // first (integer) work area
  Word* wk2 = nullptr;  // second (real) work area
  std::function<void()> rerun;  // the algorithm driver run again (a trial of the search)
};

// One point of a curve: the feed-stage search at the column's current stage count, keeping the
// best trial in slot p of the result lists (the final pass converges the column once).
void FTROPT(const NqBlock& b, NqContext& ctx, Int p);

// The reflux ratios of a two-phase column whose reflux is a stage's recorded liquid draw (with
// pumparounds or liquid draws off the top): R = W64(s), D = V1 + W66(s), s the top stage of the
// column's equations; the mass and volume ratios weigh the liquid of stage s (its own block of
// the stage-major compositions x) and the top vapour y. A ratio without distillate is missing.
struct RefluxRatios {
  Real mole = 0, mass = 0, stdvol = 0;
};
RefluxRatios stage_draw_reflux(Int s, Int nc, const Int* ids, Real v1, const Real* w37, const Real* w64,
                               const Real* w66, const Real* x, const Real* y, bool volumes);

// The stage map from the base column's old extended entries onto nnew stages.
void NQSMAP(Int nold, Int neold, Int nnew, Int nfeed, IVec fstage, IVec fstage2, IVec map);

// Saves the converged base column (save_it) and re-maps it onto nnew stages (remap).
void NQRMAP(Int nnew, Int nfeed, Int nprod, Int ncurves, Int curve, Int feed, IVec feed_opt, IVec prod_opt,
            IVec dec_opt, Int nspec1, Int nspec2, IVec intv, RVec realv, Word* wk1, Word* wk2, bool save_it,
            bool remap);
void reset_nqrmap();
// The per-node stream lists of a column on the three-phase Newton path, rebuilt for its current
// stage count and product stages (nothing on another path).
void nq_stream_lists(IVec intv, RVec realv, Word* wk1, Word* wk2, Int nprod);

}  // namespace kdx
