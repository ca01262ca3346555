// The damped Newton iteration of the two-phase Newton solve.
// Inputs: the packed point, bounds and the system behind SolveIo; the controls of the shared
// records (tolerance, step tolerance, divergence bound, limits, trust-radius factor, options) and
// the sparse solver's options. Outputs: the last accepted point and its residuals; KDXR_RDREA7
// words 4 and 5 (first and last norm), KDXR_RDREA6 word 6 (why the loop stopped early), word 13
// of UU_KDXRC1 (iterations), word 7 of UU_KDXRC1 (kCmbalFailed on failure), the convergence flag.
// Status: the linear solver's (negative: failure, reported here). Kept state: the iteration count
// at entry, the re-check threshold, the trust radius and its ceiling, the search and dogleg
// state and the last linear-solver status, for the process.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/iprint.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/kinetics.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/solve.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::cmb {
namespace {

struct State {
  Int iter0 = 0;
  Real fo = 0.0, trustr = 0.0, trustmax = 0.0, rho = 0.0;
  Int search = 0, dogsteps = 0, accept = 0, ierr = 0;
};
State st;

Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }
// A trial point where the equations cannot be evaluated (a failed property call, say) counts as
// far worse than the start, so the search and the trust region back away from it; its residuals
// are never taken as the column's.
Real failed_norm(Real start) { return 1.0e6 * std::max(start, 1.0); }
// Trial points in a row the dogleg may lose to failed evaluations before the solve gives up.
constexpr Int kFailedTrials = 5;
const Int kContiguous = 0;  // stride of the norms
Int& iter() { return UU_KDXRC1(uurc1::INNER).i; }
Int level() { return ZMTH_KDXRC3.i(1); }

// A vector of the solve into the history under the solve's name, with its label code.
void vprint(const Real* v, Int n, Int code) {
  if (v == nullptr || n < 1) return;
  const Name8 nm = name8("CMBLR1");
  DU_VPRINT(&nm.w[0], v, &n, &code);
}
bool bit(const Word& w) { return (w.i & 1) != 0; }

// Residuals limited to 1e15 in magnitude, their norm over sqrt(n).
Real norm_of(const SolveArrays& a, Real rn) {
  for (Int i = 0; i < a.nvar; ++i)
    if (std::fabs(a.f[i]) > 1.0e15) a.f[i] = std::copysign(1.0e15, a.f[i]);
  return ZMTH_JQ2NRM(&a.nvar, &kContiguous, a.f) / rn;
}

void lines(std::initializer_list<std::string> ls) {
  for (const std::string& l : ls) history(l);
}

// Controls of one call (entry values of the solve).
struct Controls {
  Int limit = 0, nofull = 0, stall = 0, xcross = 0;
  Real tol = 0.0, stol = 0.0, divb = 0.0;
  bool opt2 = false;
  Int w14 = 0;
};

Controls controls(Int conv, Int given932) {
  Controls c;
  const Int w14 = UU_KDXRC1.i(uurc1::OUTER);
  c.w14 = w14;
  c.opt2 = bit(KDXR_KDXRC8(kdxrc8::NEWCOL));
  const bool d = bit(KDXR_RDREA6(rdrea6::FINAL)) && !bit(KDXR_RDPUPD(1));
  const Int lim = UU_KDXRC2.i(uurc2::MAXIL);
  c.limit = d ? 5 : (w14 <= 0 ? std::min(lim, Int(10)) : lim);
  if (dms::given(given932))
    c.nofull = given932;
  else if (w14 > 1)
    c.nofull = conv != 0 ? 2 : 0;
  else if (c.opt2)
    c.nofull = w14 < 1 ? 5 : 2;
  else
    c.nofull = w14 <= 0 ? 2 : 0;
  if (w14 <= 0 || !(bit(KDXR_RDREA8(rdrea8::RIGOROUS)) || KDXR_RDREA7.r(1) <= 0.01))
    c.stall = 3, c.xcross = c.limit;
  else
    c.stall = 5, c.xcross = 5;
  c.tol = KDXR_RDREA7.r(3);
  c.stol = UU_KDXRC7.r(34);
  c.divb = UU_KDXRC7.r(35);
  return c;
}

