// RD3SLV: the Newton solve of the three-phase system.
// Inputs: the layout; the iteration limit and the tolerance on the error measure
// E = sqrt(sum f^2 / NEQN); the installed column values and equations, else the column state the
// records locate, which is first brought to agree with its phases (floors, shares, component
// flows, the flow scale) and after the solve has its floors taken back.
// Outputs: the column state at the last point (unpacked), the iterations and E, the error
// measure at each Jacobian; DU_RDREA4 words 3, 5, 6, 10, 13, 14.
// Status: 0 only when E met the tolerance; otherwise the service's status or the solver's ending
// (negative), with a message naming it. Kept state: none (the solver keeps its own).
#include <cmath>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/numerics.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "engine/du/records.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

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

void fail(const std::string& why, Real e) {
  message(name8("RD3SLV"), 2, 1, block_level(),
          {"      THREE-PHASE NEWTON SOLVE FAILED:", "      " + why, "      ERROR MEASURE =" + fmt::G(e, 13, 5)});
}

}  // namespace

namespace {

// The closing phase test of a Newton-mode solve over the column: the phases of the solved state,
// unpacked again so the column follows them; status 8 when they changed.
using PhaseTest = Int (*)(Int* intv, Real* realv);
Int column_phase_test(Int* intv, Real* realv) {
  Pha a = pha_args(intv, realv);
  RD3PHA(a);
  return a.status;
}

SolveResult solve(const Layout& lay, Int maxit, Real tol, Values* values, Equations* eq, Int* intv = nullptr,
                  Real* realv = nullptr, PhaseTest test = nullptr) {
  SolveResult out;
  // Set-up: dimensions, pattern, row blocks, unknowns.
  Int nvar = 0, neqn = 0, nnz = 0;
  if ((out.status = RD3DIM(lay, nvar, neqn, nnz, IVec(), IVec())) != 0) return out;
  if (nvar != neqn || nvar < 1) {
    out.status = -6;
    fail("THE SYSTEM IS NOT SQUARE: NVAR =" + fmt::I(nvar, 6) + "  NEQN =" + fmt::I(neqn, 6), 0.0);
    return out;
  }
  if (!values) return out.status = not_built("RD3SLV", "the three-phase column state behind the unknowns"), out;
  if (!eq) return out.status = not_built("RD3SLV", "the residuals of the three-phase Newton system"), out;
  const size_t nv = size_t(nvar), ne = size_t(neqn), nz = size_t(nnz);
  std::vector<Int> rows(nz), cols(nz), order(ne);
  std::vector<Real> x(nv), hi(nv), lo(nv), step(nv), f(ne), jac(nz), x0(nv), w(2 * nv);
  const auto iv = [](std::vector<Int>& v) { return IVec(v.data(), Int(v.size())); };
  const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
  RD3SPR(lay, iv(rows), iv(cols), nnz, neqn, out.status);
  if (out.status != 0) return out;
  RD3ORD(lay, iv(order));
  RD3VTX(lay, *values, rv(x), rv(hi), rv(lo), rv(step), nvar, out.status);
  if (out.status != 0) return out;
  x0 = x;

  // The loop: the solver asks, the services answer.
  Int zero = 0, one = 1, two = 2, five = 5, i41 = 0, reuse = 0, sparse = 1, mode = 5;
  Int ph[8] = {};
  Real rph[3] = {}, zr = 0.0, big = 1.0e10, radius = 0.1, e = 0.0;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), unit = DMS_GLOBAL.i(dmsw::HISTORY);
  Int r = 1, s = 0;
  for (;;) {
    ZMTH_NSOLVE(&nvar, &nnz, &zero, &zero, &zero, x.data(), hi.data(), lo.data(), step.data(), x0.data(), f.data(),
                rows.data(), cols.data(), jac.data(), order.data(), &ph[0], &ph[1], &ph[2], &ph[3], &ph[4], &rph[0],
                &rph[1], &rph[2], w.data(), w.data() + nvar, w.data() + nvar, w.data(), w.data(), &tol, &big, &tol,
                &radius, &e, &zr, &DMS_RGLOB.r(dmsw::RMISS), &zero, &maxit, &five, &five, &out.iterations, &i41, &mode,
                &zero, &reuse, &zero, &zero, &one, &sparse, &zero, &zero, &two, &imiss, &unit, &imiss, &r);
    if (r <= 0) break;
    RD3XTV(lay, *values, rv(x), nvar, s);
    if (s != 0) break;
    if (r >= 6) {
      out.norms.push_back(e);
      s = eq->jacobian(lay, rv(x), rv(jac));
    } else {
      s = eq->residuals(lay, rv(x), rv(f));
    }
    if (s != 0) break;
  }
  out.error = e;
  // In Newton mode the solved state is tested for its phases; a changed pattern asks the caller
  // for a repeat on the new phases.
  if (s == 0 && r <= 0 && r >= -1 && e <= tol && test && KDXR_RDREA8.on(2) && PXDN_RDR3X4.on(3)) {
    if (test(intv, realv) == 8) {
      RD3XTV(lay, *values, rv(x), nvar, s);
      if (s == 0) {
        out.exit = 1;
        return out;
      }
    }
  }
  if (s != 0) {
    out.status = s;
    fail("A SERVICE OF THE SYSTEM RETURNED STATUS" + fmt::I(s, 6), e);
  } else if (r >= -1 && e <= tol) {
    out.status = 0;
  } else {
    out.status = r < 0 ? r : -1;
    fail(r < 0 ? ending(r) : "TOLERANCE NOT MET", e);
  }
  return out;
}

}  // namespace

