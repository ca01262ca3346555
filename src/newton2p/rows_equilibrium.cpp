// The equilibrium rows of the two-phase Newton system: the reactions' equilibria, the total
// flows and the phase equilibrium with its efficiencies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ppstub/records.h"
#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

// ln K of every reaction instance at the stage temperatures and, for the Jacobian, its
// temperature derivative from a second evaluation at raised temperatures.
void Rows::equilibrium_constants() {
  if (!lnk_.empty()) return;
  const Int ninst = std::max<Int>(UU_RDREA2.i(17), 1), nc = sh_.nc, ns = sh_.nstg;
  lnk_.assign(size_t(ninst), 0.0), dlnk_.assign(size_t(ninst), 0.0);
  std::vector<Real> work(size_t(4 * nc + 8), 0.0), t(size_t(ns), 0.0);
  std::vector<Int> iw(size_t(4 * nc + 8), 0);
  const Int nmax = std::max<Int>(UU_RDREA2.i(8), 1), zero = 0, level = UU_KDXRC1.i(uurc1::LEVEL);
  const Real* link = st->rxlink.size() ? st->rxlink.data() : nullptr;
  std::vector<Real> none;
  if (!link) {  // no link table: every reaction's law is absent
    none.assign(size_t(ppstub::kLinks * nmax), 0.0);
    for (Int r = 0; r < nmax; ++r) none[size_t(ppstub::kLinks * r)] = DMS_RGLOB.r(dmsw::RMISS);
    link = none.data();
  }
  auto eval = [&](Real dt, std::vector<Real>& out) {
    for (Int j = 1; j <= ns; ++j) t[size_t(j - 1)] = st->T(j) + dt;
    RDCHMK(ns, nc, nullptr, nullptr, nmax, zero, ls_.rxcnt.data(), ls_.rxfirst.data(), ls_.rxset.data(),
           ls_.rxtype.data(), ls_.saltrx.size() ? ls_.saltrx.data() : nullptr, zero, out.data(), link,
           ls_.stoich.data(), nullptr, t.data(), nullptr, ls_.complist.data(), work.data(), iw.data(), level,
           nullptr);
  };
  eval(0.0, lnk_);
  if (mode_ == Mode::Residual)
    for (Int k = 1; k <= st->rxlnk.size() && k <= ninst; ++k) st->rxlnk(k) = lnk_[size_t(k - 1)];
  if (mode_ != Mode::Jacobian) return;
  Real delta = 100.0 * DU_RDREA4.r(14);
  if (!(delta > 0.0)) delta = 1.0e-4;
  std::vector<Real> raised(lnk_.size(), 0.0);
  eval(delta, raised);
  for (size_t k = 0; k < lnk_.size(); ++k) dlnk_[k] = (raised[k] - lnk_[k]) / delta;
}

