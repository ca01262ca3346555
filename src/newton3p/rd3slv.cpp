// RD3SLV: the Newton solve of the three-phase system.
// Inputs: the layout; the tolerance on the error measure E = sqrt(sum f^2 / NEQN); the solver's
// controls (over the column chosen by solve_entry from the algorithm, the outside-loop count and
// the last solve; a test's installed system gives its iteration limit); the installed column
// values and equations, else the column state the records locate, which is first brought to agree
// with its phases (floors, shares, component flows, the flow scale) and after the solve has its
// floors taken back.
// Loop: the sparse solver by reverse communication; between iterations the liquid-liquid phase
// test when due, in Newton mode once more at the end; the engine's stop request.
// Outputs: the column state at the last point (unpacked, or put back to the start after a failed
// inside-loop solve in the restore configuration), the iterations and E, the error measure at each
// Jacobian; over the column the exit state, failure flag, singular count and block status of a
// structural failure (rdrea6::EXIT, SINGULAR; kdxail::FAILED; uurc1::STATUS, INNER), the phase-test
// words (rdr3x4::PHASES_CHANGED, PHASE_TEST; rdr3x5::PHASE_DUE; rdr3x1::PHASE_TEST) and the scales
// rdrea4::FLOW_SCALE, TEMP_SCALE, TOP_VFLOOR and DU_RDREA4 words 6, 13, 14.
// A converged solve over the column keeps its draw fractions in the block's retained areas.
// Status: 0 only when E met the tolerance; otherwise the service's status or the solver's ending
// (negative), with a message naming it (none when a new phase pattern ended the loop).
// Kept state: none (the solver keeps its own; the records carry what a repeat call continues).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/lclist.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/numerics/numerics.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "src/reactions/reactions.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/newton3p/rd3sln.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/rvflow.h"
#include "src/shared/work_areas.h"

