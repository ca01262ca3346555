// The column profiles around the simultaneous-correction solve: put into a bounded, normalised
// and consistent state before the Newton iteration, and what follows from the solved state
// written back after it.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::cmb {

// The stage profiles of the solve (stage-major; x, y, l, v NC x NSTG; s and xs NSOLID x NSTG; the
// solids profile NW4 x NSTG with each stage's total last; fl, fv the draw factors).
struct Profiles {
  Int nc = 0, ns = 0, nsol = 0;
  RVec lt, vt, t, fl, fv, fmitot;
  RMat x, y, l, v, s, xs, sprof;
  RMat fmi;  // the stages' component inputs (rows of NCTOT; empty: not known)
  IVec code, subcnt;
};

// The local K-value model of the stages: K(i, j) = alpha(i, j) Kb(j) gamma(i, j) with
// ln Kb(j) = a(j) + b(j) (1/T(j) - 1/tref(j)); the activity model's parameters ga, gc, gb, its
// code and the amount form; tv the vapour temperatures kept beside the stage ones (empty without
// them).
struct LocalK {
  RVec a, b, kb, tref, tv;
  IVec ids;  // the column's components by their numbers in the simulation
  RMat alpha, k, gam, ga, gc, gb;
  Int model = 0, form = 0;
  bool bound() const {
    return a.size() && b.size() && kb.size() && tref.size() && alpha.rows() && k.rows() && gam.rows() && ga.rows() &&
           gc.rows() && gb.rows();
  }
};

// What the write-back reads and writes besides the profiles.
struct Results {
  RVec ls, vs;                // total flows of the total-flow form
  RVec q, hfeed, hl, hv, hs;  // duties, feed enthalpy flows, phase enthalpies of the solve
  RVec lsdval, vsdval;        // side-draw flows in their bases
  IVec duty, lsd, vsd, lsdbas, vsdbas, complist;
  // Component inputs: per-stage rows of NCTOT (fmi), their sums, column totals, the stages' feed
  // rows (one for every stage with a slot), production rows and the rate terms of the solve.
  RMat fmi, fslots, prod, rk, rc, rp, rs;
  RVec fmitot, fmicol;
  IVec noslot;
  // Feeds scaled by a factor of the system: flows, distribution flows, enthalpies, flags,
  // compositions (rows of NCTOT), factors.
  RVec ff, fb, fh, ffac;
  IVec ffcode;
  RMat fz;
  Real fw0 = 0.0;  // stage 1's free water at the start of the write-back
  // The local model, refitted after an unconverged start pass (null: none).
  LocalK* model = nullptr;
};

// The reactions of the stages: set of each stage (0 none), the sets' seven-word count and
// first-index records, stoichiometric columns (NC rows), type codes (above 9: vapour phase), the
// status of every reaction of every reacting stage in turn (0 off, 1 active, 2 active with a
// participant nearly absent), the solid component of each reaction (a column component number
// beyond NC), and the equilibrium status the input forces (1 or 2, else none).
struct Reactions {
  IVec set, counts, firsts, type, status, solid;
  RMat stoich;
  Int forced = 0;
};

// Before the iteration (the end stages' outer draw factors are saved into rv1, rln and set to 1);
// the reactions' switches (rx, null: none) from the floored fractions; with the local model (null:
// none) at a cold start, the stages' temperatures and vapours start from it.
void prepare(const Profiles& p, Int w14, bool opt2, Real& rv1, Real& rln, LocalK* model = nullptr,
             const Reactions* rx = nullptr);
// The local model's start of each stage: at a cold start the temperature halfway (in ln Kb) to
// the bubble point of the stage's liquid, and the vapour in equilibrium with that liquid. A
// set-up that gave every stage one liquid first has its end liquids from the feed split the
// distillate flow implies.
void local_start(const Profiles& p, LocalK& m, Int w14, bool opt2);
// After a start pass that did not converge: each stage's temperature moved (by at most five
// temperature steps) towards the one the local model gives its liquid's bubble point.
void local_refit(const Profiles& p, LocalK& m);

// Reaction switches before the iteration, with chemistry in the system: a reaction whose
// participant has all but vanished from its phase is marked (and the next sparse solve analyses
// afresh); at a cold start a solid-forming reaction without its solid is switched off.
void reaction_switches(const Profiles& p, const Reactions& r, Int w14, bool opt2);
// After the iteration (converged: the norm within the tolerance); puts rv1 and rln back.
void write_back(const Profiles& p, Results& r, bool converged, Real rv1, Real rln);

// Values of the column specifications given as unknowns, in their bases, from the solved flows
// (with the distillate and bottoms over the feed where those ratios are specified).
void specification_values(const Profiles& p, const Results& b);
// Side-draw flows in their bases of the stages whose draw is an unknown.
void side_draw_values(const Profiles& p, Results& b);
// Exponents of the power-law rates from the stoichiometric coefficients (NC x word 8 of
// UU_RDREA2): a reactant's in the first block, a product's in the second.
void exponents(const Real* stoich, Real* powexp);

}  // namespace kdx::cmb
