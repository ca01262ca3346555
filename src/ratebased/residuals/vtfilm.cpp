// VTFILM: the rows of one film of one stage. A film without resistance ties its interface to the
// bulk; a film with resistance gets its Maxwell-Stefan flux relations (VT_FLUXEQN, or VTFEQ1 and
// VTFEQ2 for their derivative values); a reacting film also the change of its fluxes across the
// film, its reaction rows and, divided into regions, all of these once per region from the
// interface to the bulk. An electrolyte liquid film closes with its charge balance.
//
// In:     the film's states (interface, bulk, film points), fluxes, extents in X, the transfer
//         data, the reaction data, the options; the counters R and INZ.
// Out:    rows from F(R + 1) on, or in Jacobian mode their values from AJ(INZ + 1) on in the
//         pattern's order; R and INZ advanced.
// Status: none: a wrong row count shows in the caller's count check; rows the model cannot
//         form are NaN so no Newton step accepts them.
// Kept:   work vectors only, grown when a longer list comes; nothing from one call to the next.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/feq.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"

namespace kdx::vt {
namespace {

constexpr Real kLogFloor = 1.0e-35;
constexpr Int kRateCols = 3;  // temperature, pressure and holdup columns behind the compositions
// The charge a unit of potential stands for in a film without ions (mole fraction).
constexpr Real kChargeHold = 1.0e-10;

bool vapour_reaction(Int type) { return type >= 10 && type <= 19; }

// One end of a film region: temperature, full-length composition and flux, and in Jacobian mode
// the positions of its composition and temperature unknowns and whether its flux is the
// interface's.
struct End {
  Real t = 0.0;
  const Real* x = nullptr;
  const Real* n = nullptr;
  Int xpos = 0;
  bool interface = false;
};

// Work of a call, kept so a film call allocates only when a longer list comes.
struct Work {
  std::vector<Real> xig, xbg, xl, xr, lni, lnb, di, db, phi, dphi, gam, dgam, lngam, phiw;
  std::vector<Real> pref1, pref2, sv, fv, fr, dfx1, dfx2, dhflx, dh1, dtflx, xc, am, dh2, wrk;
  std::vector<Real> lnk, dlnk, mw, fr_store, rr_store;
  std::vector<Real> res, fw, akd, phimat, dfeq, xp, dxpl, dxpr, xrl, xrv, vdv, rate, s, u, g, drate, kwork;
  std::vector<Int> klist;
  void size(Int ncf, Int nkin) {
    const auto n = size_t(std::max<Int>(ncf, 1)), k = size_t(std::max<Int>(nkin, 1));
    for (auto* v : {&xig, &xbg, &xl, &xr, &lni, &lnb, &phi, &gam, &lngam, &phiw, &fr, &dfx1, &dfx2, &xc, &am, &fv,
                    &xp, &dxpl, &dxpr, &xrl, &xrv, &s, &u, &g, &res})
      v->assign(n, 0.0);
    for (auto* v : {&pref1, &pref2, &sv, &vdv}) v->assign(n + 2, 0.0);
    for (auto* v : {&di, &db, &dphi, &dgam}) v->assign(n * (n + 2), 0.0);
    for (auto* v : {&dhflx, &dh1, &dtflx, &dh2}) v->assign(2 * n + 2, 0.0);
    wrk.assign(4 * n * (n + 2) + 64, 0.0);
    fw.assign(6 * n, 0.0), akd.assign(n * n, 0.0), phimat.assign(n * n, 0.0);
    rate.assign(k, 0.0), drate.assign(k * (n + kRateCols), 0.0);
  }
};

class Film {
 public:
  explicit Film(FilmCall& a);
  void nofilm();
  void end_properties();
  void whole(bool reacting);
  void regions();