// Stage j's equilibrium rows through the chemistry-row routine, once a stage: residuals, and in
// the Jacobian walk their entries (each row's component entries, then its temperature entry).
void Rows::equilibrium_stage(Int j) {
  if (ej_ == j) return;
  ej_ = j;
  equilibrium_constants();
  const Int nc = sh_.nc, ne = rxcount(j, 1), ns = rxcount(j, 2), se = ls_.rxfirst(7 * (set_of(j) - 1) + 1);
  // The salts' rows follow the set's equilibrium rows: their own first row, not the set's.
  const Int ss = ns > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 2) : se;
  Int o = 0;
  for (Int k = 1; k < j; ++k) o += rxcount(k, 1) + rxcount(k, 2);
  const Int ninst = Int(lnk_.size()), nrow = std::max<Int>(UU_RDREA2.i(8), se + ne + ns - 1);
  std::vector<Int> form(size_t(ninst), 1);
  for (Int k = 1; k <= st->rxform.size() && k <= ninst; ++k) form[size_t(k - 1)] = st->rxform(k);
  // Exponents: the column's, else mass action (reactants forward, products reverse).
  std::vector<Real> ex(size_t(2 * nc * nrow), 0.0);
  if (st->rxexp.size() >= 2 * nc * nrow) {
    std::copy(st->rxexp.data(), st->rxexp.data() + 2 * nc * nrow, ex.begin());
  } else {
    for (Int r = se; r < se + ne; ++r)
      for (Int i = 1; i <= nc; ++i) {
        const Real nu = ls_.stoich((r - 1) * nc + i);
        ex[size_t((r - 1) * nc + i - 1)] = std::max(-nu, 0.0);
        ex[size_t(nc * nrow + (r - 1) * nc + i - 1)] = std::max(nu, 0.0);
      }
  }
  // The stage's unknowns in the order the rows read them: liquid flows, total liquid, vapour
  // flows after the liquid block of the driver's count (one further on stage 1 with free water).
  Int nliq = 0, nvap = 0;
  for (Int i = 1; i <= nc; ++i) nliq += code(i) <= 0, nvap += code(i) >= 0;
  const Int bv = KDXR_RDRFRM.i(rdrfrm::NB1) + ((j == 1 && (UU_KDXC12.i(uufw::FWON) & 1)) ? 1 : 0);
  std::vector<Real> u(size_t(std::max(bv, nliq + 1) + nvap + 2), 0.0);
  auto var = [&](Int col, Real f) {
    if (st->X.size() >= col && col >= 1) return st->X(col);
    return tr_ == 1 ? std::sqrt(std::max(f, 0.0)) : f;
  };
  Int a = 0, b = bv;
  for (Int i = 1; i <= nc; ++i)
    if (code(i) <= 0) ++a, u[size_t(a - 1)] = var(pl(i, j), st->l(i, j));
  if (sh_.kform >= 2) u[size_t(nliq)] = var(pLt(j), st->Lt(j));
  for (Int i = 1; i <= nc; ++i)
    if (code(i) >= 0) ++b, u[size_t(b - 1)] = var(pv(i, j), st->v(i, j));
  eqf_.assign(size_t(ne + ns), 0.0), eqj_.assign(size_t((ne + ns) * (nc + 4)), 0.0);
  std::vector<Real> lnf(size_t(ninst), 0.0), lnr(size_t(ninst), 0.0);
  Int row = 0, pos = 0;
  const Int zero = 0, bl = 0, mode = mode_ == Mode::Jacobian ? 3 : 1;
  const StageActivities ac = activities(j);
  const StageVolumes vo = volumes(j);
  const Real* salts = ns > 0 && st->s.rows() == sh_.nsolid ? &st->s(1, j) : nullptr;
  const Int* saltc = ns > 0 && ls_.saltrx.size() ? ls_.saltrx.data() : nullptr;
  RXTERM(j, ne, salts && saltc ? ns : zero, u.data(), bl, row, eqf_.data(), pos, eqj_.data(), st->T(j), st->P(j),
         st->Ls(j), st->Vs(j), &st->l(1, j), &st->v(1, j), salts, &st->x(1, j), &st->y(1, j), ls_.complist.data(),
         ls_.rxtype.data(), saltc, ls_.stoich.data(), lnk_.data(), dlnk_.data(), ac.phiL, ac.dphiL, ac.phiLT, ac.phiLP,
         ac.phiV.data(), ac.dphiV, ac.phiVT, ac.phiVP, ac.gam, ac.dgam, ac.gamT, ac.gamP, ac.gamL, &st->K(1, j), ac.dK,
         ac.KT, nullptr, vo.vv, vo.vvbar, vo.vvt, vo.vvp, vo.vl, vo.vlbar, vo.vlt, vo.vlp, ex.data(),
         ex.data() + nc * nrow, lnf.data(), lnr.data(), form.data(), ls_.compcode.data(), se, o, ss, o, mode);
}

