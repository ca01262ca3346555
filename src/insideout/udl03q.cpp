// UDL03Q: SUM-RATES driver. Like the inside-out driver it refits the simple K-value and enthalpy
// models from rigorous properties in an outside loop and accelerates the fitted parameters (the
// logarithmic outer vector, bounded Wegstein or, near convergence, Broyden); its inside loop
// solves every stage energy balance and the column and side-draw specifications at once for the
// logarithms of the stage stripping factors and side-draw ratios, with a Jacobian by forward
// differences and either the bounded quasi-Newton step AQSTEP or, for SCHUBERT, the library's
// bounded nonlinear solver in reverse communication. Design specifications join that system: a
// varied feed flow is one more unknown, every other manipulated variable takes the place of the
// column or side-draw specification (or stage energy balance) it stands for, and each active
// specification adds its residual. Their bounds are only checked at the end.
//
// In:  the 94 arguments of the run driver's call; the model and loop arrays through KDXR_WUDL03
//      (2-8 models and Kb, 9 energy-balance liquid flows, 10/11 bounds of S, 12 change per stage,
//      13 weights, 14 settled (integer), 15/16 component flows, 17-20 ALPHA and the local liquid
//      model, 22-25 outer vector, 26 x, 27 second vector / largest moves, 28 f, 29 f0, 30 J,
//      52/53 RV and S, 72 outer Broyden matrix, 82/83 local model, 84-87 equation, position
//      and side-draw specification flags (integer)); UU_KDXRC1/2/7, KDXR_KDXRC4/5/8 as the
//      options of the column algorithm.
// Out: the column state in the stage arrays, Q of the stages without an energy equation, the
//      varied feeds, the final values of the manipulated variables, the history and terminal
//      lines.
// Status: word 7 of UU_KDXRC1: 0, kInconsistentSetup, kColumnDriesUp (also where the Jacobian would be taken about a
//      column without flow on a stage), kManipulatedOutOfBounds, kSubcoolingAboveBubble, kNoTimeToStart or
//      kNoTimeToContinue (the run's time limit), kNotConverged, -9998 (the engine's stop request), or a not-built
//      status where the call lacks arrays the driver needs.
// Kept state: none between calls; the loops' state lives in one Driver for the call.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/designspec/designspec.h"
#include "src/designspec/sumrates.h"
#include "src/shared/acid_gas_rating.h"
#include "src/insideout/driver_calls.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/profile_listing.h"
#include "src/insideout/simple.h"
#include "src/insideout/sumrates.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/acid_gas.h"
#include "src/sizing/sizing.h"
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

// A residual of this size or more counts as 1e36 in a norm instead of its square.
constexpr Real kHuge = 1e18;
// Residuals given to a point whose component balance left no usable profile.
constexpr Real kNoProfile = 1e18;
// Narrow-boiling when the spread of ln K between the light and the heavy ends is below this.
constexpr Real kNarrow = 2.3023851;
// A solver asks for the Jacobian it holds once per iteration: asking again and again at once,
// with no residuals between, is a solver that will never move on.
constexpr Int kRecallCap = 5;

Name8 me() { return name8("UDL03Q"); }

enum class Method { Step = 1, Solver = 2 };

struct Driver : insideout::WorkAreas {
  Int* blkctl = nullptr;  // the block's control words, for the thermosyphon reboiler's messages
  Real *reb_xout = nullptr, *reb_yout = nullptr;  // the reboiler outlet's liquid and vapour (the call's)
  Int n = 0, nc = 0, nsc = 0, ni = 0, no = 0, nfcol = 0, nratio = 0;
  Method method = Method::Step;
  // Stage arrays and lists of the call.
  RVec q, wv, wl, p, t, l, v, f, uf, rl, rv, s, tref, ftot, u, z, mw, x1alt;
  IVec vdraw, ldraw, nofeed, ids, opt, coolspec, lbasis, vbasis, kc;
  RVec lrate, vrate, tc, fc1, ua, fc2;
  RMat x, y, feed, eff;
  std::vector<Real> errors;  // the outside error of every outside iteration, for the failure's advice
  std::vector<bool> inside_failed;  // whether each outside iteration's inside loop failed, likewise
  const Int* inlets = nullptr;
  // A reboiler solved with the column: its outlet phases (the run driver's sections), the
  // outlet's fitted volatilities and weights, the molecular weights and the duty's work sections.
  Real *xreb = nullptr, *yreb = nullptr;
  std::vector<Real> reb_store;
  std::vector<Real> fit_mw;  // the refit's weights by engine component number
  RVec reb_alpha, reb_w, reb_mw, reb_work;
  // Model and loop arrays of the work area.
  RVec hla, hlb, hva, hvb, a, b, kb, le, slo, shi, change, xo, xoold, dout, doold, xi, x2, fi, f0, jac, xlo, xhi;
  IVec settled, eqn, xpcode, lspec, vspec;
  RMat weight, lc, vc, alpha, cgam, dgam, alphag, xgam;
  IMat ginv;
  // Driver scratch.
  RVec xr, ve, tv, kbv, av, bv, srel, lnsrel, lref, vref, lmin, vmin, lmax, dstage, dstage2, dstage3, coolr, dnc,
      dnc2, dnc3, igwork, work2, hdep0, aqwork, step, rp, oabs, owork, zstage, wk24, wk25, wk26, wk27, wk28, zvec;
  RMat phv, dmat, fit38, h0, dh0;
  IMat lgsrc;
  IVec uidx, izero, iwork, lcode, vcode, oflags, zint, kcs;
  insideout::Coolants cool;
  // Specification flags M, N, O, P, Q, R, S.
  Int flags[7] = {0, 0, 0, 0, 0, 0, 0};
  // Options and loop state.
  Real tol = 0.0, tmin = 0.0, tau = 0.0, phi = 0.0, e = 1.0, fref = 0.0, best = 0.0, prev = 0.0, saved = 0.0,
       h = 0.0;
  // The last evaluation found a stage without flow (its residuals only say "far off").
  bool no_profile = false;
  bool cold = false, nq = false, subex = false, single = false, narrow = false, rate_based = false,
       inside_fail = false, build = false, new_jac = false, repeat = false, broyden = false, broyden_ok = false,
       near = false, large = false;
  Int k = 0, increases = 0, bound_code = 0, bound_hits = 0, hit_limit = 3, wg_outer = -1, bry_start = 0,
      selected = 0, cutting = 0, cuts = 0, rc = 1, nnz = 0, worklen = 0;
  Int kdxc17_entry = 0;
  Real dl3err_entry = 0.0;
  const Word* blockid = nullptr;
  Real clock = 0.0;  // elapsed run time at the last time check, seconds
  // Rated sections that update the pressures: the whole input vectors and work areas the rating
  // reads, and whether the last rating left the pressures where the column was solved.
  bool hydraulic = false, pressures_settled = true;
  IVec intv_all;
  RVec realv_all;
  // The acid-gas efficiencies: the feeds their entering streams need, the change the last update
  // asked for (they move by damped steps, so a column is solved only once they have stopped), and
  // the scratch of the update and the dump.
  bool acid = false;
  Int nfeed = 0;
  Real* feedflows = nullptr;
  Real acid_change = 0.0;
  std::vector<Real> agwork, kval;
  // Design specifications and manipulated variables of the call (see bind_design): the varied
  // feed flows are unknowns of the inside loop, the active specifications residuals.
  struct Design {
    Int nv = 0, ns = 0, nva = 0, nda = 0, nfeed = 0;
    const Int *type = nullptr, *basis = nullptr, *phase = nullptr, *stage = nullptr, *comp = nullptr,
              *prod = nullptr, *bref = nullptr, *prop = nullptr, *bphs = nullptr, *sactive = nullptr,
              *vactive = nullptr, *vrindx = nullptr, *vrsub = nullptr;
    Int* vrtype = nullptr;
    const Real *value = nullptr, *scale = nullptr, *weight = nullptr, *zfeed = nullptr, *upper = nullptr,
               *lower = nullptr;
    Real *fval = nullptr, *calc = nullptr, *feedf = nullptr, *vrvalu = nullptr, *qhstr = nullptr;
    // Feed data of the feed-flow variables.
    const Int *lstage = nullptr, *vstage = nullptr;
    const Real *vfrac = nullptr, *hl = nullptr, *hv = nullptr, *xf = nullptr, *yf = nullptr;
    RVec fweight, feedg, qloss, prev, ubas, wbas, xreb, yreb;
    IVec hpos, phas, pv;
    // What the final values need besides: the ratio arrays and the thermosyphon inputs.
    Real *uratio = nullptr, *ufbase = nullptr, *wratio = nullptr, *wfbase = nullptr, *realv = nullptr;
    Int* blkctl = nullptr;
    Word* a69 = nullptr;
  } ds;

};

// ---- levels and history ----------------------------------------------------------------------

struct Levels {
  Int l = 0;
  bool hist = false, term = false, trace = false, perturb_term = false;
};

Levels levels() {
  Levels lv;
  lv.l = ZMTH_KDXRC3.i(15);
  const Int t = ZMTH_KDXRC3.i(23);
  lv.hist = lv.l >= 5 || UU_KDXRC1.i(uurc1::LEVEL) >= 6;
  lv.term = DMS_GLOBAL.i(44) == 1 ? t > 3 : t > 4;
  lv.trace = lv.l >= 7 || t > 6;
  lv.perturb_term = t > 7;
  return lv;
}

void history_header() {
  const Levels lv = levels();
  const std::vector<std::string> lines = {"", X(6) + "Convergence iterations:", X(9) + "OL   IL     Err/Tol"};
  if (lv.l >= 4 && !lv.hist)
    for (const auto& s : lines) history(s);
  if ((lv.l >= 6 || lv.term) && !lv.trace) terminal(lines);
}

