// UDL03K, one Newton solve: the solve CMBCLR wraps, repeated at once while the free water changes
// sign, the solver asks for it or the design specifications move into the system; a converged
// solve whose flows sit on their lower limits has dried stages.
// In:  the Driver of the call; the Newton system through the work records.
// Out: the solved (or last) column state; the Driver's convergence flag and restart code.
// Status: word 7 of UU_KDXRC1 as the solve leaves it; a failed solve is reported, unless a service
//         has named the input it missed.
// Kept: none.
#include <algorithm>
#include <cmath>

#include "src/newton2p/freewater.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::udl03k {

// A solve repeated at once (a sign change of the free water, a solver request, the switch to the
// simultaneous design specifications) is repeated at most this many times in a row.
constexpr int kResolveCap = 10;

// Step 5.5: a converged solve whose flows sit on their lower limits has dried stages.
static bool dried_up(const Driver& d) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR), lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 1; j <= d.n; ++j) {
    if (!(j == d.n && bit(KDXR_KDXRC8(kdxrc8::ZEROB))) && std::fabs(d.l(j) - lmin) <= floor) return true;
    if ((j > 1 || KDXR_RDREA6.i(rdrea6::KTOP) == 1) && std::fabs(d.v(j) - vmin) <= floor) return true;
  }
  return false;
}

void solver_failure(const Driver& d) {
  // Missing information has been named by the service that met it: no changes would mend it.
  if (d.status() == kMissingInput) return;
  message(me(), d.rbstart ? 2 : 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"      CMBAL CALCULATIONS FAILURE: RERUN WITH CHANGES SUGGESTED",
           "      IF THERE ARE ANY."});
}

// One Newton solve with its repeats (step 5). Answers false when the run must end.
bool newton_solve(Driver& d, bool initial) {
  const bool fw = bit(UU_KDXC12(uufw::FWON));
  for (int again = 0;; ++again) {
    const bool sign = cmb::free_water_unknown() < 0.0, present = UU_KDXC12.on(2);
    if (bit(KDXR_RDREA6(rdrea6::SIMULT_WAIT))) KDXR_RDREA7.r(3) = std::max(KDXR_RDREA7.r(3), d.dstol);
    d.conv = 0;
    // A solve asked again goes on counting from the iterations of the one before it.
    const Int counted = KDXR_RDREA6.i(rdrea6::EXIT) != 0 ? UU_KDXRC1.i(uurc1::INNER) : 0;
    CMBCLR(d.intv, d.realv, d.iwork, d.rwork, d.conv, d.kin1, d.kin2);
    d.ilsum += UU_KDXRC1.i(uurc1::INNER);
    UU_KDXITS.i(uuits::INNER) += UU_KDXRC1.i(uurc1::INNER) - counted;
    // 5.1 A failure of the solver ends the run with its status.
    if (d.failed()) {
      solver_failure(d);
      return false;
    }
    if (again >= kResolveCap) {
      d.restart = d.conv;
      return true;
    }
    // 5.2 The solver asks to be called again at once.
    if (KDXR_RDREA6.i(rdrea6::EXIT) == 1) continue;
    // 5.3 The second step of the simultaneous design specifications.
    if (!initial && d.conv == 0 && !bit(KDXR_RDREA8(rdrea8::SIMULT))) {
      const bool in = UU_KDXRC2.i(uurc2::IDSM) == 2 && d.nva > 0 && d.nda > 0;
      KDXR_RDREA8.i(rdrea8::SIMULT) = in ? -1 : 0;
      if (in) {
        basis_state(d);
        KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) = 0;
        KDXR_RDREA6.i(rdrea6::EXIT) = 1;
        continue;
      }
    }
    // 5.4 The restart flag; a change of sign of the top free water repeats a converged solve.
    d.restart = d.conv;
    if (fw && (cmb::free_water_unknown() < 0.0) != sign) {
      d.restart = 1;
      if (d.conv == 0) {
        KDXR_RDREA6.i(rdrea6::EXIT) = 1;
        continue;
      }
    }
    // The solve's end takes a negative free water back into the condenser liquid, or decants the
    // water a liquid without free water holds past its saturation: a column whose free-water
    // condition so changed no longer meets its equations and is solved again under the new one.
    if (fw && d.conv == 0 && UU_KDXC12.on(2) != present) {
      d.restart = 1;
      KDXR_RDREA6.i(rdrea6::EXIT) = 1;
      continue;
    }
    if (initial) return true;
    // 5.5 Dried stages.
    if (d.conv == 0) d.dried = dried_up(d) ? d.dried + 1 : 0;
    // 5.6
    if (bit(KDXR_RDREA8(rdrea8::SIMULT)) && d.nva > 0) d.specs_met = d.conv == 0;
    // 5.7 A solve that did not converge: the next starts from re-initialised profiles.
    if (d.conv != 0 && d.dried < 2) {
      reinitialise(d, d.rigorous ? Then::components : Then::energy);
      if (d.failed()) return false;
    }
    // 5.8 The solver stopped early: the solve is repeated. Its iterations go on counting against
    // MAXIL, which bounds these repeats; counted against the cap of repeats at once as well, a
    // long first solve used the cap up and its converged second, simultaneous solve was dropped
    // unjudged (-100 with no message).
    if (KDXR_RDREA6.i(rdrea6::EXIT) == 2) {
      --again;
      continue;
    }
    return true;
  }
}

}  // namespace kdx::udl03k
