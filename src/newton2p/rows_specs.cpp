// The specification rows of the two-phase Newton system: the column specifications and the
// design specifications, on their bases.
#include <utility>
#include <vector>

#include "src/newton2p/propspec.h"
#include "src/newton2p/rows_walk.h"
#include "engine/dms/given.h"

namespace kdx::cmb::rowwalk {

// The flows a column target's row reads, in the basis the target is given on, and the entries of
// one stage's flows, each with its coefficient.
struct Rows::SpecRow {
  Rows& r;
  const EqState* s;
  Int basis, n, nc, ns, cond;
  Real sf;

  Real L(Int j) const { return r.basis_flow(basis, s->l, j, s->Ls(j)); }
  Real V(Int j) const { return r.basis_flow(basis, s->v, j, s->Vs(j)); }
  Real W(Int j) const { return ns > 0 ? r.basis_solids(basis, j) : 0.0; }
  // The reflux's draw factor less one: the distillate's share of the condenser liquid.
  Real a() const { return s->fL(1) - 1.0; }
  template <class Coef>
  void liq(Int j, Coef&& coef) {
    for (Int m = 1; m <= nc; ++m)
      if (r.code(m) <= 0)
        r.put(r.pl(m, j), [&] { return coef() * r.weight(basis, m) * r.chain(r.pl(m, j), s->l(m, j)) / sf; });
  }
  template <class Coef>
  void vap(Int j, Coef&& coef) {
    for (Int m = 1; m <= nc; ++m)
      if (r.code(m) >= 0)
        r.put(r.pv(m, j), [&] { return coef() * r.weight(basis, m) * r.chain(r.pv(m, j), s->v(m, j)) / sf; });
  }
  template <class Coef>
  void sol(Int j, Coef&& coef) {
    for (Int k = 1; k <= ns; ++k) r.put(r.ps(k, j), [&] { return coef() * r.weight(basis, nc + k) / sf; });
  }
  static Real one() { return 1.0; }
  Real distillate() const {
    Real dd = 0;
    if (cond != 1) dd += a() * (L(1) + W(1));
    if (cond != 0) dd += V(1);
    return dd;
  }
  void distillate_entries() {
    auto share = [this] { return a(); };
    if (cond != 1) liq(1, share);
    if (cond != 0) vap(1, one);
    if (cond != 1) {
      sol(1, share);
      r.put(r.pfL(1), [&] { return (L(1) + W(1)) / sf; });
    }
  }
};

// Entries of a design-specification row, gathered first because a ratio's denominator may add
// onto the numerator's entries; emitted in that order afterwards.
struct Rows::DsEntries {
  std::vector<std::pair<Int, Real>> e;
  void add(Int col, Real v, bool merge) {
    if (merge)
      for (auto& p : e)
        if (p.first == col) {
          p.second += v;
          return;
        }
    e.emplace_back(col, v);
  }
};

// One design-specification row, its quantity num over den (den 1 for a flow), taken kind by
// kind: the residual is (num - target den) / SF, own the entry of the specification's own
// variable.
struct Rows::DsRow {
  Rows& r;
  const EqState* s;
  Int k, n, nc, ns, imiss, basis, ncount;
  Real w3, tgt;
  bool v;
  DsEntries out;
  Real num = 0, den = 0, own = 0;

  DsRow(Rows& rows, Int spec)
      : r(rows),
        s(rows.st),
        k(spec),
        n(rows.sh_.nstg),
        nc(rows.sh_.nc),
        ns(rows.sh_.nsolid),
        imiss(DMS_GLOBAL.i(dmsw::IMISS)),
        basis(rows.ls_.dsbasis.size() ? rows.ls_.dsbasis(spec) : 2),
        ncount(rows.cell(rows.ls_.dscomp, spec, 1)),
        w3(rows.sf_),
        tgt(rows.values() ? rows.st->dst(spec) : 0.0),
        v(rows.values()) {}