namespace kdx::rd3 {
namespace {

const char* ending(Int r) {
  switch (r) {
    case -1: return "ITERATION LIMIT REACHED";
    case -2: return "ITERATIONS DIVERGE";
    case -3: return "UNKNOWNS HELD ON THEIR BOUNDS";
    case -4: return "IMPROPER JACOBIAN STRUCTURE";
    case -5: return "NUMERICALLY SINGULAR JACOBIAN";
    case -6: return "INSUFFICIENT WORK SPACE";
    default: return "STRUCTURALLY SINGULAR JACOBIAN";
  }
}

// A solve that ends short is no failure of the run: the driver restarts from it, or steps on
// through its outside or pressure loop, and reports a failure that stands at the end itself. The
// reason goes to the history beside the iterations.
void fail(const std::string& why, Real e) {
  history("      THREE-PHASE NEWTON SOLVE NOT CONVERGED: " + why);
  history("      ERROR MEASURE =" + fmt::G(e, 13, 5));
}

}  // namespace

namespace {

// The phase test of the column: status 8 when the pattern of present phases changed, and in
// Newton mode also when a liquid the solve had let fade to a trace beside the other one is, by
// the test's split, a liquid of real size. Its rows held it only loosely, so a converged solve
// could keep the other liquid past its saturation; the solve starts again from the test's split
// instead. After a converged solve the same goes for a trace the split finds small but the kept
// liquid unstable without (trace_liquids). (An inside-loop solve on the local models is left to
// its outside loop: the test's rigorous split need not agree with the models the solve stands on.)
// Free water counts alike: its one row is scaled by the water's flow too, so a solve may drop the
// free water of a stage whose liquid the test finds past its water saturation.
using PhaseTest = Int (*)(Int* intv, Real* realv, bool settled);
Int column_phase_test(Int* intv, Real* realv, bool settled) {
  Pha a = pha_args(intv, realv);
  const Int n = std::min(a.b1.size(), a.b2.size());
  std::vector<Real> before(static_cast<size_t>(std::max<Int>(n, 0)), 1.0);
  for (Int j = 1; j <= n; ++j) {
    const bool both = j <= a.pl1.size() && j <= a.pl2.size() && on(a.pl1(j)) && on(a.pl2(j));
    before[size_t(j - 1)] = both ? std::min(a.b1(j), a.b2(j)) : 1.0;
  }
  // The larger liquid of every item as the solve left it, which the test's split replaces.
  const bool newton = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  const bool closed = !UU_STEXTR.on(stextr::EO);
  std::vector<Real> kept;
  if (newton && closed && settled && a.x1.rows() > 0 && a.x1.cols() >= n && a.x2.cols() >= n) {
    const Int nc = a.x1.rows();
    kept.reserve(size_t(nc) * size_t(std::max<Int>(n, 0)));
    for (Int j = 1; j <= n; ++j)
      for (Int k = 1; k <= nc; ++k) kept.push_back(a.b1(j) >= a.b2(j) ? a.x1(k, j) : a.x2(k, j));
  }
  RD3PHA(a);
  if (a.status != 0 || !newton) return a.status;
  for (Int j = 1; j <= n; ++j) {
    // before < 1 only where both liquids were there, so the flags are in range.
    if (before[size_t(j - 1)] >= kFadingShare || !(on(a.pl1(j)) && on(a.pl2(j)))) continue;
    // A liquid the item must keep is seeded by the test, not split: its share says nothing. Its
    // trace is still judged by the stability of the liquid kept beside it (trace_liquids): a
    // condenser kept at a trace of its first liquid held its condensate as one liquid that splits.
    if ((j <= a.keep1.size() && on(a.keep1(j))) || (j <= a.keep2.size() && on(a.keep2(j)))) continue;
    if (a.b1(j) >= kFadingShare && a.b2(j) >= kFadingShare) return 8;
  }
  return kept.empty() ? 0 : trace_liquids(a, before, kept);
}

// The iteration print of the column.
using Print = void (*)(Int* intv, Real* realv, Int j0, Int it, Real e);
void column_print(Int* intv, Real* realv, Int j0, Int it, Real e) { RD3WRT(wrt_args(intv, realv, j0, it, e)); }

// Where a solve's services are: the state behind the unknowns, the equations and, over the
// column, the phase test with the block vectors it reads.
struct Services {
  Values* values = nullptr;
  Equations* eq = nullptr;
  PhaseTest test = nullptr;
  Print print = nullptr;
  Int* intv = nullptr;
  Real* realv = nullptr;
};

// What the loop leaves for the exit: the solver's last request R, the services' status S and
// whether the phase test's status 8 ended it.
struct Loop {
  Int R = 1, S = 0;
  bool pattern_changed = false;
};

Int unpack(const Layout& lay, Values& v, std::vector<Real>& x, Int nvar) {
  Int s = 0;
  RD3XTV(lay, v, RVec(x.data(), Int(x.size())), nvar, s);
  return s;
}

// Step 7 of the loop: the phase test, due again T iterations on; a pattern that stands is
// unpacked again, so that the column follows the liquids the test split.
Int phase_test(const Layout& lay, const Services& sv, std::vector<Real>& x, Int nvar, Int it, const Control& c,
               Int& due, Loop& lp, bool settled) {
  due = it + c.interval;
  if (c.column) KDXR_RDR3X5.i(2) = due;
  if (!sv.test) return 0;
  const Int s = sv.test(sv.intv, sv.realv, settled);
  if (s != 0) {
    lp.pattern_changed = s == 8;
    return s;
  }
  return unpack(lay, *sv.values, x, nvar);
}

// The reverse-communication loop around the sparse solver. Between iterations: the phase test
// when it is due (every T iterations, or once the error fell below theta of where it stood at the
// last Jacobian of the start or the last test), and in Newton mode once more when the solver has
// finished; the engine may stop the run; each new iteration is printed.
struct Arrays {
  std::vector<Int> rows, cols, order;
  std::vector<Real> x, hi, lo, step, f, jac, w;
};

Loop run_loop(const Layout& lay, const Control& c, Real tol, const Services& sv, Arrays& a, Int nvar, Int nnz,
              Int& it, Real& e, std::vector<Real>& norms) {
  Loop lp;
  Int zero = 0, one = 1, two = 2, i41 = 0, reuse = 0, sparse = 1, i43 = 0, i45 = c.Z;
  Int K = c.K, B = c.B, A = c.A, M = c.M;
  // The start's solves search in rows scaled by their largest derivative: the stage balances in
  // flows and the equilibrium rows in fractions are numbers of unlike sizes, and an unscaled
  // merit rejects the full steps that bring the column in from a start far away. Their ending is
  // judged on the rows as they are; the column's solves after the start keep the unscaled merit,
  // and so do the start's of a reacting column (a stabiliser converting its n-butane, searched in
  // scaled rows, left the start with a condenser whose bubble point the final check failed).
  Int scal = UU_KDXRC2.i(uurc2::IALG) >= 6 && !c.newton && UU_RDREA2.i(8) == 0 && UU_RDREA2.i(3) == 0 ? 4 : 0;
  // A Newton algorithm's solves keep a flow the step takes below zero off the bound (a hundredth
  // of itself): a phase left with every component flow on zero has no composition, and the long
  // water-hydrocarbon columns' solves ended there on a numerically singular Jacobian.
  if (UU_KDXRC2.i(uurc2::IALG) >= 6) scal += 10;
  Int ph[8] = {};
  Real rph[3] = {}, zr = 0.0, big = 1.0e10, radius = 0.1;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), unit = DMS_GLOBAL.i(dmsw::HISTORY);
  const Int J = it;
  Int L = J, due = c.column ? KDXR_RDR3X5.i(2) : std::numeric_limits<Int>::max();
  Real e0 = 0.0, q = 1.0;
  enum class Next { report, check, idle, interrupt, test, evaluate, residuals };
  for (;;) {
    i41 = J;
    ZMTH_NSOLVE(&nvar, &nnz, &zero, &zero, &zero, a.x.data(), a.hi.data(), a.lo.data(), a.step.data(),
                a.w.data(), a.f.data(), a.rows.data(), a.cols.data(), a.jac.data(), a.order.data(), &ph[0], &ph[1],
                &ph[2], &ph[3], &ph[4], &rph[0], &rph[1], &rph[2], a.w.data() + nvar, a.w.data() + nvar,
                a.w.data() + nvar, a.w.data(), a.w.data(), &tol, &big, &tol, &radius, &e, &zr,
                &DMS_RGLOB.r(dmsw::RMISS), &zero, &K, &B, &A, &it, &i41, &M, &i43, &reuse, &i45, &zero, &one,
                &sparse, &scal, &zero, &two, &imiss, &unit, &imiss, &lp.R);
    const Int R = lp.R;
    // Step 2: what the solver's return asks of the loop.
    Next n;
    if (it == J) {
      if (R >= 6) {
        e0 = e;
        n = it > L ? Next::report : Next::check;
      } else {
        n = it <= L ? Next::idle : (R <= 0 ? Next::report : Next::interrupt);
      }
    } else if (it <= L) {
      n = R < 6 ? Next::idle : Next::check;
    } else {
      n = (R <= 0 || R >= 6) ? Next::report : Next::interrupt;
    }
    if (n == Next::report) {  // step 3
      if (sv.print) sv.print(sv.intv, sv.realv, J, it, e);
      q = e0 > 0.0 ? e / e0 : 1.0;
      L = it;
      n = R < 6 ? Next::idle : Next::check;
    }
    if (n == Next::check) n = (it >= due || q < c.theta) ? Next::test : Next::interrupt;  // step 4
    if (n == Next::idle) {  // step 5
      if (!c.newton) {
        if (R <= 0) break;
        n = Next::residuals;
      } else {
        n = R <= 0 ? Next::test : Next::interrupt;
      }
    }
    if (n == Next::test) {  // step 7
      if ((lp.S = phase_test(lay, sv, a.x, nvar, it, c, due, lp, R <= 0 && R >= -1 && e <= tol)) != 0) break;
      e0 = e;
      if (R <= 0) break;
      n = Next::interrupt;
    }
    if (n == Next::interrupt) {  // step 6
      if (c.column && c.newton && UU_KDXRC1.i(uurc1::OUTER) >= 1 && !KDXR_RDREA6.on(rdrea6::FINAL)) {
        const Int w = DMS_INITV.i(2);
        if (DMS_IAPCBR(&w) == 1) break;
      }
      n = Next::evaluate;
    }
    if (n == Next::evaluate && R >= 6) {  // step 8
      norms.push_back(e);
      if ((lp.S = sv.eq->jacobian(lay, RVec(a.x.data(), nvar), RVec(a.jac.data(), nnz))) != 0) break;
      continue;
    }
    // Step 9.
    if ((lp.S = unpack(lay, *sv.values, a.x, nvar)) != 0) break;
    if ((lp.S = sv.eq->residuals(lay, RVec(a.x.data(), nvar), RVec(a.f.data(), nvar))) != 0) break;
  }
  return lp;
}

SolveResult solve(const Layout& lay, const Control& c, Real tol, const Services& sv, Int& it, Real& e) {
  SolveResult out;
  // Set-up: dimensions, pattern, row blocks, unknowns.
  Int nvar = 0, neqn = 0, nnz = 0;
  if ((out.status = RD3DIM(lay, nvar, neqn, nnz, IVec(), IVec())) != 0) return out;
  if (nvar != neqn || nvar < 1) {
    // The solver never ran, so there is no ending: an ending of -6 would bring the storage message.
    out.status = -6;
    history("");
    history("  MATERIAL BALANCE (RD3SLV) : SYSTEM NOT SQUARE.");
    history("  NUMBER OF VARIABLES = " + fmt::I(nvar, 7) + "  NUMBER OF EQUATIONS = " + fmt::I(neqn, 7));
    return out;
  }
  if (!sv.values) return out.status = not_built("RD3SLV", "the three-phase column state behind the unknowns"), out;
  if (!sv.eq) return out.status = not_built("RD3SLV", "the residuals of the three-phase Newton system"), out;
  const size_t nv = size_t(nvar), ne = size_t(neqn), nz = size_t(nnz);
  Arrays a;
  a.rows.assign(nz, 0), a.cols.assign(nz, 0), a.order.assign(ne, 0);
  for (auto* v : {&a.x, &a.hi, &a.lo, &a.step}) v->assign(nv, 0.0);
  a.f.assign(ne, 0.0), a.jac.assign(nz, 0.0), a.w.assign(2 * nv, 0.0);
  const auto iv = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
  RD3SPR(lay, iv(a.rows), iv(a.cols), nnz, neqn, out.status);
  if (out.status != 0) return out;
  RD3ORD(lay, iv(a.order));
  RD3VTX(lay, *sv.values, rv(a.x), rv(a.hi), rv(a.lo), rv(a.step), nvar, out.status);
  if (out.status != 0) return out;
  // The state the solve started from, which a failed inside-loop solve may be put back to.
  const std::vector<Real> saved = a.x;
  const Int J = it;
  const Loop lp = run_loop(lay, c, tol, sv, a, nvar, nnz, it, e, out.norms);
  out.iterations = it - J;
  out.error = e;
  out.ending = lp.R;
  out.service = lp.S;
  // Exit step 1: a service asked for a repeat; outside Newton mode a changed phase pattern is
  // left to the outside loop.
  if (lp.S >= 1 && lp.R >= 0 && (c.newton || lp.S != 8)) out.exit = 1;
  // Step 2: a diverging or bound-held solve is tried again from where it stopped.
  if (!c.restore) {
    if (lp.R == -2 && c.newton) out.exit = 2;
    if (lp.R == -3) out.exit = 3;
  }
  const bool well = lp.R >= -1 && lp.S == 0 && e <= tol;
  // Step 3: a failed inside-loop solve is put back to its start. A solve ended by a new phase
  // pattern is not: its start no longer fits the system of the new phases.
  if (!c.newton && c.restore && UU_KDXRC7.r(4) >= KDXR_RDREA7.r(1) && out.exit == 0 && !well &&
      !lp.pattern_changed) {
    a.x = saved;
    Int s = unpack(lay, *sv.values, a.x, nvar);
    if (s == 0) s = sv.eq->residuals(lay, rv(a.x), rv(a.f));
    out.restored = s == 0;
  }
  if (out.exit != 0) {
    out.status = lp.S >= 1 ? lp.S : lp.R;
    return out;
  }
  if (lp.S != 0) {
    out.status = lp.S;
    // A stage the property system refused was named where it happened.
    if (!lp.pattern_changed && lp.S != colstate::kPropertyStop)
      fail("A SERVICE OF THE SYSTEM RETURNED STATUS" + fmt::I(lp.S, 6), e);
  } else if (well) {
    out.status = 0;
  } else {
    out.status = lp.R < 0 ? lp.R : -1;
    fail(lp.R < 0 ? ending(lp.R) : "TOLERANCE NOT MET", e);
  }
  return out;
}

}  // namespace

