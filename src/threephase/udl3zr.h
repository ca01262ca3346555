// Steps of the three-phase Newton driver UDL3ZR that stand on their own: the component phase
// classes of a start pass and the result checks that end every call.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx::udl3zr {

// Start pass, step 2: a component is liquid-only (-1) when its K-values are below 1e-10 on every
// stage with a vapour, vapour-only (+1) when above 1e10 there, else 0; reactions that move it into
// the other phase take that class away; solids are -2. Numbering: liquid-side numbers for classes
// -1 and 0, vapour-side numbers for 0 and +1 (0 for the others).
struct Classes {
  Int nl = 0, nv = 0;  // liquid-side and vapour-side counts
};
// k1, k2: stage K-values of liquid 1 and liquid 2 (NC x NSTG); pl1, pl2, pv: presence per stage;
// rxtype (per reaction) and coef (NC x reactions): the reactions; floor: DMS_RGLOB word 2.
// cls: NC + NSOLID entries; liqnum, vapnum: NC entries.
Classes classify(Int nc, Int nstg, Int nsolid, RMat k1, RMat k2, IVec pl1, IVec pl2, IVec pv, IVec rxtype, RMat coef,
                 Real floor, IVec cls, IVec liqnum, IVec vapnum);

// Start pass, step 4: the scales of the Newton system's rows. h: the largest of 1e5 and the
// stage enthalpies of the phases present (h1, h2, hv: NSTG each; pl1, pl2, pv: presence); q: the
// largest of 1.0 and the heater values of the stages whose heater number (heater) is positive
// (value k at realv(p + k - 1)).
struct Scales {
  Real h = 1.0e5, q = 1.0;
};
Scales scales(Int nstg, RVec h1, RVec h2, RVec hv, IVec pl1, IVec pl2, IVec pv, IVec heater, RVec realv, Int p);

// The values the result checks read (all names as the driver keeps them).
struct EndState {
  Int nstg = 0;
  bool kdxail = false;              // the Newton solve did not converge
  bool ratebased = false;           // rate-based follow-up: several checks stay silent
  bool exporting = false;           // export flag: condenser codes 42 lower
  bool sump = false;                // bottom code 2 or 5
  Real sump_flow = 0.0;             // REALV word 213
  RVec L, V, thr;                   // stage flows; the per-stage test marker (missing: not tested)
  Real lfloor = 0.0, vfloor = 0.0;  // KDXR_KDXRC5 words 6, 7
  Int no_liquid_test = 0;           // the stage whose liquid is not tested (0: none)
  bool vapour_test_top = false;     // the vapour of stage 1 is tested (KDXR_RDREA6 word 3 = 1)
  Real flow_limit = 0.0;            // UU_KDXRC7 word 27 (the imposed limit, in the message)
  Real tsub = 0.0;                  // KDXR_KDXRC5 word 1: the subcooled reflux temperature
  Real t1 = 0.0;                    // stage-1 temperature
  bool split_settled = true;        // KDXR_RDSPLT word 2
  Real tcond = 0.0;                 // KDXR_RDRMOL word 10: the specified condenser temperature
  Real rmiss = 1.0e35, rsmall = 1.0e-30;
  Real qreb = 0.0;                  // UU_KDXC16 word 5: the reboiler duty
  Int vtmode = 0;                   // VT_VTMODE word 2: the calculation mode
  bool murphree_last = false;       // Murphree efficiencies on, the last stage has one in (0, 1), no flag
  std::vector<Int> ionic_split;     // stages whose two liquids hold ions
  std::vector<Int> ionic_decanters; // the stages of the decanters whose two liquids hold ions
  // Stages whose liquid the Newton solve kept unstable, a second liquid it would give off driven
  // to no flow however often the solve started again from the split; with the tangent-plane
  // distance of that liquid.
  std::vector<std::pair<Int, Real>> unstable_liquids;
  // Stages whose solve started again from such a split (their rows held whole).
  std::vector<Int> restarted_liquids;
  // Decanters holding one liquid phase under both names (misnamed_lone_liquid): the decanter's
  // stage and the fraction of that liquid it returns.
  std::vector<std::pair<Int, Real>> lone_liquids;
  // A decanter on stage 1 and an entrainer among the components: 0 not so; 1 without manipulated
  // variables (the entrainer's makeup a feed of given rate); 2 with them.
  int entrainer_decanter = 0;
  bool outside_loop = false;  // the algorithm refits local models (code below 6)
};
// The checks that end every call, in this order: end_checks the convergence failure, dried-up
// stages, subcooled reflux, the liquid-liquid split, a decanter holding one liquid under both
// names (kTopStageOneLiquid on stage 1 when that leaves no reflux or no liquid distillate, else
// kLiquidSplitFailed), a stage liquid left unstable (kLiquidSplitFailed) and ions in a stage of
// two liquids (kInconsistentSetup), returning the dried-up
// stages found; then the manipulated variables (vary_end); then condenser_check, the condenser
// temperature; last closing_notes, the findings that set no status (negative reboiler duty, the
// last stage's Murphree efficiency). Each sets its status only over 0: the first failure found is
// the one the run ends with (a later condenser-temperature finding is still reported).
std::vector<Int> end_checks(const EndState& s, Int& status);
void condenser_check(const EndState& s, Int& status);
void closing_notes(const EndState& s);
// On a failed run (status one of the convergence and phase failures) of a column that decants an
// entrainer's condensate: with the makeup given, its rate sets where the entrainer front sits and
// below a rate of its own such a column has no steady state, so the note names the input that
// holds the front instead; with manipulated variables, under a local-model algorithm, the note
// names 3P-NEWTON, which holds such fronts. No status of its own.
void makeup_note(const EndState& s, Int status);

