// UDL03K's equation-oriented pass (UDL03N): the engine solves the flowsheet itself and has the
// block answer its requests (UU_STEXTR); the pass prepares the column state the Newton system
// reads and writes, and runs no iteration.
// In:  the Driver of the call; the request words of UU_STEXTR.
// Out: the column state and reference scales the engine's unknowns are packed from; after the
//      engine's solve, the results that depend on them.
// Status: word 7 of UU_KDXRC1, cleared for the pass; a balance or a service that fails sets it.
// Kept: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/dms/given.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/profiles/profiles.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/stage_streams.h"
#include "src/shared/work_areas.h"

namespace kdx::udl03k {

// The engine solves the flowsheet itself and has the block answer its requests (UU_STEXTR): the
// pass prepares the column state the Newton system reads and writes, and runs no iteration.

// Step 2: the Newton system in its rigorous form, as the solve leaves it; the design
// specifications are rows of the system when the column has both them and their variables.
static void eo_settings(Driver& d) {
  KDXR_KDXC14.r(kdxc14::FACTOR) = 0.8;
  KDXR_RDREA5.i(1) = 1;
  UU_RDXTRU.i(1) = 0;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  d.status() = 0;
  KDXR_RDREA6.i(rdrea6::XFORM) = 0;
  if (KDXR_RDREA9.i(7) != 0) KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  KDXR_RDREA6.i(rdrea6::START) = 0;
  KDXR_RDREA8.set(rdrea8::SIMULT, d.nva > 0 && d.nda > 0);
  KDXR_RDREA8.i(rdrea8::FEED_VARY) = 0;
  KDXR_RDREA8.set(rdrea8::RIGOROUS, true);
  KDXR_RDREA1.set(words::LNEWTN, true);
}

// Step 4.1: a distillate vapour fraction the condenser handling specifies is taken again from the
// input, in the basis it was given in.
static void eo_distillate_fraction(const Driver& d) {
  const Int code = KDXR_RDREA9.i(7);
  if (code != -1 && code != 2) return;
  switch (KDXR_RDIBAS.i(9)) {
    case 0: KDXR_KDXRC4.r(kdxrc4::RDV) = d.realv[210 - 1]; break;
    case 1: KDXR_RDRBAS.r(9) = d.realv[211 - 1]; break;
    case 2: KDXR_RDRBAS.r(10) = d.realv[212 - 1]; break;
    default: break;
  }
}

// Step 4.3: stages on a utility take the exchanger duty at their temperature; the end stages'
// duties are the condenser's and the reboiler's.
static bool eo_utility_duties(Driver& d) {
  if (d.q.size() == 0 || d.t.size() == 0) return true;
  if (colstate::utility_duties("UDL03N", d.n, d.t, d.q, IVec(d.intv, d.lintv), RVec(d.realv, d.lrealv), d.iwork,
                               d.rwork) != 0)
    return false;
  if (KDXR_RDCOOL.i(1) < 1) return true;
  if (d.iwork[KDXR_RDCOOL.i(1) - 1] != 0) KDXR_KDXRC4.r(kdxrc4::Q1) = d.q(1);
  if (d.iwork[KDXR_RDCOOL.i(1) - 1 + d.n - 1] != 0) KDXR_KDXRC4.r(kdxrc4::QN) = d.q(d.n);
  return true;
}

// Step 4.6: the reference scales of the unknowns, each only while the engine or an earlier call
// has not given it.
static void eo_reference_scales(const Driver& d) {
  const Real miss = missing();
  auto unless_given = [&](int w, auto value) {
    if (dms::marker_or_above(DU_RDREA4.r(w), miss)) DU_RDREA4.r(w) = value();
  };
  auto largest = [&](Int at, Int len) {
    Real m = 0.0;
    for (Int k = 0; at >= 1 && k < len; ++k) m = std::max(m, std::fabs(d.rwork[at - 1 + k]));
    return m;
  };
  unless_given(2, [&] {
    if (UU_RDREA2.i(17) == 0) return 1.0;
    return chemistry_scale(d);
  });
  unless_given(4, [&] { return std::max(1.0e5, largest(KDXR_WUDL03.i(wudl03::HLA), d.n)); });
  unless_given(3, [&] {
    Real f = 0.0;
    for (Int j = 1; j <= d.n; ++j) f = std::max({f, d.l(j), d.v(j)});
    return std::max(f, largest(KDXR_RDREAC.i(rdreac::TOTAL_IN), d.n));
  });
  unless_given(5, [] { return 0.001; });
  unless_given(15, [&] { return d.p.size() ? std::max(d.p(1), d.p(d.n)) : 0.0; });
  unless_given(10, [] { return std::min(1.0e-5 * KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::VFLOOR)); });
  if (KDXR_RDREA8.on(rdrea8::FRACTIONS))
    unless_given(18, [&] {
      Real m = 0.0;
      for (Int j = 1; j <= d.n && d.p.size(); ++j) m = std::max(m, d.t(j) * PPUTL_PPGLOB.r(3) / d.p(j));
      return m;
    });
  unless_given(19, [] { return 1000.0; });
  unless_given(20, [] { return 0.01; });
  unless_given(21, [] { return 0.01; });
  unless_given(22, [] { return 0.1; });
}