// Iteration line of the history file and the terminal. On the rigorous formulation the short
// form gives the error over the inner tolerance; with design specifications solved alongside
// (s2 of them active) the short form yields sooner to the long one, which then stands apart
// from the design-specification lines by an empty line.
void iteration_line(Real norm, Int s2) {
  const Int l15 = ZMTH_KDXRC3.i(15), l23 = ZMTH_KDXRC3.i(23), it = iter();
  if (level() < 5 && (bit(KDXR_RDREA6(rdrea6::FINAL)) || UU_KDXRC1.i(uurc1::OUTER) < 1)) return;
  if (bit(KDXR_RDREA8(rdrea8::RIGOROUS))) {
    if (!(it == 0 || it > st.iter0)) return;
    const Real ratio = KDXR_RDREA7.r(6) != 0.0 ? norm / KDXR_RDREA7.r(6) : norm;
    const bool hshort = s2 > 0 ? l15 < 5 : l15 < 6;
    const bool tshort = !(l15 >= 8 || l23 >= 7 || (s2 > 0 && (l15 >= 7 || l23 >= 6)));
    const bool apart = UU_KDXRC2.i(uurc2::IDSM) == 2 && s2 > 0;
    const std::string a = std::string(10, ' ') + fmt::I(it, 5) + "   " + fmt::G(ratio, 13, 5);
    const std::string b = std::string(10, ' ') + "*** ITERATION ***" + fmt::I(it, 5) + fmt::G(norm, 13, 5);
    if (l15 > 3) {
      if (!hshort && apart) history("");
      history(hshort ? a : b);
    }
    if (l15 > 5 || bit(KDXR_RDREA6(rdrea6::TERMINAL)) || level() >= 5) {
      if (tshort)
        terminal({a});
      else if (apart)
        terminal({"", b});
      else
        terminal({b});
    }
    return;
  }
  if (it <= st.iter0) return;
  const std::string d = std::string(10, ' ') + "*** INSIDE LOOP ***" + fmt::I(it, 5) + fmt::G(norm, 13, 5);
  if (l15 >= 6) history(d);
  if (l15 >= 8 || l23 >= 7) terminal({d});
}

// One sparse solve of J dx = -f in the work area; the step is left where option word 21 says.
Int linear_solve(SolveIo& io, const SolveArrays& a) {
  for (int tries = 0; tries < 2; ++tries) {
    const bool reuse = KDXR_RDREA3.i(2) != 0;
    ZMTH_SPOPT2.i(3) = reuse ? 6 : 2;
    if (!reuse) {
      const Int s = io.order(a.swi + (ZMTH_SPOPT2.i(17) - 1));
      if (s < 0) return s;
    }
    const Int prhs = ZMTH_SPOPT2.i(13), prow = ZMTH_SPOPT2.i(15), pcol = ZMTH_SPOPT2.i(16), pval = ZMTH_SPOPT2.i(20);
    for (Int i = 0; i < a.nvar; ++i) a.swr[prhs - 1 + i] = -a.f[i];
    for (Int k = 0; k < a.nnz; ++k) {
      a.swr[pval - 1 + k] = a.jac[k];
      a.swi[prow - 1 + k] = a.rows[k];
      a.swi[pcol - 1 + k] = a.cols[k];
    }
    Int ierr = 0, len = a.len, n = a.nvar, nz = a.nnz;
    ZMTH_CONTRL(a.swi, a.swr, &len, &n, &nz, &ierr);
    if (reuse && (ierr > 0 || ierr == -12)) {
      KDXR_RDREA3.i(2) = 0;
      continue;
    }
    if (ierr < 0) return ierr;
    KDXR_RDREA3.i(2) = 1;
    return 0;
  }
  return -12;
}

