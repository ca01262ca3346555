// VTF_RD3JAC: the analytic Jacobian of the rate-based Newton system, one more action over the
// layout walk. The stage preparation of the residuals runs with derivatives (fugacity coefficients,
// enthalpies, diffusivities); each row then forms its derivatives in the physical quantities the
// residual row reads, keyed by where the unpacking keeps each unknown, and the walk's entries take
// them in the pattern's order, times the slope of the unpacking (scales and composition
// transforms). The film rows take the values the film routine writes in the pattern's order.
//
// In:     the layout, the block's areas, NEQN and NNZ of the dimension request, the unknowns X
//         (the last unpacking must have brought the profiles to X).
// Out:    AJ(1..NNZ) in the order of VTF_RD3SPR; the per-position enthalpies and K-values the
//         residual pass also leaves; words 25-26 of VT_CORERR.
// Status: 0; 1 with "VANTREL dimensions mismatch" and the two count lines when the rows or
//         entries written differ from NEQN/NNZ (nothing is written past NNZ); 1 with its message
//         when a row has a derivative its pattern lacks a column for (a Newton step on such a
//         matrix would be wrong); the not-built status, named, for a row kind whose derivatives
//         this build lacks; the residual's diffusivity and array failures.
// Kept:   the call counter of the history trace.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/rd3eval.h"
#include "src/ratebased/residuals/vtrd3res.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"

