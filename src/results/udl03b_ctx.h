// The converged two-phase column as the final-results routine UDL03B reads it: its arguments
// gathered once, with the counts, flags and per-position accessors every step shares. Internal
// to src/results.
#pragma once
#include <array>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "engine/dms/given.h"
#include "src/shared/input_lists.h"

namespace kdx::udl03b {

struct Ctx {
  // Arguments.
  Int* blkctl = nullptr;
  IVec intv;
  RVec realv;
  const Int* outtab = nullptr;  // outlet offsets, per outlet and substream
  Int nout = 0, nqout = 0, nmat = 0, nin = 0, nqin = 0, nmatin = 0;
  const Real *t = nullptr, *tv = nullptr, *p = nullptr;
  const Int* idx = nullptr;
  Real *x = nullptr, *x1 = nullptr, *x2 = nullptr, *y = nullptr;
  const Real *u = nullptr, *u1 = nullptr, *w = nullptr;
  Int nstg = 0, nc = 0, ncomp = 0;
  Int* opt = nullptr;
  const Real *l = nullptr, *v = nullptr;
  // Flows of the column's network of positions: first liquid leaving, first liquid and vapour
  // passed on to the next position (the three-phase twin completes the first two in place).
  Real *l1 = nullptr, *l1n = nullptr, *vn = nullptr;
  const Real* qin = nullptr;       // duties of the inlet heat streams
  const Int* inlets = nullptr;     // inlet stream list
  const Int* outlets = nullptr;    // outlet stream list
  const Real* eff = nullptr;       // component efficiencies, NC by NSTG
  const Int* sizreq = nullptr;     // the run driver's argument 21
  const Real* feed_totals = nullptr;   // converged feed flows, per material inlet
  const Real* feed_factors = nullptr;  // feed-flow factors, per material inlet
  const Int* vrncomp = nullptr;        // component count of each manipulated variable
  const Int* vrcomp = nullptr;         // their component lists, NCOMP words per variable
  const Word* rarea = nullptr;         // the real work area the work records' offsets count in
  const Word* iarea = nullptr;         // the data store's integer work area
  Real* xalt = nullptr;                // the top stage's other liquid, NC (a subcooled reflux's)
  // Derived.
  Int npos = 0;                    // positions the profiles hold
  Int nsub = 1, mode = 1, imiss = 0;
  Real missing = 0, floor = 0;
  bool fw = false;                 // free water handled
  bool subcool = false;            // subcooled reflux active
  Int nb = 0;                      // bottom position of a pseudo-product away from its state
  Int bottom = 0;                  // bottom configuration code
  // A column solved as a network of positions (pumparounds, side draws and returns, a bottom
  // configuration of its own): its ends are read at the positions that stand for them, the
  // condenser position cp and the bottom position rb.
  bool remap = false;
  bool rebstore = false;           // the reboiler's outlet vapour counts in the boilup
  Int cp = 1, rb = 0;

