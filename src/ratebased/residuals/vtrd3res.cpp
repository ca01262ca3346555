// VTF_RD3RES: the residual vector of the rate-based Newton system at the state the last unpacking
// left in the block's arrays. The row order is the layout walk's (every row kind of the walk is
// evaluated by name here), so the dimensions, names, pattern and residuals share one order.
//
// Per position: the state in force (bulk, or averaged where the flow model averages a phase), the
// fugacity coefficients (at the interface of a rate-based stage, in the bulk of an equilibrium
// stage), on rate-based stages the transport properties, diffusivities and the section's
// correlations, then the stage rows, the film rows of VTFILM (liquid film, then vapour film), the
// flow-model, draw, sump-link and split rows. After the positions: the sump-flow balances, the
// column-specification rows, the design-specification and split-preservation rows of VTDSPC, and
// the pressure rows.
//
// In:     the layout; the block's INTV, REALV and work areas through the offset records
//         (VT_VTIDX1, KDXR_RDINDX, KDXR_RDWORK, UU_KDXC15, KDXR_RDWRK2, KDXR_RDHTLS, VTF_VTFWRK,
//         KDXR_RDIBAS); the scales of DU_RDREA4 and VTF_VTSCAL; VT_VTGPAR.
// Out:    F(1..NEQN); the stage enthalpies (KDXR_RDWORK 23, 25), the K-values, molar volumes,
//         correlation exponents and section factors of the report profiles, the mixed-inlet
//         profiles of single-inlet averaged phases, the generation profiles of the stage
//         reactions; words 25-26 of VT_CORERR; word 1 of UU_RDXTRU.
// Status: 0; 1 with the count message when the rows written differ from NEQN; the not-built
//         status, named, for a row kind this build does not evaluate (film reactions,
//         divided films, electrolyte films, outlet rows) so that no column
//         carrying them can end converged; the not-built status too when VTDSPC writes another
//         number of rows than the walk counts; 1 with message 2 when the sizing library cannot
//         rate a stage whose pressure drop or flooding approach is an unknown; 1 with message
//         1201 (vapour) or 1202 (liquid) when the property system cannot give a film's binary
//         diffusivities; 1 when an array the rows read is not located. Nothing is written past
//         NEQN.
// Kept:   nothing between calls.
#include "src/ratebased/residuals/vtrd3res.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/correlations/vtcorr.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/residuals/fxp.h"
#include "src/ratebased/residuals/rd3eval.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/rvflow.h"
#include "src/shared/store.h"
#include "src/shared/weights.h"

