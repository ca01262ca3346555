// UDL3ZR: the sequential driver of the three-phase Newton column (3P-NEWTON, and the three-phase
// and Newton columns the run driver sends down the Newton path).
// In:  the run driver's arguments; the records that locate the column arrays.
// Out: the column state the Newton solve leaves; the status in UU_KDXRC1 word 7: 0 only when the
//      last Newton solve converged and every end check passed; kCmbalFailed (a system that is not
//      square), kColumnDriesUp, kNotBuilt (a step this driver cannot run yet, named),
//      kComponentBalanceFailed, kLiquidSplitFailed, kSubcoolingAboveBubble,
//      kCondenserSubcooled/kCondenserSuperheated, kNotConverged.
// Kept state: none between calls; the loops' state lives in one Run for the call.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/acid_gas.h"
#include "src/shared/block_status.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/work_areas.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"

namespace kdx {
namespace udl3zr {
namespace {

Int& status() { return UU_KDXRC1.i(uurc1::STATUS); }
bool failed() { return status() != 0; }
bool bit(const Word& w) { return (w.i & 1) != 0; }

Real now() {
  const Int one = 1;
  Real t = 0.0, elapsed = 0.0;
  DMS_TIMINT(&one, &t, &elapsed);
  return t;
}

// A sub-solve or Newton pass that failed ends the call with this message and the end checks.
void failure(const char* what) { message(name8("UDL3ZR"), 1, 1, block_level(), {std::string("      ") + what}); }

struct Run {
  Calls& calls;
  const Config& cfg;
  Int dried = 0;          // consecutive Newton solves after which a stage was dried up
  Int inner = 0;          // Newton iterations over the call, every solve's
  bool ended = false;     // a failure sends the call to the end checks
  Real rglob14 = 0.0, dl3err = 0.0;
  Int stextr2i = 0;
  bool solved = false;    // a Newton solve has run in this call
  bool outlet_held = false;  // the reboiler's outlet temperature stood at a vapour fraction for the start
  Real clock = 0.0;       // the last clock reading
  Int pcount = 0;         // pressure (or efficiency) updates made
  bool pconv = true;      // the last update changed less than the tolerance
  Real change = 0.0;      // the change of the last pressure update
  Real acid_change = -1.0;  // the root-mean-square change of the last acid-gas update (none yet: < 0)
  // The middle loop of the design specifications.
  Real inner_tol = 0.0;   // the inner tolerance at the start of the outside iteration
  Int il = 0;             // Newton iterations over the middle loop of this pressure iteration
  Int cont = 1;           // the update's continuation: 0 or less once it has nothing more to do
  bool ds_converged = false;
  bool ds_step = false;   // the design specifications have been stepped in this pressure iteration
  bool ds_first = true;   // the update has not been called yet in this outside loop
  Int ml_starts = 0;      // middle loops begun
  Real ds_error = 0.0;    // the design-specification error of the last evaluation
  // Per stage, whether the last outside iteration's column held a second liquid, and how often
  // that changed from one outside iteration to the next.
  std::vector<bool> l2_last{};
  std::vector<Int> l2_flips{};
  // The outer step of an outside-loop algorithm.
  Int first = 1;               // no step accepted yet
  Real control1 = 0.0;         // the step factor
  Real control2 = 0.0;         // the move limit
  bool broyden = false;        // the step takes the Broyden path
  Int broyden_start = 0;       // the outside iteration at which that path began
  Real broyden_factor = 0.0;   // the factor of the bounded step beside the Broyden update
  Int near = 0;                // -1 once the outside error fell below the threshold, for the call
  Int marked = 0;              // entries the Broyden update carries
};

Int& ml() { return KDXR_RDR3X5.i(1); }
bool simultaneous() { return KDXR_RDREA8.on(rdrea8::SIMULT); }

// Entry set-up: the shared-record words every call starts from.
void entry(Run& r) {
  const Config& c = r.cfg;
  DMS_PPENT();
  r.stextr2i = UU_STEXTR.i(stextr::EO);
  r.rglob14 = DMS_RGLOB.r(dmsw::TLOWER);
  r.dl3err = KDXR_DL3ERR.r(dl3err::FLASH);
  status() = 0;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  UU_RDXTRU.i(1) = 0;
  UU_STEXTR.i(stextr::EO) = 0;
  KDXR_RDSPLT.i(1) = -1;
  KDXR_KDXAIL.i(1) = 0;
  KDXR_RDRINI.i(1) = 0;
  KDXR_RDRINI.i(2) = c.start_word;
  for (int w = 1; w <= 3; ++w) KDXR_RDR3X2.i(w) = 0;
  KDXR_RDREA6.i(rdrea6::START) = -1;
  for (int w : {rdrea6::XFORM, rdrea6::EXIT, rdrea6::SPLINED, rdrea6::TINY, rdrea6::FINAL, rdrea6::SINGULAR})
    KDXR_RDREA6.i(w) = 0;
  // The request to solve the specifications with the column needs both sides of them active:
  // without an active specification there is nothing to join the system, and the solves would
  // keep the loose tolerance of a column waiting for them.
  const bool simult = UU_KDXRC2.i(uurc2::IDSM) == 2 && c.nvary > 0 && c.nds > 0;
  KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) = simult ? -1 : 0;
  for (int w : {1, 4, 5}) KDXR_RDREA7.r(w) = 0.0;
  KDXR_RDREA7.r(2) = 10.0 * c.tol;
  KDXR_RDREA7.r(6) = UU_KDXRC7.r(2);
  KDXR_RDREA7.r(3) = KDXR_KDXRC8.on(kdxrc8::NEWCOL) ? UU_KDXRC7.r(3) : UU_KDXRC7.r(2);
  // A column that varies its specifications from a warm start, or without a coarse inner
  // tolerance, starts at the final inner tolerance and takes its first outer steps at half length.
  r.control1 = UU_KDXRC7.r(10);
  if (c.nvary > 0 && (UU_KDXRC7.r(4) == 0.0 || !KDXR_KDXRC8.on(kdxrc8::NEWCOL))) {
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    r.control1 = 0.5;
  }
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = KDXR_RDREA8.i(rdrea8::SIMULT) = 0;
  SPLALC(c.nc);
  KDXR_RDPUPD.i(1) = c.pressure_update ? 1 : 0;
  PXDN_RDR3X4.i(2) = 0;
  PXDN_RDR3X4.i(3) = -1;
  TPSR_RD3X1.i(3) = TPSR_RD3X1.i(rd3x1::NSTG) * c.nc;
  // Derivative modes of the residual services.
  Int m1 = 1 + (KDXR_RDR3X3.i(5) & 1), m2 = 1 + (KDXR_RDR3X3.i(6) & 1);
  if (c.alg == 2 || c.alg == 5) m1 = 3;
  if (c.alg == 5 && UU_KDXRC2.i(37) == 1 && !bit(UU_KDXC12(uufw::FWON))) m2 = 3;
  if (UU_RDREA2.i(17) != 0) m1 = m1 == 3 ? 4 : m1, m2 = m2 == 3 ? 4 : m2;
  if (KDXR_RDELEC.on(1)) m1 = m1 >= 3 ? 2 : m1, m2 = m2 >= 3 ? 2 : m2;
  KDXR_RDREA5.i(1) = m1, KDXR_RDREA5.i(2) = m2;
  const Int t = ZMTH_KDXRC3.i(23);
  KDXR_RDREA6.i(rdrea6::TERMINAL) = t > (DMS_GLOBAL.i(44) == 1 ? 3 : 4) ? 1 : 0;
  // Which duties, draws and column specifications are fixed; kept so that a switch to
  // simultaneous design specifications can start again from it.
  r.calls.prepare_specs();
}

// Start pass, step 2: the component classes; one repeat of the pass when the vapour-side count
// just fell from NC on a column with two liquids (a second repeat would find the same counts).
void classes(Run& r) {
  bool repeated = false;
  for (;;) {
    const Int before = KDXR_RDREA6.i(rdrea6::NCVAP);
    const ClassCounts k = r.calls.classify();
    KDXR_RDREA6.i(rdrea6::NCLIQ) = k.nl;
    KDXR_RDR3X2.i(4) = bit(UU_KDXC12(uufw::FWON)) ? 1 : k.nl;
    KDXR_RDREA6.i(rdrea6::NCVAP) = k.nv;
    if (!repeated && k.nv < before && before == r.cfg.nc && k.two_liquids) {
      repeated = true;
      r.calls.rd3var(true);
      if (failed()) return;
      continue;
    }
    break;
  }
  const Int nl = KDXR_RDREA6.i(rdrea6::NCLIQ), nv = KDXR_RDREA6.i(rdrea6::NCVAP);
  const bool plus = KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2;
  KDXR_RDRFRM.i(rdrfrm::NB1) = nl + (plus ? 1 : 0);
  KDXR_RDRFRM.i(rdrfrm::NBV) = nv + (plus ? 1 : 0);
  KDXR_RDRFRM.i(rdrfrm::NB2) = KDXR_RDR3X2.i(4) + (plus && !bit(UU_KDXC12(uufw::FWON)) ? 1 : 0);
}

// Start pass, step 9 and the inner repeat of the outside loop: Newton solves while the solver
// ends on a changed phase pattern, at most 21.
// Step 3.6: the design specifications join the Newton system when the user asked to solve them
// with the column; the solve then starts again from the specifications of the entry.
bool switch_to_simultaneous(Run& r) {
  const Config& c = r.cfg;
  if (simultaneous() || UU_KDXRC2.i(uurc2::IDSM) != 2 || c.nvary <= 0 || c.nds <= 0) return false;
  KDXR_RDREA8.i(rdrea8::SIMULT) = 1;
  r.calls.prepare_specs();
  KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) = 0;
  KDXR_RDREA6.i(rdrea6::EXIT) = 1;
  return true;
}

void newton_passes(Run& r, Int mode) {
  const Real tol = mode == 2 ? r.inner_tol : KDXR_RDREA7.r(3);
  for (Int pass = 1;; ++pass) {
    if (mode == 2) {
      // Step 3.1: the inner tolerance of the outside iteration, looser while the design
      // specifications wait to join the system.
      KDXR_RDREA7.r(3) = KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) != 0 ? std::max(tol, UU_KDXRC7.r(4)) : tol;
      // The solver asked for the energy balances first.
      if (PXDN_RDR3X4.on(2)) {
        r.calls.eb3slv();
        if (failed()) return failure("EMBAL CALCULATIONS FAILURE"), void(r.ended = true);
      }
    }
    r.solved = true;
    r.calls.rd3slv();
    const Int made = r.calls.solve_iterations();
    r.inner += made;
    r.il += made;
    r.calls.rd3mbt(mode);
    if (failed()) {
      failure("CMBAL CALCULATIONS FAILURE");
      r.ended = true;
      return;
    }
    if (mode == 2 && pass <= 20 && switch_to_simultaneous(r)) continue;
    // The column solved at the start's stand-in for a reboiler's outlet temperature: solved again
    // at that temperature from there.
    if (mode == 2 && pass <= 20 && KDXR_KDXAIL.i(1) == 0 &&
        (r.calls.outlet_temperature_start(false) || r.calls.outlet_rise_start(false)))
      continue;
    // A diverging or bound-held solve tried again that made no iteration stopped where it
    // started: the next try would start from the same point with the same controls and end the
    // same way, so the repeat has nothing left to do.
    const Int exit = KDXR_RDREA6.i(rdrea6::EXIT);
    if (pass >= 2 && (exit == 2 || exit == 3) && made == 0) return;
    if (exit == 0 || pass > 20) {
      if (pass > 20 && mode == 2 && ZMTH_KDXRC3.i(15) >= 4)
        history("\n      EXITING RD3SLV LOOP DUE TO MXLOOP OF  20.\n      THIS IS POSSIBLY DUE TO EXCESSIVE PHASE CHANGES.");
      return;
    }
  }
}

