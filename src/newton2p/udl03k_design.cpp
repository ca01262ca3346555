// UDL03K, the start of the iterations and the design-specification loop: the outer-loop vector of
// model mode, the specifications' values at the current column, the middle loop's steps on the
// manipulated variables, and what follows a solve (met, another step, a confirming solve).
// In:  the Driver of the call, its design specifications (Driver::Design) and the manipulated
//      variables' values and bounds.
// Out: the manipulated variables in the column's specification records; the side draws of the
//      solved column; the specifications' function and calculated values.
// Status: word 7 of UU_KDXRC1: kDesignSpecOptimum or kDesignSpecTolerance for specifications the
//         nested middle loop leaves unmet, not built without the loop's arrays.
// Kept: the middle loop's first-call flag and cycle count, in the Driver for the run.
#include <string>
#include <vector>

#include "engine/numerics/records.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/records/words.h"
#include "src/setup/vary_services.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/vectors.h"

namespace kdx::udl03k {

using fmt::G;
using fmt::I;
using fmt::X;

// The model parameters to or from the outer-loop vector x (pack, unpack), or their difference
// from it into d with the outside-loop error (word 1 of KDXR_RDREA7).
bool outer_vector(Driver& d, bool unpack, bool diff) {
  return effapl_stored(d.n, d.nc, d.rwork, d.iwork, unpack, diff);
}

void start_of_iterations(Driver& d) {
  if (d.rigorous) {
    KDXR_RDREA8.i(rdrea8::RIGOROUS) = -1;
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    if (KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2) KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = 0, UU_RDREA2.i(2) = UU_RDREA2.i(11);
  } else if (!refit_models(d)) {
    return;
  }
  reference_scales(d);
  if (!d.rigorous && !outer_vector(d, false, false)) {
    d.status() = not_built("UDL03K", "OUTER-LOOP VECTOR ARRAYS OF THE NEWTON DRIVER");
    return;
  }
  history_header(d);
}

// The solids of the column's stages as the design specifications read them: the solid flows
// (NSOLID by stage), the group totals (NSUB1 by stage, the last all solids), and each stage's
// one plus its liquid draw's share of the stage (the bottom's draw is all of it). Empty when the
// column has no solids or their arrays are not placed.
struct SpecSolids {
  Int nsolid = 0, nsub1 = 0;
  const Real *sflow = nullptr, *ssflow = nullptr;
  std::vector<Real> drwfac;
};
static SpecSolids spec_solids(const Driver& d) {
  SpecSolids o;
  const Int ns = KDXR_RDNSLD.i(words::NSOLID), nsub1 = KDXR_RDNSLD.i(words::NGROUPD), n = d.n;
  const Int at = KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), pos = KDXR_RDINDX.i(42);
  if (ns <= 0 || nsub1 < 1 || at < 1 || pos < 1 || pos + nsub1 * n - 1 > d.lrealv) return o;
  o.nsolid = ns, o.nsub1 = nsub1, o.sflow = d.rwork + (at - 1), o.ssflow = d.realv + (pos - 1);
  o.drwfac.assign(size_t(n), 1.0);
  for (Int j = 1; j <= n; ++j) o.drwfac[size_t(j - 1)] = 1.0 + (d.l(j) > 0.0 ? d.wl(j) / d.l(j) : 0.0);
  return o;
}

// Function values of the design specifications at the current column, their calculated values
// (what the results and the report show) and the design-specification error m.
void evaluate_specs(Driver& d) {
  auto& s = d.ds;
  if (!s.bound() || d.wl.size() == 0 || d.wv.size() == 0 || d.q.size() == 0 || d.p.size() == 0) return;
  const SpecSolids so = spec_solids(d);
  // The component list runs on past the column components into the solids.
  const Int list = KDXR_RDINDX.i(rdindx::COMPS);
  if (so.nsolid == 0 || list < 1 || list + d.nc + so.nsolid - 1 > d.lintv) {
    insideout::evaluate_design_specs(d, d.m);
    return;
  }
  const Int zero = 0;
  DSFUNC(s.ns, d.nc, zero, d.n, d.intv + (list - 1), s.feedf, s.zfeed, &d.l(1), &d.v(1), &d.x(1, 1), &d.y(1, 1),
         &d.wl(1), &d.wv(1), &d.t(1), &d.p(1), &d.opt(1), s.type, s.value, s.scale, s.weight, s.phase, s.basis,
         s.stage, s.comp, s.prod, s.bref, s.prop, s.fval, d.m, &d.q(1), s.calc, s.bphs, so.nsolid, so.nsub1,
         so.ssflow, nullptr, so.sflow, so.drwfac.data(), nullptr, nullptr, nullptr, nullptr, s.sactive);
}