// Set-up words and solver controls of a call over the column. A phase pattern the last call's
// phase test changed rebuilds the structure; a fresh solve counts its iterations from 0 and
// starts its phase-test mark at T, a repeat goes on; the exit state and the phase-change flag
// start clear; the phase test runs unless the solve restores its start.
Control solve_entry(const Int* intv) {
  Control c;
  c.column = true;
  c.newton = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  const bool changed = PXDN_RDR3X4.on(2), fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  if (changed) KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = KDXR_RDREA3.i(6) = 0;
  const Int ol = UU_KDXRC1.i(uurc1::OUTER);
  // The active manipulated variables: flags equal to 1 in the list INTV word 2217 locates.
  Int active = 0;
  const Int pos = intv ? intv[2217 - 1] : 0;
  for (Int i = 1; pos >= 1 && i <= KDXR_KDXC32.i(kdxc32::NVARY); ++i) active += intv[pos + i - 2] == 1 ? 1 : 0;
  // The solver flag and mode: the first passes of a fresh start may take the dogleg; later
  // outside iterations take full steps unless the last solve failed or changed the phases.
  c.Z = (fresh && ol <= 1) || KDXR_RDREA7.r(1) >= KDXR_RDREA7.r(2) || KDXR_RDREA6.on(rdrea6::SIMULT_WAIT) ? 0 : 1;
  const Int given = intv ? intv[kdx::intv::NEWTON_MODE - 1] : DMS_GLOBAL.i(dmsw::IMISS);
  if (dms::given(given))
    c.M = given;
  else if (ol <= 0)
    c.M = fresh ? 5 : 2;
  else if (ol == 1)
    c.M = fresh ? 2 : 0;
  else
    c.M = KDXR_KDXAIL.i(1) != 0 || changed ? 2 : 0;
  // Iteration limit K, bound count A and trial points B.
  const Int alg = UU_KDXRC2.i(uurc2::IALG), k = UU_KDXRC2.i(uurc2::MAXIL);
  if (alg >= 6 && ol <= 0 && (!fresh || UU_KDXRC2.i(uurc2::IINIT) == 4)) {
    c.K = 1, c.A = 2;
  } else if (KDXR_RDREA6.on(rdrea6::FINAL) && !KDXR_RDPUPD.on(1)) {
    c.K = 5, c.A = 6;
  } else if (ol <= 0) {
    c.K = std::min<Int>(k, 10), c.A = 3;
  } else {
    c.K = k, c.A = c.newton || KDXR_RDREA7.r(1) <= 0.01 ? 5 : 3;
  }
  c.B = c.newton && ol >= 1 ? c.A : c.K;
  // The phase-test interval: a fresh start's passes test once per solve. So do every start pass
  // of a column with equilibrium reactions: its extents start far from equilibrium and move the
  // stage temperatures a long way in the first iterations, and a test every few of them split a
  // stage still 30 K too hot, whose hydrocarbon liquid the solve then drained (-100).
  // The early passes are those up to the start-pass limit (KDXR_RDRINI word 2, INTV word 928).
  // Unset, that word holds the integer missing marker, below every count; a Newton algorithm then
  // takes the default of the component-balance threshold, 2 passes. Its start solves stand on
  // local models fitted to the start's liquids, and a liquid split every few iterations while
  // they move across the miscibility gap made a water stripper's top stage a hot butanol layer
  // that boiled its water reflux away: the stage dried and the rigorous solve could not leave it
  // (-100). The outside-loop algorithms refit their models at every outside iteration and keep
  // the interval as they had it.
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const Int limit = alg >= 6 && !dms::given(KDXR_RDRINI.i(2)) ? 2 : KDXR_RDRINI.i(2);
  const bool early = KDXR_RDRINI.i(1) <= limit || UU_RDREA2.i(4) > 0;
  c.interval = fresh && three && ol <= 0 && early ? c.K : (c.newton ? 3 : 5);
  TPSR_RDR3X1.i(rdr3x1::PHASE_TEST) = c.interval;
  if (KDXR_RDREA6.i(rdrea6::EXIT) == 0) {
    UU_KDXRC1.i(uurc1::INNER) = 0;
    KDXR_RDR3X5.i(2) = c.interval;
  }
  c.theta = c.newton ? 0.05 : 0.005;
  KDXR_RDREA6.i(rdrea6::EXIT) = 0;
  PXDN_RDR3X4.i(2) = 0;
  c.restore = !KDXR_RDREA8.on(rdrea8::SIMULT) && ol >= 2 && active >= 1 && KDXR_RDR3X5.i(1) >= 2;
  const bool restore_mode = !c.newton && c.restore && UU_KDXRC7.r(4) >= KDXR_RDREA7.r(1);
  PXDN_RDR3X4.i(3) = restore_mode ? 0 : -1;
  return c;
}