void history_outside(const Driver& d) {
  const Levels lv = levels();
  const Int ol = UU_KDXRC1.i(uurc1::OUTER), il = UU_KDXRC1.i(uurc1::INNER);
  const std::string compact = X(6) + I(ol, 5) + I(il, 5) + X(3) + G(d.tol > 0.0 ? d.e / d.tol : d.e, 13, 5);
  const std::vector<std::string> detailed = {"", " *** OUTSIDE LOOP ***" + I(ol, 5) + I(il, 5) + G(d.e, 13, 5)};
  if (lv.l >= 4) {
    if (lv.hist)
      for (const auto& s : detailed) history(s);
    else
      history(compact);
  }
  if (lv.l >= 6 || lv.term) {
    if (lv.trace) terminal(detailed);
    else terminal({compact});
  }
  if (lv.l >= 5) history(" ");
  // An engine that follows the run by progress records marks the iteration's end itself.
  if ((lv.l >= 7 || lv.term) && DMS_MAXWRK.i(1) <= 0) terminal({" "});
}

void history_inside(Int count, Real err) {
  const Levels lv = levels();
  const std::string line = X(8) + "** INSIDE LOOP ** " + I(count, 5) + G(err, 13, 5);
  if (lv.hist) history(line);
  if (lv.trace) terminal({line});
}

// The norm is asked for only where the line is written: a Jacobian passes here once a column.
void history_perturbation(Int k, const std::function<Real()>& norm) {
  const Levels lv = levels();
  const bool hist = lv.l >= 6, term = lv.l >= 7 || lv.perturb_term;
  if (!hist && !term) return;
  const std::string line = X(8) + "** PERTURBATION **" + I(k, 5) + G(norm(), 13, 5);
  if (hist) history(line);
  if (term) terminal({line});
}

// Profile tables of the history (trace level 6 and above), without blank records around the
// table headings.
void profile_print(Driver& d, const char* title) {
  insideout::ProfileTables pt;
  pt.routine = "UDL03Q", pt.title = title, pt.n = d.n, pt.spaced = false;
  pt.f = d.f, pt.uf = d.uf, pt.wl = d.wl, pt.wv = d.wv, pt.q = d.q;
  pt.t = d.t, pt.p = d.p, pt.l = d.l, pt.v = d.v, pt.x = d.x, pt.y = d.y;
  pt.ids = &d.ids(1), pt.opt = &d.opt(1);
  insideout::list_profiles(pt);
}

// ---- calls of the model routines -------------------------------------------------------------

void refit_initial(Driver& d) { insideout::refit_initial_models(d, 1); }

// The refit at the end of an outside iteration; answers the change measure, the outside error.
Real refit(Driver& d) { return insideout::refit_models(d); }

void outer_vector(Driver& d, bool pack, bool unpack, bool diff) {
  const Int ip = pack ? -1 : 0, iu = unpack ? -1 : 0, id = diff ? -1 : 0;
  XLOGCL(d.n, d.nsc, d.nc, d.no, ip, iu, id, d.xo, d.dout, d.alpha, d.hla, d.hva, d.a, d.dnc3);
}

// The subcooled reflux with free water decanted from it has a liquid of its own beside the
// stage's: the component balance writes it (the liquid before the split), the refit forms the
// reflux's enthalpy and the water it can hold from it, and the product-side routines read it in
// place of the stage's liquid. One array serves all three, the block's section for it where the
// host keeps one. Until a component balance has filled it, it holds the stage's liquid.
void bind_reflux_liquid(Driver& d, Real* section) {
  if (section) d.xr = RVec(section, d.nc);
  d.x1alt = d.xr;
  Real sum = 0.0;
  bool fractions = true;
  for (Int i = 1; i <= d.nc; ++i) {
    fractions = fractions && d.xr(i) >= 0.0 && d.xr(i) <= 1.0;
    sum += d.xr(i);
  }
  if (fractions && std::abs(sum - 1.0) < 1e-6) return;
  for (Int i = 1; i <= d.nc; ++i) d.xr(i) = d.x(i, 1);
}

// The routines that read the first stage's liquid as the products' (the specifications, the
// manipulated variables' final values, the start's energy balance without subcooling) see the
// reflux liquid while the subcooled reflux is exchanged. The sum-rates energy residuals and
// duties are not exchanged: they take the stage's liquid and the reflux's, each as its own
// argument, and would otherwise weigh each with the other's flow.
void swap_first_liquid(Driver& d) {
  if (d.subex) VSWAP(d.nc, reinterpret_cast<Word*>(d.x1alt.data()), reinterpret_cast<Word*>(&d.x(1, 1)));
}

void energy_balance_start(Driver& d) {
  Int floorflag = 0, bound = 0, stepb = 0;
  EMBAL(d.n, d.nc, d.nfcol, d.ids, d.f, d.feed, d.nofeed, d.ftot, d.uf, d.q, d.wl, d.wv, d.ldraw, d.vdraw, d.kb, d.a,
        d.b, d.kbv, d.av, d.bv, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.x, d.y, d.t, d.tv, d.dstage, d.l, d.v, d.rl,
        d.rv, d.s, d.dstage2, d.srel, d.lnsrel, floorflag, bound, d.lref, d.vref, d.lmin, d.vmin, d.lmax,
        d.cool.stage, d.cool.tin, d.cool.cp, d.cool.ua, d.cool.flow, stepb, DMS_PLEX);
}

// Component balance at the current S, RL, RV into the given flow totals; answers CMBALQ's status.
Int component_balance(Driver& d, RVec lt, RVec vt) {
  const Int p = d.nsc, search = d.single ? -1 : 0;
  return CMBALQ(d.n, d.nc, p, d.nfcol, d.ids, d.feed, d.nofeed, d.alpha, d.ldraw, d.vdraw, d.rl, d.rv, d.s, d.kb,
                d.lc, d.vc, d.x, d.y, d.zstage, d.zstage, lt, vt, d.wl, d.wv, d.ftot, d.tref, d.zstage, d.t, d.xr,
                search, d.a, d.b, d.dstage3, d.zstage, d.lbasis, d.vbasis, d.lrate, d.vrate);
}

void basis_conversion(Driver& d) {
  insideout::convert_bases(d.nc, d.n, d.ids, d.x, d.y, d.lcode, d.wl, d.lrate, d.vcode, d.wv, d.vrate, d.ldraw,
                           d.vdraw);
}

// The liquid leaving the first stage: with the subcooled exchange, the whole of it (reflux and
// liquid distillate).
Real first_stage_liquid(const Driver& d) { return d.subex ? UU_KDXC11.r(15) : d.l(1); }

// ---- residuals ---------------------------------------------------------------------------------

Real residual_norm(const Driver& d) {
  Real sum = 0.0;
  for (Int i = 1; i <= d.ni; ++i) {
    const Real fv = d.fi(i);
    sum += std::abs(fv) >= kHuge || !std::isfinite(fv) ? 1e36 : fv * fv;
  }
  return d.ni > 0 ? std::sqrt(sum / static_cast<Real>(d.ni)) : 0.0;
}

// The inside-loop vector packed from the column (pack) or unpacked into it, the varied feed
// flows with it.
void specq(Driver& d, bool pack, Int& nratio) {
  auto& s = d.ds;
  const Int dir = pack ? -1 : 0, zero = 0;
  const Word* nofeed = reinterpret_cast<const Word*>(&d.nofeed(1));
  SPECQ(d.n, zero, dir, &d.xi(1), &d.s(1), &d.rl(1), &d.rv(1), &d.ldraw(1), &d.vdraw(1), &d.xpcode(1), nratio, s.nv,
        s.vrtype, s.vrindx, d.nc, nofeed, &d.f(1), &d.uf(1), &d.ftot(1), &d.feed(1, 1), s.lstage, s.vstage, s.vfrac,
        s.nv > 0 ? &s.fweight(1) : nullptr, s.hl, s.hv, s.xf, s.yf, s.feedf, KDXR_KDXRC4.r(kdxrc4::DF),
        KDXR_KDXRC4.r(kdxrc4::BF), KDXR_KDXRC5.r(9), d.fref, s.nv > 0 ? &s.feedg(1) : nullptr, s.vactive);
}

// The residuals of the active design specifications appended to f at the fill position.
void design_residuals(Driver& d, Int& count) {
  auto& s = d.ds;
  if (s.nda == 0) return;
  Real rms = 0.0;
  insideout::evaluate_design_specs(d, rms);
  if (count + s.nda > d.ni) {
    // More residuals than unknowns: the caller finds the count wrong.
    count += s.nda;
    return;
  }
  VPACK(s.ns, nullptr, reinterpret_cast<Word*>(s.fval), reinterpret_cast<Word*>(&d.fi(count + 1)), s.sactive, 1);
  count += s.nda;
}