// Lays the solver's areas out in the work area once per run and fetches the pattern: the values
// end one word short of the area's end. The positions must leave the right-hand side, the order
// vector, the index lists and the values apart inside the area; otherwise the storage is
// insufficient (-9).
Int pattern_setup(SolveIo& io, const SolveArrays& a) {
  KDXR_RDREA3.i(1) = 1;
  ZMTH_SPOPT2.i(13) = 1;
  ZMTH_SPOPT2.i(8) = a.nvar;
  const Int t4 = (KDXR_RDREA3.i(4) * a.len) / 4;
  ZMTH_SPOPT2.i(15) = t4;
  ZMTH_SPOPT2.i(16) = t4 + a.nnz;
  ZMTH_SPOPT2.i(17) = t4 - 2 * a.nvar;
  ZMTH_SPOPT2.i(20) = a.len - a.nnz;
  const bool fits = a.nvar >= 1 && a.nnz >= 1 && t4 - 2 * a.nvar > a.nvar && t4 + 2 * a.nnz <= a.len - a.nnz;
  if (!fits) {
    KDXR_RDREA3.i(1) = 0;
    return -9;
  }
  const Int s = io.pattern();
  if (s >= 0 && level() > 8) {
    const Name8 nm = name8("CMBLR1");
    const Int nnz = a.nnz, rows = 13, cols = 14;
    DU_IPRINT(&nm.w[0], a.rows, &nnz, &rows);
    DU_IPRINT(&nm.w[0], a.cols, &nnz, &cols);
  }
  return s;
}

// The history lines and statuses of a linear-solver failure. A service of the system that is not
// built yet stops the solve with its own status (its message is out already).
void solver_failure(Int ierr, Int& conv) {
  conv = 1;
  if (ierr == kNotBuilt) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    return;
  }
  // No generation without the user's kinetics routine: missing information in the input. A
  // utility without a heat capacity has set that status, and said so, itself.
  if (ierr == kUserKineticsMissing || ierr == colstate::kUtilityStop) {
    UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
    return;
  }
  // A stage's properties that could not be evaluated were named there; the status is the solve's.
  if (ierr == colstate::kPropertyStop) {
    UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    return;
  }
  history("");
  history(" CMBLR1: FAILURE IN LINEAR SOLVER, IERR =" + fmt::I(ierr, 4));
  conv = 1;
  UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  if (ierr >= -6 && ierr <= -1) {
    lines({" IMPROPER STRUCTURE OF JACOBIAN ENCOUNTERED IN LINEAR SOLVER.", " POSSIBLE SYSTEM ERROR."});
  } else if (ierr == -8) {
    lines({" JACOBIAN MATRIX IS NUMERICALLY SINGULAR.", " TRY TO RUN WITH DIFFERENT COLUMN SPECIFICATIONS."});
  } else if (ierr == -9 || ierr == -10 || ierr == -13 || ierr == -16) {
    const Real factor = ZMTH_SPOPT1.r(3);
    if (factor < 10.0)
      message(name8("CMBLR1"), 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
              {"      INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION.",
               "      USE **STOR-FACTOR** GREATER THAN" + fmt::F(factor, 6, 2) + "      IN PARAM SENTENCE.",
               "      TRY INCREMENTS OF 0.5."});
    else
      message(name8("CMBLR1"), 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
              {"      INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION.",
               "      REDUCE THE NUMBER OF COMPONENTS, REACTIONS OR STAGES. ",
               "      CHECK FOR PROPERTY ERRORS AND TRY A DIFFERENT PROPERTY PACKAGE."});
  } else if (ierr == -7) {
    lines({" JACOBIAN MATRIX IS STRUCTURALLY SINGULAR.", " CHECK COLUMN SPECIFICATIONS."});
  }
}

// The heading of a damped step and the unknowns whose full step would cross a bound, ten
// positions a line.
void damped_step_lines(const char* what, const SolveArrays& a, Int xc) {
  lines({std::string(10, ' ') + what, "          VARIABLES CROSSING BOUNDARY:"});
  for (Int k = 0; k < xc; k += 10) {
    std::string l(10, ' ');
    for (Int m = k; m < std::min(xc, k + 10); ++m) l += fmt::I(a.crossing[m], 7);
    history(l);
  }
}