// Consecutive solves that ended on a numerically singular Jacobian (KDXR_RDREA6 word 12): the
// fourth in a row fails the block with kCmbalFailed, as no refit between them has moved the column off
// the singular point; any other ending starts the count again.
void singular_exits(Int ending) {
  Int& count = KDXR_RDREA6.i(rdrea6::SINGULAR);
  if (ending != -5) {
    count = 0;
    return;
  }
  if (++count < 4) return;
  if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  message(name8("RD3SLV"), 1, 2, block_level(),
          {"      JACOBIAN IS NUMERICALLY SINGULAR. CHECK COLUMN/PUMPAROUND",
           "      SPECIFICATIONS. USE ALTERNATE SPECIFICATIONS IF NECESSARY."});
}

void storage_exit(Int ending) {
  if (ending != -6) return;
  if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  const Real factor = ZMTH_SPOPT1.r(3);
  if (factor < 10.0)
    message(name8("RD3SLV"), 1, 1, block_level(),
            {"      INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION.",
             "      USE **STOR-FACTOR** GREATER THAN " + fmt::F(factor, 6, 2) + "      IN PARAM SENTENCE.",
             "      TRY INCREMENTS OF 0.5."});
  else
    message(name8("RD3SLV"), 1, 1, block_level(),
            {"      INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION.",
             "      REDUCE THE NUMBER OF COMPONENTS, REACTIONS OR STAGES. ",
             "      CHECK FOR PROPERTY ERRORS AND TRY A DIFFERENT PROPERTY PACKAGE."});
}