// Step 5: the residuals at x. Answers the number of residuals written.
Int evaluate(Driver& d) {
  Int nr = 0;
  specq(d, false, nr);
  d.no_profile = component_balance(d, d.l, d.v) != 0;
  if (d.no_profile) {
    // A flow fell to nothing: no profile to measure, so the point counts as far off.
    for (Int i = 1; i <= d.ni; ++i) d.fi(i) = kNoProfile;
    return d.ni;
  }
  // A reboiler solved with the column sets the bottom duty from this bottom liquid; the
  // Jacobian, taken through this same evaluation, carries how the duty answers the column.
  insideout::paired_reboiler_duty(d);
  Int count = 0;
  const Int a3 = 0, a33 = 0;
  EMBALQ(d.n, d.nc, a3, d.ids, d.f, d.feed, d.nofeed, d.zstage, d.uf, d.q, d.wl, d.wv, d.ldraw, d.vdraw, d.kb, d.a,
         d.b, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.x, d.y, d.t, d.l, d.v, d.work2, d.fi, d.eqn, count, a33, d.xr,
         d.kc, d.tc, d.fc1, d.ua, d.fc2, d.h0, d.dh0, d.dstage, d.dstage2);
  auto& bas = KDXR_RDIBAS;
  auto& c4 = KDXR_KDXRC4;
  const Int basis[7] = {bas.i(1), bas.i(2), bas.i(3), bas.i(4), bas.i(9), bas.i(10), bas.i(11)};
  const Real mole[7] = {c4.r(kdxrc4::D),   c4.r(kdxrc4::B),  c4.r(kdxrc4::L1), c4.r(kdxrc4::VN),
                        c4.r(kdxrc4::RDV), c4.r(kdxrc4::RR), c4.r(kdxrc4::BR)};
  Real massvol[14];
  for (int w = 1; w <= 14; ++w) massvol[w - 1] = KDXR_RDRBAS.r(w);
  const Real scale = KDXR_KDXRC5.r(kdxrc5::FTOT);
  swap_first_liquid(d);
  // An all-liquid distillate closes with the sum of the top stage's vapour flows, alpha S(1) l(1):
  // with S(1) = Kb(1) / L(1) that is the bubble-point sum of the reflux.
  const RVec top_vapour(&d.vc(1, 1), d.nc);
  FLBASQ(d.nc, d.n, basis, mole, massvol, d.flags, d.lbasis, d.vbasis, d.lrate, d.vrate, d.lspec, d.vspec, d.ids,
         d.x, d.y, d.wl, d.wv, d.l, d.v, d.fi, count, top_vapour, scale);
  design_residuals(d, count);
  swap_first_liquid(d);
  return count;
}

// ---- entry -------------------------------------------------------------------------------------

bool bind_work(Driver& d) {
  for (int w : {W::HLA, W::HLB, W::HVA, W::HVB, W::A, W::B, W::KB, W::LE, W::SLO, W::SHI, W::CHANGE, W::WEIGHT,
                W::SETTLED, W::LC, W::VC, W::ALPHA, W::CGAM, W::DGAM, W::ALPHAG, W::XO, W::XOOLD, W::DO, W::DOOLD,
                W::XI, W::X2, W::FI, W::FIOLD, W::JAC, W::XGAM, W::GINV, W::EQN, W::XPCODE, W::LSPEC, W::VSPEC})
    if (!d.has(w)) return false;
  const Int n = d.n, nc = d.nc;
  auto st = [&](int w) { return RVec(d.wr(w), n); };
  auto mat = [&](int w) { return RMat(d.wr(w), nc, n); };
  d.hla = st(W::HLA), d.hlb = st(W::HLB), d.hva = st(W::HVA), d.hvb = st(W::HVB);
  d.a = st(W::A), d.b = st(W::B), d.kb = st(W::KB), d.le = st(W::LE), d.slo = st(W::SLO), d.shi = st(W::SHI);
  d.change = st(W::CHANGE);
  d.settled = IVec(d.wi(W::SETTLED), n);
  d.weight = mat(W::WEIGHT), d.lc = mat(W::LC), d.vc = mat(W::VC), d.alpha = mat(W::ALPHA), d.cgam = mat(W::CGAM);
  d.dgam = mat(W::DGAM), d.alphag = mat(W::ALPHAG), d.xgam = mat(W::XGAM);
  d.ginv = IMat(d.wi(W::GINV), nc, n);
  d.xo = RVec(d.wr(W::XO), d.no), d.xoold = RVec(d.wr(W::XOOLD), d.no);
  d.dout = RVec(d.wr(W::DO), d.no), d.doold = RVec(d.wr(W::DOOLD), d.no);
  d.xi = RVec(d.wr(W::XI), d.ni), d.x2 = RVec(d.wr(W::X2), d.ni), d.fi = RVec(d.wr(W::FI), d.ni);
  d.f0 = RVec(d.wr(W::FIOLD), d.ni), d.jac = RVec(d.wr(W::JAC), d.ni * d.ni);
  d.eqn = IVec(d.wi(W::EQN), n), d.xpcode = IVec(d.wi(W::XPCODE), d.ni);
  d.lspec = IVec(d.wi(W::LSPEC), n), d.vspec = IVec(d.wi(W::VSPEC), n);
  return true;
}

bool carve_scratch(Driver& d, insideout::Scratch& sc) {
  const Int n = d.n, nc = d.nc, ns = n + 1, ni = std::max<Int>(d.ni, 1);
  const Int need = 24 * ns + 7 * nc * ns + 12 * (nc + 2) + 6 * ni + 4 * ni;
  if (!sc.fits(need + 64)) return false;
  auto rv = [&](Int len) { return sc.take(len); };
  auto iv = [&](Int len) { return ivec(sc.take_words(len), len); };
  auto rm = [&](Int r, Int c) { return RMat(sc.take(r * c).data(), r, c); };
  d.ve = rv(ns), d.tv = rv(ns), d.kbv = rv(ns), d.av = rv(ns), d.bv = rv(ns), d.srel = rv(ns), d.lnsrel = rv(ns);
  d.lref = rv(ns), d.vref = rv(ns), d.lmin = rv(ns), d.vmin = rv(ns), d.lmax = rv(ns);
  d.dstage = rv(ns), d.dstage2 = rv(ns), d.dstage3 = rv(ns), d.coolr = rv(ns), d.zstage = rv(ns);
  d.dnc = rv(nc + 2), d.dnc2 = rv(nc + 2), d.dnc3 = rv(nc + 2), d.xr = rv(nc + 2), d.work2 = rv(2 * (nc + 2));
  d.zvec = rv(ns);
  d.phv = rm(nc, n), d.dmat = rm(nc, n), d.fit38 = rm(nc, n), d.h0 = rm(nc, n), d.dh0 = rm(nc, n);
  d.lgsrc = IMat(iv(nc * n).data(), nc, n);
  d.uidx = iv(ns), d.izero = iv(std::max(ns, nc + 2)), d.lcode = iv(ns), d.vcode = iv(ns), d.zint = iv(ns);
  d.kcs = iv(ns);
  d.iwork = iv(ni);
  d.aqwork = rv(2 * ni), d.step = rv(ni), d.rp = rv(ni), d.xlo = rv(ni), d.xhi = rv(ni), d.wk24 = rv(ni);
  // The library solver's work areas come from the call (arguments 84 to 89) when given.
  d.broyden_ok = d.has(W::OBROY) && sc.fits(4 * d.no + 64);
  if (d.broyden_ok) d.oabs = rv(d.no), d.owork = rv(2 * d.no), d.oflags = iv(d.no);
  return true;
}

// Per-stage lists the call may leave out: a missing list reads as zeros.
void optional_lists(Driver& d) {
  auto& bas = KDXR_RDIBAS;
  const Int n = d.n;
  d.lbasis = bas.i(5) >= 1 ? IVec(reinterpret_cast<Int*>(d.iplex + (bas.i(5) - 1)), n) : d.zint;
  d.vbasis = bas.i(6) >= 1 ? IVec(reinterpret_cast<Int*>(d.iplex + (bas.i(6) - 1)), n) : d.zint;
  d.lrate = bas.i(7) >= 1 ? RVec(reinterpret_cast<Real*>(d.rplex + (bas.i(7) - 1)), n) : d.zvec;
  d.vrate = bas.i(8) >= 1 ? RVec(reinterpret_cast<Real*>(d.rplex + (bas.i(8) - 1)), n) : d.zvec;
  d.coolspec = KDXR_RDCOOL.i(1) >= 1 ? IVec(reinterpret_cast<Int*>(d.iplex + (KDXR_RDCOOL.i(1) - 1)), n) : d.zint;
  // The stage balances read each stage's exchanger and, by exchanger, its inlet temperature, UA,
  // and the two factors of its flow's heat capacity (mole flow and mole heat capacity).
  d.cool = insideout::utility_exchangers(d.intv_all, d.realv_all, d.iplex, d.rplex, n, d.kcs, d.zvec);
  d.kc = d.cool.stage, d.tc = d.cool.tin, d.ua = d.cool.ua, d.fc1 = d.cool.flow, d.fc2 = d.cool.cp;
  for (Int j = 1; j <= n; ++j) {
    d.lmin(j) = KDXR_KDXRC5.r(kdxrc5::LFLOOR);
    d.vmin(j) = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
    d.lmax(j) = KDXR_KDXRC5.r(kdxrc5::LSTEPLO);
  }
}

// Step 1.
void start(Driver& d, Int nq_pass) {
  auto& c7 = UU_KDXRC7;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  d.dl3err_entry = KDXR_DL3ERR.r(dl3err::FLASH);
  d.rate_based = VT_VTMODE.i(words::VTCALC) >= 2;
  d.method = UU_KDXRC2.i(uurc2::IILM) == 4 ? Method::Solver : Method::Step;
  d.hit_limit = d.method == Method::Step ? 3 : 5;
  d.cold = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  d.nq = nq_pass == 1;
  d.tol = c7.r(1);
  d.tmin = std::min(0.1 * c7.r(1), c7.r(2));
  d.tau = d.cold || d.nq ? c7.r(3) : std::max(d.tmin, c7.r(1) * c7.r(23));
  d.phi = c7.r(10);
  d.broyden = false;
  d.kdxc17_entry = UU_KDXC17.i(kdxc17::THERMO);
  UU_KDXC17.i(kdxc17::THERMO) = UU_KDXC17.i(9);
  UU_RDXTRU.i(1) = 0;
  KDXR_KDXCSR.r(1) = miss;
  KDXR_KDXERR.r(2) = 0.0;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  d.subex = UU_KDXRC1.i(uurc1::SUBCOOL) > 0 && UU_KDXC12.on(uufw::FWON);
  const Real w47 = c7.r(47);
  d.single = d.cold && ((!KDXR_KDXRC8.on(kdxrc8::TGIVEN) && dms::is_marker(w47, miss)) || (dms::above_floor_below_marker(w47, floor, miss)));
  d.worklen = d.ni * (2 * d.ni + 11);
}