// Whether some stage carries a reaction set.
static bool reacting(const Driver& d) {
  const Int at = KDXR_RDREAC.i(rdreac::STAGE_SET);
  if (at < 1 || d.iwork == nullptr) return false;
  for (Int j = 1; j <= d.n; ++j)
    if (d.iwork[at - 1 + j - 1] > 0) return true;
  return false;
}

// Step 4: the column state the engine's unknowns are packed from. The overall mass balance and
// the simple energy balance know no reaction, and free water only where it is decanted: on a
// reacting column, or one whose stages hold much water, they would move the flows off the
// column's own balances (a kinetic column's by a few per cent), so its flows stay as they are.
static void eo_variables_out(Driver& d) {
  eo_distillate_fraction(d);
  DMS_PPITER();
  if (!refit_models(d)) return;
  if (!eo_utility_duties(d)) return;
  const bool keep = reacting(d) || UU_KDXC12.on(uufw::FWON);
  if (KDXR_RDNSLD.i(words::NSOLID) == 0) mass_balance(d, keep);
  if (d.failed() || (!keep && !energy_balance(d))) return;
  eo_reference_scales(d);
}

// Step 7.5: manipulated variables the engine moved on or past their bounds. The message buffer
// holds ten lines: the table shows the first six variables.
static void eo_bounds(Driver& d) {
  bool table = true;
  if (!outside_bounds(d, table)) return;
  set_unless(d, kManipulatedOutOfBounds);
  std::vector<std::string> lines{"      FINAL VALUE OF ONE OR MORE MANIPULATED VARIABLE LIES OUTSIDE",
                                 "      USER-SPECIFIED BOUNDS.  BOUNDS FOR MANIPULATED VARIABLES ARE",
                                 "      NOT USED FOR DSMETH=SIMULT."};
  const Real miss = missing();
  if (ZMTH_KDXRC3.i(15) < 4) {
    lines.push_back("      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND");
    for (Int i = 1; i <= d.nv && lines.size() < 10; ++i)
      lines.push_back(vary_row(i, d.value(i), d.lower.size() >= i ? d.lower(i) : miss,
                               d.upper.size() >= i ? d.upper(i) : miss));
  }
  message(name8("UDL03N"), 3, 1, UU_KDXRC1.i(uurc1::LEVEL), lines);
  if (ZMTH_KDXRC3.i(15) >= 4) history_vary(d, table);
}

// Steps 5 and 7.6: how the specifications enter the open system, and the efficiency input
// arranged for its rows. The two-phase pass has no second or third phase group and no node
// network of its own: those arguments stay empty. The section values are not handed over: their
// data-store array is the integer count the stage rows read (CMBDIM, the equation lists), and a
// real written into it would corrupt the count.
static void eo_bases(Driver& d, Int mode) {
  Word ncc{};
  ncc.i = d.nc;
  eo_bases_call(eo_bases_args(d.n, d.intv, d.realv, d.iwork, d.rwork, &ncc, reinterpret_cast<Word*>(&d.ids(1)), mode,
                              false),
                d.intv);
}

// Step 7: the engine handed the unknowns in; what depends on them follows.
static void eo_results(Driver& d) {
  side_draws(d);
  // The manipulated variables take the values of the column the engine solved first: a feed's
  // flow the column varies is a stream of the flowsheet here, and writing the stored value back
  // would move the feed off the solution.
  if (d.nv > 0) vary_values(d, 3);
  if (d.nv > 0 || d.ds.ns > 0) vary_values(d, 2);
  stage_extents(0, d.realv, d.lrealv, d.iwork, d.rwork);
  if (d.nda > 0) evaluate_specs(d);
  if (d.nva > 0 && d.value.size() >= d.nv) eo_bounds(d);
  eo_bases(d, 2);
  if (d.q.size() && d.q(d.n) < 0.0 && VT_VTMODE.i(words::VTCALC) == 0)
    message(name8("UDL03N"), 4, 2, UU_KDXRC1.i(uurc1::LEVEL), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
  if (last_stage_efficiency(d))
    message(name8("UDL03N"), 3, 3, UU_KDXRC1.i(uurc1::LEVEL), {"      MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED."});
}

void eo_pass(Driver& d) {
  eo_settings(d);
  feed_ratio_rows();
  SPLALC(d.nc);
  d.rglob14 = DMS_RGLOB.r(dmsw::TLOWER);
  if (d.z.size() >= d.nc) CPPAVG(d.nc, &d.ids(1), &d.z(1));
  if (bit(UU_STEXTR(6))) eo_variables_out(d);
  eo_bases(d, 1);
  CMBCLN(d.intv, d.realv, d.iwork, d.rwork, d.kin1, d.kin2);
  if (bit(UU_STEXTR(10))) eo_results(d);
  DMS_RGLOB.r(dmsw::TLOWER) = d.rglob14;
  SPLFRE();
}

}  // namespace kdx::udl03k
