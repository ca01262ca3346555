// The hydraulic unknowns of the three-phase Newton system: before packing, every stage of a rated
// or sized section gets the vapour that rises onto it from the stage below (its share of that
// stage's vapour, at that stage's temperature and pressure), the hydraulic properties of that
// vapour and of its two liquids together, and the sections' results at them; the section
// parameters and stage unknowns are packed from there and unpacked back into the same arrays.
//
// Inputs: the layout and column state. Outputs: the hydraulic arrays (REALV, located through
// KDXR_RDTPSR, KDXR_RDWRK2 and KDXR_RDINDX), the unknowns' values and bounds. Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/newton2p/hydrows.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::rd3 {

namespace eo = tpsr::eo;

namespace {

// The shared unknown of a three-phase item.
cmb::HydUnknown hyd_unknown(const Item& it) {
  cmb::HydUnknown u;
  if (it.kind == K::SEC) {
    u.section = true, u.family = it.a, u.sec = it.b, u.param = it.p;
  } else {
    u.stage = it.j, u.item = it.a, u.index = it.b;
    if (it.a == HY_PANEL) u.panel = it.b, u.index = it.p;
  }
  return u;
}

}  // namespace

void ColumnValues::hyd_prepare() {
  hyd_ = cmb::hydraulic_arrays(sh_.nstg, sh_.nc, ls_.realv);
  cmb::HydArrays& h = hyd_;
  if (!h.complete) return;
  const Int ns = sh_.nstg, nc = sh_.nc;
  const Thermo& th = st_.th;
  const IVec comps = th.idx.size() >= nc ? th.idx.sub(1, nc) : IVec();
  if (comps.size() < nc) return;
  const auto opt = [&](Int set) { return th.kops.size() >= 6 * set ? &th.kops(6 * (set - 1) + 1) : nullptr; };
  std::vector<Real> lf(static_cast<size_t>(nc)), vf(lf);
  for (Int j = 1; j <= ns; ++j) {
    const Int code = lay_.hykind(j);
    h.tvin(j) = st_.T(j), h.pvin(j) = st_.P(j), h.vin(j) = 0.0, h.hin(j) = 0.0;
    if (code == 0) continue;
    if (lay_.hy_own(j)) own_vapour(j);
    else below_vapour(j);
    // (a stage of code 1 keeps the vapour's enthalpy flow, for its efficiency)
    if (code == 1) continue;
    const Real c = h.vin(j);
    // The properties of the vapour and of each liquid; the liquids' together, weighted by their
    // flows.
    for (Int i = 1; i <= nc; ++i) vf[size_t(i - 1)] = h.fin(i, j);
    Real mass = 0.0, vol = 0.0, visc = 0.0, ten = 0.0, load = 0.0;
    hyd::StageProps pv;
    for (int ph = 1; ph <= 2; ++ph) {
      const bool have = ph == 1 ? lay_.L1(j) : lay_.L2(j);
      if (ph == 2 && !have) continue;
      Real L = 0.0;
      for (Int i = 1; i <= nc; ++i) {
        lf[size_t(i - 1)] = ph == 1 ? st_.l1(i, j) : st_.l2(i, j);
        L += lf[size_t(i - 1)];
      }
      if (!have) L = 0.0;
      if (sh_.form >= 2 && have) L = ph == 1 ? st_.L1(j) : st_.L2(j);
      const hyd::StageProps p = hyd::stage_props(nc, comps, opt(ph == 1 ? j : j + th.kop2), st_.T(j), st_.P(j),
                                                 lf.data(), L, h.tvin(j), h.pvin(j), vf.data(), c, false);
      if (ph == 1) pv = p;
      mass += p.O(13) * L, vol += p.O(14) * L, visc += p.O(16) * L, ten += p.O(19) * L, load += L;
    }
    const auto put = [&](int k, Real v) { h.w[k](j) = v; };
    put(eo::kW6, pv.O(20) * c), put(eo::kW8, pv.O(21) * c), put(eo::kW40, pv.O(20)), put(eo::kW10, pv.O(22));
    put(eo::kW12, pv.O(23)), put(eo::kW5, mass), put(eo::kW7, vol);
    put(eo::kW22, load > 0.0 ? mass / load : 0.0), put(eo::kW9, vol > 0.0 ? mass / vol : 0.0);
    put(eo::kW11, load > 0.0 ? visc / load : 0.0), put(eo::kW13, load > 0.0 ? ten / load : 0.0);
    // The flow parameter and the reduced vapour load (on the vapour's mass flow).
    const Real w5 = mass, w6 = pv.O(20) * c, w9 = h.w[eo::kW9](j), w10 = pv.O(22);
    put(eo::kW14, w6 > 0.0 && w9 > 0.0 ? (w5 / w6) * std::sqrt(w10 / w9) : 0.0);
    put(eo::kW15, w10 < w9 ? w6 * std::sqrt(w10 / (w9 - w10)) : 1.0);
  }
  if (!(sh_.hyd && sh_.sv)) return;
  // The sections' results at these stage arrays.
  std::vector<Real> w[eo::kStageArrays], res;
  for (int k = 0; k < eo::kStageArrays; ++k) w[k].assign(h.w[k].data(), h.w[k].data() + ns);
  std::vector<Real> p(h.pvin.data(), h.pvin.data() + ns);
  hyd::section_results(ns, ls_.intv, ls_.realv, p.data(), w, res, nullptr);
  for (Int j = 1; j <= ns; ++j) {
    if (lay_.hykind(j) < 2) continue;
    for (int k = 1; k <= eo::kResults; ++k) {
      const bool panel = k >= eo::kPanelFlood && k <= eo::kPanelVelocityShare;
      const Int np = panel ? std::max<Int>(lay_.code(ls_.hypanel, j), 1) : 1;
      for (Int q = 1; q <= np; ++q) {
        const Int at = j + (q - 1) * ns;
        // A hold-up the input leaves open stays so (it then has no unknown).
        if (k == eo::kHoldup && !dms::below_marker(h.r[k - 1](j), se_.rmiss)) continue;
        if (h.r[k - 1].size() >= at) h.r[k - 1](at) = res[size_t(eo::slot(ns, k, int(q), j))];
      }
    }
  }
}