Rows::StageActivities Rows::activities(Int j) {
  const Int nc = sh_.nc;
  ones_.assign(size_t(nc), 1.0), zeros_.assign(size_t(nc * nc), 0.0);
  auto col = [&](const RMat& m) { return m.rows() == nc && m.cols() >= j ? &m(1, j) : ones_.data(); };
  const StageDerivs* dd = mode_ == Mode::Jacobian ? d : nullptr;
  auto slab = [&](const std::vector<Real> StageDerivs::*v, Int per) {
    const std::vector<Real>* w = dd ? &(dd->*v) : nullptr;
    return w && w->size() >= size_t(per * j) ? w->data() + per * (j - 1) : zeros_.data();
  };
  StageActivities a{};
  a.gam = col(st->gam), a.phiL = col(st->phiL);
  a.phiV.assign(size_t(nc), 1.0);
  if (st->phiV.rows() == nc && st->phiV.cols() >= j)
    for (Int i = 1; i <= nc; ++i)
      if (st->phiV(i, j) > 0.0) a.phiV[size_t(i - 1)] = st->phiV(i, j);
  a.dgam = slab(&StageDerivs::dgdl, nc * nc), a.gamT = slab(&StageDerivs::dgdT, nc);
  a.gamL = slab(&StageDerivs::dgdLt, nc), a.dphiL = slab(&StageDerivs::dpLdl, nc * nc);
  a.phiLT = slab(&StageDerivs::dpLdT, nc), a.dphiV = slab(&StageDerivs::dpVdv, nc * nc);
  a.phiVT = slab(&StageDerivs::dpVdT, nc);
  a.dK = slab(&StageDerivs::dKdl, nc * nc), a.KT = slab(&StageDerivs::dKdT, nc);
  a.gamP = slab(&StageDerivs::dgdP, nc), a.phiLP = slab(&StageDerivs::dpLdP, nc);
  a.phiVP = slab(&StageDerivs::dpVdP, nc);
  return a;
}

Rows::StageVolumes Rows::volumes(Int j) const {
  StageVolumes a;
  const Int nc = sh_.nc;
  if (st->Vm.size() >= j && st->Vm(j) > 0.0) a.vv = st->Vm(j);
  if (st->Vl.size() >= j && st->Vl(j) > 0.0) a.vl = st->Vl(j);
  const StageDerivs* dd = mode_ == Mode::Jacobian ? d : nullptr;
  if (dd && dd->vbarV.size() >= size_t(nc * j)) {
    const size_t q = size_t(j - 1);
    a.vvbar = dd->vbarV.data() + nc * (j - 1), a.vlbar = dd->vbarL.data() + nc * (j - 1);
    a.vvt = -dd->dVmdT[q], a.vvp = -dd->dVmdP[q], a.vlt = -dd->dVldT[q], a.vlp = -dd->dVldP[q];
  }
  return a;
}

bool Rows::equilibrium_row(Int j, Int r) {
  const Int se = ls_.rxfirst(7 * (set_of(j) - 1) + 1), m = r - se, ne = rxcount(j, 1);
  auto is_salt = [&](Int q) { return q >= se + ne; };
  const bool salt = is_salt(r), vap = !salt && vapour_basis_code(ls_.rxtype(r));
  if (values()) equilibrium_stage(j);
  if (mode_ == Mode::Residual) res(eqf_[size_t(m)]);
  // Entries before this row: each earlier row holds its phase's flows, the total liquid where it
  // has that entry, a salt row its solid, and the temperature.
  Int nliq = 0, nvap = 0;
  for (Int i = 1; i <= sh_.nc; ++i) nliq += code(i) <= 0, nvap += code(i) >= 0;
  auto tl = [&](Int q) {
    return is_salt(q) ? salt_total_liquid_entry(ls_.rxtype(q)) : total_liquid_entry(ls_.rxtype(q));
  };
  // (and the stage pressure when it is an unknown)
  const Int np = sh_.pv[6] ? spread(j).n : 0;
  Int k = 0;
  for (Int q = se; q < r; ++q)
    k += (!is_salt(q) && vapour_basis_code(ls_.rxtype(q)) ? nvap : nliq + (tl(q) ? 1 : 0)) + (is_salt(q) ? 1 : 0) + 1 +
         np;
  for (Int i = 1; i <= sh_.nc; ++i)
    if (vap ? code(i) >= 0 : code(i) <= 0) {
      const Int at = k++;
      put(vap ? pv(i, j) : pl(i, j), [&] { return eqj_[size_t(at)]; });
    }
  if (!vap && tl(r)) {
    const Int at = k++;
    put(pLt(j), [&] { return eqj_[size_t(at)]; });
  }
  if (salt) {
    const Int at = k++;
    put(ps(ls_.saltrx(r) - sh_.nc, j), [&] { return eqj_[size_t(at)]; });
  }
  const Int at = k;
  put(pT(j), [&] { return eqj_[size_t(at)]; });
  // (the reaction terms spread the pressure slope onto the unknowns themselves)
  const Spread sp = spread(j);
  for (Int e = 0; e < np; ++e) put(sp.col[e], [&] { return eqj_[size_t(at + 1 + e)]; });
  return true;
}