  Int cell(IVec t, Int c) const { return r.cell(t, k, c); }
  Real wt(Int i) const { return r.ds_weight(basis, i); }
  bool has(Int i, Int ph) const { return ph == 1 ? r.code(i) >= 0 : r.code(i) <= 0; }
  Int fcol(Int i, Int j, Int ph) const { return ph == 1 ? r.pv(i, j) : r.pl(i, j); }
  Real flow(Int i, Int j, Int ph) const { return ph == 1 ? s->v(i, j) : s->l(i, j); }
  // Draw factor of a product item and its draw-ratio unknown (0: the item is the whole flow).
  Real draw(Int j, Int ph) const {
    return ph == 1 ? (j == 1 ? 1.0 : s->fV(j) - 1.0) : (j == n ? 1.0 : s->fL(j) - 1.0);
  }
  Int dcol(Int j, Int ph) const { return ph == 1 ? (j == 1 ? Int(0) : r.pfV(j)) : (j == n ? Int(0) : r.pfL(j)); }
  bool listed(Int i) const {
    if (dms::is_marker(ncount, imiss)) return true;
    for (Int c = 1; c <= ncount; ++c)
      if (cell(r.ls_.dscomp, c + 1) == i) return true;
    return false;
  }
  template <class In>
  Real sum(Int j, Int ph, In&& in) const {
    Real q = 0;
    for (Int i = 1; i <= nc; ++i)
      if (in(i)) q += wt(i) * flow(i, j, ph);
    return q;
  }
  // Solids travelling with a liquid product, in the basis (their total on the mole basis).
  Real solids(Int j) const {
    if (basis == 2) return s->S(j);
    Real q = 0;
    for (Int m = 1; m <= ns; ++m) q += wt(nc + m) * s->s(m, j);
    return q;
  }
  Real factor(Int f) const { return s->phi.size() >= f ? s->phi(f) : 1.0; }
  template <class In>
  Real feed(Int f, In&& in) const {
    const Real phi = factor(f);
    Real q = 0;
    for (Int i = 1; i <= nc; ++i)
      if (in(i)) q += wt(i) * s->z(i, f);
    return s->F(f) * phi * q;
  }
  // In stream mode a feed of the denominator is an unknown stream: its listed components' flows
  // are SF x flow x fraction (SF x component flow), times its flow factor.
  void stream_part(Int f, const std::vector<Int>& list) {
    const Real phi = v ? factor(f) : 0.0;
    if (r.sh_.frac) {
      const Int pf = r.pstream(K::FEED, f, 1);
      const Real xf = v ? r.xat(pf) : 0.0;
      Real part = 0;
      for (Int c : list) {
        out.add(r.pstream(K::FEED, f, 5 + c), v ? -tgt * phi * wt(c) * xf * r.sf_ / w3 : 0.0, false);
        if (v) part += wt(c) * r.xat(r.pstream(K::FEED, f, 5 + c));
      }
      out.add(pf, v ? -tgt * phi * part * r.sf_ / w3 : 0.0, false);
    } else {
      for (Int c : list) out.add(r.pstream(K::FEED, f, c), v ? -tgt * phi * wt(c) * r.sf_ / w3 : 0.0, false);
    }
  }
  // Values of the flow unknowns of stage j's phase: coef(i) w(i) times the chain factor.
  template <class Coef>
  void comps(Int j, Int ph, Coef&& coef, bool merge) {
    for (Int i = 1; i <= nc; ++i) {
      if (!has(i, ph)) continue;
      const Int col = fcol(i, j, ph);
      out.add(col, v ? coef(i) * wt(i) * r.chain(col, flow(i, j, ph)) / w3 : 0.0, merge);
    }
  }
  static Real yes(bool b) { return b ? 1.0 : 0.0; }

  // Fraction: the listed components over the reference ones in a stage's phase or a product.
  void fraction() {
    Int j = r.ls_.dsstage(k), ph = r.ls_.dsph(k);
    if (dms::is_marker(j, imiss)) j = cell(r.ls_.dstab1, 1), ph = cell(r.ls_.dstab1, 2);
    const Int nref = cell(r.ls_.dstab2, 1);
    auto ref = [&](Int i) {
      for (Int m = 1; m <= nref; ++m)
        if (cell(r.ls_.dstab2, 3 * m + 1) == i) return true;
      return false;
    };
    if (v) num = sum(j, ph, [&](Int i) { return listed(i); }), den = sum(j, ph, ref);
    comps(j, ph, [&](Int i) { return yes(listed(i)) - tgt * yes(ref(i)); }, false);
    own = -den / w3;
  }