// Set-up words of a call: a phase pattern the last call's phase test changed rebuilds the
// structure; a fresh solve counts its iterations from 0, a repeat goes on; the exit state and
// the phase-change flag start clear; the phase test runs unless the solve restores its start.
void solve_entry(const Int* intv) {
  if (PXDN_RDR3X4.on(2)) KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = KDXR_RDREA3.i(6) = 0;
  if (KDXR_RDREA6.i(6) == 0) UU_KDXRC1.i(uurc1::INNER) = 0;
  KDXR_RDREA6.i(6) = 0;
  PXDN_RDR3X4.i(2) = 0;
  const Int ol = UU_KDXRC1.i(uurc1::OUTER);
  // The active manipulated variables: flags equal to 1 in the list INTV word 2217 locates.
  Int active = 0;
  const Int pos = intv ? intv[2217 - 1] : 0;
  for (Int i = 1; pos >= 1 && i <= KDXR_KDXC32.i(6); ++i) active += intv[pos + i - 2] == 1 ? 1 : 0;
  const bool restore = !KDXR_RDREA8.on(2) && !KDXR_RDREA8.on(3) && ol >= 2 && active >= 1 && KDXR_RDR3X5.i(1) >= 2 &&
                       UU_KDXRC7.r(4) >= KDXR_RDREA7.r(1);
  PXDN_RDR3X4.i(3) = restore ? 0 : -1;
}

// Consecutive solves that ended on a numerically singular Jacobian (KDXR_RDREA6 word 12): the
// fourth in a row fails the block with -6, as no refit between them has moved the column off
// the singular point; any other ending starts the count again.
void singular_exits(Int ending) {
  Int& count = KDXR_RDREA6.i(12);
  if (ending != -5) {
    count = 0;
    return;
  }
  if (++count < 4) return;
  if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = -6;
  message(name8("RD3SLV"), 1, 2, block_level(),
          {"      JACOBIAN IS NUMERICALLY SINGULAR. CHECK COLUMN/PUMPAROUND",
           "      SPECIFICATIONS. USE ALTERNATE SPECIFICATIONS IF NECESSARY."});
}

SolveResult RD3SLV(const Layout& lay, Int maxit, Real tol) {
  return solve(lay, maxit, tol, installed_values(), installed_equations());
}

SolveResult RD3SLV(const Layout& lay, Int maxit, Real tol, Int* intv, Real* realv) {
  solve_entry(intv);
  State st = locate(lay.shape(), lay.lists(), intv, realv);
  Values* v = installed_values();
  Equations* e = installed_equations();
  const Shape& sh = lay.shape();
  if (!v) {
    Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
    const RVec feedtot = KDXR_RDWORK.i(3) >= 1 && sh.nitem > 0 ? RVec(rw + KDXR_RDWORK.i(3) - 1, sh.nitem) : RVec();
    condition(st, lay.lists(), sh.nitem, sh.nstg, feedtot);
  }
  // The scales the unknowns and rows are measured in.
  DU_RDREA4.r(13) = UU_KDXRC7.r(32), DU_RDREA4.r(14) = UU_KDXRC7.r(36);
  DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(6) = DMS_RGLOB.r(dmsw::RMISS);
  const Settings se = Settings::read(lay.shape(), lay.lists().realv);
  // A pumparound cooled or heated far from its draw temperature starts where its duty puts it.
  if (!v) settle_returns(lay, st, se);
  ColumnValues own_values(lay, st, se);
  ColumnEquations own_eq(st, se);
  const SolveResult r =
      solve(lay, maxit, tol, v ? v : &own_values, e ? e : &own_eq, intv, realv, v ? nullptr : column_phase_test);
  if (!v) post_solve(st, lay.lists(), sh.nitem, sh.nstg);
  singular_exits(r.status);
  return r;
}

}  // namespace kdx::rd3
