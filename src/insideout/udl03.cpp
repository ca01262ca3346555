// UDL03: inside-out driver of ALGORITHM=STANDARD and NONIDEAL. Initialisation passes fit the
// simple K-value and enthalpy models at the initial profiles and make a first inside solution;
// every outside iteration then runs the middle loop (design specifications) around the inside
// loop (component and energy balances with the models fixed), refits the models rigorously and
// steps the outer-loop vector by a bounded Wegstein or, near convergence, a Broyden update.
//
// In:  the 84 arguments of the run driver's call (stage arrays, lists, INTV/REALV, the integer
//      and real work areas); the model arrays are reached through KDXR_WUDL03 in the real work
//      area (2-8 enthalpy and base-K models, 9 ln S, 10/11 S/SB and ln(S/SB), 12 change per
//      stage, 13 weights, 14 settled flags (integer area), 17-20 ALPHA, CGAM, DGAM, ALPHA with the
//      activity factor, 22-25 outer vector, 26-30 inside vector, 82 XGAM, 83 inversion flags (integer area), 86,
//      87, 89 flow bounds); the rest of the driver's arrays comes from the data-store scratch.
// Out: the converged (or last) column state in the stage arrays; iteration history.
// Status: word 7 of UU_KDXRC1: 0, kCmbalFailed, kColumnDriesUp, kComponentBalanceFailed,
//      kSubcoolingAboveBubble, kDesignSpecOptimum/kDesignSpecTolerance, kNotConverged, kNotBuilt
//      (see end_of_run).
// Kept state: none between calls; the loops' state lives in one Driver for the call.
//
// Convergence decisions never depend on whether a message was printed: every status is set
// before its message is offered to the engine.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/progress.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/du.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/designspec/designspec.h"
#include "src/insideout/driver_calls.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/profile_listing.h"
#include "src/shared/acid_gas_rating.h"
#include "src/insideout/simple.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/sizing/sizing.h"
#include "src/shared/acid_gas.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/vectors.h"
#include "src/shared/weights.h"

