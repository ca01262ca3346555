// UDL03K, the end of the run: the reports of a column that did not converge, the last tight
// solve, the traces held to their equilibria, the dried stages, the condenser temperature the
// column could not keep, the design specifications and manipulated variables at the final column.
// In:  the Driver of the call at the end of its iterations.
// Out: the final column state; messages and history lines.
// Status: word 7 of UU_KDXRC1: 0, or the code that says why the column is not solved.
// Kept: none; the words the driver changed for its run are put back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/numerics/records.h"
#include "engine/dms/given.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/stage_streams.h"
#include "src/sizing/sizing.h"

namespace kdx::udl03k {

using fmt::G;
using fmt::I;
using fmt::X;

void set_unless(const Driver& d, Int code) {
  if (d.status() == 0) d.status() = code;
}

static void not_converged_report(Driver& d) {
  if (d.status() != kNotConverged && d.status() != kNoTimeToContinue) return;
  if (!d.rigorous) {
    KDXR_RFRCRY.r(7) = KDXR_RDREA7.r(1), KDXR_RFRCRY.r(8) = static_cast<Real>(UU_KDXRC1.i(uurc1::OUTER));
  } else if (d.pressure_loop || d.acid) {
    KDXR_RFRCRY.r(7) = d.pressure_loop ? d.dp : d.acid_change, KDXR_RFRCRY.r(8) = static_cast<Real>(d.pl_count);
  } else if (d.nva == 0 || bit(KDXR_RDREA8(rdrea8::SIMULT))) {
    KDXR_RFRCRY.r(7) = KDXR_RDREA7.r(5), KDXR_RFRCRY.r(8) = static_cast<Real>(UU_KDXRC1.i(uurc1::INNER));
  } else {
    KDXR_RFRCRY.r(7) = d.m, KDXR_RFRCRY.r(8) = static_cast<Real>(d.ds_count);
  }
  const Int level = d.rbstart ? 3 : 2;
  if (d.rigorous && d.pl_converged) {
    // Nested specifications whose loop ran out of column solves, each of them converged: without
    // a line here the run would end with nothing but its status. A failed last solve has its own.
    if (d.nva > 0 && !bit(KDXR_RDREA8(rdrea8::SIMULT)) && !d.specs_met && d.restart == 0)
      message(me(), level, 2, UU_KDXRC1.i(uurc1::LEVEL),
              {"      THE COLUMN CONVERGED BUT THE DESIGN SPEC ITERATION (MIDDLE LOOP)",
               "      FAILED TO CONVERGE IN" + I(d.ds_count, 3) + " COLUMN SOLVES: START THE MANIPULATED",
               "      VARIABLES NEARER THEIR ANSWER (THE REPORT GIVES THEIR LAST VALUES)."});
    return;
  }
  std::vector<std::string> acid_lines;
  if (acid_moving(d))
    acid_lines = {"      THE ACID-GAS EFFICIENCIES STILL MOVE (RMS CHANGE " + fmt::E(d.acid_change, 12, 5) + "):",
                  "      GIVE A LARGER MAXOL, OR DAMPING = \"NONE\" OR \"MILD\" FOR LARGER STEPS."};
  if (d.rigorous) {
    std::vector<std::string> lines{"      PRESSURE LOOP NOT CONVERGED IN " + I(d.pl_count, 3) + " ITERATIONS."};
    lines.insert(lines.end(), acid_lines.begin(), acid_lines.end());
    message(me(), level, 2, UU_KDXRC1.i(uurc1::LEVEL), lines);
  } else if (d.tol > KDXR_RDREA7.r(1) && !d.specs_met && d.nva > 0) {
    message(me(), level, 2, UU_KDXRC1.i(uurc1::LEVEL),
            {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
             "      (MIDDLE LOOP) FAILED TO CONVERGE."});
  } else {
    std::vector<std::string> lines{"      KOLDRAX NOT CONVERGED IN " + I(UU_KDXRC1.i(uurc1::OUTER), 3) +
                                   " OUTSIDE LOOP ITERATIONS."};
    lines.insert(lines.end(), acid_lines.begin(), acid_lines.end());
    // The outside loop around the Newton inside loop (a reactive column under STANDARD or
    // NONIDEAL) may creep under the heaviest damping (an ethyl acetate column converges at MILD)
    // or not settle at any level (the ether example); the Newton method solves both.
    if (acid_lines.empty() && UU_KDXRC7.r(10) >= 0.7)
      lines.insert(lines.end(), {"      THE OUTSIDE LOOP IS HEAVILY DAMPED: TRY DAMPING = \"MILD\" OR \"NONE\",",
                                 "      OR ALGORITHM = \"NEWTON\"."});
    else if (acid_lines.empty())
      lines.push_back("      TRY ALGORITHM = \"NEWTON\".");
    message(me(), level, 2, UU_KDXRC1.i(uurc1::LEVEL), lines);
  }
}

// Step 3: a last solve to the tight tolerance when the run converged.
static void final_solve(Driver& d) {
  const bool go = KDXR_RDREA7.r(1) < d.tol && d.conv == 0 && d.restart == 0 && d.dried == 0 &&
                  (KDXR_RDREA6.i(rdrea6::XFORM) != 0 || !d.rigorous) && !d.failed();
  KDXR_RDREA6.i(rdrea6::FINAL) = go ? -1 : 0;
  if (!go) return;
  KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
  d.conv = 0;
  CMBCLR(d.intv, d.realv, d.iwork, d.rwork, d.conv, d.kin1, d.kin2);
  d.restart = d.conv;
  if (d.failed()) solver_failure(d);
}

// A rigorous column whose fractions reach below 1e-10 or above 0.9999 (the solve's class 0) has
// no last tight solve: it ends at the design loop's last solve, whose test is a root mean square
// of absolute residuals, the equilibrium rows' in mole fractions. A trace meets that while its own
// relation is off: a live-steam stripper's hydrogen sulphide, a tenth of a ppm in its water, ended
// 0 three percent high. Each component present (from 1e-12) is held to its own equilibrium at
// the property method's K-values, as the inside-out loops hold it: on a miss the column is
// solved again, each time to the tight tolerance with at least one step, and a trace still off
// after kTraceSolves fails the run. Efficiencies, reactions and free water are left out: their
// vapour is not K x.
constexpr int kTraceSolves = 3;

static insideout::StageMiss trace_misses(const Driver& d) {
  insideout::RefitColumn c;
  c.t = d.t, c.l = d.l, c.v = d.v, c.wl = d.wl, c.wv = d.wv, c.x = d.x, c.y = d.y;
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  return insideout::rigorous_equilibrium_misses(c, d.p, d.ids, &d.opt(1), d.tol);
}

static void hold_traces(Driver& d) {
  const bool converged = KDXR_RDREA7.r(1) < d.tol && d.conv == 0 && d.restart == 0 && d.dried == 0 && !d.failed();
  if (!d.rigorous || KDXR_RDREA6.i(rdrea6::FINAL) != 0 || !converged || UU_KDXEFF.on(1) || UU_KDXEFF.on(2) ||
      UU_KDXEFF.on(4) || KDXR_RDREA1.on(words::LREACT) || UU_KDXC12.on(uufw::FWON) || d.x.rows() < d.nc ||
      d.opt.size() < 6 * d.n)
    return;
  insideout::StageMiss m = trace_misses(d);
  for (int k = 0; k < kTraceSolves && !m.met(); ++k) {
    if (ZMTH_KDXRC3.i(15) >= 4) history(insideout::stage_miss_line(m, ": SOLVED AGAIN"));
    const Int before = UU_KDXRC1.i(uurc1::INNER);
    KDXR_RDREA6.i(rdrea6::FINAL) = -1;
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    d.conv = 0;
    CMBCLR(d.intv, d.realv, d.iwork, d.rwork, d.conv, d.kin1, d.kin2);
    UU_KDXRC1.i(uurc1::INNER) += before;
    d.restart = d.conv;
    if (d.failed()) return solver_failure(d);
    if (d.conv != 0) return;
    m = trace_misses(d);
  }
  if (m.met()) return;
  set_unless(d, kNotConverged);
  KDXR_RFRCRY.r(7) = m.error, KDXR_RFRCRY.r(8) = static_cast<Real>(UU_KDXRC1.i(uurc1::INNER));
  // Message 9 of this name is the rated sections' end check.
  message(me(), 2, 13, UU_KDXRC1.i(uurc1::LEVEL),
          {"      THE NEWTON SOLVE'S TOLERANCE IS MET, BUT THE EQUILIBRIUM OF COMPONENT" + I(m.component, 4),
           "      (A TRACE) AT STAGE" + I(m.stage, 4) + " IS STILL OFF BY" + fmt::E(m.error, 10, 3) + " AFTER" +
               I(kTraceSolves, 2) + " MORE SOLVES:",
           "      TRY A SMALLER TOL-COL."});
}

// Step 7: the stages whose flows sit on their lower limits.
static void dried_report(Driver& d) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR), lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  std::vector<Int> stages;
  for (Int j = 1; j <= d.n; ++j) {
    const bool liq = !(j == d.n && bit(KDXR_KDXRC8(kdxrc8::ZEROB))) && std::fabs(d.l(j) - lmin) <= floor;
    const bool vap = (j > 1 || KDXR_RDREA6.i(rdrea6::KTOP) == 1) && std::fabs(d.v(j) - vmin) <= floor;
    if (liq || vap) stages.push_back(j);
  }
  if (UU_KDXRC1.i(uurc1::ISCRATCH) >= 1) {
    Int* list = d.iwork + (UU_KDXRC1.i(uurc1::ISCRATCH) - 1);
    std::fill(list, list + d.n, 0);
    std::copy(stages.begin(), stages.end(), list);
  }
  if (stages.empty()) return;
  set_unless(d, kColumnDriesUp);
  std::vector<std::string> lines{"      THE FOLLOWING STAGES DRIED UP:"};
  const size_t shown = std::min<size_t>(stages.size(), 100);
  for (size_t k = 0; k < shown; k += 14) {
    std::string row = X(6);
    for (size_t m = k; m < std::min(shown, k + 14); ++m) row += I(stages[m], 3) + X(2);
    lines.push_back(row);
  }
  lines.push_back("      A LIMIT OF " + G(UU_KDXRC7.r(27), 12, 5) + " * SUM OF FEEDS WAS IMPOSED ON THE FLOW RATES.");
  // The message buffer holds ten lines: the stage rows that do not fit are left out of it.
  if (lines.size() > 10) lines.erase(lines.begin() + 9, lines.end() - 1);
  message(me(), d.rbstart ? 3 : 1, 4, UU_KDXRC1.i(uurc1::LEVEL), lines);
}