// The vapour rising onto stage j: the inflow's share of the stage below's, at that stage's state
// (its molar enthalpy; its enthalpy flow on a stage of code 1).
void ColumnValues::below_vapour(Int j) {
  cmb::HydArrays& h = hyd_;
  const Int nc = sh_.nc, ns = sh_.nstg, b = j + 1, t = lay_.hy_inflow(j);
  const Thermo& th = st_.th;
  const IVec comps = th.idx.sub(1, nc);
  const auto opt = [&](Int set) { return th.kops.size() >= 6 * set ? &th.kops(6 * (set - 1) + 1) : nullptr; };
  const Real f = t > 0 && lay_.V(b) ? st_.fv(ls_.iev(t)) : 0.0;
  Real c = 0.0;
  for (Int i = 1; i <= nc; ++i) {
    h.fin(i, j) = f * (b <= ns ? st_.v(i, b) : 0.0);
    c += h.fin(i, j);
  }
  h.vin(j) = c;
  for (Int i = 1; i <= nc; ++i) h.yin(i, j) = c > 0.0 ? h.fin(i, j) / c : st_.y(i, j);
  // (under a thermal Murphree efficiency the vapour leaves the stage below at its own temperature)
  const Real* tb = b <= ns ? (lay_.TV(b) && st_.TV.size() >= b ? &st_.TV(b) : &st_.T(b)) : nullptr;
  if (j < ns) h.tvin(j) = *tb, h.pvin(j) = st_.P(b);
  Real e = 0.0;
  if (c > 0.0) {
    std::vector<Real> yb(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) yb[size_t(i - 1)] = st_.y(i, b);
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL), zero = 0, one = 1;
    Int n = nc, status = 0;
    Real hv = 0.0, dh = 0.0;
    PPMON_ENTHV(tb, &st_.P(b), yb.data(), &n, comps.data(), opt(b), &level, &zero, &one, &hv, &dh, &status);
    e = hv * c;
  }
  h.hin(j) = lay_.hykind(j) >= 2 && c > 0.0 ? e / c : e;
}