// The start phase: passes until the Newton solve converged or the restart limit is reached.
void start_phase(Run& r) {
  const Config& c = r.cfg;
  for (;;) {
    ++KDXR_RDRINI.i(1);
    DMS_PPITER();
    r.calls.rd3var(true);
    if (failed()) return void(r.ended = true);
    if (UU_KDXRC1.i(uurc1::OUTER) < 0) {
      classes(r);
      if (failed()) return void(r.ended = true);
    }
    if (UU_RDREA2.i(17) != 0) {
      r.calls.chemistry();
      if (failed()) return void(r.ended = true);
    }
    r.calls.scales();
    if (UU_KDXRC1.i(uurc1::OUTER) < 0 || PXDN_RDR3X4.on(2)) {
      r.calls.eb3slv();
      if (failed()) return failure("EMBAL CALCULATIONS FAILURE"), void(r.ended = true);
    }
    if (UU_RDREA2.i(8) == 0 && KDXR_RDRINI.i(1) > c.threshold) {
      r.calls.cb3slv();
      if (failed()) return failure("CMBAL CALCULATIONS FAILURE"), void(r.ended = true);
    }
    if (ZMTH_KDXRC3.i(15) >= 6) r.calls.profiles(false);
    r.clock = now();
    newton_passes(r, 1);
    if (r.ended) return;
    UU_KDXRC1.i(uurc1::OUTER) = 0;
    if (KDXR_RDRINI.i(1) < c.restart_limit && KDXR_KDXAIL.i(1) != 0) continue;
    KDXR_RDSPLT.i(1) = 0;
    if (c.newton()) {
      KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
      if (KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2) KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = KDXR_RDREA3.i(6) = 0;
    }
    KDXR_RDREA8.i(rdrea8::RIGOROUS) = c.newton() ? 1 : 0;
    return;
  }
}

