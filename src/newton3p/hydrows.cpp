// The hydraulic rows of the three-phase Newton system: on every rated tray or packed stage, the
// vapour that rises onto it from the stage below (its flows, state and properties), its two
// liquids taken together (flows and flow-weighted properties), the flow parameter and reduced
// vapour load, the stage's drop against its pressure section's and against the sizing library's
// rating, and the rating's other results. The rows whose algebra does not depend on how the
// system holds its state are shared with the two-phase system (src/newton2p/hydrows.h).
//
// Inputs: the layout, the state unpacking left, the unknowns. Outputs: each row's residual and
// gradient. Kept state: the stages' properties and the section results of one evaluation.
#include <algorithm>
#include <cmath>

#include "engine/du/records.h"
#include "engine/sizing/tpsr.h"
#include "src/newton2p/hydrows.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"

namespace kdx::rd3 {

namespace eo = tpsr::eo;

namespace {

// The shared rows' view of stage s of the three-phase system: its quantities from the unknowns,
// its slopes summed by column.
struct Terms3 : hyd::Terms {
  Terms3(const Layout& lay, RVec x, Int offs, Int s, RowGradient& grad)
      : lay(lay), x(x), offs(offs), s(s), grad(grad) {}
  Real quantity(int k) const override {
    const Int c = lay.hy_col(s, k) - offs;
    return c >= 1 && c <= x.size() ? x(c) * hyd::quantity_scale(k) : 0.0;
  }
  void slope(int k, Real w) override { add(lay.hy_col(s, k), w); }
  void param(Int m, Real w) override { add(lay.hy_param_col(s, m), w); }
  void add(Int c, Real w) {
    if (c > 0) grad[c] += w;
  }
  const Layout& lay;
  RVec x;
  Int offs, s;
  RowGradient& grad;
};

}  // namespace

Real Rows::hy_quantity(Int s, int k) const {
  const Int c = lay_.hy_col(s, k) - sh_.offs_var;
  return c >= 1 && c <= x_.size() ? x_(c) * hyd::quantity_scale(k) : 0.0;
}

// The flow of component k in the vapour rising onto stage s, where it has unknowns of its own.
Real Rows::hy_flow(Int s, Int k) const {
  const Int c = lay_.hy_vtoc_col(s, k) - sh_.offs_var;
  return c >= 1 && c <= x_.size() ? x_(c) * hyd::quantity_scale(1) : 0.0;
}

// w times the derivative of phase ph's total on item j along its unknowns.
void Rows::dtotal(int ph, Int j, Real w) {
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  if (sh_.form >= 2) return dflow(ph == 1 ? K::TLQ1 : ph == 2 ? K::TLQ2 : K::TVAP, j, 0, w);
  for (Int k = 1; k <= sh_.nc; ++k) dflow(comp, j, k, w);
}

// The properties of stage s's liquids and of the vapour rising onto it from the stage below at
// the rising vapour's unknown temperature and pressure; once an evaluation.
const Rows::HydProps* Rows::hyd_props(Int s) {
  if (const auto f = hydp_.find(s); f != hydp_.end()) return f->second.get();
  auto owned = std::make_unique<HydProps>();
  HydProps& h = *owned;
  hydp_[s] = std::move(owned);
  const Int nc = sh_.nc, b = s + 1, t = lay_.hy_inflow(s);
  const Thermo& th = st_.th;
  const IVec comps = th.idx.size() >= nc ? th.idx.sub(1, nc) : IVec();
  h.own = lay_.hy_own(s);
  if (comps.size() < nc || (!h.own && t == 0)) return mark("the component list of the hydraulic rows"), nullptr;
  std::vector<Real> vf(static_cast<size_t>(nc)), lf(static_cast<size_t>(nc));
  if (h.own) {
    h.f = 1.0, h.vt = 0.0;
    for (Int i = 1; i <= nc; ++i) vf[size_t(i - 1)] = hy_flow(s, i), h.vt += vf[size_t(i - 1)];
  } else {
    h.f = st_.fv(ls_.iev(t));
    h.vt = total(3, b);
    for (Int i = 1; i <= nc; ++i) vf[size_t(i - 1)] = h.f * st_.v(i, b);
  }
  const Real G = h.f * h.vt;
  const auto opt = [&](Int set) { return th.kops.size() >= 6 * set ? &th.kops(6 * (set - 1) + 1) : nullptr; };
  const Real tv = hy_quantity(s, 3), pv = hy_quantity(s, 4);
  for (int ph = 1; ph <= 2; ++ph) {
    h.have[ph] = ph == 1 ? lay_.L1(s) : lay_.L2(s);
    if (ph == 1 || h.have[ph]) {
      for (Int i = 1; i <= nc; ++i) lf[size_t(i - 1)] = ph == 1 ? st_.l1(i, s) : st_.l2(i, s);
      h.load[ph] = h.have[ph] ? total(ph, s) : 0.0;
      h.p[ph] = hyd::stage_props(nc, comps, opt(ph == 1 ? s : s + th.kop2), st_.T(s), st_.P(s), lf.data(), h.load[ph],
                                 tv, pv, vf.data(), G, jac_);
    }
  }
  return &h;
}

// The section results at the hydraulic unknowns of every stage; once an evaluation.
bool Rows::hyd_sections() {
  if (sec_state_ != 0) return sec_state_ > 0;
  const Int ns = sh_.nstg;
  std::vector<Real> w[eo::kStageArrays], p(size_t(ns), 0.0);
  // The stage arrays in the library's order, as the seventeen quantities.
  static constexpr int kFrom[eo::kStageArrays] = {1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto& v : w) v.assign(size_t(ns), 0.0);
  for (Int j = 1; j <= ns; ++j) {
    if (lay_.hy_col(j, 17) == 0) continue;
    p[size_t(j - 1)] = hy_quantity(j, 4);
    for (int k = 0; k < eo::kStageArrays; ++k) w[k][size_t(j - 1)] = hy_quantity(j, kFrom[k]);
  }
  const Int status = hyd::section_results(ns, ls_.intv, ls_.realv, p.data(), w, sec_, jac_ ? &secd_ : nullptr);
  sec_state_ = status == 0 ? 1 : -1;
  return status == 0;
}

void Rows::hydraulic_row(const Item& it) {
  const Int s = it.j, item = it.a, b = it.b;
  if (item == HY_VTOC) return vapour_component_row(s, b);
  if (item == HY_VTO && lay_.hy_own(s)) return own_vapour_row(s, int(b));
  if (item == HY_VTO) return vapour_row(s, int(b));
  if (item == HY_L && b <= 6) return liquid_row(s, int(b));
  if (item == HY_L) {
    Terms3 t(lay_, x_, sh_.offs_var, s, grad_);
    f.back() = b == 7 ? hyd::flow_parameter_row(t) : hyd::reduced_load_row(t);
    return;
  }
  if (item == HY_PRDROP) {
    // The stage's drop is its pressure section's.
    const Int pd = lay_.positions().pdsec + lay_.code(ls_.hyseg, s) - 1;
    const Int own = lay_.hy_col(s, 17) - sh_.offs_var, at = pd - sh_.offs_var;
    if (own < 1 || at < 1 || own > x_.size() || at > x_.size()) return mark("the pressure sections of the hydraulic rows");
    f.back() = x_(own) - x_(at);
    add(lay_.hy_col(s, 17), 1.0), add(pd, -1.0);
    return;
  }
  result_row(it);
}

// Row q of the vapour rising onto stage s: the share f of the stage below's vapour that the
// inflow brings (its component flows f v, total G = f V), at the rising vapour's own temperature
// and pressure unknowns.
void Rows::vapour_row(Int s, int q) {
  const Int b = s + 1;
  const Real sf = se_.f0, t0 = se_.t0, p0 = se_.p0;
  if (q == 3) {  // the temperature of the stage below's vapour (its own under a thermal Murphree efficiency)
    const bool tv = lay_.TV(b);
    f.back() = hy_quantity(s, 3) * t0 - (tv ? st_.TV(b) : st_.T(b)) * t0;
    add(lay_.hy_col(s, 3), 1.0), add(col(tv ? K::TEMPV : K::TEMP, b), -1.0);
    return;
  }
  if (q == 4) {  // the pressure of the stage below
    f.back() = (hy_quantity(s, 4) - st_.P(b)) / p0;
    add(lay_.hy_col(s, 4), 1.0), dpressure(b, -1.0);
    return;
  }
  const HydProps* h = hyd_props(s);
  if (h == nullptr) return;
  const hyd::StageProps& P = h->p[1];
  const Int nc = sh_.nc, t = lay_.hy_inflow(s), vd = col(K::VSDR, b, ls_.iev(t) - ls_.dpv(b) + 1);
  const Real F = h->f, Vt = h->vt, G = F * Vt;
  const auto qs = [](int k) { return hyd::quantity_scale(k); };
  const auto dg = [&](int g, Int m) { return jac_ ? P.dg(g, m, nc) : 0.0; };
  // r = (a - c G) / sc with c the group g's value (extensive rows), or r = (a - c) G / sc
  // (intensive rows weighted by the flow): slopes along the flows, the share, T and P.
  const auto extensive = [&](int k, int g, Real c, Real sc) {
    f.back() = (hy_quantity(s, k) - c * G) / sc;
    for (Int m = 1; m <= nc; ++m) dflow(K::CVAP, b, m, -F * dg(g, m - 1) * G / sc);
    dtotal(3, b, -c * F / sc);
    add(vd, -c * Vt / sc);
    if (g != 4) add(lay_.hy_col(s, 3), -dg(g, nc) * G * qs(3) / sc), add(lay_.hy_col(s, 4), -dg(g, nc + 1) * G * qs(4) / sc);
    add(lay_.hy_col(s, k), qs(k) / sc);
  };
  const auto intensive = [&](int k, int g, Real c, Real sc) {
    const Real a = hy_quantity(s, k);
    f.back() = (a - c) * G / sc;
    for (Int m = 1; m <= nc; ++m) dflow(K::CVAP, b, m, -F * dg(g, m - 1) * G / sc);
    dtotal(3, b, (a - c) * F / sc);
    add(vd, (a - c) * Vt / sc);
    if (g != 4) add(lay_.hy_col(s, 3), -dg(g, nc) * G * qs(3) / sc), add(lay_.hy_col(s, 4), -dg(g, nc + 1) * G * qs(4) / sc);
    add(lay_.hy_col(s, k), qs(k) * G / sc);
  };
  switch (q) {
    case 1: return extensive(1, 4, P.O(20), sf);
    case 2: return extensive(2, 5, P.O(21), sf);
    case 5: {  // its molar enthalpy: the stage below's vapour enthalpy flow, its share of it
      const ItemHeat* hb = heat(b);
      if (hb == nullptr) return;
      const Real sq = se_.f0 * se_.h0, hv = hy_quantity(s, 5), Hb = hb->sv * hb->hv;
      f.back() = (hv * G - F * Hb) / sq;
      dtotal(3, b, F * hv / sq);
      dheat(*hb, 3, b, -F / sq);
      add(vd, (hv * Vt - Hb) / sq);
      add(lay_.hy_col(s, 5), G * qs(5) / sq);
      return;
    }
    case 6: return intensive(6, 4, P.O(20), sf);
    case 7: {  // density, as molecular weight over molar volume
      const Real a = hy_quantity(s, 7);
      f.back() = (P.O(21) * a - P.O(20)) * G / sf;
      for (Int m = 1; m <= nc; ++m) dflow(K::CVAP, b, m, F * (dg(5, m - 1) * a - dg(4, m - 1)) * G / sf);
      dtotal(3, b, (P.O(21) * a - P.O(20)) * F / sf);
      add(vd, (P.O(21) * a - P.O(20)) * Vt / sf);
      add(lay_.hy_col(s, 3), dg(5, nc) * a * G * qs(3) / sf), add(lay_.hy_col(s, 4), dg(5, nc + 1) * a * G * qs(4) / sf);
      add(lay_.hy_col(s, 7), P.O(21) * qs(7) * G / sf);
      return;
    }
    default: return intensive(8, 6, P.O(23), sf * qs(8));
  }
}

// The rising vapour's flow of component k on a stage it reaches from more than the stage below:
// the feeds' vapour parts and what every vapour link brings (its source's flow times the link's
// share).
void Rows::vapour_component_row(Int s, Int k) {
  const Real sf = se_.f0;
  Real in = 0.0;
  if (sh_.sv && !(s <= ls_.noin.size() && (ls_.noin(s) & 1) != 0))
    for (Int f = 1; f <= sh_.nin; ++f)
      if (lay_.code(ls_.dest2, f) == s) in += vapour_part(f, k, -1.0);
  if (s + 1 <= ls_.ipv.size())
    for (Int t = ls_.ipv(s); t < ls_.ipv(s + 1); ++t) {
      const Int q = ls_.isv(t), g = ls_.iev(t);
      if (!lay_.V(q)) continue;
      const Real sigma = st_.fv(g);
      in += sigma * st_.v(k, q);
      dflow(K::CVAP, q, k, -sigma);
      add(col(K::VSDR, q, g - ls_.dpv(q) + 1), -st_.v(k, q));
    }
  f.back() = (hy_flow(s, k) - in) / sf;
  grad_.divide(sf);
  add(lay_.hy_vtoc_col(s, k), hyd::quantity_scale(1) / sf);
}

// Row q of a rising vapour with component flows of its own (G their sum): its extensive and
// weighted properties at its own temperature and pressure, its temperature where its molar
// enthalpy is its composition's, its pressure the stage below's (the stage's own on the bottom
// stage, or where the column asks for it), its enthalpy flow what the feeds' vapour parts and
// the links bring.
void Rows::own_vapour_row(Int s, int q) {
  const Real sf = se_.f0, p0 = se_.p0, sq = se_.f0 * se_.h0;
  const auto qs = [](int k) { return hyd::quantity_scale(k); };
  if (q == 4) {
    const Int from = s >= sh_.nstg || KDXR_RDTPSR.on(61) ? s : s + 1;
    f.back() = (hy_quantity(s, 4) - st_.P(from)) / p0;
    add(lay_.hy_col(s, 4), 1.0), dpressure(from, -1.0);
    return;
  }
  if (q == 5) {
    Real in = 0.0;
    if (sh_.sv && !(s <= ls_.noin.size() && (ls_.noin(s) & 1) != 0))
      for (Int f = 1; f <= sh_.nin; ++f)
        if (lay_.code(ls_.dest2, f) == s) in += vapour_part(f, 0, -1.0);
    if (s + 1 <= ls_.ipv.size())
      for (Int t = ls_.ipv(s); t < ls_.ipv(s + 1); ++t) {
        const Int b = ls_.isv(t), g = ls_.iev(t);
        if (!lay_.V(b)) continue;
        const ItemHeat* hb = heat(b);
        if (hb == nullptr) return;
        const Real sigma = st_.fv(g), Hb = hb->sv * hb->hv;
        in += sigma * Hb;
        dheat(*hb, 3, b, -sigma);
        add(col(K::VSDR, b, g - ls_.dpv(b) + 1), -Hb);
      }
    Real G = 0.0;
    for (Int k = 1; k <= sh_.nc; ++k) G += hy_flow(s, k);
    const Real hv = hy_quantity(s, 5);
    f.back() = (hv * G - in) / sq;
    grad_.divide(sq);
    for (Int k = 1; k <= sh_.nc; ++k) add(lay_.hy_vtoc_col(s, k), hv * qs(1) / sq);
    add(lay_.hy_col(s, 5), G * qs(5) / sq);
    return;
  }
  const HydProps* h = hyd_props(s);
  if (h == nullptr) return;
  const hyd::StageProps& P = h->p[1];
  const Int nc = sh_.nc;
  const Real G = h->vt;
  const auto dg = [&](int g, Int m) { return jac_ ? P.dg(g, m, nc) : 0.0; };
  // Along the rising vapour's own flows: w(m) times the flow's scale.
  const auto flows = [&](const auto& w) {
    for (Int m = 1; m <= nc; ++m) add(lay_.hy_vtoc_col(s, m), w(m - 1) * qs(1));
  };
  const auto tp = [&](Real dt, Real dp) { add(lay_.hy_col(s, 3), dt * qs(3)), add(lay_.hy_col(s, 4), dp * qs(4)); };
  // r = (a - c G) / sc (extensive rows, group g) or r = (a - c) G / sc (rows weighted by the flow).
  const auto extensive = [&](int k, int g, Real c, Real sc) {
    f.back() = (hy_quantity(s, k) - c * G) / sc;
    flows([&](Int m) { return -(dg(g, m) * G + c) / sc; });
    if (g != 4) tp(-dg(g, nc) * G / sc, -dg(g, nc + 1) * G / sc);
    add(lay_.hy_col(s, k), qs(k) / sc);
  };
  const auto intensive = [&](int k, int g, Real c, Real sc) {
    const Real a = hy_quantity(s, k);
    f.back() = (a - c) * G / sc;
    flows([&](Int m) { return (-dg(g, m) * G + (a - c)) / sc; });
    tp(-dg(g, nc) * G / sc, -dg(g, nc + 1) * G / sc);
    add(lay_.hy_col(s, k), qs(k) * G / sc);
  };
  switch (q) {
    case 1: return extensive(1, 4, P.O(20), sf);
    case 2: return extensive(2, 5, P.O(21), sf);
    case 3: {  // the temperature at which the composition has the vapour's molar enthalpy
      const Real hv = hy_quantity(s, 5);
      f.back() = (hv - P.O(24)) * G / sq;
      flows([&](Int m) { return (-dg(7, m) * G + (hv - P.O(24))) / sq; });
      tp(-dg(7, nc) * G / sq, -dg(7, nc + 1) * G / sq);
      add(lay_.hy_col(s, 5), G * qs(5) / sq);
      return;
    }
    case 6: return intensive(6, 4, P.O(20), sf);
    case 7: {  // density, as molecular weight over molar volume
      const Real a = hy_quantity(s, 7);
      f.back() = (P.O(21) * a - P.O(20)) * G / sf;
      flows([&](Int m) { return ((dg(5, m) * a - dg(4, m)) * G + P.O(21) * a - P.O(20)) / sf; });
      tp(dg(5, nc) * a * G / sf, dg(5, nc + 1) * a * G / sf);
      add(lay_.hy_col(s, 7), P.O(21) * qs(7) * G / sf);
      return;
    }
    default: return intensive(8, 6, P.O(23), sf * qs(8));
  }
}

// Row q of stage s's liquid, both liquids together (each at its own composition and flow):
// 1 mass flow, 2 volume flow, 3 molecular weight, 4 density, 5 viscosity, 6 surface tension.
void Rows::liquid_row(Int s, int q) {
  const HydProps* h = hyd_props(s);
  if (h == nullptr) return;
  const Int nc = sh_.nc;
  const Real sf = se_.f0, t0 = se_.t0, p0 = se_.p0;
  const auto qs = [](int k) { return hyd::quantity_scale(k); };
  const int k = 8 + q;
  const Real a = hy_quantity(s, k);
  // The value group of the row (molecular weight, molar volume, viscosity, surface tension).
  const int g = q == 1 || q == 3 ? 0 : q == 2 || q == 4 ? 1 : q == 5 ? 2 : 3;
  const int o = g == 0 ? 13 : g == 1 ? 14 : g == 2 ? 16 : 19;
  const Real sc = q == 5 ? sf * qs(13) : q == 6 ? sf * qs(14) : sf;
  Real sum = 0.0, mw = 0.0, vol = 0.0, load = 0.0;
  for (int ph = 1; ph <= 2; ++ph) {
    if (!h->have[ph]) continue;
    const hyd::StageProps& P = h->p[ph];
    const Real L = h->load[ph];
    sum += P.O(o) * L, mw += P.O(13) * L, vol += P.O(14) * L, load += L;
  }
  // The row's value and, per liquid, its slope along the liquid's total and its group's weight.
  Real r = 0.0, own = 0.0;
  switch (q) {
    case 1: case 2: r = a - sum, own = qs(k); break;
    case 4: r = vol * a - mw, own = vol * qs(k); break;
    default: r = a * load - sum, own = load * qs(k); break;
  }
  f.back() = r / sc;
  if (!jac_) return;
  Real dT = 0.0, dP = 0.0;
  for (int ph = 1; ph <= 2; ++ph) {
    if (!h->have[ph]) continue;
    const hyd::StageProps& P = h->p[ph];
    const Real L = h->load[ph];
    const K comp = ph == 1 ? K::CLQ1 : K::CLQ2;
    const auto d = [&](int grp, Int m) { return P.dg(grp, m, nc); };
    for (Int m = 1; m <= nc; ++m) {
      Real w = 0.0;
      switch (q) {
        case 1: case 2: w = -d(g, m - 1) * L; break;
        case 4: w = (d(1, m - 1) * a - d(0, m - 1)) * L; break;
        default: w = -d(g, m - 1) * L; break;
      }
      dflow(comp, s, m, w / sc);
    }
    Real wt = 0.0;
    switch (q) {
      case 1: case 2: wt = -P.O(o); break;
      case 4: wt = P.O(14) * a - P.O(13); break;
      default: wt = a - P.O(o); break;
    }
    dtotal(ph, s, wt / sc);
    const Real gT = q == 4 ? d(1, nc) * a : -d(g, nc), gP = q == 4 ? d(1, nc + 1) * a : -d(g, nc + 1);
    dT += gT * L, dP += gP * L;
  }
  if (q != 1 && q != 3) {
    add(col(K::TEMP, s), dT / (sc * t0));
    dpressure(s, dP * p0 / sc);
  }
  add(lay_.hy_col(s, k), own / sc);
}

// A row on a section result: the unknown less the library's value, its slopes the library's
// along the stage's inputs and its section's parameters.
void Rows::result_row(const Item& it) {
  const Int s = it.j, item = it.a, ns = sh_.nstg;
  int k = 0, q = 1;
  Real sc = 1.0;
  Int own = 0;
  switch (item) {
    case HY_PDROPBL: k = eo::kDrop, sc = se_.p0, own = lay_.hy_col(s, 17); break;
    case HY_DRY: k = eo::kDry, sc = se_.p0, own = lay_.hy_kind_col(s, HY_DRY); break;
    case HY_HEAD: k = eo::kHead, sc = DU_RDREA4.r(22), own = lay_.hy_kind_col(s, HY_HEAD); break;
    case HY_FLD: k = eo::kFlood, own = lay_.hy_kind_col(s, HY_FLD); break;
    case HY_HLD: k = eo::kHoldup, own = lay_.hy_kind_col(s, HY_HLD); break;
    case HY_DIAM: k = eo::kDiameter, own = lay_.hy_kind_col(s, HY_DIAM); break;
    case HY_PANEL:
      k = eo::kPanelFlood + int(it.p) - 1, q = int(it.b), sc = it.p == 2 ? se_.p0 : 1.0;
      own = lay_.hy_kind_col(s, HY_PANEL, it.b, it.p);
      break;
    default: return mark("the hydraulic rows of sized sections");
  }
  const Int at = own - sh_.offs_var;
  if (own == 0 || at < 1 || at > x_.size()) return mark("the hydraulic unknowns of the stage");
  if (!hyd_sections()) {
    if (failed.empty())
      failed = "the tray or packing rating gives no pressure drop for a stage of a section that sets the pressures "
               "(flooded, or without vapour or liquid)";
    return;
  }
  const Int slot = eo::slot(ns, k, q, s);
  // A bed whose data give no hold-up (or a flooded one) leaves the held liquid without a value.
  if (k == eo::kHoldup && !(sec_[size_t(slot)] > 0.0)) {
    if (failed.empty()) failed = "the packing rating gives no liquid hold-up for a stage whose hold-up is given";
    return;
  }
  Terms3 t(lay_, x_, sh_.offs_var, s, grad_);
  const Real target = hyd::section_row(t, sec_, jac_ ? &secd_ : nullptr, ns, s, k, q, int(lay_.hy_params(s)), sc);
  f.back() = x_(at) - target;
  add(own, 1.0);
}

}  // namespace kdx::rd3