// The vapour rising onto stage j from more than the stage below: the feeds' vapour parts and
// what each vapour link brings, with their enthalpy; at the stage below's pressure (the stage's
// own on the bottom stage, or where the column asks for it) and the temperature of its enthalpy.
void ColumnValues::own_vapour(Int j) {
  cmb::HydArrays& h = hyd_;
  const Int nc = sh_.nc, ns = sh_.nstg;
  const Thermo& th = st_.th;
  const IVec comps = th.idx.sub(1, nc);
  const auto opt = [&](Int set) { return th.kops.size() >= 6 * set ? &th.kops(6 * (set - 1) + 1) : nullptr; };
  const colstate::FeedArrays& fa = st_.feeds;
  for (Int i = 1; i <= nc; ++i) h.fin(i, j) = 0.0;
  Real c = 0.0, e = 0.0;
  const bool fed = sh_.sv && !(j <= ls_.noin.size() && (ls_.noin(j) & 1) != 0);
  for (Int f = 1; fed && f <= sh_.nin; ++f) {
    if (lay_.code(ls_.dest2, f) != j || f > fa.vf.size() || f > fa.fb.size()) continue;
    const Real a = fa.fb(f) * std::clamp(fa.vf(f), 0.0, 1.0);
    for (Int i = 1; i <= nc; ++i) h.fin(i, j) += a * fa.yf(i, f);
    c += a, e += a * fa.hv(f);
  }
  std::vector<Real> y(static_cast<size_t>(nc));
  for (Int t = j + 1 <= ls_.ipv.size() ? ls_.ipv(j) : 1; j + 1 <= ls_.ipv.size() && t < ls_.ipv(j + 1); ++t) {
    const Int q = ls_.isv(t);
    if (!lay_.V(q)) continue;
    const Real sigma = st_.fv(ls_.iev(t));
    Real vq = 0.0;
    for (Int i = 1; i <= nc; ++i) h.fin(i, j) += sigma * st_.v(i, q), vq += st_.v(i, q);
    if (!(vq > 0.0)) continue;
    for (Int i = 1; i <= nc; ++i) y[size_t(i - 1)] = st_.v(i, q) / vq;
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL), zero = 0, one = 1;
    Int n = nc, status = 0;
    Real hv = 0.0, dh = 0.0;
    const Real tq = lay_.TV(q) && st_.TV.size() >= q ? st_.TV(q) : st_.T(q);
    PPMON_ENTHV(&tq, &st_.P(q), y.data(), &n, comps.data(), opt(q), &level, &zero, &one, &hv, &dh, &status);
    c += sigma * vq, e += sigma * vq * hv;
  }
  h.vin(j) = c;
  for (Int i = 1; i <= nc; ++i) h.yin(i, j) = c > 0.0 ? h.fin(i, j) / c : st_.y(i, j);
  const Int from = j >= ns || KDXR_RDTPSR.on(61) ? j : j + 1;
  h.pvin(j) = st_.P(from), h.tvin(j) = st_.T(from);
  if (!(c > 0.0)) return;
  h.hin(j) = e / c;
  for (Int i = 1; i <= nc; ++i) y[size_t(i - 1)] = h.yin(i, j);
  h.tvin(j) = cmb::vapour_temperature(h.tvin(j), h.pvin(j), y, h.hin(j), comps, opt(j));
}

bool ColumnValues::get_hyd(const Item& it, Real& x, Real& u, Real& l, Real& s) const {
  if (it.kind != K::SEC && it.kind != K::HY) return false;
  if (!hyd_.complete) return mark("the hydraulic arrays of the column (they are not laid out)"), true;
  cmb::hydraulic_box(hyd_unknown(it), ls_.intv, ls_.realv, hyd_, x, l, u, s);
  return true;
}

bool ColumnValues::set_hyd(const Item& it, Real x) {
  if (it.kind != K::SEC && it.kind != K::HY) return false;
  if (!hyd_.complete) return mark("the hydraulic arrays of the column (they are not laid out)"), true;
  cmb::hydraulic_store(hyd_unknown(it), ls_.intv, ls_.realv, hyd_, x);
  return true;
}

}  // namespace kdx::rd3