namespace kdx {

using fmt::G;
using fmt::I;
using fmt::X;

namespace {

namespace W = wudl03;

// Outcome of the inside loop of one middle pass.
enum class Inside { Converged, Limit, Failed, BalanceFailed };

Name8 me() { return name8("UDL03"); }

struct Driver : insideout::WorkAreas {
  // A column that met the outside loop's test at its last iteration with a trace still off its
  // own relation: the one the failure names.
  insideout::StageMiss trace_miss;
  // Counts and options.
  Int n = 0, nc = 0, nsc = 0, ni = 0, no = 0, nfcol = 0, nv = 0, nva = 0, nda = 0;
  bool logm = false, absorber = false, cold = false;
  // The component balance may take the local liquid model by substitution (a column without
  // condenser and reboiler), and the state of the first inside loop it would start again from.
  bool subst_ok = false;
  std::vector<std::vector<Real>> first_state;
  // The end balances' flow bounds at the first loop's start.
  decltype(KDXR_KDXC14) first_ends{};
  decltype(KDXR_KDXMIN) first_mins{};
  Real first_tlo = 0, first_thi = 0;  // the first profile's coldest and hottest stages
  Real clock = 0;  // elapsed run time at the last time check, seconds
  // Stage arrays and lists of the call.
  RVec q, wv, wl, p, t, l, v, f, uf, rl, rv, s, tref, ftot, u;
  IVec vdraw, ldraw, nofeed, ids, opt;
  RMat x, y, feed, eff;
  Real* realv = nullptr;
  // The thermosyphon reboiler's outlet liquid and vapour, the block's control record and the run
  // driver's second argument, handed to the reboiler after the middle loop.
  Real *xreb = nullptr, *yreb = nullptr;
  // A reboiler solved with the column: the outlet's fitted volatilities and weights, and the
  // molecular weights of the column's components and the duty routine's work sections.
  std::vector<Real> reb_store;
  std::vector<Real> fit_mw;  // the refit's weights by engine component number
  RVec reb_alpha, reb_w, reb_mw, reb_work;
  insideout::PairedDuty reb_duty;
  const Int* blkctl = nullptr;
  const Word* arg2 = nullptr;
  bool hydraulic = false, acid = false;
  // Root-mean-square change the last acid-gas efficiency update asked for: the efficiencies move
  // by a damped, limited step, so the column is not solved while they still move.
  Real acid_change = 0.0;
  // The whole input vectors, for the rating of the sections between outside iterations.
  IVec intv_all;
  RVec realv_all;
  // Feeds, efficiencies and the input vector for the acid-gas efficiencies.
  Int nfeed = 0;
  Real *effs = nullptr, *feedflows = nullptr;
  const Int* intv = nullptr;
  RVec agwork;
  RMat kval;
  const Word* blockid = nullptr;
  Int handle = 0;  // the block's handle for its progress records
  // Model and loop arrays of the work area.
  // The stage stripping factors S travel in the call's own array; the inside vector holds them
  // relative to the base factor SB (which the component balance finds), as ln(S/SB).
  RVec hla, hlb, hva, hvb, a, b, kb, lns, srel, lnsrel, change, xo, xoold, dout, doold, xi, ci, ri, riold, bi, lmin,
      vmin, lmax, mw;
  IVec settled;
  RMat weight, alpha, cgam, dgam, alphag, xgam;
  IMat ginv;
  // Driver scratch.
  RVec igwork, lref, vref, tv, dstage, dstage2, dstage3, kbv, av, bv, dnc, dnc2, dnc3, coolr, zero_stage;
  RMat lc, vc, phv, dmat, fit38;
  IVec order, split, pos, izero, lcode, vcode, uidx, dcount;
  IMat lgsrc;
  RVec lgiven, vgiven;
  insideout::Coolants cool;
  // Loop state.
  Real e = 1.0, eps = 1.0, m = 0.0, tau = 0.0, phi = 1.0, tol = 0.0, dstol = 0.0;
  std::vector<Real> errors;  // the outside error of every outside iteration, for the failure's advice
  Int s_open = 1, outcome = 0, floorflag = 0, bound = 0, stepb = 0, k = 0, ilsum = 0, dried = 0, bounded_iters = 0;
  Int hfit = 1;
  Int selected = 0;
  RVec oabs, owork;
  IVec oflags;
  bool broyden_ok = false;
  // The enthalpy lines of before the outside loop's last refit (logarithmic form).
  insideout::EnthalpyLines lines_before;
  Int wg_outer = -1, wg_inner = -1, bry_state = -1, refresh = 0, bry_start = 0, near = 0, mlwork = 0;
  // inside_hard: an inside loop failed otherwise than by running out of iterations; one that ran
  // out with its error below the outside tolerance still leaves a column that meets it.
  bool inside_fail = false, inside_hard = false, dsmode = false, ds_pending = true, broyden = false, half = false, first_inside = true,
       all_met = false;
  Real dl3err_entry = 0.0;
  // Design specifications and manipulated variables of the call (see bind_design).
  struct Design {
    Int ns = 0, nfeed = 0;
    const Int *type = nullptr, *basis = nullptr, *phase = nullptr, *stage = nullptr, *comp = nullptr,
              *prod = nullptr, *bref = nullptr, *prop = nullptr, *bphs = nullptr, *sactive = nullptr,
              *vactive = nullptr, *vrtype = nullptr, *vrindx = nullptr;
    const Real *value = nullptr, *scale = nullptr, *weight = nullptr, *zfeed = nullptr, *upper = nullptr,
               *lower = nullptr;
    Real *fval = nullptr, *calc = nullptr, *feedf = nullptr, *dxmax = nullptr, *dfp = nullptr, *vrvalu = nullptr,
         *qhstr = nullptr;
    Real tol = 0.0;  // REALV 133
    // Feed data of the feed-flow variables and the driver's own scratch lists.
    const Int *lstage = nullptr, *vstage = nullptr;
    const Real *vfrac = nullptr, *hl = nullptr, *hv = nullptr, *xf = nullptr, *yf = nullptr;
    RVec fweight, feedg, qloss, ratios, ubas, wbas, spare;
    IVec hpos, phas, pv;
    // Side-draw-to-feed ratios by stage (liquid, vapour draws) and each variable's draw phase.
    Real *uratio = nullptr, *wratio = nullptr;
    const Int* vrphas = nullptr;
    bool first = true;
  } ds;
};

// ---- levels and history --------------------------------------------------------------------

struct Levels {
  Int h = 0;
  bool t5 = false, t6 = false, t7 = false, mid_banner = false, in_banner = false, hist_compact = true,
       term_mid = false, term_in = false, term_compact = true;
};

Levels levels(const Driver& d) {
  Levels lv;
  lv.h = ZMTH_KDXRC3.i(15);
  const Int w = ZMTH_KDXRC3.i(23);
  lv.t5 = w >= 5 || (w >= 4 && DMS_GLOBAL.i(44) == 1);
  lv.t6 = w >= 6;
  lv.t7 = w >= 7;
  lv.mid_banner = d.nv >= 1 && lv.h >= 5;
  lv.in_banner = lv.h >= 6;
  lv.hist_compact = !lv.mid_banner && !lv.in_banner;
  lv.term_mid = d.nv >= 1 && (lv.h >= 7 || lv.t6);
  lv.term_in = lv.h >= 8 || lv.t7;
  lv.term_compact = !lv.term_mid && lv.h < 8 && !lv.t7;
  return lv;
}

// A progress record of the iteration for the engine's monitor, while it asks for them.
bool progress_wanted() { return DMS_MAXWRK.i(1) >= 1; }

void progress(const Driver& d, Int kind, const std::vector<Int>& ints, const std::vector<Real>& reals) {
  if (!progress_wanted()) return;
  static const std::string blank(80, ' ');
  const Int code = 12, one = 1, nints = static_cast<Int>(ints.size()), nreals = static_cast<Int>(reals.size()),
            none = 0;
  DMS_WRTTR2(&code, &kind, &d.handle, &one, &nints, ints.data(), &nreals, reals.data(), &none, blank.data(), &none);
}

void history_header(const Driver& d) {
  const Levels lv = levels(d);
  const std::vector<std::string> lines = {"", X(6) + " Convergence iterations:", X(9) + "OL   ML   IL     Err/Tol"};
  if (lv.h >= 4 && lv.hist_compact)
    for (const auto& s : lines) history(s);
  if ((lv.h >= 6 || lv.t5) && lv.term_compact) terminal(lines);
}

std::string outside_compact(const Driver& d) {
  return X(6) + I(UU_KDXRC1.i(uurc1::OUTER), 5) + I(d.k, 5) + I(d.ilsum, 5) + X(3) + G(d.tol > 0 ? d.e / d.tol : d.e, 13, 5);
}

std::vector<std::string> outside_banner(const Driver& d) {
  return {"", " *** OUTSIDE LOOP ***" + I(UU_KDXRC1.i(uurc1::OUTER), 5) + I(d.k, 5) + I(d.ilsum, 5) + G(d.e, 13, 5)};
}

void history_outside(const Driver& d) {
  const Levels lv = levels(d);
  if (lv.h >= 4) {
    if (lv.hist_compact) history(outside_compact(d));
    else for (const auto& s : outside_banner(d)) history(s);
  }
  if (lv.h >= 6 || lv.t5) {
    progress(d, 270, {UU_KDXRC1.i(uurc1::OUTER), d.k, d.ilsum}, {d.e});
    if (lv.term_compact) terminal({outside_compact(d)});
    else terminal(outside_banner(d));
  }
  if (lv.h >= 5) history(" ");
  // The monitor marks the end of the iteration where the terminal would get a blank line.
  if (lv.h >= 7 || lv.t5) {
    if (progress_wanted()) progress(d, 260, {}, {});
    else terminal({" "});
  }
}

void history_inside(const Driver& d, Int j) {
  const Levels lv = levels(d);
  const std::string line = X(8) + "** INSIDE LOOP **" + I(j, 5) + G(d.eps, 13, 5);
  if (lv.in_banner) history(line);
  if (lv.term_in) {
    progress(d, 250, {j}, {d.eps});
    terminal({line});
  }
}

void history_middle(const Driver& d) {
  const Levels lv = levels(d);
  const std::string line = X(4) + "** MIDDLE LOOP **" + I(d.k, 5) + G(d.m, 13, 5);
  if (lv.mid_banner) history(line);
  if (lv.term_mid) {
    progress(d, 280, {d.k}, {d.m});
    terminal({line});
  }
}

// ---- calls of the inner and outer routines ----------------------------------------------------

void refit_initial(Driver& d) { insideout::refit_initial_models(d, d.hfit); }

// The refit inside the outside loop; answers the change measure.
Real refit(Driver& d) { return insideout::refit_models(d); }

void udlrin(Driver& d, bool pack, bool unpack, bool diff) {
  const Int ip = pack ? -1 : 0, iu = unpack ? -1 : 0, id = diff ? -1 : 0, zero = 0;
  UDLRIN(d.n, d.ni, ip, iu, id, zero, d.xi, d.ci, d.ri, d.ids, d.x, d.s, d.srel, d.lnsrel, d.l, d.v, d.wl, d.wv,
         d.rl, d.rv, d.ldraw, d.vdraw, d.t, d.f, d.uf, d.q, d.blockid, d.ftot, d.order, d.split, d.nc, d.lcode, d.vcode,
         d.lmin, d.vmin, d.lmax, d.pos);
}

// The absorber's base factor stays 1, so its relative stripping factors, which the inside vector
// packs, are the stage factors themselves.
void absorber_energy_balance(Driver& d) {
  d.floorflag = 0;
  EMBABS(d.n, d.nc, d.nfcol, d.ids, d.f, d.feed, d.nofeed, d.ftot, d.uf, d.q, d.wl, d.wv, d.ldraw, d.vdraw, d.kb,
         d.a, d.b, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.x, d.y, d.t, d.l, d.v, d.tv, d.dstage, d.s, d.lref,
         d.srel, d.lnsrel, d.floorflag, d.igwork, d.tau, d.cool.stage, d.cool.tin, d.cool.cp, d.cool.ua,
         d.cool.flow);
}

// Initialisation passes of an absorber before its energy balance takes over: factors from the
// base-K model at the current temperatures.
void absorber_factors(Driver& d) {
  FWATER(d.n, d.ldraw, d.vdraw, d.l, d.v, d.wl, d.wv, d.rl, d.rv, d.dstage, d.srel, d.kb, d.t, d.tref, d.a, d.b);
  for (Int j = 1; j <= d.n; ++j)
    if (d.srel(j) > 0.0) d.lnsrel(j) = std::log(d.srel(j));
}

void energy_balance(Driver& d) {
  if (d.absorber) {
    absorber_energy_balance(d);
    return;
  }
  d.floorflag = 0;
  EMBAL(d.n, d.nc, d.nfcol, d.ids, d.f, d.feed, d.nofeed, d.ftot, d.uf, d.q, d.wl, d.wv, d.ldraw, d.vdraw, d.kb,
        d.a, d.b, d.kbv, d.av, d.bv, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.x, d.y, d.t, d.tv, d.dstage, d.l, d.v,
        d.rl, d.rv, d.s, d.lns, d.srel, d.lnsrel, d.floorflag, d.bound, d.lref, d.vref, d.lmin, d.vmin, d.lmax,
        d.cool.stage, d.cool.tin, d.cool.cp, d.cool.ua, d.cool.flow, d.stepb, DMS_PLEX);
}

// In the logarithmic form the outer update moves ALPHA itself, so the balance solves with it;
// otherwise it starts from the volatilities with the local activity factor of the last refit.
void component_balance(Driver& d) {
  const Int p = d.nc * d.n, strict = d.dsmode ? -1 : 0;
  RMat used = d.logm ? d.alpha : d.alphag;
  if (d.absorber) {
    CMBABS(d.n, d.nc, p, d.nfcol, d.tau, d.ids, d.feed, d.nofeed, d.order, d.split, used, d.ldraw, d.vdraw, d.rl,
           d.rv, d.srel, d.s, d.kb, d.lc, d.vc, d.x, d.y, d.alpha, d.cgam, d.f, d.l, d.v, d.wl, d.wv, d.ftot, d.uf,
           d.q, d.a, d.b, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.t, d.dstage, strict, d.outcome, d.dstage2, d.k);
    return;
  }
  CMBAL(d.n, d.nc, p, d.nfcol, d.tau, d.ids, d.feed, d.nofeed, d.order, d.split, used, d.ldraw, d.vdraw, d.rl,
        d.rv, d.srel, d.s, d.kb, d.lc, d.vc, d.x, d.y, d.alpha, d.cgam, d.f, d.l, d.v, d.wl, d.wv, d.ftot, d.uf, d.q,
        d.a, d.b, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.t, d.dstage, strict, d.outcome, d.dstage2, d.k, d.dgam,
        d.ginv, DMS_PLEX);
}

// A reboiler given its circulation and an outlet condition sets the bottom duty from the
// current bottom liquid before the energy balance uses it; given an outlet temperature or rise,
// the duty moves towards the reboiler's by the bracketed secant of PairedDuty.
void reboiler_duty(Driver& d) {
  if (d.reb_alpha.size() == 0) return;
  const Real qc = d.q(d.n);
  insideout::paired_reboiler_duty(d);
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  if (code == 5 || code == 6)
    d.q(d.n) = KDXR_KDXRC4.r(kdxrc4::QN) =
        d.reb_duty.next(code, qc, d.q(d.n), UU_KDXC16.r(kdxc16::VF), UU_KDXRC1.i(uurc1::INNER) == 1);
}

void basis_conversion(Driver& d) {
  insideout::convert_bases(d.nc, d.n, d.ids, d.x, d.y, d.lcode, d.wl, d.lgiven, d.vcode, d.wv, d.vgiven, d.ldraw,
                           d.vdraw);
}

void outer_vector(Driver& d, bool pack, bool unpack, bool diff) {
  const Int ip = pack ? -1 : 0, iu = unpack ? -1 : 0, id = diff ? -1 : 0;
  if (d.logm) {
    XLOGCL(d.n, d.nsc, d.nc, d.no, ip, iu, id, d.xo, d.dout, d.alpha, d.hla, d.hva, d.a, d.dnc3);
    return;
  }
  Real err = 0.0, a14 = 0.0;
  const Int pflag = 0;
  const bool reb = d.reb_alpha.size() > 0;
  TSTLIM(d.nc, d.n, d.nsc, d.no, ip, iu, id, d.xo, d.dout, d.x, d.y, d.t, d.settled, a14, err,
         &UU_KDXC17(kdxc17::THERMO), UU_KDXC16.r(kdxc16::TOUT), reb ? RVec(d.xreb, d.nc) : d.dnc,
         reb ? RVec(d.yreb, d.nc) : d.dnc2, pflag, d.p);
  if (diff) d.e = err;
}

// ---- start -----------------------------------------------------------------------------------

// Components lightest first, from the volatility the current profiles show (ties keep the
// list order).
void volatility_order(Driver& d) {
  RVec key = d.dnc;
  for (Int i = 1; i <= d.nc; ++i) {
    Real sum = 0.0;
    for (Int j = 1; j <= d.n; ++j) {
      const Real xv = d.x(i, j), yv = d.y(i, j);
      if (xv > 0.0 && yv > 0.0) sum += std::log(yv / xv);
    }
    key(i) = sum;
    d.order(i) = i;
  }
  for (Int k = 2; k <= d.nc; ++k)
    for (Int m = k; m > 1 && key(d.order(m)) > key(d.order(m - 1)); --m) std::swap(d.order(m), d.order(m - 1));
}

bool carve_scratch(Driver& d, insideout::Scratch& sc) {
  const Int n = d.n, nc = d.nc, ns = n + 1;
  const Int need = 20 * ns + 7 * nc * ns + 12 * (nc + 2);
  if (!sc.fits(need + 64)) return false;
  auto rv = [&](Int len) { return sc.take(len); };
  auto iv = [&](Int len) { return ivec(sc.take_words(len), len); };
  auto rm = [&](Int r, Int c) { return RMat(sc.take(r * c).data(), r, c); };
  d.lref = rv(ns), d.vref = rv(ns), d.tv = rv(ns);
  d.dstage = rv(ns), d.dstage2 = rv(ns), d.dstage3 = rv(ns), d.kbv = rv(ns), d.av = rv(ns), d.bv = rv(ns);
  d.coolr = rv(ns), d.zero_stage = rv(ns);
  d.dnc = rv(nc + 2), d.dnc2 = rv(nc + 2), d.dnc3 = rv(nc + 2), d.igwork = rv(2 * (nc + 2));
  d.lc = rm(nc, n), d.vc = rm(nc, n), d.phv = rm(nc, n), d.dmat = rm(nc, n), d.fit38 = rm(nc, n);
  // The ln-gamma sources are the chemistry set-up's (its activity-basis matrix); a scratch of
  // zeros only where the set-up laid none out.
  d.lgsrc = KDXR_RDREAC.i(rdreac::KIND) >= 1
                ? IMat(reinterpret_cast<Int*>(d.iplex + (KDXR_RDREAC.i(rdreac::KIND) - 1)), nc, n)
                : IMat(iv(nc * n).data(), nc, n);
  d.kval = rm(nc, n), d.agwork = rv(2 * nc);
  d.order = iv(nc + 2), d.split = iv(nc + 2), d.izero = iv(nc + 2);
  d.pos = iv(ns), d.uidx = iv(ns), d.dcount = iv(ns);
  d.lcode = iv(ns), d.vcode = iv(ns), d.lgiven = rv(ns), d.vgiven = rv(ns);
  // The Broyden outer update needs its matrix in the work area; without it the bounded Wegstein
  // step carries the outside loop to the end.
  d.broyden_ok = d.has(72) && sc.fits(4 * d.no + 64);
  if (d.broyden_ok) d.oabs = rv(d.no), d.owork = rv(2 * d.no), d.oflags = iv(d.no);
  return true;
}

// Draw bases given on a mass or volume basis (data-store arrays of KDXR_RDIBAS words 5 to 8).
void draw_bases(Driver& d) {
  auto& bas = KDXR_RDIBAS;
  if (bas.i(5) >= 1) d.lcode = IVec(reinterpret_cast<Int*>(d.iplex + (bas.i(5) - 1)), d.n);
  if (bas.i(6) >= 1) d.vcode = IVec(reinterpret_cast<Int*>(d.iplex + (bas.i(6) - 1)), d.n);
  if (bas.i(7) >= 1) d.lgiven = RVec(reinterpret_cast<Real*>(d.rplex + (bas.i(7) - 1)), d.n);
  if (bas.i(8) >= 1) d.vgiven = RVec(reinterpret_cast<Real*>(d.rplex + (bas.i(8) - 1)), d.n);
}

// The smallest inside-loop tolerance. The run ends only when the inside error is also below the
// outside tolerance, so an inside loop that may stop above it (a tight TOL-OL beside the default
// floor) would leave convergence to chance and the outer refit to the inside loop's noise: the
// floor follows the outside tolerance down, in the ratio the loop keeps between the two errors.
Real inside_floor(const Driver& d) {
  const Real floor = UU_KDXRC7.r(2), ratio = UU_KDXRC7.r(23) * d.tol;
  return ratio > 0.0 ? std::min(floor, ratio) : floor;
}

// Steps 1, 2, 4 and 5 of the start.
void start(Driver& d, bool& repeat, Int& p1, Int& pl) {
  d.dl3err_entry = KDXR_DL3ERR.r(dl3err::FLASH);
  KDXR_KDXC14.r(kdxc14::FACTOR) = 0.8;
  d.stepb = (KDXR_KDXRC8.on(kdxrc8::NOCONT) || (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && !KDXR_KDXRC8.on(kdxrc8::TGIVEN))) ? -1 : 0;
  d.phi = UU_KDXRC7.r(10);
  d.tau = UU_KDXRC7.r(3);
  d.tol = UU_KDXRC7.r(1);
  d.dstol = UU_KDXRC7.r(4);
  UU_KDXC11.r(uufw::FWR) = 0.0;
  UU_KDXC11.r(uufw::FWP) = 0.0;
  UU_RDXTRU.i(1) = 0;
  KDXR_KDXMIN.r(1) = KDXR_KDXC14.r(kdxc14::D);
  KDXR_KDXMIN.r(2) = KDXR_KDXC14.r(kdxc14::B);
  KDXR_KDXMIN.r(3) = KDXR_KDXC14.r(kdxc14::L1);
  KDXR_KDXMIN.r(4) = KDXR_KDXC14.r(kdxc14::VN);
  // A column without condenser and reboiler, under the linear outer form, may leave the
  // continuation for substitution (see inside_loop); it starts on the continuation.
  d.subst_ok = !d.logm && d.intv && d.intv[intv::CONDENSER_CODE - 1] == 0 && d.intv[intv::REBOILER_CODE - 1] == 0;
  KDXR_KDXRC8.set(kdxrc8::SUBST, false);
  KDXR_KDXRC8.set(kdxrc8::LOGSTEP, false);
  d.cold = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  if (d.cold) {
    p1 = UU_KDXRC2.i(uurc2::ABS_PASSES) + 1;
    pl = UU_KDXRC2.i(uurc2::COLD_PASSES);
    if (d.nva > 0 && d.dstol <= 0.0) {
      d.tau = inside_floor(d);
      d.phi = 0.5;
    }
  } else {
    p1 = pl = 1;
    d.tau = std::max(UU_KDXRC7.r(23) * d.tol, inside_floor(d));
    if (d.nva > 0) {
      d.tau = inside_floor(d);
      d.phi = 0.5;
    }
  }
  d.hydraulic = pressures_from_sections();
  d.acid = GETFLG();
  if (d.blockid != nullptr) DMS_FIBLK(d.blockid, &d.handle);
  repeat = UU_KDXRC2.i(uurc2::IINIT) == uurc2::CRUDE && !d.absorber && d.cold;
  d.hfit = d.absorber && d.cold ? 0 : 1;
}

// ---- time and stop checks ------------------------------------------------------------------

// A cold start that would meet the run's time limit within 5 seconds stops before the outside
// loop (-98); one whose next outside iteration would not finish in the time left stops after this
// one (-99), leaving a column the user can restart from.
bool time_left_for_first(Driver& d) {
  if (!d.cold) return true;
  d.clock = insideout::elapsed_seconds();
  if (DMS_RGLOB.r(dmsw::TIME_LIMIT) - d.clock > 5.0) return true;
  d.status() = kNoTimeToStart;
  return false;
}

bool time_left_for_next(Driver& d) {
  const Real now = insideout::elapsed_seconds(), iteration = now - d.clock;
  d.clock = now;
  if (!d.cold || 2.0 * iteration < DMS_RGLOB.r(dmsw::TIME_LIMIT) - now) return true;
  d.status() = kNoTimeToContinue;
  return false;
}

// The profile tables of the history (trace level 6 and above).
void list_profiles(const Driver& d, const char* title) {
  insideout::ProfileTables pt;
  pt.routine = "UDL03", pt.title = title, pt.n = d.n;
  pt.f = d.f, pt.uf = d.uf, pt.wl = d.wl, pt.wv = d.wv, pt.q = d.q;
  pt.t = d.t, pt.p = d.p, pt.l = d.l, pt.v = d.v, pt.x = d.x, pt.y = d.y;
  pt.ids = &d.ids(1), pt.opt = &d.opt(1);
  insideout::list_profiles(pt);
}

// ---- initialisation passes -----------------------------------------------------------------

void initialisation(Driver& d, bool repeat, Int p1, Int pl) {
  const Int cfg = UU_KDXRC1.i(uurc1::CLASS);
  Int i = 0;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  bool first = true;
  for (;;) {
    if (first && !d.absorber && (cfg == 1 || cfg == 2 || cfg == 4 || cfg == 6))
      CSTFLG(d.n, d.nc, d.wl, d.wv, d.ftot, d.order, d.split);
    first = false;
    refit_initial(d);
    // A refit that stopped the run (a utility the property system cannot evaluate) leaves
    // nothing to balance.
    if (d.failed()) return;
    if (d.absorber && i < p1) absorber_factors(d);
    else energy_balance(d);
    if (i == 0) list_profiles(d, "UDL03 - INITIAL PROFILES");
    if (d.floorflag < 0) {
      d.status() = kCmbalFailed;
      return;
    }
    if (!time_left_for_first(d)) return;
    udlrin(d, true, false, false);
    UU_KDXRC1.i(uurc1::OUTER) = 0;
    if (d.absorber && i >= pl) return;
    component_balance(d);
    if (d.outcome == 2 || d.failed()) {
      if (!d.failed()) d.status() = kCmbalFailed;
      return;
    }
    basis_conversion(d);
    if (d.absorber) {
      if (++i >= p1) d.hfit = 1;
      continue;
    }
    if (!repeat) return;
    ++i;
    if (i > pl) return;
    for (Int j = 1; j <= d.n; ++j) d.t(j) = d.tref(j);
    UU_KDXRC1.i(uurc1::OUTER) = -1;
  }
}

void between_phases(Driver& d) {
  if (!d.logm) outer_vector(d, true, false, false);
  refit_initial(d);
  if (d.logm) outer_vector(d, true, false, false);
  history_header(d);
  d.wg_outer = d.wg_inner = -1;
  d.ds_pending = true;
}

// ---- inside loop ---------------------------------------------------------------------------

// The arrays the first inside loop of a column starts from and changes.
std::vector<Real*> first_arrays(Driver& d, std::vector<Int>& sizes) {
  std::vector<Real*> a;
  sizes.clear();
  const auto vec = [&](RVec v) { a.push_back(v.data()), sizes.push_back(v.size()); };
  const auto mat = [&](RMat m) { a.push_back(m.data()), sizes.push_back(m.rows() * m.cols()); };
  for (RVec v :
       {d.t, d.l, d.v, d.s, d.q, d.rl, d.rv, d.tref, d.kb, d.srel, d.lnsrel, d.lns, d.xi, d.ci, d.ri, d.riold, d.bi})
    vec(v);
  for (RMat m : {d.x, d.y, d.alphag, d.lc, d.vc}) mat(m);
  // The flow bounds each energy balance sets for the next pass: those of a loop that ran off
  // would hold the new one to half its runaway flows.
  for (RVec v : {d.lmin, d.vmin, d.lmax})
    if (v.size() > 0) vec(v);
  return a;
}

void keep_first_state(Driver& d) {
  std::vector<Int> sizes;
  const std::vector<Real*> a = first_arrays(d, sizes);
  d.first_state.assign(a.size() + 1, {});
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k]) d.first_state[k].assign(a[k], a[k] + sizes[k]);
  auto& r6 = KDXR_KDXRC6;
  d.first_state.back() = std::vector<Real>{
      r6.r(kdxrc6::SB),          r6.r(kdxrc6::SBSAVE), r6.r(kdxrc6::SBMIN), r6.r(kdxrc6::SBMAX), d.eps,
      d.first_inside ? 1.0 : 0.0};
  d.first_ends = KDXR_KDXC14;
  d.first_mins = KDXR_KDXMIN;
  d.first_tlo = d.first_thi = d.t(1);
  for (Int j = 1; j <= d.n; ++j)
    d.first_tlo = std::min(d.first_tlo, d.t(j)), d.first_thi = std::max(d.first_thi, d.t(j));
}

