// UDL03Z: inside-out driver of ALGORITHM=3-PHASE and 3P-NONIDEAL. A few initial passes settle
// the liquid-liquid split and the balances; every outer iteration then runs the middle loop (the
// design specifications' steps on the manipulated variables, DESIGN and CSP3X) around the inner
// loop (component balance CMB3X with its liquid-liquid splits, energy balance EMB3X, the inner
// vector of LOG3X stepped by bounded Wegstein or Broyden), measures the outer change (NRM3X),
// steps the outer vector and refits the three-phase local model (UPDT3X).
//
// In:  the 77 arguments of the run driver's call; the model and loop arrays are reached through
//      KDXR_WUDL03 in the data store (4-8 vapour enthalpy and base-K models, 9/10 pass-on
//      fractions of the two liquids, 12 relative stripping factors, 15 component flows, 16
//      effective volatilities, 22-30 outer and inner vectors, 46-49 liquid enthalpy models, 50/51
//      liquid fractions, 52 vapour pass-up, 53 stripping factors, 54/55 ALPHA1/ALPHA2, 59/60
//      Kb weights, 61/62 passed flows, 64-67 phase flows, 72 outer Broyden matrix, 74 matrix
//      values, 75/76 decanter temperature options, 77 held ratios, 78 phase codes, 79 kinds of
//      the fraction entries, 80 split coefficients, 81 decanters solved apart, 84-87 flow floors);
//      the driver's scratch comes from the data-store scratch region.
// Out: the converged (or last) column in the stage arrays; iteration history; the shared words
//      of the setting (KDXR_RD3X2 18, KDXR_RD3X3 3, KDXR_RD3X4 1/2, UU_KDXRC2 16, KDXR_DL3ERR 1).
// Status: word 7 of UU_KDXRC1: 0, kColumnDriesUp (also after three outer iterations with flows
//      held at their bounds), kManipulatedOutOfBounds, kLiquidSplitFailed,
//      kMassBalanceInfeasible, kTopStageOneLiquid, kSubcoolingAboveBubble, kDecanterOneLiquid,
//      kEnergyBalanceSingular, kNoTimeToStart, kNoTimeToContinue, kNotConverged, kNotBuilt (see
//      end_checks, final_design_check and end_section; kNotBuilt also for what the driver does
//      not carry yet: a thermosyphon reboiler, tray and packing rating); kLiquidSplitFailed also
//      when the split's local model met a phase the property system refused (KLL3X's message
//      7191).
// Kept: none between calls; the loops' state lives in one Driver for the call.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/numerics.h"
#include "engine/llex/records.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/driver_calls.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/insideout/thermosyphon.h"
#include "src/profiles/profiles.h"
#include "src/threephase/strt3x.h"
#include "src/results/results.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/vectors.h"
#include "src/sizing/sizing.h"
#include "src/designspec/designspec.h"
#include "src/threephase/threephase.h"

namespace kdx {

using fmt::G;
using fmt::I;
using fmt::X;

namespace {

namespace W = wudl03;

Name8 me() { return name8("UDL03Z"); }

// Where a stop sends the run: the end section's first step it enters (Part of the end of run).
enum class Stop { None, Converged, FlowLimit, Checks, Design, Step4, Step5, Step6 };

struct Driver {
  // Counts.
  Int nc = 0, n = 0, nslot = 0, ndec = 0, ni = 0, no = 0, nvary = 0, nspec = 0, nva = 0, nda = 0;
  // Column arrays of the call.
  RVec t, p, l, v, q, wl, wv, f, hf, tinit, l1, l2;
  RVec qall;  // the duties with the decanters' after the stages' (empty when REALV has no room)
  RMat x, x1, x2, y, ye, feed;
  IVec lcode, xflag, nodec, nofeed, ids, wlist, llflag, key, tcode;
  const Int* propopt = nullptr;
  Word *iplex = nullptr, *rplex = nullptr;
  const Word* blockid = nullptr;
  Real* realv = nullptr;
  Word* arg2 = nullptr;
  Int* blkctl = nullptr;
  IVec intv_all;
  RVec realv_all;
  // Work-record arrays.
  RVec s, kb, a, b, pv, pl1, pl2, beta, beta2, srel, rvl, tstar, dtdiff, lp, vp, llo, vlo, llo0, vlo0, hva, hvb,
      cl1, cl2, dl1, dl2, w1d, w2d, l1d, l2d, l1p, l2p;
  RMat li, alpha1, alpha2, alpha, cll, kw1, kw2;
  IVec nphase, ownspl, kind;
  RVec xi, xiold, di, diold, bi, xo, xoold, dout, doold, obroy;
  Real* vals = nullptr;
  // Driver scratch of the balances.
  RMat gi, ci, gip, cip, sh, h0, work15;
  RVec e, dd, al, sal, save, dl1v, dl2v, res, rhs, wk, matv, matcv, wbas, rhs2, w2, a4, tmp;
  IVec list, mark;
  Int *irn = nullptr, *icn = nullptr, *ikeep = nullptr, *irn0 = nullptr, *icn0 = nullptr, *iw = nullptr;
  RVec bwork;  // argument 25: the Broyden steps' work vector
  Int ld = 0;
  // Loop state.
  Real eps = 0.0, emid = 0.0, eout = 0.0, tau = 0.0, phi = 1.0, tlast = 0.0, dl3err_entry = 0.0;
  Int outer = 0, kmid = 0, il_outer = 0, split_status = 0, cmb_status = 0, bound = 0, bound_count = 0;
  Int wg_inner = -1, bry_inner = -1, wg_outer = -1, near = 0, marked = 0, far = 0, method = 0, bry_start = 0;
  Int mlentries = 0, nodesign = -1, mlstat = 1, sizing = 0;
  // Design specifications and manipulated variables of the call (bind_design).
  struct Design {
    Int nfeed = 0;
    Int *type = nullptr, *basis = nullptr, *phase = nullptr, *stage = nullptr, *comp = nullptr, *prod = nullptr,
        *bref = nullptr, *prop = nullptr, *bphs = nullptr, *vrtype = nullptr, *vrindx = nullptr, *vrindx2 = nullptr,
        *vrphase = nullptr, *sactive = nullptr, *vactive = nullptr, *apply = nullptr;
    Real *value = nullptr, *scale = nullptr, *weight = nullptr, *fval = nullptr, *calc = nullptr, *feedf = nullptr,
         *zfeed = nullptr, *upper = nullptr, *lower = nullptr, *dxmax = nullptr, *dfp = nullptr, *vrvalu = nullptr,
         *qhstr = nullptr, *dxp = nullptr, *ratio_w = nullptr, *ratio_x = nullptr;
    Real tol = 0.0;  // REALV 133 at entry
    IVec istmap;
    RVec work;
    bool first = true;
  } ds;
  std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  bool inner_failed = false, design_active = false, design_converged = false, broyden = false, hydraulic = false;
  // The first and last error of the running inner loop, and the last inner loop that ended
  // unconverged with its error grown: the outer iteration it ran in and its two errors.
  Real il_first = 0.0, il_last = 0.0, grew_from = 0.0, grew_to = 0.0;
  Int il_count = 0, grew_at = 0, grew_last = 0;
  // Some liquid-liquid split of this call found two liquids on stage 1 or its decanter.
  bool top_split = false;
  // The stages the last split left with one liquid poorer than half in the second liquid's keys.
  std::vector<char> lone_organic;
  // The start took the second liquid's factors (udl03z_keys_gathered); the start without them is asked.
  bool factors_taken = false, plain_start = false;