namespace kdx::vt::rd3res {

namespace {
// The unknowns in walk order.
struct VarList : Sink {
  std::vector<Item> items;
  void var(const Item& e) override { items.push_back(e); }
};
}  // namespace

void Residuals::jacobian(const Values& st, const Scales& sc, RVec aj, const kdx::layout_walk::Tracer* tracer) {
  jac_ = true, aj_ = aj, nz_ = 0, tracer_ = tracer;
  VarList v;
  L.variables(v);
  const auto* cv = dynamic_cast<const ColumnValues*>(&st);
  slope_.assign(v.items.size() + 1, 0.0);
  for (size_t k = 1; k <= v.items.size(); ++k) {
    const Item& e = v.items[k - 1];
    const Int col = sh.offs_var + Int(k);
    coli_[e] = col;
    if (cv)
      if (const Real* p = cv->address(e)) colof_[p] = col;
    slope_[k] = Int(k) <= x_.size() ? unpack_slope(L, sc, st, e, x_(Int(k))) : 0.0;
  }
}

void Residuals::d(const Real& q, Real v) {
  const auto f = colof_.find(&q);
  if (f != colof_.end()) grad_.push_back({f->second, v * slope_[size_t(f->second - sh.offs_var)]});
}

void Residuals::di(const Item& e, Real v) {
  const auto f = coli_.find(e);
  if (f != coli_.end()) grad_.push_back({f->second, v * slope_[size_t(f->second - sh.offs_var)]});
}

void Residuals::entry(Int c) {
  Real v = 0;
  if (buffered_) {
    if (*bufpos_ < buffered_->size()) v = (*buffered_)[(*bufpos_)++];
    else if (mismatch.empty()) mismatch = "THE BLOCK ROWS OF POSITION" + fmt::I(j_, 5);
  } else {
    for (auto& g : grad_)
      if (g.first == c) v += g.second, g.first = 0;
  }
  ++nz_;
  if (nz_ <= aj_.size()) aj_(nz_) = v;
}

// A derivative left over after the row's columns has no place in the matrix.
void Residuals::close_row() {
  for (const auto& g : grad_)
    if (g.first != 0 && g.second != 0 && outside.empty())
      outside = Namer(L).eqn(row_) + " ON " + Namer(L).var(items_at(g.first));
  grad_.clear();
}

Item Residuals::items_at(Int col) const {
  for (const auto& [e, c] : coli_)
    if (c == col) return e;
  return Item{K::TEMP};
}

Real& Residuals::xs(Int i) const { return c_.pl ? A.c(vtidx1::XAVG, i, j_) : A.c(vtidx1::X, i, j_); }
Real& Residuals::ys(Int i) const { return c_.pv ? A.c(vtidx1::YAVG, i, j_) : A.c(vtidx1::Y, i, j_); }
Real& Residuals::ps() const { return c_.pa ? A.s(vtidx1::P_AVG, j_) : A.in(rdindx::P, j_); }
Real& Residuals::tls() const { return c_.pl ? A.s(vtidx1::TL_AVG, j_) : A.s(vtidx1::TL, j_); }
Real& Residuals::tvs() const {
  return c_.pv ? A.s(vtidx1::TV_AVG, j_) : L.seg(j_).f4 ? A.s(vtidx1::TV, j_) : A.s(vtidx1::TL, j_);
}

// w times the derivatives of position k's molar enthalpy of one phase.
void Residuals::d_enthalpy(bool liquid, Int k, Real w) {
  const std::vector<Real>& dh = liquid ? dhl_[size_t(k)] : dhv_[size_t(k)];
  for (Int i = 1; i <= nc_; ++i) d(liquid ? A.c(vtidx1::X, i, k) : A.c(vtidx1::Y, i, k), w * dh[size_t(i - 1)]);
  d(liquid || !L.seg(k).f4 ? A.s(vtidx1::TL, k) : A.s(vtidx1::TV, k), w * dh[size_t(nc_)]);
  d(A.in(rdindx::P, k), w * dh[size_t(nc_ + 1)]);
}

// w times the derivatives of position k's flow of one phase in basis 1 mole, 2 mass, 3 volume.
void Residuals::d_flow(bool liquid, Int k, Real w, Int basis) {
  Real& tot = liquid ? A.s(vtidx1::LFLOW, k) : A.s(vtidx1::VFLOW, k);
  if (basis != 2 && basis != 3) return d(tot, w);
  Real sum = 0;
  for (Int i = 1; i <= nc_; ++i) {
    const Real m = basis == 2 ? CMPMW(A.comps()[i - 1]) : CMPVLS(A.comps()[i - 1]);
    Real& x = liquid ? A.c(vtidx1::X, i, k) : A.c(vtidx1::Y, i, k);
    sum += x * m;
    d(x, w * tot * m);
  }
  d(tot, w * sum);
}

// The inflow terms of position j's balances: component i (0 the total flow, -1 the enthalpy)
// of every stream entering by draw, times w.
void Residuals::d_inflows(bool liquid, Int i, Real w) {
  const Int j = j_;
  if (!L.seg(j).skip) VTFFJC(liquid, i, w);
  const auto& sp = liquid ? ls.lsp : ls.vsp;
  const auto& ss = liquid ? ls.lss : ls.vss;
  const auto& sx = liquid ? ls.lsx : ls.vsx;
  for (Int n = sp.at(size_t(j - 1)); n < sp.at(size_t(j)); ++n) {
    const Int k = ss.at(size_t(n - 1));
    if (!(liquid ? L.seg(k).f0 : L.seg(k).f2)) continue;
    Real& s = A.rw(KDXR_RDWORK.i(liquid ? rdwork::OUT1_FRAC : rdwork::OUTV_FRAC), sx.at(size_t(n - 1)));
    Real& f = liquid ? A.s(vtidx1::LFLOW, k) : A.s(vtidx1::VFLOW, k);
    const Real q = i > 0 ? (liquid ? X(i, k) : Y(i, k)) : i == 0 ? 1.0
                                                                             : (liquid ? hl_ : hv_)[size_t(k)];
    d(s, w * f * q), d(f, w * s * q);
    if (i > 0) d(liquid ? A.c(vtidx1::X, i, k) : A.c(vtidx1::Y, i, k), w * s * f);
    if (i == -1) d_enthalpy(liquid, k, w * s * f);
  }
}

// The feed terms of position j's balance row of component i (0 the total flow, -1 the enthalpy)
// on one side, times w: in the feed factors that are unknowns and in the unknowns of the feeds the
// system flashes (an equilibrium stage's single balance takes both sides). The parts of a feed
// the model splits do not move with the stage pressure (its split is the set-up's, or a flash at
// the feed's own pressure), so no pressure derivative is carried; the stream unknowns' columns are
// the dispatcher's differences.
void Residuals::VTFFJC(bool liquid, Int i, Real w) {
  if (sh.ffvar) d_feed_factors(liquid, i, w);
  if (sh.inlets && sh.ffo) d_flashed_feeds(liquid, i, w);
}

// The same terms in the feed factors that are unknowns: a factor scales the part of its feed
// that enters position j on this side (clipped vapour fraction, the split's part values).
void Residuals::d_feed_factors(bool liquid, Int i, Real w) {
  const Int j = j_, nt = std::max<Int>(sh.nctot, nc_), off = VTF_VTFWRK.i(8);
  const auto& stage = liquid ? ls.inl : ls.inv;
  if (off < 1) return;
  for (Int f = 1; f <= sh.nin; ++f) {
    if (f > Int(ls.inff.size()) || ls.inff[size_t(f - 1)] >= 0) continue;
    if (f > Int(stage.size()) || stage[size_t(f - 1)] != j) continue;
    const Real c = std::clamp(A.rw(UU_KDXC15.i(3), f), 0.0, 1.0), part = feed_flow(f) * (liquid ? 1 - c : c);
    const Real q = i > 0    ? A.rw(UU_KDXC15.i(liquid ? 7 : 8), (f - 1) * nt + i)
                   : i == 0 ? 1.0
                            : A.rw(UU_KDXC15.i(liquid ? 5 : 6), f);
    d(A.rw(off, f), w * part * q);
  }
}

// The same terms in the unknowns of the feeds the system flashes: a part's flow is the feed's
// times the clipped vapour fraction's share, so the fraction moves it only inside [0, 1].
void Residuals::d_flashed_feeds(bool liquid, Int i, Real w) {
  const Int j = j_, nt = std::max<Int>(sh.nctot, nc_), off = VTF_VTFWRK.i(8);
  const auto& stage = liquid ? ls.inl : ls.inv;
  for (Int f = 1; f <= sh.nin; ++f) {
    if (f > Int(ls.infl.size()) || ls.infl[size_t(f - 1)] == 0) continue;
    if (f > Int(stage.size()) || stage[size_t(f - 1)] != j) continue;
    Real& vf = A.rw(UU_KDXC15.i(3), f);
    const Real c = std::clamp(vf, 0.0, 1.0), share = liquid ? 1 - c : c, g = vf > 0.0 && vf < 1.0 ? 1.0 : 0.0;
    const Real flow = feed_flow(f) * (off >= 1 ? A.rw(off, f) : 1.0);
    const int wq = i > 0 ? (liquid ? 7 : 8) : (liquid ? 5 : 6);
    Real* q = i > 0 ? &A.rw(UU_KDXC15.i(wq), (f - 1) * nt + i) : i == -1 ? &A.rw(UU_KDXC15.i(wq), f) : nullptr;
    const Real qv = q ? *q : 1.0;
    if (q) d(*q, w * flow * share);
    d(vf, w * flow * g * (liquid ? -qv : qv));
  }
}

// The Jacobian traces the column's specification rows as one group, the decanter and utility
// rows with the column's, the design and vary rows as another; its closing label is its own.
void Residuals::trace(const char* label, int level) {
  if (!tracer_) return;
  const std::string l = label ? label : "";
  if (l != "After column spec") flush_colspec_trace();
  if (l == "After column spec") {
    colspec_trace_ = true;
    return;
  }
  if (l == "After pumparound spec" || l == "After design spec") return;
  if (l == "After vary spec") {
    if (KDXR_KDXC32.i(kdxc32::NVARY) + KDXR_KDXC32.i(kdxc32::NSPEC) > 0)
      tracer_->show(j_, "After design+vary spec", level, r_, nz_);
    return;
  }
  tracer_->show(j_, l == "At end of VTF_RD3DIM" ? "At end of VTF_RD3JAC" : label, level, r_, nz_);
}

void Residuals::flush_colspec_trace() {
  if (!colspec_trace_) return;
  colspec_trace_ = false;
  if (tracer_) tracer_->show(j_, "After column spec", 1, r_, nz_);
}

void Residuals::jac_row(const Item& it) {
  if (it.kind != K::DECAN_TEMP && it.kind != K::UTILEQ) flush_colspec_trace();
  close_row();
  row_ = it, buffered_ = nullptr, bufpos_ = nullptr;
  ++r_;
  if (const char* u = unbuilt_kind(it.kind)) {
    if (unbuilt.empty()) unbuilt = u;
    return;
  }
  bool liquid = false;
  if (film_row(it.kind, liquid)) {
    const int side = liquid ? 0 : 1;
    if (!filmdone_[side]) film(liquid);
    buffered_ = &filmrows_[side], bufpos_ = &filmpos_[side];
    return;
  }
  // The inlet streams' and feed flashes' columns are differenced by the dispatcher once this walk
  // has written the rest.
  if (it.kind == K::MATOUT || it.kind == K::HSTRBAL || it.kind == K::TCONDEQ || it.kind == K::PRDROPEQ ||
      it.kind == K::FLASHEQ) {
    if (!osdone_) outlet_block();
    buffered_ = &osjac_, bufpos_ = &osjpos_;
    return;
  }
  switch (it.kind) {
    case K::CMBAL: case K::VFRACDEF: case K::ENERGBL: return jac_equilibrium(it);
    case K::PHSEQBL: case K::SUMX: case K::SUMY: return rb_ ? jac_transfer(it) : jac_equilibrium(it);
    case K::LIQ_CMBAL: case K::VAP_CMBAL: case K::SUM_XINTF: case K::SUM_YINTF: case K::LIQ_EBAL: case K::VAP_EBAL:
      return jac_transfer(it);
    case K::RDVSPEC: case K::LQSDRBL: case K::VPSDRBL: case K::LSDRSPC: case K::LSDRSUM: case K::VSDRSPC:
    case K::VSDRSUM:
      return jac_draw(it);
    case K::SPECEQ: case K::PCONDEQ: return jac_spec(it);
    case K::DECAN_TEMP: case K::UTILEQ: case K::PPOINTEQ: case K::PSECEQ: case K::PDECEQ: case K::PUTILEQ:
    case K::PLINKEQ:
      return jac_column(it);
    case K::E_AREAIF: case K::E_PREKL: case K::E_PREHL: case K::E_PREKV: case K::E_PREHV:
      return jac_correlation(it);
    case K::LHOLDUP: case K::VHOLDUP: return jac_holdup(it);
    case K::E_KNEXT: return jac_kinetic(it);
    case K::RXNEQ:
      if (!eqdone_) equilibrium_reactions();
      buffered_ = &eqjac_, bufpos_ = &eqjpos_;
      return;
    case K::LF_SUMX: case K::VF_SUMX: return jac_film_sum(it);
    case K::LF_HOLDUP: case K::VF_HOLDUP: return jac_film_holdup(it);
    case K::RVF_LINK: case K::RVF_BAL: return jac_sump(it);
    case K::DPSTG: case K::FAP: case K::BASE_FLOOD: return jac_hydraulic(it);
    case K::DSEQ: case K::VARYEQ:
      if (!dsdone_) design_block();
      buffered_ = &dsjac_, bufpos_ = &dsjpos_;
      return;
    case K::LMIX_CFLOWBL: case K::LMIX_TFLOWBL: case K::LMIX_TEMPBL: case K::LAVG_MFRACBL: case K::LAVG_TFLOWBL:
    case K::LAVG_TEMPBL: case K::VMIX_CFLOWBL: case K::VMIX_TFLOWBL: case K::VMIX_TEMPBL: case K::VAVG_MFRACBL:
    case K::VAVG_TFLOWBL: case K::VAVG_TEMPBL: case K::E_PRES_AVG:
      return jac_flow(it);
    default:
      if (unbuilt.empty()) unbuilt = "RATE-BASED JACOBIAN ROWS OF THIS KIND";
      return;
  }
}

// The hydraulic rows: the unknown against the library's value, whose derivative blocks run over
// the state in force (x, y, L, TL, V, TV, P), the group's diameter and the section's height per
// stage. The pressure-drop row is scaled by the pressure scale, the flooding rows are not.
void Residuals::jac_hydraulic(const Item& it) {
  const Int j = it.j, n = nc_;
  const Seg& s = L.seg(j);
  if (it.kind == K::BASE_FLOOD) {
    d(A.s(vtidx1::HYD_FLOOD, j), 1.0);
    if (s.sec2 >= 1 || s.sec1 >= 1) di({K::BFLOOD, 0, ls.sec.at(size_t((s.sec2 >= 1 ? s.sec2 : s.sec1) - 1)).group}, -1.0);
    return;
  }
  if (!hyddone_) hydraulics(j);
  const bool drop = it.kind == K::DPSTG;
  const Real w = drop ? -1.0 / sc_.P : -1.0;
  const Real* g = hder_.data() + (drop ? 0 : 2 * n + 10);
  d(A.s(drop ? vtidx1::HYD_DROP : vtidx1::HYD_FLOOD, j), drop ? 1.0 / sc_.P : 1.0);
  for (Int i = 1; i <= n; ++i) d(xs(i), w * g[i - 1]), d(ys(i), w * g[n + i - 1]);
  d(c_.pl ? A.s(vtidx1::LFLOW_AVG, j) : A.s(vtidx1::LFLOW, j), w * g[2 * n]);
  d(tls(), w * g[2 * n + 1]);
  d(c_.pv ? A.s(vtidx1::VFLOW_AVG, j) : A.s(vtidx1::VFLOW, j), w * g[2 * n + 2]);
  d(tvs(), w * g[2 * n + 3]);
  d(ps(), w * g[2 * n + 4]);
  const Int sec = sl_.htype >= 2 ? s.sec1 : s.sec2;
  if (sec >= 1) {
    di({K::DIAM_SEC, 0, ls.sec.at(size_t(sec - 1)).group}, w * g[2 * n + 5]);
    if (sl_.htype >= 2) di({K::HETP_SEC, 0, sec}, w * g[2 * n + 6]);
  }
}

// Derivatives of the rows of an equilibrium position.
void Residuals::jac_equilibrium(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  const Real F = sc_.F;
  Real beta = rmiss_;
  const int forced = forced_phase(j, beta);
  const auto DL = [&](Int i, Int k) { return dphil_[size_t((i - 1) + (k - 1) * nc_)]; };
  const auto DV = [&](Int i, Int k) { return dphiv_[size_t((i - 1) + (k - 1) * nc_)]; };
  switch (it.kind) {
    case K::CMBAL: {
      const Int i = it.a;
      d_inflows(true, i, 1 / F), d_inflows(false, i, 1 / F), d_generation(i, true, true, 1 / F);
      if (s.f0 && !(j == sh.r3x6[3] && KDXR_KDXRC8.on(kdxrc8::ZEROB)))
        d(A.c(vtidx1::X, i, j), -Lf(j) / F), d(A.s(vtidx1::LFLOW, j), -X(i, j) / F);
      if (s.f2 && !(j == 1 && sh.cc == 0)) d(A.c(vtidx1::Y, i, j), -Vf(j) / F), d(A.s(vtidx1::VFLOW, j), -Y(i, j) / F);
      return;
    }
    case K::PHSEQBL: {
      const Int i = it.a;
      const Real xi = xs(i), yi = ys(i);
      d(xs(i), phil_[size_t(i - 1)]), d(ys(i), -phiv_[size_t(i - 1)]);
      for (Int k = 1; k <= nc_; ++k) d(xs(k), xi * DL(i, k)), d(ys(k), -yi * DV(i, k));
      d(tls(), xi * DL(i, nc_ + 1)), d(tvs(), -yi * DV(i, nc_ + 1));
      d(ps(), xi * DL(i, nc_ + 2) - yi * DV(i, nc_ + 2));
      return;
    }
    case K::VFRACDEF: {
      const Real tot = Lf(j) + Vf(j), bu = forced == 1 ? 0.0 : forced == 2 ? 1.0 : beta;
      if (tot != 0) d(A.s(vtidx1::LFLOW, j), bu / F), d(A.s(vtidx1::VFLOW, j), bu / F);
      d(A.s(vtidx1::VFLOW, j), -1 / F);
      if (forced == 0) di({K::XVFRAC, j}, (tot == 0 ? 1e-10 : tot) / F);
      return;
    }
    case K::SUMX: case K::SUMY: {
      const bool liq = it.kind == K::SUMX;
      for (Int i = 1; i <= nc_; ++i) d(liq ? xs(i) : ys(i), 1.0);
      if (liq && forced == 2) di({K::XVFRAC, j}, 1.0);
      if (!liq && forced == 1) di({K::XVFRAC, j}, -1.0);
      return;
    }
    default: {  // ENERGBL
      const Real se = se_;
      d(A.in(rdindx::Q, j), 1 / se);
      d_exchanger(j);
      d_inflows(true, -1, 1 / se), d_inflows(false, -1, 1 / se);
      if (s.f0) d(A.s(vtidx1::LFLOW, j), -hl_[size_t(j)] / se), d_enthalpy(true, j, -Lf(j) / se);
      if (s.f2) d(A.s(vtidx1::VFLOW, j), -hv_[size_t(j)] / se), d_enthalpy(false, j, -Vf(j) / se);
      return;
    }
  }
}

// An exchanger's duty follows the stage temperature. A capacity the property system cannot give
// has stopped the run through the block's status, which the walk ends with.
void Residuals::d_exchanger(Int j) {
  Real q = 0, dq = 0;
  if (exchanger_duty(a_, j, A.s(vtidx1::TL, j), q, dq) == 0) d(A.s(vtidx1::TL, j), dq / se_);
}

// Derivatives of the balance, interface and energy rows of a rate-based position.
void Residuals::jac_transfer(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  const Real F = sc_.F;
  switch (it.kind) {
    case K::LIQ_CMBAL: {
      const Int i = it.a;
      d(s.lfc < 2 ? A.c(vtidx1::FLUX, i, j) : A.c(vtidx1::FLUXLB, i, j), 1 / F);
      d(A.c(vtidx1::X, i, j), -Lf(j) / F), d(A.s(vtidx1::LFLOW, j), -X(i, j) / F);
      d_generation(i, true, false, 1 / F);
      return d_inflows(true, i, 1 / F);
    }
    case K::VAP_CMBAL: {
      const Int i = it.a;
      d(s.vfc < 2 ? A.c(vtidx1::FLUX, i, j) : A.c(vtidx1::FLUXVB, i, j), -1 / F);
      d(A.c(vtidx1::Y, i, j), -Vf(j) / F), d(A.s(vtidx1::VFLOW, j), -Y(i, j) / F);
      d_generation(i, false, true, 1 / F);
      return d_inflows(false, i, 1 / F);
    }
    case K::PHSEQBL: {
      const Int i = it.a;
      const auto DL = [&](Int k, Int c) { return dphil_[size_t((k - 1) + (c - 1) * nc_)]; };
      const auto DV = [&](Int k, Int c) { return dphiv_[size_t((k - 1) + (c - 1) * nc_)]; };
      const Real xi = A.c(vtidx1::XINTF, i, j), yi = A.c(vtidx1::YINTF, i, j);
      d(A.c(vtidx1::XINTF, i, j), phil_[size_t(i - 1)]), d(A.c(vtidx1::YINTF, i, j), -phiv_[size_t(i - 1)]);
      for (Int k = 1; k <= nc_; ++k)
        d(A.c(vtidx1::XINTF, k, j), xi * DL(i, k)), d(A.c(vtidx1::YINTF, k, j), -yi * DV(i, k));
      d(A.s(vtidx1::TI, j), xi * DL(i, nc_ + 1) - yi * DV(i, nc_ + 1));
      d(ps(), xi * DL(i, nc_ + 2) - yi * DV(i, nc_ + 2));
      return;
    }
    case K::SUMX: case K::SUMY: case K::SUM_XINTF: case K::SUM_YINTF:
      for (Int i = 1; i <= nc_; ++i)
        d(it.kind == K::SUMX ? xs(i) : it.kind == K::SUMY ? ys(i) : A.c(it.kind == K::SUM_XINTF ? 18 : 19, i, j), 1.0);
      return;
    case K::LIQ_EBAL:
      d(A.in(rdindx::Q, j), 1 / se_), d(A.s(vtidx1::QI, j), 1 / se_);
      d_exchanger(j);
      d(A.s(vtidx1::LFLOW, j), -hl_[size_t(j)] / se_), d_enthalpy(true, j, -Lf(j) / se_);
      return d_inflows(true, -1, 1 / se_);
    default:  // VAP_EBAL
      d(A.s(vtidx1::QI, j), -1 / se_);
      d(A.s(vtidx1::VFLOW, j), -hv_[size_t(j)] / se_), d_enthalpy(false, j, -Vf(j) / se_);
      return d_inflows(false, -1, 1 / se_);
  }
}

// Derivatives of the correlation rows: unknown - factor times the correlation, over the row's
// scale. Without a transfer section the quantities are held at zero by their own unknowns alone.
void Residuals::jac_correlation(const Item& it) {
  const Int j = it.j;
  const bool section = sl_.rtype >= 1;
  struct Row {
    int w, k, scale;
    Real value, factor;
    Int fcol;
  };
  Row r{};
  switch (it.kind) {
    case K::E_AREAIF: r = {4, 0, 9, area_, sl_.areaf, c_.areaf}; break;
    case K::E_PREKL: r = {8, 1, 1, kl_, sl_.klfac, c_.klfac}; break;
    case K::E_PREHL: r = {12, 3, 2, hcl_, sl_.htfac, c_.htfac}; break;
    case K::E_PREKV: r = {10, 2, 3, kv_, sl_.kvfac, c_.kvfac}; break;
    default: r = {15, 4, 4, hcv_, sl_.htfac, c_.htfac}; break;
  }
  const Real s = sc_.S[r.scale];
  d(A.s(r.w, j), 1 / s);
  if (!section) return;
  d_correlation(r.k, -r.factor / s);
  // The area factor of a section with a second (last-stage) factor is interpolated between the
  // two by the stage's place in the section: its derivative splits between them by that place.
  const bool split = it.kind == K::E_AREAIF && c_.areaf2 != 0;
  if (r.fcol != 0) dc(r.fcol, -r.value * (split ? 1.0 - sl_.frac : 1.0) / s);
  if (split) dc(c_.areaf2, -r.value * sl_.frac / s);
}

// The hold-up rows: the unknown, the given hold-up's flow when a residence time gives it, and on
// a rate-based position the correlated hold-up along the stage's directions with its factor.
void Residuals::jac_holdup(const Item& it) {
  const Int j = it.j;
  const bool liquid = it.kind == K::LHOLDUP;
  const Real s = sc_.S[liquid ? 5 : 6], a = rb_ ? ba_ : 1.0;
  Real tau = 0;
  given_holdup(liquid, tau);
  d(A.s(liquid ? vtidx1::HOLD_L : vtidx1::HOLD_V, j), 1 / s);
  if (tau != 0)
    d(liquid ? (c_.pl ? A.s(vtidx1::LFLOW_AVG, j) : A.s(vtidx1::LFLOW, j))
             : (c_.pv ? A.s(vtidx1::VFLOW_AVG, j) : A.s(vtidx1::VFLOW, j)),
      -a * tau / s);
  // The given hold-up or residence time, an unknown the flowsheet holds: the one the row reads.
  const std::vector<Int>& held = liquid ? ls.holdl : ls.holdv;
  if (const Int h = j >= 1 && j <= Int(held.size()) ? held[size_t(j - 1)] : 0; h > 0) {
    const HoldupUnknown& u = ls.hold.at(size_t(h - 1));
    const bool by_time = tau != 0;
    if (u.holdup != by_time) di({K::HOLDUP, 0, h}, -a * (by_time ? (liquid ? lc_ : vc_) : 1.0) / s);
  }
  if (!rb_ || sl_.rtype < 1) return;
  const Real f = liquid ? sl_.lhldf : sl_.vhldf;
  d_correlation(liquid ? 5 : 6, -bb_ * f / s);
  const Int fcol = liquid ? c_.lhldf : c_.vhldf;
  if (fcol != 0) dc(fcol, -bb_ * (liquid ? hold_l_ : hold_v_) / s);
}

// Extent minus rate: the rate moves with its phase's state in force and hold-up.
void Residuals::jac_kinetic(const Item& it) {
  const Int j = it.j, k = it.a - c_.kn0 + 1;
  const bool vap = k <= c_.kv;
  d(extent(k), 1.0);
  for (Int i = 1; i <= nc_; ++i) d(vap ? ys(i) : xs(i), -kin_.d(k, i));
  d(vap ? tvs() : tls(), -kin_.d(k, nc_ + 1));
  d(ps(), -kin_.d(k, nc_ + 2));
  d(A.s(vap ? vtidx1::HOLD_V : vtidx1::HOLD_L, j), -kin_.d(k, nc_ + 3));
}

// w times the derivatives of the generation of component i by the position's active kinetic
// reactions of the phases asked for.
void Residuals::d_generation(Int i, bool liquid, bool vapour, Real w) {
  for (Int e = 1; e <= c_.neq; ++e) {
    const Int t = ls.rxtype.at(size_t(c_.eq0 + e - 2));
    if (eq_active(e) && (t >= 10 && t <= 19 ? vapour : liquid)) d(eq_extent(e), w * eq_nu(i, e));
  }
  for (Int k = 1; k <= c_.kv + c_.kl; ++k)
    if (kinetic_active(k) && (k <= c_.kv ? vapour : liquid)) d(extent(k), w * nu(i, k));
}

// w times the derivatives of correlation result k along the stage's directions (VTFXP2).
void Residuals::d_correlation(int k, Real w) {
  const std::vector<Real>& g = dcorr_[k];
  const Int ncl = pl_.n(), ncv = pv_.n(), j = j_;
  Int at = 0;
  const auto next = [&]() { return g[size_t(at++)] * w; };
  for (Int m = 0; m < ncl; ++m) d(xs(pl_.pos[size_t(m)]), next());
  d(c_.pl ? A.s(vtidx1::LFLOW_AVG, j) : A.s(vtidx1::LFLOW, j), next());
  for (Int m = 0; m < ncv; ++m) d(ys(pv_.pos[size_t(m)]), next());
  d(c_.pv ? A.s(vtidx1::VFLOW_AVG, j) : A.s(vtidx1::VFLOW, j), next());
  d(tls(), next()), d(tvs(), next()), d(ps(), next());
  for (Int code : corr_codes_) {
    const Real v = next();
    const Int col = code == 1 ? c_.diam : c_.hetp2;
    if (col != 0) dc(col, v);
  }
}

void Residuals::dc(Int col, Real v) {
  if (col > sh.offs_var && size_t(col - sh.offs_var) < slope_.size())
    grad_.push_back({col, v * slope_[size_t(col - sh.offs_var)]});
}

// Derivatives of the mixed-inlet and averaged-state rows of the flow model. A phase without its
// own mixing block takes its single inflow as its mixed inlet (the residual copies that stream's
// state into the mixed-inlet profile), so those derivatives go to the inflow's unknowns.
void Residuals::jac_flow(const Item& it) {
  const Int j = it.j, n = sh.nstg;
  const bool liq = it.kind == K::LMIX_CFLOWBL || it.kind == K::LMIX_TFLOWBL || it.kind == K::LMIX_TEMPBL ||
                   it.kind == K::LAVG_MFRACBL || it.kind == K::LAVG_TFLOWBL || it.kind == K::LAVG_TEMPBL;
  const Real e = weight_out(), co = bb_ * e + ba_, ci = bb_ * (1 - e), F = sc_.F, RT = sc_.RT;
  Real* pv = &A.in(rdindx::P, j);
  if (j < n) pv = &A.in(rdindx::P, j + 1);
  else if (j == n && VT_PSPIDX.i(2) > 0) pv = &VT_PSPIDX.r(pspidx::PBOT);
  const int wm = liq ? 24 : 25, wf = liq ? 51 : 52, wt = liq ? 29 : 30;
  const int wa = liq ? 22 : 23, waf = liq ? 53 : 54, wat = liq ? 55 : 56;
  const auto tref = [&](Int k) -> Real& { return liq || !L.seg(k).f4 ? A.s(vtidx1::TL, k) : A.s(vtidx1::TV, k); };
  const auto fref = [&](Int k) -> Real& { return liq ? A.s(vtidx1::LFLOW, k) : A.s(vtidx1::VFLOW, k); };
  const auto xref = [&](Int i, Int k) -> Real& { return liq ? A.c(vtidx1::X, i, k) : A.c(vtidx1::Y, i, k); };
  const bool mixing = liq ? c_.ml : c_.mv;
  const auto& sp = liq ? ls.lsp : ls.vsp;
  const Int m0 = sp.at(size_t(j - 1)) < sp.at(size_t(j)) ? sp.at(size_t(j - 1)) : 0;
  const Int k = m0 > 0 ? (liq ? ls.lss : ls.vss).at(size_t(m0 - 1)) : 0;
  const bool has = k > 0 && (liq ? L.seg(k).f0 : L.seg(k).f2);
  Real* split = has ? &A.rw(KDXR_RDWORK.i(liq ? rdwork::OUT1_FRAC : rdwork::OUTV_FRAC),
                            (liq ? ls.lsx : ls.vsx).at(size_t(m0 - 1)))
                    : nullptr;
  const auto dm_x = [&](Int i, Real w) {
    if (mixing) d(A.c(wm, i, j), w);
    else d(has ? xref(i, k) : xref(i, j), w);
  };
  const auto dm_f = [&](Real w) {
    if (mixing) return d(A.s(wf, j), w);
    if (!has) return d(fref(j), w);
    d(*split, w * fref(k)), d(fref(k), w * *split);
  };
  const auto dm_t = [&](Real w) {
    if (mixing) d(A.s(wt, j), w);
    else d(has ? tref(k) : tref(j), w);
  };
  switch (it.kind) {
    case K::LMIX_CFLOWBL: case K::VMIX_CFLOWBL: {
      const Int i = it.a;
      d_inflows(liq, i, 1 / F);
      d(A.c(wm, i, j), -A.s(wf, j) / F), d(A.s(wf, j), -A.c(wm, i, j) / F);
      return;
    }
    case K::LMIX_TFLOWBL: case K::VMIX_TFLOWBL: d_inflows(liq, 0, 1 / F), d(A.s(wf, j), -1 / F); return;
    case K::LMIX_TEMPBL: case K::VMIX_TEMPBL: {
      Int kopt = 3, iph = liq ? 2 : 1, ldp = -1, khopt = 1, ncf = nc_, stage = std::min(j, n);
      Int np = liq ? pl_.n() : pv_.n();
      Real t = A.s(wt, j), p = liq ? A.in(rdindx::P, j) : *pv, h = 0, hx = 0, rel = 1e-6;
      const PhaseList& ph = liq ? pl_ : pv_;
      std::vector<Real> dh(size_t(nc_ + 2), 0.0);
      VTENTH(kopt, iph, ldp, khopt, A.kopset(j), t, p, ncf, nullptr, A.cp(wm, j), h, hx, dh.data(), w_.dd2.data(), np,
             const_cast<Int*>(ph.id.data()), const_cast<Int*>(ph.pos.data()), stage, nullptr, nullptr, rel);
      const Real f = A.s(wf, j);
      d_inflows(liq, -1, 1 / se_);
      d(A.s(wf, j), -h / se_);
      for (Int i = 1; i <= nc_; ++i) d(A.c(wm, i, j), -f * dh[size_t(i - 1)] / se_);
      d(A.s(wt, j), -f * dh[size_t(nc_)] / se_);
      d(liq ? A.in(rdindx::P, j) : *pv, -f * dh[size_t(nc_ + 1)] / se_);
      return;
    }
    case K::LAVG_MFRACBL: case K::VAVG_MFRACBL: {
      const Int i = it.a;
      dm_x(i, ci), d(xref(i, j), co), d(A.c(wa, i, j), -1.0);
      return;
    }
    case K::LAVG_TFLOWBL: case K::VAVG_TFLOWBL: dm_f(ci / F), d(A.s(waf, j), -1 / F), d(fref(j), co / F); return;
    case K::LAVG_TEMPBL: case K::VAVG_TEMPBL: dm_t(ci * RT), d(A.s(wat, j), -RT), d(tref(j), co * RT); return;
    default:  // E_PRES_AVG
      d(*pv, ci / sc_.P), d(A.in(rdindx::P, j), co / sc_.P), d(A.s(vtidx1::P_AVG, j), -1 / sc_.P);
      return;
  }
}

// Derivatives of the reversible sump-flow rows: the linking row's two draw fractions, and each
// balance row's flow, draw fraction and net flow from the shared balance pieces.
void Residuals::jac_sump(const Item& it) {
  rvflow::Words w = L.positions().sump;
  w.f = KDXR_RVFLOW.r(rvflow::F);
  const Int m = sh.nseg(), nl = Int(ls.lsddest.size());
  if (nl < 1 || KDXR_RDWORK.i(rdwork::OUT1_FRAC) < 1 || !a_.rwork) return;
  const auto phi = [&](Int e) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), e); };
  if (it.kind == K::RVF_LINK) {
    const bool hot = it.j == w.w[rvflow::HOT];
    d(phi(w.w[hot ? rvflow::H1ENT : rvflow::C1ENT]), 1.0), d(phi(w.w[hot ? rvflow::H2ENT : rvflow::C2ENT]), -1.0);
    return;
  }
  const RVec ph(&phi(1), nl), flow(&A.s(vtidx1::LFLOW, 1), m);
  const rvflow::Balance b = rvflow::rvf_balance(w, int(it.a), flow, flow, ph, ph, w.f);
  const bool fwd = it.a == 1;
  const Int stage = w.w[fwd ? rvflow::COLD : rvflow::HOT];
  const Int e1 = w.w[fwd ? rvflow::C1ENT : rvflow::H1ENT], e2 = w.w[fwd ? rvflow::C2ENT : rvflow::H2ENT];
  // One liquid in a rate-based column: both liquids' pieces fall on the stage's liquid.
  for (int k = 1; k <= 2; ++k) {
    if (!b.has[k]) continue;
    d(A.s(vtidx1::LFLOW, stage), b.dflow[k] / sc_.F), d(phi(k == 1 ? e1 : e2), b.dfrac[k] / sc_.F);
  }
  d(KDXR_RVFLOW.r(rvflow::F), b.dF / sc_.F);
}