// Step 6: after a pressure iteration's Newton solve, the stage hydraulics move the pressures and
// the acid-gas efficiencies are refitted; the loop has settled when both changed less than TOL.
void post_process(Run& r) {
  const Config& c = r.cfg;
  if (c.pressure_update || c.acid_gas) r.calls.feed_totals();
  if (failed()) return void(r.ended = true);
  if (c.pressure_update) {
    const Update u = r.calls.pressure();
    if (failed()) return void(r.ended = true);
    ++r.pcount;
    r.change = u.change;
    r.pconv = u.change < c.tol;
  }
  if (c.acid_gas) {
    const Update u = r.calls.acid_gas();
    if (failed()) return void(r.ended = true);
    r.acid_change = u.change;
    if (!c.pressure_update) ++r.pcount, r.pconv = true;
    if (c.tol < u.change) r.pconv = false;
  }
}

void hold_cycling_liquids(Run& r);

// After each outside iteration of a three-phase outside-loop column: the stages whose second
// liquid came or went since the last one.
void track_second_liquids(Run& r) {
  const std::vector<bool> now = r.calls.second_liquids();
  if (now.size() != r.l2_last.size()) {
    r.l2_last = now;
    r.l2_flips.assign(now.size(), 0);
    return;
  }
  for (size_t j = 0; j < now.size(); ++j)
    if (now[j] != r.l2_last[j]) ++r.l2_flips[j];
  r.l2_last = now;
  hold_cycling_liquids(r);
}

// A second liquid that came and went twice is held from then on: near the edge of two liquids
// the local models refitted at a stage with the liquid predict none, and refitted without it
// predict it again; held, the stage's models are fitted with both liquids and the solve finds
// the liquid's size (a trace where it has none, its rows then scaled away).
constexpr Int kHoldAfterChanges = 2;
void hold_cycling_liquids(Run& r) {
  std::vector<bool> held(r.l2_flips.size(), false);
  bool any = false;
  for (size_t j = 0; j < held.size(); ++j) any = any || (held[j] = r.l2_flips[j] >= kHoldAfterChanges);
  if (any) rd3::hold_second_liquids(held);
}

// A second liquid that came and went this often over the outside loop is a cycle, not slow
// convergence: the local models refitted at a column with it predict none, and at one without it
// predict it again.
constexpr Int kSecondLiquidCycle = 4;

// The lines naming the stage whose second liquid cycled most, with what solves such a column.
std::vector<std::string> second_liquid_cycle(const Run& r) {
  Int worst = 0;
  size_t at = 0;
  for (size_t j = 0; j < r.l2_flips.size(); ++j)
    if (r.l2_flips[j] > worst) worst = r.l2_flips[j], at = j;
  if (worst < kSecondLiquidCycle) return {};
  return {"      THE SECOND LIQUID OF STAGE" + fmt::I(Int(at) + 1, 4) + " APPEARED AND VANISHED IN TURN (" +
              fmt::I(worst, 3) + " TIMES):",
          "      THE LOCAL MODELS CANNOT HOLD THE SPLIT THERE. SOLVE THE COLUMN",
          "      WITH ALGORITHM = \"3P-NEWTON\"."};
}