  Real* wr(int word) const { return reinterpret_cast<Real*>(rplex + (KDXR_WUDL03.i(word) - 1)); }
  Int* wi(int word) const { return reinterpret_cast<Int*>(iplex + (KDXR_WUDL03.i(word) - 1)); }
  bool has(int word) const { return KDXR_WUDL03.i(word) >= 1; }
  Int& status() const { return UU_KDXRC1.i(uurc1::STATUS); }
};

// ---- diagnostic switches and history -----------------------------------------------------------

struct Switches {
  Int l15 = 0, l37 = 0;
  bool a = false, b = false, c = false, d = false, e = false, f = false, g = false, h = false, k = false;
};

Switches switches(const Driver& d) {
  Switches s;
  const Int l23 = ZMTH_KDXRC3.i(23);
  s.l15 = ZMTH_KDXRC3.i(15);
  s.l37 = ZMTH_KDXRC3.i(37);
  s.a = l23 >= 5 || (l23 >= 4 && DMS_GLOBAL.i(44) == 1);
  s.b = l23 >= 6;
  s.c = l23 >= 7;
  s.d = d.nva > 0 && s.l37 >= 5;
  s.e = s.l37 >= 6;
  s.f = d.nva > 0 && (s.l37 >= 7 || s.b);
  s.g = s.l37 >= 8 || s.c;
  s.h = !s.d && !s.e;
  s.k = !s.e && !s.g;
  return s;
}

void history_header(const Driver& d) {
  const Switches s = switches(d);
  const std::vector<std::string> lines = {"", X(6) + " Convergence iterations:", X(9) + "OL   ML   IL     Err/Tol"};
  if (s.l15 >= 4 && s.h)
    for (const auto& line : lines) history(line);
  if ((s.l15 >= 6 || s.a) && s.k) terminal(lines);
}

void history_inner(const Driver& d) {
  const Switches s = switches(d);
  const std::string line = X(8) + "** INSIDE LOOP **" + I(UU_KDXRC1.i(uurc1::INNER), 5) + G(d.eps, 13, 5);
  if (s.e) history(line);
  if (s.g) terminal({line});
}

void history_outer(const Driver& d) {
  const Switches s = switches(d);
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  const Real tol = UU_KDXRC7.r(1);
  const std::string table = X(6) + I(it, 5) + I(d.kmid, 5) + I(d.il_outer, 5) + G(tol > 0.0 ? d.eout / tol : d.eout, 13, 5);
  const std::vector<std::string> labelled = {"", " *** OUTSIDE LOOP ***" + I(it, 5) + I(d.kmid, 5) + I(d.il_outer, 5) +
                                                     G(d.eout, 13, 5)};
  if (s.l37 >= 4) {
    if (s.h) history(table);
    else for (const auto& line : labelled) history(line);
    if (s.l37 >= 5) history(" ");
  }
  if (s.l37 >= 6 || s.a) {
    if (s.k) terminal({table});
    else terminal(labelled);
    if (s.l37 >= 7 || s.a) terminal({" "});
  }
}

// ---- the routines of the loops -------------------------------------------------------------------

// The share of the second liquid's keys in composition c of stage j.
Real udl03z_key_share(const Driver& d, const RMat& c, Int j) {
  Real keys = 0.0;
  for (Int i = 1; i <= d.nc; ++i)
    if (on(d.key(i))) keys += c(i, j);
  return keys;
}

// A node the split left in two liquids (a node of one liquid may carry both liquids' factors for
// the inside loop, with its split at a bound).
bool udl03z_two_liquids(const Driver& d, Int k) { return d.nphase(k) == 3 && d.beta(k) > 0.0 && d.beta2(k) > 0.0; }

// The liquid-liquid split of every stage and decanter: the three-phase start, or its outer-loop
// form once the iteration runs.
void split(Driver& d, bool start, bool absent = false) {
  Strt3xArgs a;
  a.absent = absent;
  a.nstg = d.n, a.nc = d.nc, a.ndec = d.ndec;
  a.x = d.x.data(), a.y = d.ye.data(), a.t = d.t.data(), a.tw = d.tstar.data(), a.p = d.p.data();
  a.x1 = d.x1.data(), a.x2 = d.x2.data(), a.b1 = d.beta.data(), a.b2 = d.beta2.data();
  a.llflag = d.llflag.data();
  a.alpha1 = d.alpha1.data(), a.alpha2 = d.alpha2.data();
  a.complist = d.ids.data(), a.nodeopt = d.propopt, a.key = d.key.data();
  a.state = d.nphase.data(), a.nodec = d.nodec.data(), a.tcode = d.tcode.data(), a.tval = d.dtdiff.data();
  a.u = d.cll.data(), a.separate = d.ownspl.data();
  auto iw2 = [&](int word) { return KDXR_RDWRK2.i(word) >= 1 ? reinterpret_cast<Int*>(d.iplex + (KDXR_RDWRK2.i(word) - 1)) : nullptr; };
  auto rw2 = [&](int word) { return KDXR_RDWRK2.i(word) >= 1 ? reinterpret_cast<Real*>(d.rplex + (KDXR_RDWRK2.i(word) - 1)) : nullptr; };
  auto rwk = [&](int word) { return KDXR_RDWORK.i(word) >= 1 ? reinterpret_cast<Real*>(d.rplex + (KDXR_RDWORK.i(word) - 1)) : nullptr; };
  a.kset = iw2(rdwrk2::KLLOPT), a.kbasis = iw2(rdwrk2::KLL_BASIS), a.kcoef = rw2(rdwrk2::KLLCOF);
  a.e1 = rwk(53), a.e2 = rwk(54);
  const Int ip = KDXR_KDXKLL.i(4), rp = KDXR_KDXKLL.i(5);
  if (ip >= 1 && ip <= d.intv_all.size()) a.kllipar = &d.intv_all(ip);
  if (rp >= 1 && rp <= d.realv_all.size()) a.kllrpar = &d.realv_all(rp);
  a.status = &d.split_status;
  a.model.kb = d.kb.data(), a.model.a = d.a.data(), a.model.b = d.b.data();
  a.model.av = d.hva.data(), a.model.bv = d.hvb.data();
  a.model.a1 = d.cl1.data(), a.model.b1 = d.dl1.data(), a.model.a2 = d.cl2.data(), a.model.b2 = d.dl2.data();
  a.model.w1 = d.kw1.data(), a.model.w2 = d.kw2.data();
  // The vapour composition of the decanters is not part of the column's profile.
  for (Int j = 1; j <= d.n; ++j)
    for (Int i = 1; i <= d.nc; ++i) d.ye(i, j) = d.y(i, j);
  if (start) STRT3X(a);
  else UPDT3X(a);
  if (udl03z_two_liquids(d, 1) || (d.nslot > d.n && udl03z_two_liquids(d, d.n + 1))) d.top_split = true;
  d.lone_organic.assign(size_t(d.n) + 1, 0);
  for (Int j = 1; j <= d.n; ++j)
    d.lone_organic[size_t(j)] = on(d.llflag(j)) && d.nphase(j) == 1 && udl03z_key_share(d, d.x1, j) < 0.5;
  for (Int j = 1; j <= d.n; ++j)
    for (Int i = 1; i <= d.nc; ++i) d.y(i, j) = d.ye(i, j);
}

// The split stops the run when the organic phase is gone or an item's local model could not be
// formed: a liquid-liquid K routine that is not there, a phase the property system refused (both
// named where they happened).
bool split_stopped(const Driver& d) {
  return d.split_status == -1 || d.status() == kUserKllRefused || d.status() == kPropertyRefused;
}

// The balances find the work-record arrays they read themselves from the base they are given:
// the work area's, where the records' offsets count.
void energy_balance(Driver& d) {
  Real dummy = 0.0;
  EMB3X(d.x, d.ye, d.t, d.alpha1, d.alpha2, d.beta, d.beta2, d.dtdiff.data(), d.sh, d.feed, d.f, d.cl1, d.dl1, d.cl2,
        d.dl2, d.hva, d.hvb, d.kb, d.a.data(), d.b.data(), &dummy, d.lcode, d.xflag, d.l, d.lp, d.nodec, d.nofeed,
        d.nphase, d.pl1, d.pl2, d.q, d.alpha, d.pv, d.s, d.tstar, d.hf, d.v, d.vp, d.wl, d.wv, d.x1, d.x2, &dummy,
        d.work15, d.h0, d.vals, d.irn, d.icn, d.ikeep, d.irn0, d.icn0, d.rhs.data(), d.wk.data(), d.iw, d.ids, &dummy,
        &dummy, d.l1d, d.l2d, d.l1p, d.l2p, d.ownspl, d.llo, d.vlo, d.llo0, d.vlo0, d.bound, d.rplex);
  KDXR_RD3X4.i(1) = 0;
}

void component_balance(Driver& d) {
  Real* v1 = &d.v(1);
  CMB3X(d.ld, d.s, d.kb, d.a4.data(), *v1, d.pv, d.pl1, d.pl2, d.beta, d.beta2, d.nofeed, d.nofeed, d.nodec, d.key,
        d.feed, d.li, d.alpha1, d.alpha2, d.alpha, d.gi, d.ci, d.gip, d.cip, KDXR_RD3X4.i(2), d.rvl, d.srel, d.x, d.x1,
        d.x2, d.a, d.b, d.t, d.ye, d.tstar, d.nphase, d.tcode, d.dtdiff, d.ids, d.e, d.dd, d.al, d.sal, d.save, d.dl1v,
        d.dl2v, d.res, RMat(d.matv.data(), d.ld, d.ld), d.rhs2, d.w2, d.tmp.data(), RMat(d.matcv.data(), d.ld, d.ld),
        d.wbas, d.list, d.mark, d.cll, d.ownspl, d.cmb_status, d.rplex, d.iplex);
  for (Int j = 1; j <= d.n; ++j)
    for (Int i = 1; i <= d.nc; ++i) d.y(i, j) = d.ye(i, j);
}

void inner_vector(Driver& d, Int pack, Int unpack, Int residual) {
  LOG3X(pack, unpack, residual, d.s(1), d.srel, d.xi, d.di, d.eps, d.v(1), d.kind, d.pl1, d.pl2, d.xflag, d.pv);
}

void outer_vector(Driver& d, Int pack, Int unpack, Int residual) {
  const Int pflag = d.hydraulic ? -1 : 0;
  NRM3X(pack, unpack, residual, d.x, d.y, d.t, d.t, d.xo, d.dout, d.eout, pflag, d.p);
}

void profiles(Driver& d, Int final) {
  if (ZMTH_KDXRC3.i(15) < 6) return;
  Name8 nm = me();
  SMPPRT(final, nm.w, d.nc, d.n, d.ids.data(), d.f, d.hf, d.wl, d.wv, d.q, d.t, d.t, d.p, d.l, d.v, d.beta, d.x, d.x1,
         d.x2, d.y, d.realv);
}

// ---- entry and settings ---------------------------------------------------------------------------

// Entry steps 1 to 6: the settings of the call.
void entry_settings(Driver& d) {
  d.dl3err_entry = KDXR_DL3ERR.r(dl3err::FLASH);
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  const auto& c7 = UU_KDXRC7;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL)) d.tau = c7.r(3);
  else d.tau = std::max(c7.r(2), c7.r(23) * c7.r(1));
  d.phi = c7.r(10);
  if (d.nva > 0 && (!KDXR_KDXRC8.on(kdxrc8::NEWCOL) || c7.r(4) == 0.0)) {
    d.tau = c7.r(2);
    d.phi = 0.5;
  }
  KDXR_RD3X4.i(1) = -1;
  KDXR_RD3X3.r(3) = 0.5;
  KDXR_RD3X4.i(2) = 0;
  UU_KDXRC2.i(uurc2::IABS) = 1;
  KDXR_RD3X2.r(18) = c7.r(27) * KDXR_RD3X2.r(15);
  d.hydraulic = pressures_from_sections();
}

// The singular energy balance, in an initial pass (message 1) or the inner loop (message 3).
void singular(Driver& d, Int number) {
  d.status() = kEnergyBalanceSingular;
  message(me(), 1, number, block_level(),
          {X(6) + "SINGULAR MATRIX ENCOUNTERED IN ENTHALPY BALANCE CALCULATION. ",
           X(6) + "PLEASE CONTACT QUELMARIX FOR ASSISTANCE."});
}

