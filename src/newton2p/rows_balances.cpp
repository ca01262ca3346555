// The stage balances of the two-phase Newton rows: conversion reactions, feed factors, the
// decanted free water on stage 1 and the component balances.
#include <algorithm>
#include <cmath>
#include <vector>

#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

bool Rows::reactions_built(Int j) const {
  if (!kinetics_built(ls_, j)) return false;
  const Int ne = rxcount(j, 1), first = ne > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 1) : 0;
  for (Int r = first; r < first + ne; ++r) {
    switch (ls_.rxtype(r)) {
      case 0: case 1: case 2: case 5: case 7: case 8: case 9: case 10: case 12: case 15: case 17: case 18: case 19:
        break;
      case 4: case 6: case 14: case 16:
        if (!volume_ready(ls_.rxtype(r))) return false;
        break;
      case 3:
        if (UU_KDXC13.i(uufw::WATER) < 1) return false;
        break;
      default: return false;
    }
  }
  const Int nk = kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j), k0 = nk > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 3) : 0;
  for (Int r = k0; r < k0 + nk; ++r)
    if (!volume_ready(ls_.rxtype(r))) return false;
  return true;
}

// The distinct key components of stage j's conversion reactions, in order.
std::vector<Int> Rows::keys(Int j) const {
  std::vector<Int> k;
  const Int c7 = rxcount(j, 7), first = c7 > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 7) : 0;
  for (Int r = 0; r < c7; ++r) {
    const Int c = ls_.saltcomp(first + r);
    if (c >= 1 && c <= sh_.nc && std::find(k.begin(), k.end(), c) == k.end()) k.push_back(c);
  }
  return k;
}

// Production of stage j's conversion reactions with its derivatives, evaluated once a stage;
// the residual walk leaves it in the column's production array for the results.
void Rows::convert(Int j) {
  if (cj_ == j) return;
  cj_ = j;
  const Int nc = sh_.nc, c7 = rxcount(j, 7);
  cg_.assign(size_t(nc), 0.0), cdn_.assign(size_t(nc * std::max<Int>(c7, 1)), 0.0), cdt_.assign(size_t(nc), 0.0);
  if (c7 > 0) {
    const Int first = ls_.rxfirst(7 * (set_of(j) - 1) + 7);
    Int e0 = 0;
    for (Int k = 1; k < j; ++k) e0 += rxcount(k, 7);
    const Int mode = mode_ == Mode::Jacobian ? 2 : 0, setword = 0;
    std::vector<Real> ext(size_t(c7), 0.0), conv(size_t(c7), 0.0), g12(size_t(nc), 0.0), work(size_t(2 * nc), 0.0);
    std::vector<Int> flag(size_t(c7), -1);
    std::vector<Real> fixed(size_t(c7), 0.0), coef(size_t(4 * c7), DMS_RGLOB.r(dmsw::RMISS));
    for (Int r = 1; r <= c7; ++r) {
      if (st->cvflag.size() >= e0 + r) flag[size_t(r - 1)] = st->cvflag(e0 + r);
      if (st->cvfixed.size() >= e0 + r) fixed[size_t(r - 1)] = st->cvfixed(e0 + r);
      for (Int c = 1; c <= 4 && st->cvcoef.size() >= 4 * (first + r - 1); ++c)
        coef[size_t(4 * (r - 1) + c - 1)] = st->cvcoef(4 * (first + r - 2) + c);
    }
    const Real step = DU_RDREA4.r(14);
    RDCONV(j, c7, st->T.data(), st->v.data(), st->l.data(), ls_.complist.data(), st->Ff.data(), ls_.excl.data(),
           &ls_.stoich((first - 1) * nc + 1), &ls_.saltcomp(first), flag.data(), coef.data(), fixed.data(),
           ext.data(), conv.data(), cg_.data(), cdn_.data(), cdt_.data(), g12.data(), g12.data(), work.data(), setword,
           step, mode);
    for (Int r = 1; mode_ == Mode::Residual && r <= c7; ++r) {
      if (st->cvext.size() >= e0 + r) st->cvext(e0 + r) = ext[size_t(r - 1)];
      if (st->cvconv.size() >= e0 + r) st->cvconv(e0 + r) = conv[size_t(r - 1)];
    }
  }
  if (mode_ == Mode::Residual && st->G3.rows() == nc)
    for (Int i = 1; i <= nc; ++i) st->G3(i, j) = cg_[size_t(i - 1)];
}

