// UDL03K: simultaneous-correction driver of the two-phase Newton path. Every stage unknown of the
// column is corrected at once by the Newton solve CMBCLR wraps. With ALGORITHM=NEWTON (rigorous
// mode) the system is solved with rigorous properties: initialisation passes, one outside
// iteration whose design-specification loop wraps the solves, a final tight solve.
//
// In:  the 87 arguments of the run driver's call (stage arrays, lists, INTV/REALV, the integer
//      and real work areas); the Newton system's arrays are reached through the work records.
// Out: the converged (or last) column state; side draws recomputed from the draw factors; the
//      iteration history.
// Status: word 7 of UU_KDXRC1: 0, the solver's own code, -8, -9, -10, -16, -24, -25, -26, -61,
//      -66, -67, -100, or -9998 for what this driver cannot run yet (see end_of_run).
// Kept state: none between calls; the loops' state lives in one Driver for the call. The
//      thermosyphon code of UU_KDXC17 word 1, which the driver clears for its run, is put back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/shared/acid_gas_rating.h"
#include "src/insideout/profile_listing.h"
#include "src/insideout/driver_calls.h"
#include "src/insideout/insideout.h"
#include "src/shared/cltrid.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/newton2p.h"
#include "src/reactions/reactions.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/setup/vary_services.h"
#include "src/shared/acid_gas.h"
#include "src/shared/column_state.h"
#include "engine/props/pputl.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/property_scales.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/stage_streams.h"
#include "src/shared/vectors.h"
#include "src/shared/weights.h"
#include "src/shared/work_areas.h"
#include "src/sizing/sizing.h"
#include "engine/dms/words.h"
#include "engine/uu/words.h"
#include "src/records/words.h"

namespace kdx {

using fmt::G;
using fmt::I;
using fmt::X;

namespace {

Name8 me() { return name8("UDL03K"); }
bool bit(const Word& w) { return (w.i & 1) != 0; }
Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }

// A solve repeated at once (a sign change of the free water, a solver request, the switch to the
// simultaneous design specifications) is repeated at most this many times in a row.
constexpr int kResolveCap = 10;

struct Driver {
  // Counts, modes and the call's arrays.
  Int n = 0, nc = 0, nv = 0, nva = 0, nda = 0, nmati = 0, lintv = 0, lrealv = 0;
  bool rigorous = false, model_passes = false, rbstart = false, relaxed = false, pressure_loop = false, acid = false;
  RVec q, wv, wl, p, t, tv, l, v, rl, rv, z, upper, lower, value, eff, tref;
  // The stage feeds of the energy balance: totals, component feeds, feed enthalpies, no-feed
  // flags, and the side-draw basis lists.
  Real *f = nullptr, *feed = nullptr, *hf = nullptr;
  Int *nofeed = nullptr, *ldraw = nullptr, *vdraw = nullptr;
  RMat x, y;
  IVec ids, opt;
  Int *intv = nullptr, *iwork = nullptr;
  Real *realv = nullptr, *rwork = nullptr;
  Word *kin1 = nullptr, *kin2 = nullptr;
  // Limits and tolerances.
  Int max_init = 1, outside_limit = 1, pressure_limit = 1, ds_cap = 50;
  Real tol = 0.0, dstol = 0.0, phi = 0.0;
  // Loop state.
  Int conv = 0, restart = 0, dried = 0, ds_count = 0, ilsum = 0, pl_count = 0, s_open = 1;
  // The pass before the middle loop's current cycle began (its iteration is ds_count - ml_base).
  Int ml_base = 0;
  // The error at which rigorous mode last began a cycle after a "done" step (0: none yet).
  Real ml_restart_m = 0.0;
  bool ml_tightened = false;  // the design loop's solves have been made tighter for the run
  bool specs_met = false, pl_converged = true, stepped = false, ds_stepped = false;
  // The middle loop said "done" after moving the manipulated variables: the column has not yet
  // been solved at their new values, so the specifications are judged after one more solve.
  bool confirm = false;
  Real m = 0.0, dp = 0.0;
  // The acid-gas efficiencies: the feed flows their entering streams need, the change the last
  // update asked for (the efficiencies move by damped steps, so a column is solved only once they
  // have stopped), and the scratch of the update and the dump.
  Real* feedflows = nullptr;
  Real acid_change = 0.0;
  std::vector<Real> agwork, kval;
  // Outer update of model mode: the Broyden switch and the iteration it was last clear at, the
  // bounded Wegstein restart word, the Broyden selection and its scratch (for the whole run).
  bool broyden = false;
  Int bry_start = 0, wg_restart = -1, selected = 0, near = 0;
  RVec oabs, owork;
  IVec oflags;
  // Design specifications of the call: the records DSFUNC evaluates and writes its values into.
  struct Design {
    Int ns = 0;
    const Int *type = nullptr, *basis = nullptr, *phase = nullptr, *stage = nullptr, *comp = nullptr,
              *prod = nullptr, *bref = nullptr, *prop = nullptr, *bphs = nullptr, *sactive = nullptr,
              *vactive = nullptr;
    const Real *value = nullptr, *scale = nullptr, *weight = nullptr, *feedf = nullptr, *zfeed = nullptr;
    Real *fval = nullptr, *calc = nullptr;
    // The manipulated variables' types, steps and the specifications' change scales.
    const Int* vrtype = nullptr;
    const Real *dxmax = nullptr, *dfp = nullptr;
    Real tol = 0.0;  // REALV 133
    // The middle loop's own state for the run: its first call, its cycle count.
    bool first = true;
    Int cycle = 0;
    bool bound() const {
      return ns >= 1 && type && basis && phase && stage && comp && prod && bref && prop && bphs && sactive &&
             value && scale && weight && fval && calc;
    }
  } ds;
  // Words the driver changes for its run and puts back.
  Real dl3err_entry = 0.0, rglob14 = 0.0;
  Int stextr2 = 0, kdxc17 = 0;