namespace kdx::vt::rd3res {

// Row kinds whose evaluation this build lacks, by name (none at present).
const char* unbuilt_kind(K) { return nullptr; }

bool film_row(K k, bool& liquid) {
  switch (k) {
    case K::LIQ_FLUX: case K::LIQ_HFLUX: case K::LIQ_FLUX_DIFF: case K::LF_RXNEQ: case K::LF_KNEXT_EQ:
    case K::ENEUTRAL:
      liquid = true;
      return true;
    case K::VAP_FLUX: case K::VAP_HFLUX: case K::VAP_FLUX_DIFF: case K::VF_RXNEQ: case K::VF_KNEXT_EQ:
      liquid = false;
      return true;
    default: return false;
  }
}


// Step 1: the molar enthalpies of every position's bulk phases, which the inflow terms of the
// positions they feed read.
void Residuals::enthalpies() {
  const Int m = sh.nseg();
  hl_.assign(size_t(m + 1), 0.0), hv_.assign(size_t(m + 1), 0.0);
  // The Jacobian takes every enthalpy's derivatives along with it.
  Int kopt = jac_ ? 3 : 1, ldp = jac_ && sh.variable(16) ? -1 : 0, khopt = 1, ncf = nc_, liq = 2, vap = 1;
  if (jac_) dhl_.assign(size_t(m + 1), std::vector<Real>(size_t(nc_ + 2), 0.0)), dhv_ = dhl_;
  Real rel = 1e-6, hx = 0;
  for (Int j = 1; j <= m; ++j) {
    const Seg& s = L.seg(j);
    Int stage = std::min(j, sh.nstg), nl = pl_.n(), nv = pv_.n();
    Real p = P(j);
    if (s.f0) {
      Real t = T(j);
      VTENTH(kopt, liq, ldp, khopt, A.kopset(j), t, p, ncf, nullptr, A.cp(vtidx1::X, j), hl_[size_t(j)], hx,
             jac_ ? dhl_[size_t(j)].data() : w_.d2.data(), w_.dd2.data(), nl, pl_.id.data(), pl_.pos.data(), stage,
             nullptr, nullptr, rel);
      if (KDXR_RDWORK.i(rdwork::HL1) >= 1) A.rw(KDXR_RDWORK.i(rdwork::HL1), j) = hl_[size_t(j)];
    }
    if (s.f2) {
      Real t = Tv(j);
      VTENTH(kopt, vap, ldp, khopt, A.kopset(j), t, p, ncf, nullptr, A.cp(vtidx1::Y, j), hv_[size_t(j)], hx,
             jac_ ? dhv_[size_t(j)].data() : w_.d2.data(), w_.dd2.data(), nv, pv_.id.data(), pv_.pos.data(), stage,
             nullptr, nullptr, rel);
      if (KDXR_RDWORK.i(rdwork::HV) >= 1) A.rw(KDXR_RDWORK.i(rdwork::HV), j) = hv_[size_t(j)];
    }
    // The reactions of each position add their generation when the position is evaluated.
    if (VT_VTIDX1.i(vtidx1::RXN_L) >= 1 && VT_VTIDX1.i(vtidx1::RXN_V) >= 1)
      for (Int i = 1; i <= nc_; ++i) A.c(vtidx1::RXN_L, i, j) = A.c(vtidx1::RXN_V, i, j) = 0.0;
  }
  UU_RDXTRU.i(1) += 1;
}

// Step 2.3: the state in force on position j.
void Residuals::state(Int j) {
  xc_.assign(size_t(nc_), 0.0), yc_ = xc_;
  lc_ = c_.pl ? A.s(vtidx1::LFLOW_AVG, j) : Lf(j);
  tlc_ = c_.pl ? A.s(vtidx1::TL_AVG, j) : T(j);
  vc_ = c_.pv ? A.s(vtidx1::VFLOW_AVG, j) : Vf(j);
  tvc_ = c_.pv ? A.s(vtidx1::TV_AVG, j) : Tv(j);
  pc_ = c_.pa ? A.s(vtidx1::P_AVG, j) : P(j);
  for (Int i = 1; i <= nc_; ++i) {
    xc_[size_t(i - 1)] = c_.pl ? A.c(vtidx1::XAVG, i, j) : X(i, j);
    yc_[size_t(i - 1)] = c_.pv ? A.c(vtidx1::YAVG, i, j) : Y(i, j);
  }
}

// A feed the system flashes takes its stream's own flow: no split hands its flow on.
Real Residuals::feed_flow(Int f) const {
  const bool split = KDXR_RDWORK.i(rdwork::FEED_FB) >= 1 && !(sh.inlets && sh.ffo);
  return split ? A.rw(KDXR_RDWORK.i(rdwork::FEED_FB), f) : A.rw(KDXR_RDWORK.i(rdwork::FEEDF), f);
}

// Feed and inflow terms of position j's balances.
void Residuals::feeds_and_inflows(Int j) {
  const Seg& s = L.seg(j);
  fl_.assign(size_t(nc_), 0.0), fv_ = fl_, lin_ = fl_, vin_ = fl_;
  fltot_ = fvtot_ = hfl_ = hfv_ = ltot_ = vtot_ = hlin_ = hvin_ = 0;
  const Int nt = std::max<Int>(sh.nctot, nc_);
  if (!s.skip)
    for (Int f = 1; f <= sh.nin; ++f) {
      const bool lq = f <= Int(ls.inl.size()) && ls.inl[size_t(f - 1)] == j;
      const bool vp = f <= Int(ls.inv.size()) && ls.inv[size_t(f - 1)] == j;
      if (!lq && !vp) continue;
      const Real flow = feed_flow(f) * (VTF_VTFWRK.i(8) >= 1 ? A.rw(VTF_VTFWRK.i(8), f) : 1.0);
      const Real c = std::clamp(A.rw(UU_KDXC15.i(3), f), 0.0, 1.0);
      if (lq) {
        const Real fl = flow * (1 - c);
        fltot_ += fl, hfl_ += fl * A.rw(UU_KDXC15.i(5), f);
        for (Int i = 1; i <= nc_; ++i) fl_[size_t(i - 1)] += fl * A.rw(UU_KDXC15.i(7), (f - 1) * nt + i);
      }
      if (vp) {
        const Real fv = flow * c;
        fvtot_ += fv, hfv_ += fv * A.rw(UU_KDXC15.i(6), f);
        for (Int i = 1; i <= nc_; ++i) fv_[size_t(i - 1)] += fv * A.rw(UU_KDXC15.i(8), (f - 1) * nt + i);
      }
    }
  for (Int n = ls.lsp.at(size_t(j - 1)); n < ls.lsp.at(size_t(j)); ++n) {
    const Int k = ls.lss.at(size_t(n - 1));
    if (!L.seg(k).f0) continue;
    const Real l = sL(ls.lsx.at(size_t(n - 1))) * Lf(k);
    ltot_ += l, hlin_ += l * hl_[size_t(k)];
    for (Int i = 1; i <= nc_; ++i) lin_[size_t(i - 1)] += l * X(i, k);
  }
  for (Int n = ls.vsp.at(size_t(j - 1)); n < ls.vsp.at(size_t(j)); ++n) {
    const Int k = ls.vss.at(size_t(n - 1));
    if (!L.seg(k).f2) continue;
    const Real v = sV(ls.vsx.at(size_t(n - 1))) * Vf(k);
    vtot_ += v, hvin_ += v * hv_[size_t(k)];
    for (Int i = 1; i <= nc_; ++i) vin_[size_t(i - 1)] += v * Y(i, k);
  }
}

// A component kept out of the vapour (an ion) still has the trace its liquid's equilibrium gives
// on an equilibrium position, which the stage's phase relations in the report and the final check
// read; no row carries it (the balances read none, far below any tolerance). Its K is the liquid
// fugacity coefficient over an ideal gas's, as the methods that take ions have it.
void Residuals::vapour_traces(Int j, Int stage) {
  bool any = false;
  for (Int i = 1; i <= nc_; ++i) any = any || L.v(i) < 0;
  if (!any) return;
  Int kfug = 1, llogd = 0, ldpf = 0, lgam = 0, ncf = nc_, kgam[2] = {0, 0};
  Real rel = 1e-6, t = tlc_;
  std::vector<Int> none(size_t(nc_), 0);
  std::vector<Real> phi(size_t(nc_), 0.0), dphi(size_t(nc_ * (nc_ + 2)), 0.0);
  const PropertyWatchPause unread;  // no row reads these values
  VTFUGL(kfug, llogd, ldpf, stage, ncf, t, pc_, xc_.data(), yc_.data(), const_cast<Int*>(A.comps()), A.kopset(j),
         none.data(), phi.data(), dphi.data(), nullptr, lgam, kgam, w_.gam.data(), w_.dgam.data(), w_.phiw.data(),
         nullptr, w_.lngam.data(), w_.wrk.data(), rel);
  for (Int i = 1; i <= nc_; ++i)
    if (L.v(i) < 0 && std::isfinite(phi[size_t(i - 1)]))
      A.c(vtidx1::Y, i, j) = phi[size_t(i - 1)] * A.c(vtidx1::X, i, j);
}

// Step 2.5: fugacity coefficients; on rate-based positions the transport properties too.
void Residuals::properties(Int j) {
  const Seg& s = L.seg(j);
  // The Jacobian asks for the fugacity coefficients' derivatives too.
  Int kfug = jac_ ? 3 : 1, kopt = 1, llogd = 0, ldp = 0, stage = std::min(j, sh.nstg), ncf = nc_, lgam = 0,
      nv = pv_.n();
  Int ldpf = jac_ && (sh.variable(16) || c_.pa) ? -1 : 0;
  Int kgam[2] = {0, 0};
  Real rel = 1e-6;
  phil_.assign(size_t(nc_), 1.0), phiv_ = phil_;
  dphil_.assign(size_t(nc_ * (nc_ + 2)), 0.0), dphiv_ = dphil_;
  const auto liquid = [&](Real t, Real* x, Real* y) {
    VTFUGL(kfug, llogd, ldpf, stage, ncf, t, pc_, x, y, const_cast<Int*>(A.comps()), A.kopset(j), cls_.data(),
           phil_.data(), dphil_.data(), nullptr, lgam, kgam, w_.gam.data(), w_.dgam.data(), w_.phiw.data(), nullptr,
           w_.lngam.data(), w_.wrk.data(), rel);
  };
  const auto vapour = [&](Real t, Real* y) {
    VTFUGC(kfug, llogd, ldpf, stage, ncf, t, pc_, y, nullptr, A.kopset(j), phiv_.data(), dphiv_.data(), nullptr, nv,
           pv_.id.data(), pv_.pos.data(), w_.xc.data(), w_.phiw.data(), nullptr, w_.wrk.data(), rel);
  };
  if (!rb_) {
    if (s.f0 || s.f1) liquid(tlc_, xc_.data(), yc_.data());
    if (s.f2 || s.f3) vapour(tvc_, yc_.data());
    if (!jac_ && s.f0 && s.f2) vapour_traces(j, stage);
    // A stage rated by a section without films still needs its loads for the hydraulics.
    if (hydraulic_stage(j)) hydraulic_properties(j);
    return;
  }
  Real ti = A.s(vtidx1::TI, j);
  liquid(ti, A.cp(vtidx1::XINTF, j), A.cp(vtidx1::YINTF, j));
  vapour(ti, A.cp(vtidx1::YINTF, j));
  Int liq = 2, vap = 1, two = 2, nl = pl_.n(), ierr = 0;
  Real h = 0;
  Int* opt = A.kopset(j);
  // The correlations' derivatives carry these properties' derivatives with them.
  if (jac_) kopt = 3, ldp = -1;
  hydraulic_properties(j);
  const auto dp = [&](int k) { return jac_ ? dprop_[k].data() : w_.d2.data(); };
  VTTCON(kopt, liq, ldp, opt, tlc_, pc_, ncf, nullptr, xc_.data(), cond_l_, dp(7), nl, pl_.id.data(),
         pl_.pos.data(), stage, nullptr, nullptr, rel, ierr);
  if (ierr < 0) VT_CORERR.i(corerr::NEG_TCON) = ierr;
  VTTCON(kopt, vap, ldp, opt, tvc_, pc_, ncf, nullptr, yc_.data(), cond_v_, dp(8), nv, pv_.id.data(),
         pv_.pos.data(), stage, nullptr, nullptr, rel, ierr);
  if (ierr < 0) VT_CORERR.i(corerr::NEG_TCON) = ierr;
  VTENTH(kopt, liq, ldp, two, opt, tlc_, pc_, ncf, nullptr, xc_.data(), h, cp_l_, w_.d2.data(), dp(5), nl,
         pl_.id.data(), pl_.pos.data(), stage, nullptr, nullptr, rel);
  VTENTH(kopt, vap, ldp, two, opt, tvc_, pc_, ncf, nullptr, yc_.data(), h, cp_v_, w_.d2.data(), dp(6), nv,
         pv_.id.data(), pv_.pos.data(), stage, nullptr, nullptr, rel);
  // The film-average states: each film's interface and bulk ends blended at the film position.
  const Real wf = VT_VTGPAR.r(vtgpar::FILM_POS);
  Int klog = 1, llog = VT_VTGPAR.i(vtgpar::LOGMEAN) >= 2 ? -1 : 0;
  sav3_.assign(size_t(nc_ + 2), 0.0), sav4_ = sav3_;
  for (Int i = 1; i <= nc_; ++i) {
    Real w = wf, xi = A.c(vtidx1::XINTF, i, j), yi = A.c(vtidx1::YINTF, i, j);
    VTLOGT(klog, llog, w, xi, xc_[size_t(i - 1)], sav3_[size_t(i - 1)]);
    w = wf;
    VTLOGT(klog, llog, w, yi, yc_[size_t(i - 1)], sav4_[size_t(i - 1)]);
  }
  sav3_[size_t(nc_)] = wf * tlc_ + (1 - wf) * ti, sav4_[size_t(nc_)] = wf * tvc_ + (1 - wf) * ti;
  sav3_[size_t(nc_ + 1)] = sav4_[size_t(nc_ + 1)] = pc_;
}

// The molar volumes, viscosities and surface tension of the state in force (with their
// derivatives for the Jacobian): the correlations' and the hydraulics' loads.
void Residuals::hydraulic_properties(Int j) {
  Int kopt = jac_ ? 3 : 1, ldp = jac_ ? -1 : 0, liq = 2, vap = 1, stage = std::min(j, sh.nstg), ncf = nc_,
      nl = pl_.n(), nv = pv_.n();
  Real rel = 1e-6;
  Int* opt = A.kopset(j);
  for (auto& v : dprop_) v.assign(size_t(nc_ + 2), 0.0);
  const auto dp = [&](int k) { return jac_ ? dprop_[k].data() : w_.d2.data(); };
  VTVOLM(kopt, liq, ldp, opt, tlc_, pc_, ncf, nullptr, xc_.data(), vol_l_, dp(2), nl, pl_.id.data(),
         pl_.pos.data(), stage, nullptr, nullptr, rel);
  VTVOLM(kopt, vap, ldp, opt, tvc_, pc_, ncf, nullptr, yc_.data(), vol_v_, dp(3), nv, pv_.id.data(),
         pv_.pos.data(), stage, nullptr, nullptr, rel);
  if (rb_ && !bit(VT_VTMODE.i(vtmode::PERTURB))) A.s(vtidx1::VOL_L, j) = vol_l_, A.s(vtidx1::VOL_V, j) = vol_v_;
  VTVISC(kopt, liq, ldp, opt, tlc_, pc_, ncf, nullptr, xc_.data(), visc_l_, dp(0), nl, pl_.id.data(),
         pl_.pos.data(), stage, nullptr, nullptr, rel);
  VTVISC(kopt, vap, ldp, opt, tvc_, pc_, ncf, nullptr, yc_.data(), visc_v_, dp(1), nv, pv_.id.data(),
         pv_.pos.data(), stage, nullptr, nullptr, rel);
  std::vector<Int> skip(size_t(nc_), 0);
  VTSIGM(kopt, ldp, opt, tlc_, pc_, ncf, const_cast<Int*>(A.comps()), skip.data(), xc_.data(), yc_.data(), stage,
         sigma_, dp(4), nullptr, rel);
}

// Whether stage j calls the sizing library's hydraulics: its pressure-drop section rates it, or
// it is the base-flooding stage of a transfer section.
bool Residuals::hydraulic_stage(Int j) const {
  return c_.t1 >= 2 || (c_.nbf > 0 && j == c_.nbf && c_.t2 >= 1);
}

// Row 1 of the stage's closing rows: the stage pressure drop and flooding approach from the
// sizing library, once per stage, with the section that rates the stage (else the transfer
// section on its base-flooding stage). The Jacobian takes the two derivative blocks along.
void Residuals::hydraulics(Int j) {
  hyddone_ = true;
  const bool own = sl_.htype >= 2;
  Int kind = own ? sl_.htype : sl_.rtype, code = own ? sl_.hnum : sl_.rnum, stage = j, nstg = sh.nstg,
      rbflag = rb_ ? -1 : 0, nc = nc_, mode = jac_ ? 2 : 1, level = UU_KDXRC1.i(uurc1::LEVEL), st = 0,
      w70 = KDXR_RDTPSR.i(70);
  Int lintv = KDXR_RDREA3.i(8), lrealv = KDXR_RDREA3.i(9);
  Real lc = lc_, vc = vc_, p = pc_, rmiss = rmiss_, diam = sl_.gdiam, height = own ? sl_.hetp1 : sl_.hetp2;
  const Real* mw = &plex(DMS_IPOFF1.i(dmsw::MW) + 1).r;
  hder_.assign(size_t(4 * nc_ + 17), 0.0);
  Word* iw19 = KDXR_RDTPSR.i(19) >= 1 ? &plex(KDXR_RDTPSR.i(19)) : nullptr;
  Word* iw18 = KDXR_RDTPSR.i(18) >= 1 ? &plex(KDXR_RDTPSR.i(18)) : nullptr;
  TPSR_EOTPSR2(&kind, &code, &stage, &rbflag, &nstg, &p, &lc, &vc, &nc, A.comps(), mw, xc_.data(), yc_.data(),
               &rmiss, &vol_l_, dprop_[2].data(), &vol_v_, dprop_[3].data(), &visc_l_, dprop_[0].data(), &visc_v_,
               dprop_[1].data(), &sigma_, dprop_[4].data(), &lintv, &lrealv, a_.intv, a_.realv, &level, iw19, iw18,
               &w70, &mode, &diam, &height, &hdp_, &hfap_, hder_.data(), &st);
  if (st != 0 && hydraulic_failure.empty()) hydraulic_failure = fmt::I(j, 5);
}

// Rows 1a-1b: the stage's pressure-drop and flooding-approach unknowns against the library's.
void Residuals::hydraulic_rows(const Item& it) {
  if (!hyddone_) hydraulics(it.j);
  if (it.kind == K::DPSTG) return put((A.s(vtidx1::HYD_DROP, it.j) - hdp_) / sc_.P);
  return put(A.s(vtidx1::HYD_FLOOD, it.j) - hfap_);
}

// Step 2.8: the section's correlations at the state in force.
void Residuals::correlations(Int j) {
  Int kstg = j, sectype = sl_.rtype, id1 = sl_.rnum, id2 = 0, id3 = 0, nprop = 1, nc = nc_;
  std::vector<Int> idx(A.comps(), A.comps() + nc_), flags = cls_;
  std::vector<Real> xcomp, ycomp;
  for (Int i = 1; i <= nc_; ++i) {
    if (cls_[size_t(i - 1)] <= 0) xcomp.push_back(xc_[size_t(i - 1)]);
    if (cls_[size_t(i - 1)] >= 0) ycomp.push_back(yc_[size_t(i - 1)]);
  }
  Real a10 = 0, a11 = 0, l = lc_, v = vc_, tl = tlc_, tv = tvc_, p = pc_;
  Real* mw = &plex(DMS_IPOFF1.i(dmsw::MW) + 1).r;
  Int nover = 0, ocode[2] = {0, 0};
  Real oval[2] = {0, 0};
  if (dms::positive_below_marker(sl_.gdiam, rmiss_)) ocode[nover] = 1, oval[nover++] = sl_.gdiam;
  if (sl_.rtype == 2 && dms::positive_below_marker(sl_.hetp2, rmiss_)) ocode[nover] = 12, oval[nover++] = sl_.hetp2;
  std::vector<Real> refl(size_t(nc_ + 2)), refv(size_t(nc_ + 2));
  for (Int i = 1; i <= nc_; ++i) refl[size_t(i - 1)] = xc_[size_t(i - 1)], refv[size_t(i - 1)] = yc_[size_t(i - 1)];
  refl[size_t(nc_)] = tl, refv[size_t(nc_)] = tv, refl[size_t(nc_ + 1)] = refv[size_t(nc_ + 1)] = p;
  std::vector<Real> dz(size_t(nc_ + 2), 0.0);
  // The hold-ups come in the basis of the reactions' given hold-ups, which the rate constants expect.
  Int basisl = vt::holdup_basis(A.iw(KDXR_RDREAC.i(rdreac::HBASL), j, 1)),
      basisv = vt::holdup_basis(A.iw(KDXR_RDREAC.i(rdreac::HBASV), j, 1));
  Int ld = 2 * nc_ + 25, diag = 0, o = 0, wantl = c_.hl ? c_.kl : 0, wantv = c_.hv ? c_.kv : 0;
  // Six user-correlation reference slots of ld words; the holdup slot's 3 x 15 derivatives need
  // up to three slots' length.
  std::vector<Real> uref(size_t(ld) * 8, 0.0), ust(size_t(ld) * 8, 0.0), uder(size_t(ld) * 8, 0.0),
      work(size_t(std::max<Int>(nc_, 1)) * 20, 0.0);
  // A fresh reference at this state: the first strip builds it, later strips reuse it.
  for (int k = 0; k < 6; ++k) uder[size_t(k * ld)] = DMS_RGLOB.r(dmsw::RMISS);
  std::vector<Int> optset(A.kopset(j), A.kopset(j) + 6);
  Real& holdl = hold_l_;
  Real& holdv = hold_v_;
  holdl = holdv = 0;
  vtslv_clear_resets();
  if (jac_) {
    // VTFXP3: forward-mode derivatives of the dispatcher, in strips of at most 100 directions: the
    // liquid-list fractions, the liquid flow, the vapour-list fractions, the vapour flow, the two
    // temperatures, the pressure and the overrides; the properties follow the state by their own
    // derivatives (property mode 3).
    Int ncl = Int(xcomp.size()), ncv = Int(ycomp.size()), nd = nover;
    VTFXP1(nc, ncl, ncv, nd);
    const auto& fx = VT_FXP;
    const Int n = fx.i(fxp::NDIR), W = fx.i(fxp::WIDTH), cols = fx.i(fxp::NCOL);
    std::vector<Real> g(size_t(W * cols), 0.0);
    const auto gc = [&](Int pos) { return g.data() + (pos - 1) * W; };
    const auto at = [&](int word) { return gc(fx.i(word)); };
    nprop = 3;
    Int ldw = W;
    corr_codes_.assign(ocode, ocode + nover);
    for (auto& v : dcorr_) v.assign(size_t(n), 0.0);
    for (Int s = 1; s <= n; s += W) {
      Int width = std::min(n - s + 1, W);
      std::fill(g.begin(), g.end(), 0.0);
      for (Int i = 1; i <= width; ++i) gc(s + i - 1)[i - 1] = 1.0;
      G_VTCORR(width, kstg, sectype, id1, id2, id3, nprop, nc, idx.data(), flags.data(), &a10, &a11, l, at(fxp::FL),
               ldw, v, at(fxp::FV), ldw, xcomp.data(), at(fxp::XL), ldw, ycomp.data(), at(fxp::YV), ldw, xc_.data(),
               at(fxp::XFULL), ldw, yc_.data(), at(fxp::YFULL), ldw, tl, at(fxp::TL), ldw, tv, at(fxp::TV), ldw, p,
               at(fxp::PRES), ldw, mw, nover, ocode, oval, at(fxp::INTERNALS), ldw, a_.intv, a_.realv, area_,
               at(fxp::AREA), ldw, kl_, at(fxp::KL), ldw, nl_, kv_, at(fxp::KV), ldw, nv_, hcl_, at(fxp::HL), ldw,
               hekl_, hedl_, hcv_, at(fxp::HV), ldw, hekv_, hedv_, holdl, at(fxp::HOLDL), ldw, holdv, at(fxp::HOLDV),
               ldw, refl.data(), refv.data(), visc_l_, dprop_[0].data(), visc_v_, dprop_[1].data(), vol_l_,
               dprop_[2].data(), vol_v_, dprop_[3].data(), sigma_, dprop_[4].data(), cp_l_, dprop_[5].data(), cp_v_,
               dprop_[6].data(), cond_l_, dprop_[7].data(), cond_v_, dprop_[8].data(), ld, uref.data(), ust.data(),
               uder.data(), optset.data(), diag, basisl, basisv, work.data(), o, o, o, o, wantl, wantv);
      // Area, liquid and vapour mass-transfer prefactors, liquid and vapour heat-transfer
      // prefactors, liquid and vapour hold-ups.
      const int res[7] = {fxp::AREA, fxp::KL, fxp::KV, fxp::HL, fxp::HV, fxp::HOLDL, fxp::HOLDV};
      for (int k = 0; k < 7; ++k)
        for (Int i = 1; i <= width; ++i) dcorr_[k][size_t(s + i - 2)] = at(res[k])[i - 1];
    }
  } else {
  VTCORR(kstg, sectype, id1, id2, id3, nprop, nc, idx.data(), flags.data(), &a10, &a11, l, v, xcomp.data(),
         ycomp.data(), xc_.data(), yc_.data(), tl, tv, p, mw, nover, ocode, oval, a_.intv, a_.realv, area_, kl_, nl_,
         kv_, nv_, hcl_, hekl_, hedl_, hcv_, hekv_, hedv_, holdl, holdv, refl.data(), refv.data(), visc_l_, dz.data(),
         visc_v_, dz.data(), vol_l_, dz.data(), vol_v_, dz.data(), sigma_, dz.data(), cp_l_, dz.data(), cp_v_, dz.data(),
         cond_l_, dz.data(), cond_v_, dz.data(), ld, uref.data(), ust.data(), uder.data(), optset.data(), diag, basisl,
         basisv, work.data(), o, o, o, o, wantl, wantv);
  }
  // The exponents go with the factors into the profiles the film and the report read.
  A.s(vtidx1::KL_EXP, j) = nl_, A.s(vtidx1::KV_EXP, j) = nv_, A.s(vtidx1::HL_EXP1, j) = hekl_,
                      A.s(vtidx1::HL_EXP2, j) = hedl_, A.s(vtidx1::HV_EXP1, j) = hekv_, A.s(vtidx1::HV_EXP2, j) = hedv_;
}

// Step 2.12: the rows of one film of the position, written once into the film's buffer, which the
// film's rows of the walk then read in order.
void Residuals::film(bool liquid) {
  const Int j = j_, side = liquid ? 0 : 1;
  const Seg& s = L.seg(j);
  const Int code = liquid ? s.lfc : s.vfc;
  filmdone_[side] = true;
  filmpos_[side] = 0;
  std::vector<Real>& buf = filmrows_[side];
  const PhaseList& ph = liquid ? pl_ : pv_;
  std::vector<Real>& sav = liquid ? sav3_ : sav4_;
  Int kopt = jac_ ? 3 : 1, iph = liquid ? 2 : 1, ldp = jac_ && (sh.variable(16) || c_.pa) ? -1 : 0, ncf = nc_,
      stage = std::min(j, sh.nstg), ierr = 0;
  Real rel = 1e-6, t = sav[size_t(nc_)], p = pc_;
  std::fill(w_.dif.begin(), w_.dif.end(), 0.0);
  if (code > 0) {
    VTDIFF(kopt, iph, ldp, A.kopset(j), t, p, ncf, const_cast<Int*>(A.comps()), cls_.data(), sav.data(), stage,
           w_.dif.data(), w_.ddif.data(), w_.difw.data(), rel, ierr);
    if (ierr < 0) VT_CORERR.i(corerr::NEG_DIFF) = ierr;
    // Without diffusivities the film's rows mean nothing: the evaluation fails, named, whatever
    // the property method and the message level.
    if (ierr > 0 && diffusivity_failure.empty()) diffusivity_failure = liquid ? "LIQUID" : "VAPOR";
  }
  Int kgam[2] = {0, 0};
  FilmCall a;
  a.kstg = j, a.nstg = sh.nseg(), a.ncf = nc_, a.vapliq = liquid ? 2 : 1, a.nc = ph.n();
  a.idxp_full = A.comps(), a.idxp = ph.id.data(), a.idxf = ph.pos.data(), a.kphcl = cls_.data();
  a.kopset = A.kopset(j), a.p = pc_;
  a.ti = A.s(vtidx1::TI, j), a.tb = liquid ? tlc_ : tvc_;
  a.xliq = xc_.data(), a.xvap = yc_.data();
  a.xint = A.cp(liquid ? vtidx1::XINTF : vtidx1::YINTF, j), a.xbulk = liquid ? xc_.data() : yc_.data();
  a.fluxi = A.cp(vtidx1::FLUX, j),
  a.fluxb = code >= 2 ? A.cp(liquid ? vtidx1::FLUXLB : vtidx1::FLUXVB, j) : A.cp(vtidx1::FLUX, j);
  a.savg = sav.data();
  a.ifilm = code, a.ithcor = 0, a.ieslot = s.href, a.nrgn = 1;
  a.wavg = VT_VTGPAR.r(vtgpar::FILM_POS), a.wrxn = VT_VTGPAR.r(vtgpar::RXN_POS);
  a.lelec = sh.elec, a.tflux = bit(VT_VTGPAR.i(vtgpar::HEAT_FLUX));
  if (sh.elec) electrolyte(a, liquid);
  a.llmavg = VT_VTGPAR.i(vtgpar::LOGMEAN) >= 2, a.llmrxn = VT_VTGPAR.i(vtgpar::LOGMEAN) >= 1;
  a.kgam = kgam;
  a.tr.dbin = w_.dif.data(), a.tr.ddbin = w_.ddif.data();
  a.tr.prek = A.s(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, j), a.tr.akexp = liquid ? nl_ : nv_;
  a.tr.preh = A.s(liquid ? vtidx1::HL_PRE : vtidx1::HV_PRE, j), a.tr.ahexk = liquid ? hekl_ : hekv_,
  a.tr.ahexd = liquid ? hedl_ : hedv_;
  // The correlations' transfer factors already hold the stage's interfacial area; the film scales
  // its driving forces and conduction by the section's area factor alone.
  a.tr.escal = se_, a.tr.area = sl_.areaf, a.tr.eflux = A.s(vtidx1::QI, j);
  a.x = x_.size() ? &x_(1) : nullptr, a.rel = rel;
  FilmChemistry chem;
  if (code >= 2) film_reactions(a, liquid, chem);
  if (code >= 3) film_points(a, liquid);
  if (jac_) {
    // The film writes its rows' values itself, in the pattern's order; the walk's entries then
    // read them back one by one.
    const Block& b = L.positions().blk[size_t(j)];
    const Int o = sh.offs_var;
    a.ljac = true;
    a.kpxi = (liquid ? b.xintf : b.yintf) - o;
    a.kpxb = (liquid ? (c_.pl ? b.lavg : b.lm) : (c_.pv ? b.vavg : b.vm)) - o;
    a.kppt = (liquid ? b.lpt : b.vpt) - o;
    a.ldp = sh.rea9[16] > 0 || c_.pa;
    // The film splits its area derivative between the section's two area factors by the stage's
    // place in the section, as the interpolated factor is formed.
    a.tr.iparea = c_.areaf != 0 ? 1 : 0, a.tr.nasplt = c_.areaf2 != 0 ? 1 : 0, a.tr.wasplt = sl_.frac;
    buf.assign(size_t(film_row_room(a) * (8 * nc_ + 24 + 2 * (a.neqr + a.nkin))), kNaN);
    a.aj = buf.data(), a.inz = 0, a.r = 0;
    VTFILM(a);
    buf.resize(size_t(a.inz));
    if (ierr > 0) std::fill(buf.begin(), buf.end(), kNaN);
    return;
  }
  buf.assign(size_t(film_row_room(a)), kNaN);
  a.f = buf.data(), a.r = 0;
  VTFILM(a);
  buf.resize(size_t(a.r));
  if (code >= 2 && ierr <= 0) film_generation(a, liquid);
  if (ierr > 0) std::fill(buf.begin(), buf.end(), kNaN);
  if (!bit(VT_VTMODE.i(vtmode::PERTURB)) && ierr <= 0) keep_transfer_bases(liquid, j, a.akavg, a.adavg);
}

// The film's mean binary transfer term (kmol/s: the stage's transfer capacity) and mean
// diffusivity at the state of a residual evaluation (never a difference step): the bases from
// which the report forms the transfer units and the heat-transfer products.
void Residuals::keep_transfer_bases(bool liquid, Int j, Real akavg, Real adavg) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const auto laid = [&](int w) { return dms::position_given(VT_VTIDX1.i(w), imiss); };
  if (laid(liquid ? vtidx1::CAP_L : vtidx1::CAP_V)) A.s(liquid ? vtidx1::CAP_L : vtidx1::CAP_V, j) = akavg;
  if (laid(liquid ? vtidx1::BASE_L : vtidx1::BASE_V)) A.s(liquid ? vtidx1::BASE_L : vtidx1::BASE_V, j) = adavg;
}