// With free water present the condenser liquid holds water at its saturation, Kw x(water) = 1;
// without it the decanted flow is held at zero.
bool Rows::free_water_row() {
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const bool sat = UU_KDXC12.on(2);
  const EqState* s = st;
  if (values()) res(sat ? (DU_RDREA4.r(11) * s->l(iw, 1) - s->Ls(1)) / sf_ : free_water_unknown());
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) <= 0)
      put(pl(m, 1), [&] {
        if (!sat) return 0.0;
        const Real v = (m == iw ? DU_RDREA4.r(11) : 0.0) + s->l(iw, 1) * d->dKwdl[size_t(m - 1)] - 1.0;
        return v * chain_l(m, 1) / sf_;
      });
  put(pW(), [&] { return sat ? 0.0 : 1.0; });
  // (beside a subcooled reflux Kw is taken at the reflux's temperature: its slope is in that)
  put(tw_column(water_subcooled()), [&] { return sat ? s->l(iw, 1) * d->dKwdT / (sf_ * st_) : 0.0; });
  if (sh_.pv[6]) pslope(1, [&] { return sat ? s->l(iw, 1) * d->dKwdP * sp() / sf_ : 0.0; });
  return true;
}

// The net inflow of component i to stage j (a solid's, k = i - NC): the flows from the
// neighbours less the stage's products, its feeds, the decanted water and what the conversion
// and kinetic reactions produce.
Real Rows::component_net_inflow(Int j, Int i, bool solid) {
  const Int n = sh_.nstg, nc = sh_.nc;
  const EqState& s = *st;
  Real r = 0;
  if (!solid) {
    if (!no_bottom_liquid(j)) r -= s.fL(j) * s.l(i, j);
    if (!no_vapour_product(j)) r -= s.fV(j) * s.v(i, j);
    if (j > 1) r += s.l(i, j - 1);
    if (j < n) r += s.v(i, j + 1);
  } else {
    const Int k = i - nc;
    if (!no_bottom_liquid(j)) r -= s.fL(j) * s.s(k, j);
    if (j > 1) r += s.s(k, j - 1);
  }
  r += feed(i, j);
  if (!solid && water_at(i, j)) r += fw_flow(j);
  if (!solid && (rxcount(j, 7) > 0 || st->G3.rows() == nc)) {
    convert(j);
    r += cg_[size_t(i - 1)];
  }
  if (!solid && kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j) > 0) {
    RDKINR(sh_, ls_, *st, j, mode_ == Mode::Jacobian ? 2 : 0, kin_, d);
    if (!kin_.missing.empty()) fail_user_kinetics();
    r += kin_.g[size_t(i - 1)];
  }
  return r;
}

// Equilibrium reactions and salts: the stage produces nu x extent, the extents being unknowns;
// a salt's extent dissolves its solid (the solid's coefficient -1, behind the column list). Adds
// to the balance's residual and the stage's production, and writes the extents' entries.
void Rows::reaction_extent_terms(Int j, Int i, bool solid) {
  const Int nc = sh_.nc;
  const Real sf = sf_;
  const Int first = ls_.rxfirst(7 * (set_of(j) - 1) + 1), ne = rxcount(j, 1), nrx = ne + rxcount(j, 2);
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int r = first; r < first + nrx; ++r) {
    const bool salt = r >= first + ne;
    if (solid && !(salt && ls_.saltrx.size() >= r && ls_.saltrx(r) == i)) continue;
    const Real nu = solid ? -1.0 : ls_.stoich((r - 1) * nc + i);
    if (std::fabs(nu) < eps) continue;
    const Int col = pos_.of(K::REXT, j, r);
    if (mode_ == Mode::Residual && st->X.size() >= col) {
      out(r_) += nu * st->X(col) / sf;
      // The stage's production for the results, after the conversion reactions' share.
      if (!solid && st->G3.rows() == nc) st->G3(i, j) += nu * st->X(col);
      if (solid && st->Gs.rows() == sh_.nsolid) st->Gs(i - nc, j) += nu * st->X(col);
    }
    put(col, [&] { return nu / sf; });
  }
}