// The manipulated variables at the end of a call with design specifications: a variable whose
// two bounds are given and that does not lie strictly between them is at its bound
// (kManipulatedOutOfBounds); with none there, a design-specification error above its tolerance
// is kDesignSpecOptimum (the middle loop reached an optimum: fewer variables at an optimum than
// active) or kDesignSpecTolerance. Each code only over 0; the history
// gets the results table at level 4 and above.
struct VaryEnd {
  IVec active;                      // flags over the full count (1: active)
  RVec value, lower, upper;         // final values and bounds (REALV words 64, 62, 63)
  bool simult = false;              // solved with the column (KDXR_RDREA8 word 3)
  bool ratebased = false;
  Int level = 0;                    // ZMTH_KDXRC3 word 15
  Real error = 0.0, tol = 0.0;      // design-specification error; its tolerance (REALV word 133)
  Int optimum = 0;                  // KDXR_KDXRC9 word 18
  Real rmiss = 1.0e35;
  const char* routine = "UDL3ZR";   // the routine the messages name
  bool short_history = false;       // the history table without the bounds
};
void vary_end(const VaryEnd& v, Int& status);

// The per-item component rows of the results (width values each) copied into the driver's area;
// with reactions each decanter's row goes to the next stage without a decanter flag and each
// pumparound's to its draw stage (first NC values), the folded row left 0.
struct FoldRows {
  Int nstg = 0, nsd = 0, nit = 0, npa = 0, nc = 0, width = 0;
  RMat from, to;                    // width x nit
  IVec nodec, padraw;               // per stage: no decanter; per pumparound: its draw stage
  bool reactions = false;
};
void fold_rows(const FoldRows& f);

}  // namespace kdx::udl3zr