// The weight of the position's own outlet state in its averaged state.
Real Residuals::weight_out() const {
  const Int j = j_, n = sh.nstg;
  if (bit(VT_VTGPAR.i(vtgpar::END_ZONE)) && j != 1 && j != n && !L.seg(j).skip) return 1.0;
  const Real w14 = VT_VTGPAR.r(vtgpar::AVG_TOP), w15 = VT_VTGPAR.r(vtgpar::AVG_BOTTOM),
             w16 = VT_VTGPAR.r(vtgpar::AVG_RAMP);
  Real e = 0.5;
  if (j > n || w16 == 0) return e;
  if (w16 < 0) {
    if (j - 1 <= ns_) e = std::max(w14, 0.5);
    if (n - j <= ns_) e = std::max(w15, e);
  } else {
    if (j - 1 <= ns_) e = std::max(0.5, w14 + (0.5 - w14) * g_ * Real(j - 1));
    if (n - j <= ns_) e = std::max(e, w15 + (0.5 - w15) * g_ * Real(n - j));
  }
  return e;
}

void Residuals::position(Int j) {
  for (int side = 0; side < 2; ++side)
    if (filmdone_[side] && filmpos_[side] != filmrows_[side].size() && mismatch.empty())
      mismatch = "THE FILM ROWS OF POSITION" + fmt::I(j_, 5);
  if (eqdone_ && mismatch.empty() && (jac_ ? eqjpos_ != eqjac_.size() : eqpos_ != eqrows_.size()))
    mismatch = "THE EQUILIBRIUM-REACTION ROWS OF POSITION" + fmt::I(j_, 5);
  filmdone_[0] = filmdone_[1] = false;
  hyddone_ = false;
  eqdone_ = false, eqpos_ = eqjpos_ = 0;
  j_ = j;
  if (j < 1 || j > sh.nseg()) return;
  const Seg& s = L.seg(j);
  c_ = L.context(j);
  rb_ = s.f4;
  sl_ = VTCSLK(s.sec1, s.sec2, j);
  if (!bit(VT_VTMODE.i(vtmode::PERTURB)))
    for (auto [w, v] : {std::pair{vtidx1::AREA_FACTOR, sl_.areaf},
                        {vtidx1::HEAT_FACTOR, sl_.htfac},
                        {vtidx1::HOLDL_FACTOR, sl_.lhldf},
                        {vtidx1::HOLDV_FACTOR, sl_.vhldf}})
      if (VT_VTIDX1.i(w) >= 1) A.s(w, j) = v;
  state(j);
  feeds_and_inflows(j);
  properties(j);
  area_ = kl_ = nl_ = kv_ = nv_ = hcl_ = hekl_ = hedl_ = hcv_ = hekv_ = hedv_ = 0;
  // A stage without a transfer section has no correlations to call: its transfer quantities are
  // held at 0 by their rows.
  if (rb_ && sl_.rtype >= 1) correlations(j);
  reactions(j);
}