// Step 8.7: the loops ended short of convergence. A Newton algorithm whose pressures settled has
// nothing to add to the Newton solve's own report.
// Efficiencies still moving when the loop ran out are named, with what lets them settle.
void not_converged(Run& r) {
  if (!failed()) status() = kNotConverged;
  if (r.cfg.newton() && r.pconv) return;
  std::vector<std::string> lines{r.cfg.newton() ? "      PRESSURE LOOP NOT CONVERGED IN " + fmt::I(r.pcount, 3) +
                                                      " ITERATIONS."
                                                : "      KOLDRAX NOT CONVERGED IN " +
                                                      fmt::I(UU_KDXRC1.i(uurc1::OUTER), 3) +
                                                      " OUTSIDE LOOP ITERATIONS."};
  if (r.cfg.acid_gas && r.acid_change >= r.cfg.tol) {
    lines.push_back("      THE ACID-GAS EFFICIENCIES STILL MOVE (RMS CHANGE " + fmt::E(r.acid_change, 12, 5) + "):");
    lines.push_back("      GIVE A LARGER MAXOL, OR DAMPING = \"NONE\" OR \"MILD\" FOR LARGER STEPS.");
  }
  if (!r.cfg.newton())
    for (const std::string& line : second_liquid_cycle(r)) lines.push_back(line);
  message(name8("UDL3ZR"), r.cfg.ratebased ? 3 : 2, 2, block_level(), lines);
}

// Step 4.1: a stage whose liquid or vapour sits on its floor after the Newton solve.
bool dried_up(Run& r) {
  const EndState e = r.calls.end_state();
  bool dry = false;
  for (Int j = 1; j <= e.nstg; ++j) {
    if (e.thr.size() >= j && !dms::below_marker(e.thr(j), e.rmiss)) continue;
    dry = dry || (j != e.no_liquid_test && std::fabs(e.L(j) - e.lfloor) <= e.rsmall) ||
          ((j != 1 || e.vapour_test_top) && std::fabs(e.V(j) - e.vfloor) <= e.rsmall);
  }
  return dry;
}

// Steps 8.3 and 8.4: the time limit and the user's stop; true when the loop ends.
bool stopped(Run& r) {
  // Time left for at most twice this iteration's time: stop before the limit does.
  const Real t = now(), dt = t - r.clock;
  r.clock = t;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && DMS_RGLOB.r(dmsw::TIME_LIMIT) - t <= 2.0 * dt) {
    status() = kNoTimeToContinue;
    not_converged(r);
    return true;
  }
  // The user's stop ends the call without a message.
  if (const Int w = 0; DMS_IAPCBR(&w) == 1) return status() = kNotBuilt, true;
  return false;
}

// Step 2, at the start of every pressure iteration (one per outside iteration of an outside-loop
// algorithm): the middle loop starts afresh.
void begin_pressure_iteration(Run& r) {
  const Config& c = r.cfg;
  ml() = 0;
  r.il = 0;
  r.cont = 1;
  r.ds_converged = false;
  const bool called = !r.ds_first;
  const Real w4 = UU_KDXRC7.r(4);
  r.ds_step = c.newton() ? c.nvary > 0 && called
                         : UU_KDXRC1.i(uurc1::OUTER) > 1 && c.nvary > 0 && called &&
                               (w4 == 0.0 || KDXR_RDREA7.r(1) <= w4);
}

// Steps 3 and 4: one middle-loop iteration's Newton solve (repeated while the phase pattern
// changes) and what follows from it.
void middle_iteration(Run& r) {
  ++ml();
  newton_passes(r, 2);
  if (r.ended) return;
  r.dried = dried_up(r) ? r.dried + 1 : 0;
  if (simultaneous() && r.cfg.nvary > 0) r.ds_converged = KDXR_KDXAIL.i(1) == 0;
}

// Step 5.2: the design specifications at the solved column. A column whose records do not place
// them cannot show its specifications met: the call ends not built.
bool evaluate_specs(Run& r) {
  if (r.calls.design_functions(r.ds_error)) return true;
  if (!failed()) status() = not_built("DSFUN3", "DESIGN SPECIFICATIONS OF THE 3P NEWTON PATH");
  r.ended = true;
  return false;
}

// Step 5.3.
void middle_line(const Run& r) {
  if (r.cfg.nvary <= 0 || ZMTH_KDXRC3.i(15) < 5) return;
  if (r.cfg.newton() && ml() == 1 && KDXR_KDXAIL.i(1) != 0) return;
  history(fmt::X(5) + "*** MIDDLE LOOP ***" + fmt::I(ml(), 5) + fmt::E(r.ds_error, 13, 5));
}

// Step 5: whether the middle loop updates the manipulated variables after this solve. A converged
// solve with nothing left to update ends the middle loop (the functions evaluated for the trace).
bool update_wanted(Run& r) {
  const Config& c = r.cfg;
  if (c.nvary <= 0 || simultaneous()) return false;
  const bool fail = KDXR_KDXAIL.i(1) != 0;
  if (c.newton()) {
    if (const Int w = 0; ml() > 1 && DMS_IAPCBR(&w) == 1) return false;
    if (fail && ml() >= c.maxm) return false;
  } else {
    const Real w4 = UU_KDXRC7.r(4);
    const Int ol = UU_KDXRC1.i(uurc1::OUTER);
    const bool state = (!fail && r.cont > 0) || (fail && ml() >= 2 && ml() <= c.maxm - 1);
    const bool close = w4 == 0.0 || (ol == 1 && !KDXR_KDXRC8.on(kdxrc8::NEWCOL)) || (ol > 1 && KDXR_RDREA7.r(1) <= w4);
    if (!state || !close) return false;
  }
  if (!fail && r.cont <= 0) {
    if (ZMTH_KDXRC3.i(15) >= 5 || ZMTH_KDXRC3.i(23) >= 6) {
      if (!evaluate_specs(r)) return false;
      middle_line(r);
    }
    return false;
  }
  return true;
}