// Exit step 6: the net flow over a divided sump's baffle (REALV 213, 214), from the solved
// liquid draws; the missing marker for every other bottom.
void sump_flow(const Lists& ls, const State& st, const Int* intv, Real* realv) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), at = KDXR_RDINDX.i(rdindx::COMPS);
  if (at < 1 || nc < 1) return;
  RVFSLN(ls.dp1, ls.dp2, ls.dd1, ls.dd2, st.f1, st.f2, st.L1, st.L2, nc, IVec(const_cast<Int*>(intv) + at - 1, nc),
         st.xt, RVec(realv, 214));
}

// Exit steps 7 to 12 over the column: the failure flag, the block status of a structural failure,
// the phase test of the next call, the rebuild a fresh start's failed pass asks for, and the
// flow scale of the energy rows as it stood before the call.
void column_exit(const SolveResult& r, Real tol, Real scale) {
  KDXR_RDREA6.i(rdrea6::TINY) = 0;
  KDXR_RDREA6.i(rdrea6::EXIT) = r.exit;
  // A solve that failed before the solver ran (not square, not built) has no ending or error
  // of its own to fail it by.
  const bool well = r.status == 0 && r.ending >= -1 && r.service == 0 && r.error <= tol;
  KDXR_KDXAIL.i(1) = well ? 0 : 1;
  if (r.status < 0 && r.status != r.ending) {
    // A service's own failure (a dimension mismatch, a state the records do not place).
    if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = r.status == kNotBuilt ? r.status : kCmbalFailed;
  } else if (r.ending == -4 || r.ending <= -6) {
    if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  }
  singular_exits(r.ending);
  storage_exit(r.ending);
  PXDN_RDR3X4.i(3) = PXDN_RDR3X4.on(3) && PXDN_RDR3X4.on(2) ? 0 : -1;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && UU_KDXRC1.i(uurc1::OUTER) <= 0 && r.error > tol && !PXDN_RDR3X4.on(2)) {
    PXDN_RDR3X4.i(2) = -1;
    KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = KDXR_RDREA3.i(6) = 0;
  }
  DU_RDREA4.r(4) = scale;
}