// The position's kinetic rates at the state in force and, in a residual pass, the generation
// profiles its extents give each phase.
void Residuals::reactions(Int j) {
  rx_first_ = 0;
  for (Int k = 1; k < j; ++k) {
    const Context c = L.context(k);
    rx_first_ += c.neq + c.kv + c.kl;
  }
  kin_ = KineticRates{};
  if (c_.kv + c_.kl + c_.neq < 1) return;
  KineticState s;
  s.j = j, s.stage = std::min(j, sh.nstg), s.tl = tlc_, s.tv = tvc_, s.p = pc_, s.lflow = lc_, s.vflow = vc_;
  s.hl = A.s(vtidx1::HOLD_L, j), s.hv = A.s(vtidx1::HOLD_V, j), s.x = xc_.data(), s.y = yc_.data(),
  s.kopset = A.kopset(j);
  s.pdir = jac_ && (sh.variable(16) || c_.pa);
  kin_ = position_kinetics(a_.iwork, a_.rwork, A.comps(), nc_, c_.kn0, c_.kv, c_.kl, s, jac_);
  // The equilibrium reactions read the chemistry's tables and law columns.
  const bool tables = KDXR_RDREAC.i(rdreac::SET_COUNTS) >= 1 && KDXR_RDREAC.i(rdreac::SET_FIRST) >= 1 &&
                      KDXR_RDREAC.i(rdreac::STAGE_SET) >= 1 && KDXR_RDREAC.i(rdreac::RX_TYPE) >= 1 &&
                      KDXR_RDREAC.i(rdreac::STOICH) >= 1 && KDXR_RDREAC.i(rdreac::KEQ_COEF) >= 1 && a_.iwork &&
                      a_.rwork;
  if (c_.neq > 0 && !tables) kin_.located = false;
  if (!kin_.located) A.absent("REACTION DATA");
  if (jac_ || VT_VTIDX1.i(vtidx1::RXN_L) < 1 || VT_VTIDX1.i(vtidx1::RXN_V) < 1) return;
  for (Int i = 1; i <= nc_; ++i)
    A.c(vtidx1::RXN_L, i, j) += generation(i, true, false), A.c(vtidx1::RXN_V, i, j) += generation(i, false, true);
}

Real& Residuals::eq_extent(Int e) const {
  static Real none = kNaN;
  const Int base = VT_VTIDX1.i(vtidx1::RXN_ENTRIES);
  if (base < 1 || !kin_.located) return none = kNaN;
  return plex(base + rx_first_ + e - 1).r;
}

bool Residuals::eq_active(Int e) const {
  const Seg& s = L.seg(j_);
  const Int t = ls.rxtype.at(size_t(c_.eq0 + e - 2));
  return t >= 10 && t <= 19 ? (s.f2 || s.f3) : (s.f0 || s.f1);
}

Real Residuals::eq_nu(Int i, Int e) const { return ls.stoich.at(size_t((c_.eq0 + e - 2) * nc_ + i - 1)); }

// The position's equilibrium-reaction rows: ln K of each at its phase's temperature in force
// (VTCHMK) and the rows of VTEQRX at the state in force, with their values in the pattern's order
// in a Jacobian pass. Forms and exponents are the chemistry set-up's (the logarithmic form and
// mass action where it keeps none); the rows read no fugacity or activity coefficients, molar
// volumes or water amount they do not need.
void Residuals::equilibrium_reactions() {
  eqdone_ = true, eqpos_ = eqjpos_ = 0;
  const Int j = j_, nq = c_.neq;
  eqrows_.assign(size_t(std::max<Int>(nq, 1)), kNaN), eqjac_.clear();
  std::vector<Real> lnk, dlnk;
  if (!position_equilibrium_constants(a_.iwork, a_.rwork, A.comps(), nc_, j, tlc_, tvc_, jac_, lnk, dlnk)) {
    A.absent("REACTION DATA");
    return;
  }
  const Int nrow = Int(ls.rxtype.size()), off = c_.eq0 - 1;
  // Forms by reaction instance (the stage reactions counted over the positions before this one).
  std::vector<Int> basis(size_t(std::max<Int>(nq, 1)), 2), form(size_t(std::max<Int>(nq, 1)), 1);
  Int before = 0;
  for (Int k = 1; k < j; ++k) before += L.context(k).neq;
  for (Int e = 1; e <= nq; ++e) {
    basis[size_t(e - 1)] = ls.rxtype.at(size_t(off + e - 1));
    if (KDXR_RDWORK.i(rdwork::RX_STATUS) >= 1)
      form[size_t(e - 1)] = A.iw(KDXR_RDWORK.i(rdwork::RX_STATUS), before + e, 1);
  }
  std::vector<Real> al(size_t(nc_ * std::max<Int>(nq, 1)), 0.0), be = al, nu = al;
  const Int xo = KDXR_RDREAC.i(rdreac::POWER_EXP);
  for (Int e = 1; e <= nq; ++e)
    for (Int i = 1; i <= nc_; ++i) {
      const Real n = eq_nu(i, e);
      const size_t at = size_t((e - 1) * nc_ + i - 1);
      nu[at] = n;
      al[at] = xo >= 1 ? A.rw(xo, (off + e - 1) * nc_ + i) : std::max(-n, 0.0);
      be[at] = xo >= 1 ? A.rw(xo, nc_ * nrow + (off + e - 1) * nc_ + i) : std::max(n, 0.0);
    }
  // Molar volumes, activity and fugacity coefficients of the bulk state in force, with the
  // logarithmic fugacity derivatives the rows take.
  const size_t n2 = size_t(nc_ + 2);
  std::vector<Real> dvl(n2, 0.0), dvv(n2, 0.0), gam(size_t(nc_), 1.0), dgam(size_t(nc_) * n2, 0.0);
  std::vector<Real> phl(size_t(nc_), 1.0), dphl(size_t(nc_) * n2, 0.0), phv = phl, dphv = dphl;
  Real vl = 1.0, vv = 1.0, rel = 1e-6;
  Int kopt = jac_ ? 3 : 1, ldp = jac_ && (sh.variable(16) || c_.pa) ? -1 : 0, stage = std::min(j, sh.nstg),
      ncf = nc_, llogd = -1, lgam = -1, kgam[2] = {0, 0}, liq = 2, vap = 1, nl = pl_.n(), nv = pv_.n();
  bool vols = false, fug = false;
  for (Int e = 1; e <= nq; ++e) {
    const Int b = basis[size_t(e - 1)];
    vols = vols || b == 4 || b == 6 || b == 14 || b == 16;
    fug = fug || b <= 1 || b == 7 || b == 8 || b == 10 || b == 17 || b == 18 || b == 20;
  }
  if (vols) {
    VTVOLM(kopt, liq, ldp, A.kopset(j), tlc_, pc_, ncf, nullptr, xc_.data(), vl, dvl.data(), nl, pl_.id.data(),
           pl_.pos.data(), stage, nullptr, nullptr, rel);
    VTVOLM(kopt, vap, ldp, A.kopset(j), tvc_, pc_, ncf, nullptr, yc_.data(), vv, dvv.data(), nv, pv_.id.data(),
           pv_.pos.data(), stage, nullptr, nullptr, rel);
  }
  if (fug) {
    VTFUGL(kopt, llogd, ldp, stage, ncf, tlc_, pc_, xc_.data(), yc_.data(), const_cast<Int*>(A.comps()), A.kopset(j),
           cls_.data(), phl.data(), dphl.data(), nullptr, lgam, kgam, gam.data(), dgam.data(), w_.phiw.data(), nullptr,
           w_.lngam.data(), w_.wrk.data(), rel);
    VTFUGC(kopt, llogd, ldp, stage, ncf, tvc_, pc_, yc_.data(), nullptr, A.kopset(j), phv.data(), dphv.data(), nullptr,
           nv, pv_.id.data(), pv_.pos.data(), w_.xc.data(), w_.phiw.data(), nullptr, w_.wrk.data(), rel);
  }
  std::vector<Real> mw(size_t(std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), 1)), 0.0);
  if (const Int o = DMS_IPOFF1.i(dmsw::MW); o > 0)
    for (Int k = 1; k <= Int(mw.size()); ++k) mw[size_t(k - 1)] = plex(o + k).r;
  const Seg& s = L.seg(j);
  Int one = 1, ncc = nc_, nqq = nq, lliq = (s.f0 || s.f1) ? 1 : 0, lvap = (s.f2 || s.f3) ? 1 : 0, neq = 0, inz = 0;
  Int mode = jac_ ? 3 : 1;
  const Block& b = L.positions().blk[size_t(j)];
  Int ipl = (c_.pl ? b.lavg : b.lm) - sh.offs_var, ipv = (c_.pv ? b.vavg : b.vm) - sh.offs_var;
  std::vector<Real> fs(size_t(std::max<Int>(nq, 1)), 0.0), rs = fs;
  if (jac_) eqjac_.assign(size_t(std::max<Int>(nq, 1) * (nc_ + 2)), kNaN);
  Real p = pc_, t1 = tlc_, t2 = tvc_, dum = 0;
  VTEQRX(one, ncc, nqq, t1, t2, p, const_cast<Int*>(A.comps()), xc_.data(), yc_.data(), cls_.data(), basis.data(),
         form.data(), lnk.data(), dlnk.data(), nu.data(), al.data(), be.data(), mw.data(), vl, dvl.data(), vv,
         dvv.data(), gam.data(), dgam.data(), phl.data(), dphl.data(), phv.data(), dphv.data(), lliq, lvap, neq,
         eqrows_.data(), inz, jac_ ? eqjac_.data() : &dum, fs.data(), rs.data(), ipl, ipv,
         x_.size() ? &x_(1) : &dum, mode);
  eqrows_.resize(size_t(neq));
  if (jac_) eqjac_.resize(size_t(inz));
}

// One equilibrium-reaction row of the position, from its block.
void Residuals::equilibrium_row() {
  if (!eqdone_) equilibrium_reactions();
  if (eqpos_ < eqrows_.size()) return put(eqrows_[eqpos_++]);
  if (mismatch.empty()) mismatch = "THE EQUILIBRIUM-REACTION ROWS OF POSITION" + fmt::I(j_, 5);
  return put(kNaN);
}

Real& Residuals::extent(Int k) const {
  static Real none = kNaN;
  const Int base = VT_VTIDX1.i(vtidx1::RXN_ENTRIES);
  if (base < 1 || !kin_.located) return none = kNaN;
  return plex(base + rx_first_ + c_.neq + k - 1).r;
}