// Step 9: a specified condenser temperature the column could not keep.
static void condenser_report(Driver& d) {
  const Real tc = KDXR_KDXRC4.r(10);
  if (d.rbstart || !dms::given(tc) || std::fabs(tc - d.t(1)) <= 0.001) return;
  const bool below = tc < d.t(1);
  set_unless(d, below ? (d.relaxed ? kCondenserSubcooledWarning : kCondenserSubcooled) : (d.relaxed ? kCondenserSuperheatedWarning : kCondenserSuperheated));
  const std::string tt = "(" + G(tc, 14, 7) + " K) ", t1 = "(" + G(d.t(1), 14, 7) + " K).";
  message(me(), d.relaxed ? 3 : 2, 6, UU_KDXRC1.i(uurc1::LEVEL),
          {"      SPECIFIED CONDENSER TEMPERATURE " + tt,
           below ? "      IS LESS THAN BUBBLE POINT TEMPERATURE " + t1
                 : "      IS GREATER THAN DEW POINT TEMPERATURE " + t1,
           below ? "      FINAL RESULTS ARE COMPUTED AT BUBBLE POINT TEMPERATURE."
                 : "      FINAL RESULTS ARE COMPUTED AT DEW POINT TEMPERATURE."});
}

std::string vary_row(Int i, Real value, Real lo, Real up) {
  return X(6) + I(i, 4) + X(8) + G(value, 12, 5) + X(3) + G(lo, 12, 5) + X(3) + G(up, 12, 5);
}