// A stage the last split left with its first liquid alone whose balances then gave it a liquid
// made mostly of the second liquid's keys: the balances gathered those keys in a liquid that
// cannot dissolve them (water in the hydrocarbon liquid of a long stabiliser), at volatilities
// that liquid gives them, and its bubble point leaves the column's range. That pass is run again
// from the profile it began with, and it and the start's passes after it give such stages the
// second liquid's factors as well, so that their split can let that liquid appear.
// Nine tenths: a liquid that far into the keys is the other liquid, not a solution in this one.
constexpr Real kUdl03zGatheredKeys = 0.9;
bool udl03z_keys_gathered(const Driver& d) {
  for (Int j = 1; j <= d.n && size_t(j) < d.lone_organic.size(); ++j)
    if (d.lone_organic[size_t(j)] && udl03z_key_share(d, d.x, j) >= kUdl03zGatheredKeys) return true;
  return false;
}

// The profile a start pass begins from: what its split reads and its balances write.
struct Udl03zPassProfile {
  std::vector<std::vector<Real>> arrays;
  std::vector<Int> states;
  Real sb = 0.0;
};
std::vector<std::pair<Real*, Int>> udl03z_pass_arrays(Driver& d) {
  return {{d.t.data(), d.t.size()},
          {d.x.data(), d.x.rows() * d.x.cols()},
          {d.y.data(), d.y.rows() * d.y.cols()},
          {d.l.data(), d.l.size()},
          {d.v.data(), d.v.size()},
          {d.x1.data(), d.x1.rows() * d.x1.cols()},
          {d.x2.data(), d.x2.rows() * d.x2.cols()},
          {d.beta.data(), d.beta.size()},
          {d.beta2.data(), d.beta2.size()},
          {d.s.data(), d.s.size()},
          {d.srel.data(), d.srel.size()},
          {d.lp.data(), d.lp.size()},
          {d.vp.data(), d.vp.size()},
          {d.q.data(), d.q.size()}};
}
// With the whole call's start: also the local models, the loops' vectors and the phase states.
std::vector<std::pair<Real*, Int>> udl03z_call_arrays(Driver& d) {
  std::vector<std::pair<Real*, Int>> v = udl03z_pass_arrays(d);
  for (RVec r : {d.hva, d.hvb,    d.a,   d.b,     d.kb,   d.pl1,   d.pl2,   d.cl1, d.cl2,   d.dl1,  d.dl2,
                 d.pv,  d.dtdiff, d.rvl, d.llo0,  d.vlo0, d.llo,   d.vlo,   d.xo,  d.xoold, d.dout, d.doold,
                 d.xi,  d.xiold,  d.di,  d.diold, d.bi,   d.obroy, d.tstar, d.l1,  d.l2})
    v.emplace_back(r.data(), r.size());
  for (RMat m : {d.li, d.alpha, d.alpha1, d.alpha2, d.cll, d.kw1, d.kw2}) v.emplace_back(m.data(), m.rows() * m.cols());
  return v;
}
Udl03zPassProfile udl03z_keep_profile(Driver& d, bool call = false) {
  Udl03zPassProfile k;
  for (auto [p, n] : call ? udl03z_call_arrays(d) : udl03z_pass_arrays(d)) k.arrays.emplace_back(p, p + n);
  k.sb = KDXR_RD3X2.r(16);
  if (call) k.states.assign(d.nphase.data(), d.nphase.data() + d.nphase.size());
  return k;
}
void udl03z_restore_profile(Driver& d, const Udl03zPassProfile& k, bool call = false) {
  size_t a = 0;
  for (auto [p, n] : call ? udl03z_call_arrays(d) : udl03z_pass_arrays(d))
    std::copy(k.arrays[a].begin(), k.arrays[a].end(), p), ++a;
  KDXR_RD3X2.r(16) = k.sb;
  if (call) std::copy(k.states.begin(), k.states.end(), d.nphase.data());
}

// Initial passes: the split, the balances and, for a cold start with a wide span, the stored
// temperatures back.
Stop initial_passes(Driver& d) {
  const Int passes = std::max<Int>(UU_KDXRC2.i(uurc2::COLD_PASSES), 1);
  bool absent = false;
  Udl03zPassProfile before;
  for (Int pass = 1;; ++pass) {
    // The pass that gathered the keys (the last one too) is run again from where it began, with
    // the factors.
    const bool again = !d.plain_start && !absent && pass > 1 && udl03z_keys_gathered(d);
    if (pass > passes && !again) break;
    DMS_PPITER();
    if (again) {
      absent = d.factors_taken = true;
      udl03z_restore_profile(d, before);
    }
    before = udl03z_keep_profile(d);
    split(d, true, absent);
    if (split_stopped(d)) return Stop::Step5;
    energy_balance(d);
    if (KDXR_RD3X4.i(2) == -1) {
      singular(d, 1);
      return Stop::Step6;
    }
    component_balance(d);
    const Int w25 = UU_KDXRC1.i(25);
    if (KDXR_KDXRC8.on(kdxrc8::TGIVEN) && KDXR_KDXRC8.on(kdxrc8::NEWCOL) && d.t(d.n) - d.t(1) > 20.0 &&
        (w25 >= 5 || w25 >= d.n / 2))
      for (Int j = 1; j <= TPSR_RD3X1.i(rd3x1::NSTGD); ++j) d.t(j) = d.tinit(j);
  }
  return Stop::None;
}

// Seconds since the call began: the time checks measure the block's own run.
Real seconds_now(const Driver& d) {
  return std::chrono::duration<Real>(std::chrono::steady_clock::now() - d.began).count();
}

// The time the engine allows the run (DMS_RGLOB 9); 0 or less: no limit.
Real time_limit() { return DMS_RGLOB.r(dmsw::TIME_LIMIT); }

// Start of the iteration.
Stop start_iteration(Driver& d) {
  DMS_PPITER();
  split(d, true);
  if (split_stopped(d)) return Stop::Step5;
  history_header(d);
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  d.mlentries = 0;
  d.nodesign = -1;
  inner_vector(d, -1, 0, 0);
  outer_vector(d, -1, 0, 0);
  profiles(d, 0);
  d.tlast = seconds_now(d);
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && time_limit() > 0.0 && time_limit() - d.tlast <= 5.0) {
    d.status() = kNoTimeToStart;
    message(me(), 2, 2, block_level(), {X(6) + "INSUFFICIENT TIME TO EXECUTE KOLDRAX BLOCK; BLOCK BYPASSED."});
    return Stop::Checks;
  }
  return Stop::None;
}

// ---- inner loop -----------------------------------------------------------------------------------

enum class InnerEnd { Converged, Failed, EnergyFailed };

// One inner step: bounded Wegstein or Broyden on the inner vector.
void inner_step(Driver& d) {
  if (ZMTH_KDXRC3.i(37) >= 10) {
    Name8 nm = me();
    Int code24 = 24, code26 = 26;
    DU_VPRINT(&nm.w[0], d.xi.data(), &d.ni, &code24);
    DU_VPRINT(&nm.w[0], d.di.data(), &d.ni, &code26);
  }
  Real out = 0.0;
  if (d.method != 0) {
    Int control = 1;
    ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::INNER), &d.wg_inner, &d.ni, d.xi.data(), d.xiold.data(), d.di.data(),
                d.diold.data(), &out, &control, &UU_KDXRC7.r(16), &UU_KDXRC7.r(17));
    d.wg_inner = 0;
  } else {
    const Int advance = -1;
    DU_BROYEX(&d.bry_inner, &d.far, &advance, &d.ni, d.xi.data(), d.xiold.data(), d.di.data(), d.diold.data(),
              d.bi.data(), d.bwork.data(), &out);
    d.bry_inner = 0;
    d.far = d.eps > UU_KDXRC7.r(5) ? -1 : 0;
  }
}

// An inner loop that stops unconverged with a larger error than it began with has diverged; the
// end section names it when the column then fails (diverged_inner_loop).
// The latest outer iteration with such a loop is kept, and of the loops since the one before it
// the loop that grew most.
void note_unconverged(Driver& d) {
  if (d.il_count < 2 || !(d.il_last > d.il_first)) return;
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  const bool stale = d.grew_last == 0 || d.grew_last + 1 < it;
  d.grew_last = it;
  if (stale || d.il_last / d.il_first > d.grew_to / d.grew_from) {
    d.grew_at = it;
    d.grew_from = d.il_first, d.grew_to = d.il_last;
  }
}

// Middle pass item 2: the inner iterations.
InnerEnd inner_loop(Driver& d) {
  const Int maxil = UU_KDXRC2.i(uurc2::MAXIL);
  d.il_count = 0;
  for (Int k = 1;; ++k) {
    UU_KDXRC1.i(uurc1::INNER) = k;
    ++d.il_outer;
    ++UU_KDXITS.i(uuits::INNER);
    inner_vector(d, 0, -1, 0);
    component_balance(d);
    if (d.cmb_status < 0) {
      d.inner_failed = true;
      if (d.cmb_status <= -2) {
        if (d.nva > 0 && d.design_active) return InnerEnd::Failed;
        if (d.method == 0) {
          d.method = 1;
          d.wg_inner = d.bry_inner = -1;
        }
      }
    }
    energy_balance(d);
    if (KDXR_RD3X4.i(2) == -1) {
      singular(d, 3);
      return InnerEnd::EnergyFailed;
    }
    if (KDXR_RD3X4.i(2) < 0) {
      d.status() = kTopStageOneLiquid;
      note_unconverged(d);
      return InnerEnd::EnergyFailed;
    }
    inner_vector(d, 0, 0, -1);
    history_inner(d);
    if (++d.il_count == 1) d.il_first = d.eps;
    d.il_last = d.eps;
    if (k != 1) {
      if (d.eps < d.tau) return InnerEnd::Converged;
      if (k >= maxil) {
        d.inner_failed = true;
        note_unconverged(d);
        return InnerEnd::Failed;
      }
    }
    inner_step(d);
  }
}