void restore_first_state(Driver& d) {
  std::vector<Int> sizes;
  const std::vector<Real*> a = first_arrays(d, sizes);
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] && d.first_state[k].size() == static_cast<size_t>(sizes[k]))
      std::copy(d.first_state[k].begin(), d.first_state[k].end(), a[k]);
  auto& r6 = KDXR_KDXRC6;
  const std::vector<Real>& w = d.first_state.back();
  r6.r(kdxrc6::SB) = w[0], r6.r(kdxrc6::SBSAVE) = w[1], r6.r(kdxrc6::SBMIN) = w[2], r6.r(kdxrc6::SBMAX) = w[3];
  d.eps = w[4];
  KDXR_KDXC14 = d.first_ends;
  KDXR_KDXMIN = d.first_mins;
  d.refresh = 0;
  d.first_inside = w[5] != 0.0;
  d.bry_state = -1;
  d.bound = 0;
}

// An adiabatic column's stages stay within some tens of kelvin of where they start: a stage
// 150 K above the first profile's hottest or 100 K below its coldest is a runaway.
bool ran_off(const Driver& d) {
  for (Int j = 1; j <= d.n; ++j)
    if (d.t(j) > d.first_thi + 150.0 || d.t(j) < d.first_tlo - 100.0) return true;
  return false;
}