  // Recovery: the listed components in the product items over the same in the feeds. False
  // for a stream-mode column's recovery of every component (not built).
  bool recovery() {
    const Int items = cell(r.ls_.dstab1, 1), feeds = cell(r.ls_.dstab2, 1);
    auto in_list = [&](Int i) { return listed(i); };
    for (Int m = 1; m <= items && v; ++m) {
      const Int j = cell(r.ls_.dstab1, 2 * m + 1), ph = cell(r.ls_.dstab1, 2 * m + 2);
      num += draw(j, ph) * sum(j, ph, in_list);
    }
    for (Int m = 1; m <= feeds && v; ++m) den += feed(cell(r.ls_.dstab2, 3 * m + 1), in_list);
    // Only the first item of a stage carries that stage's derivatives; then the stage's feed
    // of the denominator whose flow factor is an unknown.
    for (Int j = 1; j <= n; ++j) {
      for (Int m = 1; m <= items; ++m) {
        if (cell(r.ls_.dstab1, 2 * m + 1) != j) continue;
        const Int ph = cell(r.ls_.dstab1, 2 * m + 2);
        comps(j, ph, [&](Int i) { return listed(i) ? draw(j, ph) : 0.0; }, false);
        if (const Int c = dcol(j, ph)) out.add(c, v ? sum(j, ph, in_list) / w3 : 0.0, false);
        break;
      }
      if (const Int f = recovery_factor_feed(r.sh_, r.ls_, k, j))
        out.add(r.pff(f), v ? -tgt * feed(f, in_list) / factor(f) / w3 : 0.0, false);
    }
    if (r.sh_.eo && feeds >= 1) {
      if (dms::is_marker(ncount, imiss)) return r.why_ = 9, false;
      std::vector<Int> list;
      for (Int c = 1; c <= ncount; ++c) list.push_back(cell(r.ls_.dscomp, c + 1));
      for (Int m = 1; m <= feeds; ++m) stream_part(cell(r.ls_.dstab2, 3 * m + 1), list);
    }
    own = -den / w3;
    return true;
  }

  // Flow: the listed components in a stage's phase, or in the product items (with the solids a
  // liquid product carries when every component counts).
  void flow_spec() {
    auto in_list = [&](Int i) { return listed(i); };
    if (const Int j = r.ls_.dsstage(k); dms::not_marker(j, imiss)) {
      const Int ph = r.ls_.dsph(k);
      if (v) num = sum(j, ph, in_list);
      comps(j, ph, [&](Int i) { return yes(listed(i)); }, false);
    } else {
      for (Int m = 1; m <= cell(r.ls_.dstab1, 1); ++m) {
        const Int j = cell(r.ls_.dstab1, 2 * m + 1), ph = cell(r.ls_.dstab1, 2 * m + 2);
        const bool with_solids = ph != 1 && ns > 0;
        const bool whole = dms::is_marker(ncount, imiss);
        Real total = 0;
        if (v) total = sum(j, ph, in_list) + ((with_solids && whole) ? solids(j) : 0.0);
        if (v) num += draw(j, ph) * total;
        comps(j, ph, [&](Int i) { return listed(i) ? draw(j, ph) : 0.0; }, false);
        for (Int q = 1; with_solids && q <= ns; ++q)
          out.add(r.ps(q, j), (v && whole) ? draw(j, ph) * wt(nc + q) / w3 : 0.0, false);
        if (const Int c = dcol(j, ph)) out.add(c, v ? total / w3 : 0.0, false);
      }
    }
    den = 1.0, own = -1.0;
  }