bool Rows::total_vapour(Int j) {
  if (no_vapour_product(j)) {
    if (values()) res((DU_RDREA4.r(10) - st->Vt(1)) / sf_);
    put(pVt(1), [&] { return -chain(pVt(1), st->Vt(1)) / sf_; });
    return true;
  }
  if (values()) res((st->Vs(j) - st->Vt(j)) / sf_);
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) >= 0) put(pv(m, j), [&] { return chain_v(m, j) / sf_; });
  put(pVt(j), [&] { return -chain(pVt(j), st->Vt(j)) / sf_; });
  return true;
}

Real Rows::entering_fraction(Int i, Int j, Real h) const {
  if (h <= 0.0) return 0.0;
  Real n = j < sh_.nstg ? st->v(i, j + 1) : 0.0;
  for (Int f = 1; f <= sh_.nfeed; ++f) {
    if (ls_.fs2(f) != j || !(bit0(ls_.fflash(f)) || ls_.fvf(f) > 0.0)) continue;
    if (open_feed(f))
      n += st->FB(f) * open_b(f) * xat(pyv(f, i));
    else if (st->yf.rows() >= i)
      n += feed_vapour(f) * st->yf(i, f);
  }
  return n / h;
}

bool Rows::phase_equilibrium(Int j, Int i) {
  const Int form = sh_.kform, n = sh_.nstg;
  const bool diag = form == 3 || (form == 2 && !rig_);
  const EqState* s = st;
  // The Murphree term: present when vapour enters the stage; its fraction ye over the total D.
  const bool fed = vapour_feed(j);
  bool enters = em() && j < n;
  Real D = 0, ye = 0;
  if (values() && em() && (j < n || fed)) {
    D = fed ? entering_total(j) : s->Vt(j + 1);
    ye = fed ? entering_fraction(i, j, D) : s->v(i, j + 1) / D;
    enters = j < n || D > 0.0;
  }
  const Real me = values() && (ev() || enters) ? s->E(i, j) : 1.0;
  const Real w = values() && enters ? 1.0 - s->E(i, j) : 0.0;
  // Held water: stage 1's liquid is the reflux's flows with it (its K-values were taken there).
  const bool hw = held(j);
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const Real eh = hw && values() ? s->wheld : 0.0;
  if (values()) {
    const Real lij = s->l(i, j) + (i == iw ? eh : 0.0);
    res(me * s->K(i, j) * lij / (s->Lt(j) + eh) - s->v(i, j) / s->Vt(j) + w * ye);
  }
  // What follows writes entries alone, which the residuals do not count.
  if (mode_ == Mode::Residual) return true;
  // The row's own quantities, read once for its twice-NC entries.
  Real lij = 0, kij = 0, ltj = 0, vij = 0, vtj = 0;
  if (values())
    lij = s->l(i, j) + (i == iw ? eh : 0.0), kij = s->K(i, j), ltj = s->Lt(j) + eh, vij = s->v(i, j), vtj = s->Vt(j);
  const Real xij = values() ? lij / ltj : 0.0;
  auto xi = [&] { return xij; };
  // Along the liquid's flow m; with held water the reflux's flow m moves the water as well.
  auto along = [&](Int m) {
    const Real dk = d->dkl(i, m, j);
    return me * (lij * dk - (form == 1 ? kij * xij : 0.0) + (m == i ? kij : 0.0)) / ltj;
  };
  // (the held water adds to the liquid's total as well as to its water, whatever the form)
  auto held_slope = [&] {
    return hw ? me * (lij * d->dkl(i, iw, j) - kij * xij + (i == iw ? kij : 0.0)) / ltj : 0.0;
  };
  for (Int m = 1; m <= sh_.nc; ++m) {
    if (code(m) > 0 || (diag && m != i)) continue;
    put(pl(m, j), [&] { return (along(m) + (hw ? held_slope() * d->dwhdl[size_t(m - 1)] : 0.0)) * chain_l(m, j); });
  }
  // The local model's activity coefficients move with the total liquid flow as well.
  if (form >= 2)
    put(pLt(j), [&] {
      const Real gl = rig_ ? 0.0 : s->K(i, j) * xi() * d->glt(i, j);
      return me * (gl - s->K(i, j) * xi() / (s->Lt(j) + eh)) * chain(pLt(j), s->Lt(j));
    });
  for (Int m = 1; m <= sh_.nc; ++m) {
    if (code(m) < 0 || (diag && m != i)) continue;
    put(pv(m, j), [&] {
      Real v = ((form == 1 ? vij / vtj : 0.0) - (m == i ? 1.0 : 0.0)) / vtj;
      if (rig_) v += me * xij * d->dkv(i, m, j);
      return v * chain_v(m, j);
    });
  }
  if (form >= 2) put(pVt(j), [&] { return s->v(i, j) / s->Vt(j) / s->Vt(j) * chain(pVt(j), s->Vt(j)); });
  put(pT(j), [&] { return (me * xi() * d->dkt(i, j) + (hw ? held_slope() * d->dwhdT : 0.0)) / st_; });
  if (sh_.pv[6]) pslope(j, [&] { return (me * xi() * d->dkp(i, j) + (hw ? held_slope() * d->dwhdP : 0.0)) * sp(); });
  if (ev() || (em() && (j < n || fed))) efficiency_unknown_entries(j, i, xij, enters, ye);
  if (em()) entering_vapour_entries(j, i, D, ye, w, fed);
  return true;
}