// ---- time and stop checks ----------------------------------------------------------------------

// A cold start within 5 seconds of the run's time limit stops before the outside loop (-98).
bool time_left_for_first(Driver& d) {
  d.clock = insideout::elapsed_seconds();
  if (!d.cold || DMS_RGLOB.r(dmsw::TIME_LIMIT) - d.clock > 5.0) return true;
  d.status() = kNoTimeToStart;
  return false;
}

// A cold start whose next outside iteration would not finish in the time left stops after this
// one (-99), its error and iteration count kept for a restart.
bool time_left_for_next(Driver& d) {
  const Real now = insideout::elapsed_seconds(), iteration = now - d.clock;
  d.clock = now;
  if (!d.cold || 2.0 * iteration <= DMS_RGLOB.r(dmsw::TIME_LIMIT) - now) return true;
  d.status() = kNoTimeToContinue;
  KDXR_RFRCRY.r(7) = d.e;
  KDXR_RFRCRY.r(8) = static_cast<Real>(UU_KDXRC1.i(uurc1::OUTER));
  return false;
}

// ---- initial passes (step 2) and preparation (step 3) ------------------------------------------

// Narrow-boiling when the volatility spread over the middle stage's feed composition is small.
bool narrow_boiling(const Driver& d) {
  const Int j = std::max<Int>(d.n / 2, 1);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  Real ahi = 0.0, bhi = 0.0, alo = 0.0, blo = 0.0;
  for (Int i = 1; i <= d.nc; ++i) {
    const Real k = d.alpha(i, j), zi = d.z(i);
    if (k > 1.0) ahi += zi * k, bhi += zi;
    else alo += zi * k, blo += zi;
  }
  if (!(ahi > floor && bhi > floor && alo > floor && blo > floor)) return false;
  return std::log(ahi / bhi) - std::log(alo / blo) < kNarrow;
}

void first_pass_flows(Driver& d) {
  auto& c4 = KDXR_KDXRC4;
  const Int restart = d.cold ? 0 : -1, w6 = KDXR_KDXRC8.on(kdxrc8::LGIVEN) ? -1 : 0, sumr = KDXR_RDSUMR.on(1) ? -1 : 0;
  INIFLQ(restart, d.n, UU_KDXRC1.i(uurc1::NSTGM1), w6, sumr, UU_KDXRC1.i(uurc1::PAIR), c4.r(kdxrc4::RDV),
         c4.r(kdxrc4::D), c4.r(kdxrc4::B), c4.r(kdxrc4::RR), KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::LFLOOR),
         KDXR_KDXRC5.r(kdxrc5::VFLOOR), d.l, d.v, d.f, d.ldraw, d.vdraw, d.wl, d.wv, d.kb, d.rl, d.rv, d.s);
}

// The energy balances of the first pass solved on the start profile (one composition on every
// stage, a straight temperature line) can shut a whole section: its stage enthalpies differ too
// little to carry the heat, and the flows fall to their floors (the stripping section of a
// splitter; every stage of an absorber whose oil outweighs its gas). The stripping factors of
// such a start sit on their bounds and the outside loop never recovers (stage temperatures of
// thousands of kelvin, then -8).
bool dried_start(const Driver& d) {
  const Real lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 2; j <= d.n - 1; ++j)
    if (d.l(j) <= 1.001 * lmin || d.v(j) <= 1.001 * vmin) return true;
  return false;
}

AcidGasColumn acid_gas_args(const Driver& d);
bool acid_gas_ready(const Driver& d);

bool open_ends() { return KDXR_KDXRC4.r(kdxrc4::Q1) == 0.0 && KDXR_KDXRC4.r(kdxrc4::QN) == 0.0; }

// The first pass's flows of a column without condenser and reboiler as its feeds lay them down:
// each stage carries the liquid fed at or above it and the vapour fed at or below it, less the
// side draws between (constant molar flows). The start's energy balance on one composition and
// one temperature cannot place them: on an absorber whose oil outweighs its gas it keeps the
// set-up's vapour guess and strips the middle stages (V/L near 5, one stage 250 K above the
// feeds), which SUM-RATES does not recover from. Answers false when the feeds are not all
// described or leave some stage without liquid or vapour.
bool feed_flows(Driver& d) {
  if (!acid_gas_ready(d) || d.nfeed <= 0) return false;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nfeed)) return false;
  const Int n = d.n;
  std::vector<Real> lin(static_cast<size_t>(n + 2), 0.0), vin(static_cast<size_t>(n + 2), 0.0);
  for (Int k = 0; k < d.nfeed; ++k) {
    const Real fk = a.ff[k], phi = std::clamp(a.fvf[k], 0.0, 1.0);
    const Int jl = a.fl[k], jv = a.fv[k];
    if (!(fk >= 0.0) || jl < 1 || jl > n || jv < 1 || jv > n) return false;
    lin[static_cast<size_t>(jl)] += fk * (1.0 - phi);
    vin[static_cast<size_t>(jv)] += fk * phi;
  }
  std::vector<Real> l(static_cast<size_t>(n + 1)), v(static_cast<size_t>(n + 1));
  Real lsum = 0.0, vsum = 0.0;
  for (Int j = 1; j <= n; ++j) {
    lsum += lin[static_cast<size_t>(j)] - (j < n && on(d.ldraw(j)) ? d.wl(j) : 0.0);
    l[static_cast<size_t>(j)] = lsum;
  }
  for (Int j = n; j >= 1; --j) {
    vsum += vin[static_cast<size_t>(j)] - (j > 1 && on(d.vdraw(j)) ? d.wv(j) : 0.0);
    v[static_cast<size_t>(j)] = vsum;
  }
  const Real lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 1; j <= n; ++j)
    if (!(l[static_cast<size_t>(j)] > 10.0 * lmin && v[static_cast<size_t>(j)] > 10.0 * vmin)) return false;
  for (Int j = 1; j <= n; ++j) d.l(j) = l[static_cast<size_t>(j)], d.v(j) = v[static_cast<size_t>(j)];
  return true;
}

// Flows for a dried start, closed by the feeds and the specifications: a column without
// condenser and reboiler keeps the set-up's flows; one with a reflux ratio and a distillate rate
// takes the vapour that these send up, (RR + 1) D, on every stage below the top (side draws
// then start as that share of it; the outside loop moves the flows to the stage balances).
// Answers false when neither holds (the energy balance's flows stay).
bool specification_vapour(Driver& d, const std::vector<Real>& l0, const std::vector<Real>& v0) {
  const auto& c4 = KDXR_KDXRC4;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  if (c4.r(kdxrc4::Q1) == 0.0 && c4.r(kdxrc4::QN) == 0.0) {
    std::copy(l0.begin(), l0.end(), &d.l(1));
    std::copy(v0.begin(), v0.end(), &d.v(1));
    return true;
  }
  const Real rr = c4.r(kdxrc4::RR), dist = c4.r(kdxrc4::D);
  if (!(rr >= 0.0 && dms::below_marker(rr, miss) && dms::positive_below_marker(dist, miss))) return false;
  // A thermosyphon reboiler takes its own share of the vapour.
  if (d.kdxc17_entry != 0 || UU_KDXC17.i(kdxc17::THERMO) != 0) return false;
  for (Int j = 2; j <= d.n; ++j) d.v(j) = (rr + 1.0) * dist;
  const Real rdv = c4.r(kdxrc4::RDV);
  d.v(1) = dms::positive_below_marker(rdv, miss) ? rdv * dist : 0.0;
  return true;
}

// A start pass's component balance at the start's stripping factors can shut components into a
// long column: stripped up below and absorbed above, they leave at neither end and their flows grow
// exponentially in the stage count (10^19 kmol/s on a 100-stage splitter of twenty components from
// a straight temperature line). The temperatures and compositions it gives are the start's next
// guess, but such totals are no column's flows: a wide-boiling column then keeps the energy
// balance's, as a narrow-boiling one always does. Any stage carrying more than a thousand times the
// column's feed is taken as such a balance.
bool shut_in(const Driver& d, RVec lt, RVec vt) {
  const Real bound = 1000.0 * KDXR_KDXRC5.r(kdxrc5::FTOT);
  for (Int j = 1; j <= d.n; ++j)
    if (!(lt(j) <= bound && vt(j) <= bound)) return true;
  return false;
}

void initial_passes(Driver& d) {
  Int pass = 0;
  for (;;) {
    ++pass;
    refit_initial(d);
    bool skip = false;
    if (pass == 1) {
      d.narrow = narrow_boiling(d);
      if (KDXR_KDXRC8.on(kdxrc8::LGIVEN) || KDXR_RDSUMR.on(1) || (!d.cold && !d.nq)) {
        first_pass_flows(d);
        skip = true;
      }
    }
    if (!skip) {
      const std::vector<Real> l0(&d.l(1), &d.l(1) + d.n), v0(&d.v(1), &d.v(1) + d.n);
      const Int mode4 = UU_KDXRC1.i(uurc1::SUBCOOL);
      swap_first_liquid(d);
      if (d.subex) UU_KDXRC1.i(uurc1::SUBCOOL) = 0;
      energy_balance_start(d);
      UU_KDXRC1.i(uurc1::SUBCOOL) = mode4;
      swap_first_liquid(d);
      if (d.subex) UU_KDXC11.r(15) = d.wl(1) + d.l(1);
      if (pass == 1 && d.cold && ((open_ends() && feed_flows(d)) || (dried_start(d) && specification_vapour(d, l0, v0))))
        first_pass_flows(d);
    }
    if (pass == 1) {
      profile_print(d, "UDL03Q - INITIAL PROFILE");
      if (!time_left_for_first(d)) return;
    }
    UU_KDXRC1.i(uurc1::OUTER) = 0;
    d.s(1) = d.kb(1) / first_stage_liquid(d);
    if (KDXR_KDXRC4.r(kdxrc4::RDV) > DMS_RGLOB.r(dmsw::FLOOR)) d.s(1) *= d.v(1);
    for (Int j = 1; j <= d.n; ++j) d.ve(j) = d.v(j);
    const Int cs = component_balance(d, d.le, d.ve);
    if (!d.narrow && !shut_in(d, d.le, d.ve)) {
      std::copy(&d.le(1), &d.le(1) + d.n, &d.l(1));
      std::copy(&d.ve(1), &d.ve(1) + d.n, &d.v(1));
    }
    if (cs != 0) {
      // The start leaves no flow on some stage: the profile of the last pass stays.
      break;
    }
    basis_conversion(d);
    if (!(pass < UU_KDXRC2.i(uurc2::COLD_PASSES) && d.cold && !d.single)) break;
  }
}