// Component i's balance on stage j (a solid's after the column components): what enters less
// what leaves, fed, decanted and produced; its residual, then its entries.
bool Rows::component_balance(Int j, Int i) {
  const Int n = sh_.nstg, nc = sh_.nc;
  const bool solid = i > nc;
  const Int c = solid ? -2 : code(i);
  const Real sf = sf_;
  if (values()) res(component_net_inflow(j, i, solid) / sf);
  // Kinetic reactions: the generation follows the stage's own flows (all of a phase's flows
  // when that phase reacts) and its temperature.
  // A user routine's generation follows both phases' flows whichever phase its reactions name.
  Int nkv = solid ? 0 : kinetic_vapour(ls_, j), nkl = solid ? 0 : kinetic_liquid(ls_, j);
  if (nkv + nkl > 0 && user_kinetics(ls_, j)) nkv = nkl = nkv + nkl;
  const bool kin = nkv + nkl > 0;
  if (kin && mode_ == Mode::Jacobian) {
    RDKINR(sh_, ls_, *st, j, 2, kin_, d);
    if (!kin_.missing.empty()) fail_user_kinetics();
  }
  // Conversion reactions: the production follows each key component's inflow and the stage
  // temperature.
  const bool reacts = !solid && rxcount(j, 7) > 0;
  const std::vector<Int> key = reacts ? keys(j) : std::vector<Int>();
  if (reacts && mode_ == Mode::Jacobian) convert(j);
  auto dgk = [&](Int k) { return reacts && mode_ == Mode::Jacobian ? dconv(j, i, k) : 0.0; };
  // A solid is known by its place after the column components.
  const bool liq = !solid && c <= 0, vap = !solid && c >= 0;
  if (j > 1 && liq) put(pl(i, j - 1), [&] { return (1.0 + dgk(i)) * chain_l(i, j - 1) / sf; });
  if (j > 1 && solid) put(ps(i - nc, j - 1), [&] { return 1.0 / sf; });
  if (liq && nkl > 0) {
    for (Int m = 1; m <= nc; ++m)
      if (code(m) <= 0)
        put(pl(m, j), [&] {
          const Real own = m == i && !no_bottom_liquid(j) ? st->fL(j) : 0.0;
          return (kin_.dl(nc, i, m) - own) * chain_l(m, j) / sf;
        });
    // The local model's activity coefficients follow the total liquid in the total-flow form.
    if (sh_.kliqsq) put(pLt(j), [&] { return kin_.dglda[size_t(i - 1)] * chain(pLt(j), st->Lt(j)) / sf; });
  } else if (liq && !no_bottom_liquid(j)) {
    put(pl(i, j), [&] { return -st->fL(j) * chain_l(i, j) / sf; });
  }
  if (vap && (j > 1 || sh_.ktop != 0)) {
    if (nkv > 0) {
      for (Int m = 1; m <= nc; ++m)
        if (code(m) >= 0)
          put(pv(m, j), [&] {
            return (kin_.dv(nc, i, m) - (m == i ? st->fV(j) : 0.0)) * chain_v(m, j) / sf;
          });
    } else {
      put(pv(i, j), [&] { return -st->fV(j) * chain_v(i, j) / sf; });
    }
  }
  if (solid && !no_bottom_liquid(j)) put(ps(i - nc, j), [&] { return -st->fL(j) / sf; });
  if (j < n) put(pfL(j), [&] { return -(solid ? st->s(i - nc, j) : st->l(i, j)) / sf; });
  if (!solid && j > 1) put(pfV(j), [&] { return -st->v(i, j) / sf; });
  // Feed factors: the feed itself and, through the keys' inflow, the conversion production.
  for (Int f = 1; f <= sh_.nfeed; ++f)
    if (factor_feed(f, j))
      put(pff(f), [&] {
        Real d = dfeed(f, j, i);
        for (Int k : key) d += dgk(k) * dfeed(f, j, k);
        return d / sf;
      });
  if (!solid && water_at(i, j)) put(pW(), [&] { return fw_slope(j) / sf; });
  if (j < n && vap) put(pv(i, j + 1), [&] { return (1.0 + dgk(i)) * chain_v(i, j + 1) / sf; });
  for (Int k : key)
    if (j > 1 && liq && k != i && code(k) <= 0)
      put(pl(k, j - 1), [&] { return dgk(k) * chain_l(k, j - 1) / sf; });
  for (Int k : key)
    if (j < n && vap && k != i && code(k) >= 0)
      put(pv(k, j + 1), [&] { return dgk(k) * chain_v(k, j + 1) / sf; });
  if (reacts || kin)
    put(pT(j), [&] {
      return ((reacts ? cdt_[size_t(i - 1)] : 0.0) + (kin ? kin_.dgdt[size_t(i - 1)] : 0.0)) / (sf * st_);
    });
  // (a solid's row too, as the dimensions count it, with nothing in it)
  if (sh_.pv[6] && kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j) > 0) {
    auto g = [&] { return solid ? 0.0 : kin_.dgdp[size_t(i - 1)] * sp() / sf; };
    if (!profile_form()) {
      put(pP(j), g);
    } else {
      // (every profile unknown, whether or not the stage's pressure depends on it)
      ProfileSlopes acc;
      paccum(acc, j, g);
      pwrite(acc);
    }
  }
  if (kin) {
    const auto [hv, hl] = holdup_columns(j, nkv, nkl);
    if (hv >= 1) put(hv, [&] { return kin_.dgdhv[size_t(i - 1)] / sf; });
    if (hl >= 1) put(hl, [&] { return kin_.dgdhl[size_t(i - 1)] / sf; });
  }
  if (rxcount(j, 1) + rxcount(j, 2) > 0) reaction_extent_terms(j, i, solid);
  if (sh_.eo && !bit0(ls_.excl(j)))
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      if (ls_.fs1(f) != j && ls_.fs2(f) != j) continue;
      if (key.empty()) feed_component_entries(f, j, i);
      else converted_feed_entries(f, j, i, key, dgk);
    }
  return true;
}

}  // namespace kdx::cmb::rowwalk