// Steps 5.1, 5.2, 5.3 and 5.5: the update of the manipulated variables, put into the column.
void design_update(Run& r) {
  const Config& c = r.cfg;
  const bool fail = KDXR_KDXAIL.i(1) != 0;
  if (ml() == 1 || (c.newton() && KDXR_KDXRC9.i(11) == 0)) ++r.ml_starts;
  if (!fail && !evaluate_specs(r)) return;
  middle_line(r);
  DesignStep d;
  d.failed = fail, d.first = r.ds_first, d.ml = ml(), d.starts = r.ml_starts, d.cont = r.cont;
  d.outside = KDXR_RDREA7.r(1), d.error = r.ds_error;
  if (!r.calls.design_update(d)) {
    if (!failed()) status() = not_built("DESIGN", "MANIPULATED VARIABLES OF THE 3P NEWTON PATH");
    r.ended = true;
    return;
  }
  r.cont = d.cont;
  r.ds_step = true;
  r.ds_first = false;
  // Values the column cannot take end the loops with the status that says why.
  if (failed()) return void(r.ended = true);
  r.ds_converged = r.cont == 0;
}

constexpr Int kMiddleGuard = 1000;

// Steps 3 to 5: the middle loop, a Newton solve per iteration and, with nested design
// specifications, an update of the manipulated variables after each.
void middle_loop(Run& r) {
  for (;;) {
    // The update's own step limits end every middle loop well before this guard.
    if (ml() >= kMiddleGuard) return;
    middle_iteration(r);
    if (r.ended || !update_wanted(r) || r.ended) return;
    design_update(r);
    if (r.ended) return;
  }
}

// Step 8.1.
bool converged(const Run& r) {
  return KDXR_RDREA7.r(1) < r.cfg.tol && !PXDN_RDR3X4.on(2) && r.pconv && KDXR_KDXAIL.i(1) == 0 &&
         (r.ds_converged || r.cfg.nvary == 0);
}

// Step 9.3: the inner tolerance follows the outside error, and a large error halves the step;
// once the design specifications are being met the inner solve is held to its final tolerance.
void inner_tolerance(const Run& r, Real e, Real& control1) {
  const Config& c = r.cfg;
  const Real w4 = UU_KDXRC7.r(4);
  if (c.nvary == 0 || (w4 > 0.0 && e > w4)) {
    KDXR_RDREA7.r(3) = std::max(KDXR_RDREA7.r(6), std::min(UU_KDXRC7.r(3), UU_KDXRC7.r(23) * e));
    control1 = e > 0.5 ? 0.5 : UU_KDXRC7.r(10);
  } else if (w4 > 0.0) {
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    control1 = (ml() == 1 || r.ds_converged) && e <= 0.5 ? UU_KDXRC7.r(10) : 0.5;
  }
}

// Step 8.7 for an outside-loop algorithm whose models settled while its design specifications
// did not.
void specs_not_converged(Run& r) {
  if (!failed()) status() = kNotConverged;
  message(name8("UDL3ZR"), r.cfg.ratebased ? 3 : 2, 2, block_level(),
          {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION ",
           "      (MIDDLE LOOP) FAILED TO CONVERGE."});
}

// The outside loop's lines in the history and on the terminal: compact (one table row per outside
// iteration) or detailed (a labelled row); which, and whether the terminal gets them, follows the
// history and terminal levels and whether design specifications are active.
struct Trace {
  Int l = 0, t = 0;
  bool detailed = false;       // the history's form
  bool terminal = false;       // terminal lines at all
  bool term_detailed = false;  // the terminal's form
};

Trace trace(const Config& c) {
  Trace s;
  s.l = ZMTH_KDXRC3.i(15), s.t = ZMTH_KDXRC3.i(23);
  s.detailed = s.l >= 6 || (s.l == 5 && c.nvary > 0);
  s.terminal = s.l >= 6 || KDXR_RDREA6.on(rdrea6::TERMINAL);
  s.term_detailed = s.l >= 8 || s.t >= 7 || (c.nvary > 0 && (s.l >= 7 || s.t >= 6));
  return s;
}

// Step 1's header. A Newton algorithm's table is the one its solves write their iterations into.
void history_header(const Run& r) {
  const Trace s = trace(r.cfg);
  const std::vector<std::string> compact = {"", fmt::X(6) + " Convergence iterations:",
                                            r.cfg.newton() ? fmt::X(11) + "Iter     Err/Tol"
                                                           : fmt::X(9) + "OL   ML   IL     Err/Tol"};
  if (s.l >= 4) {
    const std::vector<std::string> detailed = {"", "  *** ITERATION HISTORY *** ", ""};
    for (const auto& line : s.detailed ? detailed : compact) history(line);
  }
  if (s.terminal && !s.term_detailed) terminal(compact);
}

// Step 7's line for the outside iteration just measured.
void history_outer(const Run& r, Real e) {
  const Trace s = trace(r.cfg);
  const Int ol = UU_KDXRC1.i(uurc1::OUTER);
  const std::string counts = fmt::I(ol, 5) + fmt::I(ml(), 5) + fmt::I(r.il, 5);
  const std::string row = fmt::X(6) + counts + fmt::X(3) + fmt::E(r.cfg.tol > 0.0 ? e / r.cfg.tol : e, 13, 5);
  const std::vector<std::string> labelled = {"", " *** OUTSIDE LOOP ***" + counts + fmt::E(e, 13, 5)};
  if (s.l >= 4) {
    if (s.detailed)
      for (const auto& line : labelled) history(line);
    else
      history(row);
    if (s.l >= 5) history(" ");
  }
  if (!s.terminal) return;
  if (s.term_detailed)
    terminal(labelled);
  else
    terminal({row});
  if ((s.l >= 7 || KDXR_RDREA6.on(rdrea6::TERMINAL)) && DMS_MAXWRK(1).i <= 0) terminal({" "});
}