// Step 10: the design specifications at the final column; manipulated variables outside their
// bounds, or targets left unmet.
// Whether an active manipulated variable with both bounds given lies on or outside them; `table`:
// every active variable has both bounds, so the bounds can be listed.
bool outside_bounds(const Driver& d, bool& table) {
  const Real miss = missing();
  bool outside = false;
  table = true;
  const Int at = d.intv[2217 - 1];
  for (Int i = 1; i <= d.nv; ++i) {
    const bool active = at >= 1 && d.intv[at + i - 2] == 1;
    if (!active) continue;
    const Real lo = d.lower.size() >= i ? d.lower(i) : miss, up = d.upper.size() >= i ? d.upper(i) : miss;
    if (dms::below_marker(lo, miss) && dms::below_marker(up, miss)) {
      if (!(d.value(i) > lo && d.value(i) < up)) outside = true;
    } else {
      table = false;
    }
  }
  return outside;
}

// The manipulated variables' final values to the history, with their bounds when all have both.
void history_vary(const Driver& d, bool table) {
  history("      RESULTS FOR MANIPULATED VARIABLES:");
  history(table ? "      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND" : "      VARIABLE     FINAL VALUE");
  for (Int i = 1; i <= d.nv; ++i)
    history(table ? vary_row(i, d.value(i), d.lower(i), d.upper(i)) : X(6) + I(i, 4) + X(8) + G(d.value(i), 12, 5));
}