// The unknowns the packing lays out: the stage factors, the top ratio of a distillate that is
// partly vapour, the ratios of the side draws. They must be the N the set-up counted.
Int packed_count(const Driver& d) {
  Int c = d.n;
  if (std::abs(1.0 - KDXR_KDXRC4.r(kdxrc4::RDV)) > DMS_RGLOB.r(dmsw::FLOOR)) ++c;
  for (Int j = 2; j <= UU_KDXRC1.i(uurc1::NSTGM1); ++j) c += on(d.ldraw(j)) ? 1 : 0;
  for (Int j = 2; j <= d.n; ++j) c += on(d.vdraw(j)) ? 1 : 0;
  for (Int i = 0; i < d.ds.nv; ++i) c += d.ds.vactive[i] == 1 && d.ds.vrtype[i] == 17 ? 1 : 0;
  return c;
}

void singular(Driver& d);

void prepare_outside_loop(Driver& d) {
  refit_initial(d);
  outer_vector(d, true, false, false);
  auto& s = d.ds;
  auto list = [&](const Int* a) { return s.nv > 0 ? IVec(const_cast<Int*>(a), s.nv) : d.zint; };
  Int m = 0, nd = 0, ob = 0, pl = 0, qv = 0, rr = 0, sb = 0;
  const Int subex = d.subex ? -1 : 0, a1 = KDXR_KDXRC8.on(kdxrc8::NEWCOL) ? -1 : 0;
  BNDSQ(a1, d.n, UU_KDXRC1.i(uurc1::NSTGM1), UU_KDXRC1.i(uurc1::PAIR), s.nv, list(s.vrindx), list(s.vrtype), KDXR_KDXRC4.r(kdxrc4::RDV), d.kb, d.l,
        d.v, d.s, d.slo, d.shi, d.eqn, d.ldraw, d.vdraw, m, nd, ob, pl, qv, rr, sb, d.lspec, d.vspec, d.coolspec,
        KDXR_KDXRC5.r(kdxrc5::FTOT), subex, UU_KDXC11.r(15), list(s.vrsub), list(s.vactive));
  const Int f7[7] = {m, nd, ob, pl, qv, rr, sb};
  std::copy(f7, f7 + 7, d.flags);
  if (packed_count(d) != d.ni) {
    // More or fewer unknowns than equations: no step can be solved for.
    singular(d);
    return;
  }
  specq(d, true, d.nratio);
  history_header();
  d.build = d.new_jac = true;
  d.wg_outer = -1;
  d.single = false;
}

// ---- inside loop -------------------------------------------------------------------------------

void singular(Driver& d) {
  d.status() = kInconsistentSetup;
  message(me(), 1, 1, block_level(),
          {"      SINGULAR MATRIX WAS ENCOUNTERED IN INSIDE LOOP CALCULATIONS. ",
           "      PLEASE REVIEW COLUMN AND/OR DESIGN SPECIFICATIONS."});
}

// The column has no flow on some stage where the Jacobian is to be taken: named as a flow tending
// to disappear (status -8), the first stage whose liquid or vapour total fell below the floor.
void dried_up(Driver& d) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const bool liquid_top = KDXR_KDXRC4.r(kdxrc4::RDV) < floor;
  Int stage = 1;
  for (Int j = 1; j <= d.n; ++j)
    if (d.l(j) < floor || (d.v(j) < floor && !(j == 1 && liquid_top))) {
      stage = j;
      break;
    }
  DCIXIL(stage, &d.xpcode(1), d.ni, d.n, d.inlets, 0, UU_KDXRC1.i(uurc1::LEVEL), d.status());
}

// Step 6: the Jacobian by one perturbed unknown per evaluation. Answers false when the driver
// must stop (insensitive rows, or a system that is not square).
bool jacobian(Driver& d) {
  if (d.no_profile) {
    // Differences about a point without flow are all zero: every row would read as
    // insensitive and the column as wrongly specified, where it has dried up.
    dried_up(d);
    return false;
  }
  const Int invert = d.method == Method::Step ? -1 : 0, one = 1, two = 2;
  Int build = -1, insensitive = 0;
  // The perturbed points' enthalpies by the base point's heat capacities (EMBALQ), until the
  // Jacobian is done, whichever way it ends.
  struct SlopeColumns {
    SlopeColumns() { embalq_jacobian(true); }
    ~SlopeColumns() { embalq_jacobian(false); }
  } const slopes;
  // Each perturbed point's component balances resume the base point's eliminations below the
  // stage its unknown moves.
  struct ResumedBalances {
    ResumedBalances() { lkfrew_keep(LkfrewKeep::Reuse); }
    ~ResumedBalances() { lkfrew_keep(LkfrewKeep::Record); }
  } const resumed;
  d.k = 0;
  for (;;) {
    history_perturbation(d.k, [&] { return residual_norm(d); });
    if (d.k > 0) {
      JACOBQ(d.ni, d.n, two, d.k, d.xi, d.saved, d.fi, d.f0, d.jac, d.h, build, d.iwork, insensitive, d.nratio,
             invert);
      if (!on(build)) break;
    }
    ++d.k;
    JACOBQ(d.ni, d.n, one, d.k, d.xi, d.saved, d.fi, d.f0, d.jac, d.h, build, d.iwork, insensitive, d.nratio,
           invert);
    if (evaluate(d) != d.ni) {
      d.xi(d.k) = d.saved;
      singular(d);
      return false;
    }
  }
  d.build = false;
  if (insensitive > 0) {
    singular(d);
    return false;
  }
  return true;
}

enum class Inside { Converged, Failed, Stop };

// The inside-loop unknowns, as the engine prints a vector under its code.
void print_unknowns(const Driver& d) {
  const Name8 nm = me();
  const Int code = 24;
  DU_VPRINT(&nm.w[0], &d.xi(1), &d.ni, &code);
}

// Method 1: steps by AQSTEP until the inside tolerance holds.
Inside inside_by_step(Driver& d) {
  const Int maxil = std::max<Int>(UU_KDXRC2.i(uurc2::MAXIL), 1);
  Int& count = UU_KDXRC1.i(uurc1::INNER);
  for (;;) {
    if (!on(d.cutting)) ++count;
    if (evaluate(d) != d.ni) {
      singular(d);
      return Inside::Stop;
    }
    if (d.build && !jacobian(d)) return Inside::Stop;
    // H always comes from an evaluated Jacobian here: the first step after a new one starts afresh.
    const Int first = d.new_jac ? -1 : 0, update = -1, bounded = -1, given = -1;
    Int st = 0;
    const Real ft = KDXR_KDXRC5.r(kdxrc5::FTOT), rdv = KDXR_KDXRC4.r(kdxrc4::RDV), rmin = UU_KDXRC7.r(27);
    const Int ns = d.nratio > 0 ? 1 : 0;
    AQSTEP(first, update, bounded, d.ni, d.xi, d.step, d.fi, d.rp, d.jac, KDXR_KDXERR.r(2), d.aqwork, given, d.prev,
           d.cutting, d.cuts, count, maxil, d.n, d.slo, d.shi, ft, st, rdv, ns, rmin, d.fref);
    d.new_jac = false;
    d.bound_code = st;
    if (ZMTH_KDXRC3.i(15) >= 10) print_unknowns(d);
    const Real e = KDXR_KDXERR.r(2);
    history_inside(count, e);
    if (count == 1) d.best = e;
    if (e < d.tau && (d.k == 0 || count > 1)) return Inside::Converged;
    if (count > 1 && !on(d.cutting)) {
      if (e > d.best) {
        if (++d.increases >= 2) return Inside::Failed;
      } else {
        d.increases = 0;
        d.best = e;
      }
    }
    if ((count >= maxil && !on(d.cutting)) || st != 0) return Inside::Failed;
    d.large = e > UU_KDXRC7.r(5);
  }
}