// ---- outer loop -----------------------------------------------------------------------------------

// The design specifications' function values at the current column, and the middle error. The
// stage map of the Newton path is the identity here: every profile entry sits at its stage.
void evaluate_specs(Driver& d) {
  auto& s = d.ds;
  const Int zero = 0, one = 1, nspec = d.nspec, nslot = d.nslot;
  Word layout{};
  layout.i = d.nodec(1);
  DSFUN3(nspec, nslot, d.n, d.nc, zero, &d.ids(1), d.propopt, s.feedf, s.zfeed, &d.lp(1), &d.l(1), &d.vp(1), &d.v(1),
         &d.wl(1), &d.wv(1), &d.x(1, 1), &d.x1(1, 1), &d.x2(1, 1), &d.y(1, 1), &d.t(1), &d.p(1), &d.q(1), &d.l1p(1),
         &d.l2p(1), &d.l1d(1), &d.l2d(1), &s.istmap(1), s.type, s.value, s.scale, s.weight, s.phase, s.basis, s.stage,
         s.comp, s.prod, s.bref, s.prop, s.fval, d.emid, &s.work(1), s.calc, s.bphs, &d.beta(1), &d.beta2(1), layout,
         zero, one, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, s.sactive);
}

void history_middle(const Driver& d) {
  const Switches s = switches(d);
  const std::string line = X(4) + "** MIDDLE LOOP **" + I(d.kmid, 5) + G(d.emid, 13, 5);
  if (s.d) history(line);
  if (s.f) terminal({line});
}

// The manipulated-variable values into the column: only the variables flagged to be applied.
void apply_vary(Driver& d) {
  auto& s = d.ds;
  auto w1 = [&](Int off) { return off >= 1 ? reinterpret_cast<Int*>(d.iplex + (off - 1)) : nullptr; };
  auto w2 = [&](Int off) { return off >= 1 ? reinterpret_cast<Real*>(d.rplex + (off - 1)) : nullptr; };
  const auto& f15 = UU_KDXC15;
  auto& x2 = KDXR_RD3X2;
  Int n = d.nvary, nstg = d.n, nfeed = s.nfeed, mode = 0, spec = TPSR_RD3X1.i(16);
  Real target2 = 0.0;
  CSP3X(n, nstg, nfeed, s.vrindx, s.vrindx2, s.vrtype, w2(KDXR_RDIBAS.i(7)), w2(KDXR_RDIBAS.i(8)), &d.q(1), s.qhstr,
        x2.r(22), x2.r(1), x2.r(2), x2.r(23), x2.r(3), x2.r(24), x2.r(25), x2.r(6), x2.r(8), x2.r(11), x2.r(12),
        x2.r(13), x2.r(21), x2.r(26), x2.r(27), x2.r(28), x2.r(4), target2, s.vrvalu, mode, TPSR_RD3X1.data(),
        &d.nofeed(1), x2.r(15), &d.f(1), &d.hf(1), &d.feed(1, 1), w1(f15.i(1)), w1(f15.i(2)), w2(f15.i(3)),
        w2(f15.i(4)), w2(f15.i(5)), w2(f15.i(6)), w2(f15.i(7)), w2(f15.i(8)), s.feedf, &d.pl1(1), &d.pl2(1), spec,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, w2(KDXR_RDHTLS.i(1)),
        s.ratio_w, s.ratio_x, s.vrphase, w2(KDXR_RDWORK.i(101)), s.apply);
}

// Middle step item 11: the active entries packed, one call of the middle loop, the new values
// scattered back and applied to the column.
void design_step(Driver& d) {
  auto& s = d.ds;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int nv = d.nvary, ns = d.nspec;
  auto words = [](Real* a) { return reinterpret_cast<Word*>(a); };
  auto vary = [&](Real* full, int word, Int mode) { VPACK(nv, nullptr, words(full), words(d.wr(word)), s.vactive, mode); };
  auto spec = [&](Real* full, int word) { VPACK(ns, nullptr, words(full), words(d.wr(word)), s.sactive, 1); };
  // The perturbations start unset (the middle loop sizes its own) and the kept moves at zero.
  if (s.first)
    for (Int i = 0; i < nv; ++i) {
      s.dxp[i] = miss;
      d.wr(33)[i] = d.wr(35)[i] = 0.0;
    }
  s.first = false;
  vary(s.vrvalu, 96, 1);
  vary(s.lower, 97, 1);
  vary(s.upper, 98, 1);
  vary(s.dxp, 99, 1);
  spec(s.fval, 100);
  spec(s.dfp, 101);
  vary(s.dxmax, 102, 1);
  vary(d.wr(33), 103, 1);
  vary(d.wr(35), 104, 1);
  Word init{};
  set_flag(init, d.nodesign != 0);
  const Int fail = d.inner_failed ? 1 : 0;
  DESIGN(fail, init, d.kmid, d.mlstat, d.mlentries, d.eout, d.emid, d.ni, d.nva, d.nda, d.wr(96), d.wr(97), d.wr(98),
         d.wr(99), d.wr(100), d.wr(101), d.wr(26), words(d.wr(31)), d.wr(32), d.wr(103), d.wr(102), d.wr(104),
         d.wr(36), d.wr(37), d.wr(38), d.wr(39), d.wr(40), d.wr(44), d.wr(42), d.wr(41), d.wr(43), s.tol);
  vary(s.vrvalu, 96, 2);
  vary(s.dxp, 99, 2);
  vary(d.wr(33), 103, 2);
  vary(d.wr(35), 104, 2);
  d.nodesign = 0;
  apply_vary(d);
  d.design_converged = d.mlstat == 0;
  d.design_active = true;
}

// The threshold of middle step item 6: answers whether it ends the loop.
bool below_threshold_ends(const Driver& d) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && it == 1) return true;
  return it >= 2 && d.eout > UU_KDXRC7.r(4);
}

// Middle step items 1 to 10: answers whether a design step follows.
bool middle_step(Driver& d) {
  const bool failed = d.inner_failed;
  const bool every = UU_KDXRC7.r(4) == 0.0;
  if (d.mlstat <= 0) {
    const Switches sw = switches(d);
    if (!(sw.l37 >= 5 || sw.b)) return false;
    evaluate_specs(d);
    history_middle(d);
    return failed;
  }
  if (!failed) {
    if (!every && below_threshold_ends(d)) return false;
    if (d.kmid == 1) ++d.mlentries;
  } else {
    if (d.kmid == 1 || d.kmid > 20) return false;
    if (!every && below_threshold_ends(d)) return false;
  }
  if (!failed) evaluate_specs(d);
  history_middle(d);
  return true;
}

// A guard against a middle loop that never ends: the design step's own limits (steps per cycle,
// consecutive failures) and the exit after the 21st failed pass end every cycle well before it.
constexpr Int kMiddlePassGuard = 1000;

// Item 4: the middle passes, each an inner loop and, with active manipulated variables, the
// middle step.
Stop middle_loop(Driver& d) {
  d.kmid = 0;
  d.il_outer = 0;
  d.mlstat = 1;
  d.design_converged = false;
  for (;;) {
    ++d.kmid;
    d.inner_failed = false;
    d.far = 0;
    d.method = UU_KDXRC2.i(uurc2::IILM);
    const InnerEnd end = inner_loop(d);
    if (end == InnerEnd::EnergyFailed) return d.status() == kEnergyBalanceSingular ? Stop::Step6 : (d.nspec > 0 ? Stop::Design : Stop::Step4);
    if (d.bound >= 1) d.inner_failed = true;
    if (d.nva == 0 || d.kmid >= kMiddlePassGuard) return Stop::None;
    if (!middle_step(d)) return Stop::None;
    design_step(d);
  }
}

// Item 7: the stop tests. Answers Stop::None to go on.
Stop stop_tests(Driver& d) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  d.bound_count = d.bound >= 1 ? d.bound_count + 1 : 0;
  if (d.bound_count >= 3) return Stop::FlowLimit;
  const Real tol = UU_KDXRC7.r(1);
  if (d.eout < tol && d.eps < tol && (d.design_converged || d.nva == 0)) return Stop::Converged;
  if (UU_KDXRC2.i(uurc2::MAXOL) != 1 && it > 1 && time_limit() > 0.0) {
    const Real now = seconds_now(d);
    if (time_limit() - now <= 2.0 * (now - d.tlast)) {
      d.status() = kNoTimeToContinue;
      message(me(), 2, 4, block_level(),
              {X(6) + "INSUFFICIENT TIME TO CONTINUE BLOCK CALCULATIONS; RESULTS FOR", X(6) + "FINAL ITERATIONS RETURNED."});
      return Stop::Checks;
    }
    d.tlast = now;
  }
  const Int maxol = UU_KDXRC2.i(uurc2::MAXOL);
  if ((it > 1 || maxol == 1) && it >= maxol) {
    d.status() = kNotConverged;
    if (d.eout < tol && !d.design_converged && d.nva > 0)
      message(me(), 2, 5, block_level(),
              {X(6) + "OUTSIDE LOOP TOLERANCE WAS SATISFIED BUT DESIGN SPEC ITERATION",
               X(6) + "(MIDDLE LOOP) FAILED TO CONVERGE."});
    else {
      std::vector<std::string> lines{X(6) + "KOLDRAX FAILED TO CONVERGE IN " + I(it, 3) + " ITERATIONS; RESULTS FOR FINAL",
                                     X(6) + "ITERATION ARE RETURNED."};
      // Under the heaviest damping level the loop of a decanter column swings slowly down to its
      // answer (a butanol drying column: from 300 to 3 times the tolerance in 25 iterations); a
      // lighter level converges it in a few, and so do the Newton methods and more iterations
      // (33 at the heaviest level).
      if (UU_KDXRC7.r(10) >= 0.7)
        lines.insert(lines.end(), {X(6) + "THE OUTSIDE LOOP IS HEAVILY DAMPED: TRY DAMPING = \"MILD\" OR \"NONE\",",
                                   X(6) + "A LARGER MAXOL, OR ALGORITHM = \"3P-NONIDEAL\" OR \"3P-NEWTON\"."});
      message(me(), 2, 5, block_level(), lines);
    }
    return Stop::Checks;
  }
  if (DMS_IAPCBR(&DMS_INITV.i(2)) == 1) {
    d.status() = kNotBuilt;
    // The engine learns which block stopped.
    if (d.blockid) {
      DMS_MAXWRK(3) = d.blockid[0];
      DMS_MAXWRK(4) = d.blockid[1];
    }
    return d.nspec > 0 ? Stop::Design : Stop::Step6;
  }
  if (ZMTH_KDXRC3.i(37) >= 9) {
    Name8 nm = me();
    Int code25 = 25, code27 = 27;
    DU_VPRINT(&nm.w[0], d.xo.data(), &d.no, &code25);
    DU_VPRINT(&nm.w[0], d.dout.data(), &d.no, &code27);
  }
  return Stop::None;
}