void clip_step(const SolveArrays& a, const Real* base, const Real* dx, Real rho) {
  for (Int i = 0; i < a.nvar; ++i) a.x[i] = std::max(a.lo[i], std::min(a.hi[i], base[i] + rho * dx[i]));
}

// The start of a step: where the trial points return to (the point and its residuals, saved
// there by each trial) and its norm.
struct NewtonStepStart {
  Real* x;
  Real* f;
  Real norm;
};

// The system's last evaluation within a step, when it started from the saved temperatures: its
// point, residuals (before the norm limits them) and status. The system's state is that point's
// until the next request, so a trial at the same point to the bit (the search's first trial is
// the full step it follows) takes these instead of evaluating it again.
struct LastTrial {
  std::vector<Real> x, f;
  Int status = 0;
  bool valid = false;
  void keep(const SolveArrays& a, Int s) {
    x.assign(a.x, a.x + a.nvar);
    f.assign(a.f, a.f + a.nvar);
    status = s, valid = true;
  }
  bool at(const SolveArrays& a) const {
    return valid && static_cast<Int>(x.size()) == a.nvar &&
           std::memcmp(x.data(), a.x, sizeof(Real) * static_cast<size_t>(a.nvar)) == 0;
  }
};

// A trial point's residuals: requests 4 and 5 from the saved temperatures, unless the system's
// state is already this point's.
Int trial_evaluate(SolveIo& io, const SolveArrays& a, LastTrial& last) {
  if (last.at(a)) {
    std::copy(last.f.begin(), last.f.end(), a.f);
    return last.status;
  }
  io.restore_temperatures();
  const Int s = io.evaluate(a.x);
  last.keep(a, s);
  return s;
}

void newton_save_start(const SolveArrays& a, const NewtonStepStart& s) {
  std::copy(a.x, a.x + a.nvar, s.x);
  std::copy(a.f, a.f + a.nvar, s.f);
}
void newton_back_to_start(const SolveArrays& a, const NewtonStepStart& s) {
  std::copy(s.x, s.x + a.nvar, a.x);
  std::copy(s.f, s.f + a.nvar, a.f);
}

// 9.12 Full Newton step, taken when its norm stays below the divergence bound (at most ten times
// the start's, at least 0.1); otherwise the point goes back to the start and the best point to
// the one before this iteration.
bool newton_full_step(SolveIo& io, const SolveArrays& a, const Controls& c, const Real* dx, const NewtonStepStart& from,
                      Real rn, Real& best, Real bestold, LastTrial& last) {
  newton_save_start(a, from);
  clip_step(a, from.x, dx, 1.0);
  const bool from_saved = io.at_saved_temperatures();
  const Int s = io.evaluate(a.x);
  if (from_saved) last.keep(a, s);
  const Real trial = norm_of(a, rn);
  if (s >= 0 && trial < std::max(0.1, std::min(c.divb, 10.0 * from.norm))) {
    KDXR_RDREA7.r(5) = trial;
    return true;
  }
  newton_back_to_start(a, from);
  if (best == from.norm) {
    std::copy(a.prevbest, a.prevbest + a.nvar, a.best);
    best = bestold;
  }
  return false;
}