// Derivatives of the draw and split rows.
void Residuals::jac_draw(const Item& it) {
  const Int j = it.j;
  const Seg& s = L.seg(j);
  const Real F = sc_.F;
  const auto sl = [&](Int m) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), m); };
  const auto sv = [&](Int m) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::OUTV_FRAC), m); };
  const auto code = [](Int b) { return b == 0 ? 1 : b == 1 ? 2 : 3; };
  switch (it.kind) {
    case K::RDVSPEC: {
      const Int m = sh.r3x6[1], b = sh.rdv_basis;
      // The ratio is an unknown (a condenser temperature given instead) or the given value: one
      // storage either way, so the ratio's column reads the same word the row does.
      Real& f = b == 1 ? KDXR_RDRBAS.r(9) : b == 2 ? KDXR_RDRBAS.r(10) : KDXR_RDRMOL.r(1);
      const Int w = b == 1 ? 2 : b == 2 ? 3 : 1;
      const Real top = sv(1) * basis_flow(false, 1, w);
      d(sv(1), (1 - f) * basis_flow(false, 1, w) / F), d_flow(false, 1, (1 - f) * sv(1) / F, w);
      Real drawn = 0;
      if (m >= 1 && m <= sh.nseg() && L.seg(m).f0) {
        Real& q = sl(L.first_ld(m));
        drawn = q * basis_flow(true, m, w);
        d(q, -f * basis_flow(true, m, w) / F), d_flow(true, m, -f * q / F, w);
      }
      return d(f, -(top + drawn) / F);
    }
    case K::LQSDRBL: case K::VPSDRBL: {
      const bool liq = it.kind == K::LQSDRBL;
      const Int first = liq ? L.first_ld(j) : L.first_vd(j);
      Real& frac = liq ? sl(first) : sv(first);
      if ((liq ? s.dl : s.dv) <= 0) return d(frac, 1.0);
      const Int b = code(A.iw(KDXR_RDIBAS.i(liq ? 5 : 6), j));
      d(frac, basis_flow(liq, j, b) / F);
      d_flow(liq, j, frac / F, b);
      return d(A.rw(KDXR_RDIBAS.i(liq ? 7 : 8), j), -1 / F);
    }
    case K::LSDRSPC: return d(sl(L.first_ld(j) + it.a - 1), 1.0);
    case K::VSDRSPC: return d(sv(L.first_vd(j) + it.a - 1), 1.0);
    case K::LSDRSUM:
      for (Int m = 0; m < L.nld(j); ++m) d(sl(L.first_ld(j) + m), 1.0);
      return;
    default:  // VSDRSUM
      for (Int m = 0; m < L.nvd(j); ++m) d(sv(L.first_vd(j) + m), 1.0);
      return;
  }
}