// By substitution the inside loop steps the logarithmic stripping factors, as STANDARD's does: a
// step in the liquid flows alone reaches the component balance only through the factors the
// energy balance last made, and on an absorber it swings stage by stage down the column. The
// logarithmic layout has the bottom factor where the linear one has the top and bottom liquids,
// plus the side-draw ratios; it switches only where the vector's room holds it.
void log_steps(Driver& d) {
  const Int h = UU_KDXRC1.i(uurc1::CLASS);
  const bool water = UU_KDXC12.on(uufw::FWON);
  Int lin = 0, lg = 0;
  if (h == -9 || h == 4 || h == 6) lin = 1;
  else if (h == 2) lin = d.n - 1 >= 2 ? 0 : 1;
  else if (h != 1) lin = 2;
  if (!water && (h == 1 || h == 3 || h == 5 || h == 7 || h == 9)) {
    lg = 1;
  } else {
    lg = 1 + (on(d.ldraw(1)) ? 1 : 0) + ((h == 2 || h == 4) ? 1 : 0) + (h == 6 && on(d.vdraw(1)) ? 1 : 0);
  }
  for (Int k = 2; k <= d.n - 1; ++k) lg += on(d.ldraw(k)) ? 1 : 0;
  for (Int k = 2; k <= d.n; ++k) lg += on(d.vdraw(k)) ? 1 : 0;
  const Int ni = d.ni - lin + lg;
  if (ni > d.ni || ni < 1) return;
  d.ni = ni;
  d.xi = RVec(d.xi.data(), ni), d.ci = RVec(d.ci.data(), ni), d.ri = RVec(d.ri.data(), ni);
  d.riold = RVec(d.riold.data(), ni);
  if (d.bi.size() > 0) d.bi = RVec(d.bi.data(), ni * ni);
  KDXR_KDXRC8.set(kdxrc8::LOGSTEP, true);
  udlrin(d, true, false, false);
}

Inside inside_loop(Driver& d, Int& spent) {
  const Int maxil = std::max<Int>(UU_KDXRC2.i(uurc2::MAXIL), 1);
  // The first step of a loop must not update the quasi-Newton matrix: the change of the residual
  // since the last loop comes from the refitted models, not from the last step.
  d.refresh = 0;
  const bool guard = d.subst_ok && !KDXR_KDXRC8.on(kdxrc8::SUBST) && UU_KDXRC1.i(uurc1::OUTER) == 1 && !d.dsmode;
  if (guard) keep_first_state(d);
  for (Int j = 1;; ++j) {
    UU_KDXRC1.i(uurc1::INNER) = j;
    d.bound = 0;
    if (!d.first_inside) {
      KDXR_RDREIN.i(1) = (d.dsmode && d.k >= 2) ? 2 : 1;
      udlrin(d, false, true, false);
      if (d.dsmode && d.k >= 2 && KDXR_RDREIN.i(2) == -1) return Inside::Failed;
    }
    d.first_inside = false;
    component_balance(d);
    // A later pass of a design step that fails its balance, in either form, is the step's
    // failure: the middle loop retreats from the move instead of the outside loop giving up.
    if (d.outcome >= 1 && d.dsmode && d.k >= 2) return Inside::Failed;
    if (d.outcome == 2) return Inside::BalanceFailed;
    reboiler_duty(d);
    energy_balance(d);
    if (d.floorflag < 0) return Inside::BalanceFailed;
    basis_conversion(d);
    if (d.bound != 0) ++d.bounded_iters;
    udlrin(d, false, false, true);
    ++spent;
    if (UU_KDXRC2.i(uurc2::IILM) != 0) {
      Int accept = d.outcome == 0 ? 1 : 0;
      ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::INNER), &d.wg_inner, &d.ni, &d.xi(1), &d.ci(1), &d.ri(1), &d.riold(1), &d.eps, &accept,
                  &UU_KDXRC7.r(16), &UU_KDXRC7.r(17));
      d.wg_inner = d.outcome > 0 ? -1 : 0;
    } else {
      const bool fresh_pass = UU_KDXRC1.i(uurc1::OUTER) == 1 && j == 1 && d.ilsum < 3 * d.k;
      const Int reset = (d.outcome > 0 || fresh_pass) ? -1 : d.bry_state;
      const Int adv = -1;
      BRYUPD(reset, d.refresh, adv, d.ni, d.xi, d.ci, d.ri, d.riold, d.bi, d.eps);
      d.bry_state = d.outcome > 0 ? -1 : 0;
    }
    history_inside(d, j);
    if (guard && !KDXR_KDXRC8.on(kdxrc8::SUBST) && ran_off(d)) {
      // The continuation carries the column off any state its feeds could reach: the first
      // inside loop begins again, the local model taken by substitution from here on.
      KDXR_KDXRC8.set(kdxrc8::SUBST, true);
      restore_first_state(d);
      log_steps(d);
      j = 0;
      continue;
    }
    if (d.failed()) return Inside::Failed;
    if (d.tau > d.eps) return Inside::Converged;
    if (j >= maxil) return Inside::Limit;
    d.refresh = d.eps > UU_KDXRC7.r(5) ? -1 : 0;
  }
}

// ---- middle loop ---------------------------------------------------------------------------

// Function values of the design specifications at the current column; m.
void evaluate_specs(Driver& d) { insideout::evaluate_design_specs(d, d.m); }

// The manipulated-variable values into the column (update call), with its re-initialisations.
void apply_vary(Driver& d) {
  auto& s = d.ds;
  const Int zero = 0, npv = 0, cfg = UU_KDXRC1.i(uurc1::CLASS);
  Word init{}, refresh{};
  set_flag(refresh, cfg == 1 || cfg == 2 || cfg == 4 || cfg == 6);
  MANVAR(d.nv, d.n, d.nc, s.nfeed, zero, &d.ids(1), zero, &d.wl(1), &d.wv(1), &d.l(1), &d.v(1), &d.f(1), &d.uf(1),
         &d.q(1), &d.s(1), &d.rl(1), &d.t(1), &d.ftot(1), &d.order(1), &d.split(1), s.qhstr, s.vrvalu, s.vrtype,
         s.vrindx, &s.hpos(1), init, refresh, s.lstage, s.vstage, s.vfrac, &s.fweight(1), s.hl, s.hv, s.xf, s.yf,
         reinterpret_cast<const Word*>(&d.nofeed(1)), &d.feed(1, 1), s.feedf, &s.ubas(1), &s.wbas(1), &s.pv(1),
         &s.pv(1), npv, zero, &s.spare(1), s.upper, s.lower, &s.spare(1), &s.spare(1), &d.x(1, 1), &d.y(1, 1),
         &s.qloss(1), s.uratio, s.wratio, &s.phas(1), &s.feedg(1), s.vactive);
}

