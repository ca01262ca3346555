// UDL03K, the initialisation: the simple K-value and enthalpy models fitted at the profiles, the
// components' phases in the Newton system, the stage flows from the energy balances, the
// specification values in moles, the rigorous component balances, the re-initialised profiles
// after a solve that did not converge, and the initialisation passes themselves.
// In:  the Driver of the call; the column's profiles and the model arrays of the work records.
// Out: the fitted models, the stage flows and compositions the Newton solve starts from.
// Status: word 7 of UU_KDXRC1: kNotBuilt without the simple-model arrays or their scratch,
//         kCmbalFailed for a start no component can leave one phase from, or a solve's code.
// Kept: none (the fit's scratch lives in the data store for the call).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/insideout/driver_calls.h"
#include "src/insideout/insideout.h"
#include "src/insideout/profile_listing.h"
#include "src/insideout/simple.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/profiles/profiles.h"
#include "src/reactions/reactions.h"
#include "src/records/words.h"
#include "src/shared/cltrid.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"

namespace kdx {

void reinitialisation_kvalues(const RMat& x, const RMat& y, const RMat& kstage, bool reacting, RMat k) {
  for (Int j = 1; j <= k.cols(); ++j)
    for (Int i = 1; i <= k.rows(); ++i) k(i, j) = reacting && x(i, j) > 1.0e-30 ? y(i, j) / x(i, j) : kstage(i, j);
}

}  // namespace kdx

namespace kdx::udl03k {

// Step 2.1: the simple K-value and enthalpy models fitted at the current profiles, into the
// model arrays of the work records (the Newton system's local properties read them); the fit's
// own scratch lives in the data store for the call. `outer` asks for the refit of the outside
// loop of model mode, which keeps the stages' settled flags.
bool refit_models(Driver& d, bool outer) {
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
  RMat phv = KDXR_RDREAC.i(rdreac::PHV) >= 1 ? RMat(d.rwork + (KDXR_RDREAC.i(rdreac::PHV) - 1), nc, n) : rm();
  RMat dmat = rm(), fit38 = rm();
  // The vapour-temperature model the Newton system's local properties read: base K at word 93,
  // its line at words 91 and 92, relative volatilities at word 90.
  const RMat alphav = KDXR_WUDL03.i(90) >= 1 ? mat(90) : dmat;
  // The ln-gamma sources of the fit: the chemistry set-up's activity-basis matrix.
  IMat lgsrc = KDXR_RDREAC.i(rdreac::KIND) >= 1 ? IMat(d.iwork + (KDXR_RDREAC.i(rdreac::KIND) - 1), nc, n)
                                                : IMat(reinterpret_cast<Int*>(sc.take_words(nc * n)), nc, n);
  IVec izero = iv(nc + 2), uidx = iv(ns);
  // The refit makes the enthalpy lines per unit of the departure weights the local model reads.
  std::vector<Real> fit_mw = departure_fit_weights(
      nc, &d.ids(1), KDXR_RDWORK.i(rdwork::WDEP) >= 1 ? d.rwork + (KDXR_RDWORK.i(rdwork::WDEP) - 1) : nullptr);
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

static void one_phase_start(const Driver& d, Int liq, Int vap);

// Step 2.2: which phases a component has in the Newton system, from the simple models: no vapour
// unknowns where its K-value stays below 1e-10 on every stage, no liquid ones above 1e10; a
// component a reaction needs in a phase keeps that phase.
static void classify(const Driver& d) {
  const Int n = d.n, nc = d.nc;
  if (KDXR_RDREAC.i(rdreac::COMP_PHASE) < 1 || KDXR_WUDL03.i(wudl03::ALPHA) < 1 || KDXR_WUDL03.i(wudl03::KB) < 1)
    return;
  Int* code = d.iwork + (KDXR_RDREAC.i(rdreac::COMP_PHASE) - 1);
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
  if (nr > 0 && KDXR_RDREAC.i(rdreac::STOICH) >= 1 && KDXR_RDREAC.i(rdreac::RX_TYPE) >= 1) {
    const RMat stoich(d.rwork + (KDXR_RDREAC.i(rdreac::STOICH) - 1), nc, nr);
    const Int* type = d.iwork + (KDXR_RDREAC.i(rdreac::RX_TYPE) - 1);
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
static void one_phase_start(const Driver& d, Int liq, Int vap) {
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
  if (KDXR_RDWORK.i(rdwork::WDEP) < 1) return true;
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
void mass_balance(Driver& d, bool bases_only) {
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

// Rigorous mode: the compositions from the stage component balances at the current flows, with
// the K-values of the iterate's last property pass (a reacting column: the iterate's own y / x).
static void component_balance(Driver& d) {
  const Int n = d.n, nc = d.nc;
  const auto& bas = KDXR_RDIBAS;
  for (int w : {5, 6, 7, 8})
    if (bas.i(w) < 1) return;
  for (int w : {wudl03::LC, wudl03::VC, wudl03::ALPHAG})
    if (KDXR_WUDL03.i(w) < 1) return;
  if (KDXR_RDREAC.i(rdreac::COMP_IN) < 1 || d.wl.size() == 0 || d.rl.size() == 0 || d.rv.size() == 0) return;
  insideout::Scratch sc(DMS_PLEX);
  if (!sc.fits(nc * n + 4 * n + 16)) return;
  RMat k(sc.take(nc * n).data(), nc, n);
  // The Newton path keeps whole K-values in this area (the inside-out drivers relative
  // volatilities): a base K on top would count it twice.
  reinitialisation_kvalues(d.x, d.y, RMat(d.rwork + (KDXR_WUDL03.i(wudl03::ALPHAG) - 1), nc, n),
                           UU_RDREA2.i(17) != 0, k);
  RVec work = sc.take(4 * n);
  const Int nct = std::max<Int>(KDXR_RDNSLD.i(words::NCTOT), nc);
  const RMat feed(d.rwork + (KDXR_RDREAC.i(rdreac::COMP_IN) - 1), nct, n);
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
  if (KDXR_RDREAC.i(rdreac::COMP_PHASE) >= 1) {
    insideout::Scratch sc(DMS_PLEX);
    if (sc.fits(3 * d.n + 8))
      CSTSPL(d.n, d.nc, d.iwork + (KDXR_RDREAC.i(rdreac::COMP_PHASE) - 1), &d.x(1, 1), &d.y(1, 1),
             sc.take(3 * d.n).data());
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

}  // namespace kdx::udl03k