  Int& status() const { return UU_KDXRC1.i(uurc1::STATUS); }
  bool failed() const { return status() != 0; }
};

// ---- history -------------------------------------------------------------------------------

void history_header(const Driver& d) {
  if (ZMTH_KDXRC3.i(15) < 4) return;
  history("");
  history(X(6) + " Convergence iterations:");
  history(d.rigorous ? X(11) + "Iter     Err/Tol" : X(9) + "OL   ML   IL     Err/Tol");
}

// ---- entry -----------------------------------------------------------------------------------

// The local model form the refit and the residuals read.
Int form_code(const Driver& d) {
  const bool chem = UU_RDREA2.i(17) != 0, elec = bit(KDXR_RDELEC(1)), log = bit(KDXR_KDXRC8(kdxrc8::NOCONT));
  if (d.rigorous) return elec ? 2 : !chem ? 3 : log ? 3 : 4;
  if (log) return bit(KDXR_RDREA1(5)) ? 2 : 1;
  return (bit(KDXR_RDREA1(5)) && elec) ? 2 : chem ? 4 : 3;
}

void entry(Driver& d) {
  // 1.-2.
  d.dl3err_entry = KDXR_DL3ERR.r(dl3err::FLASH);
  d.rbstart = VT_VTMODE.i(words::VTCALC) >= 2;
  d.relaxed = bit(UU_DYNEXT(6));
  KDXR_KDXC14.r(kdxc14::FACTOR) = 0.8;
  // 3.-4.
  KDXR_RDREA5.i(1) = form_code(d);
  const bool cold = bit(KDXR_KDXRC8(kdxrc8::NEWCOL));
  d.max_init = UU_KDXRC2.i(uurc2::ABS_PASSES);
  d.model_passes = cold && !(bit(KDXR_KDXRC8(kdxrc8::XYGIVEN)) && bit(KDXR_KDXRC8(kdxrc8::TGIVEN))) &&
                   UU_KDXRC2.i(uurc2::IINIT) != 4;
  if (d.rigorous && !d.model_passes) d.max_init = 1;
  d.max_init = std::max<Int>(d.max_init, 1);
  // 5. Resets; the thermosyphon code is kept for the end.
  d.kdxc17 = UU_KDXC17.i(kdxc17::THERMO);
  d.status() = 0;
  UU_RDXTRU.i(1) = 0, UU_KDXC17.i(kdxc17::THERMO) = 0, KDXR_RDRINI.i(1) = 0;
  for (int w : {rdrea6::EXIT, rdrea6::SPLINED, rdrea6::TINY, rdrea6::FINAL}) KDXR_RDREA6.i(w) = 0;
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = 0, KDXR_RDREA8.i(rdrea8::SIMULT) = 0, KDXR_RDREA7.r(1) = 0.0;
  KDXR_RDREA6.i(rdrea6::XFORM) = 1;
  d.stextr2 = UU_STEXTR.i(stextr::EO);
  UU_STEXTR.i(stextr::EO) = 0;
  KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) = (UU_KDXRC2.i(uurc2::IDSM) == 2 && d.nda > 0 && d.nva > 0) ? -1 : 0;
  // 6. Limits.
  const Int itmax = std::max<Int>(UU_KDXRC2.i(uurc2::MAXOL), 1);
  d.outside_limit = d.rigorous ? 1 : itmax;
  d.pressure_limit = d.rigorous ? itmax : 1;
  const Int w15 = UU_KDXRC2.i(15);
  d.ds_cap = w15 > 0 ? std::min<Int>(5 * w15, 50) : 50;
  // 7. Tolerances and the outer step.
  const auto& c7 = UU_KDXRC7;
  d.tol = c7.r(1);
  KDXR_RDREA7.r(2) = 10.0 * d.tol;
  KDXR_RDREA7.r(6) = c7.r(2);
  KDXR_RDREA7.r(3) = cold ? c7.r(3) : c7.r(2);
  d.dstol = c7.r(4);
  if (!d.rigorous && UU_KDXRC2.i(uurc2::IDSM) == 2 && d.nda > 0 && d.nva > 0) d.dstol *= 0.1;
  d.phi = c7.r(10);
  if (d.nva > 0 && (d.dstol == 0.0 || !cold)) KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6), d.phi = 0.5;
  // 8.-10.
  SPLALC(d.nc);
  KDXR_RDPUPD.i(1) = (UU_KDXRC2.i(34) == 1 &&
                      (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0)) ? -1 : 0;
  d.pressure_loop = bit(KDXR_RDPUPD(1));
  d.pl_converged = !d.pressure_loop;
  d.acid = GETFLG();
  d.rglob14 = DMS_RGLOB.r(dmsw::TLOWER);
  if (d.z.size() >= d.nc) CPPAVG(d.nc, &d.ids(1), &d.z(1));
  // 11. Water-fraction flag.
  if (bit(KDXR_RDLOLI(2)) && UU_KDXC13.i(uufw::WATER) >= 1 && UU_KDXC13.i(uufw::WATER) <= d.nc && d.z.size() >= d.nc) {
    Real sum = 0.0;
    for (Int i = 1; i <= d.nc; ++i) sum += d.z(i);
    const bool water = sum > 0.0 && d.z(UU_KDXC13.i(uufw::WATER)) / sum >= KDXR_RDLOLI.r(1);
    KDXR_RDLOLI.i(3) = water ? -1 : 0;
  }
}

// The Newton system's basis: which column quantities it holds fixed and which it frees. A feed
// whose flow is a manipulated variable frees its flow factor: the specification it serves is a row
// of the system, so the factor must be one of its unknowns. A distillate or bottoms given as a
// share of the feeds then keeps its own row: the rate the set-up derived from it would hold the
// share of the feed the run began with.
void basis_state(Driver& d) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), nspec = KDXR_KDXC32.i(kdxc32::NSPEC), nvary = KDXR_KDXC32.i(kdxc32::NVARY), nofeed = 0;
  auto sec = [&](int w) -> Int* { return KDXR_RDINDX.i(w) >= 1 ? d.intv + (KDXR_RDINDX.i(w) - 1) : nullptr; };
  auto rsec = [&](int w) -> Real* { return KDXR_RDINDX.i(w) >= 1 ? d.realv + (KDXR_RDINDX.i(w) - 1) : nullptr; };
  auto iw = [&](Int pos) -> Int* { return pos >= 1 ? d.iwork + (pos - 1) : nullptr; };
  auto rw = [&](Int pos) -> Real* { return pos >= 1 ? d.rwork + (pos - 1) : nullptr; };
  RDBSST(ncomp, d.n, TPSR_RDR3X1.i(rdr3x1::NFEED), iw(UU_KDXC15.i(1)), iw(UU_KDXC15.i(2)), sec(7), rsec(12),
         rw(KDXR_RDIBAS.i(7)), rw(KDXR_RDIBAS.i(8)), nspec, sec(1), rsec(2), sec(55), nvary, sec(29),
         iw(KDXR_RDWORK.i(61)), sec(30), sec(31), iw(KDXR_RDWORK.i(62)), sec(48), sec(49), sec(50),
         iw(KDXR_RDREAC.i(32)), sec(52), sec(53), sec(86), sec(54), iw(KDXR_RDREAC.i(31)), sec(51), nofeed, sec(108),
         sec(109));
  if (KDXR_RDREA8.on(rdrea8::FEED_VARY)) feed_ratio_rows();
}