// Middle-loop step 7: the active entries packed, one call of the middle loop, the new values
// scattered back and applied to the column.
void design_step(Driver& d, bool failed) {
  auto& s = d.ds;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Int nv = d.nv, ns = s.ns;
  auto words = [](Real* a) { return reinterpret_cast<Word*>(a); };
  auto vary = [&](Real* full, int word, Int mode) { VPACK(nv, nullptr, words(full), words(d.wr(word)), s.vactive, mode); };
  auto spec = [&](Real* full, int word) { VPACK(ns, nullptr, words(full), words(d.wr(word)), s.sactive, 1); };
  if (s.first)
    for (Int i = 0; i < nv; ++i) {
      d.wr(34)[i] = miss;  // no perturbation given: the middle loop sizes its own
      d.wr(33)[i] = d.wr(35)[i] = 0.0;
    }
  vary(s.vrvalu, 96, 1);
  vary(const_cast<Real*>(s.lower), 97, 1);
  vary(const_cast<Real*>(s.upper), 98, 1);
  vary(d.wr(34), 99, 1);
  vary(s.dxmax, 102, 1);
  vary(d.wr(33), 103, 1);
  vary(d.wr(35), 104, 1);
  spec(s.fval, 100);
  spec(s.dfp, 101);
  Word init{};
  set_flag(init, s.first);
  const Int fail = failed ? 1 : 0;
  DESIGN(fail, init, d.k, d.s_open, d.mlwork, d.e, d.m, d.ni, d.nva, d.nda, d.wr(96), d.wr(97), d.wr(98), d.wr(99),
         d.wr(100), d.wr(101), &d.xi(1), words(d.wr(31)), d.wr(32), d.wr(103), d.wr(102), d.wr(104), d.wr(36),
         d.wr(37), d.wr(38), d.wr(39), d.wr(40), d.wr(44), d.wr(42), d.wr(41), d.wr(43), s.tol);
  s.first = false;
  vary(s.vrvalu, 96, 0);
  vary(d.wr(34), 99, 0);
  vary(d.wr(33), 103, 0);
  vary(d.wr(35), 104, 0);
  d.dsmode = true;
  KDXR_KDXC14.r(kdxc14::FACTOR) = 1e-4;
  d.stepb = -1;
  d.ds_pending = false;
  apply_vary(d);
  d.all_met = d.s_open == 0;
}

// A guard against a middle loop that never ends: the design step's own limits (steps per cycle,
// consecutive failures) and the exit after the 21st failed pass end every cycle well before it.
// Reaching it leaves the middle loop as those exits do; whether the targets were met is the end
// of the run's to say.
constexpr Int kMiddlePassGuard = 1000;

Real outer_error(const Driver& d) { return d.e; }

// Answers the last inside outcome of the pass.
Inside middle_loop(Driver& d) {
  d.all_met = false;
  d.s_open = 1;
  d.ilsum = 0;
  for (d.k = 1;; ++d.k) {
    const Int before = d.ilsum;
    const Inside in = inside_loop(d, d.ilsum);
    UU_KDXITS.i(uuits::INNER) += d.ilsum - before;
    if (in == Inside::BalanceFailed) return in;
    // The pass's own failure is what the middle loop reacts to; the outside loop keeps the flag.
    const bool failed = in == Inside::Limit || in == Inside::Failed;
    if (failed) d.inside_fail = true;
    if (in == Inside::Failed) d.inside_hard = true;
    if (d.failed()) return in;
    if (d.nva == 0) return in;
    if (failed && d.k == 1) return in;
    if (failed && d.k >= 21) return in;
    if (!failed && d.s_open < 1) {
      const Levels lv = levels(d);
      if (lv.h >= 5 || lv.t6) {
        evaluate_specs(d);
        history_middle(d);
      }
      return in;
    }
    if (d.k >= kMiddlePassGuard) return in;
    if (d.dstol != 0.0) {
      const Int it = UU_KDXRC1.i(uurc1::OUTER);
      if (d.cold ? (it == 1 || d.dstol < outer_error(d)) : (it >= 2 && d.dstol < outer_error(d))) return in;
    }
    if (d.k == 1) ++d.mlwork;
    if (!failed) evaluate_specs(d);
    history_middle(d);
    design_step(d, failed);
    if (d.failed()) return in;
  }
}

// ---- outside loop --------------------------------------------------------------------------

void half_step(Driver& d) {
  for (Int i = 1; i <= d.no; ++i) d.xo(i) = 0.5 * (d.xo(i) + d.xoold(i));
  d.half = true;
  outer_vector(d, false, true, false);
  if (!d.logm) refit(d);
}

void inside_tolerance(Driver& d) {
  const auto& w = UU_KDXRC7;
  if (d.nva == 0 || (d.dstol > 0.0 && d.e > d.dstol)) {
    d.tau = std::max(inside_floor(d), std::min(w.r(3), w.r(23) * d.e));
    d.phi = d.e > 0.5 ? 0.5 : w.r(10);
  } else if (d.dstol > 0.0) {
    d.tau = inside_floor(d);
    d.phi = (d.all_met && d.e < 0.1) ? w.r(10) : 0.5;
  }
}

void outer_update(Driver& d) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  if (d.broyden) {
    const Int count = it - d.bry_start + 1;
    Real stepv = d.phi;
    if (count <= 1) {
      const Int excl = KDXR_KDXRC8.on(kdxrc8::NOCONT) ? -1 : 0, tr = UU_KDXC17.i(kdxc17::THERMO);
      ABSERR(d.n, d.nsc, d.selected, d.no, d.e, d.dout, d.oabs, d.oflags, excl, tr);
      // The selection marks the entries for the Broyden correction with 0; the outer-update pair
      // takes the Broyden entries as the flagged (non-zero) ones.
      for (Int i = 1; i <= d.no; ++i) d.oflags(i) = d.oflags(i) == 0 ? -1 : 0;
      stepv = 0.0;
    }
    DU_BWOL(&count, &d.no, &d.xoold(1), &d.xo(1), &d.doold(1), &d.dout(1), &d.oflags(1), &stepv, &UU_KDXRC7.r(11));
    if (d.selected != 0) {
      if (UU_KDXRC7.r(24) > d.e) d.near = -1;
      DU_BROYOL(&count, &d.near, &d.selected, &d.no, &d.xo(1), &d.xoold(1), &d.dout(1), &d.doold(1), d.wr(72),
                &d.oflags(1), d.owork.data());
    }
    return;
  }
  Int accept = d.inside_fail ? 0 : 1;
  ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::OUTER), &d.wg_outer, &d.no, &d.xo(1), &d.xoold(1), &d.dout(1), &d.doold(1), &d.eps, &accept,
              &d.phi, &UU_KDXRC7.r(11));
  if (accept == 1) d.wg_outer = 0;
}

AcidGasColumn acid_gas_args(const Driver& d) {
  return acid_gas_column(reinterpret_cast<const Int*>(d.iplex), reinterpret_cast<const Real*>(d.rplex), d.intv,
                         d.realv, d.feedflows, d.t(1), d.nc);
}

void acid_gas_efficiencies(Driver& d, Int) {
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nfeed) || !d.effs) return;
  d.acid_change = acid_gas_update(a, d.n, d.nc, d.nfeed, &d.ids(1), &d.opt(1), &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                                  &d.wl(1), &d.x(1, 1), &d.y(1, 1), d.agwork.data(), d.intv, d.realv, d.effs);
}

// End of the run: the acid-gas profiles on the history file when asked for.
void acid_gas_dump(Driver& d) {
  if (!d.intv || d.intv_all.size() < 948 || !AGTEST(d.intv)) return;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nfeed) || !d.effs) return;
  acid_gas_profile_dump(a, d.n, d.nc, d.nfeed, &d.ids(1), &d.opt(1), d.blockid, &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                        &d.wl(1), &d.x(1, 1), &d.y(1, 1), &d.kval(1, 1), d.agwork.data(), d.acid, d.effs);
}

// Step 6 of the outside iteration: with hydraulics or acid-gas efficiencies to follow, the
// thermosyphon reboiler of a single specification is brought up to the column's bottom first.
// A reboiler that cannot meet its specification is only left out of this iteration.
void after_middle_loop(Driver& d) {
  if (!d.hydraulic && !d.acid) return;
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  if (code >= 1 && code <= 4) {
    const Real tol = std::max(0.01 * d.tol, UU_KDXRC7.r(2));
    const Int k = 0, mode = 1;
    TREBPR(d.n, d.nc, &d.ids(1), &d.opt(1), nullptr, d.realv, &d.t(1), &d.p(1), &d.x(1, 1), &d.q(1), d.xreb, d.yreb,
           nullptr, nullptr, d.blkctl, d.arg2, nullptr, k, mode, tol);
    if (d.status() == kThermosyphonFailed) d.status() = 0;
  }
  // Rated sections with P-UPDATE move the pressures the next outside iteration solves at.
  if (d.hydraulic) {
    const Int fwater = on(UU_KDXC12.i(uufw::FWON)) ? 1 : 0;
    SectionCall between{d.intv_all, d.realv_all, d.iplex, d.rplex, fwater, false};
    between.errors_only = true;
    between.ld = d.wl.size() ? &d.wl(1) : nullptr;
    if (rate_sections(between) < 0 && d.status() == 0) d.status() = kPackingSizingFailed;
  }
  if (d.acid) acid_gas_efficiencies(d, code);
}

enum class Next { Again, Done };

// The outside loop's test is a mean change over every stage's models; the end-of-run check holds
// each stage's balances and equilibrium relations on their own, and a long column of many
// components can meet the one while a few stages (at a feed, at a composition front) still fail
// the other. The loop then goes on as it was, with the same steps, damping and step factor,
// until they pass. The logarithmic form measures its change at the refitted column. The linear
// form's outer vector is the profiles themselves, whose absolute change hardly sees a solute of a
// thousandth: where its local activity model follows only a component's own fraction while the
// method couples the solutes (a speciated liquid's ammonia and hydrogen sulphide), the loop can
// meet its tolerance with their K-values still a percent off. It is held to the property method's
// own K-values at its column; reaction columns are left to the end-of-run check. Both forms hold
// each component's own relation down to its traces, as the end-of-run check does: a stripper's
// bottoms trace ten stages from its feed can be a quarter off where every stage's sums pass.
insideout::StageMiss stage_misses(Driver& d, Real present) {
  insideout::RefitColumn c;
  c.t = d.t, c.tv = UU_KDXEFF.on(4) ? d.tv : RVec(), c.u = d.u, c.l = d.l, c.v = d.v, c.wl = d.wl, c.wv = d.wv;
  c.a = d.a, c.b = d.b, c.x = d.x, c.y = d.y, c.alpha = d.alpha;
  c.equilibrium = !UU_KDXEFF.on(1) && !UU_KDXEFF.on(2) && !UU_KDXEFF.on(4);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.present = present;
  if (!d.logm && KDXR_RDREA1.on(words::LREACT)) return {};
  return d.logm ? insideout::refit_stage_misses(c, d.lines_before,
                                                insideout::enthalpy_lines(d.hla, d.hlb, d.hva, d.hvb, d.tref), d.tol)
                : insideout::rigorous_equilibrium_misses(c, d.p, d.ids, &d.opt(1), d.tol);
}
void say_miss(Driver& d, const insideout::StageMiss& m, const char* what) {
  if (levels(d).h >= 4) history(insideout::stage_miss_line(m, what));
}
bool stages_meet_final_check(Driver& d) {
  const insideout::StageMiss m = stage_misses(d, insideout::RefitColumn{}.present);
  if (m.met()) return true;
  say_miss(d, m, ": LOOP GOES ON");
  return false;
}
// At the iteration limit the end-of-run check has the last word on a column that meets the test,
// unless only a trace still misses its own relation: the run then says so, and that more
// iterations converge it.
bool only_traces_miss(Driver& d) {
  const insideout::StageMiss m = stage_misses(d, insideout::RefitColumn{}.present);
  if (m.met() || !stage_misses(d, insideout::kMajorPresent).met()) return false;
  say_miss(d, m, ": A TRACE IS OFF");
  d.trace_miss = m;
  return true;
}