  bool has_list(Int word) const { return dms::position_given(intv(word), imiss); }
  // Entry k of the INTV list whose position is INTV word `word`.
  Int list(Int word, Int k) const { return intv(intv(word) + k - 1); }
  // Entry k of the REALV list (section) whose position is INTV word `word`.
  Real& sec(Int word, Int k) const { return realv(intv(word) + k - 1); }
  // Whether a REALV section at INTV word `word` holds `len` words.
  bool has_sec(Int word, Int len) const {
    const Int pos = intv(word);
    return dms::position_given(pos, imiss) && pos + len - 1 <= realv.size();
  }
  Real T(Int j) const { return t[j - 1]; }
  Real TV(Int j) const { return tv ? tv[j - 1] : t[j - 1]; }
  Real P(Int j) const { return p[j - 1]; }
  Real L(Int j) const { return l[j - 1]; }
  Real V(Int j) const { return v[j - 1]; }
  Real U(Int j) const { return u ? u[j - 1] : 0.0; }
  Real W(Int j) const { return w ? w[j - 1] : 0.0; }
  const Real* X(Int j) const { return x + (j - 1) * nc; }
  const Real* Y(Int j) const { return y + (j - 1) * nc; }
  const Real* X1(Int j) const { return x1 ? x1 + (j - 1) * nc : X(j); }
  Real U1(Int j) const { return u1 ? u1[j - 1] : 0.0; }
  Real L1(Int j) const { return l1 ? l1[j - 1] : L(j); }
  Real L1N(Int j) const { return l1n ? l1n[j - 1] : 0.0; }
  Real VN(Int j) const { return vn ? vn[j - 1] : 0.0; }
  // The reboiler position: after the stages, decanters and pumparounds.
  Int reboiler_pos() const;
  // The top's liquid draw, the reflux and their composition; the bottom draw's position.
  Real top_draw() const { return remap ? U1(cp) : U(1); }
  Real reflux() const { return remap ? L1N(cp) : L(1); }
  const Real* top_liquid() const { return remap ? X1(cp) : X(1); }
  Int bottom_pos() const { return remap ? rb : nstg; }
  Int* OPT(Int j) const { return opt + 6 * (j - 1); }
  Real Q(Int j) const { return has_sec(113, j) ? sec(113, j) : 0.0; }
  Real heat_loss(Int j) const;
  // Average molecular weight and standard liquid volume of a composition over the column list.
  Real mw(const Real* comp) const;
  Real vl(const Real* comp) const;
  // The data-store vector of substream 1 of material outlet k, or of outlet heat stream k.
  Real* outlet(Int k) const;
  Real* heat_outlet(Int k) const;
  // Whether some component efficiency of stage j differs from 1 by more than 0.001.
  bool efficiency_differs(Int j) const;
  // A REALV run of NC words at the position held in word `word` of UU_KDXC17 (the thermosyphon
  // reboiler's outlet phases); null where it does not fit.
  const Real* reboiler_comp(int word) const;
  // The thermosyphon outlet's overall, first and second liquid and its vapour, in place of a
  // position's phases; false (the phases untouched) where one of them does not fit.
  bool reboiler_phases(const Real*& xl, const Real*& xl1, const Real*& xl2, const Real*& yv) const;
};

// A phase's molar properties at one state.
struct PhaseProps {
  Real h = 0, s = 0, vm = 0;
  Int status = 0;
};
// Liquid (vapour) molar enthalpy, entropy and volume of comp at T and P with the option block.
PhaseProps liquid(const Ctx& c, Real t, Real p, const Real* comp, Int* opt);
PhaseProps vapour(const Ctx& c, Real t, Real p, const Real* comp, Int* opt);
// Liquid molar properties of pure water at T and P with the free-water option set of block opt
// (word 5 in word 1 for the call), and its molecular weight.
PhaseProps pure_water(Real t, Real p, Int* opt, Real& mw);

// The D:F/B:F feeds' totals in the three bases (KDXR_KDXRC5 13-15) at the flows the run ended
// with: a varied feed has moved off the flow the set-up summed them at.
void ratio_feed_totals(const Ctx& c);
// The seven flows of one basis into REALV words w..w+6 and their feed ratios into f, f+1 (left
// as they are for a feed at most the floor when ratios_only_when_fed, else missing).
struct Basis {
  Real d, b, r, vb, fw, d_vap;
};
void basis_words(const Ctx& c, const Basis& q, Int w, Int f, Real feed, bool ratios_only_when_fed);
// The column's flows on the three bases into their words: the distillate's vapour share
// (210-212), the reflux and boilup ratios where their specifications are given (93, 92), each
// basis's seven flows and feed ratios (182-188, 189-195, 196-202 with 268-273; standard volume
// only where vol_known, else missing), and the flags of an end product left without flow and
// without a flow given for it (INTV 1314, 1315).
void basis_results(Ctx& c, const Basis& mol, const Basis& mass, const Basis& vol, bool vol_known);
// The arguments every step reads, with the engine's markers and the column's flags (NSTG first).
void gather(Ctx& c, Int* blkctl, Int lrealv, Real* realv, Int lintv, Int* intv, const Int* outtab, Int nout,
            Int nqout);
// Whether the thermosyphon outlet's vapour is a boilup of its own: the reboiler is a position of
// the network whose vapour does not go back to the bottom stage.
bool reboiler_store(const Ctx& c, Int pr);
// Whether the standard-volume results can be formed: a volume-basis entry in the input, or
// standard volumes for every column component (and, with need_given, one given value).
bool volume_basis_known(const Ctx& c, bool need_given);
// Whether outlet k has flow and more than 99 % of it is one component.
bool nearly_pure(const Ctx& c, Int k);
// The stage and phase code of outlet k: its product stage, else its pseudo-product stage, else its
// pumparound's position (code 7); false for an outlet with none of them.
bool outlet_stage(const Ctx& c, Int k, Int& j, Int& code);
// Adiabatic flash of product vector sv (of outlet stream `stream`, whose substream table the
// flash takes) at pressure p from t with the option record and phase code, in its own property
// section; a raised flash flag goes to KDXR_DL3ERR. Returns the flash's state (FLSH_FLSTAT kind 0).
Int flash_product(Int stream, Real* sv, Int* opt, Int phases, Real p, Real t);
// Heat outlet k of a pumparound: its cooler's duty (the pumparound positions follow position
// `before`) plus the heat stream entering it; 0 when no pumparound names the outlet.
Real pumparound_heat(const Ctx& c, Int k, Int before, Int npa);
// Value of the first inlet heat stream attached to stage j, 0 when none.
Real inlet_heat(const Ctx& c, Int j);
// Mass fractions of a composition over the column list, scattered to the full list.
void mass_fractions(const Ctx& c, const Real* comp, Real* out);
// The state words of outlet vector sv from the stream's molar mixture values (enthalpy h,
// entropy s, volume vm, weight mw) and its vapour fraction vf at T and P: mass enthalpy and
// entropy, phase fractions, density (missing without a volume).
void store_state(const Ctx& c, Real* sv, Real t, Real p, Real vf, Real h, Real s, Real vm, Real mw);

// One phase of an outlet's equilibrium point: molar enthalpy, entropy, volume and weight.
struct PointPhase {
  Real h, s, v, mw;
};
// The sum of a composition's fractions over the column list.
Real composition_sum(const Ctx& c, const Real* comp);
// Outlet k's equilibrium point handed to the engine: its state (T, P, vapour fraction, first-liquid
// share), overall composition z, the phases' compositions and the four phases' values (vapour,
// overall liquid, first and second liquid).
void hand_point(const Ctx& c, Int k, Real t, Real p, Real vf, Real lf, const Real* z, const Real* x, const Real* x1,
                const Real* x2, const Real* y, const std::array<PointPhase, 4>& ph);

// The thermosyphon reboiler at the converged bottom stage, its messages issued: its outlet into
// REALV words 106-111 and the outlet composition sections (a three-phase column hands its second
// liquid's keys and its decanter count). A reboiler that cannot meet its specification leaves its
// status for the block; the other results go on.
void reboiler_outlet(Ctx& c, const Word* arg2, const Word* key2, Int ndec);

// Steps both final-results routines take, each in its own order: the counts the report reads
// (INTV 413-418); the stream lists copied to where it reads them; the reaction words and the
// chemistry count and lists (INTV 419-424 and the lists at 442-444).
void report_counts(Ctx& c);
void list_copies(Ctx& c);
void chemistry_words(Ctx& c);

// Steps, in the order UDL03B takes them.
void start(Ctx& c);
void mv_lists(Ctx& c);
void mv_final_values(Ctx& c);
void free_water_phases(Ctx& c);
void column_results(Ctx& c);
void pressure_words(Ctx& c);
void material_outlets(Ctx& c);
void heat_outlets(Ctx& c);
void product_flashes(Ctx& c);
void inlet_heat_values(Ctx& c);
void draw_and_flow_profiles(Ctx& c);
void flash_options(Ctx& c);
// The non-equilibrium code of position q: 1 for a rate-based stage or one that leaves off
// equilibrium (its efficiencies), plus 10 for a stage with a chemistry its reactions do not match.
Int noneq_code(const Ctx& c, Int q, bool off_equilibrium);
// Each outlet's equilibrium point and non-equilibrium code, handed to the engine.
void equilibrium_points(Ctx& c);
void free_water_correction(Ctx& c);
void chemistry_results(Ctx& c);
// Row j's total in the solids profile (REALV section at INTV 882), 0 where the profile has no row j.
Real solids_total(const Ctx& c, Int j);
// The average weight of position j's crystals over their packed composition (section 886):
// basis 1 molecular weight, 2 standard liquid volume, else 1 (mole).
Real solids_weight(const Ctx& c, Int j, Int basis);
// The position whose crystals the top's liquid holds (the condenser position's at a renumbered
// top), and the share of them its liquid draw (draw) or its reflux takes.
Int top_solids_position(const Ctx& c);
Real top_solids_share(const Ctx& c, bool draw);
// The crystals the bottoms take: all of the bottom stage's, when the bottoms have flow.
Real bottom_solids(const Ctx& c);
// The solids of position j that leave with a liquid product: `share` of the position's solids
// total, each solid by its packed fraction (section 886), added to the outlet vector sv with the
// crystal's enthalpy at the outlet's own temperature and pressure (the position's where the
// outlet has none) and option record `opt` (the position's when null); the stream's total,
// weight, enthalpy and phase fractions follow. The side draw's share is its draw in the liquid
// the stage sends down (the solids profile holds the crystals that go down with that liquid, and
// the draw is the same slurry). 0, or the enthalpy call's failure as a negative code.
Int product_solids(const Ctx& c, Real* sv, Int j, Real share, Int* opt = nullptr);
// The molar enthalpy of pure crystal `id` at T and P with option record opt: 0, or the enthalpy
// call's failure as a negative code.
Int crystal_enthalpy(Int id, Real t, Real p, Int* opt, Real& h);
void split_fractions(const Ctx& c);
void pumparound_results(Ctx& c);
void component_profiles(Ctx& c);

}  // namespace kdx::udl03b