 private:
  // Rows and values.
  void row(Real v) {
    if (!a_.ljac) a_.f[a_.r] = v;
    ++a_.r;
  }
  void value(Real v) { a_.aj[a_.inz++] = v; }
  Real xvar(Int pos) const { return a_.x[pos - 1]; }
  Real extent(Int k) const { return xvar(a_.kpext + k - 1); }
  bool present(Int i) const {
    const Int c = a_.kphcl[i - 1];
    return c == 0 || (c < 0 && !vap_) || (c > 0 && vap_);
  }
  Real stoi(Int i, Int col) const { return a_.stoi[(col - 1) * a_.ncf + (i - 1)]; }
  // The factor turning a composition derivative into one in the composition unknown.
  Real form(Int pos, Real xfrac) const {
    if (form_ == 1) return 2.0 * xvar(pos);
    if (form_ == 2) return xfrac;
    return 1.0;
  }
  void gather(const Real* full, std::vector<Real>& out) const {
    for (Int j = 1; j <= a_.nc; ++j) out[size_t(j - 1)] = full[a_.idxf[j - 1] - 1];
  }
  // Steps of a film or region.
  void flux_relations(Int krgn, Real deta, const End& l, const End& r, bool first, bool last, bool samen, Real epot);
  void flux_differences(const End& l, const End& r, Int ext0);
  void equilibrium_rows(const End& l);
  void kinetic_rows(const End& l, const End& r, Int ext0, Real frac);
  void electroneutrality(const End& l, Real epot);
  End point(Int p, Int nr) const;
  Int eq_count() const { return vap_ ? a_.neqv : a_.neql; }
  Int kin_count() const { return k1_ <= k2_ ? k2_ - k1_ + 1 : 0; }