// A kinetic reaction has an extent (and a row) only when its phase is on the position.
bool Residuals::kinetic_active(Int k) const {
  const Seg& s = L.seg(j_);
  return k <= c_.kv ? (s.f2 || s.f3) : (s.f0 || s.f1);
}

Real Residuals::nu(Int i, Int k) const { return ls.stoich.at(size_t((c_.kn0 + k - 2) * nc_ + i - 1)); }

// What the position's active kinetic reactions make of component i, in the liquid and/or vapour.
Real Residuals::generation(Int i, bool liquid, bool vapour) const {
  Real g = 0;
  for (Int e = 1; e <= c_.neq; ++e) {
    const Int t = ls.rxtype.at(size_t(c_.eq0 + e - 2));
    if (eq_active(e) && (t >= 10 && t <= 19 ? vapour : liquid)) g += eq_nu(i, e) * eq_extent(e);
  }
  for (Int k = 1; k <= c_.kv + c_.kl; ++k)
    if (kinetic_active(k) && (k <= c_.kv ? vapour : liquid)) g += nu(i, k) * extent(k);
  return g;
}

// The hold-up a phase's reactions are given: flow times residence time (per_flow the time), or
// the hold-up itself (per_flow 0).
Real Residuals::given_holdup(bool liquid, Real& per_flow) const {
  const Int j = j_;
  const Int wt = KDXR_RDREAC.i(liquid ? 25 : 22), wh = KDXR_RDREAC.i(liquid ? 24 : 21);
  const Real tau = wt >= 1 ? A.rw(wt, j) : rmiss_;
  per_flow = 0;
  if (dms::below_marker(tau, rmiss_)) return (per_flow = tau) * (liquid ? lc_ : vc_);
  return wh >= 1 ? A.rw(wh, j) : 0.0;
}

// The hold-up rows: a rate-based position blends the given hold-up with the correlated one; an
// equilibrium position holds the given one.
void Residuals::holdup_row(const Item& it) {
  const bool liquid = it.kind == K::LHOLDUP;
  Real tau = 0;
  const Real given = given_holdup(liquid, tau);
  const Real target = rb_ ? ba_ * given + bb_ * (liquid ? hold_l_ * sl_.lhldf : hold_v_ * sl_.vhldf) : given;
  return put((A.s(liquid ? vtidx1::HOLD_L : vtidx1::HOLD_V, it.j) - target) / sc_.S[liquid ? 5 : 6]);
}

// Extent minus rate of kinetic reaction it.a (its reaction-set row).
void Residuals::kinetic_row(const Item& it) {
  const Int k = it.a - c_.kn0 + 1;
  return put(extent(k) - kin_.r.at(size_t(k - 1)));
}

void Residuals::eqn(const Item& it) {
  if (jac_) return jac_row(it);
  if (const char* u = unbuilt_kind(it.kind)) {
    if (unbuilt.empty()) unbuilt = u;
    return put(kNaN);
  }
  bool liquid = false;
  if (film_row(it.kind, liquid)) {
    const int side = liquid ? 0 : 1;
    if (!filmdone_[side]) film(liquid);
    const std::vector<Real>& buf = filmrows_[side];
    if (filmpos_[side] < buf.size()) return put(buf[filmpos_[side]++]);
    if (mismatch.empty()) mismatch = "THE FILM ROWS OF POSITION" + fmt::I(j_, 5);
    return put(kNaN);
  }
  switch (it.kind) {
    case K::CMBAL: case K::VFRACDEF: case K::ENERGBL: return equilibrium_rows(it);
    case K::PHSEQBL: case K::SUMX: case K::SUMY:
      return rb_ ? transfer_rows(it) : equilibrium_rows(it);
    case K::E_AREAIF: case K::E_PREKL: case K::E_PREHL: case K::E_PREKV: case K::E_PREHV: case K::LIQ_CMBAL:
    case K::VAP_CMBAL: case K::SUM_XINTF: case K::SUM_YINTF: case K::LF_SUMX: case K::VF_SUMX: case K::LIQ_EBAL:
    case K::VAP_EBAL:
      return transfer_rows(it);
    case K::BASE_FLOOD: return put(A.s(vtidx1::HYD_FLOOD, it.j) - sl_.gbflood);
    case K::LHOLDUP: case K::VHOLDUP: return holdup_row(it);
    case K::LF_HOLDUP: case K::VF_HOLDUP: return film_holdup_row(it);
    case K::E_KNEXT: return kinetic_row(it);
    case K::DPSTG: case K::FAP: return hydraulic_rows(it);
    case K::RXNEQ: return equilibrium_row();
    case K::LMIX_CFLOWBL: case K::LMIX_TFLOWBL: case K::LMIX_TEMPBL: case K::LAVG_MFRACBL: case K::LAVG_TFLOWBL:
    case K::LAVG_TEMPBL: case K::VMIX_CFLOWBL: case K::VMIX_TFLOWBL: case K::VMIX_TEMPBL: case K::VAVG_MFRACBL:
    case K::VAVG_TFLOWBL: case K::VAVG_TEMPBL: case K::E_PRES_AVG:
      return flow_rows(it);
    case K::RDVSPEC: case K::LQSDRBL: case K::VPSDRBL: case K::LSDRSPC: case K::LSDRSUM: case K::VSDRSPC:
    case K::VSDRSUM:
      return draw_rows(it);
    case K::SPECEQ: case K::PCONDEQ: return spec_row(it);
    case K::DECAN_TEMP: return decanter_row(it);
    case K::UTILEQ: return utility_row(it);
    case K::PPOINTEQ: case K::PSECEQ: case K::PDECEQ: case K::PUTILEQ: case K::PLINKEQ: return pressure_rows(it);
    case K::DSEQ: case K::VARYEQ: return design_rows();
    case K::MATOUT: case K::HSTRBAL: case K::TCONDEQ: case K::PRDROPEQ: case K::FLASHEQ: return outlet_rows();
    case K::RVF_LINK: case K::RVF_BAL: return sump_rows(it);
    default:
      if (unbuilt.empty()) unbuilt = "RATE-BASED RESIDUAL ROWS OF THIS KIND";
      return put(kNaN);
  }
}

int Residuals::forced_phase(Int j, Real& beta) const {
  beta = rmiss_;
  if (!L.xvfrac(j)) return 0;
  beta = L.seg(j).xv;
  Real sz = 0, skz = 0, szk = 0;
  for (Int i = 1; i <= nc_; ++i) {
    const Real z = X(i, j) * Lf(j) + Y(i, j) * Vf(j), k = phil_[size_t(i - 1)] / phiv_[size_t(i - 1)];
    sz += z, skz += k * z, szk += z / k;
  }
  if (skz < sz && beta < 1e-5) return 1;
  if (szk < sz && beta > 0.99999) return 2;
  return 0;
}

// Rows of an equilibrium position: total component balances, phase equilibrium, the vapour
// fraction, summations and the energy balance.
void Residuals::equilibrium_rows(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  // The vapour-fraction case decides the summations too.
  Real beta = rmiss_;
  const int forced = forced_phase(j, beta);
  const Real bu = forced == 1 ? 0.0 : forced == 2 ? 1.0 : beta;
  switch (it.kind) {
    case K::CMBAL: {
      const Int i = it.a;
      Real v = fl_[size_t(i - 1)] + fv_[size_t(i - 1)] + lin_[size_t(i - 1)] + vin_[size_t(i - 1)] +
               generation(i, true, true);
      if (s.f0 && !(j == sh.r3x6[3] && KDXR_KDXRC8.on(kdxrc8::ZEROB))) v -= X(i, j) * Lf(j);
      if (s.f2 && !(j == 1 && sh.cc == 0)) v -= Y(i, j) * Vf(j);
      return put(v / sc_.F);
    }
    case K::PHSEQBL: {
      const Int i = it.a;
      if (!bit(VT_VTMODE.i(vtmode::PERTURB)) && VT_VTIDX1.i(vtidx1::KVL) >= 1)
        for (Int k = 1; k <= nc_; ++k) A.c(vtidx1::KVL, k, j) = phil_[size_t(k - 1)] / phiv_[size_t(k - 1)];
      return put(phil_[size_t(i - 1)] * xc_[size_t(i - 1)] - phiv_[size_t(i - 1)] * yc_[size_t(i - 1)]);
    }
    case K::VFRACDEF: {
      const Real tot = Lf(j) + Vf(j);
      return put(((tot == 0 ? 1e-10 : tot) * bu - Vf(j)) / sc_.F);
    }
    case K::SUMX: case K::SUMY: {
      const bool liq = it.kind == K::SUMX;
      Real v = -1;
      for (Int i = 1; i <= nc_; ++i) v += liq ? xc_[size_t(i - 1)] : yc_[size_t(i - 1)];
      if (liq && forced == 2) v += beta - 1;
      if (!liq && forced == 1) v -= beta;
      return put(v);
    }
    default: {  // ENERGBL
      Real v = A.in(rdindx::Q, j) + hfl_ + hfv_ + hlin_ + hvin_;
      if (j <= sh.nstg) v += hloss(2, j) + hloss(3, j);
      if (s.f0) v -= Lf(j) * hl_[size_t(j)];
      if (s.f2) v -= Vf(j) * hv_[size_t(j)];
      return put(v / se_);
    }
  }
}

// Rows of a rate-based position: transfer definitions, phase balances, interface equilibrium,
// summations and the two energy balances.
void Residuals::transfer_rows(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  switch (it.kind) {
    case K::E_AREAIF: return put((A.s(vtidx1::AREA, j) - area_ * sl_.areaf) / sc_.S[9]);
    case K::E_PREKL: return put((A.s(vtidx1::KL_PRE, j) - kl_ * sl_.klfac) / sc_.S[1]);
    case K::E_PREHL: return put((A.s(vtidx1::HL_PRE, j) - hcl_ * sl_.htfac) / sc_.S[2]);
    case K::E_PREKV: return put((A.s(vtidx1::KV_PRE, j) - kv_ * sl_.kvfac) / sc_.S[3]);
    case K::E_PREHV: return put((A.s(vtidx1::HV_PRE, j) - hcv_ * sl_.htfac) / sc_.S[4]);
    case K::LIQ_CMBAL: {
      const Int i = it.a;
      const Real n = s.lfc < 2 ? A.c(vtidx1::FLUX, i, j) : A.c(vtidx1::FLUXLB, i, j);
      return put((fl_[size_t(i - 1)] - X(i, j) * Lf(j) + generation(i, true, false) + n + lin_[size_t(i - 1)]) / sc_.F);
    }
    case K::VAP_CMBAL: {
      const Int i = it.a;
      const Real n = s.vfc < 2 ? A.c(vtidx1::FLUX, i, j) : A.c(vtidx1::FLUXVB, i, j);
      return put((fv_[size_t(i - 1)] - Y(i, j) * Vf(j) + generation(i, false, true) - n + vin_[size_t(i - 1)]) / sc_.F);
    }
    case K::PHSEQBL: {
      const Int i = it.a;
      if (!bit(VT_VTMODE.i(vtmode::PERTURB)) && VT_VTIDX1.i(vtidx1::KVL) >= 1)
        for (Int k = 1; k <= nc_; ++k) A.c(vtidx1::KVL, k, j) = phil_[size_t(k - 1)] / phiv_[size_t(k - 1)];
      return put(phil_[size_t(i - 1)] * A.c(vtidx1::XINTF, i, j) - phiv_[size_t(i - 1)] * A.c(vtidx1::YINTF, i, j));
    }
    case K::SUMX: case K::SUMY: case K::SUM_XINTF: case K::SUM_YINTF: {
      Real v = -1;
      for (Int i = 1; i <= nc_; ++i)
        v += it.kind == K::SUMX ? xc_[size_t(i - 1)] : it.kind == K::SUMY ? yc_[size_t(i - 1)]
                                                                             : A.c(it.kind == K::SUM_XINTF ? 18 : 19, i, j);
      return put(v);
    }
    case K::LF_SUMX: case K::VF_SUMX: return film_sum_row(it);
    case K::LIQ_EBAL: {
      Real v = A.in(rdindx::Q, j) + A.s(vtidx1::QI, j) + hfl_ - Lf(j) * hl_[size_t(j)] + hlin_;
      if (j <= sh.nstg) v += hloss(2, j);
      return put(v / se_);
    }
    default: {  // VAP_EBAL
      Real v = -A.s(vtidx1::QI, j) + hfv_ - Vf(j) * hv_[size_t(j)] + hvin_;
      if (j <= sh.nstg) v += hloss(3, j);
      return put(v / se_);
    }
  }
}