// Method 2: the library's bounded solver asks for residuals until it ends.
Inside inside_by_solver(Driver& d, Real* xlower, Real* xupper, Real* x0, Real* w87, Real* w88, Real* w89) {
  const Int maxil = std::max<Int>(UU_KDXRC2.i(uurc2::MAXIL), 1);
  Int& count = UU_KDXRC1.i(uurc1::INNER);
  Int zero = 0, i41 = 0, five = 5, one = 1, two = 2, dense = 2, unit = DMS_GLOBAL.i(dmsw::HISTORY);
  Int ph[12] = {};
  Real rph[3] = {}, zr = 0.0, big = 1e10, radius = 0.1;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  d.rc = 1;
  bool first = true;
  for (;;) {
    if (evaluate(d) != d.ni) {
      singular(d);
      return Inside::Stop;
    }
    if (d.build && !jacobian(d)) return Inside::Stop;
    const Int before = count;
    d.rc = insideout::recall_while_jacobian_asked(
        [&] {
          ZMTH_NSOLVE(&d.ni, &d.nnz, &zero, &zero, &zero, &d.xi(1), xupper, xlower, &d.x2(1), x0, &d.fi(1), &ph[0],
                      &ph[1], &d.jac(1), &ph[2], &ph[3], &ph[4], &ph[5], &ph[6], &ph[7], &rph[0], &rph[1], &rph[2],
                      w87, w88, w88, w89, w89, &d.tau, &big, &d.tau, &radius, &KDXR_KDXERR.r(2), &zr,
                      &DMS_RGLOB.r(dmsw::RMISS), &d.worklen, &maxil, &five, &five, &count, &i41, &five, &zero, &zero, &one,
                      &zero, &two, &dense, &zero, &zero, &two, &imiss, &unit, &imiss, &d.rc);
          return d.rc;
        },
        kRecallCap, -1);
    if (ZMTH_KDXRC3.i(15) >= 10) print_unknowns(d);
    const Real e = KDXR_KDXERR.r(2);
    if (count != before) history_inside(count, e);
    if (first) d.best = e;
    first = false;
    if (d.rc == 0) return Inside::Converged;
    if (d.rc < 0) return Inside::Failed;
  }
}

// ---- outside loop ------------------------------------------------------------------------------

void outer_update(Driver& d, bool inside_ok) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  if (d.broyden) {
    const Int count = it - d.bry_start + 1;
    Real stepv = d.phi;
    bool allowed = d.selected != 0;
    if (count <= 1) {
      // With logarithmic outer variables the entries without an error of their own stay out.
      const Int excl = KDXR_KDXRC8.on(kdxrc8::NOCONT) ? -1 : 0, tr = UU_KDXC17.i(kdxc17::THERMO);
      ABSERR(d.n, d.nsc, d.selected, d.no, d.e, d.dout, d.oabs, d.oflags, excl, tr);
      // The selection marks the Broyden entries with 0; the outer-update pair takes them flagged.
      for (Int i = 1; i <= d.no; ++i) d.oflags(i) = d.oflags(i) == 0 ? -1 : 0;
      stepv = 0.0;
      allowed = d.selected != 0;
    }
    DU_BWOL(&count, &d.no, &d.xoold(1), &d.xo(1), &d.doold(1), &d.dout(1), &d.oflags(1), &stepv, &UU_KDXRC7.r(11));
    if (allowed) {
      const Int near = UU_KDXRC7.r(24) > d.e ? -1 : 0;
      DU_BROYOL(&count, &near, &d.selected, &d.no, &d.xo(1), &d.xoold(1), &d.dout(1), &d.doold(1), d.wr(W::OBROY),
                &d.oflags(1), d.owork.data());
    }
    return;
  }
  Int accept = inside_ok ? 1 : 0;
  Real err = 0.0;
  ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::OUTER), &d.wg_outer, &d.no, &d.xo(1), &d.xoold(1), &d.dout(1), &d.doold(1), &err, &accept,
              &d.phi, &UU_KDXRC7.r(11));
  if (accept > 0) d.wg_outer = 0;
}

struct SolverWork {
  Real *lower = nullptr, *upper = nullptr, *x0 = nullptr, *w87 = nullptr, *w88 = nullptr, *w89 = nullptr;
};

enum class Next { Again, Done };

AcidGasColumn acid_gas_args(const Driver& d) {
  return acid_gas_column(reinterpret_cast<const Int*>(d.iplex), reinterpret_cast<const Real*>(d.rplex), &d.intv_all(1),
                         &d.realv_all(1), d.feedflows, d.t(1), d.nc);
}

bool acid_gas_ready(const Driver& d) { return d.eff.rows() >= d.nc && d.intv_all.size() >= 948; }

// Step 9: the rated stages' carbon dioxide and hydrogen sulphide efficiencies, which the next
// inside loop applies.
void acid_gas_efficiencies(Driver& d) {
  if (!acid_gas_ready(d)) return;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nfeed)) return;
  d.agwork.assign(size_t(2 * d.nc), 0.0);
  d.acid_change = acid_gas_update(a, d.n, d.nc, d.nfeed, &d.ids(1), &d.opt(1), &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                                  &d.wl(1), &d.x(1, 1), &d.y(1, 1), d.agwork.data(), &d.intv_all(1),
                                  &d.realv_all(1), &d.eff(1, 1));
}

// The stage duties from the enthalpy balances (the inside loop solves the flows alone).
void balance_duties(Driver& d) {
  if (d.eqn.size() < d.n) return;
  const Int a3 = 0;
  HBALQ(d.n, d.nc, a3, d.ids, d.zstage, d.feed, d.nofeed, d.zstage, d.uf, d.q, d.wl, d.wv, d.ldraw, d.vdraw,
        d.zstage, d.zstage, d.zstage, d.tref, d.hla, d.hlb, d.hva, d.hvb, d.u, d.x, d.y, d.t, d.l, d.v, d.work2,
        d.zstage, d.eqn, d.xr);
}

// Step 9, with hydraulics or acid-gas efficiencies to follow: a thermosyphon reboiler of a single
// specification is brought up to the column's bottom first, so that the sections are rated with
// its duty and vapour. A reboiler that cannot meet its specification (-21) is only left out of
// this iteration.
void thermosyphon_to_bottom(Driver& d) {
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  if (code < 1 || code > 4 || d.realv_all.size() < 1) return;
  balance_duties(d);
  const Real tol = std::max(0.01 * d.tol, UU_KDXRC7.r(2));
  const Int k = 0, mode = 1;
  std::vector<Real> spare(d.reb_xout && d.reb_yout ? 0 : 2 * size_t(d.nc));
  Real* xo = d.reb_xout && d.reb_yout ? d.reb_xout : spare.data();
  Real* yo = d.reb_xout && d.reb_yout ? d.reb_yout : spare.data() + d.nc;
  TREBPR(d.n, d.nc, &d.ids(1), &d.opt(1), nullptr, &d.realv_all(1), &d.t(1), &d.p(1), &d.x(1, 1), &d.q(1), xo, yo,
         nullptr, nullptr, d.blkctl, nullptr, nullptr, k, mode, tol);
  if (d.status() == kThermosyphonFailed) d.status() = 0;
}

bool acid_moving(const Driver& d) { return d.acid && d.acid_change >= d.tol; }

// The refit measures how far the simple models moved, which a stripper's bottoms trace hardly
// moves: the trace can end a few per cent off while the test passes.
// Once its test is met the loop holds each stage's vapour to the property method's own K-values
// at the column, every component present from `present` on; reaction columns are left to the
// end-of-run check.
insideout::StageMiss rigorous_misses(const Driver& d, Real present) {
  if (KDXR_RDREA1.on(words::LREACT)) return {};
  insideout::RefitColumn c;
  c.t = d.t, c.l = d.l, c.v = d.v, c.wl = d.wl, c.wv = d.wv, c.x = d.x, c.y = d.y;
  c.equilibrium = !UU_KDXEFF.on(1) && !UU_KDXEFF.on(2) && !UU_KDXEFF.on(4);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.present = present;
  return insideout::rigorous_equilibrium_misses(c, d.p, d.ids, &d.opt(1), d.tol);
}

// End of the run: the acid-gas profiles on the history file when asked for.
void acid_gas_dump(Driver& d) {
  if (!acid_gas_ready(d) || !AGTEST(&d.intv_all(1))) return;
  const AcidGasColumn a = acid_gas_args(d);
  if (!a.feeds_described(d.nfeed)) return;
  d.agwork.assign(size_t(2 * d.nc), 0.0);
  d.kval.assign(size_t(d.nc * d.n), 0.0);
  acid_gas_profile_dump(a, d.n, d.nc, d.nfeed, &d.ids(1), &d.opt(1), d.blockid, &d.t(1), &d.p(1), &d.l(1), &d.v(1),
                        &d.wl(1), &d.x(1, 1), &d.y(1, 1), d.kval.data(), d.agwork.data(), d.acid, &d.eff(1, 1));
}

