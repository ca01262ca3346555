// The end-of-run audit: before a solve's status of 0 stands, the column's final profiles are
// checked against its own equations, as the report's final-error section checks them.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "src/report/maxerr.h"

namespace kdx::report {

// What a driver hands over once its products are in the outlet streams and its final profiles
// are stored at the REALV positions INTV names (the run driver's profile store): the block's
// streams and vectors, the column component list in INTV (idx), the per-stage property option
// records (opt), and the tolerance its outside loop converged to.
struct AuditCall {
  Int nin = 0, nout = 0, nqin = 0, nqout = 0;
  Int* inlets = nullptr;
  Int* outlets = nullptr;
  Int lintv = 0, lrealv = 0;
  Int* intv = nullptr;
  Real* realv = nullptr;
  Int* propopt = nullptr;
  Int* blkctl = nullptr;
  Int* rptopt = nullptr;
  Int* idx = nullptr;
  Int* opt = nullptr;
  Int lnewtn = 0;
  Real tol = 0;
};

enum class Relation { None = 0, Dew = 1, Bubble = 2, Mass = 3, Energy = 4, Trivial = 5, ColumnSpec = 6, DesignSpec = 7,
                      Equilibrium = 8, Saturation = 9,
                      Interface = 10, RateEquations = 11, Reaction = 12, TrivialSplit = 13,
                      LiquidStability = 14, LiquidEquilibrium = 15, FreeWater = 16, Unevaluated = 17,
                      Rootless = 18 };

struct AuditResult {
  bool audited = false;  // false: the column's kind is not audited (three phases, pumparounds, ...)
  Relation failed = Relation::None;
  Real error = 0, limit = 0;
  Real multiple = 100;  // the limit over the tolerance, as the failure message states it
  Int stage = 0;  // a specification's kind (column) or number (design) for the spec relations
  // The failing specification's label, as the report names it (a salt's name; "DECANTER" for a
  // decanter's trivial split, whose stage is the decanter's).
  std::string spec;
  Int component = 0;  // the failing component's number on the simulation's list, 0 for none
  std::string component_id;
  MaxErrors m;
  Real equilibrium = 0;  // the worst component equilibrium error, and its stage
  Int equilibrium_stage = 0, equilibrium_comp = 0;  // comp: its place on the column list
  Real interface = 0;  // a rate-based column: the worst interface equilibrium error, its stage
  Int interface_stage = 0, interface_comp = 0;
  // The worst equilibrium reaction's |ln K - sum nu ln c|, its stage, its place among the stage's
  // equilibrium reactions, and the phase it was judged in (1 liquid or liquid 1, 2 liquid 2,
  // 3 vapour, 4 the overall liquid of a three-phase stage).
  Real reaction = 0;
  Int reaction_stage = 0, reaction_number = 0, reaction_liquid = 0;
  // The worst salt law: |ln K - sum nu ln c| on a stage holding the salt's crystals, how far the
  // liquid is past the solubility product on one holding none; its stage and place among the
  // stage's salts.
  Real salt = 0;
  Int salt_stage = 0, salt_number = 0;
  bool salt_crystals = false;
  Real rate_error = 0, rate_limit = 0;  // a rate-based column: its scaled residual error, and the limit
  bool passed() const { return failed == Relation::None; }
};

// A relation fails when its worst relative error exceeds kAuditMultiple times the tolerance
// (never below kAuditFloor, which no driver's own convergence test resolves more finely).
constexpr Real kAuditMultiple = 100.0;
constexpr Real kAuditFloor = 1e-5;
// The component and energy balances are judged at kBalanceMultiple times the tolerance: every
// driver closes them by its own inner solve, far below what the outside loop's models settle, so
// a wider allowance would let a column that loses a fraction of a per cent of a component pass.
constexpr Real kBalanceMultiple = 5.0;
// A rate-based column's scaled residual error at its final state is held to kAuditMultiple times
// the rate-based tolerance, but never above this: a loose tolerance may stop the solve early,
// it may not let a start that never met the film rate equations pass as a solution.
constexpr Real kRateEquationsCap = 1e-4;
// Two liquids of a stage or decanter whose mole fractions all agree within the relations' limit,
// bounded to these, are one liquid counted twice (the trivial root of the liquid-liquid
// relations). Below the floor no column tells two liquids apart; past the cap a loose tolerance
// would call a split near its plait point trivial.
constexpr Real kTrivialSplitFloor = 1e-3, kTrivialSplitCap = 5e-2;
// A liquid of a three-phase stage or decanter is unstable when the liquid-liquid split lowers its
// Gibbs energy (by more than kLowerGibbs RT per mole, round-off's margin) forming a new liquid,
// unlike it (and unlike the row's other liquid) by more than kTrivialSplitFloor in some mole
// fraction, of a share of it beyond the relations' limit: a liquid the solve left on the binodal
// within its tolerance splits off at most a share of that order. A liquid is one of a row's two from kTwoLiquids of the
// row's liquid on; components count in a relation of each component from kMajor of both phases
// (traces stay with the sums, which weigh them as they matter).
constexpr Real kTwoLiquids = 1e-6, kMajor = 1e-3, kLowerGibbs = 1e-10;
// A component counts in its own vapour-liquid relation from this fraction of both phases on.
constexpr Real kTracePresent = 1e-12;
// One stage or decanter of a three-phase column for the liquid-liquid relations: its temperature
// and pressure, its liquid-1 and liquid-2 flows and compositions (over the column list) and the
// two liquids' option records.
struct LiquidRow {
  Real t = 0, p = 0, l1 = 0, l2 = 0;
  const Real* x1 = nullptr;
  const Real* x2 = nullptr;
  const Int* opt1 = nullptr;
  const Int* opt2 = nullptr;
};
struct LiquidJudgement {
  // Two liquids (each above kTwoLiquids of the row's liquid): the largest |ln(x1 phi1 / x2 phi2)|
  // over the components making up at least kMajor of both, and that component's place on the
  // list (0: none judged).
  Real equilibrium = 0;
  Int comp = 0;
  // The row's liquid (of two the larger one) split by the engine's liquid-liquid split: the Gibbs
  // energy the split gains in RT per mole of the liquid (sum of each new liquid's share times its
  // tangent-plane distance), and the share of the liquid that forms a new liquid; both 0 when the
  // split gains nothing or forms none that counts.
  Real gain = 0, share = 0;
};
// One liquid-liquid split a row. Of two liquids in equilibrium one is judged: they share their
// tangent plane, within the equilibrium error, so the other is stable with it. A split by two
// option sets of different models is not judged.
LiquidJudgement judge_row_liquids(Int nc, const Int* idx, const LiquidRow& row);

// One stage or decanter of a three-phase free-water column holding no free water (or a trace):
// its temperature and pressure, its hydrocarbon liquid's composition (null: none) and its
// vapour's (null: none), over the column list, and its option record.
struct FreeWaterRow {
  Real t = 0, p = 0;
  const Real* x = nullptr;
  const Real* y = nullptr;
  const Int* opt = nullptr;
};
struct FreeWaterJudgement {
  bool judged = false;  // false: no phase to judge, or the property system could not
  // With a vapour: the free-water K-value of water (pure water's fugacity coefficient over the
  // vapour water's) and y_w / K_fw - 1; without: x_w phi_Lw / phi_W - 1. Above 0 the row's water
  // is past what pure water allows at its temperature and pressure: free water should form.
  Real kfw = 0, excess = 0;
};
FreeWaterJudgement judge_free_water_row(Int nc, const Int* idx, Int water, const FreeWaterRow& row);

// Leaves every input word and engine record as it found them; writes no report line or message.
AuditResult end_of_run_audit(const AuditCall& c);

// The worst of the summations and balances beyond its limit at tolerance `tol` into `a` (failed,
// error, stage, limit and multiple; a.limit keeps the general limit when none fails).
void judge_final_errors(const MaxErrors& m, Real tol, AuditResult& a);

// The column's given specifications and active design specifications against the values the
// results step and the last design-specification evaluation stored from the final profiles
// (REALV words as the report prints them); the worst miss beyond a.limit goes into `a`. Column
// specifications that a manipulated variable moves are left to the design specifications.
void specifications_hold(const AuditCall& c, AuditResult& a);

// The active design specifications alone, against the values the driver's last evaluation left
// (a column solved without its results step, as the trials of a feed-stage search are).
void design_specifications_hold(const AuditCall& c, AuditResult& a);

// The audit of the run's last solve, kept in UU_KDXAUD for the report pass and the engine.
void keep_audit(const AuditResult& a);
AuditResult kept_audit();

// A stage holding two liquids whose efficiencies differ: with the two liquids in equilibrium with
// each other, the stage's one vapour cannot be at liquid 1's efficiency and at liquid 2's (for
// vaporization efficiencies E1 K1 x1 = E2 K2 x2 with K1 x1 = K2 x2; for Murphree ones
// (E1 - E2)(y* - y_in) = 0). No input check refuses such efficiencies, so a run that fails on
// them says so. stage 0: none.
struct EfficiencyConflict {
  Int stage = 0;
  Int comp = 0;  // the component whose two efficiencies differ most, on the column list
  Real e1 = 0, e2 = 0;
  bool every_component = false;  // each liquid has one efficiency for every component there
};
// From the stages' liquid-1 and liquid-2 flows and the two efficiency tables (component, stage):
// stage `prefer` when it is such a stage, else the first.
EfficiencyConflict efficiency_conflict(const RVec& l1, const RVec& l2, const RMat& e1, const RMat& e2, Int prefer);
// The same from a three-phase run's final profiles and efficiency input (none with free water,
// whose second liquid is the water alone); `id` gets the component's name.
EfficiencyConflict efficiency_conflict_of_run(const AuditCall& c, Int prefer, std::string& id);
// The lines that say so (six blanks first, as messages are).
std::vector<std::string> efficiency_conflict_lines(const EfficiencyConflict& c, const std::string& id);

// The relation's name as the report prints it.
std::string relation_name(Relation r);
// The lines that say which relation failed and where (six blanks first, as messages are).
std::vector<std::string> audit_lines(const AuditResult& a);

}  // namespace kdx::report