// Derivatives of the column specifications and the condenser temperature.
void Residuals::jac_spec(const Item& it) {
  if (it.kind == K::PCONDEQ) {
    // A condenser temperature the distillate ratio could not reach (the ratio at 0 or 1) is
    // replaced by holding the ratio: the row's residual is 0 and its step leaves the ratio.
    if (!KDXR_RDT1SP.on(1)) return d(A.s(vtidx1::TL, 1), sc_.RT), d(KDXR_RDRMOL.r(10), -sc_.RT);
    return di({K::RATIO_DVAP, 1}, 1.0);
  }
  const int r = int(it.a);
  Int b = 1;
  Real& target = spec_target(it, b);
  const Real S = target;
  // The row is linear in the specified value, an unknown of its own when the flowsheet holds it.
  d(target, spec_balance(it, 1.0, b) - spec_balance(it, 0.0, b));
  const Int n1 = sh.r3x6[1], n3 = sh.r3x6[3];
  const Real w = 1 / sc_.F;
  const auto ok = [&](Int j) { return j >= 1 && j <= sh.nseg(); };
  const auto sl = [&](Int m) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), m); };
  const auto sv = [&](Int m) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::OUTV_FRAC), m); };
  // m times the draw at list place p of position j's liquid.
  const auto liquid = [&](Int j, Real m, Int p) {
    if (!ok(j) || !L.seg(j).f0) return;
    d(sl(p), w * m * basis_flow(true, j, b)), d_flow(true, j, w * m * sl(p), b);
  };
  const auto top = [&](Real m) {
    if (sh.cc == 0 || !L.seg(1).f2) return;
    d(sv(1), w * m * basis_flow(false, 1, b)), d_flow(false, 1, w * m * sv(1), b);
  };
  const Int mb = (sh.sump == 3 || sh.sump == 6) ? sh.nstg - 2 : sh.nstg - 1;
  const auto boilup = [&](Real m) {
    if (!ok(mb)) return;
    for (Int n = ls.vsp.at(size_t(mb - 1)); n < ls.vsp.at(size_t(mb)); ++n) {
      const Int k = ls.vss.at(size_t(n - 1));
      if (!L.seg(k).f2) continue;
      Real& f = sv(ls.vsx.at(size_t(n - 1)));
      d(f, w * m * basis_flow(false, k, b)), d_flow(false, k, w * m * f, b);
    }
  };
  switch (r) {
    case 1: if (sh.cc != 1) liquid(n1, 1, ok(n1) ? L.first_ld(n1) : 0); top(1); break;
    case 2: liquid(n3, 1, ok(n3) ? L.first_ld(n3) : 0); break;
    case 3:
      top(S);
      if (ok(n1) && L.seg(n1).f0 && L.nld(n1) >= 2 && ls.lsddest.at(size_t(L.first_ld(n1))) == sh.r3x6[2]) {
        const Int p = L.first_ld(n1);
        liquid(n1, S, p), liquid(n1, -1, p + 1);
      }
      break;
    case 4: if (ok(n1) && L.nld(n1) >= 2) liquid(n1, 1, L.first_ld(n1) + 1); break;
    case 5: boilup(-1), liquid(n3, S, ok(n3) ? L.first_ld(n3) : 0); break;
    case 6: boilup(1); break;
    case 7: if (sh.cc != 1) liquid(n1, 1, ok(n1) ? L.first_ld(n1) : 0); break;
    default: liquid(n3, 1, ok(n3) ? L.first_ld(n3) : 0); break;
  }
  if (r == 7 && sh.cc != 0) d(sv(1), w * basis_flow(false, 1, b)), d_flow(false, 1, w * sv(1), b);
}