// 9.13 One-dimensional search along the Newton step: at most five trials, accepted at 0.75 of the
// start's norm (or the tolerance) or where the search ends; a last trial below the start is kept
// too. False leaves the start in place for the dogleg.
bool newton_line_search(SolveIo& io, const SolveArrays& a, const Controls& c, const Real* dx,
                        const NewtonStepStart& from, Real rn, Int xc, bool& damped, LastTrial& last) {
  if (level() > 5) damped_step_lines("*** ONE-DIMENSIONAL SEARCH PERFORMED ***", a, xc);
  damped = true;
  newton_save_start(a, from);
  const Real norm = from.norm, acc = std::max(c.tol, 0.75 * norm);
  st.rho = 0.0, st.search = 0;
  Real work[8] = {};
  const Real tx = 0.1, tf = 0.1, one = 1.0, two = 2.0;
  Real current = norm;
  bool trial_failed = false;
  for (Int k = 1;; ++k) {
    ZMTH_SEARCH(&st.search, &st.rho, &current, &tx, &tf, &one, &two, work);
    // A search that found nothing better than the start leaves the step to the dogleg.
    if (st.search < 0) {
      current = norm;
      break;
    }
    st.rho = std::max(st.rho, 1.0e-6);
    if (level() > 6) history("          SEARCH NO." + fmt::I(k, 5) + "   RHO VALUE =" + fmt::G(st.rho, 13, 5));
    clip_step(a, from.x, dx, st.rho);
    trial_failed = trial_evaluate(io, a, last) < 0;
    current = trial_failed ? failed_norm(norm) : norm_of(a, rn);
    KDXR_RDREA7.r(5) = current;
    if (!trial_failed && ((st.search == 1 && current <= acc) || st.search == 0)) return true;
    if (k >= 5 || st.rho <= 1.0e-6) break;
  }
  if (current < norm) return true;
  std::copy(from.x, from.x + a.nvar, a.x);
  // The system's state is the failed point's: evaluated again at the start.
  if (trial_failed) trial_evaluate(io, a, last);
  std::copy(from.f, from.f + a.nvar, a.f);
  KDXR_RDREA7.r(5) = norm;
  return false;
}

// 9.14 Dogleg in the trust region: at most five steps; a trial point that cannot be evaluated
// sends the point back to the start with a quarter of the radius, and after kFailedTrials of
// them the step fails with the evaluation's status (returned, negative). dx becomes the dogleg's
// step.
Int newton_dogleg(SolveIo& io, const SolveArrays& a, const Real*& dx, const NewtonStepStart& from, Real rn, Int xc,
                  bool& damped, LastTrial& last) {
  if (level() > 5) damped_step_lines("*** DOGLEG STRATEGY USED ***", a, xc);
  damped = true;
  for (Int i = 0; i < a.nvar; ++i) a.step[i] = std::fabs(dx[i]) > 1.0e15 ? std::copysign(1.0e15, dx[i]) : dx[i];
  st.trustr = std::min(st.trustr, st.trustmax);
  Real* s = a.swr + (ZMTH_SPOPT2.i(21) - 1);
  Int mode = 1;
  ZMTH_DOGLG2(&a.nvar, &a.nnz, a.x, a.step, s, a.f, a.rows, a.cols, a.jac, nullptr, &st.trustr, &st.dogsteps, &mode,
              &st.accept);
  newton_save_start(a, from);
  Int failed = 0, fstatus = 0;
  for (;;) {
    if (level() > 6)
      history("          STEP NUMBER =" + fmt::I(st.dogsteps, 5) + "   RADIUS =" + fmt::G(st.trustr, 13, 5));
    clip_step(a, from.x, s, 1.0);
    if (const Int es = trial_evaluate(io, a, last); es < 0) {
      // Back to the start with a smaller region; the step is made again from its residuals.
      newton_back_to_start(a, from);
      if (++failed > kFailedTrials) {
        fstatus = es;
        break;
      }
      st.trustr *= 0.25;
      mode = 1;
      ZMTH_DOGLG2(&a.nvar, &a.nnz, a.x, a.step, s, a.f, a.rows, a.cols, a.jac, nullptr, &st.trustr, &st.dogsteps, &mode,
                  &st.accept);
      continue;
    }
    KDXR_RDREA7.r(5) = norm_of(a, rn);
    if (st.dogsteps >= 5) break;
    mode = 2;
    ZMTH_DOGLG2(&a.nvar, &a.nnz, a.x, a.step, s, a.f, a.rows, a.cols, a.jac, nullptr, &st.trustr, &st.dogsteps, &mode,
                &st.accept);
    if (st.accept == 0) break;
    st.trustr = std::min(st.trustmax, st.trustr);
    mode = 3;
    ZMTH_DOGLG2(&a.nvar, &a.nnz, a.x, a.step, s, a.f, a.rows, a.cols, a.jac, nullptr, &st.trustr, &st.dogsteps, &mode,
                &st.accept);
  }
  dx = s;
  return fstatus;
}