Next outside_iteration(Driver& d, const SolverWork& sw) {
  auto& rc1 = UU_KDXRC1;
  auto& c7 = UU_KDXRC7;
  KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
  ++rc1.i(uurc1::OUTER);
  const Int it = rc1.i(uurc1::OUTER);
  d.k = 0;
  rc1.i(uurc1::INNER) = 0;
  d.cutting = d.cuts = 0;
  d.increases = 0;
  d.large = false;
  d.rc = 1;
  d.prev = std::numeric_limits<Real>::max();
  if (d.method == Method::Solver)
    BNDSET(d.ni, d.n, d.nratio, c7.r(27), KDXR_KDXRC5.r(kdxrc5::FTOT), d.fref, d.xi, d.slo, d.shi, d.nnz, RVec(sw.x0, d.ni),
           RVec(sw.lower, d.ni), RVec(sw.upper, d.ni), d.x2);
  const Inside in = d.method == Method::Step ? inside_by_step(d)
                                             : inside_by_solver(d, sw.lower, sw.upper, sw.x0, sw.w87, sw.w88, sw.w89);
  UU_KDXITS.i(uuits::INNER) += rc1.i(uurc1::INNER);
  if (in == Inside::Stop || d.failed()) return Next::Done;
  d.inside_fail = in == Inside::Failed;
  if (d.hydraulic || d.acid) thermosyphon_to_bottom(d);
  // Step 9: rated sections move the pressures the refit and the next inside loop work at.
  if (d.hydraulic) {
    const Int fwater = UU_KDXC12.on(uufw::FWON) ? 1 : 0;
    SectionCall between{d.intv_all, d.realv_all, d.iplex, d.rplex, fwater, false};
    between.ld = d.wl.size() ? &d.wl(1) : nullptr;
    const PressureMove m = rate_and_move(between);
    if (m.status < 0) {
      if (d.status() == 0) d.status() = kPackingSizingFailed;
      return Next::Done;
    }
    d.pressures_settled = m.settled;
  }
  if (d.acid) acid_gas_efficiencies(d);
  // The refit gives the outside error.
  d.e = refit(d);
  d.errors.push_back(d.e);
  d.inside_failed.push_back(d.inside_fail);
  KDXR_KDXERR.r(1) = d.e;
  history_outside(d);
  if (it == 2) {
    KDXR_RFRCRY.r(5) = d.e;
    KDXR_RFRCRY.r(6) = 2.0;
  }
  // Step 10: convergence first, then the limits.
  // A column whose sections still move its pressures is not yet solved at them.
  insideout::StageMiss trace;
  if (d.tol > d.e && !d.inside_fail && d.tol > KDXR_KDXERR.r(2) && d.pressures_settled && !acid_moving(d)) {
    const insideout::StageMiss m = rigorous_misses(d, insideout::RefitColumn{}.present);
    if (m.met()) return Next::Done;
    if (levels().l >= 4) history(insideout::stage_miss_line(m, ": LOOP GOES ON"));
    // At the iteration limit a major's miss is the end-of-run check's to report.
    if (it >= UU_KDXRC2.i(uurc2::MAXOL)) {
      if (!rigorous_misses(d, insideout::kMajorPresent).met()) return Next::Done;
      trace = m;
    }
  }
  if (insideout::stop_requested(d) || !time_left_for_next(d)) return Next::Done;
  if (it >= UU_KDXRC2.i(uurc2::MAXOL)) {
    d.status() = kNotConverged;
    KDXR_RFRCRY.r(7) = d.e;
    KDXR_RFRCRY.r(8) = static_cast<Real>(it);
    const Int level = d.rate_based ? 3 : 2;
    std::vector<std::string> lines{"      KOLDRAX DID NOT CONVERGE IN " + I(it, 3) + " OUTSIDE LOOP ITERATIONS."};
    if (!trace.met())
      for (const std::string& l : insideout::trace_miss_lines(trace)) lines.push_back(l);
    if (acid_moving(d))
      lines.insert(lines.end(),
                   {"      THE ACID-GAS EFFICIENCIES STILL MOVE (RMS CHANGE " + fmt::E(d.acid_change, 12, 5) + "):",
                    "      GIVE A LARGER MAXOL, OR DAMPING = \"NONE\" OR \"MILD\" FOR LARGER STEPS."});
    // An error that no longer falls (nonideal liquids pinched at or near an azeotrope:
    // isopropanol or acetic acid with water) is not cured by more iterations, while NEWTON and
    // NONIDEAL converge such columns; one that still falls, however it saws up and down on the
    // way (ethanol-water with a partial condenser: 79 iterations), is.
    if (lines.size() == 1)
      for (const std::string& l : insideout::sumrates_limit_advice(d.errors, d.inside_failed, UU_KDXC12.on(uufw::FWON),
                                                                  UU_KDXRC7.r(10) >= 0.7))
        lines.push_back(l);
    message(me(), level, 2, block_level(), lines);
    return Next::Done;
  }
  Int code = d.bound_code;
  if (d.method == Method::Solver)
    FNDEQL(d.n, d.ni, d.xi, RVec(sw.lower, d.ni), RVec(sw.upper, d.ni), code);
  if (code < 0) {
    if (++d.bound_hits > d.hit_limit) {
      const Int level = UU_KDXRC1.i(uurc1::LEVEL);
      DCIXIL(code, &d.xpcode(1), d.ni, d.n, d.inlets, 0, level, d.status());
      return Next::Done;
    }
  } else {
    d.bound_hits = 0;
  }
  // Step 11.
  const Real w45 = c7.r(45);
  if (UU_KDXRC2.i(32) != 1 || d.inside_fail) {
    if (!(KDXR_KDXERR.r(2) < 0.1 * w45 && d.e < w45)) {
      d.build = d.new_jac = true;
      d.large = true;
    }
  }
  if (!d.broyden) d.bry_start = it;
  if (d.inside_fail) d.broyden = false;
  else if (d.broyden_ok && d.e < c7.r(24)) d.broyden = true;
  d.tau = std::max(d.tmin, std::min(c7.r(3), c7.r(23) * d.e));
  d.phi = d.e > 0.5 ? 0.5 : c7.r(10);
  outer_vector(d, false, false, true);
  if (ZMTH_KDXRC3.i(15) >= 9) {
    const Name8 nm = me();
    const Int vector = 25, difference = 27;
    DU_VPRINT(&nm.w[0], &d.xo(1), &d.no, &vector);
    DU_VPRINT(&nm.w[0], &d.dout(1), &d.no, &difference);
  }
  outer_update(d, !d.inside_fail);
  outer_vector(d, false, true, false);
  return Next::Again;
}

// ---- end processing (step 12) ------------------------------------------------------------------

// A component efficiency of the last stage strictly between 0 and 1.
bool last_stage_partial(const Driver& d) {
  if (d.eff.rows() < d.nc) return false;
  for (Int i = 1; i <= d.nc; ++i)
    if (d.eff(i, d.n) > 0.0 && d.eff(i, d.n) < 1.0) return true;
  return false;
}

// The final values of the manipulated variables, recomputed from the profile; with status 0 an
// active variable outside its bounds (never enforced during the run) turns it to -9.
void final_vary(Driver& d) {
  auto& s = d.ds;
  if (s.nv == 0) return;
  const Int two = 2, zero = 0, npv = 0;
  swap_first_liquid(d);
  VARYTS(two, s.nv, d.n, d.nc, s.nfeed, zero, &d.ids(1), &d.wl(1), &d.wv(1), &d.l(1), &d.v(1), nullptr, nullptr,
         &d.q(1), &d.x(1, 1), &d.y(1, 1), nullptr, s.qhstr, s.vrvalu, s.vrtype, s.vrindx, &s.hpos(1), nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s.feedf, &s.ubas(1), &s.wbas(1),
         &d.opt(1), s.realv, nullptr, &d.t(1), &d.p(1), &s.xreb(1), &s.yreb(1), s.blkctl, s.a69, &s.pv(1), &s.pv(1),
         npv, zero, &s.prev(1), s.upper, s.lower, &s.qloss(1), s.uratio, s.ufbase, s.wratio, s.wfbase, &s.phas(1),
         s.vactive);
  swap_first_liquid(d);
  if (d.status() != 0 || d.rate_based) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 0; i < s.nv; ++i) {
    if (s.vactive[i] != 1) continue;
    const Real val = s.vrvalu[i];
    const bool below = dms::below_marker(s.lower[i], miss) && val < s.lower[i];
    const bool above = dms::below_marker(s.upper[i], miss) && val > s.upper[i];
    if (!below && !above) continue;
    d.status() = kManipulatedOutOfBounds;
    message(me(), 2, 3, block_level(),
            {"      FINAL VALUE OF ONE OR MORE MANIPULATED VARIABLE LIES OUTSIDE ",
             "      USER-SPECIFIED BOUNDS.  BOUNDS FOR MANIPULATED VARIABLES ARE",
             "      NOT USED FOR ALGORITHM=SUM-RATES."});
    return;
  }
}

void end_of_run(Driver& d) {
  balance_duties(d);
  final_vary(d);
  UU_KDXC17.i(kdxc17::THERMO) = d.kdxc17_entry;
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB)) {
    d.l(d.n) = 0.0;
    d.wl(d.n) = 0.0;
    for (Int i = 1; i <= d.nc; ++i) d.lc(i, d.n) = 0.0;
  }
  profile_print(d, "UDL03Q - FINAL PROFILE");
  if (!d.rate_based) {
    const Real tsc = KDXR_KDXRC5.r(kdxrc5::TSUB);
    if (dms::given(tsc) && tsc > d.t(1) && d.status() == 0) {
      d.status() = kSubcoolingAboveBubble;
      message(me(), 2, 4, block_level(), insideout::subcooled_reflux_lines(tsc, d.t(1)));
    }
    if (d.hydraulic && d.status() == 0 && section_failures(d.iplex, me(), 5, false) < 0) d.status() = kPackingSizingFailed;
    if (UU_KDXC16.r(kdxc16::DUTY) < 0.0)
      message(me(), 4, 6, block_level(), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
    if (UU_KDXEFF.on(2) && !UU_KDXEFF.on(5) && last_stage_partial(d))
      message(me(), 3, 7, block_level(), {"      MURPHREE EFFICIENCY FOR THE LAST STAGE IS IGNORED."});
  }
  if (ZMTH_KDXRC3.i(27) > 4) PRTEST(d.n, d.nc, d.ids, d.t, d.x, d.y);
  acid_gas_dump(d);
  KDXR_DL3ERR.r(dl3err::FLASH) = std::max(KDXR_DL3ERR.r(dl3err::FLASH), d.dl3err_entry);
}