  // Ratio: the listed components in a stage's phase over the denominator's in product items
  // (kind 2), feeds (kind 3) or another stage's phase.
  void ratio() {
    const Int j = r.ls_.dsstage(k), ph = r.ls_.dsph(k);
    if (v) num = sum(j, ph, [&](Int i) { return listed(i); });
    comps(j, ph, [&](Int i) { return yes(listed(i)); }, false);
    if (const Int c = dcol(j, ph)) out.add(c, 0.0, false);
    const Int kind = cell(r.ls_.dstab2, 2), nden = cell(r.ls_.dstab2, 3);
    auto den_in = [&](Int i) {
      if (dms::is_marker(nden, imiss)) return true;
      for (Int m = 1; m <= nden; ++m)
        if (cell(r.ls_.dstab2, 3 * m + 3) == i) return true;
      return false;
    };
    if (kind == 2) {
      for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) {
        const Int jm = cell(r.ls_.dstab2, 3 * m + 1), pm = cell(r.ls_.dstab2, 3 * m + 2);
        const bool same = jm == j && pm == ph;
        const Real total = v ? sum(jm, pm, den_in) : 0.0;
        if (v) den += draw(jm, pm) * total;
        comps(jm, pm, [&](Int i) { return den_in(i) ? -tgt * draw(jm, pm) : 0.0; }, same);
        if (const Int c = dcol(jm, pm)) out.add(c, v ? -tgt * total / w3 : 0.0, same);
      }
    } else if (kind == 3) {
      for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) {
        const Int f = cell(r.ls_.dstab2, 3 * m + 1);
        Real part = 0;
        if (!v) {
        } else if (dms::not_marker(nden, imiss)) {
          part = feed(f, den_in);
        } else if (basis == 2) {
          part = s->F(f) * factor(f);
        } else {
          // The whole feed in the basis: its flow times the average weight of its fractions.
          Real zs = 0;
          for (Int i = 1; i <= nc; ++i) zs += s->z(i, f);
          part = zs > 0.0 ? feed(f, den_in) / zs : 0.0;
        }
        den += part;
        // A feed whose flow factor is an unknown: the denominator is linear in the factor.
        if (r.sh_.ffac && f >= 1 && f <= r.sh_.nfeed && r.ls_.ffcode(f) < 0)
          out.add(r.pff(f), v ? -tgt * part / factor(f) / w3 : 0.0, false);
      }
      if (r.sh_.eo) {
        std::vector<Int> list;
        for (Int m = 1; m <= (dms::is_marker(nden, imiss) ? nc : nden); ++m)
          list.push_back(dms::is_marker(nden, imiss) ? m : cell(r.ls_.dstab2, 3 * m + 3));
        for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) stream_part(cell(r.ls_.dstab2, 3 * m + 1), list);
      }
    } else {
      const Int j2 = cell(r.ls_.dstab2, 1), ph2 = r.ls_.dsph2(k);
      if (v) den = sum(j2, ph2, den_in);
      comps(j2, ph2, [&](Int i) { return den_in(i) ? -tgt : 0.0; }, j2 == j && ph2 == ph);
    }
    own = -den / w3;
  }

  // Temperature of a stage: its own residual, scaled as the stage temperatures.
  void temperature() {
    const Int j = r.ls_.dsstage(k);
    if (v) r.res((s->T(j) - tgt) * r.st_);
    out.add(r.pT(j), 1.0, false);
    own = -1.0;
  }
};

// In stream mode the feeds are unknowns: the counted flow of feed f, component i, is
// SF x flow x fraction (fraction form) or SF x the component's flow unknown, so the row
// -target x counted feed / SF takes those products' derivatives.
void Rows::feed_total_entries(Int basis, Real target) {
  for (Int a = 1; a <= ls_.rfeeds.size(); ++a) {
    const Int f = ls_.rfeeds(a);
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1);
      put(pf, [&] {
        Real t = 0.0;
        for (Int q = 1; q <= ls_.rcomps.size(); ++q)
          t += weight(basis, ls_.rcomps(q)) * xat(pstream(K::FEED, f, 5 + ls_.rcomps(q)));
        return -target * t;
      });
      for (Int q = 1; q <= ls_.rcomps.size(); ++q)
        put(pstream(K::FEED, f, 5 + ls_.rcomps(q)), [&, q] { return -target * weight(basis, ls_.rcomps(q)) * xat(pf); });
    } else {
      for (Int q = 1; q <= ls_.rcomps.size(); ++q)
        put(pstream(K::FEED, f, ls_.rcomps(q)), [&, q] { return -target * weight(basis, ls_.rcomps(q)); });
    }
  }
}