// The chemistry scale: the largest ln K of the stages' equilibrium reactions (brought to the
// current temperatures first), at least 1.
Real chemistry_scale(const Driver& d) {
  Real scale = 1.0;
  const Int ninst = UU_RDREA2.i(17), nrow = UU_RDREA2.i(8), nc = TPSR_RD3X1.i(rd3x1::NC);
  auto iw = [&](const auto& rec, int w) -> Int* { return rec.i(w) >= 1 ? d.iwork + (rec.i(w) - 1) : nullptr; };
  auto rw = [&](const auto& rec, int w) -> Real* { return rec.i(w) >= 1 ? d.rwork + (rec.i(w) - 1) : nullptr; };
  Int* counts = iw(KDXR_RDREAC, 10);
  Int* starts = iw(KDXR_RDREAC, 11);
  Int* set = iw(KDXR_RDREAC, 12);
  Int* codes = iw(KDXR_RDREAC, 14);
  Real* nu = rw(KDXR_RDREAC, 15);
  Real* lnk = rw(KDXR_RDREAC, 28);
  Real* temps = KDXR_RDINDX.i(rdindx::T) >= 1 ? d.realv + (KDXR_RDINDX.i(rdindx::T) - 1) : nullptr;
  Int* comps = KDXR_RDINDX.i(rdindx::COMPS) >= 1 ? d.intv + (KDXR_RDINDX.i(rdindx::COMPS) - 1) : nullptr;
  if (ninst <= 0 || nrow <= 0 || !counts || !starts || !set || !codes || !nu || !lnk || !temps || !comps) return scale;
  std::vector<Real> work(size_t(4 * nc + 8), 0.0);
  std::vector<Int> iwk(size_t(4 * nc + 8), 0);
  const Int zero = 0;
  RDCHMK(d.n, nc, nullptr, nullptr, nrow, zero, counts, starts, set, codes, iw(KDXR_RDWRK2, 15), zero, lnk,
         rw(KDXR_RDREAC, 26), nu, nullptr, temps, nullptr, comps, work.data(), iwk.data(), UU_KDXRC1.i(uurc1::LEVEL),
         nullptr);
  for (Int k = 0; k < ninst; ++k) scale = std::max(scale, std::fabs(lnk[k]));
  return scale;
}

// Reference scales of the Newton unknowns that the driver owns.
void reference_scales(const Driver& d) {
  Real h = 0.0;
  if (KDXR_WUDL03.i(wudl03::HLA) >= 1)
    for (Int j = 0; j < d.n; ++j) h = std::max(h, std::fabs(d.rwork[KDXR_WUDL03.i(wudl03::HLA) - 1 + j]));
  DU_RDREA4.r(4) = std::max(1.0e5, h);
  Real cp = 1.0;
  if (KDXR_RDCOOL.i(1) >= 1 && KDXR_RDCOOL.i(3) >= 1)
    for (Int j = 0; j < d.n; ++j)
      if (const Int k = d.iwork[KDXR_RDCOOL.i(1) - 1 + j]; k > 0)
        cp = std::max(cp, std::fabs(d.rwork[KDXR_RDCOOL.i(3) - 1 + k - 1]));
  DU_RDREA4.r(9) = cp;
  // Scales of the reaction volume models in the outer vector: the vapour line's intercepts and
  // the logarithms of the liquid volumes, at least 1.
  Real s7 = 1.0, s8 = 1.0;
  if (KDXR_RDREA1.on(rdrea1::VAPVOL) && KDXR_RDREAC.i(5) >= 1)
    for (Int j = 0; j < d.n; ++j) s7 = std::max(s7, std::fabs(d.rwork[KDXR_RDREAC.i(5) - 1 + j]));
  if (KDXR_RDREA1.on(rdrea1::LIQVOL) && KDXR_RDREAC.i(7) >= 1)
    for (Int j = 0; j < d.n; ++j)
      if (const Real v = d.rwork[KDXR_RDREAC.i(7) - 1 + j]; v > 0.0) s8 = std::max(s8, std::fabs(std::log(v)));
  DU_RDREA4.r(7) = s7, DU_RDREA4.r(8) = s8;
  DU_RDREA4.r(2) = chemistry_scale(d);
}

// ---- the Newton solve ------------------------------------------------------------------------