// Derivatives of the decanter, pumparound and pressure rows.
void Residuals::jac_column(const Item& it) {
  const Real RT = sc_.RT, Pinv = 1 / sc_.P;
  const auto T = [&](Int j) -> Real& { return A.s(vtidx1::TL, j); };
  const auto P = [&](Int j) -> Real& { return A.in(rdindx::P, j); };
  const auto pend = [&](Int k) { return ls.pend.at(size_t(k - 1)); };
  const auto ps = [&](Int k) -> Real& { return A.rw(KDXR_RDWRK2.i(rdwrk2::PSEC_P), k); };
  const auto dq = [&](Int k) -> Real& { return A.rw(KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), k); };
  switch (it.kind) {
    case K::DECAN_TEMP: {
      const Int dn = it.a;
      Int stage = 0, k = 0;
      for (Int j = 1; j <= sh.nstg && k < dn; ++j)
        if (!(j <= Int(ls.nodec.size()) && ls.nodec[size_t(j - 1)])) ++k, stage = j;
      const Int code = dn <= Int(ls.deccode.size()) ? ls.deccode[size_t(dn - 1)] : 0;
      d(T(sh.nstg + dn), code == 2 ? -RT : RT);
      if (code == 2) d(T(stage), RT);
      return;
    }
    case K::UTILEQ: {
      const Int l = it.a, p = sh.ub() + l, nr = TPSR_RDR3X1.i(rdr3x1::PAREAL);
      const Seg& s = L.seg(p);
      // The table's entries are unknowns of their own where the flowsheet holds them.
      const auto R = [&](Int w) -> Real& { return A.rw(KDXR_RDWORK.i(rdwork::PA_VALUES), (l - 1) * nr + w); };
      const Real R3 = R(3);
      switch (it.b) {
        case 3: {
          const Int bb = ls.uttab.at(size_t((l - 1) * 6 + 1)) + 1, w = bb == 2 || bb == 3 ? bb : 1;
          if (s.f0) d_flow(true, p, 1 / sc_.F, w);
          if (s.f2) d_flow(false, p, 1 / sc_.F, w);
          return d(R(1), -1 / sc_.F);
        }
        case 4:
          d(A.s(vtidx1::VFLOW, p), (1 - R3) / sc_.F), d(A.s(vtidx1::LFLOW, p), -R3 / sc_.F);
          return d(R(3), -(A.s(vtidx1::VFLOW, p) + A.s(vtidx1::LFLOW, p)) / sc_.F);
        case 5: d(T(p), RT), d(R(4), -RT); return;
        default: d(T(p), RT), d(T(ls.utstage.at(size_t(l - 1))), -RT), d(R(5), -RT); return;
      }
    }
    case K::PPOINTEQ: d(P(it.a == 1 ? 1 : pend(it.a - 1)), Pinv), d(ps(it.a), -Pinv); return;
    case K::PSECEQ: {
      const Int k = it.a, f = k == 1 ? 1 : pend(k - 1), e = pend(k), st = it.b;
      d(P(st + 1), Pinv), d(P(f), -Pinv), d(dq(k), -Real(st + 1 - f) / Real(e - f) * Pinv);
      return;
    }
    case K::PDECEQ: d(P(sh.nstg + it.a), Pinv), d(P(it.b), -Pinv), d(dq(sh.npsec + it.a), -Pinv); return;
    case K::PUTILEQ: {
      const Int l = it.a;
      d(P(sh.ub() + l), Pinv), d(P(ls.utstage.at(size_t(l - 1))), -Pinv), d(dq(sh.npsec + sh.ndec + l), -Pinv);
      return;
    }
    default: {  // PLINKEQ
      const Int j = it.a;
      if (j < sh.nstg) {
        d(A.s(vtidx1::HYD_DROP, j), Pinv), d(dq(ls.psec.at(size_t(j - 1))), -Pinv);
      } else {
        d(VT_PSPIDX.r(pspidx::PBOT), Pinv), d(P(j), -Pinv), d(A.s(vtidx1::HYD_DROP, j), -Pinv);
      }
      return;
    }
  }
}

}  // namespace kdx::vt::rd3res