// Mixed-inlet and averaged-state rows of the flow model.
void Residuals::flow_rows(const Item& it) {
  const Int j = it.j, n = sh.nstg;
  const bool liq = it.kind == K::LMIX_CFLOWBL || it.kind == K::LMIX_TFLOWBL || it.kind == K::LMIX_TEMPBL ||
                   it.kind == K::LAVG_MFRACBL || it.kind == K::LAVG_TFLOWBL || it.kind == K::LAVG_TEMPBL;
  const Real e = weight_out(), co = bb_ * e + ba_, ci = bb_ * (1 - e);
  Real pv = P(j);
  if (j < n) pv = P(j + 1);
  else if (j == n && VT_PSPIDX.i(2) > 0) pv = VT_PSPIDX.r(pspidx::PBOT);
  const int wm = liq ? 24 : 25, wf = liq ? 51 : 52, wt = liq ? 29 : 30;  // mixed inlet
  const int wa = liq ? 22 : 23, waf = liq ? 53 : 54, wat = liq ? 55 : 56;  // averaged state
  const auto own_t = [&]() { return liq ? T(j) : Tv(j); };
  const auto own_f = [&]() { return liq ? Lf(j) : Vf(j); };
  const auto own_x = [&](Int i) { return liq ? X(i, j) : Y(i, j); };
  // Without a mixing block the single inflow is the inlet: its state becomes the mixed-inlet
  // profile; a position no stream of the phase enters averages its outlet with itself.
  if ((it.kind == K::LAVG_MFRACBL || it.kind == K::VAVG_MFRACBL) && !(liq ? c_.ml : c_.mv)) {
    const auto& sp = liq ? ls.lsp : ls.vsp;
    const Int m0 = sp.at(size_t(j - 1)) < sp.at(size_t(j)) ? sp.at(size_t(j - 1)) : 0;
    const Int k = m0 > 0 ? (liq ? ls.lss : ls.vss).at(size_t(m0 - 1)) : 0;
    const bool has = k > 0 && (liq ? L.seg(k).f0 : L.seg(k).f2);
    for (Int i = 1; i <= nc_; ++i) A.c(wm, i, j) = has ? (liq ? X(i, k) : Y(i, k)) : own_x(i);
    A.s(wf, j) = has ? (liq ? sL(ls.lsx.at(size_t(m0 - 1))) * Lf(k) : sV(ls.vsx.at(size_t(m0 - 1))) * Vf(k)) : own_f();
    A.s(wt, j) = has ? (liq ? T(k) : Tv(k)) : own_t();
  }
  switch (it.kind) {
    case K::LMIX_CFLOWBL: case K::VMIX_CFLOWBL: {
      const Int i = it.a;
      const Real v = (liq ? fl_ : fv_)[size_t(i - 1)] + (liq ? lin_ : vin_)[size_t(i - 1)] - A.c(wm, i, j) * A.s(wf, j);
      return put(v / sc_.F);
    }
    case K::LMIX_TFLOWBL: case K::VMIX_TFLOWBL:
      return put(((liq ? fltot_ + ltot_ : fvtot_ + vtot_) - A.s(wf, j)) / sc_.F);
    case K::LMIX_TEMPBL: case K::VMIX_TEMPBL: {
      Int kopt = 1, iph = liq ? 2 : 1, ldp = 0, khopt = 1, ncf = nc_, stage = std::min(j, n);
      Int np = liq ? pl_.n() : pv_.n();
      Real t = A.s(wt, j), p = liq ? P(j) : pv, h = 0, hx = 0, rel = 1e-6;
      const PhaseList& ph = liq ? pl_ : pv_;
      VTENTH(kopt, iph, ldp, khopt, A.kopset(j), t, p, ncf, nullptr, A.cp(wm, j), h, hx, w_.d2.data(), w_.dd2.data(),
             np, const_cast<Int*>(ph.id.data()), const_cast<Int*>(ph.pos.data()), stage, nullptr, nullptr, rel);
      const Real v = (liq ? hfl_ + hlin_ : hfv_ + hvin_) - h * A.s(wf, j);
      return put(v / se_);
    }
    case K::LAVG_MFRACBL: case K::VAVG_MFRACBL: {
      const Int i = it.a;
      return put(A.c(wm, i, j) * ci + own_x(i) * co - A.c(wa, i, j));
    }
    case K::LAVG_TFLOWBL: case K::VAVG_TFLOWBL: return put((A.s(wf, j) * ci - A.s(waf, j) + own_f() * co) / sc_.F);
    case K::LAVG_TEMPBL: case K::VAVG_TEMPBL: return put((A.s(wt, j) * ci - A.s(wat, j) + own_t() * co) * sc_.RT);
    default: return put((pv * ci + P(j) * co - A.s(vtidx1::P_AVG, j)) / sc_.P);  // E_PRES_AVG
  }
}

// The condenser's distillate split, side draws and outlet splits.
void Residuals::draw_rows(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  const auto code = [](Int b) { return b == 0 ? 1 : b == 1 ? 2 : 3; };  // draw basis to basis_flow's
  switch (it.kind) {
    case K::RDVSPEC: {
      const Int m = sh.r3x6[1], b = sh.rdv_basis;
      const Real f = b == 1 ? KDXR_RDRBAS.r(9) : b == 2 ? KDXR_RDRBAS.r(10) : KDXR_RDRMOL.r(1);
      const Int w = b == 1 ? 2 : b == 2 ? 3 : 1;
      Real v = (1 - f) * sV(1) * basis_flow(false, 1, w);
      if (m >= 1 && m <= sh.nseg() && L.seg(m).f0) v -= f * sL(L.first_ld(m)) * basis_flow(true, m, w);
      return put(v / sc_.F);
    }
    case K::LQSDRBL: case K::VPSDRBL: {
      const bool liq = it.kind == K::LQSDRBL;
      const Int first = liq ? L.first_ld(j) : L.first_vd(j);
      const Real frac = liq ? sL(first) : sV(first);
      if ((liq ? s.dl : s.dv) <= 0) return put(frac);
      const Int b = A.iw(KDXR_RDIBAS.i(liq ? 5 : 6), j);
      const Real dg = A.rw(KDXR_RDIBAS.i(liq ? 7 : 8), j);
      return put((frac * basis_flow(liq, j, code(b)) - dg) / sc_.F);
    }
    case K::LSDRSPC: return put(sL(L.first_ld(j) + it.a - 1) - L.ldval(L.first_ld(j) + it.a - 1));
    case K::VSDRSPC: return put(sV(L.first_vd(j) + it.a - 1) - L.vdval(L.first_vd(j) + it.a - 1));
    case K::LSDRSUM: {
      Real v = -1;
      for (Int m = 0; m < L.nld(j); ++m) v += sL(L.first_ld(j) + m);
      return put(v);
    }
    default: {  // VSDRSUM
      Real v = -1;
      for (Int m = 0; m < L.nvd(j); ++m) v += sV(L.first_vd(j) + m);
      return put(v);
    }
  }
}

// Column specifications: distillate, bottoms, reflux ratio, reflux, boil-up ratio, boil-up, the
// feed ratios; and the condenser temperature. VTCSPC begins here (the decanter and pumparound
// rows of its block follow in decanter_row and utility_row).
void Residuals::spec_row(const Item& it) {
  if (it.kind == K::PCONDEQ) {
    if (KDXR_RDT1SP.on(1)) return put(0.0);
    return put((T(1) - KDXR_RDRMOL.r(10)) * sc_.RT);
  }
  Int b = 1;
  const Real S = spec_target(it, b);
  return put(spec_balance(it, S, b));
}

// Column-specification row it at the specified value S in flow basis b; the row is linear in S.
Real Residuals::spec_balance(const Item& it, Real S, Int b) const {
  const int r = int(it.a);
  const Int n1 = sh.r3x6[1], n3 = sh.r3x6[3];
  const auto ok = [&](Int j) { return j >= 1 && j <= sh.nseg(); };
  const auto liquid = [&](Int j, Real m, Int p) { return ok(j) && L.seg(j).f0 ? m * sL(p) * basis_flow(true, j, b) : 0.0; };
  const auto top = [&](Real m) { return sh.cc != 0 && L.seg(1).f2 ? m * sV(1) * basis_flow(false, 1, b) : 0.0; };
  const Int mb = (sh.sump == 3 || sh.sump == 6) ? sh.nstg - 2 : sh.nstg - 1;
  const auto boilup = [&]() {
    Real v = 0;
    if (!ok(mb)) return v;
    for (Int n = ls.vsp.at(size_t(mb - 1)); n < ls.vsp.at(size_t(mb)); ++n) {
      const Int k = ls.vss.at(size_t(n - 1));
      if (L.seg(k).f2) v += sV(ls.vsx.at(size_t(n - 1))) * basis_flow(false, k, b);
    }
    return v;
  };
  Real v = 0;
  switch (r) {
    case 1: v = -S + (sh.cc != 1 && ok(n1) ? liquid(n1, 1, L.first_ld(n1)) : 0.0) + top(1); break;
    case 2: v = -S + (ok(n3) ? liquid(n3, 1, L.first_ld(n3)) : 0.0); break;
    case 3: {
      v = top(S);
      if (ok(n1) && L.seg(n1).f0 && L.nld(n1) >= 2 && ls.lsddest.at(size_t(L.first_ld(n1))) == sh.r3x6[2]) {
        const Int p = L.first_ld(n1);
        v += (S * sL(p) - sL(p + 1)) * basis_flow(true, n1, b);
      }
      break;
    }
    case 4: v = -S + (ok(n1) && L.nld(n1) >= 2 ? liquid(n1, 1, L.first_ld(n1) + 1) : 0.0); break;
    case 5: v = -boilup() + (ok(n3) ? liquid(n3, S, L.first_ld(n3)) : 0.0); break;
    case 6: v = -S + boilup(); break;
    case 7: v = (sh.cc != 1 && ok(n1) ? liquid(n1, 1, L.first_ld(n1)) : 0.0) - S * feed_ratio_basis(b); break;
    default: v = (ok(n3) ? liquid(n3, 1, L.first_ld(n3)) : 0.0) - S * feed_ratio_basis(b); break;
  }
  if (r == 7 && sh.cc != 0) v += sV(1) * basis_flow(false, 1, b);
  return v / sc_.F;
}

// The value of column specification it that closes its row at the column's present flows: the
// row is linear in it. A ratio over a vanishing flow takes the flow as 1e-30 of its scale.
Real Residuals::spec_closing(const Item& it) const {
  Int b = 1;
  spec_target(it, b);
  const Real v0 = spec_balance(it, 0.0, b), slope = spec_balance(it, 1.0, b) - v0;
  return -v0 / (std::fabs(slope) > 1e-30 ? slope : std::copysign(1e-30, slope));
}

// The specified value of column-specification row (r = it.a, copy it.b) and its flow basis b (1
// mole, 2 mass, 3 standard volume).
Real& Residuals::spec_target(const Item& it, Int& b) const {
  Int code = 0;
  Real& w = spec_word(sh, it.a, it.b, code);
  b = code == 1 ? 2 : code == 2 ? 3 : 1;
  return w;
}

// The feed term of the distillate-to-feed and bottoms-to-feed ratios: the listed feeds' flows of
// the listed components (all of either when the input lists none), in the basis of the row.
Real Residuals::feed_ratio_basis(Int basis) const {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), nt = std::max<Int>(sh.nctot, nc_);
  const Int* in = a_.intv;
  std::vector<Int> comps, feeds;
  const Int ncomp = in[211 - 1], nfeed = in[213 - 1];
  if (dms::position_given(ncomp, im)) {
    for (Int k = 1; k <= ncomp; ++k)
      for (Int i = 1; i <= nc_; ++i)
        if (A.comps()[i - 1] == in[in[212 - 1] + k - 2]) comps.push_back(i);
  } else {
    for (Int i = 1; i <= nc_; ++i) comps.push_back(i);
  }
  if (dms::position_given(nfeed, im)) {
    for (Int k = 1; k <= nfeed; ++k) feeds.push_back(in[in[214 - 1] + k - 2]);
  } else {
    for (Int f = 1; f <= sh.nin; ++f) feeds.push_back(f);
  }
  Real phi = 0;
  for (Int f : feeds) {
    if (f < 1 || f > sh.nin) continue;
    const Real flow = A.rw(KDXR_RDWORK.i(rdwork::FEEDF), f);
    for (Int i : comps) {
      const Int c = A.comps()[i - 1];
      const Real w = basis == 2 ? CMPMW(c) : basis == 3 ? CMPVLS(c) : 1.0;
      phi += flow * A.rw(KDXR_RDWORK.i(rdwork::ZFEED), (f - 1) * nt + i) * w;
    }
  }
  return phi;
}