bool acid_moving(const Driver& d) { return d.acid && d.acid_change >= d.tol; }

Next outside_iteration(Driver& d) {
  auto& rc1 = UU_KDXRC1;
  KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
  ++rc1.i(uurc1::OUTER);
  d.half = false;
  const Int it = rc1.i(uurc1::OUTER);
  if (it >= 2) {
    if (d.floorflag == 1 && ++d.dried >= 3) return Next::Done;
    if (d.ds_pending && (d.bound != 0 || d.bounded_iters > 0))
      KDXR_KDXC14.r(kdxc14::FACTOR) = std::max(0.5 * KDXR_KDXC14.r(kdxc14::FACTOR), 0.01);
    if (!d.logm) udlrin(d, true, false, false);
  }
  d.bounded_iters = 0;
  d.dsmode = it >= 2 && d.nva > 0 && !d.ds_pending && (d.dstol >= d.e || d.dstol == 0.0);
  d.inside_fail = d.inside_hard = false;
  for (;;) {
    const Inside in = middle_loop(d);
    if (d.failed()) return Next::Done;
    if (in != Inside::BalanceFailed) break;
    if (d.dsmode && d.k >= 2) {
      d.inside_fail = d.inside_hard = true;
      break;
    }
    if (d.half || it == 1 || UU_KDXRC1.i(uurc1::INNER) > 1) {
      d.status() = kCmbalFailed;
      return Next::Done;
    }
    half_step(d);
  }
  KDXR_RDREIN.i(1) = 1;
  udlrin(d, false, true, false);
  if (KDXR_RDREIN.i(2) == -1) d.inside_fail = d.inside_hard = true;
  after_middle_loop(d);
  if (d.logm) {
    d.lines_before = insideout::enthalpy_lines(d.hla, d.hlb, d.hva, d.hvb, d.tref);
    d.e = refit(d);
  } else {
    outer_vector(d, false, false, true);
  }
  history_outside(d);
  d.errors.push_back(d.e);
  if (it == 2) {
    KDXR_RFRCRY.r(5) = d.e;
    KDXR_RFRCRY.r(6) = 2.0;
  }
  const bool test_met = d.tol > d.e && d.tol > d.eps && (d.all_met || d.nva == 0) && !d.inside_hard &&
                        !acid_moving(d);
  const bool last = it >= UU_KDXRC2.i(uurc2::MAXOL);
  if (test_met && (last ? !only_traces_miss(d) : stages_meet_final_check(d))) return Next::Done;
  if (!time_left_for_next(d) || insideout::stop_requested(d)) return Next::Done;
  if (it >= UU_KDXRC2.i(uurc2::MAXOL)) {
    d.status() = kNotConverged;
    return Next::Done;
  }
  if (!d.broyden) d.bry_start = it;
  if (d.half || d.inside_fail) d.broyden = false;
  else if (d.broyden_ok && UU_KDXRC7.r(24) > d.e) d.broyden = true;
  if (d.dsmode && !(d.all_met && d.e <= 0.01)) d.broyden = false;
  inside_tolerance(d);
  if (d.logm) outer_vector(d, false, false, true);
  outer_update(d);
  outer_vector(d, false, true, false);
  if (!d.logm) refit(d);
  return Next::Again;
}

// ---- end of run ----------------------------------------------------------------------------

// A heavily damped loop that creeps towards its answer is helped by a lighter level; one whose
// error wanders or grows (profiles running away from the answer) is not, and another method is
// the way out. Too short a run shows no trend: it keeps the damping advice. A creeping error falls
// on nearly every iteration; one that rises again and again between its falls wanders, however low
// its last value happens to lie (a column pinched at an azeotrope that the simple models cannot
// follow: no damping level converges it).
bool error_stalls(const Driver& d) { return insideout::outside_error_stalls(d.errors, true); }

void not_converged_report(Driver& d) {
  KDXR_RFRCRY.r(7) = d.e;
  KDXR_RFRCRY.r(8) = static_cast<Real>(UU_KDXRC1.i(uurc1::OUTER));
  const Int n = UU_KDXRC1.i(uurc1::OUTER);
  const std::string head = "      KOLDRAX NOT CONVERGED IN " + I(n, 3) + " OUTSIDE LOOP ITERATIONS.";
  // NONIDEAL takes no free water: a free-water column is pointed at the methods that solve it.
  const bool free_water = on(UU_KDXC12.i(uufw::FWON));
  std::vector<std::string> lines;
  if (d.absorber && n >= 15 && d.eps > 0.01 && d.e > 0.05)
    lines = {head, "      PLEASE TRY RERUNNING PROBLEM WITH \"ABSORBER=NO\" IN THE", "      \"PARAM\" SENTENCE."};
  else if (d.tol <= d.e || d.all_met || d.nva < 1)
    lines = {head};
  else
    lines = {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
             "      (MIDDLE LOOP) FAILED TO CONVERGE."};
  if (!d.trace_miss.met()) {
    lines = {head};
    for (const std::string& l : insideout::trace_miss_lines(d.trace_miss)) lines.push_back(l);
  }
  if (acid_moving(d))
    lines.insert(lines.end(),
                 {"      THE ACID-GAS EFFICIENCIES STILL MOVE (RMS CHANGE " + fmt::E(d.acid_change, 12, 5) + "):",
                  "      GIVE A LARGER MAXOL, OR DAMPING = \"NONE\" OR \"MILD\" FOR LARGER STEPS."});
  // NONIDEAL whose inside-loop component balance still fails at the end (the pinched stages of a
  // close-boiling splitter) is not held back by its damping: no level, nor more iterations,
  // converges it, while the other two methods do.
  if (lines.size() == 1 && UU_KDXRC2.i(uurc2::IALG) == intv::NONIDEAL && d.outcome == 1) {
    lines.insert(lines.end(), {"      THE INSIDE LOOP'S COMPONENT BALANCE DOES NOT CONVERGE: TRY",
                               "      ALGORITHM = \"NEWTON\", OR \"STANDARD\" WITH A SMALLER TOL-OL."});
    // Under the heaviest damping level a wide-boiling nonideal column (ethanol and water) creeps
    // towards its answer; a lighter level converges it.
    // Under NONIDEAL the other algorithm is no way out.
  } else if (lines.size() == 1 && d.nva >= 1 && !d.all_met) {
    // The middle loop's steps are held to the variable's step, not to the outside loop's damping:
    // no damping level helps a middle loop that does not meet its specifications.
    lines.insert(lines.end(), {"      THE DESIGN SPECIFICATIONS ARE NOT MET: GIVE THE MANIPULATED VARIABLES",
                               "      A SMALLER STEP OR NARROWER BOUNDS, OR TRY ALGORITHM = \"NEWTON\"."});
  } else if (lines.size() == 1 && UU_KDXRC7.r(10) >= 0.7 && error_stalls(d)) {
    if (UU_KDXRC2.i(uurc2::IALG) == intv::NONIDEAL)
      lines.insert(lines.end(), {"      THE OUTSIDE LOOP'S ERROR DOES NOT FALL: TRY ALGORITHM = \"NEWTON\"",
                                 "      OR \"STANDARD\"."});
    else if (free_water)
      lines.insert(lines.end(), {"      THE OUTSIDE LOOP'S ERROR DOES NOT FALL: TRY ALGORITHM = \"NEWTON\"",
                                 "      OR \"SUM-RATES\"."});
    else
      lines.insert(lines.end(), {"      THE OUTSIDE LOOP'S ERROR DOES NOT FALL: TRY ALGORITHM = \"NONIDEAL\"",
                                 "      OR \"NEWTON\"."});
  } else if (lines.size() == 1 && UU_KDXRC7.r(10) >= 0.7) {
    if (UU_KDXRC2.i(uurc2::IALG) == intv::NONIDEAL || free_water)
      lines.push_back("      THE OUTSIDE LOOP IS HEAVILY DAMPED: TRY DAMPING = \"MILD\" OR \"NONE\".");
    else
      lines.insert(lines.end(), {"      THE OUTSIDE LOOP IS HEAVILY DAMPED: TRY DAMPING = \"MILD\" OR \"NONE\",",
                                 "      OR ALGORITHM = \"NONIDEAL\"."});
  }
  // A loop held to fewer outside iterations than the default (25) may lack nothing else.
  const Int maxol = UU_KDXRC2.i(uurc2::MAXOL);
  bool named = false;
  for (const std::string& l : lines) named = named || l.find("MAXOL") != std::string::npos;
  if (maxol < 25 && n >= maxol && !named && lines.size() < 10)
    lines.push_back("      THE RUN STOPPED AT ITS MAXOL OF " + I(std::max<Int>(maxol, 0), 0) +
                    ": GIVE A LARGER MAXOL.");
  message(me(), 2, 1, block_level(), lines);
}

}  // namespace