// Item 8: the outer step, bounded Wegstein or, near the solution, Broyden on the marked entries.
void outer_step(Driver& d) {
  const Int it = UU_KDXRC1.i(uurc1::OUTER);
  if (!d.broyden) d.bry_start = it;
  if (d.eout < UU_KDXRC7.r(24) && (d.design_converged || d.nva == 0)) d.broyden = true;
  if (d.inner_failed) {
    d.phi = 0.5;
    d.broyden = false;
  }
  if (d.design_active && !(d.design_converged && d.eout <= 0.01)) d.broyden = false;
  if (!d.broyden) {
    Real out = 0.0;
    Int control = 1;
    ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::OUTER), &d.wg_outer, &d.no, d.xo.data(), d.xoold.data(), d.dout.data(),
                d.doold.data(), &out, &control, &d.phi, &UU_KDXRC7.r(11));
    if (control > 0) d.wg_outer = 0;
    return;
  }
  const Int count = it - d.bry_start + 1;
  if (count <= 1) {
    ACOPY3(d.marked, d.no, d.eout, d.dout, d.doold, d.wlist);
    // The marking leaves 0 on the entries the Broyden update carries; the outer-step pair of the
    // library takes them as the flagged (non-zero) ones.
    for (Int i = 1; i <= d.no; ++i) d.wlist(i) = d.wlist(i) == 0 ? -1 : 0;
  }
  DU_BWOL(&count, &d.no, d.xoold.data(), d.xo.data(), d.doold.data(), d.dout.data(), d.wlist.data(), &d.phi,
          &UU_KDXRC7.r(11));
  if (d.marked != 0) {
    if (d.eout < UU_KDXRC7.r(24)) d.near = -1;
    DU_BROYOL(&count, &d.near, &d.marked, &d.no, d.xo.data(), d.xoold.data(), d.dout.data(), d.doold.data(),
              d.obroy.data(), d.wlist.data(), d.bwork.data());
  }
}

// Items 12 and 13: the inner tolerance and the restart of the inner Broyden step.
void next_tolerance(Driver& d) {
  const auto& c7 = UU_KDXRC7;
  // The stop test wants the inner error below the outer tolerance: the inner tolerance follows
  // the outer error down whenever no design step holds it, whatever the design threshold.
  if (d.nva == 0 || (c7.r(4) != 0.0 && d.eout > c7.r(4))) {
    d.tau = std::min(c7.r(3), std::max(c7.r(2), c7.r(23) * d.eout));
  } else if (c7.r(4) != 0.0) {
    d.tau = c7.r(2);
    d.phi = d.design_converged && d.eout < 0.1 ? c7.r(10) : 0.5;
  }
  if (d.inner_failed && UU_KDXRC2.i(12) == 1) d.bry_inner = -1;
}

// Each stage's liquid split into its two phases by the stage's liquid-liquid split.
void phase_flows(Driver& d) {
  for (Int j = 1; j <= d.n; ++j) {
    d.l1(j) = d.l(j) * d.beta(j);
    d.l2(j) = d.l(j) * d.beta2(j);
  }
}

// A composition run of REALV at the position UU_KDXC17 word w holds, null when it has none.
Real* reboiler_run(Driver& d, int w) {
  const Int at = UU_KDXC17.i(w);
  return at >= 1 && at + d.nc - 1 <= d.realv_all.size() ? &d.realv_all(at) : nullptr;
}

// Item 5.2: a thermosyphon reboiler of a single specification brought up to the column's bottom,
// so that the stage hydraulics see its return. One that cannot meet its specification is only
// left out of this iteration.
void thermosyphon(Driver& d) {
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  if (code < 1 || code > 4) return;
  const Real tol = std::max(UU_KDXRC7.r(2), 0.01 * UU_KDXRC7.r(1));
  const Int mode = 1;
  TREBPR(d.n, d.nc, &d.ids(1), d.propopt, nullptr, d.realv_all.data(), &d.t(1), &d.p(1), &d.x(1, 1), &d.q(1),
         reboiler_run(d, kdxc17::XPOS), reboiler_run(d, kdxc17::YPOS), reboiler_run(d, 7), reboiler_run(d, 8), d.blkctl,
         d.arg2, reinterpret_cast<const Word*>(d.key.data()), d.ndec, mode, tol);
  if (d.status() == kThermosyphonFailed) d.status() = 0;
}

// Item 5: with rated sections whose pressure drops move the stage pressures, the hydraulics
// follow the column between outer iterations: the reboiler's return, the phase liquid flows, the
// stage hydraulics and the rating, which leaves the new pressures the outer vector takes up.
void hydraulics(Driver& d) {
  if (!d.hydraulic) return;
  thermosyphon(d);
  phase_flows(d);
  const Int fwater = UU_KDXC12.on(uufw::FWON) ? 1 : 0;
  SectionCall between{d.intv_all, d.realv_all, d.iplex, d.rplex, fwater, false};
  between.errors_only = true;
  if (rate_sections(between) < 0) d.sizing = -1;
}

// One outer iteration; answers how the run goes on.
Stop outer_iteration(Driver& d) {
  KDXR_DL3ERR.r(dl3err::FLASH) = 0.0;
  const Int it = ++UU_KDXRC1.i(uurc1::OUTER);
  DMS_PPITER();
  d.design_active = it >= 2 && d.nva > 0 && d.nodesign == 0 && (d.eout <= UU_KDXRC7.r(4) || UU_KDXRC7.r(4) == 0.0);
  const Stop mid = middle_loop(d);
  if (mid != Stop::None) return mid;
  hydraulics(d);
  outer_vector(d, 0, 0, -1);
  history_outer(d);
  const Stop stop = stop_tests(d);
  if (stop != Stop::None) return stop;
  outer_step(d);
  outer_vector(d, 0, -1, 0);
  split(d, false);
  if (split_stopped(d)) return Stop::Step5;
  KDXR_RD3X3.r(3) = KDXR_RD3X3.i(1) == KDXR_RD3X3.i(2) ? 1.0 : 0.5;
  next_tolerance(d);
  return Stop::None;
}

// ---- after the loop -------------------------------------------------------------------------------

void post_loop(Driver& d) {
  // The phase flows go with the converged column: whoever reads the column before its results
  // (a feed-stage search storing its trials) reads this column's liquids, not an earlier one's.
  phase_flows(d);
  if (TPSR_RD3X1.on(7)) {
    const Int n = d.n, w = UU_KDXRC1.i(uurc1::NSTGM1), c = d.nc;
    d.l(n) = d.l1(n) = d.l2(n) = 0.0;
    d.wl(n) = d.l1d(n) = d.l2d(n) = 0.0;
    for (int word : {W::LC, 57, 58})
      if (d.has(word))
        for (Int i = 1; i <= c; ++i) d.wr(word)[w * c + i - 1] = 0.0;
  }
  profiles(d, -1);
}

// Check 1: the dried-up stages; with at_bounds also the stages whose flows the energy balance
// held at their lower bounds.
void dried_up(Driver& d, bool at_bounds) {
  const Real m = KDXR_RD3X2.r(18), bnd = std::abs(std::log(UU_KDXRC7.r(27))), floor = DMS_RGLOB.r(dmsw::FLOOR);
  const Real s = KDXR_RD3X2.r(1) > floor ? std::log(KDXR_RD3X2.r(15)) : 0.0;
  const RVec lmin = d.llo0, vmin = d.vlo0;
  std::vector<Int> stages;
  for (Int j = 1; j <= d.n; ++j) {
    bool dry = false;
    if (j == 1) {
      if (std::abs(KDXR_RD3X2.r(1)) > floor && d.v(1) <= std::max(m, vmin(1))) dry = true;
      if (d.l(1) <= std::max(m, lmin(1))) dry = true;
      // A factor of zero or less has no logarithm: it is as far out as a factor can be.
      const Real lb = d.s(1) > 0.0 ? std::log(d.s(1)) : -HUGE_VAL;
      if (lb <= -bnd - s || lb >= bnd - s) dry = true;
    } else {
      const bool liquid = !(j == d.n && TPSR_RD3X1.i(16) == 1);
      if (liquid && (d.l(j) <= m || d.l(j) <= lmin(j))) dry = true;
      if (d.v(j) <= m + d.wv(j) || d.v(j) <= vmin(j)) dry = true;
      if (d.srel(j) <= 0.0 || std::abs(std::log(d.srel(j))) == bnd) dry = true;
    }
    const Real slack = 1.0 + 1e-9;
    // A condenser without vapour distillate has no vapour to hold at a bound.
    const bool vapour = j > 1 || std::abs(KDXR_RD3X2.r(1)) > floor;
    if (at_bounds && (d.l(j) <= d.llo0(j) * slack || (vapour && d.v(j) <= (d.vlo0(j) + d.wv(j)) * slack))) dry = true;
    if (dry) stages.push_back(j);
  }
  for (size_t k = 0; k < stages.size() && static_cast<Int>(k) < d.wlist.size(); ++k) d.wlist(static_cast<Int>(k) + 1) = stages[k];
  if (stages.empty() && !at_bounds) return;
  d.status() = kColumnDriesUp;
  std::vector<std::string> lines = {X(6) + "THE FOLLOWING STAGES DRIED UP (VAPOR AND/OR LIQUID FLOW APPROACHES 0):"};
  // The message buffer holds ten lines: the header and at most 100 stage numbers.
  const size_t shown = std::min<size_t>(stages.size(), 100);
  for (size_t k = 0; k < shown; k += 14) {
    std::string line = X(6);
    for (size_t m2 = k; m2 < std::min(shown, k + 14); ++m2) line += I(stages[m2], 4);
    lines.push_back(line);
  }
  if (lines.size() > 10) lines.resize(10);
  message(me(), 2, 6, block_level(), lines);
}