// The design specifications left short of their tolerance: kDesignSpecOptimum when the nested
// middle loop settled on an optimum it could not leave, kDesignSpecTolerance otherwise.
void unmet_report(Driver& d) {
  if (d.failed() || d.rbstart || !(d.m > d.ds.tol)) return;
  // Solved with the column (DSMETH=SIMULT), the middle loop never ran and its free-variable count
  // is not this run's: only a nested loop can have settled on an optimum.
  if (!KDXR_RDREA8.on(rdrea8::SIMULT) && KDXR_KDXRC9.i(18) < d.nva) {
    d.status() = kDesignSpecOptimum;
    message(me(), 3, 8, UU_KDXRC1.i(uurc1::LEVEL),
            {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
             "      (MIDDLE LOOP) FAILED TO CONVERGE. REACHED AN OPTIMUM VALUE."});
  } else {
    d.status() = kDesignSpecTolerance;
    message(me(), 3, 8, UU_KDXRC1.i(uurc1::LEVEL),
            {"      Outside loop tolerance was satisfied but DESIGN SPEC iteration",
             "      (Middle loop) did not converge to requested tolerance.",
             "      Try to specify EXTRA-ML=1 in Convergence | Advanced."});
  }
}

// The manipulated-variable values into the column's specification records (mode 2), or the
// column's values read back into them (mode 3).
void vary_values(Driver& d, Int mode) {
  Udl03dArgs a;
  a.nstg = d.n, a.ncc = d.nc, a.nfeed = d.nmati, a.nvary = d.nv;
  a.lintv = d.lintv, a.lrealv = d.lrealv;
  a.intv = IVec(d.intv, d.lintv), a.realv = RVec(d.realv, d.lrealv);
  a.area1 = reinterpret_cast<Word*>(d.iwork), a.area2 = reinterpret_cast<Word*>(d.rwork);
  a.comps = &d.ids(1);
  a.varyvalue = &d.value(1);
  auto iw = [&](Int pos) -> Int* { return pos >= 1 ? d.iwork + (pos - 1) : nullptr; };
  auto list = [&](Int w) -> Int* {
    const Int at = d.intv[w - 1];
    return at >= 1 && at <= d.lintv ? d.intv + (at - 1) : nullptr;
  };
  a.location = iw(KDXR_RDWORK.i(rdwork::VARY_LOC)), a.effcomps = iw(KDXR_RDWORK.i(rdwork::VARY_COMPS));
  a.first = list(2213), a.last = list(2214);
  // The efficiency table the rows read, which an efficiency variable moves.
  if (d.eff.size() >= d.nc * d.n) a.efficiency = &d.eff(1);
  cspval_column(a, mode);
}

// Step 4 of the end: with the design specifications solved inside the system, the manipulated
// variables take back the values the solve left in their specification records.
void read_back_vary(Driver& d) { vary_values(d, 3); }

// The middle loop's arrays in the real work area.
static Real* wr(const Driver& d, int word) { return d.rwork + (KDXR_WUDL03.i(word) - 1); }

// The middle loop keeps its Jacobian by finite differences (not secant updates after each step).
static bool finite_differences() { return !KDXR_KDXRC9.on(14); }