// The design specifications and manipulated variables of the call, with the feed data the
// feed-flow variables need and the driver's scratch lists. False (with the status) when the
// column gives what this driver cannot take.
bool bind_design(Driver& d, IVec intv, insideout::Scratch& sc, Real* reb_x, Real* reb_y) {
  auto& s = d.ds;
  const auto refuse = [](const char* what) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Q", what);
    return false;
  };
  s.vactive = insideout::intv_list(intv, 2217, 2236);
  s.sactive = insideout::intv_list(intv, 2192, 2205);
  const Real* needed[] = {s.fval, s.calc, s.upper, s.lower, s.vrvalu, s.qhstr, s.uratio, s.ufbase, s.wratio,
                          s.wfbase, s.realv};
  const Int* ineeded[] = {s.vrtype, s.vrindx, s.vrsub, s.vactive};
  bool ok = true;
  for (const Real* a : needed) ok = ok && a;
  for (const Int* a : ineeded) ok = ok && a;
  if (s.ns >= 1) {
    const Real* sneeded[] = {s.value, s.scale, s.weight};
    const Int* sineeded[] = {s.type, s.basis, s.phase, s.stage, s.comp, s.prod, s.bref, s.bphs, s.sactive};
    for (const Real* a : sneeded) ok = ok && a;
    for (const Int* a : sineeded) ok = ok && a;
  }
  if (!ok) return refuse("DESIGN-SPECIFICATION ARRAYS OF THE SUM-RATES DRIVER");
  for (Int i = 0; i < s.nv; ++i) s.nva += s.vactive[i] == 1 ? 1 : 0;
  for (Int i = 0; i < s.ns; ++i) s.nda += s.sactive[i] == 1 ? 1 : 0;
  const bool feeds = insideout::feed_data_placed(s);
  for (Int i = 0; i < s.nv; ++i)
    if (s.vactive[i] == 1 && s.vrtype[i] == 17 && !feeds) return refuse("FEED-FLOW VARIABLES WITHOUT FEED DATA");
  const Int n = d.n, nc = d.nc, nf = std::max<Int>(s.nfeed, 1), nv = std::max<Int>(s.nv, 1);
  if (!sc.fits(2 * nf + 3 * n + 2 * nc + 4 * nv + 64)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {"      THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return false;
  }
  s.fweight = sc.take(nf), s.feedg = sc.take(nf), s.qloss = sc.take(n), s.prev = sc.take(nv);
  s.hpos = ivec(sc.take_words(nv), nv), s.phas = ivec(sc.take_words(nv), nv), s.pv = ivec(sc.take_words(nv), nv);
  s.ubas = d.lrate.size() >= n && KDXR_RDIBAS.i(7) >= 1 ? d.lrate : sc.take(n);
  s.wbas = d.vrate.size() >= n && KDXR_RDIBAS.i(8) >= 1 ? d.vrate : sc.take(n);
  s.xreb = reb_x ? RVec(reb_x, nc) : sc.take(nc);
  s.yreb = reb_y ? RVec(reb_y, nc) : sc.take(nc);
  for (Int i = 1; i <= nv; ++i) s.prev(i) = DMS_RGLOB.r(dmsw::RMISS);
  // Heat-stream variables: the stream number, counted over the inlets; the phase of a draw ratio.
  const Int streams = intv(2212), phases = intv(2213);
  for (Int i = 1; i <= s.nv; ++i) {
    s.hpos(i) = streams >= 1 && streams + i - 1 <= intv.size() ? intv(streams + i - 1) : 0;
    s.phas(i) = phases >= 1 && phases + i - 1 <= intv.size() ? intv(phases + i - 1) : 0;
  }
  insideout::bind_feed_data(s, feeds, d, nc, d.ids);
  return true;
}

}  // namespace

Int insideout::recall_while_jacobian_asked(const std::function<Int()>& step, Int cap, Int failed) {
  for (Int calls = 1;; ++calls) {
    const Int rc = step();
    if (rc != 6) return rc;
    if (calls >= cap) return failed;
  }
}

void UDL03Q(Int& nstg, Int& nc, Int& nmati, Int& nfcol, Int& nvary, Int& nspec, Word*, Word* blockid, Int* proprec,
            Real* q, Real* wv, Real* wl, Int* vdraw_flag, Int* ldraw_flag, Real* p, Real* t, Real* l, Real* v,
            Int* nofeed, Real* f, Real* uf, Real* rl, Real* rv, Real* s, Real* tref, Int* idx, Real* z, Real* wdep,
            Int*, Real* x, Real* y, Real* feedf, Real* zfeed, Real* feed_comp, Real*, Real*, Int* vrtype, Real* vrupper,
            Real* vrlower, Real*, Int* vary_loc, Real* vrvalue, Int* spec_type, Real* spec_value, Real* spec_scale,
            Real* spec_weight, Real*, Int* spec_basis, Int* spec_phase, Int* dsstag, Int* dscomp, Int* dsprod,
            Int* dsbref, Int* dsprop, Real* dsfval, Int&, Real* qin, Int*, Int*, Real* eff, Real* spec_calc,
            Real* missing_out, Int* spec_phase2, Real* reb_x, Real* reb_y, Real* realv, Int& lrealv, Int* blkctl,
            Word* arg2, Int* inlets, Int&, Int& nq_pass, Real* x1alt, Int*, Real*, Real*, Int*, Real*, Real*,
            Int& lintv, Int* intv, Word* iplex, Word* rplex, Real* xlower, Real* xupper, Real* ns_work1, Real* ns_work2,
            Real* ns_work3, Real* ns_work4, Real* uratio, Real* ufbase, Real* wratio, Real* wfbase, Int* vary_stage1) {
  // The component balances keep the eliminations a Jacobian resumes, for this call only.
  struct KeptBalances {
    KeptBalances() { lkfrew_keep(LkfrewKeep::Record); }
    ~KeptBalances() { lkfrew_keep(LkfrewKeep::Off); }
  } const kept_balances;
  Driver d;
  d.blockid = blockid;
  d.n = nstg;
  d.nc = nc;
  d.nsc = nstg * nc;
  d.nfcol = nfcol;
  d.ni = UU_KDXRC1.i(uurc1::NUNK);
  d.no = UU_KDXRC1.i(uurc1::VECLEN);
  d.iplex = iplex;
  d.rplex = rplex;
  d.inlets = inlets;
  d.blkctl = blkctl, d.reb_xout = reb_x, d.reb_yout = reb_y;
  d.hydraulic = pressures_from_sections();
  d.acid = GETFLG();
  d.nfeed = nmati, d.feedflows = feedf;
  d.intv_all = IVec(intv, lintv), d.realv_all = RVec(realv, lrealv);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (missing_out) missing_out[0] = DMS_RGLOB.r(dmsw::RMISS);
  // The whole input vector: the design-specification lists lie past its fixed words.
  IVec iv(intv, lintv);
  if (!KDXR_KDXRC8.on(kdxrc8::NOCONT)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Q", "LINEAR OUTER VECTOR OF THE SUM-RATES DRIVER");
    return;
  }
  const Int n = nstg;
  d.q = RVec(q, n), d.wv = RVec(wv, n), d.wl = RVec(wl, n), d.p = RVec(p, n), d.t = RVec(t, n);
  d.l = RVec(l, n), d.v = RVec(v, n), d.f = RVec(f, n), d.uf = RVec(uf, n), d.rl = RVec(rl, n), d.rv = RVec(rv, n);
  d.s = RVec(s, n), d.tref = RVec(tref, n), d.ftot = RVec(z, nc), d.z = d.ftot, d.u = RVec(wdep, nc);
  d.vdraw = IVec(vdraw_flag, n), d.ldraw = IVec(ldraw_flag, n), d.nofeed = IVec(nofeed, n), d.ids = IVec(idx, nc);
  d.opt = IVec(proprec, 6 * (n + 1));
  d.x = RMat(x, nc, n), d.y = RMat(y, nc, n), d.feed = RMat(feed_comp, nc, std::max<Int>(nfcol, 1));
  if (eff) d.eff = RMat(eff, nc, n);
  // The refit makes the enthalpy lines per unit of the departure weights the balances read.
  d.fit_mw = departure_fit_weights(nc, idx, wdep);
  d.mw = RVec(d.fit_mw.data(), static_cast<Int>(d.fit_mw.size()));
  if (!bind_work(d)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Q", "WORK ARRAYS OF THE SUM-RATES DRIVER");
    return;
  }
  insideout::Scratch sc(DMS_PLEX);
  if (!carve_scratch(d, sc)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {"      THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return;
  }
  bind_reflux_liquid(d, x1alt);
  optional_lists(d);
  if (nvary > 0) {
    Driver::Design& ds = d.ds;
    ds.nv = nvary, ds.ns = nspec, ds.nfeed = nmati;
    ds.type = spec_type, ds.value = spec_value, ds.scale = spec_scale, ds.weight = spec_weight;
    ds.basis = spec_basis, ds.phase = spec_phase;
    ds.stage = dsstag, ds.comp = dscomp, ds.prod = dsprod, ds.bref = dsbref, ds.prop = dsprop, ds.fval = dsfval;
    ds.calc = spec_calc, ds.bphs = spec_phase2, ds.feedf = feedf, ds.zfeed = zfeed;
    ds.vrtype = vrtype, ds.upper = vrupper, ds.lower = vrlower, ds.vrindx = vary_loc, ds.vrvalu = vrvalue;
    ds.vrsub = vary_stage1, ds.qhstr = qin;
    ds.uratio = uratio, ds.ufbase = ufbase, ds.wratio = wratio, ds.wfbase = wfbase;
    ds.realv = realv, ds.blkctl = blkctl, ds.a69 = arg2;
    if (!bind_design(d, iv, sc, reb_x, reb_y)) return;
  }
  SolverWork sw{xlower, xupper, ns_work1, ns_work2, ns_work3, ns_work4};
  DMS_PPENT();
  start(d, nq_pass);
  // The run's reboiler code is in place from here on.
  insideout::bind_paired_outlet(d, reb_x, reb_y);
  initial_passes(d);
  if (!d.failed()) prepare_outside_loop(d);
  if (d.method == Method::Solver && !(xlower && xupper && ns_work1 && ns_work2 && ns_work3 && ns_work4)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Q", "SOLVER WORK ARRAYS OF THE SUM-RATES DRIVER");
  }
  while (!d.failed() && outside_iteration(d, sw) == Next::Again) {
  }
  end_of_run(d);
  DMS_PPEXT();
}

}  // namespace kdx