// 1. Entry: the iteration count goes on only after a stop for a new transformation class; then
// the controls of the call.
Controls newton_call_entry(Int conv, Int given932) {
  if (KDXR_RDREA6.i(rdrea6::EXIT) == 0) iter() = 0;
  st.iter0 = iter();
  KDXR_RDREA6.i(rdrea6::EXIT) = 0;
  const Controls c = controls(conv, given932);
  st.ierr = 0;
  return c;
}

// 6. The loop's state, carried from pass to pass.
struct NewtonLoop {
  Int stallcnt = 0, xc = 0, xpersist = 0, fb = 0;
  bool stepped = false, damped = false, first_solve = true;
  Real prev = 0.0, best = 0.0, norm = 0.0, sm = 0.0;
  bool count_failure = false;
  Real rn = 1.0;  // 8. scale of the norms
  LastTrial last;  // the step's last trial evaluation
};

NewtonLoop newton_loop_state(const Controls& c) {
  NewtonLoop l;
  l.prev = missing(), l.best = missing();
  const Int o2 = c.opt2 ? 1 : 0;
  l.sm = (o2 >= c.w14 || KDXR_RDREA7.r(1) >= KDXR_RDREA7.r(2) || bit(KDXR_RDREA6(rdrea6::SIMULT_WAIT))) ? 0.0 : missing();
  return l;
}

// 9.2 to 9.6 Evaluation (until the first step, and at a fall-back to the best point), then the
// norm, the stall count and the iteration lines. False: the evaluation failed (st.ierr).
bool newton_evaluate(SolveIo& io, const SolveArrays& a, NewtonLoop& l) {
  const Int n = a.nvar;
  if (!l.stepped || l.fb == 1) {
    const Int s = io.evaluate(a.x);
    if (s < 0) {
      st.ierr = s;
      return false;
    }
  }
  io.save_temperatures();
  // The residuals limited first, as after every evaluation.
  l.norm = norm_of(a, l.rn);
  if (level() > 4) vprint(a.x, n, 47);
  if (level() > 5) vprint(a.f, n, 62);
  KDXR_RDREA7.r(5) = l.norm;
  if (level() > 4) vprint(&l.norm, 1, 28);
  l.stallcnt = l.norm >= l.prev ? l.stallcnt + 1 : 0;
  l.prev = l.norm;
  iteration_line(l.norm, a.s2);
  if (iter() == 1) KDXR_RDREA7.r(4) = l.norm;
  return true;
}

enum class NewtonPass { go_on, next_pass, stop };

// 9.7.8 Fall back to the best point (re-evaluated on the next pass), or stop where we are.
void newton_fall_back(const SolveArrays& a, const Controls& c, NewtonLoop& l) {
  if (iter() < c.limit) ++iter();
  if (l.norm > l.best) {
    std::copy(a.best, a.best + a.nvar, a.x);
    DU_RDREA4.r(13) *= 2.0;
    l.fb = 1;
  } else {
    l.fb = 2;
  }
  if (level() > 4) vprint(a.x, a.nvar, 47);
}

// 9.8 Transformation re-check: a new class stops the call so that the driver can change it.
bool newton_new_class(SolveIo& io, Real norm) {
  if (iter() == st.iter0) st.fo = 0.1 * std::min(1.0, norm);
  if (norm < st.fo && KDXR_RDREA6.i(rdrea6::XFORM) > 0 && !dms::given(UU_KDXRC2.i(30))) {
    if (io.transform_class(true) != KDXR_RDREA6.i(rdrea6::XFORM)) {
      KDXR_RDREA6.i(rdrea6::EXIT) = 1;
      return true;
    }
  }
  return false;
}