namespace {

// The salts' states after a converged solve (the shared rule of both Newton systems): every salt
// row of an item holding solids read in its logarithmic form at the solved state gives the
// saturation index of its liquid. Returns the number of salts that changed state, or -1 when a
// row could not be evaluated.
Int salt_states(const Layout& lay, State& st, const Settings& se) {
  const Shape& sh = lay.shape();
  const Lists& ls = lay.lists();
  const Real s1 = DU_RDREA4.r(2) > 0.0 ? DU_RDREA4.r(2) : 1.0, tol = 1.0e-6;
  Int changed = 0, inst = 0;
  for (Int j = 1; j <= sh.nitem && j <= ls.rxset.size(); ++j) {
    const Int r = ls.rxset(j);
    if (r < 1 || 7 * r > ls.rxa.size() || 7 * r > ls.rxb.size()) continue;
    const Int nr = ls.rxa(7 * (r - 1) + 1), ns = ls.rxa(7 * (r - 1) + 2), first = ls.rxb(7 * (r - 1) + 2);
    inst += nr;
    for (Int q = 1; q <= ns; ++q) {
      ++inst;
      const Int m = first + q - 1;
      if (!lay.S(j) || inst > st.rxform.size() || m > ls.rxsolid.size()) continue;
      const Int solid = ls.rxsolid(m) - sh.nc;
      if (solid < 1 || solid > st.s.rows()) continue;
      Int& form = st.rxform(inst);
      const Int kept = form;
      form = 1;
      Rows rows(lay, st, se, RVec(), false);
      rows.eqn(Item{K::SALTEQ, j, m});
      rows.end();
      form = kept;
      if (!rows.unbuilt.empty() || !rows.failed.empty() || !std::isfinite(rows.f.back())) return -1;
      const Int next = RDRXCB(form, -rows.f.back() * s1, st.s(solid, j), tol);
      if (next != form) form = next, ++changed;
    }
  }
  // The rows' values change: the next solve analyses the Jacobian afresh.
  if (changed > 0) KDXR_RDREA3.i(2) = 0;
  return changed;
}

// An absent salt's row holds its solid at zero only to the solve's round-off (a few 1e-28 kmol/s
// left by damped steps): where every salt that forms a solid on an item is absent, the solid is
// exactly zero, in the state and in the solids profile (and so in the decanters and pumparounds
// it would reach). A present salt's solid, negative or not, is the solve's and stays.
void zero_absent_solids(const Layout& lay, State& st) {
  const Shape& sh = lay.shape();
  const Lists& ls = lay.lists();
  if (sh.nsolid < 1 || st.s.rows() < sh.nsolid) return;
  Int inst = 0;
  bool any = false;
  for (Int j = 1; j <= sh.nitem && j <= ls.rxset.size() && j <= st.s.cols(); ++j) {
    const Int r = ls.rxset(j);
    if (r < 1 || 7 * r > ls.rxa.size() || 7 * r > ls.rxb.size()) continue;
    const Int nr = ls.rxa(7 * (r - 1) + 1), ns = ls.rxa(7 * (r - 1) + 2), first = ls.rxb(7 * (r - 1) + 2);
    inst += nr;
    std::vector<char> absent(size_t(sh.nsolid) + 1, 0), present(size_t(sh.nsolid) + 1, 0);
    for (Int q = 1; q <= ns; ++q) {
      ++inst;
      const Int m = first + q - 1;
      if (!lay.S(j) || inst > st.rxform.size() || m > ls.rxsolid.size()) continue;
      const Int solid = ls.rxsolid(m) - sh.nc;
      if (solid < 1 || solid > sh.nsolid) continue;
      (st.rxform(inst) == 0 ? absent : present)[size_t(solid)] = 1;
    }
    for (Int k = 1; k <= sh.nsolid; ++k)
      if (absent[size_t(k)] && !present[size_t(k)] && st.s(k, j) != 0.0) st.s(k, j) = 0.0, any = true;
  }
  // Decanters and pumparounds react nothing and are fed no crystals: theirs come from the
  // liquids of their sources, and none come when no source holds any.
  for (Int j = sh.nstg + 1; j <= sh.nitem && j <= st.s.cols(); ++j) {
    if (!lay.S(j)) continue;
    for (Int k = 1; k <= sh.nsolid; ++k) {
      bool none = true;
      for (int ph = 1; ph <= 2 && none; ++ph) {
        const IVec &ip = ph == 1 ? ls.ip1 : ls.ip2, &is = ph == 1 ? ls.is1 : ls.is2;
        for (Int t = j + 1 <= ip.size() ? ip(j) : 1; j + 1 <= ip.size() && t < ip(j + 1) && none; ++t) {
          const Int q = is(t);
          none = !(q >= 1 && q <= st.s.cols() && lay.S(q)) || st.s(k, q) == 0.0;
        }
      }
      if (none && st.s(k, j) != 0.0) st.s(k, j) = 0.0, any = true;
    }
  }
  if (any) colstate::solids(sh.nitem, sh.nsolid, st.s, st.sprof, st.sfrac, st.scount);
}

}  // namespace