// Steps 9.1 and 9.2: near the solution the outer step turns to Broyden's update. Never after a
// Newton solve that failed (its column is no point of the map the update learns), nor while a
// design step still moves the column the vector is measured against.
void broyden_switch(Run& r, Real e) {
  if (!r.broyden) r.broyden_start = UU_KDXRC1.i(uurc1::OUTER);
  if (KDXR_KDXAIL.i(1) != 0)
    r.broyden = false;
  else if (e < r.cfg.broyden)
    r.broyden = true;
  if (r.ds_step && (!r.ds_converged || e > 0.01)) r.broyden = false;
}

// Step 9.6, Broyden path. Its first iteration marks the entries of the largest differences and
// takes the whole step on the others; later ones step the others by the step factor. The marked
// entries take the Broyden update, held short while the outside error is above the threshold.
void broyden_step(Run& r, Real e) {
  const Int k = UU_KDXRC1.i(uurc1::OUTER) - r.broyden_start + 1;
  if (k <= 1) {
    r.marked = r.calls.outer_mark(e);
    r.broyden_factor = 0.0;
  }
  r.calls.outer_bounded(k, r.broyden_factor, r.control2);
  r.broyden_factor = r.control1;
  if (r.marked == 0) return;
  if (e < r.cfg.broyden) r.near = -1;
  r.calls.outer_broyden(k, r.near, r.marked);
}

// Steps 9.4 to 9.8 around the step. A column with two liquids steps its temperatures and
// compositions: a step that lands well short of where the last solve went (a damped step) leaves
// liquids no split has tested, so the phase test is turned back on, and the local models are
// refitted at the point the step reached.
void outer_step(Run& r, Real e) {
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const bool watch = three && !PXDN_RDR3X4.on(3);
  if (ZMTH_KDXRC3.i(15) >= 9) r.calls.outer_trace(true);
  if (watch) r.calls.hold_direct();
  if (r.broyden)
    broyden_step(r, e);
  else if (r.calls.outer_step(r.first, KDXR_KDXAIL.i(1) == 0 ? 1 : 0, r.control1, r.control2) > 0)
    r.first = 0;
  if (watch && r.calls.direct_gap() > 0.01) PXDN_RDR3X4.i(3) = -1;
  r.calls.outer(2);
  if (three) {
    r.calls.rd3var(false);
    if (failed()) r.ended = true;
  }
}

// The outside loop of an outside-loop algorithm: after each middle loop the outside-loop vector is
// measured against the solved column (for one liquid the simple models refitted there; for two
// liquids the stage temperatures and compositions) and steps towards it by the bounded step, or
// near the solution by Broyden's update; the loop has converged when the solve no longer moves it
// by the tolerance and the design specifications are met.
void model_loop(Run& r) {
  const Config& c = r.cfg;
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  // Step 1.
  DMS_PPITER();
  r.calls.rd3var(true);
  if (failed()) return void(r.ended = true);
  if (!r.calls.outer(0)) {
    status() = not_built("UDL3ZR", "OUTSIDE-LOOP VECTOR ARRAYS OF THE THREE-PHASE NEWTON PATH");
    return void(r.ended = true);
  }
  if (ZMTH_KDXRC3.i(15) >= 9) r.calls.outer_trace(false);
  history_header(r);
  r.ds_first = true;
  r.first = 1;
  r.control2 = UU_KDXRC7.r(11);
  for (;;) {
    // Step 2.
    ++UU_KDXRC1.i(uurc1::OUTER);
    KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
    DMS_PPITER();
    r.inner_tol = KDXR_RDREA7.r(3);
    begin_pressure_iteration(r);
    // Steps 3 to 5.
    middle_loop(r);
    if (r.ended) return;
    // Step 6.
    post_process(r);
    if (r.ended) return;
    // Step 7: the solved column (one liquid: the models refitted there) against the vector.
    if (!three) {
      r.calls.rd3var(false);
      if (failed()) return void(r.ended = true);
    }
    r.calls.outer(1);
    if (three) track_second_liquids(r);
    const Real e = KDXR_RDREA7.r(1);
    const Int ol = UU_KDXRC1.i(uurc1::OUTER);
    history_outer(r, e);
    if (ol <= 2) KDXR_RFRCRY.r(5) = e, KDXR_RFRCRY.r(6) = Real(ol);
    // Step 8.
    if (converged(r)) return;
    if (r.dried > 2 || stopped(r)) return;
    if (ol >= c.maxo) {
      if (e < c.tol && !r.ds_converged && c.nvary > 0) return specs_not_converged(r);
      return not_converged(r);
    }
    // Step 9.
    broyden_switch(r, e);
    inner_tolerance(r, e, r.control1);
    outer_step(r, e);
    if (r.ended) return;
  }
}

