// UDL03K, the outside iterations: the model-mode refit and its bounded Wegstein or Broyden update,
// the rated sections' pressure update and the acid-gas efficiencies between solves, and one
// outside iteration of rigorous mode with its pressure-loop passes.
// In:  the Driver of the call; the rating results and the acid-gas work area.
// Out: the updated model parameters, stage pressures and efficiencies; the iteration history.
// Status: word 7 of UU_KDXRC1: kNotConverged when the outside or the pressure loop runs out,
//         kPackingSizingFailed for a failed rating, not built for a thermosyphon in the pressure loop.
// Kept: the outer update's Broyden state, in the Driver for the run.
#include <algorithm>

#include "engine/du/du.h"
#include "engine/numerics/numerics.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/records/words.h"
#include "src/shared/acid_gas_rating.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/sizing/sizing.h"

namespace kdx::udl03k {

using fmt::G;
using fmt::I;
using fmt::X;

static void history_outside(const Driver& d) {
  const Int h = ZMTH_KDXRC3.i(15);
  if (h < 4) return;
  const Real e = KDXR_RDREA7.r(1);
  history(X(6) + I(UU_KDXRC1.i(uurc1::OUTER), 5) + I(d.ds_count, 5) + I(d.ilsum, 5) + X(3) +
          G(d.tol > 0.0 ? e / d.tol : e, 13, 5));
  if (h >= 5) history(" ");
}

// Step 4.4.11: x moves towards x + d by a bounded Wegstein step, or near the solution by Broyden
// steps over the entries with the largest errors.
static void outer_update(Driver& d) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER), n = UU_KDXRC1.i(uurc1::VECLEN);
  Real* x = d.rwork + (KDXR_WUDL03.i(wudl03::XO) - 1);
  Real* xold = d.rwork + (KDXR_WUDL03.i(wudl03::XOOLD) - 1);
  Real* dv = d.rwork + (KDXR_WUDL03.i(wudl03::DO) - 1);
  Real* dold = d.rwork + (KDXR_WUDL03.i(wudl03::DOOLD) - 1);
  if (d.broyden && d.oflags.size() >= n && KDXR_WUDL03.i(wudl03::OBROY) >= 1) {
    const Int count = it - d.bry_start + 1;
    Real step = d.phi;
    if (count <= 1) {
      const Int excl = bit(KDXR_KDXRC8(kdxrc8::NOCONT)) ? -1 : 0, tr = UU_KDXC17.i(kdxc17::THERMO);
      ABSERR(d.n, d.n * d.nc, d.selected, n, KDXR_RDREA7.r(1), RVec(dv, n), d.oabs, d.oflags, excl, tr);
      // The selection marks the Broyden entries with 0; the bounded step leaves the flagged ones.
      for (Int i = 1; i <= n; ++i) d.oflags(i) = d.oflags(i) == 0 ? -1 : 0;
      step = 0.0;
    }
    DU_BWOL(&count, &n, xold, x, dold, dv, &d.oflags(1), &step, &UU_KDXRC7.r(11));
    if (d.selected != 0) {
      d.near = UU_KDXRC7.r(24) > KDXR_RDREA7.r(1) ? -1 : 0;
      DU_BROYOL(&count, &d.near, &d.selected, &n, x, xold, dv, dold, d.rwork + (KDXR_WUDL03.i(wudl03::OBROY) - 1),
                &d.oflags(1), d.owork.data());
    }
    return;
  }
  Int accept = d.conv == 0 ? 1 : 0;
  ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::OUTER), &d.wg_restart, &n, x, xold, dv, dold, &KDXR_RDREA7.r(1), &accept, &d.phi,
              &UU_KDXRC7.r(11));
  if (d.conv == 0) d.wg_restart = 0;
}

// Steps 4.4.1-4.4.12 after the pass of a model-mode outside iteration: the refit and its
// difference from the outer-loop vector, the ends of the run, the Newton tolerance and step
// factor for the next iteration, the outer update. Answers false when the run ends.
static bool model_outer(Driver& d) {
  const auto& c7 = UU_KDXRC7;
  if (!refit_models(d, true)) return false;
  outer_vector(d, false, true);
  const Real e = KDXR_RDREA7.r(1);
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  history_outside(d);
  if (it <= 2) KDXR_RFRCRY.r(5) = e, KDXR_RFRCRY.r(6) = static_cast<Real>(it);
  if (d.tol > e && d.conv == 0 && d.pl_converged && (d.nva == 0 || d.specs_met)) return false;
  if (d.dried > 2) return false;
  if (it >= d.outside_limit) {
    d.status() = kNotConverged;
    return false;
  }
  // 4.4.8 The Broyden switch.
  if (!d.broyden) d.bry_start = it;
  if (d.conv != 0) d.broyden = false;
  else if (c7.r(24) > e && d.oflags.size() > 0) d.broyden = true;
  if (d.ds_stepped && (!d.specs_met || e > 0.01)) d.broyden = false;
  // 4.4.9
  if (d.nva == 0 || (d.dstol > 0.0 && e > d.dstol)) {
    KDXR_RDREA7.r(3) = std::max(KDXR_RDREA7.r(6), std::min(c7.r(3), c7.r(23) * e));
    d.phi = e > 0.5 ? 0.5 : c7.r(10);
  } else if (d.dstol > 0.0) {
    KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6);
    d.phi = ((d.ds_count == 1 || d.specs_met) && e <= 0.5) ? c7.r(10) : 0.5;
  }
  outer_update(d);
  outer_vector(d, true, false);
  return true;
}