SolveResult RD3SLV(const Layout& lay, Int maxit, Real tol) {
  Control c;
  c.K = maxit;
  Int it = 0;
  Real e = 0.0;
  Services sv;
  sv.values = installed_values(), sv.eq = installed_equations();
  return solve(lay, c, tol, sv, it, e);
}

namespace {

// Step 14 of the set-up: the stages whose vapour-liquid rows take the Murphree form, those that a
// vapour feed or a source's vapour enters, under stage efficiencies. The rows and their pattern
// read the flags; a stage without entering vapour keeps the plain form.
void entering_vapour_flags(const Layout& lay) {
  const Shape& sh = lay.shape();
  const Lists& ls = lay.lists();
  const auto set = [](const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; };
  for (Int j = 1; j <= ls.efs.size(); ++j) {
    bool in = false;
    if (sh.murphree && j <= sh.nstg && (set(ls.eq1, j) || set(ls.eq2, j))) {
      if (!set(ls.noin, j))
        for (Int f = 1; f <= sh.nin && f <= ls.dest2.size() && !in; ++f)
          in = ls.dest2(f) == j && (set(ls.fl, f) || (f <= ls.inval.size() && ls.inval(f) > 0.0));
      if (j + 1 <= ls.ipv.size())
        for (Int t = ls.ipv(j); t < ls.ipv(j + 1) && !in; ++t) in = lay.V(ls.isv(t));
    }
    ls.efs(j) = in ? -1 : 0;
  }
}

// The feed-flow factors of the solve (KDXR_RDSOLV word 19), one per feed, 1 at its start: the
// unknowns of varied feed flows, which the packing, the rows and the unpacking find by that
// word. They sit in the block's scratch region for the call only (the word and the region's top
// get their values back), so no later routine reads them after the post-solve step has put them
// into the feeds' flows.
class FeedFactorWords {
 public:
  explicit FeedFactorWords(Int nf) : word_(KDXR_RDSOLV.i(19)), top_(UU_KDXRC1.i(uurc1::SCRATCH)) {
    const Int at = std::max<Int>(top_, 1), limit = DMS_WORK.i(dmsw::RAREA_LEN);
    if (nf < 1) return;
    if (DMS_WORK.i(dmsw::RAREA) < 1 || (limit > 0 && at + nf - 1 > limit)) {
      fits_ = false;
      return;
    }
    Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
    for (Int f = 0; f < nf; ++f) rw[at - 1 + f] = 1.0;
    KDXR_RDSOLV.i(19) = at;
    UU_KDXRC1.i(uurc1::SCRATCH) = at + nf;
  }
  ~FeedFactorWords() {
    KDXR_RDSOLV.i(19) = word_;
    UU_KDXRC1.i(uurc1::SCRATCH) = top_;
  }
  FeedFactorWords(const FeedFactorWords&) = delete;
  FeedFactorWords& operator=(const FeedFactorWords&) = delete;
  bool fits() const { return fits_; }

 private:
  Int word_, top_;
  bool fits_ = true;
};

}  // namespace

namespace {

// Exit step 13: a converged solve keeps its draw fractions in the block's retained areas, from
// which the block's next run may start.
void keep_solved_draws(const Shape& sh, Int* intv, Int lintv) {
  if (!intv) return;
  const Int one = 1, zero = 0;
  DMS_SIMBEAD(&one);
  const DrawAreas d = keep_draw_areas(intv, lintv, sh.nitem, sh.three);
  for (int k = 0; k < 3; ++k)
    if (Real *f = d.fractions(k), *area = d.area(k); f && area) DMS_RCOPY(f, area, &d.n[k]);
  DMS_SIMBEAD(&zero);
}

}  // namespace