// The outside loop of a Newton algorithm: one outside iteration whose pressure iterations (the
// hydraulic pressure update or the acid-gas efficiencies) each run a middle loop.
void outside_loop(Run& r) {
  const Config& c = r.cfg;
  if (!c.newton()) return model_loop(r);
  // Step 1.
  DMS_PPITER();
  r.calls.rd3var(true);
  if (failed()) return void(r.ended = true);
  history_header(r);
  r.ds_first = true;
  // Step 2.
  ++UU_KDXRC1.i(uurc1::OUTER);
  KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
  DMS_PPITER();
  r.inner_tol = KDXR_RDREA7.r(3);
  for (Int ploops = 0;;) {
    begin_pressure_iteration(r);
    for (;;) {
      middle_loop(r);
      if (r.ended) return;
      post_process(r);
      if (r.ended) return;
      // Step 7: progress of the first iterations, for the run driver.
      if (c.pressure_update && r.pcount <= 2)
        KDXR_RFRCRY.r(5) = r.change, KDXR_RFRCRY.r(6) = Real(r.pcount);
      else if (!c.pressure_update && (c.nvary == 0 || simultaneous()))
        KDXR_RFRCRY.r(5) = KDXR_RDREA7.r(4), KDXR_RFRCRY.r(6) = 1.0;
      else if (!c.pressure_update && ml() == 1)
        KDXR_RFRCRY.r(5) = r.ds_error, KDXR_RFRCRY.r(6) = 1.0;
      // Step 8.
      if (converged(r) || r.dried > 2 || stopped(r)) return;
      // Step 8.5: another middle-loop iteration while the nested update has more to do.
      const bool more = !simultaneous() && c.nvary > 0 && ml() < c.maxm && r.cont > 0 &&
                        (ml() > 1 || KDXR_KDXAIL.i(1) == 0);
      if (!more) break;
    }
    if (!r.pconv && ++ploops < c.maxp) continue;
    return not_converged(r);
  }
}

// A reboiler given its outlet temperature alone that did not converge: why that specification
// may hold no column. The temperature sets the circulation only where the outlet's state moves
// with it: hardly near the circulated liquid's bubble point, and not where the outlet boils at a
// temperature of its own (the bottoms at the outlet, a divided sump, an outlet of two liquids).
// Past the dew point the outlet is that liquid wholly vaporised, its circulation set by the duty.
void outlet_temperature_note(Int st, bool condenses) {
  const std::string text =
      "THE THERMOSYPHON REBOILER WAS GIVEN ITS OUTLET TEMPERATURE ALONE (TEMP): THE COLUMN WAS STARTED AT AN "
      "OUTLET VAPOR FRACTION OF 0.25 AND THEN SOLVED AT THAT TEMPERATURE, AND DID NOT CONVERGE (STATUS" +
      fmt::I(st, 5) + ")" +
      (condenses ? std::string(": ITS OUTLET, SOLVED ALL VAPOR, LIES BELOW THE DEW POINT OF THE LIQUID IT CIRCULATES")
                 : std::string()) +
      ". AN OUTLET TEMPERATURE SETS THE REBOILER ONLY ABOVE THE BUBBLE POINT OF THE LIQUID IT CIRCULATES, "
      "AND NOT WHERE THE OUTLET BOILS AT A TEMPERATURE OF ITS OWN WHATEVER ITS CIRCULATION (THE BOTTOMS AT "
      "THE OUTLET, A DIVIDED SUMP, TWO LIQUIDS). GIVE VFRAC, DELT OR A FLOW INSTEAD.";
  message(name8("UDL3ZR"), 2, 16, block_level(), indented_lines(text));
}

// A reboiler given its temperature rise that did not converge, whose bottoms leave with its
// outlet's liquid or from the sump it returns to. Such an outlet boils at the bottoms' bubble
// point, so the rise is bounded by the boiling range of the liquid it circulates (hundredths of a
// kelvin for near-pure bottoms); past it the outlet holds no liquid and there is no column.
void temperature_rise_note(Int st) {
  const std::string text =
      "THE THERMOSYPHON REBOILER WAS GIVEN ITS TEMPERATURE RISE (DELT) WITH THE BOTTOMS TAKEN FROM ITS OUTLET OR "
      "THE SUMP IT RETURNS TO, AND THE COLUMN DID NOT CONVERGE (STATUS" +
      fmt::I(st, 5) +
      "). SUCH AN OUTLET BOILS AT THE BOTTOMS' BUBBLE POINT: THE RISE CAN BE NO MORE THAN THE BOILING RANGE OF "
      "THE LIQUID IT CIRCULATES (HUNDREDTHS OF A KELVIN FOR NEAR-PURE BOTTOMS), AND A RISE PAST ITS DEW POINT "
      "HOLDS NO COLUMN. GIVE VFRAC OR A FLOW INSTEAD.";
  message(name8("UDL3ZR"), 2, 17, block_level(), indented_lines(text));
}