// The temperature of decanter d: given (code 1) or below its stage's (code 2).
void Residuals::decanter_row(const Item& it) {
  const Int d = it.a;
  Int stage = 0, k = 0;
  for (Int j = 1; j <= sh.nstg && k < d; ++j)
    if (!(j <= Int(ls.nodec.size()) && ls.nodec[size_t(j - 1)])) ++k, stage = j;
  const Int code = d <= Int(ls.deccode.size()) ? ls.deccode[size_t(d - 1)] : 0;
  const Real value = A.rw(KDXR_WUDL03.i(wudl03::DTDIFF), d), td = T(sh.nstg + d);
  return put((code == 2 ? T(stage) - td - value : td - value) * sc_.RT);
}

// The specification rows of pumparound l: flow in its basis, vapour fraction, temperature and
// temperature change.
void Residuals::utility_row(const Item& it) {
  const Int l = it.a, p = sh.ub() + l, nr = TPSR_RDR3X1.i(rdr3x1::PAREAL);
  const Seg& s = L.seg(p);
  const auto R = [&](Int w) { return A.rw(KDXR_RDWORK.i(rdwork::PA_VALUES), (l - 1) * nr + w); };
  switch (it.b) {
    case 3: {
      const Int b = ls.uttab.at(size_t((l - 1) * 6 + 1)) + 1;
      const Int w = b == 2 || b == 3 ? b : 1;
      Real v = -R(1);
      if (s.f0) v += basis_flow(true, p, w);
      if (s.f2) v += basis_flow(false, p, w);
      return put(v / sc_.F);
    }
    case 4: return put(((1 - R(3)) * Vf(p) - R(3) * Lf(p)) / sc_.F);
    case 5: return put((T(p) - R(4)) * sc_.RT);
    default: return put((T(p) - T(ls.utstage.at(size_t(l - 1))) - R(5)) * sc_.RT);
  }
}

// The pressure profile and the links of the stage pressure drops to it.
void Residuals::pressure_rows(const Item& it) {
  const auto ps = [&](Int k) { return A.rw(KDXR_RDWRK2.i(rdwrk2::PSEC_P), k); };
  const auto dq = [&](Int k) { return A.rw(KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), k); };
  const auto pend = [&](Int k) { return ls.pend.at(size_t(k - 1)); };
  switch (it.kind) {
    case K::PPOINTEQ: return put((P(it.a == 1 ? 1 : pend(it.a - 1)) - ps(it.a)) / sc_.P);
    case K::PSECEQ: {
      const Int k = it.a, f = k == 1 ? 1 : pend(k - 1), e = pend(k), st = it.b;
      return put((P(st + 1) - P(f) - Real(st + 1 - f) * dq(k) / Real(e - f)) / sc_.P);
    }
    case K::PDECEQ: return put((P(sh.nstg + it.a) - P(it.b) - dq(sh.npsec + it.a)) / sc_.P);
    case K::PUTILEQ: {
      const Int l = it.a;
      return put((P(sh.ub() + l) - P(ls.utstage.at(size_t(l - 1))) - dq(sh.npsec + sh.ndec + l)) / sc_.P);
    }
    default: {  // PLINKEQ
      const Int j = it.a;
      if (j < sh.nstg) return put((A.s(vtidx1::HYD_DROP, j) - dq(ls.psec.at(size_t(j - 1)))) / sc_.P);
      return put((VT_PSPIDX.r(pspidx::PBOT) - P(j) - A.s(vtidx1::HYD_DROP, j)) / sc_.P);
    }
  }
}

// A list of the block's areas at an offset, or zeros of the length a block routine reads where the
// areas lack it.
struct StandIns {
  std::vector<std::vector<Int>> ik;
  std::vector<std::vector<Real>> rk;
  template <class T>
  T* at(T* base, Int off, Int n) {
    if (base && off >= 1) return base + off - 1;
    if constexpr (std::is_same_v<T, Int>) return ik.emplace_back(size_t(std::max<Int>(n, 1)), 0).data();
    else return rk.emplace_back(size_t(std::max<Int>(n, 1)), 0.0).data();
  }
};

// The design-specification and split-preservation rows: VTDSPC writes the whole block once, at its
// first row, which the walk's rows then take in order.
void Residuals::design_rows() {
  if (!dsdone_) design_block();
  if (dspos_ < dsrows_.size()) return put(dsrows_[dspos_++]);
  if (mismatch.empty()) mismatch = "THE DESIGN-SPECIFICATION ROWS";
  return put(kNaN);
}

void Residuals::design_block() {
  dsdone_ = true;
  const Int m = sh.nseg(), nd = sh.nds;
  // Lists the block's areas may lack (a column without manipulated splits or property
  // specifications) stand in as zeros of the length the block reads.
  StandIns keep;
  const auto ip = [&](Int* base, Int off, Int n) { return keep.at(base, off, n); };
  const auto rp = [&](Real* base, Int off, Int n) { return keep.at(base, off, n); };
  Int* IB = a_.intv;
  Int* IW = a_.iwork;
  Real* RB = a_.realv;
  Real* RW = a_.rwork;
  const Int nt = std::max<Int>(sh.nctot, nc_), nlist = Int(ls.lsddest.size()) + Int(ls.vsddest.size()) + 1;
  // The component flows and vapour temperatures of the state in force: the stored component flows
  // are filled once before the solve, and an equilibrium stage's vapour is at the stage
  // temperature.
  std::vector<Real> cl(size_t(nc_ * m), 0.0), cv(size_t(nc_ * m), 0.0), tv(size_t(m), 0.0);
  for (Int j = 1; j <= m; ++j) {
    for (Int i = 1; i <= nc_; ++i)
      cl[size_t((j - 1) * nc_ + i - 1)] = X(i, j) * Lf(j), cv[size_t((j - 1) * nc_ + i - 1)] = Y(i, j) * Vf(j);
    tv[size_t(j - 1)] = Tv(j);
  }
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  std::vector<Real> side1(size_t(std::max<Int>(ns * nd, 1))), side2 = side1, last1(size_t(std::max<Int>(nd, 1))),
      last2 = last1, scratch(size_t(4 * nc_ + 8));
  std::vector<Int> mask1(size_t(nc_), 0), mask2(size_t(nc_), 0);
  // A block without its property-specification scales lets each take its default from its target
  // (a scale of zero would make the row infinite).
  std::vector<Real> sigma(size_t(std::max<Int>(nd, 1)), rmiss_);
  Real* scales = KDXR_RDINDX.i(85) >= 1 && RB ? RB + KDXR_RDINDX.i(85) - 1 : sigma.data();
  dsrows_.assign(size_t(nd + sh.nvary * nlist + 1), kNaN);
  // The Jacobian takes the block's values with its rows, in the pattern's order.
  Int r = 0, inz = 0, mode = jac_ ? 3 : 1, idum = 0;
  Real ajdum = 0, rel = DU_RDREA4.r(14);
  if (jac_) dsjac_.assign(dsrows_.size() * std::max<size_t>(x_.size(), 1), kNaN);
  VTDSPC(ip(IW, KDXR_RDREAC.i(rdreac::IPOSTG), m), x_.size() ? &x_(1) : &ajdum, r, dsrows_.data(), inz,
         jac_ ? dsjac_.data() : &ajdum, const_cast<Int*>(A.comps()), rp(RW, VTF_VTFWRK.i(8), sh.nin),
         rp(RW, KDXR_RDWORK.i(rdwork::FEEDF), sh.nin), rp(RW, KDXR_RDWORK.i(rdwork::ZFEED), nt * sh.nin), &idum, &idum,
         ip(IW, KDXR_RDREAC.i(rdreac::FF_CODES), sh.nin), &idum, A.cp(vtidx1::X, 1), A.cp(vtidx1::Y, 1),
         &A.s(vtidx1::LFLOW, 1), &A.s(vtidx1::VFLOW, 1), cl.data(), cv.data(),
         ip(IW, KDXR_RDWORK.i(rdwork::OUT1_START), m + 1), ip(IW, KDXR_RDWORK.i(rdwork::OUT1_TO), nlist),
         rp(RW, KDXR_RDWORK.i(rdwork::OUT1_FRAC), nlist), rp(RW, KDXR_RDWORK.i(rdwork::W1), nlist),
         ip(IW, KDXR_RDWORK.i(rdwork::OUTV_START), m + 1), ip(IW, KDXR_RDWORK.i(rdwork::OUTV_TO), nlist),
         rp(RW, KDXR_RDWORK.i(rdwork::OUTV_FRAC), nlist), &A.s(vtidx1::TL, 1), tv.data(), &A.in(rdindx::P, 1),
         ip(IB, VT_VTIDX1.i(vtidx1::LIQ_ON), m), ip(IB, VT_VTIDX1.i(vtidx1::LIQ_SPECIAL), m),
         ip(IB, VT_VTIDX1.i(vtidx1::VAP_ON), m), ip(IB, VT_VTIDX1.i(vtidx1::RB_STAGE), m), ip(IW, KDXR_WUDL03.i(63), m),
         A.kopset(1), ip(IB, KDXR_RDINDX.i(rdindx::SPEC_TYPE), nd), rp(RB, KDXR_RDINDX.i(rdindx::SPEC_VALUE), nd),
         ip(IB, KDXR_RDINDX.i(rdindx::SPEC_PHASE), nd), ip(IB, KDXR_RDINDX.i(rdindx::SPEC_BASIS), nd),
         ip(IW, KDXR_RDWORK.i(rdwork::DSSTAG), nd), ip(IW, KDXR_RDWORK.i(rdwork::DSCOMP), nd * ls.dscols[0]),
         ip(IW, KDXR_RDWORK.i(rdwork::DSPROD), nd * ls.dscols[1]),
         ip(IW, KDXR_RDWORK.i(rdwork::DSBREF), nd * ls.dscols[2]), ip(IW, KDXR_RDWORK.i(rdwork::DSPROP), 15 * nd),
         ip(IB, KDXR_RDINDX.i(rdindx::SPEC_PHASE2), nd), ip(IB, KDXR_RDINDX.i(rdindx::VARY_TYPE), sh.nvary),
         ip(IW, KDXR_RDWORK.i(rdwork::VARY_LOC), sh.nvary), ip(IB, KDXR_RDINDX.i(55), nd), cls_.data(), side1.data(),
         side2.data(), last1.data(), last2.data(), scales, mask1.data(), mask2.data(), scratch.data(), &idum, rel,
         &idum, RB, mode, ip(IB, KDXR_RDINDX.i(108), sh.nvary), ip(IB, KDXR_RDINDX.i(109), nd));
  dsrows_.resize(size_t(std::min<Int>(r, Int(dsrows_.size()))));
  if (jac_) dsjac_.resize(size_t(std::min<Int>(inz, Int(dsjac_.size()))));
}

void Residuals::outlet_rows() {
  if (!osdone_) outlet_block();
  if (ospos_ < osrows_.size()) return put(osrows_[ospos_++]);
  if (mismatch.empty()) mismatch = "THE OUTLET-STREAM ROWS";
  return put(kNaN);
}