SolveResult RD3SLV(const Layout& lay, Real tol, Int* intv, Int lintv, Real* realv) {
  const FeedFactorWords factors(lay.shape().nin);
  if (!factors.fits()) {
    SolveResult r;
    r.status = r.ending = -6;
    if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    message(name8("RD3SLV"), 1, 11, block_level(),
            {"      THE FEED-FLOW FACTORS OF THE THREE-PHASE NEWTON SYSTEM", "      DO NOT FIT THE BLOCK'S REAL WORK AREA."});
    return r;
  }
  const Control c = solve_entry(intv);
  if (UU_KDXRC1.i(uurc1::OUTER) < 0) {
    // The sparse factorisation's options of a fresh column; the storage factor is what the
    // storage message quotes.
    ZMTH_SPOPT1.r(1) = ZMTH_SPOPT1.r(2) = 1.0e-4;
    ZMTH_SPOPT1.r(3) = UU_KDXRC7.r(49);
    ZMTH_SPOPT2.i(1) = 2, ZMTH_SPOPT2.i(2) = 1, ZMTH_SPOPT2.i(3) = 2;
    for (int w = 4; w <= 7; ++w) ZMTH_SPOPT2.i(w) = 1;
    ZMTH_SPOPT2.i(9) = 1, ZMTH_SPOPT2.i(10) = 0, ZMTH_SPOPT2.i(11) = KDXR_RDREA3.i(4);
  }
  State st = locate(lay.shape(), lay.lists(), intv, realv);
  Services sv;
  sv.values = installed_values(), sv.eq = installed_equations();
  const bool own = !sv.values;
  const Shape& sh = lay.shape();
  if (own) {
    entering_vapour_flags(lay);
    Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
    // The items' net feeds (KDXR_RDREAC word 1), not the feeds' component flows beside them.
    const RVec feedtot = KDXR_RDREAC.i(rdreac::TOTAL_IN) >= 1 && sh.nitem > 0
                             ? RVec(rw + KDXR_RDREAC.i(rdreac::TOTAL_IN) - 1, sh.nitem)
                             : RVec();
    condition(st, lay.lists(), sh.nitem, sh.nstg, feedtot);
  }
  // The scales the unknowns and rows are measured in.
  DU_RDREA4.r(13) = UU_KDXRC7.r(32), DU_RDREA4.r(14) = UU_KDXRC7.r(36);
  copy_free_water_efficiencies(sh.nc, std::max<Int>(sh.nitem, 0));
  DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(6) = DMS_RGLOB.r(dmsw::RMISS);
  if (own) choose_transforms(st, lay.lists(), sh.nitem);
  const Real scale = DU_RDREA4.r(4);
  const Settings se = Settings::read(lay.shape(), lay.lists().realv);
  // A pumparound cooled or heated far from its draw temperature starts where its duty puts it.
  if (own) settle_returns(lay, st, se);
  ColumnValues own_values(lay, st, se);
  ColumnEquations own_eq(st, se);
  if (own) sv.values = &own_values, sv.test = column_phase_test, sv.print = column_print, sv.intv = intv, sv.realv = realv;
  if (!sv.eq) sv.eq = &own_eq;
  if (own) slv_profiles(intv, realv, false);
  SolveResult r = solve(lay, c, tol, sv, UU_KDXRC1.i(uurc1::INNER), KDXR_RDREA7.r(5));
  // A salt that changes state after a converged solve brings the column back into the solve, a
  // bounded number of times.
  const Int most = 2 * sh.nsolid * sh.nitem + 2;
  for (Int pass = 1; own && sh.nsolid > 0 && r.status == 0 && r.exit == 0; ++pass) {
    const Int changed = salt_states(lay, st, se);
    if (changed == 0) break;
    if (changed < 0 || pass > most) {
      message(name8("RD3SLV"), 1, 3, block_level(),
              {"      THE SALTS ON THE STAGES DID NOT SETTLE: A SALT KEPT CHANGING BETWEEN",
               "      PRECIPITATING AND DISSOLVED FROM ONE SOLVE TO THE NEXT."});
      r.status = changed < 0 ? changed : -6;
      if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = r.status;
      break;
    }
    r = solve(lay, c, tol, sv, UU_KDXRC1.i(uurc1::INNER), KDXR_RDREA7.r(5));
  }
  if (own && sh.nsolid > 0 && r.status == 0) zero_absent_solids(lay, st);
  if (own) post_solve(st, lay.lists(), sh.nitem, sh.nstg);
  if (own) sump_flow(lay.lists(), st, intv, realv);
  if (own) slv_profiles(intv, realv, true);
  column_exit(r, tol, scale);
  if (KDXR_KDXAIL.i(1) == 0) keep_solved_draws(sh, intv, lintv);
  return r;
}

}  // namespace kdx::rd3