namespace insideout {

// Dried-stage message: the heading, the stage numbers (up to 100, each in three columns and two
// blanks, the first line indented by six) and, from the stage scan, the two limit lines; it is
// built to fit the ten lines of the message buffer.
std::vector<std::string> dried_stage_lines(const std::vector<Int>& stages, bool scan, Real fl) {
  std::vector<std::string> lines = {"      THE FOLLOWING STAGES DRIED UP (VAPOR OR LIQUID FLOW APPROACHES 0):"};
  std::string cur = X(6);
  const size_t shown = std::min<size_t>(stages.size(), 100);
  for (size_t i = 0; i < shown; ++i) {
    const std::string item = I(stages[i], 3) + X(2);
    if (cur.size() + item.size() > 80) {
      lines.push_back(cur);
      cur.clear();
    }
    cur += item;
  }
  if (!cur.empty()) lines.push_back(cur);
  if (scan) {
    lines.push_back("      A LIMIT OF " + G(fl, 12, 5) + " * SUM OF FEEDS WAS IMPOSED ON THE FLOW RATES ");
    lines.push_back("      OR A LIMIT OF " + G(fl, 12, 5) + " WAS IMPOSED ON THE STAGE V/L OR L/V RATIO.");
  }
  if (lines.size() > 10) lines.resize(10);
  return lines;
}

}  // namespace insideout

namespace {

void flow_checks(Driver& d) {
  const Real fl = UU_KDXRC7.r(27), e0 = DMS_RGLOB.r(dmsw::FLOOR);
  const Real lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  std::vector<Int> listed;
  bool at_limit = false;
  for (Int j = 1; j <= d.n; ++j) {
    bool ok = true;
    if (!(j == d.n && KDXR_KDXRC8.on(kdxrc8::ZEROB))) ok = ok && d.l(j) - lmin > e0;
    ok = ok && (j == 1 ? d.wl(1) + d.v(1) - vmin > e0 : d.v(j) - vmin > e0);
    if (d.logm && d.absorber) ok = ok && d.srel(j) - fl > e0 && 1.0 / fl - d.srel(j) > e0;
    if (!ok) listed.push_back(j);
    else if (d.lmax.size() >= j && std::abs(d.l(j) - d.lmax(j)) < e0) at_limit = true;
  }
  const bool scan = !listed.empty();
  if (!scan) {
    const auto& mn = KDXR_KDXMIN;
    if (std::abs(d.wl(1) + d.v(1) - mn.r(1)) < e0) listed.push_back(1);
    if (std::abs(d.v(d.n) - mn.r(4)) < e0) listed.push_back(d.n);
    if (std::abs(d.l(1) - mn.r(3)) < e0) listed.push_back(1);
    if (std::abs(d.l(d.n) - mn.r(2)) < e0) listed.push_back(d.n);
  }
  const Int st = d.status();
  if (!listed.empty()) {
    if (st == 0) d.status() = kColumnDriesUp;
    message(me(), 1, 3, block_level(), insideout::dried_stage_lines(listed, scan, fl));
  } else if (at_limit && st == 0) {
    d.status() = kColumnDriesUp;
    message(me(), 1, 3, block_level(),
            {"      THE LIQUID FLOW OF ONE OR MORE STAGES IS TENDING TO BLOW ",
             "      UP; A LIMIT OF" + G(fl > 0 ? 1.0 / fl : 0.0, 12, 5) + " * SUM OF FEEDS WAS IMPOSED ON ",
             "      THE FLOW RATES."});
  }
}

std::string vary_row(Int i, Real value, Real lo, Real up) {
  return X(6) + I(i, 4) + X(8) + G(value, 12, 5) + X(3) + G(lo, 12, 5) + X(3) + G(up, 12, 5);
}
const char* kVaryHeading = "      VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND";

// The design specifications at the end: a variable held at a bound (-9), or a middle loop that
// stopped short of its tolerance (-61 or -26); the manipulated-variable table in the history.
void design_report(Driver& d) {
  auto& s = d.ds;
  evaluate_specs(d);
  const Int h = ZMTH_KDXRC3.i(15);
  if (d.status() >= 0) {
    const Real e0 = DMS_RGLOB.r(dmsw::FLOOR);
    Int held = 0;
    for (Int i = 0; i < d.nv; ++i)
      if (s.vactive[i] == 1 &&
          (std::abs(s.vrvalu[i] - s.lower[i]) < e0 || std::abs(s.vrvalu[i] - s.upper[i]) < e0))
        ++held;
    if (held >= 1) {
      d.status() = kManipulatedOutOfBounds;
      std::vector<std::string> lines = {"      DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED",
                                        "      VARIABLE IS AT ITS BOUND."};
      if (h < 4) {
        lines.push_back(kVaryHeading);
        for (Int i = 1; i <= d.nv && lines.size() < 10; ++i)
          lines.push_back(vary_row(i, s.vrvalu[i - 1], s.lower[i - 1], s.upper[i - 1]));
      }
      message(me(), 2, 5, block_level(), lines);
    } else if (d.status() == 0 && d.m > s.tol) {
      const bool free = KDXR_KDXRC9.i(18) >= d.nva;
      d.status() = free ? kDesignSpecTolerance : kDesignSpecOptimum;
      if (free)
        message(me(), 3, 6, block_level(),
                {"      Outside loop tolerance was satisfied but DESIGN SPEC iteration",
                 "      (Middle loop) did not converge to requested tolerance.",
                 "      Try to specify EXTRA-ML=1 in Convergence | Advanced."});
      else
        message(me(), 3, 6, block_level(),
                {"      OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
                 "      (MIDDLE LOOP) FAILED TO CONVERGE. REACHED AN OPTIMUM VALUE."});
    }
  }
  if (h >= 4) {
    history("");
    history("      RESULTS FOR MANIPULATED VARIABLES:");
    history(kVaryHeading);
    for (Int i = 1; i <= d.nv; ++i) history(vary_row(i, s.vrvalu[i - 1], s.lower[i - 1], s.upper[i - 1]));
  }
}

// Some component's efficiency on the bottom stage lies strictly between 0 and 1.
bool last_stage_partial(const Driver& d) {
  if (d.effs == nullptr) return false;
  const RMat eff(d.effs, d.nc, d.n);
  for (Int i = 1; i <= d.nc; ++i)
    if (eff(i, d.n) > 0.0 && eff(i, d.n) < 1.0) return true;
  return false;
}

void end_of_run(Driver& d) {
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB)) {
    d.l(d.n) = 0.0;
    d.wl(d.n) = 0.0;
    for (Int i = 1; i <= d.nc; ++i) d.x(i, d.n) = 0.0;
  }
  list_profiles(d, "UDL03 - FINAL PROFILES");
  // A run stopped for missing information (a utility without a heat capacity) solved nothing:
  // its flows and balances are not judged.
  if (d.status() == colstate::kUtilityFailure) return;
  // 1: component balance.
  if (d.outcome == 1) {
    if (d.status() == 0) d.status() = kComponentBalanceFailed;
    message(me(), 1, 2, block_level(), {"      COMPONENT BALANCE EQUATION FAILED TO CONVERGE."});
  }
  // 2: stage flows.
  flow_checks(d);
  // 3: subcooled reflux.
  const Real tsc = KDXR_KDXRC5.r(kdxrc5::TSUB);
  if (dms::given(tsc) && tsc > d.t(1)) {
    if (d.status() == 0) d.status() = kSubcoolingAboveBubble;
    message(me(), 2, 4, block_level(), insideout::subcooled_reflux_lines(tsc, d.t(1)));
  }
  // 4: design specifications.
  if (d.nva > 0) design_report(d);
  // 5: rated sections whose design pressure drop failed, and the sizing library's findings.
  if (d.hydraulic && d.status() == 0 && VT_VTMODE.i(words::VTCALC) < 2 &&
      section_failures(d.iplex, me(), 7, false) < 0)
    d.status() = kPackingSizingFailed;
  // 6: reboiler duty.
  if (UU_KDXC16.r(kdxc16::DUTY) < 0.0)
    message(me(), 4, 8, block_level(), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
  // 7: no vapour enters the bottom stage from below, so a Murphree efficiency given there has
  // nothing to act on; the user is told rather than left to think it was used.
  if (UU_KDXEFF.on(2) && !UU_KDXEFF.on(5) && VT_VTMODE.i(words::VTCALC) < 2 && last_stage_partial(d))
    message(me(), 3, 9, block_level(), {"      MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED."});
  if (ZMTH_KDXRC3.i(27) >= 5) PRTEST(d.n, d.nc, d.ids, d.t, d.x, d.y);
  KDXR_DL3ERR.r(dl3err::FLASH) = std::max(KDXR_DL3ERR.r(dl3err::FLASH), d.dl3err_entry);
  acid_gas_dump(d);
}

// ---- binding the call ----------------------------------------------------------------------

bool bind_work(Driver& d) {
  for (int w : {W::HLA, W::HLB, W::HVA, W::HVB, W::A, W::B, W::KB, W::LNS, W::SREL, W::LNSREL, W::CHANGE, W::WEIGHT,
                W::SETTLED, W::ALPHA, W::CGAM, W::DGAM, W::ALPHAG, W::XO, W::XOOLD, W::DO, W::DOOLD, W::XI, W::CI,
                W::FI, W::FIOLD, W::XGAM, W::GINV, W::LMIN, W::VMIN, W::LMAX})
    if (!d.has(w)) return false;
  if (UU_KDXRC2.i(uurc2::IILM) == 0 && !d.has(W::JAC)) return false;
  const Int n = d.n, nc = d.nc;
  auto st = [&](int w) { return RVec(d.wr(w), n); };
  auto mat = [&](int w) { return RMat(d.wr(w), nc, n); };
  d.hla = st(W::HLA), d.hlb = st(W::HLB), d.hva = st(W::HVA), d.hvb = st(W::HVB);
  d.a = st(W::A), d.b = st(W::B), d.kb = st(W::KB), d.lns = st(W::LNS), d.change = st(W::CHANGE);
  d.srel = st(W::SREL), d.lnsrel = st(W::LNSREL);
  d.lmin = st(W::LMIN), d.vmin = st(W::VMIN), d.lmax = st(W::LMAX);
  d.settled = IVec(d.wi(W::SETTLED), n);
  d.weight = mat(W::WEIGHT), d.alpha = mat(W::ALPHA), d.cgam = mat(W::CGAM), d.dgam = mat(W::DGAM);
  d.alphag = mat(W::ALPHAG), d.xgam = mat(W::XGAM);
  d.ginv = IMat(d.wi(W::GINV), nc, n);
  d.xo = RVec(d.wr(W::XO), d.no), d.xoold = RVec(d.wr(W::XOOLD), d.no);
  d.dout = RVec(d.wr(W::DO), d.no), d.doold = RVec(d.wr(W::DOOLD), d.no);
  d.xi = RVec(d.wr(W::XI), d.ni), d.ci = RVec(d.wr(W::CI), d.ni), d.ri = RVec(d.wr(W::FI), d.ni);
  d.riold = RVec(d.wr(W::FIOLD), d.ni);
  if (d.has(W::JAC)) d.bi = RVec(d.wr(W::JAC), d.ni * d.ni);
  return true;
}