void Residuals::outlet_block() {
  osdone_ = true;
  const Int m = sh.nseg(), nt = std::max<Int>(sh.nctot, nc_);
  // Lists the block's areas may lack stand in as zeros of the length the block reads.
  StandIns keep;
  const auto ip = [&](Int* base, Int off, Int n) { return keep.at(base, off, n); };
  const auto rp = [&](Real* base, Int off, Int n) { return keep.at(base, off, n); };
  Int* IB = a_.intv;
  Int* IW = a_.iwork;
  Real* RW = a_.rwork;
  const Int nin = std::max<Int>(sh.nin, 1), nout = std::max<Int>(sh.nout, 1), nl = Int(ls.lsddest.size()) + 1,
            nv = Int(ls.vsddest.size()) + 1;
  // The stage quantities of the state in force: component flows, enthalpies with their
  // derivatives (NC + 2 a position), vapour temperatures.
  std::vector<Real> cl(size_t(nc_ * m), 0.0), cv = cl, tv(size_t(m), 0.0), dhl(size_t((nc_ + 2) * m), 0.0), dhv = dhl;
  for (Int j = 1; j <= m; ++j) {
    for (Int i = 1; i <= nc_; ++i)
      cl[size_t((j - 1) * nc_ + i - 1)] = X(i, j) * Lf(j), cv[size_t((j - 1) * nc_ + i - 1)] = Y(i, j) * Vf(j);
    tv[size_t(j - 1)] = Tv(j);
    if (jac_)
      for (Int k = 0; k < nc_ + 2; ++k)
        dhl[size_t((j - 1) * (nc_ + 2) + k)] = dhl_[size_t(j)][size_t(k)],
                                          dhv[size_t((j - 1) * (nc_ + 2) + k)] = dhv_[size_t(j)][size_t(k)];
  }
  const BlockIndex bix = VTIXIN(L);
  std::vector<Real> phil(size_t(nc_), 0.0), phiv = phil, w1(size_t(4 * nc_ * (nc_ + 2) + 64), 0.0), w2 = w1,
                                              dvol(size_t((nc_ + 2) * m), 0.0);
  std::vector<Int> single(size_t(nin), 0);
  osrows_.assign(f_.size() + 1, kNaN);
  if (jac_) osjac_.assign(aj_.size() + 1, kNaN);
  Int r = 0, inz = 0, mode = jac_ ? 3 : 0, idum = 0, ldp = 0, ncl = pl_.n(), ncv = pv_.n();
  Int nc = nc_, nct = sh.nctot;
  Real ajdum = 0, rel = DU_RDREA4.r(14);
  VTOSPC(ip(IW, KDXR_RDREAC.i(rdreac::IPOSTG), m), x_.size() ? &x_(1) : &ajdum, r, osrows_.data(), inz,
         jac_ ? osjac_.data() : &ajdum, nc, nct, const_cast<Int*>(A.comps()), cls_.data(), A.kopset(1),
         ip(IB, VT_VTIDX1.i(vtidx1::LIQ_ON), m), ip(IB, VT_VTIDX1.i(vtidx1::VAP_ON), m), &idum, &idum,
         ip(IW, KDXR_RDWORK.i(rdwork::HEAT_BAL), m), ip(IW, KDXR_RDWORK.i(rdwork::LFDSPL), nin), single.data(),
         ip(IW, UU_KDXC15.i(1), nin), ip(IW, UU_KDXC15.i(2), nin), rp(RW, UU_KDXC15.i(3), nin),
         rp(RW, KDXR_RDWORK.i(rdwork::FEEDF), nin), rp(RW, KDXR_RDWORK.i(rdwork::ZFEED), nt * nin),
         rp(RW, UU_KDXC15.i(7), nt * nin), rp(RW, UU_KDXC15.i(8), nt * nin),
         rp(RW, KDXR_RDWRK2.i(rdwrk2::FEED_TFLASH), nin), rp(RW, KDXR_RDWRK2.i(rdwrk2::FEED_PFLASH), nin),
         rp(RW, KDXR_RDWORK.i(rdwork::FEED_H), nin), rp(RW, UU_KDXC15.i(5), nin), rp(RW, UU_KDXC15.i(6), nin),
         rp(RW, KDXR_RDWORK.i(rdwork::FEED_P), nin), rp(RW, KDXR_RDWRK2.i(rdwrk2::FEED_DROP), nin), phil.data(),
         phiv.data(), nullptr, nullptr, nullptr, nullptr, rp(RW, KDXR_RDWORK.i(rdwork::PROD_Z), nt * nout),
         rp(RW, KDXR_RDWORK.i(rdwork::PROD_COMP), nt * nout), rp(RW, KDXR_RDWORK.i(rdwork::PROD_FLOW), nout), &idum,
         &idum, rp(RW, KDXR_RDWORK.i(rdwork::PROD_H), nout), rp(RW, KDXR_RDWORK.i(rdwork::PROD_P), nout),
         rp(RW, KDXR_RDWRK2.i(rdwrk2::PROD_T), nout), rp(RW, KDXR_RDWRK2.i(rdwrk2::PROD_VOL), nout),
         ip(IW, KDXR_RDWORK.i(rdwork::OUT1_START), m + 1), ip(IW, KDXR_RDWORK.i(rdwork::OUT1_TO), nl),
         rp(RW, KDXR_RDWORK.i(rdwork::OUT1_FRAC), nl), ip(IW, KDXR_RDWORK.i(rdwork::OUTV_START), m + 1),
         ip(IW, KDXR_RDWORK.i(rdwork::OUTV_TO), nv), rp(RW, KDXR_RDWORK.i(rdwork::OUTV_FRAC), nv), A.cp(vtidx1::X, 1),
         A.cp(vtidx1::Y, 1), &A.s(vtidx1::LFLOW, 1), &A.s(vtidx1::VFLOW, 1), cl.data(), cv.data(), hl_.data() + 1,
         dhl.data(), hv_.data() + 1, dhv.data(), dvol.data(), &A.in(rdindx::P, 1), &A.s(vtidx1::TL, 1), tv.data(),
         ip(IB, VT_VTIDX1.i(vtidx1::LIQ_SPECIAL), m), ip(IB, VT_VTIDX1.i(vtidx1::VAP_SPECIAL), m), bix,
         &A.in(rdindx::Q, 1), rp(RW, KDXR_RDWORK.i(rdwork::QIN), std::max<Int>(sh.nqin, 1)),
         rp(RW, KDXR_RDWORK.i(rdwork::QOUT), std::max<Int>(sh.nqout, 1)),
         ip(IW, KDXR_RDWORK.i(rdwork::QIN_STAGE), std::max<Int>(sh.nqin, 1)),
         ip(IW, KDXR_RDWORK.i(rdwork::QOUT_STAGE), std::max<Int>(sh.nqout, 1)), &idum, ncl, pl_.id.data(),
         pl_.pos.data(), ncv, pv_.id.data(), pv_.pos.data(), w1.data(), w2.data(), ldp, mode, rel, IW, IB);
  osrows_.resize(size_t(std::clamp<Int>(r, 0, Int(osrows_.size()))));
  if (jac_) osjac_.resize(size_t(std::clamp<Int>(inz, 0, Int(osjac_.size()))));
}

// The reversible flow between the two halves of a divided sump: the sump stage's liquid fractions
// to the other sump agree (a stage where two liquids take part), and the draws to the other sump
// carry the net flow forward and backward. The pieces are where the layout placed them; the net
// flow is the one the unpacking left.
void Residuals::sump_rows(const Item& it) {
  rvflow::Words w = L.positions().sump;
  w.f = KDXR_RVFLOW.r(rvflow::F);
  const Int m = sh.nseg(), nl = Int(ls.lsddest.size());
  if (nl < 1 || KDXR_RDWORK.i(rdwork::OUT1_FRAC) < 1 || !a_.rwork) return put(kNaN);
  const RVec phi(&A.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), 1), nl), flow(&A.s(vtidx1::LFLOW, 1), m);
  if (it.kind == K::RVF_LINK) {
    const bool hot = it.j == w.w[rvflow::HOT];
    return put(phi(w.w[hot ? rvflow::H1ENT : rvflow::C1ENT]) - phi(w.w[hot ? rvflow::H2ENT : rvflow::C2ENT]));
  }
  return put(rvflow::rvf_balance(w, int(it.a), flow, flow, phi, phi, w.f).r / sc_.F);
}

bool sh_elec(const Layout& lay) { return lay.shape().elec; }

// The failures a walk of the rows can end with, in the order they are reported: rows this build
// does not evaluate; profiles the offset records do not locate (their rows would mean nothing); a
// block that wrote another number of rows or values than the walk took; a film whose
// diffusivities the property system refused (whatever the message level lets through).
// A routine the walk called that stops the run through the block's status word (a user kinetics
// routine the engine lacks: its rates are unknown): the walk ends with that status, which the
// solve's own outcome would otherwise overwrite.
Int walk_status(Int before) {
  const Int now = UU_KDXRC1.i(uurc1::STATUS);
  return now < 0 && now != before ? now : 0;
}

Int Residuals::walk_failure(const char* routine, const char* counted, int level) {
  if (!unbuilt.empty()) return not_built(routine, unbuilt);
  if (!missing().empty()) {
    message(name8(routine), 2, 1, block_level(), {"      " + missing() + " ARRAYS ARE NOT SET UP."});
    return 1;
  }
  if (mismatch.empty() && (jac_ ? design_values_left() : design_left())) mismatch = "THE DESIGN-SPECIFICATION ROWS";
  if (!mismatch.empty()) return not_built(routine, mismatch + counted);
  if (!hydraulic_failure.empty()) {
    message(name8(routine), 2, 2, block_level(),
            {"      THE SIZING LIBRARY GIVES NO PRESSURE DROP OR FLOODING APPROACH",
             "      AT STAGE" + hydraulic_failure + "."});
    return 1;
  }
  if (!diffusivity_failure.empty()) {
    const std::string oli = sh_elec(L) ? " IN OLI." : ".";
    message(name8(routine), level, diffusivity_failure == "LIQUID" ? 1202 : 1201, block_level(),
            {"      THE CALCULATION OF " + diffusivity_failure + " DIFFUSIVITY FAILED" + oli});
    return 1;
  }
  return 0;
}

}  // namespace kdx::vt::rd3res

namespace kdx::vt {

Int exchanger_duty(const Areas& a, Int j, Real t, Real& q, Real& dqdt) {
  q = 0.0, dqdt = 0.0;
  const Int at = KDXR_RDCOOL.i(1);
  if (at < 1 || !a.iwork || !a.rwork || !a.realv || !a.intv) return colstate::kNoExchanger;
  // The requests get the block's input vectors without their lengths: views that reach this
  // exchanger's entries of the lists.
  const Int k = std::abs(a.iwork[at + j - 2]);
  Int ni = 0, nr = 0;
  for (int w : {21, 24}) ni = std::max(ni, KDXR_RDINDX.i(w) + k - 1);
  for (int w : {22, 23, 25, 26}) nr = std::max(nr, KDXR_RDINDX.i(w) + k - 1);
  // The Jacobian's set-up refreshes the capacity at every stage temperature, and its slope takes
  // a step of its own scale.
  const colstate::UtilityRule rule{true, 1e-6 * std::max(t, 100.0)};
  return colstate::stage_exchanger("VTRD3XTV", j, t, rule, IVec(a.intv, ni), RVec(a.realv, nr), a.iwork, a.rwork, q,
                                   dqdt);
}

Int exchanger_duties(const Layout& lay, const Areas& a) {
  const Int pt = VT_VTIDX1.i(vtidx1::TL), pq = KDXR_RDINDX.i(rdindx::Q);
  if (!a.realv || pt < 1 || pq < 1) return 0;
  for (Int j = 1; j <= lay.shape().nstg; ++j) {
    Real q = 0, dq = 0;
    const Int st = exchanger_duty(a, j, a.realv[pt + j - 2], q, dq);
    if (st == colstate::kNoExchanger) continue;
    if (st != 0) return st;
    a.realv[pq + j - 2] = q;
  }
  return 0;
}

}  // namespace kdx::vt

namespace kdx::vt {

Int VTF_RD3RES(const Layout& lay, const Areas& a, Int neqn, RVec x, RVec f, Int* rows) {
  const Int before = UU_KDXRC1.i(uurc1::STATUS);
  rd3res::Residuals res(lay, a, x, f);
  res.enthalpies();
  lay.equations(res);
  if (rows) *rows = res.rows();
  if (const Int st = res.walk_failure("VTRD3RES", " AS THE LAYOUT COUNTS THEM", 0); st != 0) return st;
  if (const Int st = rd3res::walk_status(before); st != 0) return st;
  if (res.rows() != neqn) {
    message(name8("VTRD3RES"), 2, 1, block_level(),
            {"      Vantrel dimensions mismatch", "         VTF_RD3DIM:   NEQN =" + fmt::I(neqn, 6),
             "         VTF_RD3RES:   NEQN =" + fmt::I(res.rows(), 6)});
    return 1;
  }
  return 0;
}

Real spec_closing_value(const Layout& lay, const Areas& a, const Item& it) {
  // Only the flows are read: the counters the rows' preparation clears keep their values.
  const Int neg_diff = VT_CORERR.i(corerr::NEG_DIFF), neg_tcon = VT_CORERR.i(corerr::NEG_TCON);
  const rd3res::Residuals res(lay, a, RVec(), RVec());
  VT_CORERR.i(corerr::NEG_DIFF) = neg_diff, VT_CORERR.i(corerr::NEG_TCON) = neg_tcon;
  return res.spec_closing(it);
}

}  // namespace kdx::vt