// RDBASD: the column-specification rows (the top temperature's row: top_temperature).
bool Rows::column_spec(Int kind, Int item) {
  if (kind < 1 || kind > 8) return why_ = 7, false;
  const Spec& sp = kSpecs[kind - 1];
  const Int flag = KDXR_RDREA9.i(sp.flag);
  const Int basis = KDXR_RDR3X6.i(sp.count) == 1 ? KDXR_RDIBAS.i(sp.basis) : KDXR_RDREA9.i(int(24 + item));
  const Real target = basis == 1   ? KDXR_RDRBAS.r(sp.mass)
                      : basis == 2 ? KDXR_RDRBAS.r(sp.vol)
                      : kind >= 7  ? KDXR_RDRMOL.r(sp.mole)
                                   : KDXR_KDXRC4.r(sp.mole);
  const Int n = sh_.nstg;
  const Real sf = sf_;
  SpecRow c{*this, st, basis, n, sh_.nc, sh_.nsolid, sh_.ktop, sf};
  const Int cond = c.cond;
  auto one = SpecRow::one;
  auto tgt = [&] { return target; };
  // The entry of the specification's own value when it is an unknown.
  Real own = -1.0;
  switch (kind) {
    case 1:  // distillate
      if (values()) res((c.distillate() - target) / sf);
      c.distillate_entries();
      break;
    case 2:  // bottoms
      if (values()) res((c.L(n) + c.W(n) - target) / sf);
      c.liq(n, one);
      c.sol(n, one);
      break;
    case 3:  // reflux ratio
      if (cond == 0) {
        if (values()) res(c.a() - 1.0 / target), own = DU_RDREA4.r(16) / (target * target);
        put(pfL(1), one);
        break;
      }
      if (values()) {
        const Real r = cond == 2 ? target * (c.a() * (c.L(1) + c.W(1)) + c.V(1)) - c.L(1) - c.W(1)
                                 : target * c.V(1) + (target * c.a() - 1.0) * (c.L(1) + c.W(1));
        res(r / sf);
        own = (c.a() * (c.L(1) + c.W(1)) + c.V(1)) * DU_RDREA4.r(16) / sf;
      }
      {
        auto pa1 = [&] { return target * c.a() - 1.0; };
        c.liq(1, pa1);
        c.vap(1, tgt);
        c.sol(1, pa1);
        put(pfL(1), [&] { return target * (c.L(1) + c.W(1)) / sf; });
      }
      break;
    case 4:  // reflux rate
      if (values()) res((c.L(1) + c.W(1) - target) / sf);
      c.liq(1, one);
      c.sol(1, one);
      break;
    case 5: {  // boil-up ratio
      if (values()) res((target * (c.L(n) + c.W(n)) - c.V(n)) / sf), own = (c.L(n) + c.W(n)) * DU_RDREA4.r(17) / sf;
      c.liq(n, tgt);
      c.vap(n, [] { return -1.0; });
      c.sol(n, tgt);
      break;
    }
    case 6:  // boil-up rate
      if (values()) res((c.V(n) - target) / sf);
      c.vap(n, one);
      break;
    case 7:  // distillate over the feed
      if (values()) res((c.distillate() - target * feed_total(basis)) / sf), own = -feed_total(basis) / sf;
      c.distillate_entries();
      if (sh_.eo) feed_total_entries(basis, target);
      feed_factor_entries(basis, target);
      break;
    default:  // bottoms over the feed
      if (values()) res((c.L(n) + c.W(n) - target * feed_total(basis)) / sf), own = -feed_total(basis) / sf;
      c.liq(n, one);
      c.sol(n, one);
      if (sh_.eo) feed_total_entries(basis, target);
      feed_factor_entries(basis, target);
      break;
  }
  if (flag == 2) put(pos_.of(K::SPEC, 0, kind, item), [&] { return own; });
  return true;
}

// RDDSPC: the row of design specification k (its property rows: property_row).
bool Rows::design_spec(Int k) {
  const Int t = ls_.dstype(k);
  if (t >= 6 && t <= 8) return property_row(k);
  DsRow d(*this, k);
  if (t == 1 || t == 18 || t == 19 || t == 26) {
    d.fraction();
  } else if (t == 2 || t == 20 || t == 21 || t == 27) {
    if (!d.recovery()) return false;
  } else if (t == 3 || t == 22 || t == 23 || t == 28) {
    d.flow_spec();
  } else if (t == 4 || t == 24 || t == 25 || t == 29) {
    d.ratio();
  } else if (t == 5) {
    d.temperature();
  } else {
    return why_ = 8, false;
  }
  if (t != 5 && d.v) res((d.num - d.tgt * d.den) / d.w3);
  if (ls_.dsvar(k) == 2) d.out.add(pos_.of(K::DSVAR, 0, k), d.own, false);
  for (const auto& [col, val] : d.out.e) put(col, [&] { return val; });
  return true;
}

bool Rows::property_row(Int k) {
  const PropertyPass pass = mode_ == Mode::Pattern    ? PropertyPass::Pattern
                            : mode_ == Mode::Residual ? PropertyPass::Residual
                                                      : PropertyPass::Jacobian;
  Real r = 0;
  std::vector<std::pair<Int, Real>> e;
  if (!property_spec(pass, k, sh_, ls_, pos_, st, r, e)) return why_ = 8, false;
  res(r);
  for (const auto& [col, val] : e) put(col, [&] { return val; });
  return true;
}

}  // namespace kdx::cmb::rowwalk