  FilmCall& a_;
  Work& w_;
  Scales sc_;
  bool vap_ = false, leq_ = false, lkin_ = false, leln_ = false, lideal_ = true;
  Real sign_ = 1.0, floor_ = 1.0e-15;
  Int k1_ = 1, k2_ = 0, kopt_ = 1, form_ = 0;
  static Work work_;
};

Work Film::work_;

// Steps 1 to 4 of every call.
Film::Film(FilmCall& a) : a_(a), w_(work_), sc_(Scales::read()) {
  vap_ = a.vapliq == 1;
  sign_ = vap_ ? -1.0 : 1.0;
  k1_ = vap_ ? 1 : a.nkv + 1, k2_ = vap_ ? a.nkv : a.nkv + a.nkl;
  leq_ = a.ifilm >= 2 && eq_count() > 0;
  lkin_ = a.ifilm >= 2 && kin_count() > 0;
  leln_ = !vap_ && a.lelec;
  lideal_ = a.ithcor == 0;
  kopt_ = a.ljac ? 3 : 1;
  form_ = vap_ ? sc_.tv : sc_.tl;
  floor_ = DMS_RGLOB.r(dmsw::FLOOR);
  w_.size(a.ncf, a.nkin);
  if (lkin_) {
    std::copy(a.xliq, a.xliq + a.ncf, w_.xrl.begin());
    std::copy(a.xvap, a.xvap + a.ncf, w_.xrv.begin());
  }
  gather(a.xint, w_.xig), gather(a.xbulk, w_.xbg);
}

// A film without resistance: the interface state is the bulk state, an absent component carries
// no flux.
void Film::nofilm() {
  Int k = 0;
  for (Int i = 1; i <= a_.ncf; ++i) {
    if (!present(i)) {
      if (a_.ljac) value(1.0);
      row(a_.fluxi[i - 1] / sc_.F);
      continue;
    }
    ++k;
    if (a_.idxp_full[i - 1] == a_.ieslot) {
      if (a_.ljac) value(1.0), value(-1.0);
      row((a_.ti - a_.tb) * sc_.RT);
    } else {
      if (a_.ljac)
        value(form(a_.kpxi + k - 1, a_.xint[i - 1])), value(-form(a_.kpxb + k - 1, a_.xbulk[i - 1]));
      row(a_.xint[i - 1] - a_.xbulk[i - 1]);
    }
  }
}

// The logarithms of the fugacity coefficients at both film ends, both at the film-average
// temperature; an ideal driving force needs none.
void Film::end_properties() {
  if (lideal_) return;
  Int llogd = -1, ldp = a_.ldp ? -1 : 0, lgam = 0, ncf = a_.ncf, nc = a_.nc, kstg = a_.kstg, kopt = kopt_;
  Real t = a_.savg[a_.ncf], p = a_.p;
  const auto ends = [&](const Real* x, std::vector<Real>& ln, std::vector<Real>& d) {
    Real rel = a_.rel;
    auto* xx = const_cast<Real*>(x);
    if (vap_)
      VTFUGC(kopt, llogd, ldp, kstg, ncf, t, p, xx, nullptr, a_.kopset, w_.phi.data(), d.data(), nullptr, nc,
             const_cast<Int*>(a_.idxp), const_cast<Int*>(a_.idxf), w_.xc.data(), w_.phiw.data(), nullptr,
             w_.wrk.data(), rel);
    else
      VTFUGL(kopt, llogd, ldp, kstg, ncf, t, p, xx, const_cast<Real*>(a_.xvap), const_cast<Int*>(a_.idxp_full),
             a_.kopset, const_cast<Int*>(a_.kphcl), w_.phi.data(), d.data(), nullptr, lgam, a_.kgam, w_.gam.data(),
             w_.dgam.data(), w_.phiw.data(), nullptr, w_.lngam.data(), w_.wrk.data(), rel);
    for (Int i = 0; i < ncf; ++i) ln[size_t(i)] = std::log(std::max(w_.phi[size_t(i)], kLogFloor));
  };
  ends(a_.xint, w_.lni, w_.di);
  ends(a_.xbulk, w_.lnb, w_.db);
}

// The flux relations of the film (KRGN 0) or of region KRGN between the ends L and R, the film
// flux in w_.fr (with its interpolation derivatives w_.dfx1, w_.dfx2 unless SAMEN) and the state
// it is carried at in w_.sv.
void Film::flux_relations(Int krgn, Real deta, const End& l, const End& r, bool first, bool last, bool samen,
                          Real epot) {
  Int kopt = kopt_, iph = a_.vapliq, ldp = a_.ldp ? -1 : 0, ncf = a_.ncf, nc = a_.nc, kstg = a_.kstg;
  Real t = w_.sv[size_t(ncf)], p = a_.p, rel = a_.rel, hflx = 0.0, h1 = 0.0, tflx = 0.0;
  auto* idxp_full = const_cast<Int*>(a_.idxp_full);
  auto* idxp = const_cast<Int*>(a_.idxp);
  auto* idxf = const_cast<Int*>(a_.idxf);
  VTENTD(kopt, iph, ldp, a_.kopset, t, p, ncf, idxp_full, w_.sv.data(), w_.fr.data(), hflx, w_.dhflx.data(), h1,
         w_.dh1.data(), nc, idxp, idxf, kstg, w_.xc.data(), w_.am.data(), w_.dh2.data(), w_.wrk.data(), rel);
  std::fill(w_.dtflx.begin(), w_.dtflx.end(), 0.0);
  if (a_.tflux)
    VTFLMH(kopt, iph, ldp, a_.kopset, t, p, ncf, idxp_full, w_.sv.data(), w_.fr.data(), hflx, w_.dhflx.data(), tflx,
           w_.dtflx.data(), nc, idxp, idxf, kstg, w_.xc.data(), w_.am.data(), w_.dh2.data(), w_.wrk.data(), rel);
  // Reference states of the first-order property models: each film end at its own state, the
  // averaged state and flux the enthalpy was carried at.
  for (Int i = 0; i < ncf; ++i) w_.pref1[size_t(i)] = a_.xint[i], w_.pref2[size_t(i)] = a_.xbulk[i];
  w_.pref1[size_t(ncf)] = a_.ti, w_.pref2[size_t(ncf)] = a_.tb;
  w_.pref1[size_t(ncf + 1)] = w_.pref2[size_t(ncf + 1)] = p;
  std::copy(w_.fr.begin(), w_.fr.begin() + ncf, w_.fv.begin());
  w_.sv[size_t(ncf + 1)] = p;
  gather(l.x, w_.xl), gather(r.x, w_.xr);
  Real tl = l.t, tr = r.t, ti = a_.ti, tb = a_.tb, eflux = a_.tr.eflux, xfloor = a_.tr.xfloor;
  Real prek = a_.tr.prek, akexp = a_.tr.akexp, preh = a_.tr.preh, ahexk = a_.tr.ahexk, ahexd = a_.tr.ahexd;
  Real escal = a_.tr.escal, area = a_.tr.area, wavg = a_.wavg, akavg = 0.0, adavg = 0.0;
  Int kpmode = 1, kref = a_.ieslot, lideal = lideal_ ? -1 : 0, lhfcor = a_.tr.lhfcor ? -1 : 0;
  Int lelec = a_.lelec ? -1 : 0, llogm = a_.llmavg ? -1 : 0, vapliq = a_.vapliq;
  auto* kphcl = const_cast<Int*>(a_.kphcl);
  auto* savg = const_cast<Real*>(a_.savg);
  auto* dbin = const_cast<Real*>(a_.tr.dbin);
  auto* ddbin = const_cast<Real*>(a_.tr.ddbin);
  auto* zchg = const_cast<Real*>(a_.zchg);
  Real* fw = w_.fw.data();
  const Int n6 = std::max<Int>(nc, 1);
  if (!a_.ljac) {
    VT_FLUXEQN(kstg, krgn, vapliq, kpmode, kref, deta, wavg, ncf, idxp_full, kphcl, nc, idxp, p, ti, w_.xig.data(), tb,
               w_.xbg.data(), tl, w_.xl.data(), tr, w_.xr.data(), w_.fr.data(), eflux, w_.pref1.data(),
               w_.pref2.data(), savg, w_.sv.data(), w_.fv.data(), lideal, w_.lni.data(), w_.di.data(), w_.lnb.data(),
               w_.db.data(), dbin, ddbin, lhfcor, hflx, w_.dhflx.data(), tflx, w_.dtflx.data(), lelec, epot, zchg,
               xfloor, prek, akexp, preh, ahexk, ahexd, escal, area, a_.r, a_.f, fw, fw + n6, fw + 2 * n6,
               fw + 3 * n6, fw + 4 * n6, fw + 5 * n6, w_.akd.data(), w_.phimat.data(), akavg, adavg, idxf, llogm);
    if (krgn <= 1) a_.akavg = akavg, a_.adavg = adavg;
    return;
  }
  Int lend1 = first ? -1 : 0, lend2 = last ? -1 : 0, lpvar = ldp, iparea = a_.tr.iparea;
  VTFEQ1(ncf, nc, krgn, lend1, lend2, vapliq, lelec, lpvar, iparea, lhfcor);
  w_.dfeq.resize(size_t(std::max<Int>(VT_FEQ.i(feq::NDIR) * VT_FEQ.i(feq::NRES), 1)));
  Int neq = 0, lsamen = samen ? -1 : 0, ipxi = a_.kpxi, ipxb = a_.kpxb, ipl = l.xpos, ipr = r.xpos;
  Int nasplt = a_.tr.nasplt;
  Real wasplt = a_.tr.wasplt;
  VTFEQ2(kstg, krgn, vapliq, kpmode, kref, deta, wavg, ncf, idxp_full, kphcl, nc, idxp, p, ti, w_.xig.data(), tb,
         w_.xbg.data(), tl, w_.xl.data(), tr, w_.xr.data(), w_.fr.data(), eflux, w_.pref1.data(), w_.pref2.data(),
         savg, w_.sv.data(), w_.fv.data(), lideal, w_.lni.data(), w_.di.data(), w_.lnb.data(), w_.db.data(), dbin,
         ddbin, lhfcor, hflx, w_.dhflx.data(), tflx, w_.dtflx.data(), lelec, epot, zchg, xfloor, prek, akexp, preh,
         ahexk, ahexd, escal, area, neq, w_.res.data(), fw, fw + n6, fw + 2 * n6, fw + 3 * n6, fw + 4 * n6,
         fw + 5 * n6, w_.akd.data(), w_.phimat.data(), idxf, lsamen, nullptr, w_.dfeq.data(), const_cast<Real*>(a_.x),
         ipxi, ipxb, ipl, ipr, lpvar, iparea, a_.inz, a_.aj, llogm, w_.dfx1.data(), w_.dfx2.data(), nasplt, wasplt);
  a_.r += neq;
}

// The change of each present component's flux across the film or region, less what the film's
// reactions (extents from EXT0 on) make of it.
void Film::flux_differences(const End& l, const End& r, Int ext0) {
  for (Int i = 1; i <= a_.ncf; ++i) {
    if (!present(i)) continue;
    Real v = sign_ * (r.n[i - 1] - l.n[i - 1]);
    Int k = ext0;
    if (a_.ljac) value(-sign_ * sc_.F), value(sign_ * sc_.F);
    for (Int e = 1; e <= a_.neqr; ++e) {
      if (vapour_reaction(a_.krtyp[e - 1]) != vap_) continue;
      const Real nu = stoi(i, a_.kceq + e - 1);
      v -= nu * extent(k++);
      if (a_.ljac && std::fabs(nu) > floor_) value(-nu);
    }
    for (Int e = k1_; e <= k2_; ++e) {
      const Real nu = stoi(i, a_.kckin + e - 1);
      v -= nu * extent(k++);
      if (a_.ljac && std::fabs(nu) > floor_) value(-nu);
    }
    row(v);
  }
}

// The equilibrium of the film's equilibrium reactions at the left end of the film or region (the
// interface for a whole film), ln K at its temperature.
void Film::equilibrium_rows(const End& l) {
  Int ncf = a_.ncf;
  const Int nq = a_.neqr, off = a_.kceq - 1;
  const FilmEquilibria& q = a_.eq;
  std::fill(w_.xp.begin(), w_.xp.begin() + ncf, 0.0);
  for (Int j = 1; j <= a_.nc; ++j) w_.xp[size_t(a_.idxf[j - 1] - 1)] = l.x[a_.idxf[j - 1] - 1];
  // The properties the film's equilibrium bases read, at the left end.
  bool need_v = false, need_f = false, need_g = false;
  for (Int e = 1; e <= nq; ++e) {
    if (vapour_reaction(a_.krtyp[e - 1]) != vap_) continue;
    const Int b = q.basis[off + e - 1];
    need_v = need_v || b == 4 || b == 6 || b == 14 || b == 16;
    need_f = need_f || b == 7 || b == 8 || b == 10 || b == 17 || b == 18 || b == 20;
    need_g = need_g || b == 0 || b == 1;
  }
  Real v = 1.0, t = l.t, p = a_.p, rel = a_.rel;
  Int kopt = kopt_, iph = a_.vapliq, ldp = a_.ldp ? -1 : 0, nc = a_.nc, kstg = a_.kstg, llogd = -1;
  auto* idxp = const_cast<Int*>(a_.idxp);
  auto* idxf = const_cast<Int*>(a_.idxf);
  auto* idxp_full = const_cast<Int*>(a_.idxp_full);
  std::fill(w_.vdv.begin(), w_.vdv.end(), 0.0);
  std::fill(w_.gam.begin(), w_.gam.end(), 1.0);
  std::fill(w_.dgam.begin(), w_.dgam.end(), 0.0);
  std::fill(w_.phi.begin(), w_.phi.end(), 1.0);
  std::fill(w_.dphi.begin(), w_.dphi.end(), 0.0);
  if (need_v)
    VTVOLM(kopt, iph, ldp, a_.kopset, t, p, ncf, idxp_full, w_.xp.data(), v, w_.vdv.data(), nc, idxp, idxf, kstg,
           w_.xc.data(), w_.wrk.data(), rel);
  if (vap_ && need_f)
    VTFUGC(kopt, llogd, ldp, kstg, ncf, t, p, w_.xp.data(), nullptr, a_.kopset, w_.phi.data(), w_.dphi.data(), nullptr,
           nc, idxp, idxf, w_.xc.data(), w_.phiw.data(), nullptr, w_.wrk.data(), rel);
  if (!vap_ && (need_f || need_g)) {
    Int lgam = need_g ? -1 : 0;
    VTFUGL(kopt, llogd, ldp, kstg, ncf, t, p, w_.xp.data(), const_cast<Real*>(a_.xvap), idxp_full, a_.kopset,
           const_cast<Int*>(a_.kphcl), w_.phi.data(), w_.dphi.data(), nullptr, lgam, a_.kgam, w_.gam.data(),
           w_.dgam.data(), w_.phiw.data(), nullptr, w_.lngam.data(), w_.wrk.data(), rel);
  }
  // ln K at the left-end temperature, one temperature for both phases.
  w_.lnk.assign(size_t(std::max<Int>(nq, 1)), 0.0), w_.dlnk.assign(size_t(std::max<Int>(nq, 1)), 0.0);
  Int stage = a_.kstg, nstg = a_.nstg, nosalt = 0;
  Real tk = l.t;
  VTCHMK(stage, &nstg, q.count, q.arg4, nullptr, nullptr, nullptr, q.tab1, q.tab2, q.rxset, q.phase, q.salts, nullptr,
         w_.lnk.data(), w_.dlnk.data(), q.work, q.stoich, q.stagerec, tk, tk, q.word21, q.comps, q.arg23, q.arg24,
         q.arg25, nosalt, rel, kopt);
  std::vector<Real>& mw = w_.mw;
  if (q.mw == nullptr) {
    const Int mwoff = DMS_IPOFF1.i(dmsw::MW), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
    mw.assign(size_t(std::max<Int>(ncomp, 1)), 0.0);
    if (mwoff > 0) {
      const RVec all = rvec(DMS_PLEX + mwoff, ncomp);
      for (Int k = 1; k <= ncomp; ++k) mw[size_t(k - 1)] = all(k);
    }
  }
  w_.fr_store.assign(size_t(std::max<Int>(nq, 1)), 0.0), w_.rr_store.assign(size_t(std::max<Int>(nq, 1)), 0.0);
  w_.res.assign(size_t(std::max<Int>(nq, ncf)), 0.0);
  Int one = 1, ncf_ = ncf, nq_ = nq, lliq = vap_ ? 0 : 1, lvap = vap_ ? 1 : 0, neq = 0, pos = l.xpos;
  Real ti = a_.ti;
  Real* rows = a_.ljac ? w_.res.data() : a_.f + a_.r;
  VTEQRX(one, ncf_, nq_, ti, ti, p, idxp_full, w_.xp.data(), w_.xp.data(), const_cast<Int*>(a_.kphcl),
         const_cast<Int*>(q.basis) + off, const_cast<Int*>(q.form) + off, w_.lnk.data(), w_.dlnk.data(),
         const_cast<Real*>(a_.stoi) + off * ncf, const_cast<Real*>(q.alpha) + off * ncf,
         const_cast<Real*>(q.beta) + off * ncf, q.mw != nullptr ? const_cast<Real*>(q.mw) : mw.data(), v,
         w_.vdv.data(), v, w_.vdv.data(), w_.gam.data(), w_.dgam.data(), w_.phi.data(), w_.dphi.data(), w_.phi.data(),
         w_.dphi.data(), lliq, lvap, neq, rows, a_.inz, a_.aj, w_.fr_store.data(), w_.rr_store.data(), pos, pos,
         const_cast<Real*>(a_.x), kopt);
  a_.r += neq;
}

// The kinetic rows of the film's reactions at the reaction point of the film or region between L
// and R: extent less rate, the rate taken with FRAC of the film holdup.
void Film::kinetic_rows(const End& l, const End& r, Int ext0, Real frac) {
  Int ncf = a_.ncf;
  const Real wr = a_.wrxn;
  const bool log = a_.llmrxn;
  for (Int i = 1; i <= ncf; ++i) w_.xp[size_t(i - 1)] = 0.0;
  for (Int j = 1; j <= a_.nc; ++j) {
    const Int m = a_.idxf[j - 1];
    Int klog = 1, llog = log ? -1 : 0;
    Real w = wr, xa = l.x[m - 1], xb = r.x[m - 1], v = 0.0, da = 0.0, db = 0.0;
    VTLOG2(klog, llog, w, xa, xb, v, da, db);
    w_.xp[size_t(m - 1)] = v, w_.dxpl[size_t(j - 1)] = da, w_.dxpr[size_t(j - 1)] = db;
  }
  Real tp = l.t + wr * (r.t - l.t), p = a_.p;
  std::copy(w_.xp.begin(), w_.xp.begin() + ncf, (vap_ ? w_.xrv : w_.xrl).begin());
  // Molar volume and activity of the reaction-point state when the rate laws need them.
  Real vv = 1.0, vl = 1.0;
  std::fill(w_.vdv.begin(), w_.vdv.end(), 0.0);
  std::fill(w_.gam.begin(), w_.gam.end(), 1.0);
  std::fill(w_.dgam.begin(), w_.dgam.end(), 0.0);
  Int kopt = kopt_, iph = a_.vapliq, ldp = a_.ldp ? -1 : 0, nc = a_.nc, kstg = a_.kstg;
  auto* idxp = const_cast<Int*>(a_.idxp);
  auto* idxf = const_cast<Int*>(a_.idxf);
  auto* idxp_full = const_cast<Int*>(a_.idxp_full);
  Real rel = a_.rel;
  // Only the film's phase reacts here, so only its volume is wanted, and only by a volume basis.
  const bool need_v = [&] {
    for (Int k = k1_; k <= k2_; ++k) {
      const Int b = a_.kin.basis[k - 1];
      if (vap_ ? (b == 14 || b == 16) : (b == 4 || b == 6)) return true;
    }
    return false;
  }();
  if (need_v)
    VTVOLM(kopt, iph, ldp, a_.kopset, tp, p, ncf, idxp_full, w_.xp.data(), vap_ ? vv : vl, w_.vdv.data(), nc, idxp,
           idxf, kstg, w_.xc.data(), w_.wrk.data(), rel);
  const bool need_gamma = !vap_ && [&] {
    for (Int k = k1_; k <= k2_; ++k)
      if (a_.kin.basis[k - 1] == 0 || a_.kin.basis[k - 1] == 1) return true;
    return false;
  }();
  if (need_gamma) {
    Int llogd = -1, lgam = -1;
    VTFUGL(kopt, llogd, ldp, kstg, ncf, tp, p, w_.xp.data(), const_cast<Real*>(a_.xvap), idxp_full, a_.kopset,
           const_cast<Int*>(a_.kphcl), w_.phi.data(), w_.dphi.data(), nullptr, lgam, a_.kgam, w_.gam.data(),
           w_.dgam.data(), w_.phiw.data(), nullptr, w_.lngam.data(), w_.wrk.data(), rel);
  }
  Int nr = a_.nkin, nv = a_.nkv, nliq = a_.nkl, kbv = 0, kbl = 0, lv = vap_ ? 1 : 0, ll = vap_ ? 0 : 1;
  Int mode = kopt_, ld = std::max<Int>(nr, 1);
  Real hfilm = frac * a_.hold_film, hother = a_.hold_other, zero = 0.0, miss = DMS_RGLOB.r(dmsw::RMISS);
  Real& hv = vap_ ? hfilm : hother;
  Real& hl = vap_ ? hother : hfilm;
  Real tauv = miss, taul = miss, eps = 1.0e-6;
  // The stage's reaction set decides: the built-in power law, or the user routine it names, whose
  // rates come back as the set's rates 1..NR (its derivatives by forward differences).
  Int rxptr = a_.kin.rxptr, nozero = 0, igen = 1, irate = 1, base = 0;
  w_.kwork.assign(size_t(2 * ncf + 8), 0.0);
  w_.klist.resize(size_t(std::max<Int>(nr, 1)));
  for (Int k = 1; k <= nr; ++k) w_.klist[size_t(k - 1)] = k;
  VTRXRT(a_.kstg, ncf, nr, nv, nliq, tp, tp, p, zero, zero, w_.xrl.data(), w_.xrv.data(), idxp_full, nullptr,
         const_cast<Int*>(a_.kin.basis), const_cast<Real*>(a_.stoi) + (a_.kckin - 1) * ncf,
         const_cast<Real*>(a_.kin.k0), const_cast<Real*>(a_.kin.nexp), const_cast<Real*>(a_.kin.eact),
         const_cast<Real*>(a_.kin.aexp), kbv, hv, tauv, kbl, hl, taul, vv, w_.vdv.data(), vl, w_.vdv.data(), rxptr, lv,
         ll, ldp, w_.rate.data(), w_.s.data(), w_.u.data(), w_.g.data(), ld, w_.drate.data(), w_.kwork.data(), nozero,
         nullptr, nozero, nullptr, nozero, nullptr, nozero, nullptr, eps, const_cast<Real*>(a_.kin.t0),
         const_cast<Int*>(a_.kphcl), mode, w_.gam.data(), w_.dgam.data(), igen, irate, nullptr, base,
         w_.klist.data(), nullptr, nullptr);
  const RMat d(w_.drate.data(), ld, ncf + kRateCols);
  Int x = ext0 + eq_count();
  for (Int k = k1_; k <= k2_; ++k, ++x) {
    if (a_.ljac) {
      value(1.0);
      for (Int j = 1; j <= a_.nc; ++j) {
        const Int m = a_.idxf[j - 1];
        value(-w_.dxpl[size_t(j - 1)] * d(k, m) * form(l.xpos + j - 1, l.x[m - 1]));
      }
      for (Int j = 1; j <= a_.nc; ++j) {
        const Int m = a_.idxf[j - 1];
        value(-w_.dxpr[size_t(j - 1)] * d(k, m) * form(r.xpos + j - 1, r.x[m - 1]));
      }
      value(-(1.0 - wr) * d(k, ncf + 1) / sc_.RT), value(-wr * d(k, ncf + 1) / sc_.RT);
      if (a_.ldp) value(-sc_.P * d(k, ncf + 2));
      value(-d(k, ncf + 3) * frac * sc_.S[vap_ ? 8 : 7]);
    }
    row(extent(x) - w_.rate[size_t(k - 1)]);
  }
}

// The charge balance of an electrolyte liquid film at the left end of the film or region, whose
// potential is EPOT. Where the film carries no ions every potential balances the charge and the
// Newton matrix would be singular: a small share of the potential, far below any charge the
// ions carry where they exist, holds it at zero there.
void Film::electroneutrality(const End& l, Real epot) {
  Real v = -kChargeHold * epot;
  for (Int j = 1; j <= a_.nc; ++j) {
    const Int m = a_.idxf[j - 1];
    const Real z = a_.zchg[a_.idxp_full[m - 1] - 1];
    v += l.x[m - 1] * z;
    // A value for each charge the pattern counts (it counts those at or above the floor).
    if (a_.ljac && std::fabs(z) >= floor_) value(z * form(l.xpos + j - 1, l.x[m - 1]));
  }
  if (a_.ljac) value(-kChargeHold);
  row(v);
}

// FILM (REACTING false) and FILMRXN: the whole film between the interface and the bulk.
void Film::whole(bool reacting) {
  const Int ncf = a_.ncf;
  End l{a_.ti, a_.xint, a_.fluxi, a_.kpxi, true}, r{a_.tb, a_.xbulk, a_.fluxb, a_.kpxb, false};
  for (Int i = 0; i < ncf; ++i) w_.sv[size_t(i)] = a_.savg[i];
  w_.sv[size_t(ncf)] = a_.savg[ncf];
  if (!reacting) {
    std::copy(a_.fluxi, a_.fluxi + ncf, w_.fr.begin());
  } else {
    for (Int i = 0; i < ncf; ++i) {
      Int klog = 0, llog = a_.llmavg ? -1 : 0;
      Real w = a_.wavg, na = a_.fluxi[i], nb = a_.fluxb[i];
      VTLOG2(klog, llog, w, na, nb, w_.fr[size_t(i)], w_.dfx1[size_t(i)], w_.dfx2[size_t(i)]);
    }
  }
  const Real epot = a_.tr.epot != nullptr ? a_.tr.epot[0] : 0.0;
  flux_relations(0, 1.0, l, r, true, true, !reacting, epot);
  if (reacting) {
    flux_differences(l, r, 1);
    if (leq_) equilibrium_rows(l);
    if (lkin_) kinetic_rows(l, r, 1, 1.0);
  }
  if (leln_) electroneutrality(l, epot);
}

// Point p of a film of NR regions: 0 the interface, NR the bulk, the interior points between.
End Film::point(Int p, Int nr) const {
  if (p == 0) return End{a_.ti, a_.xint, a_.fluxi, a_.kpxi, true};
  if (p >= nr) return End{a_.tb, a_.xbulk, a_.fluxb, a_.kpxb, false};
  const Int ncf = a_.ncf, block = a_.kppt + (p - 1) * (2 * a_.nc + 1);
  return End{a_.tpt[p - 1], a_.xpt + (p - 1) * ncf, a_.fluxpt + (p - 1) * ncf, block, false};
}

// DISCRXN: the regions from the interface to the bulk, each with its flux relations, flux
// differences, reactions and charge balance. A film of a single region spans the whole film.
void Film::regions() {
  const Int ncf = a_.ncf, nr = std::max<Int>(a_.nrgn, 1);
  const Int per = eq_count() + kin_count();
  for (Int p = 1; p <= nr; ++p) {
    const End l = point(p - 1, nr), r = point(p, nr);
    const Real frac = a_.nrgn >= 2 ? a_.rgnfr[p - 1] : 1.0;
    for (Int i = 0; i < ncf; ++i) {
      Int klog = 0, llog = a_.llmavg ? -1 : 0;
      Real w = a_.wavg, na = l.n[i], nb = r.n[i];
      VTLOG2(klog, llog, w, na, nb, w_.fr[size_t(i)], w_.dfx1[size_t(i)], w_.dfx2[size_t(i)]);
    }
    std::fill(w_.sv.begin(), w_.sv.end(), 0.0);
    for (Int j = 1; j <= a_.nc; ++j) {
      const Int m = a_.idxf[j - 1];
      Int klog = 1, llog = a_.llmavg ? -1 : 0;
      Real w = a_.wavg, xa = l.x[m - 1], xb = r.x[m - 1], v = 0.0, da = 0.0, db = 0.0;
      VTLOG2(klog, llog, w, xa, xb, v, da, db);
      w_.sv[size_t(m - 1)] = v;
    }
    w_.sv[size_t(ncf)] = l.t + (r.t - l.t) * a_.wavg;
    const Real epot = a_.tr.epot != nullptr ? a_.tr.epot[p - 1] : 0.0;
    flux_relations(p, frac, l, r, p == 1, p == nr, false, epot);
    const Int ext0 = 1 + (p - 1) * per;
    flux_differences(l, r, ext0);
    if (leq_) equilibrium_rows(l);
    if (lkin_) kinetic_rows(l, r, ext0, frac);
    if (leln_) electroneutrality(l, epot);
  }
}

}  // namespace

void VTFILM(FilmCall& a) {
  Film film(a);
  if (a.ifilm == 0) return film.nofilm();
  film.end_properties();
  if (a.ifilm == 2) return film.whole(true);
  if (a.ifilm == 3) return film.regions();
  film.whole(false);
}

}  // namespace kdx::vt