namespace kdx::udl3zr {

// What a classification pass found: the liquid-side and vapour-side counts, and whether some
// stage carries both liquids with its second vapour-liquid rows wanted.
struct ClassCounts {
  Int nl = 0, nv = 0;
  bool two_liquids = false;
};

// What a pressure or efficiency update after a middle loop did: the change it made (bar per stage
// for the pressures, the efficiency change measure). A failed update sets the block status.
struct Update {
  Real change = 0.0;
};

// One update of the manipulated variables by the middle loop. In: whether the Newton solve failed,
// the first call of the outside loop, the middle-loop count, the middle-loop start count, the
// outside error and the design-specification error. cont, in and out: the middle loop's
// continuation (0 or less once it has nothing more to do).
struct DesignStep {
  bool failed = false, first = false;
  Int ml = 0, starts = 0, cont = 1;
  Real outside = 0.0, error = 0.0;
};

// The calls the driver makes into the rest of the column. A call reports trouble through the
// block status (UU_KDXRC1 word 7) as the routines behind it do; the Newton solve also through
// KDXR_KDXAIL, its exit state (KDXR_RDREA6 word 6) and its iteration count (UU_KDXRC1 word 13).
// UDL3ZR uses the column's own set; a test drives the loops with its own.
struct Calls {
  virtual ~Calls() = default;
  virtual void rd3var(bool first) = 0;   // local models and the phase test
  virtual ClassCounts classify() = 0;    // component classes from the K-values rd3var left
  virtual void scales() = 0;             // DU_RDREA4 words 4 and 9
  virtual void chemistry() {}            // ln K at the item temperatures, DU_RDREA4 word 2
  virtual void eb3slv() = 0;             // energy-balance sub-solve
  virtual void cb3slv() = 0;             // component-balance sub-solve
  virtual void rd3slv() = 0;             // the Newton solve
  // Iterations of the last solve alone (a repeat goes on counting in UU_KDXRC1 word 13).
  virtual Int solve_iterations() const;
  virtual void rd3mbt(Int mode) = 0;     // duties and specification values
  virtual EndState end_state() = 0;      // what the end checks read
  virtual void fold() {}                 // the per-item result rows (final pass)
  virtual void store_extents() {}        // the stages' equilibrium extents into the block's profile
  virtual void rd3sum() {}               // the reboiler item's results handed to the bottom stage
  virtual void feed_totals() {}          // the stage feed totals the hydraulics and efficiencies see
  virtual Update pressure() { return {}; }  // stage hydraulics and the new stage pressures
  virtual Update acid_gas() { return {}; }  // acid-gas stage efficiencies
  virtual void acid_gas_dump(bool /*acid*/) {}  // their profiles on the history file when asked for
  virtual void profiles(bool) {}            // the profile trace, initial or final
  virtual void estimates() {}               // the profiles as estimates on the history file
  // Per stage, whether it holds a second liquid as the last solve or phase test left it (empty
  // when the records do not place the flags).
  virtual std::vector<bool> second_liquids() { return {}; }
  virtual void prepare_specs() {}           // the specification state from the current column
  // The outside-loop vector of an outside-loop algorithm (KDXR_WUDL03 word 22, UU_KDXRC1 word 12
  // entries) and the column: one liquid the simple models, two liquids the stage temperatures
  // and compositions. 0 packs them into it, 1 leaves their difference from it at word 24 with the
  // outside error in KDXR_RDREA7 word 1, 2 unpacks it into the column. False when the records do
  // not place its arrays.
  virtual bool outer(int /*mode*/) { return false; }
  // The bounded step of the vector towards vector + difference (words 22 to 25) with the two
  // step controls; accept (1 after a converged solve) as the step leaves it.
  virtual Int outer_step(Int /*first*/, Int accept, Real /*control1*/, Real /*control2*/) { return accept; }
  // The design specifications at the column as it stands: their function and calculated values
  // into their records, and the error (root mean square of the active scaled errors). False when
  // the records do not place them.
  virtual bool design_functions(Real& /*error*/) { return false; }
  // The middle loop's update: the new manipulated-variable values put into the column. False when
  // the records do not place its arrays; trouble putting them in sets the block status.
  virtual bool design_update(DesignStep& /*s*/) { return false; }
  // The manipulated variables read back from a column solved with its design specifications.
  virtual void vary_read_back() {}
  // The manipulated variables as the end check reads them.
  virtual VaryEnd vary_state() { return {}; }
  // A column with two liquids: hold the direct-substitution point (vector + difference) before
  // the step, and the root mean square of its distance from the stepped vector after it.
  virtual void hold_direct() {}
  virtual Real direct_gap() { return 0.0; }
  // The Broyden path of the outer step over the same vectors. outer_mark, on its first
  // iteration: the entries of the largest differences measured against the outside error e are
  // marked for the Broyden update (two liquids ACOPY3, one liquid ABSERR); answers how many (0
  // when the records do not place the update's matrix: every entry then takes the bounded step).
  // outer_bounded: the bounded step of the unmarked entries (k: the Broyden iteration; factor:
  // the step factor, the whole step outside (0, 1]; limit: the move limit). outer_broyden: the
  // Broyden update of the marked entries (near: the monotony flag, taken whole when set).
  virtual Int outer_mark(Real /*e*/) { return 0; }
  virtual void outer_bounded(Int /*k*/, Real /*factor*/, Real /*limit*/) {}
  virtual void outer_broyden(Int /*k*/, Int /*near*/, Int /*marked*/) {}
  // The outside-loop vector and its last difference on the history file (the deepest trace).
  virtual void outer_trace(bool /*with_difference*/) {}
  // A fresh start of a thermosyphon reboiler given its outlet temperature alone: hold, the start
  // and the first solve hold the outlet's vapour fraction in its place (the outlet at its draw
  // stage's temperature); release, the temperature again, from the column reached. Answers
  // whether it changed the specification.
  virtual bool outlet_temperature_start(bool /*hold*/) { return false; }
  // The same for a reboiler given its temperature rise alone with its bottoms at its outlet or
  // from the sump it returns to: held at a vapour fraction, then released to the rise.
  virtual bool outlet_rise_start(bool /*hold*/) { return false; }
  // Whether an outlet released all vapour ended below the dew point of the liquid it circulates:
  // nothing in the solve tests a return without liquid for a liquid it should hold.
  virtual bool vaporised_outlet_condenses() { return false; }
  // Whether the thermosyphon reboiler is given its temperature rise with its bottoms taken from
  // its outlet or the sump it returns to (CONFIG 2, 3, 5, 6).
  virtual bool rise_with_bottoms_at_outlet() { return false; }
};

// The driver's fixed values for the call (read from the records at entry by UDL3ZR).
struct Config {
  Int alg = 7;              // algorithm code: 6 or more is a Newton algorithm
  Int nc = 0;               // components on the column list
  Int restart_limit = 1;    // start passes while the Newton solve fails
  Int threshold = 2;        // start passes before the component-balance sub-solve joins
  Int start_word = 0;       // INTV word 928 as given (the threshold is at least 2)
  Int nvary = 0;            // active manipulated variables
  Int nds = 0;              // active design specifications
  Int maxm = 50;            // middle-loop iterations per pressure (outside) iteration
  Real tol = 1.0e-4;        // outside tolerance
  Int maxp = 1;             // pressure iterations of a Newton algorithm
  Int maxo = 1;             // outside iterations of an outside-loop algorithm
  bool ratebased = false;   // rate-based follow-up: the not-converged message is a warning
  bool pressure_update = false, acid_gas = false;
  Real broyden = 0.0;       // outside error below which the outer step takes the Broyden path
  bool newton() const { return alg >= 6; }
};

// The start phase, the outside loop of a Newton algorithm and the final pass with the end
// checks; the status of the call in UU_KDXRC1 word 7. The records the Parts name are read and
// written as the driver goes.
void drive(Calls& calls, const Config& cfg);

// The column's own calls, over the arrays the work records and the input vectors locate.
// The energy-balance start on the column's own arrays; keep: the equation-oriented pass's call
// (profiles kept, column specifications left out, reappearing phases seeded).
void column_eb3slv(Int* intv, Real* realv, bool keep);
// Phases that reappear on the stages seeded from the column's own arrays.
void column_phsapp(Int* intv, Real* realv);

// The reference values of the equation-oriented pass (DU_RDREA4), each only where it is not
// given (not below rmiss): the enthalpy scale (at least 1e5), the largest flow, the pressure
// scale, the flow floor's tenth and the fixed step scales.
struct Reference {
  Int nit = 0, nstg = 0;
  IVec pl1, pl2, pv;                // presence per item
  RVec h1, h2, hv;                  // rdwork::HL1, HL2, HV
  RVec L, V;                        // total liquid and vapour flows per item
  RVec p;                           // stage pressures
  RVec e1, e2, ev;                  // rdwork::VL1, VL2, VV: read with KDXR_RDREA8 word 8
  bool extra = false;
  Real vfloor = 0.0;                // KDXR_KDXRC5 word 7
  Real rmiss = 1.0e35;
};
void reference_values(const Reference& r);
// Free water with one liquid: the top stage's liquid (xt, column 1) carries the free water fw as
// well when its water fraction is still the first liquid's.
void free_water_top(RMat xt, RMat x1, RVec L, Int w, Real fw);

// lintv, iplex, rplex: what the stage hydraulics of the pressure loop read; blkctl: the block's
// control words, which tell the thermosyphon reboiler's record which liquid its outlet carries.
// nfeed, blockid: the block's feeds and its ID, which the acid-gas efficiencies and their dump read.
std::unique_ptr<Calls> column_calls(Int* intv, Real* realv, Int lrealv, Real* t, Real* l, Real* v, Int lintv = 0,
                                    Word* iplex = nullptr, Word* rplex = nullptr, const Int* blkctl = nullptr,
                                    Int nfeed = 0, const Word* blockid = nullptr);

}  // namespace kdx::udl3zr