// 9.7 Tests, in order, and the re-check of 9.8 after them.
NewtonPass newton_tests(SolveIo& io, const Controls& c, const SolveArrays& a, NewtonLoop& l) {
  if (bit(KDXR_RDREA6(rdrea6::FINAL)) && iter() == 0) return NewtonPass::go_on;
  if (UU_KDXRC2.i(uurc2::IALG) == 6 && c.w14 <= 0 &&
      !(c.opt2 && !(bit(KDXR_KDXRC8(kdxrc8::XYGIVEN)) && bit(KDXR_KDXRC8(kdxrc8::TGIVEN))) &&
        UU_KDXRC2.i(uurc2::IINIT) != 4))
    return NewtonPass::stop;
  // The user may stop a rigorous solve between iterations of a later outer pass.
  if (bit(KDXR_RDREA8(rdrea8::RIGOROUS)) && c.w14 > 0 && !bit(KDXR_RDREA6(rdrea6::FINAL)) && DMS_IAPCBR(&DMS_INITV.i(2)) == 1)
    return NewtonPass::stop;
  if (l.norm < 0.01 * c.tol || (l.norm <= c.tol && l.sm <= c.stol)) return NewtonPass::stop;
  if (l.fb != 0) return NewtonPass::stop;
  if (l.xc == 0 && iter() >= c.limit) return NewtonPass::stop;
  if (l.norm > c.divb || (l.stepped && iter() >= c.limit - 1) || l.stallcnt >= c.stall) {
    newton_fall_back(a, c, l);
    return NewtonPass::next_pass;
  }
  return newton_new_class(io, l.norm) ? NewtonPass::stop : NewtonPass::go_on;
}

// 9.9 Jacobian values; a count that does not match the pattern is a system error. False: stop.
bool newton_jacobian(SolveIo& io, const SolveArrays& a, NewtonLoop& l) {
  if (const Int s = io.jacobian(); s < 0) {
    st.ierr = s;
    return false;
  }
  if (KDXR_RDREA8.i(rdrea8::NNZ) != a.nnz) {
    lines({"          SYSTEM ERROR IN CMBLR1:", "          INCONSISTENCY IN SPARCITY PATTERN AND JACOBIAN.",
           "          NUMBER OF SPARSE ELEMENTS =" + fmt::I(a.nnz, 7),
           "          NUMBER OF JACOBIAN ELEMENTS =" + fmt::I(KDXR_RDREA8.i(rdrea8::NNZ), 7)});
    UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    l.count_failure = true;
    return false;
  }
  if (level() > 8) vprint(a.jac, a.nnz, 63);
  return true;
}

// 9.11 Step preparation: the trust radius on the first solve, the unknowns the full step would
// carry across a bound, the best point. False: crossings persisted past their limit (stop).
bool newton_prepare_step(const SolveArrays& a, const Controls& c, const Real* dx, NewtonLoop& l, Real& bestold) {
  const Int n = a.nvar;
  if (l.first_solve) {
    st.trustr = ZMTH_JQ2NRM(&a.nvar, &kContiguous, a.x) * UU_KDXRC7.r(43);
    if (iter() == st.iter0) st.trustmax = 10.0 * st.trustr;
    l.first_solve = false;
  }
  l.xc = 0;
  for (Int i = 0; i < n; ++i) {
    if (a.x[i] < 1.0e-5 && a.lo[i] >= 0.0 && a.lo[i] < 1.0e-25) continue;
    if (a.x[i] + dx[i] > a.hi[i] || a.x[i] + dx[i] < a.lo[i]) a.crossing[l.xc++] = i + 1;
  }
  bestold = l.best;
  std::copy(a.best, a.best + n, a.prevbest);
  const Real bestin = (iter() == st.iter0 + 1 || (l.damped && l.xc == 0)) ? missing() : l.best;
  st.rho = 1.0;
  if (bestin > l.norm) {
    std::copy(a.x, a.x + n, a.best);
    l.best = l.norm;
  } else {
    l.best = bestin;
  }
  if (c.w14 > 0) {
    l.xpersist = l.xc > 0 ? l.xpersist + 1 : 0;
    if (l.xpersist > c.xcross) {
      KDXR_RDREA6.i(rdrea6::EXIT) = 2;
      return false;
    }
  }
  return true;
}