// The design-specification lists of the call and the driver's lists for the manipulated
// variables; a column whose specifications or variables need what this driver cannot reach
// stops here with the not-built status.
bool bind_design(Driver& d, IVec intv, insideout::Scratch& sc) {
  auto& s = d.ds;
  const auto refuse = [](const char* what) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03", what);
    return false;
  };
  s.vactive = insideout::intv_list(intv, 2217, 2236);
  s.sactive = insideout::intv_list(intv, 2192, 2205);
  const Real* needed[] = {s.value, s.scale, s.weight, s.fval, s.calc, s.upper, s.lower, s.dxmax, s.vrvalu, s.dfp};
  const Int* ineeded[] = {s.type, s.basis, s.phase, s.stage, s.comp, s.prod, s.bref, s.bphs, s.vrtype, s.vrindx,
                          s.vactive, s.sactive};
  bool ok = s.ns >= 1;
  for (const Real* a : needed) ok = ok && a;
  for (const Int* a : ineeded) ok = ok && a;
  for (int w : {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
    ok = ok && d.has(w);
  if (!ok) return refuse("DESIGN-SPECIFICATION ARRAYS OF THE INSIDE-OUT DRIVER");
  // Feed data of feed-flow variables; the draws' basis lists of mass and volume draw variables.
  const bool feeds = insideout::feed_data_placed(s);
  for (Int i = 0; i < d.nv; ++i) {
    if (s.vactive[i] != 1) continue;
    const Int t = s.vrtype[i];
    if (t == 63 && (!s.uratio || !s.wratio || !s.vrphas)) return refuse("SIDE-DRAW TO FEED RATIO VARIABLES");
    if (t == 17 && !feeds) return refuse("FEED-FLOW VARIABLES WITHOUT FEED DATA");
    if (t >= 43 && t <= 46 && (d.lgiven.size() < d.n || d.vgiven.size() < d.n))
      return refuse("MASS AND VOLUME SIDE-DRAW VARIABLES WITHOUT THEIR BASIS LISTS");
  }
  const Int nf = std::max<Int>(s.nfeed, 1), nv = std::max<Int>(d.nv, 1);
  if (!sc.fits(4 * nf + 4 * d.n + 4 * nv + 64)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {"      THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return false;
  }
  s.fweight = sc.take(nf), s.feedg = sc.take(nf);
  s.qloss = sc.take(d.n), s.ratios = sc.take(d.n), s.spare = sc.take(nv);
  s.hpos = ivec(sc.take_words(nv), nv), s.phas = ivec(sc.take_words(nv), nv), s.pv = ivec(sc.take_words(nv), nv);
  if (s.vrphas)
    for (Int i = 1; i <= d.nv; ++i) s.phas(i) = s.vrphas[i - 1];
  if (!s.uratio) s.uratio = &s.ratios(1);
  if (!s.wratio) s.wratio = &s.ratios(1);
  s.ubas = d.lgiven.size() >= d.n ? d.lgiven : sc.take(d.n);
  s.wbas = d.vgiven.size() >= d.n ? d.vgiven : sc.take(d.n);
  // Heat-stream variables: the stream number, counted over the inlets.
  const Int streams = intv(2212);
  for (Int i = 1; i <= d.nv; ++i)
    s.hpos(i) = streams >= 1 && streams + i - 1 <= intv.size() ? intv(streams + i - 1) : 0;
  insideout::bind_feed_data(s, feeds, d, d.nc, d.ids);
  return true;
}

void run(Driver& d) {
  bool repeat = false;
  Int p1 = 1, pl = 1;
  start(d, repeat, p1, pl);
  volatility_order(d);
  initialisation(d, repeat, p1, pl);
  if (d.failed()) return;
  between_phases(d);
  while (!d.failed() && outside_iteration(d) == Next::Again) {
  }
  if (d.status() == kNotConverged || d.status() == kNoTimeToContinue) not_converged_report(d);
}

}  // namespace

void UDL03(Int& nstg, Int& nc, Int& nmati, Int& nfcol, Int& nvary, Int& nspec, Word*, Word* blockid, Int* proprec,
           Real* q, Real* wv, Real* wl, Int* vdraw_flag, Int* ldraw_flag, Real* p, Real* t, Real* l, Real* v,
           Int* nofeed, Real* f, Real* uf, Real* rl, Real* rv, Real* s, Real* tref, Int* idx, Real* z, Real* wdep, Int*,
           Real* x, Real* y, Real* feedf, Real* zfeed, Real* feed_comp, Real*, Real*, Int* vrtype, Real* vrupper,
           Real* vrlower, Real* vary_maxstep, Int* vary_loc, Real* vrvalue, Int* spec_type, Real* spec_value,
           Real* spec_scale, Real* spec_weight, Real* spec_change_scale, Int* spec_basis, Int* spec_phase, Int* dsstag,
           Int* dscomp, Int* dsprod, Int* dsbref, Int* dsprop, Real* dsfval, Int&, Real* qin, Int*, Int*, Real* effs,
           Real* spec_calc, Real* missing_out, Int* spec_phase2, Real* xreb, Real* yreb, Real*, Real*, Int*, Real*,
           Real*, Int*, Real*, Real*, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl,
           Word* iplex, Word* rplex, Real* uratio, Real* wratio, Int* vary_stage1) {
  Driver d;
  d.n = nstg;
  d.nc = nc;
  d.nsc = nstg * nc;
  d.nfcol = nfcol;
  d.nv = nvary;
  d.ni = UU_KDXRC1.i(uurc1::NUNK);
  d.no = UU_KDXRC1.i(uurc1::VECLEN);
  d.logm = KDXR_KDXRC8.on(kdxrc8::NOCONT);
  d.absorber = UU_KDXRC2.i(uurc2::IABS) == 1;
  d.iplex = iplex;
  d.rplex = rplex;
  d.blockid = blockid;
  d.realv = realv;
  d.xreb = xreb, d.yreb = yreb, d.blkctl = blkctl, d.arg2 = arg2;
  d.nfeed = nmati, d.effs = effs, d.feedflows = feedf, d.intv = intv;
  d.intv_all = IVec(intv, lintv), d.realv_all = RVec(realv, lrealv);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (missing_out) missing_out[0] = DMS_RGLOB.r(dmsw::RMISS);
  // The whole input vector: the design-specification lists lie past its fixed words.
  IVec iv(intv, lintv);
  d.nva = insideout::active_entries(iv, 2217, 2236);
  d.nda = insideout::active_entries(iv, 2192, 2205);
  const Int n = nstg;
  d.q = RVec(q, n), d.wv = RVec(wv, n), d.wl = RVec(wl, n), d.p = RVec(p, n), d.t = RVec(t, n);
  d.l = RVec(l, n), d.v = RVec(v, n), d.f = RVec(f, n), d.uf = RVec(uf, n), d.rl = RVec(rl, n), d.rv = RVec(rv, n);
  d.s = RVec(s, n), d.tref = RVec(tref, n), d.ftot = RVec(z, nc), d.u = RVec(wdep, nc);
  d.vdraw = IVec(vdraw_flag, n), d.ldraw = IVec(ldraw_flag, n), d.nofeed = IVec(nofeed, n), d.ids = IVec(idx, nc);
  d.opt = IVec(proprec, 6 * (n + 1));
  d.x = RMat(x, nc, n), d.y = RMat(y, nc, n), d.feed = RMat(feed_comp, nc, std::max<Int>(nfcol, 1));
  // The refit makes the enthalpy lines per unit of the departure weights the balances read.
  d.fit_mw = departure_fit_weights(nc, idx, wdep);
  d.mw = RVec(d.fit_mw.data(), static_cast<Int>(d.fit_mw.size()));
  insideout::bind_paired_outlet(d, xreb, yreb);
  if (!bind_work(d)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03", "WORK ARRAYS OF THE INSIDE-OUT DRIVER");
    return;
  }
  insideout::Scratch sc(DMS_PLEX);
  if (!carve_scratch(d, sc)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {"      THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return;
  }
  d.cool = insideout::utility_exchangers(d.intv_all, d.realv_all, d.iplex, d.rplex, d.n, d.uidx, d.coolr);
  draw_bases(d);
  if (d.nva > 0) {
    Driver::Design& ds = d.ds;
    ds.ns = nspec;
    ds.nfeed = nmati;
    ds.type = spec_type, ds.value = spec_value, ds.scale = spec_scale, ds.weight = spec_weight;
    ds.basis = spec_basis, ds.phase = spec_phase;
    ds.stage = dsstag, ds.comp = dscomp, ds.prod = dsprod, ds.bref = dsbref, ds.prop = dsprop, ds.fval = dsfval;
    ds.calc = spec_calc, ds.bphs = spec_phase2, ds.feedf = feedf, ds.zfeed = zfeed;
    ds.vrtype = vrtype, ds.upper = vrupper, ds.lower = vrlower, ds.dxmax = vary_maxstep, ds.vrindx = vary_loc;
    ds.vrvalu = vrvalue, ds.dfp = spec_change_scale, ds.qhstr = qin;
    ds.uratio = uratio, ds.wratio = wratio, ds.vrphas = vary_stage1;
    // Without a tolerance of its own the end check holds the specifications to the design loop's.
    ds.tol = dms::given(realv[132]) ? realv[132] : design_tolerance(UU_KDXRC7.r(1));
    if (!bind_design(d, iv, sc)) return;
  }
  DMS_PPENT();
  run(d);
  end_of_run(d);
  DMS_PPEXT();
}

}  // namespace kdx