static bool middle_loop_bound(const Driver& d) {
  const auto& s = d.ds;
  if (!s.bound() || !s.vactive || !s.vrtype || !s.dxmax || !s.dfp || d.value.size() < d.nv ||
      d.lower.size() < d.nv || d.upper.size() < d.nv)
    return false;
  for (int w : {26, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
    if (KDXR_WUDL03.i(w) < 1) return false;
  return true;
}

static void history_design(const Driver& d) {
  if (ZMTH_KDXRC3.i(15) < 5) return;
  const std::string line = X(4) + (d.rigorous ? "** DESIGN SPEC LOOP **" : "** MIDDLE LOOP **") + I(d.ds_count, 5) +
                           G(d.m, 13, 5);
  if (d.rigorous) {
    history("");
    history(line);
    history("");
  } else {
    history(line);
  }
}

// One step of the middle loop: the active entries packed, the update of the manipulated variables,
// their new values scattered back and written into the column's specification records.
static bool design_step(Driver& d, bool failed) {
  auto& s = d.ds;
  const Real miss = missing();
  Int nv = d.nv, ns = s.ns;
  auto words = [](const Real* a) { return reinterpret_cast<Word*>(const_cast<Real*>(a)); };
  auto vary = [&](const Real* full, int word, Int mode) {
    VPACK(nv, nullptr, words(full), words(wr(d, word)), s.vactive, mode);
  };
  auto spec = [&](const Real* full, int word) { VPACK(ns, nullptr, words(full), words(wr(d, word)), s.sactive, 1); };
  if (s.first)
    for (Int i = 0; i < nv; ++i) {
      wr(d, 34)[i] = miss;  // no perturbation given: the middle loop sizes its own
      wr(d, 33)[i] = wr(d, 35)[i] = 0.0;
    }
  vary(&d.value(1), 96, 1);
  vary(&d.lower(1), 97, 1);
  vary(&d.upper(1), 98, 1);
  vary(wr(d, 34), 99, 1);
  vary(s.dxmax, 102, 1);
  vary(wr(d, 33), 103, 1);
  vary(wr(d, 35), 104, 1);
  spec(s.fval, 100);
  spec(s.dfp, 101);
  Word init{};
  set_flag(init, s.first);
  const Int fail = failed ? 1 : 0;
  Int nxin = UU_KDXRC1.i(uurc1::NUNK);
  // Rigorous mode has one cycle, and in finite-difference mode its Jacobian is the first base
  // point's. A step taken back (the targets' error rose, or the solve failed) shows that Jacobian
  // has misjudged the column: on a purity near the minimum reflux each later step leaps past the
  // answer and is halved back, to the iteration cap. The point the retreat reached begins a new
  // cycle, which evaluates afresh the columns of the variables that moved. (The loop's words: 8
  // the base point's error, 1e10 after a retreat; 11 the variable being perturbed.)
  const auto& r9 = KDXR_KDXRC9;
  if (d.ds_count == 1) d.ml_base = 0, d.ml_restart_m = 0.0;
  if (d.rigorous && !failed && d.ds_count - d.ml_base > 1 && r9.i(11) == 0 && finite_differences() && r9.r(8) >= 1e10)
    d.ml_base = d.ds_count - 1;
  const Int mliter = d.ds_count - d.ml_base;
  DESIGN(fail, init, mliter, d.s_open, s.cycle, KDXR_RDREA7.r(1), d.m, nxin, d.nva, d.nda, wr(d, 96), wr(d, 97),
         wr(d, 98), wr(d, 99), wr(d, 100), wr(d, 101), wr(d, 26), words(wr(d, 31)), wr(d, 32), wr(d, 103), wr(d, 102),
         wr(d, 104), wr(d, 36), wr(d, 37), wr(d, 38), wr(d, 39), wr(d, 40), wr(d, 44), wr(d, 42), wr(d, 41), wr(d, 43),
         s.tol);
  s.first = false;
  vary(&d.value(1), 96, 0);
  vary(wr(d, 34), 99, 0);
  vary(wr(d, 33), 103, 0);
  vary(wr(d, 35), 104, 0);
  vary_values(d, 2);
  if (d.failed()) return false;
  d.confirm = d.s_open == 0;
  d.specs_met = false;
  return true;
}

// The side draws of the column just solved, from its draw factors.
void side_draws(Driver& d) {
  for (Int j = 1; j <= d.n; ++j) {
    if (d.wl.size() && d.rl.size()) d.wl(j) = (d.rl(j) - 1.0) * d.l(j);
    if (d.wv.size() && d.rv.size()) d.wv(j) = (d.rv(j) - 1.0) * d.v(j);
  }
}

// The solve after a "done" step: the specifications hold when their error at the column just
// solved is within the end tolerance. Model mode otherwise goes on to the next outside
// iteration, whose middle-loop cycle starts from here. Rigorous mode has no further outside
// iteration: while the solves allow and no bound holds the answer, a new cycle starts here
// (answer true), whose fresh Jacobian takes the last steps a stale one only creeps along;
// otherwise it leaves the verdict to the end check.
static bool confirm_done_step(Driver& d) {
  d.confirm = false;
  side_draws(d);
  evaluate_specs(d);
  history_design(d);
  const bool met = !(d.m > d.ds.tol);
  // A cycle that barely lowered the error of the last one has reached what the column lets the
  // targets show: more cycles would only repeat it.
  const bool gained = d.ml_restart_m == 0.0 || d.m < 0.9 * d.ml_restart_m;
  const bool can = d.rigorous && !met && d.ds_count < d.ds_cap && KDXR_KDXRC9.i(18) >= d.nva && finite_differences();
  if (can && gained) {
    d.ml_restart_m = d.m;
    d.s_open = 1;
    d.ml_base = d.ds_count - 1;
    return true;
  }
  d.specs_met = d.rigorous || met;
  return false;
}

// Step 4.3 after one solve: a converged solve with nothing left to do meets the specifications;
// otherwise the specifications are evaluated and the middle loop takes its step. Answers false
// when the run must end.
bool after_solve(Driver& d) {
  if (d.nva == 0 || bit(KDXR_RDREA8(rdrea8::SIMULT))) return true;
  const bool converged = d.conv == 0;
  const bool again = converged && d.s_open <= 0 && d.confirm;
  if (again && !confirm_done_step(d)) return true;
  d.confirm = false;
  if (converged && d.s_open <= 0) {
    d.specs_met = true;
    if (ZMTH_KDXRC3.i(15) >= 5 || ZMTH_KDXRC3.i(23) >= 6) {
      evaluate_specs(d);
      history_design(d);
    }
    return true;
  }
  if (d.rigorous) {
    // A failed solve before the middle loop has a base point leaves it nothing to step back to:
    // its retreat would move the manipulated variables to zero (a varied feed to no flow).
    if (!converged && (d.ds_count >= d.ds_cap || d.ds.first)) return true;
  } else {
    // Model mode steps once the outside loop is close enough (DSTOL), or at once on a cold start.
    if (!converged && !(d.ds_count > 1 && d.ds_count < d.ds_cap)) return true;
    const bool take = d.dstol == 0.0 || (UU_KDXRC1.i(uurc1::OUTER) == 1 ? !bit(KDXR_KDXRC8(kdxrc8::NEWCOL))
                                                                         : KDXR_RDREA7.r(1) <= d.dstol);
    if (!take) return true;
  }
  if (!middle_loop_bound(d)) {
    d.status() = not_built("UDL03K", "DESIGN-SPECIFICATION ARRAYS OF THE NEWTON DRIVER");
    return false;
  }
  if (d.ds_count == 1 || KDXR_KDXRC9.i(11) == 0) ++d.ds.cycle;
  if (converged && !again) {
    side_draws(d);
    evaluate_specs(d);
  }
  if (!again) history_design(d);
  // Rigorous mode: a solve after a step that ends at once (its residual already below the
  // tolerance) has left the column where it was, so the step showed nothing and the next ones
  // would repeat it. Once in the run, the loop's solves are made a hundred times tighter.
  if (d.rigorous && converged && !d.ml_tightened && d.ds_count > 1 && KDXR_KDXRC9.i(11) == 0 &&
      UU_KDXRC1.i(uurc1::INNER) == 0 && d.m > d.ds.tol && finite_differences()) {
    KDXR_RDREA7.r(3) *= 0.01;
    d.ml_tightened = true;
  }
  if (!converged || d.s_open > 0) {
    d.stepped = d.ds_stepped = true;
    return design_step(d, !converged);
  }
  return true;
}

}  // namespace kdx::udl03k