// 9.12 to 9.14 The full step, else a one-dimensional search, else the dogleg (dx becomes its
// step). Returns the dogleg's failed evaluation status (negative) or 0.
Int newton_take_step(SolveIo& io, const SolveArrays& a, const Controls& c, const Real*& dx, NewtonLoop& l, Real bestold) {
  const Int strat = KDXR_RDREA6.i(rdrea6::TINY);
  const NewtonStepStart from{a.saved, a.saved + a.nvar, l.norm};
  // The Jacobian's request came since the last step's trials.
  l.last.valid = false;
  bool done = false;
  if (l.xc == 0 && iter() >= c.nofull) {
    l.damped = false;
    done = newton_full_step(io, a, c, dx, from, l.rn, l.best, bestold, l.last);
  }
  if (!done && strat != 0) done = newton_line_search(io, a, c, dx, from, l.rn, l.xc, l.damped, l.last);
  if (!done) return newton_dogleg(io, a, dx, from, l.rn, l.xc, l.damped, l.last);
  return 0;
}

// 9.15 End of the step: the step measure of the convergence test, over the step just taken.
void newton_end_of_step(const SolveArrays& a, const Controls& c, const Real* dx, NewtonLoop& l) {
  const Int n = a.nvar;
  l.stepped = true;
  ++iter();
  if (c.w14 > (c.opt2 ? 1 : 0) && KDXR_RDREA7.r(1) < KDXR_RDREA7.r(2)) {
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
    Real sum = 0.0;
    for (Int i = 0; i < n; ++i) {
      const Real d = std::fabs(a.x[i]) > floor ? std::fabs(dx[i] / a.x[i]) : std::fabs(dx[i]);
      sum += d * d;
    }
    l.sm = std::clamp(st.rho * std::sqrt(sum / static_cast<Real>(n)), floor, 1.0e15);
  }
}

// 11. Status: a Jacobian that does not match its pattern never counts as converged.
Int newton_status(const Controls& c, const NewtonLoop& l, Int& conv) {
  if (st.ierr < 0) {
    solver_failure(st.ierr, conv);
    return st.ierr;
  }
  conv = (l.count_failure || KDXR_RDREA7.r(5) > c.tol) ? 1 : 0;
  return 0;
}

}  // namespace

void reset_newton() { st = State{}; }

Int newton(SolveIo& io, const SolveArrays& a, Int& conv) {
  const Controls c = newton_call_entry(conv, a.nofull);
  NewtonLoop l = newton_loop_state(c);
  // 7. Pattern, once per run.
  if (KDXR_RDREA3.i(1) == 0) {
    if (const Int s = pattern_setup(io, a); s < 0) {
      st.ierr = s;
      solver_failure(s, conv);
      return s;
    }
  }
  l.rn = std::sqrt(static_cast<Real>(std::max(a.nvar, Int(1))));
  // The system's unknowns stay those of its pattern through the loop: walked once.
  const HeldWalk held;

  // 9. Newton loop.
  for (;;) {
    if (level() >= 5) history("       CMBLR1 ITERATION NO." + fmt::I(iter(), 4));
    if (!newton_evaluate(io, a, l)) break;
    const NewtonPass pass = newton_tests(io, c, a, l);
    if (pass == NewtonPass::stop) break;
    if (pass == NewtonPass::next_pass) continue;
    if (!newton_jacobian(io, a, l)) break;
    // 9.10 Linear solve.
    if (const Int s = linear_solve(io, a); s < 0) {
      st.ierr = s;
      solver_failure(s, conv);
      return s;
    }
    const Real* dx = a.swr + (ZMTH_SPOPT2.i(21) - 1);
    Real bestold = 0.0;
    if (!newton_prepare_step(a, c, dx, l, bestold)) break;
    if (const Int fstatus = newton_take_step(io, a, c, dx, l, bestold); fstatus < 0) {
      st.ierr = fstatus;
      break;
    }
    newton_end_of_step(a, c, dx, l);
  }
  return newton_status(c, l, conv);
}

}  // namespace kdx::cmb