// Efficiencies that are unknowns: the stage's efficiency follows its anchor stage's unknown,
// or lies on the line between two anchors' unknowns.
void Rows::efficiency_unknown_entries(Int j, Int i, Real xij, bool enters, Real ye) {
  const Int c = ls_.complist(i), at = (j - 1) * sh_.ncomp + c;
  const Int f = ls_.effflag.size() >= at ? ls_.effflag(at) : 0;
  if (f != -1 && f != 2) return;
  const Int a = ls_.effstage(at), span = ls_.effn.size() >= at ? ls_.effn(at) : 0,
            p = column_component(ls_.effcomp(at));
  const Real wt = span >= 1 ? Real(j - a) / Real(span) : 0.0;
  auto ed = [&] { return ev() || enters ? st->K(i, j) * xij - (em() && enters ? ye : 0.0) : 0.0; };
  put(pos_.of(K::EFF, a, p), [&] { return (1.0 - wt) * ed(); });
  if (span >= 1) put(pos_.of(K::EFF, a + span, p), [&] { return wt * ed(); });
}

// The Murphree term's entries along what enters the stage (D in total, ye of component i,
// weighted w): the feeds' vapour and the vapour from below.
void Rows::entering_vapour_entries(Int j, Int i, Real D, Real ye, Real w, bool fed) {
  const Int form = sh_.kform, n = sh_.nstg;
  const EqState* s = st;
  // The feeds' vapour in the entering fraction, when their flows are unknowns.
  if (fed && sh_.ffac && !bit0(ls_.excl(j)))
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (ls_.ffcode(f) < 0 && ls_.fs2(f) == j && ls_.fvf(f) > 0.0)
        put(pff(f), [&] {
          if (D <= 0.0) return 0.0;
          const Real g = feed_vapour(f) / (s->phi.size() >= f ? s->phi(f) : 1.0);
          return w * g * (s->yf(i, f) - ye) / D;
        });
  // In stream mode the vapour parts of the feeds follow the feeds' unknowns: through the
  // column's flash, an open feed's split, or a feed entering whole.
  if (fed && sh_.eo)
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      if (ls_.fs2(f) != j) continue;
      const Real hv = D > 0.0 ? w / D : 0.0;
      if (column_flashes(f))
        murphree_feed_entries(f, i, hv, ye);
      else if (open_feed(f))
        murphree_open_feed_entries(f, i, hv, ye);
      else if (!bit0(ls_.fflash(f)))
        murphree_whole_feed_entries(f, i, hv, ye);
    }
  if (j < n) {
    // The vapour from below in the entering fraction; with component flows alone its total is
    // their sum. The feeds' vapour is fixed outside the equation-oriented mode.
    const Int k = j + 1;
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) < 0 || (form >= 2 && m != i)) continue;
      put(pv(m, k), [&] {
        const Real v = ((m == i ? 1.0 : 0.0) - (form < 2 ? ye : 0.0)) / D;
        return w * v * chain_v(m, k);
      });
    }
    if (form >= 2) put(pVt(k), [&] { return -w * ye / D * chain(pVt(k), s->Vt(k)); });
  }
}

}  // namespace kdx::cmb::rowwalk