static AcidGasColumn acid_gas_args(const Driver& d) {
  return acid_gas_column(d.iwork, d.rwork, d.intv, d.realv, d.feedflows, d.t(1), d.nc);
}

static bool acid_gas_ready(const Driver& d) {
  return d.eff.size() >= d.nc * d.n && d.x.rows() >= d.nc && d.l.size() >= d.n && d.intv && d.realv;
}

// 6.7: one update of the rated stages' carbon dioxide and hydrogen sulphide efficiencies, which
// the Murphree rows of the next solve read.
static void acid_gas_efficiencies(Driver& d) {
  if (!acid_gas_ready(d)) return;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nmati)) return;
  d.agwork.assign(size_t(2 * d.nc), 0.0);
  d.acid_change = acid_gas_update(a, d.n, d.nc, d.nmati, &d.ids(1), &d.opt(1), &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                                  &d.wl(1), &d.x(1, 1), &d.y(1, 1), d.agwork.data(), d.intv, d.realv, &d.eff(1));
}

bool acid_moving(const Driver& d) { return d.acid && d.acid_change >= d.tol; }

// End of the run: the acid-gas profiles on the history file when asked for.
void acid_gas_dump(Driver& d) {
  if (!acid_gas_ready(d) || d.lintv < 948 || !AGTEST(d.intv)) return;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nmati)) return;
  d.agwork.assign(size_t(2 * d.nc), 0.0);
  d.kval.assign(size_t(d.nc * d.n), 0.0);
  acid_gas_profile_dump(a, d.n, d.nc, d.nmati, &d.ids(1), &d.opt(1), d.kin2, &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                        &d.wl(1), &d.x(1, 1), &d.y(1, 1), d.kval.data(), d.agwork.data(), d.acid, &d.eff(1));
}

// Step 6: rated sections move the pressures the next solve works at, and the acid-gas
// efficiencies the next solve applies; the loop has converged when the change dP (bar, over the
// stages) is below TOL and the column was solved at the pressures its sections give, and the
// efficiencies changed less than TOL. Answers false when the run ends. The thermosyphon
// reboiler's update between passes is not built here.
static bool pressure_update(Driver& d) {
  const Int thermosyphon = UU_KDXC17.i(kdxc17::THERMO);
  if (thermosyphon >= 1 && thermosyphon <= 4) {
    d.status() = not_built("UDL03K", "THERMOSYPHON REBOILER IN THE PRESSURE LOOP OF THE NEWTON DRIVER");
    return false;
  }
  d.pl_converged = true;
  if (d.pressure_loop) {
    const Int fwater = UU_KDXC12.on(uufw::FWON) ? 1 : 0;
    SectionCall between{IVec(d.intv, d.lintv), RVec(d.realv, d.lrealv), reinterpret_cast<Word*>(d.iwork),
                        reinterpret_cast<Word*>(d.rwork), fwater, false};
    between.ld = d.wl.size() ? &d.wl(1) : nullptr;
    const PressureMove m = rate_and_move(between);
    if (m.status < 0) {
      if (d.status() == 0) d.status() = kPackingSizingFailed;
      return false;
    }
    d.dp = m.dp;
    d.pl_converged = m.dp < d.tol && m.settled;
  }
  const Int counter = d.pl_count + 1;
  if (d.acid) {
    acid_gas_efficiencies(d);
    if (acid_moving(d)) d.pl_converged = false;
    if (d.rigorous) history(X(6) + "ITPL =" + I(counter, 4) + " EFFERR =" + fmt::ES(d.acid_change, 13, 6));
  }
  if (d.pressure_loop && d.rigorous && counter <= 2)
    KDXR_RFRCRY.r(5) = d.dp, KDXR_RFRCRY.r(6) = static_cast<Real>(counter);
  return true;
}

// One outside iteration of rigorous mode: its pressure-loop passes, each a design-specification
// loop of solves. Answers false when the run ends.
bool outside_iteration(Driver& d) {
  ++UU_KDXRC1.i(uurc1::OUTER);
  KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
  d.s_open = 1;
  d.ilsum = 0;
  d.ds_stepped = false;
  for (d.pl_count = 0; d.pl_count < d.pressure_limit;) {
    for (d.ds_count = 1;; ++d.ds_count) {
      KDXR_RDR3X5.i(1) = d.ds_count;
      d.stepped = false;
      if (!newton_solve(d, false)) return false;
      if (!after_solve(d)) return false;
      if ((d.pressure_loop || d.acid) && !pressure_update(d)) return false;
      if (d.rigorous) {
        if (d.nva == 0 || bit(KDXR_RDREA8(rdrea8::SIMULT)))
          KDXR_RFRCRY.r(5) = KDXR_RDREA7.r(4), KDXR_RFRCRY.r(6) = 1.0;
        else if (d.ds_count == 1)
          KDXR_RFRCRY.r(5) = d.m, KDXR_RFRCRY.r(6) = 1.0;
      }
      // 4.2.3 Rigorous mode ends with the pressure loop converged and the specifications met.
      if (d.rigorous && d.pl_converged && (d.nva == 0 || d.specs_met)) return false;
      if (d.dried > 2) return false;
      // A solve after which no step was taken would only be repeated: the pass ends too.
      if (bit(KDXR_RDREA8(rdrea8::SIMULT)) || d.nva == 0 || d.ds_count >= d.ds_cap || (d.s_open <= 0 && !d.confirm) ||
          (d.ds_count == 1 && d.conv != 0) || !d.stepped)
        break;
    }
    ++d.pl_count;
    if (d.pl_converged) break;
  }
  if (d.rigorous) {
    d.status() = kNotConverged;
    return false;
  }
  return model_outer(d);
}

}  // namespace kdx::udl03k