// Step 5.5: a converged solve whose flows sit on their lower limits has dried stages.
bool dried_up(const Driver& d) {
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

enum class Then { energy, components };
void reinitialise(Driver& d, Then then);
void vary_values(Driver& d, Int mode);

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

// ---- initialisation and the outside loop ------------------------------------------------------

// Step 2.1: the simple K-value and enthalpy models fitted at the current profiles, into the
// model arrays of the work records (the Newton system's local properties read them); the fit's
// own scratch lives in the data store for the call. `outer` asks for the refit of the outside
// loop of model mode, which keeps the stages' settled flags.
bool refit_models(Driver& d, bool outer = false) {
  const Int n = d.n, nc = d.nc, ns = n + 1;
  const int words[] = {2, 3, 4, 5, 6, 7, 8, 13, 14, 17, 18, 19, 20, 82, 83, 91, 92, 93};
  for (int w : words)
    if (KDXR_WUDL03.i(w) < 1) {
      d.status() = not_built("UDL03K", "SIMPLE-MODEL ARRAYS OF THE NEWTON DRIVER");
      return false;
    }
  insideout::Scratch sc(DMS_PLEX);
  if (!sc.fits(12 * ns + 5 * nc * n + 10 * (nc + 2) + 64)) {
    d.status() = kNotBuilt;
    message(me(), 1, 12, UU_KDXRC1.i(uurc1::LEVEL), {"      THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return false;
  }
  auto st = [&](int w) { return RVec(d.rwork + (KDXR_WUDL03.i(w) - 1), n); };
  auto mat = [&](int w) { return RMat(d.rwork + (KDXR_WUDL03.i(w) - 1), nc, n); };
  auto rv = [&](Int len) { return sc.take(len); };
  auto iv = [&](Int len) { return IVec(reinterpret_cast<Int*>(sc.take_words(len)), len); };
  auto rm = [&] { return RMat(sc.take(nc * n).data(), nc, n); };
  RVec dnc = rv(nc + 2), dnc2 = rv(nc + 2), dnc3 = rv(nc + 2), dstage = rv(ns), dstage2 = rv(ns), dstage3 = rv(ns);
  RVec coolr = rv(ns);
  // The fit's volume models of the reaction rows per volume (the vapour's line, the liquid's
  // volume) go where the local model reads them.
  auto reac = [&](int w, RVec spare) { return KDXR_RDREAC.i(w) >= 1 ? RVec(d.rwork + (KDXR_RDREAC.i(w) - 1), n) : spare; };
  const RVec vav = reac(5, dstage), vbv = reac(6, dstage2), vl = reac(7, rv(ns));
  // The fit's vapour fugacity coefficients stay with the stages: the local model holds them for
  // the reaction rows on fugacity bases.
  RMat phv = KDXR_RDREAC.i(4) >= 1 ? RMat(d.rwork + (KDXR_RDREAC.i(4) - 1), nc, n) : rm();
  RMat dmat = rm(), fit38 = rm();
  // The vapour-temperature model the Newton system's local properties read: base K at word 93,
  // its line at words 91 and 92, relative volatilities at word 90.
  const RMat alphav = KDXR_WUDL03.i(90) >= 1 ? mat(90) : dmat;
  // The ln-gamma sources of the fit: the chemistry set-up's activity-basis matrix.
  IMat lgsrc = KDXR_RDREAC.i(3) >= 1 ? IMat(d.iwork + (KDXR_RDREAC.i(3) - 1), nc, n)
                                     : IMat(reinterpret_cast<Int*>(sc.take_words(nc * n)), nc, n);
  IVec izero = iv(nc + 2), uidx = iv(ns);
  // The refit makes the enthalpy lines per unit of the departure weights the local model reads.
  std::vector<Real> fit_mw = departure_fit_weights(
      nc, &d.ids(1), KDXR_RDWORK.i(22) >= 1 ? d.rwork + (KDXR_RDWORK.i(22) - 1) : nullptr);
  const RVec mw(fit_mw.data(), static_cast<Int>(fit_mw.size()));
  const Int hfit = 1;
  // A vapour feed is part of the vapour entering a Murphree stage, the bottom one's included
  // (whose efficiency then acts, as the Newton rows have it).
  struct {
    Int nc;
    Word *iplex, *rplex;
    IVec izero;
    RVec coolr, dnc;
  } const feeds{nc, reinterpret_cast<Word*>(d.iwork), reinterpret_cast<Word*>(d.rwork), izero, coolr, dnc};
  const insideout::FeedVapour fv = insideout::feed_vapour(feeds);
  if (outer) {
    Real change = 0.0;
    OLVAR2(d.ids, d.opt, IVec(d.iwork + (KDXR_WUDL03.i(wudl03::SETTLED) - 1), n), mw, d.p, d.t,
           d.tv.size() ? d.tv : dstage3, d.tref, d.x, d.y, dnc, mat(wudl03::WEIGHT), st(wudl03::KB), st(93), phv, dmat,
           mat(wudl03::ALPHA), alphav, st(wudl03::HLA), st(wudl03::HLB), st(wudl03::HVA), st(wudl03::HVB),
           st(wudl03::HLA), st(wudl03::HLB), st(wudl03::A), st(wudl03::B), st(91), st(92), mat(wudl03::CGAM),
           mat(wudl03::DGAM), mat(wudl03::XGAM),
           IMat(reinterpret_cast<Int*>(d.iwork + (KDXR_WUDL03.i(wudl03::GINV) - 1)), nc, n), vav, vbv, vl,
           &UU_KDXEFF(1), fit38, lgsrc, dnc, dnc2, dnc3, dnc3, change, coolr, dnc2, uidx, izero, izero, coolr, coolr,
           izero, coolr, coolr, coolr, coolr, fv.stage, fv.vf, fv.y, fv.flow, d.v, dstage, izero, izero, izero,
           DMS_PLEX);
    return true;
  }
  OLVAR1(d.ids, d.opt, mw, d.p, d.t, d.tv.size() ? d.tv : dstage3, d.tref, d.x, d.y, dnc, phv, dmat, mat(wudl03::ALPHA),
         alphav, mat(wudl03::ALPHAG), dmat, st(wudl03::HLA), st(wudl03::HLB), st(wudl03::HVA), st(wudl03::HVB),
         st(wudl03::HLA), st(wudl03::HLB), st(wudl03::KB), st(wudl03::A), st(wudl03::B), st(93), st(91), st(92),
         mat(wudl03::WEIGHT), mat(wudl03::CGAM), mat(wudl03::DGAM), mat(wudl03::XGAM),
         IMat(reinterpret_cast<Int*>(d.iwork + (KDXR_WUDL03.i(wudl03::GINV) - 1)), nc, n), vav, vbv, vl, &UU_KDXEFF(1),
         fit38, hfit, lgsrc, dnc, dnc2, dnc3, dnc3, IVec(d.iwork + (KDXR_WUDL03.i(wudl03::SETTLED) - 1), n), dnc2, uidx,
         izero, izero, coolr, coolr, izero, coolr, coolr, coolr, coolr, fv.stage, fv.vf, fv.y, fv.flow, d.v, dstage,
         izero, izero, izero, DMS_PLEX);
  return true;
}

void one_phase_start(const Driver& d, Int liq, Int vap);

// Step 2.2: which phases a component has in the Newton system, from the simple models: no vapour
// unknowns where its K-value stays below 1e-10 on every stage, no liquid ones above 1e10; a
// component a reaction needs in a phase keeps that phase.
void classify(const Driver& d) {
  const Int n = d.n, nc = d.nc;
  if (KDXR_RDREAC.i(30) < 1 || KDXR_WUDL03.i(wudl03::ALPHA) < 1 || KDXR_WUDL03.i(wudl03::KB) < 1) return;
  Int* code = d.iwork + (KDXR_RDREAC.i(30) - 1);
  const RMat alpha(d.rwork + (KDXR_WUDL03.i(wudl03::ALPHA) - 1), nc, n);
  const RVec kb(d.rwork + (KDXR_WUDL03.i(wudl03::KB) - 1), n);
  for (Int i = 1; i <= nc; ++i) {
    bool low = true, high = true;
    for (Int j = 1; j <= n; ++j) {
      const Real k = alpha(i, j) * kb(j);
      low = low && k < 1.0e-10;
      high = high && k > 1.0e10;
    }
    code[i - 1] = low ? -1 : high ? 1 : 0;
  }
  const Int nr = UU_RDREA2.i(8);
  if (nr > 0 && KDXR_RDREAC.i(15) >= 1 && KDXR_RDREAC.i(14) >= 1) {
    const RMat stoich(d.rwork + (KDXR_RDREAC.i(15) - 1), nc, nr);
    const Int* type = d.iwork + (KDXR_RDREAC.i(14) - 1);
    for (Int r = 1; r <= nr; ++r)
      for (Int i = 1; i <= nc; ++i) {
        if (std::fabs(stoich(i, r)) <= DMS_RGLOB.r(dmsw::FLOOR)) continue;
        // (the liquid's fugacity, stored as 10, is a liquid law)
        if (!vapour_basis_code(type[r - 1]) && code[i - 1] == 1) code[i - 1] = 0;
        if (vapour_basis_code(type[r - 1]) && code[i - 1] == -1) code[i - 1] = 0;
      }
  }
  Int liq = 0, vap = 0;
  for (Int i = 0; i < nc; ++i) liq += code[i] < 1 ? 1 : 0, vap += code[i] >= 0 ? 1 : 0;
  KDXR_RDREA6.i(rdrea6::NCLIQ) = liq, KDXR_RDREA6.i(rdrea6::NCVAP) = vap;
  const Int extra = KDXR_RDRFRM.i(rdrfrm::KFORM) >= 2 ? 1 : 0;
  KDXR_RDRFRM.i(rdrfrm::NB1) = liq + extra, KDXR_RDRFRM.i(rdrfrm::NBV) = vap + extra;
  for (Int k = 0; k < KDXR_RDNSLD.i(words::NSOLID); ++k) code[nc + k] = -2;
  one_phase_start(d, liq, vap);
}

// A start whose models leave no component in one of the phases on any stage (every K-value
// below 1e-10 or above 1e10, as at a stage temperature of 1 K) gives a system with no unknowns
// of that phase: its solve would end as a structurally singular matrix, blamed on the column's
// specifications. The start is what cannot be solved from, and the run says so.
void one_phase_start(const Driver& d, Int liq, Int vap) {
  if (liq > 0 && vap > 0) return;
  Real lo = d.t(1), hi = d.t(1);
  for (Int j = 1; j <= d.n; ++j) lo = std::min(lo, d.t(j)), hi = std::max(hi, d.t(j));
  const auto k = [](Real t) { const std::string s = fmt::F(t, 12, 2); return s.substr(s.find_first_not_of(' ')); };
  message(me(), 1, 7192, UU_KDXRC1.i(uurc1::LEVEL),
          indented_lines(std::string("AT THE START, WITH STAGE TEMPERATURES FROM ") + k(lo) + " TO " + k(hi) +
                         " K, EVERY COMPONENT'S K-VALUE IS " + (vap == 0 ? "BELOW 1E-10" : "ABOVE 1E10") +
                         " ON EVERY STAGE: NO COMPONENT CAN " + (vap == 0 ? "ENTER THE VAPOR" : "STAY IN THE LIQUID") +
                         ", SO THE COLUMN CANNOT BE SOLVED FROM THIS START. GIVE T-EST NEAR THE COLUMN'S "
                         "TEMPERATURES."));
  d.status() = kCmbalFailed;
}

// Step 2.4: the stage flows from the energy balances on the fitted enthalpy models, so that the
// Newton solve starts from flows that carry the column's heat (the set-up's are a rough guess).
bool energy_balance(Driver& d) {
  if (!d.f || !d.feed || !d.hf || !d.nofeed || !d.ldraw || !d.vdraw || d.wl.size() == 0 || d.wv.size() == 0 ||
      d.q.size() == 0 || d.rl.size() == 0 || d.rv.size() == 0 || d.z.size() == 0)
    return true;
  for (int w : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 53, 84, 85, 86, 87, 89, 91, 92, 93})
    if (KDXR_WUDL03.i(w) < 1) return true;
  if (KDXR_RDWORK.i(22) < 1) return true;
  insideout::Scratch sc(DMS_PLEX);
  const Int n = d.n;
  if (!sc.fits(5 * (n + 1) + 16)) return true;
  Real* a18 = sc.take(n + 1).data();
  Real* tu = sc.take(n + 1).data();
  Real* cu = sc.take(n + 1).data();
  Real* ua = sc.take(n + 1).data();
  Real* tv = d.tv.size() ? &d.tv(1) : sc.take(n + 1).data();
  if (!d.tv.size()) std::copy(&d.t(1), &d.t(1) + n, tv);
  Int floorflag = 0, bound = 0, stepb = 0;
  EBALDR(&d.ids(1), d.f, d.feed, &d.z(1), d.nofeed, d.hf, &d.q(1), &d.wl(1), &d.wv(1), d.ldraw, d.vdraw, &d.tref(1),
         &d.x(1, 1), &d.y(1, 1), nullptr, &d.t(1), tv, a18, &d.l(1), &d.v(1), nullptr, nullptr, &d.rl(1), &d.rv(1), tu,
         cu, ua, nullptr, nullptr, &DMS_PLEX[0].i, &DMS_PLEX[0].r, floorflag, bound, stepb);
  return !d.failed();
}

// The column's specification values in moles at the current compositions, then the product
// rates and end flows that close the overall mass balance with them (steps 2.3, 2.9 and 5.7).
void mass_balance(Driver& d, bool bases_only = false) {
  if (d.wl.size() == 0 || d.wv.size() == 0 || d.rl.size() == 0 || !d.f || !d.hf || d.q.size() == 0) return;
  const auto& bas = KDXR_RDIBAS;
  for (int w : {5, 6, 7, 8})
    if (bas.i(w) < 1) return;
  const Int n = d.n;
  const IVec lcode(d.iwork + (bas.i(5) - 1), n), vcode(d.iwork + (bas.i(6) - 1), n);
  const RVec lgiven(d.rwork + (bas.i(7) - 1), n), vgiven(d.rwork + (bas.i(8) - 1), n);
  if (d.ldraw && d.vdraw)
    insideout::convert_bases(d.nc, n, d.ids, d.x, d.y, lcode, d.wl, lgiven, vcode, d.wv, vgiven, IVec(d.ldraw, n),
                             IVec(d.vdraw, n));
  if (bases_only) return;
  Real topvap = 0.0;
  const Int unused = 0, balance = 6;
  REINIT(n, unused, &d.wl(1), &d.wv(1), &d.l(1), &d.v(1), d.f, d.hf, &d.q(1), topvap, d.rl(1), balance);
}

}  // namespace

void reinitialisation_kvalues(const RMat& x, const RMat& y, const RMat& kstage, bool reacting, RMat k) {
  for (Int j = 1; j <= k.cols(); ++j)
    for (Int i = 1; i <= k.rows(); ++i) k(i, j) = reacting && x(i, j) > 1.0e-30 ? y(i, j) / x(i, j) : kstage(i, j);
}

namespace {

// Rigorous mode: the compositions from the stage component balances at the current flows, with
// the K-values of the iterate's last property pass (a reacting column: the iterate's own y / x).
void component_balance(Driver& d) {
  const Int n = d.n, nc = d.nc;
  const auto& bas = KDXR_RDIBAS;
  for (int w : {5, 6, 7, 8})
    if (bas.i(w) < 1) return;
  for (int w : {wudl03::LC, wudl03::VC, wudl03::ALPHAG})
    if (KDXR_WUDL03.i(w) < 1) return;
  if (KDXR_RDREAC.i(2) < 1 || d.wl.size() == 0 || d.rl.size() == 0 || d.rv.size() == 0) return;
  insideout::Scratch sc(DMS_PLEX);
  if (!sc.fits(nc * n + 4 * n + 16)) return;
  RMat k(sc.take(nc * n).data(), nc, n);
  // The Newton path keeps whole K-values in this area (the inside-out drivers relative
  // volatilities): a base K on top would count it twice.
  reinitialisation_kvalues(d.x, d.y, RMat(d.rwork + (KDXR_WUDL03.i(wudl03::ALPHAG) - 1), nc, n),
                           UU_RDREA2.i(17) != 0, k);
  RVec work = sc.take(4 * n);
  const Int nct = std::max<Int>(KDXR_RDNSLD.i(words::NCTOT), nc);
  const RMat feed(d.rwork + (KDXR_RDREAC.i(2) - 1), nct, n);
  const RMat lc(d.rwork + (KDXR_WUDL03.i(wudl03::LC) - 1), nc, n), vc(d.rwork + (KDXR_WUDL03.i(wudl03::VC) - 1), nc, n);
  const RMat eff = d.eff.size() >= nc * n ? RMat(&d.eff(1), nc, n) : RMat(sc.take(nc * n).data(), nc, n);
  CLTRID(n, nc, nct, feed, d.ids, k, d.l, d.v, IVec(d.iwork + (bas.i(5) - 1), n), RVec(d.rwork + (bas.i(7) - 1), n),
         d.rl, IVec(d.iwork + (bas.i(6) - 1), n), RVec(d.rwork + (bas.i(8) - 1), n), d.rv, lc, vc, d.x, d.y, eff, eff,
         work);
}

// Profiles re-initialised after a solve that did not converge: each component's profile
// repaired over the stages where it vanished, the mass balance closed at the ends, and the flows
// from the energy balances (model mode, initialisation) or the compositions from the component
// balances (rigorous mode, outside iterations). Not with extra (solid) components.
void reinitialise(Driver& d, Then then) {
  if (KDXR_RDNSLD.i(words::NSOLID) > 0) return;
  if (KDXR_RDREAC.i(30) >= 1) {
    insideout::Scratch sc(DMS_PLEX);
    if (sc.fits(3 * d.n + 8))
      CSTSPL(d.n, d.nc, d.iwork + (KDXR_RDREAC.i(30) - 1), &d.x(1, 1), &d.y(1, 1), sc.take(3 * d.n).data());
  }
  // With the design specifications solved in the system, the manipulated values live in the
  // unknowns: the specification records take them first, so that the balance closes on them.
  if (bit(KDXR_RDREA8(rdrea8::SIMULT)) && d.nv > 0 && d.value.size() >= d.nv) vary_values(d, 3);
  mass_balance(d);
  if (d.failed()) return;
  if (then == Then::energy)
    energy_balance(d);
  else if (then == Then::components)
    component_balance(d);
}

// The profile tables of the history (trace level 6 and above); thermal-Murphree trays list their
// vapour temperatures too.
void list_profiles(const Driver& d, const char* title) {
  if (!d.f || !d.hf) return;
  insideout::ProfileTables pt;
  pt.routine = "UDL03K", pt.title = title, pt.n = d.n;
  pt.f = RVec(d.f, d.n), pt.uf = RVec(d.hf, d.n), pt.wl = d.wl, pt.wv = d.wv, pt.q = d.q;
  pt.t = d.t, pt.p = d.p, pt.l = d.l, pt.v = d.v, pt.x = d.x, pt.y = d.y;
  if (bit(UU_KDXEFF(4))) pt.tv = d.tv;
  pt.ids = &d.ids(1), pt.opt = &d.opt(1);
  insideout::list_profiles(pt);
}

void initialisation(Driver& d) {
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  for (;;) {
    ++KDXR_RDRINI.i(1);
    if (!refit_models(d)) return;
    if (UU_KDXRC1.i(uurc1::OUTER) < 0) classify(d);
    else if (KDXR_RDNSLD.i(words::NSOLID) == 0) mass_balance(d);
    if (d.failed() || !energy_balance(d)) return;
    if (KDXR_RDRINI.i(1) == 1) list_profiles(d, "UDL03K - INITIAL PROFILES");
    reference_scales(d);
    if (!newton_solve(d, true)) return;
    if (d.restart != 0) reinitialise(d, Then::energy);
    if (d.failed()) return;
    UU_KDXRC1.i(uurc1::OUTER) = 0;
    if (KDXR_RDRINI.i(1) >= d.max_init || d.restart == 0) return;
  }
}

// ---- the outer-loop vector of model mode ----------------------------------------------------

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
SpecSolids spec_solids(const Driver& d) {
  SpecSolids o;
  const Int ns = KDXR_RDNSLD.i(words::NSOLID), nsub1 = KDXR_RDNSLD.i(words::NGROUPD), n = d.n;
  const Int at = KDXR_RDWRK2.i(14), pos = KDXR_RDINDX.i(42);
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

// The design specifications left short of their tolerance: -26 when the nested middle loop
// settled on an optimum it could not leave, -61 otherwise.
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
  a.location = iw(KDXR_RDWORK.i(61)), a.effcomps = iw(KDXR_RDWORK.i(62));
  a.first = list(2213), a.last = list(2214);
  // The efficiency table the rows read, which an efficiency variable moves.
  if (d.eff.size() >= d.nc * d.n) a.efficiency = &d.eff(1);
  cspval_column(a, mode);
}

// Step 4 of the end: with the design specifications solved inside the system, the manipulated
// variables take back the values the solve left in their specification records.
void read_back_vary(Driver& d) { vary_values(d, 3); }

// The middle loop's arrays in the real work area.
Real* wr(const Driver& d, int word) { return d.rwork + (KDXR_WUDL03.i(word) - 1); }

// The middle loop keeps its Jacobian by finite differences (not secant updates after each step).
bool finite_differences() { return !KDXR_KDXRC9.on(14); }

bool middle_loop_bound(const Driver& d) {
  const auto& s = d.ds;
  if (!s.bound() || !s.vactive || !s.vrtype || !s.dxmax || !s.dfp || d.value.size() < d.nv ||
      d.lower.size() < d.nv || d.upper.size() < d.nv)
    return false;
  for (int w : {26, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
    if (KDXR_WUDL03.i(w) < 1) return false;
  return true;
}

void history_design(const Driver& d) {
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
bool design_step(Driver& d, bool failed) {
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
bool confirm_done_step(Driver& d) {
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

// ---- the outside loop of model mode -----------------------------------------------------------

void history_outside(const Driver& d) {
  const Int h = ZMTH_KDXRC3.i(15);
  if (h < 4) return;
  const Real e = KDXR_RDREA7.r(1);
  history(X(6) + I(UU_KDXRC1.i(uurc1::OUTER), 5) + I(d.ds_count, 5) + I(d.ilsum, 5) + X(3) +
          G(d.tol > 0.0 ? e / d.tol : e, 13, 5));
  if (h >= 5) history(" ");
}

// Step 4.4.11: x moves towards x + d by a bounded Wegstein step, or near the solution by Broyden
// steps over the entries with the largest errors.
void outer_update(Driver& d) {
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
bool model_outer(Driver& d) {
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

AcidGasColumn acid_gas_args(const Driver& d) {
  return acid_gas_column(d.iwork, d.rwork, d.intv, d.realv, d.feedflows, d.t(1), d.nc);
}

bool acid_gas_ready(const Driver& d) {
  return d.eff.size() >= d.nc * d.n && d.x.rows() >= d.nc && d.l.size() >= d.n && d.intv && d.realv;
}

// 6.7: one update of the rated stages' carbon dioxide and hydrogen sulphide efficiencies, which
// the Murphree rows of the next solve read.
void acid_gas_efficiencies(Driver& d) {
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
bool pressure_update(Driver& d) {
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

// ---- end of run ------------------------------------------------------------------------------

void set_unless(const Driver& d, Int code) {
  if (d.status() == 0) d.status() = code;
}

void not_converged_report(Driver& d) {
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
void final_solve(Driver& d) {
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

insideout::StageMiss trace_misses(const Driver& d) {
  insideout::RefitColumn c;
  c.t = d.t, c.l = d.l, c.v = d.v, c.wl = d.wl, c.wv = d.wv, c.x = d.x, c.y = d.y;
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  return insideout::rigorous_equilibrium_misses(c, d.p, d.ids, &d.opt(1), d.tol);
}

void hold_traces(Driver& d) {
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
void dried_report(Driver& d) {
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
void condenser_report(Driver& d) {
  const Real tc = KDXR_KDXRC4.r(10);
  if (d.rbstart || !(tc < missing()) || std::fabs(tc - d.t(1)) <= 0.001) return;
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
    if (lo < miss && up < miss) {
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

void design_report(Driver& d) {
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
  if (!d.rbstart && tsc < missing() && tsc > d.t(1)) {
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

void run(Driver& d) {
  entry(d);
  basis_state(d);
  initialisation(d);
  if (!d.failed()) {
    // The Broyden selection's scratch lives for the whole run (model mode).
    insideout::Scratch sc(DMS_PLEX);
    const Int n = UU_KDXRC1.i(uurc1::VECLEN);
    if (!d.rigorous && n > 0 && sc.fits(4 * n + 16)) {
      d.oabs = sc.take(n), d.owork = sc.take(2 * n);
      d.oflags = IVec(reinterpret_cast<Int*>(sc.take_words(n)), n);
    }
    start_of_iterations(d);
    if (!d.failed())
      while (outside_iteration(d)) {
      }
  }
  end_of_run(d);
  SPLFRE();
}

// ---- the equation-oriented pass ----------------------------------------------------------------
// The engine solves the flowsheet itself and has the block answer its requests (UU_STEXTR): the
// pass prepares the column state the Newton system reads and writes, and runs no iteration.

// Step 2: the Newton system in its rigorous form, as the solve leaves it; the design
// specifications are rows of the system when the column has both them and their variables.
void eo_settings(Driver& d) {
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
void eo_distillate_fraction(const Driver& d) {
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
bool eo_utility_duties(Driver& d) {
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
void eo_reference_scales(const Driver& d) {
  const Real miss = missing();
  auto unless_given = [&](int w, auto value) {
    if (DU_RDREA4.r(w) >= miss) DU_RDREA4.r(w) = value();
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
    return std::max(f, largest(KDXR_RDREAC.i(1), d.n));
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
bool reacting(const Driver& d) {
  const Int at = KDXR_RDREAC.i(12);
  if (at < 1 || d.iwork == nullptr) return false;
  for (Int j = 1; j <= d.n; ++j)
    if (d.iwork[at - 1 + j - 1] > 0) return true;
  return false;
}

// Step 4: the column state the engine's unknowns are packed from. The overall mass balance and
// the simple energy balance know no reaction, and free water only where it is decanted: on a
// reacting column, or one whose stages hold much water, they would move the flows off the
// column's own balances (a kinetic column's by a few per cent), so its flows stay as they are.
void eo_variables_out(Driver& d) {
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
void eo_bounds(Driver& d) {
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
void eo_bases(Driver& d, Int mode) {
  Word ncc{};
  ncc.i = d.nc;
  eo_bases_call(eo_bases_args(d.n, d.intv, d.realv, d.iwork, d.rwork, &ncc, reinterpret_cast<Word*>(&d.ids(1)), mode,
                              false),
                d.intv);
}

// Step 7: the engine handed the unknowns in; what depends on them follows.
void eo_results(Driver& d) {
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

// The driver's call bound to one Driver: the solve (UDL03K) or the equation-oriented pass (UDL03N).
void newton_entry(bool eo, Int& nstg, Int& nc, Int& nmati, Int&, Int& nvary, Int& nspec, Word* arg4, Word* blockid,
                  Int* i20, Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv,
                  Real* l, Real* v, Real*, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real*,
                  Real* work7, Int* idx, Real* z, Real*, Int*, Real* x, Real* y, Real*, Real* work4,
                  Real* work5, Real* work3, Real*, Real*, Int* vrtype, Real* vrupper, Real* vrlower,
                  Real* work65, Int*, Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72,
                  Int* i6, Int* i5, Int* work66, Int* work67, Int* work68, Int* work69, Int* work70,
                  Real* work71, Int&, Real*, Int*, Int*, Real* eff, Real* r33, Real*,
                  Int* i19, Real*, Real*, Int*, Int*, Int*, Real*, Real*, Int*,
                  Real*, Real*, Int*, Real*, Real*, Int& lintv, Int* intv, Int& lrealv,
                  Real* realv, Word*, Int*, Word* iplex, Word* rplex) {
  Driver d;
  d.n = nstg, d.nc = nc, d.nv = nvary, d.nmati = nmati, d.lintv = lintv, d.lrealv = lrealv;
  d.rigorous = UU_KDXRC2.i(uurc2::IALG) == 6;
  d.intv = intv, d.realv = realv;
  d.iwork = reinterpret_cast<Int*>(iplex), d.rwork = reinterpret_cast<Real*>(rplex);
  d.kin1 = arg4, d.kin2 = blockid;
  auto vec = [](Real* a, Int len) { return (a != nullptr && len > 0) ? RVec(a, len) : RVec(); };
  d.q = vec(q, nstg), d.wv = vec(wv, nstg), d.wl = vec(wl, nstg), d.p = vec(p, nstg), d.t = vec(t, nstg);
  d.l = vec(l, nstg), d.v = vec(v, nstg), d.rl = vec(rl, nstg), d.rv = vec(rv, nstg), d.z = vec(z, nc);
  d.ids = (idx != nullptr && nc > 0) ? IVec(idx, nc) : IVec();
  d.upper = vec(vrupper, nvary), d.lower = vec(vrlower, nvary), d.value = vec(vrvalue, nvary);
  d.eff = vec(eff, nc * nstg);
  d.feedflows = work4;
  d.tv = vec(tv, nstg), d.tref = vec(work7, nstg);
  d.f = f, d.feed = work3, d.hf = uf, d.nofeed = work6, d.ldraw = wrk236, d.vdraw = wrk235;
  d.opt = (i20 != nullptr) ? IVec(i20, 6 * (nstg + 1)) : IVec();
  if (x != nullptr && y != nullptr) d.x = RMat(x, nc, nstg), d.y = RMat(y, nc, nstg);
  const IVec iv = (intv != nullptr && lintv > 0) ? IVec(intv, lintv) : IVec();
  d.nva = insideout::active_entries(iv, 2217, 2236);
  d.nda = insideout::active_entries(iv, 2192, 2205);
  auto& ds = d.ds;
  ds.ns = nspec;
  ds.type = i1, ds.value = r2, ds.scale = r3, ds.weight = r4, ds.basis = i6, ds.phase = i5;
  ds.stage = work66, ds.comp = work67, ds.prod = work68, ds.bref = work69, ds.prop = work70, ds.fval = work71;
  ds.calc = r33, ds.bphs = i19, ds.feedf = work4, ds.zfeed = work5;
  ds.vrtype = vrtype, ds.dxmax = work65, ds.dfp = work72;
  ds.vactive = insideout::intv_list(iv, 2217, 2236);
  ds.sactive = insideout::intv_list(iv, 2192, 2205);
  // Without a tolerance of its own the end check holds the specifications to the design loop's.
  ds.tol = (realv != nullptr && lrealv >= 133 && realv[133 - 1] < missing()) ? realv[133 - 1]
                                                                             : design_tolerance(UU_KDXRC7.r(1));
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (d.t.size() == 0 || d.l.size() == 0 || d.v.size() == 0 || d.ids.size() == 0 || d.tref.size() == 0 ||
      d.opt.size() == 0 || d.x.rows() == 0 || d.iwork == nullptr ||
      d.rwork == nullptr || intv == nullptr || realv == nullptr) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built(eo ? "UDL03N" : "UDL03K", "STAGE ARRAYS OF THE NEWTON DRIVER");
    return;
  }
  // Each solve takes the property specifications' missing scales afresh from its own targets.
  start_property_scales();
  DMS_PPENT();
  if (eo)
    eo_pass(d);
  else
    run(d);
  DMS_PPEXT();
}

}  // namespace

void UDL03K(Int& nstg, Int& nc, Int& nmati, Int& a4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* a20, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* a26, Real* work7, Int* idx,
            Real* z, Real* a30, Int* a31, Real* x, Real* y, Real* a34, Real* work4, Real* work5, Real* work3,
            Real* a38, Real* a39, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* a44,
            Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66,
            Int* work67, Int* work68, Int* work69, Int* work70, Real* work71, Int& a59, Real* a60, Int* a61,
            Int* a62, Real* eff, Real* r33, Real* a65, Int* i19, Real* a67, Real* a68, Int* a69, Int* a70,
            Int* a71, Real* a72, Real* a73, Int* a74, Real* a75, Real* a76, Int* a77, Real* a78, Real* a79,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* a84, Int* a85, Word* iplex, Word* rplex) {
  newton_entry(false, nstg, nc, nmati, a4, nvary, nspec, arg4, blockid, i20, q, wv, wl, wrk235, wrk236, p, t, tv, l, v,
               a20, work6, f, uf, rl, rv, a26, work7, idx, z, a30, a31, x, y, a34, work4, work5, work3, a38, a39,
               vrtype, vrupper, vrlower, work65, a44, vrvalue, i1, r2, r3, r4, work72, i6, i5, work66, work67,
               work68, work69, work70, work71, a59, a60, a61, a62, eff, r33, a65, i19, a67, a68, a69, a70, a71,
               a72, a73, a74, a75, a76, a77, a78, a79, lintv, intv, lrealv, realv, a84, a85, iplex, rplex);
}

void UDL03N(Int& nstg, Int& nc, Int& nmati, Int& a4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* a20, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* a26, Real* work7, Int* idx,
            Real* z, Real* a30, Int* a31, Real* x, Real* y, Real* a34, Real* work4, Real* work5, Real* work3,
            Real* a38, Real* a39, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* a44,
            Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66,
            Int* work67, Int* work68, Int* work69, Int* work70, Real* work71, Int& a59, Real* a60, Int* a61,
            Int* a62, Real* eff, Real* r33, Real* a65, Int* i19, Real* a67, Real* a68, Int* a69, Int* a70,
            Int* a71, Real* a72, Real* a73, Int* a74, Real* a75, Real* a76, Int* a77, Real* a78, Real* a79,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* a84, Int* a85, Word* iplex, Word* rplex) {
  newton_entry(true, nstg, nc, nmati, a4, nvary, nspec, arg4, blockid, i20, q, wv, wl, wrk235, wrk236, p, t, tv, l, v,
               a20, work6, f, uf, rl, rv, a26, work7, idx, z, a30, a31, x, y, a34, work4, work5, work3, a38, a39,
               vrtype, vrupper, vrlower, work65, a44, vrvalue, i1, r2, r3, r4, work72, i6, i5, work66, work67,
               work68, work69, work70, work71, a59, a60, a61, a62, eff, r33, a65, i19, a67, a68, a69, a70, a71,
               a72, a73, a74, a75, a76, a77, a78, a79, lintv, intv, lrealv, realv, a84, a85, iplex, rplex);
}

}  // namespace kdx