// The end of every call: the final pass, the duties, the checks, the restored words.
void finish(Run& r) {
  const bool final_pass = KDXR_RDREA7.r(1) < r.cfg.tol && KDXR_KDXAIL.i(1) == 0 && r.dried == 0;
  KDXR_RDREA6.i(rdrea6::FINAL) = final_pass ? 1 : 0;
  // Not after a failure: its status stands whatever a solve finds, and a state a step could not
  // prepare is no start for one.
  if (final_pass && !failed()) {
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    r.solved = true;
    r.calls.rd3slv();
    r.inner += r.calls.solve_iterations();
  }
  // The run counts the Newton iterations of the whole call, not the final pass's check alone.
  if (r.cfg.newton()) UU_KDXRC1.i(uurc1::INNER) = r.inner;
  UU_KDXITS.i(uuits::INNER) += r.inner;
  // Duties and specification values follow from a solved column only: a call that ended before
  // its first Newton solve would replace given duties by the balances of an unsolved state.
  // The duties are balances over the phase enthalpies; those of the last fit belong to the state
  // the solve started from, so they are taken again at the solved state first.
  // The refit keeps the solved liquids: a phase test here would split them again at their
  // rigorous equilibrium after the last solve, and the products would no longer close the
  // balances the solve met.
  if (r.solved && !failed()) {
    const Int test = PXDN_RDR3X4.i(3);
    PXDN_RDR3X4.i(3) = 0;
    r.calls.rd3var(false);
    PXDN_RDR3X4.i(3) = test;
  }
  if (r.solved) r.calls.rd3mbt(3);
  if (r.solved && simultaneous()) r.calls.vary_read_back();
  // A thermosyphon solved as an item of the network: its results belong to the bottom stage.
  if (PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)) r.calls.rd3sum();
  if (ZMTH_KDXRC3.i(15) >= 6) r.calls.profiles(true);
  r.calls.store_extents();
  if (r.solved) r.calls.fold();
  Int st = status();
  const EndState end = r.calls.end_state();
  end_checks(end, st);
  // Step 11: the design specifications at the final column and the manipulated variables.
  if (r.cfg.nvary > 0) {
    if (!r.calls.design_functions(r.ds_error) && st == 0)
      st = not_built("DSFUN3", "DESIGN SPECIFICATIONS OF THE 3P NEWTON PATH");
    VaryEnd v = r.calls.vary_state();
    v.simult = simultaneous();
    v.ratebased = r.cfg.ratebased;
    v.level = ZMTH_KDXRC3.i(15);
    v.error = r.ds_error;
    v.optimum = KDXR_KDXRC9.i(18);
    v.rmiss = DMS_RGLOB.r(dmsw::RMISS);
    vary_end(v, st);
  }
  condenser_check(end, st);
  // A vaporised outlet that the converged column's liquid would condense is no answer.
  const bool condenses = st == 0 && r.outlet_held && r.calls.vaporised_outlet_condenses();
  if (condenses) st = kNotConverged;
  if (st != 0 && r.outlet_held) outlet_temperature_note(st, condenses);
  if (st != 0 && !r.outlet_held && r.calls.rise_with_bottoms_at_outlet()) temperature_rise_note(st);
  if (ZMTH_KDXRC3.i(27) > 4) r.calls.estimates();
  makeup_note(end, st);
  status() = st;
  UU_STEXTR.i(stextr::EO) = r.stextr2i;
  DMS_RGLOB.r(dmsw::TLOWER) = r.rglob14;
  closing_notes(end);
  DMS_PPEXT();
  r.calls.acid_gas_dump(r.cfg.acid_gas);
  KDXR_DL3ERR.r(dl3err::FLASH) = std::max(KDXR_DL3ERR.r(dl3err::FLASH), r.dl3err);
  SPLFRE();
}

}  // namespace

void drive(Calls& calls, const Config& cfg) {
  Run r{calls, cfg};
  // Holds of second liquids and of trace liquids belong to this call only.
  rd3::hold_second_liquids({});
  rd3::clear_trace_liquids();
  entry(r);
  r.outlet_held = calls.outlet_temperature_start(true);
  calls.outlet_rise_start(true);
  start_phase(r);
  if (!r.ended) outside_loop(r);
  calls.outlet_temperature_start(false);
  calls.outlet_rise_start(false);
  finish(r);
  rd3::hold_second_liquids({});
  rd3::clear_trace_liquids();
}

Int Calls::solve_iterations() const { return UU_KDXRC1.i(uurc1::INNER); }

}  // namespace udl3zr

namespace {

// The active manipulated variables: flags equal to 1 in the list at the INTV position word 2217
// holds, as long as the full count.
Int active_vary(Int* intv) {
  const Int n = KDXR_KDXC32.i(kdxc32::NVARY), pos = intv[2217 - 1];
  Int c = 0;
  for (Int i = 1; pos >= 1 && i <= n; ++i) c += intv[pos + i - 2] == 1 ? 1 : 0;
  return c;
}

// The active design specifications, counted alike over INTV words 2192 (position) and 2205.
Int active_specs(Int* intv) {
  const Int n = KDXR_KDXC32.i(kdxc32::NSPEC), pos = intv[2192 - 1];
  Int c = 0;
  for (Int i = 1; pos >= 1 && i <= n; ++i) c += intv[pos + i - 2] == 1 ? 1 : 0;
  return c;
}

}  // namespace

void UDL3ZR(Word*, Int& nfeed, Int&, Real* t, Real*, Real*, Real* v, Real*, Real*, Real* l, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Real*, Real*, Real*, Word*, Word*, Real*, Real*, Real*, Real*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word*,
            Int* blkctl, Word* iplex, Word* rplex, Word*, Word* blockid) {
  // Each solve measures its property specifications afresh (a target changed since the last one).
  rd3::start_property_scales();
  udl3zr::Config c;
  c.alg = UU_KDXRC2.i(uurc2::IALG);
  c.nc = TPSR_RD3X1.i(rd3x1::NC);
  c.restart_limit = UU_KDXRC2.i(uurc2::ABS_PASSES);
  if (c.alg >= 6 && (!KDXR_KDXRC8.on(kdxrc8::NEWCOL) || UU_KDXRC2.i(uurc2::IINIT) == 4)) c.restart_limit = 1;
  c.start_word = intv[928 - 1];
  c.threshold = std::max<Int>(c.start_word, 2);
  c.nvary = active_vary(intv);
  c.nds = active_specs(intv);
  const Int w15 = UU_KDXRC2.i(15);
  c.maxm = w15 > 0 ? std::min<Int>(5 * w15, 50) : 50;
  c.tol = UU_KDXRC7.r(1);
  c.maxp = c.alg >= 6 ? std::max<Int>(UU_KDXRC2.i(uurc2::MAXOL), 1) : 1;
  c.maxo = c.alg >= 6 ? 1 : std::max<Int>(UU_KDXRC2.i(uurc2::MAXOL), 1);
  c.ratebased = VT_VTMODE.i(words::VTCALC) >= 2;
  c.pressure_update = UU_KDXRC2.i(34) == 1 && (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0);
  c.acid_gas = GETFLG();
  c.broyden = UU_KDXRC7.r(24);
  udl3zr::drive(*udl3zr::column_calls(intv, realv, lrealv, t, l, v, lintv, iplex, rplex, blkctl, nfeed, blockid), c);
}

}  // namespace kdx