static void design_report(Driver& d) {
  if (d.nva < 1 || d.value.size() < d.nv) return;
  evaluate_specs(d);
  const Real miss = missing();
  bool table = true;
  const bool outside = outside_bounds(d, table);
  const Int h = ZMTH_KDXRC3.i(15);
  const bool simult = bit(KDXR_RDREA8(rdrea8::SIMULT));
  if (outside && !d.rbstart) {
    set_unless(d, kManipulatedOutOfBounds);
    std::vector<std::string> lines =
        simult ? std::vector<std::string>{"      FINAL VALUE OF ONE OR MORE MANIPULATED VARIABLE LIES OUTSIDE",
                                          "      USER-SPECIFIED BOUNDS.  BOUNDS FOR MANIPULATED VARIABLES ARE",
                                          "      NOT USED FOR DSMETH=SIMULT."}
               : std::vector<std::string>{"      DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED",
                                          "      VARIABLE IS AT ITS BOUND."};
    if (h < 4) {
      lines.push_back("");
      lines.push_back("      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND");
      for (Int i = 1; i <= d.nv && lines.size() < 10; ++i)
        lines.push_back(vary_row(i, d.value(i), d.lower.size() >= i ? d.lower(i) : miss,
                                 d.upper.size() >= i ? d.upper(i) : miss));
    }
    message(me(), 2, 7, UU_KDXRC1.i(uurc1::LEVEL), lines);
  } else {
    unmet_report(d);
  }
  if (h >= 4) history_vary(d, table);
}

// Whether the last stage carries a Murphree efficiency strictly between 0 and 1 for some
// component: there it has nothing to act on.
bool last_stage_efficiency(const Driver& d) {
  if (!bit(UU_KDXEFF(2)) || bit(UU_KDXEFF(5)) || d.eff.size() < d.nc * d.n) return false;
  for (Int i = 1; i <= d.nc; ++i) {
    const Real e = d.eff((d.n - 1) * d.nc + i);
    if (e > 0.0 && e < 1.0) return true;
  }
  return false;
}

