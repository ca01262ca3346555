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

// Utility exchangers of the stages (KDXR_RDCOOL word 1: a code a stage, 0 none; a positive code's
// heat capacity comes from the utility's properties, a negative one's is given). The exchanger
// works on the mean of the utility's inlet and outlet temperatures: Q = UA (Tc - T)/(1 + UA/(2 F cp)),
// no duty from a zero utility flow or heat capacity.

// Block status of a run whose utility's heat capacity the property system cannot give: it is
// missing information (the utility's heat capacity must then be given), never a duty on a
// made-up value.
constexpr Int kUtilityFailure = -2;
// What the services answer for it, apart from every solver code, so that the solvers keep the
// block's status and add no failure of their own.
constexpr Int kUtilityStop = -9994;
// What the stage-property services answer when the property system cannot evaluate a stage's
// phase: the run has stopped by name (property_failure), the block's status is the solve's own.
constexpr Int kPropertyStop = -9992;
// stage_exchanger's answer for a stage without an exchanger.
constexpr Int kNoExchanger = 1;

// Issues the message naming stage j (once while the block's status holds it), sets the block's
// status to kUtilityFailure and returns kUtilityStop.
Int utility_failure(const char* routine, Int j);
// Issues the message (7191) naming stage j, its phase, temperature and pressure and the property
// system's reason for `status` (the speciation of an electrolyte liquid that did not converge,
// not a failure of the linear solver), sets the block's status to `block_status` (each solve
// keeps its own failure code) and returns kPropertyStop.
Int property_failure(const char* routine, Int j, bool liquid, Real t, Real p, Int status, Int block_status);

// The first property call of an evaluation that failed: its status and where it was made, for
// property_failure once the evaluation's caller knows the stage.
struct PropertyFault {
  Int status = 0;
  bool liquid = true;
  Real t = 0, p = 0;
  // Keeps the first failure (status < 0) only.
  void took(Int st, bool in_liquid, Real at_t, Real at_p) {
    if (st < 0 && status == 0) status = st, liquid = in_liquid, t = at_t, p = at_p;
  }
};

// How a caller's exchanger follows the stage temperature: `refresh` brings a computed heat
// capacity to the temperature before the duty (into its REALV entry); `step` above 0 adds the
// capacity's own slope to the duty's, by a forward step of that size.
struct UtilityRule {
  bool refresh = false;
  Real step = 0.0;
};

// Stage j's exchanger at temperature t: its duty q and the duty's slope dq/dT. Returns 0,
// kNoExchanger, or kUtilityStop (after utility_failure, for `routine`) when the property system
// cannot give the heat capacity.
Int stage_exchanger(const char* routine, Int j, Real t, const UtilityRule& rule, IVec intv, RVec realv,
                    const Int* iwork, Real* rwork, Real& q, Real& dqdt);

// Duty q(j) of every item 1..n with an exchanger, the heat capacity brought to t(j) in the
// rigorous form (KDXR_RDREA8 word 2). Returns 0 or kUtilityStop.
Int utility_duties(const char* routine, Int n, RVec t, RVec q, IVec intv, RVec realv, const Int* iwork, Real* rwork);
// dQ/dT of item j's utility duty at temperature t into slope (0 without a utility or flow), the
// heat capacity's own slope included in the rigorous form by the Newton step. Returns 0 or
// kUtilityStop.
Int utility_duty_slope(const char* routine, Int j, Real t, IVec intv, RVec realv, const Int* iwork, Real* rwork,
                       Real& slope);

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