// Check 2: the liquid-liquid split and the mass balance of the specifications.
void split_check(Driver& d) {
  if (KDXR_RD3X3.i(1) != KDXR_RD3X3.i(2) || d.cmb_status < 0 || d.split_status == -2) {
    d.status() = kLiquidSplitFailed;
    message(me(), 2, 7, block_level(),
            {X(6) + "LIQUID-LIQUID PHASE SPLIT CALCULATIONS FAILED TO CONVERGE.",
             X(6) + "FINAL RESULTS MAY NOT SATISFY LIQUID-LIQUID PHASE EQUILIBRIUM."});
    return;
  }
  if (KDXR_RD3X4.i(5) >= 0) return;
  d.status() = kMassBalanceInfeasible;
  if (on(d.nodec(1)))
    message(me(), 2, 8, block_level(), {X(6) + "MASS BALANCE CANNOT BE SATISFIED.  PLEASE CHECK COLUMN SPECIFICATIONS."});
  else
    message(me(), 2, 8, block_level(),
            {X(6) + "SPECIFICATIONS FOR DECANTER ON STAGE 1 CANNOT BE SATISFIED.  RESULTS MAY ",
             X(6) + "VIOLATE MASS BALANCE."});
}

// The molar enthalpy of the liquid at slot k: its two liquids by their shares, each at the slot's
// temperature and pressure with its own option record (the second liquid's after the first's).
// False when a property call fails.
bool udl03z_liquid_enthalpy(const Driver& d, Int k, Real& h) {
  static const Int one = 1;
  h = 0.0;
  std::vector<Real> x(static_cast<size_t>(d.nc));
  for (int phase = 1; phase <= 2; ++phase) {
    const Real share = phase == 1 ? d.beta(k) : d.beta2(k);
    if (!(share > 0.0)) continue;
    for (Int i = 1; i <= d.nc; ++i) x[size_t(i - 1)] = phase == 1 ? d.x1(i, k) : d.x2(i, k);
    Int* opt = const_cast<Int*>(d.propopt) + (phase == 1 ? 0 : 6 * std::max<Int>(0, LLEX_RDNBOP.i(1))) + 6 * (k - 1);
    Real hk = 0.0, dh = 0.0;
    Int st = 0;
    FWENTL(&d.t(k), &d.p(k), x.data(), &d.nc, d.ids.data(), opt, &UU_KDXRC1.i(uurc1::PLEVEL), &UU_KDXRC1.i(10), &one,
           &hk, &dh, &st);
    if (st < 0 || !std::isfinite(hk)) return false;
    h += share * hk;
  }
  return true;
}

// Check 3: the decanter entries of the flow profiles. A decanter solved with its stage (not apart,
// at the stage's temperature) only parts the stage's liquid into its layers there: its duty is
// nil. One apart, at its own temperature, takes the stage's liquid there: its duty is the change
// of that liquid's enthalpy, which the balances of the column do not hold (they take the liquids
// as they leave the decanter). It was left missing, and the report's block balance then lacked it.
void decanter_entries(Driver& d) {
  Int dec = 0;
  for (Int j = 1; j <= d.n && dec < d.ndec; ++j) {
    if (on(d.nodec(j))) continue;
    const Int e = d.n + ++dec;
    d.l(e) = d.l(j);
    d.l1(e) = d.l(j) * d.beta(e);
    d.l2(e) = d.l(j) * d.beta2(e);
    if (d.qall.size() < e || e > d.ownspl.size()) continue;
    Real hin = 0.0, hout = 0.0;
    if (!on(d.ownspl(e))) d.qall(e) = 0.0;
    else if (d.propopt && udl03z_liquid_enthalpy(d, j, hin) && udl03z_liquid_enthalpy(d, e, hout))
      d.qall(e) = d.l(j) * (hout - hin);
  }
}

// Check 4: the decanter temperatures.
void decanter_temperatures(Driver& d) {
  if (TPSR_RD3X1.i(rd3x1::NDEC) < 1 || d.status() != 0) return;
  Int dec = 0;
  for (Int j = 1; j <= d.n && dec < d.ndec; ++j) {
    if (on(d.nodec(j))) continue;
    const Int e = d.n + ++dec;
    if (d.t(e) > d.t(j)) {
      d.status() = kSubcoolingAboveBubble;
      message(me(), 2, 9, block_level(),
              {X(6) + "ONLY ONE LIQUID PHASE IS PRESENT IN DECANTER ON STAGE" + X(1) + I(j, 3),
               X(6) + "COLUMN RESULTS MAY NOT BE IN MASS BALANCE.  PLEASE CHECK ", X(6) + "PHYSICAL PROPERTIES."});
    }
    if (d.t(j) > d.t(e) && udl03z_two_liquids(d, j) && !udl03z_two_liquids(d, e)) {
      d.status() = kDecanterOneLiquid;
      message(me(), 2, 9, block_level(),
              {X(6) + "SPECIFIED SUBCOOLED TEMPERATURE FOR DECANTER ON STAGE " + I(j, 3),
               X(6) + "IS GREATER THAN THE BUBBLE POINT TEMPERATURE. FINAL RESULTS",
               X(6) + "ASSUME VAPOR IS NOT PRESENT IN THE DECANTER AT THE SPECIFIED", X(6) + "TEMPERATURE."});
    }
  }
}

// After three outer iterations that held flows at their bounds the column has not met its
// equations, whatever the errors say: a stop there must not pass as converged, so it ends as
// dried up, listing the stages whose flows sit at their bounds.
void end_checks(Driver& d, bool flow_limit) {
  if (d.status() == 0) dried_up(d, flow_limit);
  if (d.status() == 0) split_check(d);
  report_ionic_split("UDL03Z", 16, ionic_split_stages(d.n, d.nc, d.ids, d.l1, d.l2, d.x1, d.x2, IVec(), IVec()),
                     d.status());
  decanter_entries(d);
  decanter_temperatures(d);
}

// End section step 5: every tray section whose pressure-drop iteration failed (each named), and
// the sizing library's findings of the last tray section and of every packed section, end the run
// with -22.
void sections_check(Driver& d) {
  if (section_failures(d.iplex, me(), 14, true) < 0) d.sizing = -1;
  if (d.sizing < 0) d.status() = kPackingSizingFailed;
}

std::string vary_row(const Driver& d, Int i) {
  const auto& s = d.ds;
  return X(6) + I(i, 4) + X(8) + G(s.vrvalu[i - 1], 12, 5) + X(3) + G(s.lower[i - 1], 12, 5) + X(3) +
         G(s.upper[i - 1], 12, 5);
}
const std::string kVaryHead = X(6) + "VARIABLE" + X(5) + "FINAL VALUE" + X(4) + "LOWER BOUND" + X(4) + "UPPER BOUND";

// End section step 1: the specifications evaluated once more at the final column, and the
// manipulated variables that ended at a bound. The message buffer holds ten lines: the table
// keeps as many rows as fit.
void final_design_check(Driver& d) {
  if (d.status() != kEnergyBalanceSingular) evaluate_specs(d);
  if (d.status() != 0 || d.nvary < 1) return;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const auto& s = d.ds;
  Int at_bound = 0;
  for (Int i = 0; i < d.nvary; ++i)
    if (std::abs(s.vrvalu[i] - s.lower[i]) < floor || std::abs(s.vrvalu[i] - s.upper[i]) < floor) ++at_bound;
  if (at_bound < 1) return;
  d.status() = kManipulatedOutOfBounds;
  std::vector<std::string> lines = {X(6) + "DESIGN SPEC IS NOT SATIFIED BECAUSE ONE OR MORE MANIPULATED",
                                    X(6) + "VARIABLE IS AT ITS BOUND."};
  if (ZMTH_KDXRC3.i(37) < 4) {
    lines.push_back(kVaryHead);
    for (Int i = 1; i <= d.nvary && lines.size() < 10; ++i) lines.push_back(vary_row(d, i));
  }
  message(me(), 2, 10, block_level(), lines);
}

// End section step 2: the manipulated variables in the history, whatever the status.
void vary_table(const Driver& d) {
  if (ZMTH_KDXRC3.i(37) < 4 || d.nvary < 1) return;
  history("");
  history(X(6) + "RESULTS FOR MANIPULATED VARIABLES:");
  history(kVaryHead);
  for (Int i = 1; i <= d.nvary; ++i) history(vary_row(d, i));
}

// A column that fails -15 right after its inner loop diverged (in the failing outer iteration or
// the one before) did not fail for its decanter: the inside-out method's simple models (constant
// relative volatilities, a base K of temperature alone) could not hold its liquids. Where a trace
// with a large activity coefficient (toluene in water, about 3000) dominates a liquid's bubble
// point, the models' stage temperatures swing with that trace by far more than the steam
// condensing on a cold feed can follow, and the inner loop runs away. Say so, and name the
// algorithms that solve the rigorous equations together.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : rtrim(s.substr(b));
}