namespace kdx::vt {

Int VTF_RD3JAC(const Layout& lay, const Areas& a, Int neqn, Int nnz, RVec x, RVec aj) {
  static Int calls = 0;
  const kdx::layout_walk::Tracer tr("VTF_RD3JAC", calls);
  const Int before = UU_KDXRC1.i(uurc1::STATUS);
  ColumnValues st(lay, a);
  const Scales sc = Scales::read();
  rd3res::Residuals jac(lay, a, x, RVec());
  jac.jacobian(st, sc, aj, &tr);
  jac.enthalpies();
  lay.equations(jac);
  jac.close_row();
  if (const Int st = jac.walk_failure("VTRD3JAC", " AS THE PATTERN COUNTS THEM", 1); st != 0) return st;
  if (const Int st = rd3res::walk_status(before); st != 0) return st;
  if (jac.rows() != neqn || jac.entries() != nnz) {
    message(name8("VTRD3JAC"), 2, 1, block_level(),
            {"      VANTREL dimensions mismatch",
             "         VTF_RD3DIM:   NEQN =" + fmt::I(neqn, 6) + "  NNZ =" + fmt::I(nnz, 7),
             "         VTF_RD3JAC:   NEQN =" + fmt::I(jac.rows(), 6) + "  NNZ =" + fmt::I(jac.entries(), 7)});
    return 1;
  }
  // A derivative the pattern has no place for would make every Newton step of this matrix wrong.
  if (!jac.outside.empty()) {
    message(name8("VTRD3JAC"), 2, 2, block_level(),
            {"      THE JACOBIAN HAS A DERIVATIVE OUTSIDE THE PATTERN:", "      " + jac.outside});
    return 1;
  }
  return 0;
}

}  // namespace kdx::vt