void end_of_run(Driver& d) {
  // 1.-2.
  not_converged_report(d);
  // 3.
  final_solve(d);
  hold_traces(d);
  // 4.
  side_draws(d);
  if (bit(KDXR_RDREA8(rdrea8::SIMULT)) && d.nv > 0 && d.value.size() >= d.nv && !d.failed()) read_back_vary(d);
  stage_extents(0, d.realv, d.lrealv, d.iwork, d.rwork);
  // 5.
  list_profiles(d, "UDL03K - FINAL PROFILES");
  // A run stopped for missing information (a utility without a heat capacity) solved nothing:
  // its convergence and flows are not judged.
  const bool unsolved = d.status() == colstate::kUtilityFailure;
  // 6. The last solve failed.
  if (d.restart != 0 && !unsolved) {
    set_unless(d, kComponentBalanceFailed);
    std::vector<std::string> lines{"      MATERIAL AND ENERGY BALANCES FAILED TO CONVERGE: CHECK COL-SPECS",
                                   "      OR SUPPLY BETTER TEMPERATURE AND COMPOSITION ESTIMATES."};
    // A solve stopped by its iteration limit (a slow start, as on wide-boiling nonideal columns)
    // often finishes with more: the user is told which option that is. Where more iterations do
    // not help (a steep acetone-water profile, a twenty-component splitter: the steps stall), the
    // inside-out method converges the same file, so it is named too; not for reacting columns.
    if (UU_KDXRC2.i(uurc2::MAXIL) >= 1 && UU_KDXRC1.i(uurc1::INNER) >= UU_KDXRC2.i(uurc2::MAXIL)) {
      lines.push_back("      THE NEWTON SOLVE USED ALL ITS" + I(UU_KDXRC2.i(uurc2::MAXIL), 4) +
                      " ITERATIONS: TRY A LARGER MAXIL.");
      if (UU_RDREA2.i(8) == 0) lines.push_back("      IF THAT DOES NOT CONVERGE IT, TRY ALGORITHM = \"STANDARD\".");
    }
    if (bit(KDXR_RDREA8(rdrea8::SIMULT)) && d.nva > 0) {
      // The column converged at its given values; the solve with the specifications as rows
      // stalled (a solvent flow for a distillate impurity: the variable moves the column far),
      // whether or not it used all its iterations (a stabiliser's bottoms ratio by its reflux:
      // more iterations only creep). The nested loop moves the variables in steps the column's
      // own solves follow.
      lines.push_back("      THE COLUMN CONVERGED AT ITS GIVEN VALUES; THE SOLVE WITH ITS DESIGN");
      lines.push_back("      SPECIFICATIONS DID NOT: TRY DSMETH = \"NESTED\".");
    }
    message(me(), d.rbstart ? 3 : 1, 3, UU_KDXRC1.i(uurc1::LEVEL), lines);
  }
  // 7.
  if (!unsolved) dried_report(d);
  // 8. Subcooled reflux above the bubble point.
  const Real tsc = KDXR_KDXRC5.r(kdxrc5::TSUB);
  if (!d.rbstart && dms::given(tsc) && tsc > d.t(1)) {
    set_unless(d, kSubcoolingAboveBubble);
    message(me(), 2, 5, UU_KDXRC1.i(uurc1::LEVEL),
            {"      SPECIFIED SUBCOOLED TEMPERATURE IN \"SC-REFLUX\" STATEMENT ",
             "      (" + G(tsc, 12, 5) + " K) IS GREATER THAN SATURATION TEMPERATURE FOR ",
             "      STAGE 1 (" + G(d.t(1), 12, 5) + " K);  FINAL RESULTS ASSUME THAT REFLUX IS LIQUID ",
             "      AT SPECIFIED CONDITION."});
  }
  // 9.-10.
  condenser_report(d);
  design_report(d);
  // 11. Rated sections whose design pressure drop failed, and the sizing library's findings.
  if (d.pressure_loop && !d.rbstart && d.status() == 0 &&
      section_failures(reinterpret_cast<Word*>(d.iwork), me(), 9, false) < 0)
    d.status() = kPackingSizingFailed;
  // 12. Profiles as estimates.
  if (ZMTH_KDXRC3.i(27) >= 5) PRTEST(d.n, d.nc, d.ids, d.t, d.x, d.y);
  acid_gas_dump(d);
  // 13. Words put back.
  UU_STEXTR.i(stextr::EO) = d.stextr2;
  DMS_RGLOB.r(dmsw::TLOWER) = d.rglob14;
  UU_KDXC17.i(kdxc17::THERMO) = d.kdxc17;
  // 14. Negative reboiler duty.
  if (!d.rbstart && UU_KDXC16.r(kdxc16::DUTY) < 0.0)
    message(me(), 4, 10, UU_KDXRC1.i(uurc1::LEVEL), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
  // 15. A Murphree efficiency on the last stage has nothing to act on.
  if (!d.rbstart && last_stage_efficiency(d))
    message(me(), 3, 11, UU_KDXRC1.i(uurc1::LEVEL), {"      MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED."});
  // 17.
  KDXR_DL3ERR.r(dl3err::FLASH) = std::max(KDXR_DL3ERR.r(dl3err::FLASH), d.dl3err_entry);
}

}  // namespace kdx::udl03k