// The algorithms that solve the rigorous equations together, as the advice names them.
std::string rigorous_algorithms(const Driver& d) {
  const Int ialg = d.intv_all.size() >= intv::IALG ? d.intv_all(intv::IALG) : 0;
  return ialg == intv::THREE_P_NONIDEAL ? "USE \"ALGORITHM=3P-NEWTON\"." : "USE \"ALGORITHM=3P-NONIDEAL\" OR \"3P-NEWTON\".";
}

// True when it wrote its message.
bool diverged_inner_loop(const Driver& d) {
  if (d.grew_last < 1 || d.grew_last + 1 < UU_KDXRC1.i(uurc1::OUTER)) return false;
  message(me(), 1, 17, block_level(),
          {X(6) + "THE INSIDE LOOP DIVERGED IN OUTSIDE ITERATION" + I(d.grew_at, 4) + ": ITS ERROR ROSE FROM",
           X(6) + trimmed(G(d.grew_from, 12, 5)) + " TO " + trimmed(G(d.grew_to, 12, 5)) +
               ".  WHERE THE LIQUIDS ARE STRONGLY NONIDEAL, THE SIMPLE",
           X(6) + "K-VALUE MODELS OF THE INSIDE-OUT METHOD CANNOT HOLD THE COLUMN;", X(6) + rigorous_algorithms(d)});
  return true;
}

// A stage-1 decanter that a rigorous split of this run (the start's or the outer loop's) found in
// two liquids, left with one by the inside loop, was lost by the simple models, not by the decanter
// or its properties. A heterogeneous azeotropic column's decanter is such a case: its split moves
// the distillate, and with it the whole column, more than constant liquid-liquid distribution
// ratios can follow, and the inside loop drives it to one liquid before any error shows growth.
// Free water keeps its own advice.
void lost_second_liquid(const Driver& d) {
  if (UU_KDXC12.on(uufw::FWON) || on(d.nodec(1)) || d.nslot <= d.n) return;
  if (!d.top_split) return;
  message(me(), 1, 18, block_level(),
          {X(6) + "THE RIGOROUS LIQUID-LIQUID SPLIT GIVES STAGE 1 TWO LIQUIDS, BUT THE",
           X(6) + "INSIDE LOOP'S SIMPLE MODELS (CONSTANT LIQUID-LIQUID DISTRIBUTION",
           X(6) + "RATIOS) CANNOT HOLD ITS DECANTER'S SPLIT;", X(6) + rigorous_algorithms(d)});
}

// The end section from the step the stop names.
void end_section(Driver& d, Stop from) {
  int step = from == Stop::Step6 ? 6 : from == Stop::Step5 ? 5 : from == Stop::Step4 ? 4 : 1;
  if (from == Stop::Step5 && d.status() != 0) step = 6;
  if (step <= 2 && d.nspec > 0 && d.ds.sactive) {
    final_design_check(d);
    vary_table(d);
  }
  if (step <= 3 && d.status() == 0 && d.cmb_status < -1) d.status() = kTopStageOneLiquid;
  if (step <= 4 && d.status() == kTopStageOneLiquid) {
    const bool diverged = diverged_inner_loop(d);
    report_one_liquid_on_stage1("UDL03Z", 12, d.cmb_status == -2 || KDXR_RD3X4.i(2) == -2, d.status());
    if (!diverged) lost_second_liquid(d);
  }
  if (step <= 5 && d.status() == 0 && d.split_status != -1 && d.hydraulic) sections_check(d);
  if (step <= 5 && d.status() == 0 && d.split_status == -1) {
    d.status() = kLiquidSplitFailed;
    message(me(), 1, 13, block_level(),
            {X(6) + "BLOCK CALCULATIONS CANNOT CONTINUE BECAUSE ORGANIC PHASE DISAPPEARS. ",
             X(6) + "ORGANIC PHASE MUST BE PRESENT FOR FREE WATER CALCULATIONS. "});
  }
  if (UU_KDXC16.r(kdxc16::DUTY) < 0.0 && VT_VTMODE.i(words::VTCALC) == 0)
    message(me(), 4, 15, block_level(), {X(6) + "CALCULATED REBOILER DUTY IS NEGATIVE."});
  if (ZMTH_KDXRC3.i(27) >= 5) PRTEST(d.n, d.nc, d.ids, d.t, RMat(d.x.data(), d.nc, d.n), d.y);
  KDXR_DL3ERR.r(dl3err::FLASH) = std::max(KDXR_DL3ERR.r(dl3err::FLASH), d.dl3err_entry);
}

Stop run(Driver& d) {
  const Driver entry = d;
  const Udl03zPassProfile profile = udl03z_keep_profile(d, true);
  Stop stop = Stop::None;
  for (;;) {
    entry_settings(d);
    stop = initial_passes(d);
    if (stop != Stop::None) return stop;
    stop = start_iteration(d);
    if (stop != Stop::None) return stop;
    for (;;) {
      stop = outer_iteration(d);
      if (stop != Stop::None) break;
    }
    // A start that took the second liquid's factors and whose column then held flows at their
    // bounds is tried once more from the call's own profile as the start without them (not with
    // manipulated variables, which the first try has moved).
    if (stop != Stop::FlowLimit || !d.factors_taken || d.status() != 0 || d.nva > 0) break;
    history(X(6) + "THE START WITH THE SECOND LIQUID'S FACTORS ON ONE-LIQUID STAGES HELD FLOWS AT THEIR");
    history(X(6) + "BOUNDS; THE COLUMN IS STARTED AGAIN WITHOUT THEM.");
    d = entry;
    udl03z_restore_profile(d, profile, true);
    d.plain_start = true;
  }
  if (stop == Stop::Converged || stop == Stop::FlowLimit) {
    post_loop(d);
    end_checks(d, stop == Stop::FlowLimit);
    return Stop::Checks;
  }
  // Out of iterations or time, the final iteration's column is returned: its decanters with it,
  // or the report takes their unset rows for flows and balances.
  if (stop == Stop::Checks) decanter_entries(d);
  return stop;
}

// ---- binding the call ---------------------------------------------------------------------------

bool bind_work(Driver& d) {
  for (int w : {W::HVA, W::HVB, W::A, W::B, W::KB, W::PL1, W::PL2, W::SREL3, W::LC, W::ALPHAE, W::XO, W::XOOLD,
                W::DO, W::DOOLD, W::XI, W::CI, W::FI, W::FIOLD, W::CL1, W::CL2, W::DL1, W::DL2, W::BETA1, W::BETA2,
                W::PV, W::S3, W::ALPHA1, W::ALPHA2, W::LP, W::VP, W::MATV, W::DTDIFF, W::RVL, W::NPHASE, W::KIND,
                W::CLL, W::OWNSPL, W::LLOW, W::VLOW, W::LMIN, W::VMIN})
    if (!d.has(w)) return false;
  if (UU_KDXRC2.i(uurc2::IILM) == 0 && !d.has(W::JAC)) return false;
  const Int m = d.nslot, nc = d.nc, n = d.n;
  auto sl = [&](int w) { return RVec(d.wr(w), m); };
  auto st = [&](int w) { return RVec(d.wr(w), n); };
  auto mat = [&](int w) { return RMat(d.wr(w), nc, m); };
  d.hva = st(W::HVA), d.hvb = st(W::HVB), d.a = sl(W::A), d.b = sl(W::B), d.kb = sl(W::KB);
  d.pl1 = sl(W::PL1), d.pl2 = sl(W::PL2), d.srel = sl(W::SREL3), d.li = mat(W::LC), d.alpha = mat(W::ALPHAE);
  d.cl1 = sl(W::CL1), d.cl2 = sl(W::CL2), d.dl1 = sl(W::DL1), d.dl2 = sl(W::DL2);
  d.beta = sl(W::BETA1), d.beta2 = sl(W::BETA2), d.pv = sl(W::PV), d.s = sl(W::S3);
  d.alpha1 = mat(W::ALPHA1), d.alpha2 = mat(W::ALPHA2), d.lp = sl(W::LP), d.vp = st(W::VP);
  d.vals = d.wr(W::MATV), d.dtdiff = RVec(d.wr(W::DTDIFF), std::max<Int>(d.ndec, 1)), d.rvl = sl(W::RVL);
  d.nphase = IVec(d.wi(W::NPHASE), m), d.kind = IVec(d.wi(W::KIND), n), d.cll = mat(W::CLL);
  d.ownspl = IVec(d.wi(W::OWNSPL), m);
  d.llo0 = sl(W::LLOW), d.vlo0 = sl(W::VLOW), d.llo = sl(W::LMIN), d.vlo = sl(W::VMIN);
  d.kw1 = d.has(W::KW1) ? mat(W::KW1) : RMat();
  d.kw2 = d.has(W::KW2) ? mat(W::KW2) : RMat();
  d.xo = RVec(d.wr(W::XO), d.no), d.xoold = RVec(d.wr(W::XOOLD), d.no);
  d.dout = RVec(d.wr(W::DO), d.no), d.doold = RVec(d.wr(W::DOOLD), d.no);
  d.xi = RVec(d.wr(W::XI), d.ni), d.xiold = RVec(d.wr(W::CI), d.ni);
  d.di = RVec(d.wr(W::FI), d.ni), d.diold = RVec(d.wr(W::FIOLD), d.ni);
  if (d.has(W::JAC)) d.bi = RVec(d.wr(W::JAC), d.ni * d.ni);
  if (d.has(W::OBROY)) d.obroy = RVec(d.wr(W::OBROY), d.no * d.no);
  return true;
}

// The driver's own arrays of the balances, from the scratch region.
bool carve_scratch(Driver& d, insideout::Scratch& sc) {
  const Int m = d.nslot, nc = d.nc, ld = m + 2;
  const Int nz = 7 * m + 64, nu = 2 * m + 12;
  const Int lic = 3 * nz + 3 * nu;
  const Int need = 7 * nc * m + 15 * m + 16 * m + 2 * ld * ld + 8 * ld + nc + 4 * lic + 2 * nz + 16 * nu + 2 * d.no +
                   2 * d.ni + nc * m + 256;
  if (!sc.fits(need)) return false;
  d.ld = ld;
  auto rv = [&](Int len) { return sc.take(len); };
  auto iv = [&](Int len) { return reinterpret_cast<Int*>(sc.take_words(len)); };
  auto rm = [&](Int r, Int c) { return RMat(sc.take(r * c).data(), r, c); };
  d.gi = rm(nc, m), d.ci = rm(nc, m), d.gip = rm(nc, m), d.cip = rm(nc, m), d.sh = rm(nc, m), d.h0 = rm(nc, m);
  d.ye = rm(nc, m), d.work15 = rm(15, m);
  d.e = rv(m), d.dd = rv(m), d.al = rv(m), d.sal = rv(m), d.save = rv(m), d.dl1v = rv(m), d.dl2v = rv(m);
  d.tstar = d.tinit.size() >= m ? d.tinit : rv(m);
  d.res = rv(ld), d.rhs2 = rv(ld), d.w2 = rv(ld), d.tmp = rv(ld), d.list = IVec(iv(ld), ld), d.mark = IVec(iv(ld), ld);
  d.matv = rv(ld * ld), d.matcv = rv(ld * ld), d.wbas = rv(nc), d.a4 = rv(4);
  d.irn = iv(lic), d.icn = iv(lic), d.irn0 = iv(nz), d.icn0 = iv(nz), d.ikeep = iv(5 * nu), d.iw = iv(8 * nu);
  d.rhs = rv(nu), d.wk = rv(5 * nu);
  d.bwork = rv(std::max(2 * d.no, 2 * d.ni) + 2);
  // Vectors the work area does not hold for this column.
  if (d.kw1.rows() == 0) d.kw1 = rm(nc, m);
  if (d.kw2.rows() == 0) d.kw2 = rm(nc, m);
  if (d.bi.size() == 0) d.bi = rv(std::max<Int>(d.ni * d.ni, 1));
  if (d.obroy.size() == 0) d.obroy = rv(std::max<Int>(d.no * d.no, 1));
  return true;
}

// The design-specification lists of the call; a column whose lists the driver cannot reach stops
// here with the not-built status. Only the active variables are applied after a design step.
bool bind_design(Driver& d, IVec intv, insideout::Scratch& sc) {
  auto& s = d.ds;
  s.vactive = const_cast<Int*>(insideout::intv_list(intv, 2217, 2236));
  s.sactive = const_cast<Int*>(insideout::intv_list(intv, 2192, 2205));
  s.apply = s.vactive;
  const Real* needed[] = {s.value, s.scale, s.weight, s.fval, s.calc, s.upper, s.lower, s.vrvalu};
  const Int* ineeded[] = {s.type, s.basis, s.phase, s.stage, s.comp, s.prod, s.bref, s.bphs, s.sactive};
  bool ok = true;
  for (const Real* a : needed) ok = ok && a;
  for (const Int* a : ineeded) ok = ok && a;
  if (d.nva > 0) {
    ok = ok && s.vactive && s.vrtype && s.vrindx && s.dxmax && s.dfp && s.dxp;
    for (int w : {26, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
      ok = ok && d.has(w);
  }
  if (!ok) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Z", "DESIGN-SPECIFICATION ARRAYS OF THE THREE-PHASE INSIDE-OUT DRIVER");
    return false;
  }
  if (!sc.fits(d.n + d.nc + 16)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {X(6) + "THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return false;
  }
  s.istmap = IVec(reinterpret_cast<Int*>(sc.take_words(d.n)), d.n);
  for (Int j = 1; j <= d.n; ++j) s.istmap(j) = j;
  s.work = sc.take(d.nc);
  return true;
}

}  // namespace

void UDL03Z(Int& nmati, Int& nvary, Int& nspec, Word* /*tpsr*/, Real* t, Real* p, Real* y, Real* x1, Real* x2, Real* x,
            Real* l, Real* v, Int* wrk236, Int* wrk235, Int* wudl1, Int* work6, Real* q, Real* wl, Real* wv,
            Real* work2, Real* work7, Int* idx, Int* i20, Int* work76, Real* /*rscratch*/, Int* /*iscratch*/,
            Int* wudl71, Int* /*wudl73*/, Int* wudl76, Real* work3, Real* work1, Real* wudl66, Real* wudl67,
            Real* wudl64, Real* wudl65, Int* wrk240, Real* work4, Real* work5, Int* vrtype, Real* vrupper,
            Real* vrlower, Real* work65, Int* work61, Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4,
            Real* work72, Int* i6, Int* i5, Int* work66, Int* work67, Int* work68, Int* work69, Int* work70,
            Real* work71, Real* work73, Int* i32, Real* r33, Int* i19, Real* r34, Int& lintv, Int* intv,
            Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Real* r17, Real* r18, Word* iplex, Word* rplex,
            Word* blockid, Word* /*arg4*/, Real* wrk249, Real* wrk251, Int* i30) {
  Driver d;
  d.nc = TPSR_RD3X1.i(rd3x1::NC);
  d.n = TPSR_RD3X1.i(rd3x1::NSTG);
  d.ndec = std::max<Int>(TPSR_RD3X1.i(rd3x1::NDEC), 0);
  d.nslot = TPSR_RD3X1.i(rd3x1::NSTGD);
  d.ni = UU_KDXRC1.i(uurc1::NUNK);
  d.no = UU_KDXRC1.i(uurc1::VECLEN);
  d.nvary = nvary, d.nspec = nspec;
  d.iplex = iplex, d.rplex = rplex, d.blockid = blockid, d.realv = realv;
  d.propopt = i20;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  const IVec iv(intv, lintv);
  d.nva = insideout::active_entries(iv, 2217, 2236);
  d.nda = insideout::active_entries(iv, 2192, 2205);
  const Int n = d.n, m = d.nslot, nc = d.nc;
  d.t = RVec(t, m), d.p = RVec(p, m), d.l = RVec(l, m), d.v = RVec(v, n), d.q = RVec(q, n);
  if (q && realv && q >= realv && q + m <= realv + lrealv) d.qall = RVec(q, m);
  d.wl = RVec(wl, n), d.wv = RVec(wv, n), d.f = RVec(work1, n), d.hf = RVec(work2, n);
  d.tinit = work7 ? RVec(work7, m) : RVec();
  d.l1 = RVec(r17, m), d.l2 = RVec(r18, m);
  d.l1d = RVec(wudl66, n), d.l2d = RVec(wudl67, n), d.l1p = RVec(wudl64, n), d.l2p = RVec(wudl65, n);
  d.x = RMat(x, nc, m), d.x1 = RMat(x1, nc, m), d.x2 = RMat(x2, nc, m), d.y = RMat(y, nc, n);
  d.feed = RMat(work3, nc, std::max<Int>(KDXR_KDXC32.i(4), 1));
  d.lcode = IVec(wrk236, n), d.xflag = IVec(wrk235, n), d.nodec = IVec(wudl1, n), d.nofeed = IVec(work6, n);
  d.ids = IVec(idx, nc), d.llflag = IVec(work76, m), d.key = IVec(wudl71, nc);
  d.tcode = IVec(wudl76, std::max<Int>(d.ndec, 1)), d.wlist = IVec(wrk240, std::max(d.no, m));
  // A thermosyphon given its circulation with a second specification sets the bottom duty from
  // the reboiler while the column is solved: the three-phase balances have no such duty.
  if (UU_KDXC17.i(kdxc17::THERMO) > 4) {
    UU_KDXRC1.i(uurc1::STATUS) =
        not_built("UDL03Z", "THERMOSYPHON REBOILER GIVEN ITS CIRCULATION IN THE THREE-PHASE INSIDE-OUT DRIVER");
    return;
  }
  if (!bind_work(d)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03Z", "WORK ARRAYS OF THE THREE-PHASE INSIDE-OUT DRIVER");
    return;
  }
  insideout::Scratch sc(DMS_PLEX);
  if (!carve_scratch(d, sc)) {
    UU_KDXRC1.i(uurc1::STATUS) = kNotBuilt;
    message(me(), 1, 11, block_level(), {X(6) + "THE SCRATCH REGION OF THE WORK AREA IS TOO SMALL FOR THIS COLUMN."});
    return;
  }
  if (nspec > 0) {
    Driver::Design& ds = d.ds;
    ds.nfeed = nmati;
    ds.type = i1, ds.value = r2, ds.scale = r3, ds.weight = r4, ds.basis = i6, ds.phase = i5;
    ds.stage = work66, ds.comp = work67, ds.prod = work68, ds.bref = work69, ds.prop = work70, ds.fval = work71;
    ds.calc = r33, ds.bphs = i19, ds.feedf = work4, ds.zfeed = work5;
    ds.vrtype = vrtype, ds.upper = vrupper, ds.lower = vrlower, ds.dxmax = work65, ds.vrindx = work61;
    ds.vrindx2 = i32, ds.vrphase = i30, ds.vrvalu = vrvalue, ds.dfp = work72, ds.qhstr = work73;
    ds.ratio_w = wrk249, ds.ratio_x = wrk251;
    // Without a perturbation list of its own the middle loop keeps its perturbations beside its
    // other per-variable arrays.
    ds.dxp = r34 ? r34 : (d.has(34) ? d.wr(34) : nullptr);
    // Without a tolerance of its own the end check holds the specifications to the design loop's.
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    ds.tol = lrealv >= 133 && realv[132] < miss ? realv[132] : design_tolerance(UU_KDXRC7.r(1));
    if (!bind_design(d, iv, sc)) return;
  }
  d.arg2 = arg2, d.blkctl = blkctl, d.intv_all = iv, d.realv_all = RVec(realv, lrealv);
  DMS_PPENT();
  const Stop stop = run(d);
  end_section(d, stop);
  DMS_PPEXT();
}

}  // namespace kdx
