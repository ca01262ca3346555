// The hydraulic rows of the two-phase Newton system: the vapour to a stage, its liquid, the
// decanting condenser's liquids, and the section results.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/sizing/tpsr.h"
#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

// The shared hydraulic rows' view of stage j: its quantities, and its entries as they come.
struct Rows::HydTerms : hyd::Terms {
  HydTerms(Rows& r, Int j, Int family = 0, Int sec = 0) : r(r), j(j), family(family), sec(sec) {}
  Real quantity(int k) const override { return r.aval(j, k); }
  void slope(int k, Real w) override { r.put(r.pa(j, k), [w] { return w; }); }
  void param(Int m, Real w) override { r.put(r.pos_.of(K::SEC, m, family, sec), [w] { return w; }); }
  Rows& r;
  Int j, family, sec;
};

// The hydraulic rows are built for rated and sized tray and packed stages above the bottom,
// with the stage pressures as unknowns, and with the feeds' vapour joining them through the
// column's flash.
bool Rows::hydraulics_built(Int j) {
  const Int q = lay_.hycode(j);
  // (the sections' drops set each stage's pressure: not the profile form's line)
  if (!pressures_built(1) || profile_form()) return why_ = 10, false;
  // (the bottom stage's vapour is the feeds' alone)
  if ((j >= sh_.nstg && !vapour_in(j)) || q < 2 || q > 6) return why_ = 13, false;
  // A feed's vapour part joins through the column's flash or the open feed's own unknowns; a
  // feed entering whole sends its vapour share (of the whole feed's composition and enthalpy,
  // as the rating takes it), its liquid share staying in the stage's liquid load.
  return true;
}

Real Rows::feed_vapour_heat(Int f, Int j) const {
  if (column_flashes(f)) return st->FB(f) * std::clamp(ls_.fvf(f), 0.0, 1.0) * st->hvf(f);
  // (the part enthalpy's unknown is h over the enthalpy scale)
  if (open_feed(f)) return st->FB(f) * open_b(f) * sh_scale_ * xat(pfl(f, 4));
  const Real pf = sh_.frac ? xat(pstream(K::FEED, f, 1)) : 1.0;
  const Real ph = xat(pstream(K::FEED, f, sh_.frac ? 4 : sh_.nctot + 2));
  const Real sum = sh_.frac && sh_.flashes ? 1.0 : feed_sum(f);
  return sf_ * sh_scale_ * vapour_share(f, j) * pf * sum * ph;
}

// The stage's hydraulic properties at the current state (with their slopes in the Jacobian
// walk): the stage's liquid at its state and load, the vapour from below at the hydraulic
// unknowns' temperature and pressure.
void Rows::hyd_stage(Int j) {
  const bool slopes = mode_ == Mode::Jacobian;
  if (mode_ == Mode::Pattern || (hj_ == j && hslopes_ == slopes)) return;
  std::vector<Real> lf(static_cast<size_t>(sh_.nc)), vf(lf);
  const bool own = vapour_in(j);
  for (Int i = 1; i <= sh_.nc; ++i) {
    lf[size_t(i - 1)] = st->l(i, j);
    vf[size_t(i - 1)] = !own ? st->v(i, j + 1) : code(i) >= 0 ? sf_ * xat(phy(j, HY_VTOC, i)) : 0.0;
  }
  ho_ = stage_hydraulics(sh_, ls_.complist, st->popt, j, st->T(j), st->P(j), lf.data(), st->fL(j) * st->Ls(j),
                         aval(j, 3), aval(j, 4), vf.data(), vapour_total(j), slopes);
  hj_ = j, hslopes_ = slopes;
}

// The section results of the walk's state, with their derivatives in the Jacobian walk.
bool Rows::hyd_sections() {
  const bool slopes = mode_ == Mode::Jacobian;
  if (mode_ == Mode::Pattern || (have_sec_ && sec_slopes_ == slopes)) return true;
  const Int ns = sh_.nstg;
  std::vector<Real> w[tpsr::eo::kStageArrays], p(static_cast<size_t>(ns), 0.0);
  static constexpr int kFrom[tpsr::eo::kStageArrays] = {1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto& v : w) v.assign(static_cast<size_t>(ns), 0.0);
  for (Int j = 1; j <= ns; ++j) {
    if (lay_.hycode(j) < 2) continue;
    p[size_t(j - 1)] = aval(j, 4);
    for (int k = 0; k < tpsr::eo::kStageArrays; ++k) w[k][size_t(j - 1)] = aval(j, kFrom[k]);
  }
  const Int status = section_results(sh_, ls_.intv, ls_.realv, p.data(), w, sec_, slopes ? &secd_ : nullptr);
  have_sec_ = status == 0, sec_slopes_ = slopes;
  return have_sec_;
}

bool Rows::hydraulic_row(const Item& e) {
  const Int j = e.s, item = e.a, b = e.b;
  if (!hydraulics_built(j)) return false;
  hyd_stage(j);
  if (item == HY_VTOC) return vapour_component_row(j, b);
  if (item == HY_VTO) return vapour_row(j, b);
  if (item == HY_L && b <= 6 && decants(j)) return decanted_liquid_row(j, int(b) - 1);
  if (item == HY_L && b <= 6) return hydraulic_liquid_row(j, int(b) - 1);
  if (item == HY_L) return hydraulic_log_row(j, b == 7);
  if (item == HY_PRDROP) return segment_drop_row(j);
  return hydraulic_result_row(j, item, b);
}

// The vapour's component flow i: the stage below's and the feeds'.
bool Rows::vapour_component_row(Int j, Int i) {
  const bool below = j < sh_.nstg;
  if (mode_ == Mode::Residual) {
    Real flow = below ? st->v(i, j + 1) : 0.0;
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (feed_vapour_loads(sh_, ls_, f, j)) flow += feed_vapour(f, j, i);
    res(xat(phy(j, HY_VTOC, i)) - flow / sf_);
  }
  feed_vapour_entries(j, [&](Int f) { feed_component_entries(f, j, i); });
  if (below) put(pv(i, j + 1), [&] { return -chain_v(i, j + 1) / sf_; });
  put(phy(j, HY_VTOC, i), [] { return 1.0; });
  return true;
}

// Row b of the vapour to stage j: its mass and volume flows, temperature, pressure, molar
// enthalpy, molecular weight, density and viscosity.
bool Rows::vapour_row(Int j, Int b) {
  const Real sf = sf_, shf = sf_ * sh_scale_, s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20);
  const bool own = vapour_in(j);
  const Real G = mode_ == Mode::Pattern ? 0.0 : vapour_total(j);
  auto ax = [&](int k) { return pa(j, k); };
  auto yv = [&](auto&& dflow) { vapour_flow_entries(j, own, dflow); };
  auto tv_entry = [&](auto&& dt) { put(ax(3), [&] { return dt() / st_; }); };
  auto pv_entry = [&](auto&& dp) { put(ax(4), [&] { return dp() * sp(); }); };
  switch (b) {
    case 1: {  // vapour mass flow
      if (mode_ == Mode::Residual) res((aval(j, 1) - ho_.O(25)) / sf);
      yv([&](Int m) { return -(dg(4, m - 1) * G + ho_.O(20)) / sf; });
      put(ax(1), [] { return 1.0; });
      return true;
    }
    case 2: {  // vapour volume flow
      if (mode_ == Mode::Residual) res((aval(j, 2) - ho_.O(26)) / sf);
      yv([&](Int m) { return -(dg(5, m - 1) * G + ho_.O(21)) / sf; });
      tv_entry([&] { return -dg(5, sh_.nc) * G / sf; });
      pv_entry([&] { return -dg(5, sh_.nc + 1) * G / sf; });
      put(ax(2), [] { return 1.0; });
      return true;
    }
    case 3: {  // its temperature: the stage below's, or the one of the mixture's enthalpy
      if (own) {
        const Real h = aval(j, 5);
        if (mode_ == Mode::Residual) res((h - ho_.O(24)) * G / shf);
        yv([&](Int m) { return (-dg(7, m - 1) * G + (h - ho_.O(24))) / shf; });
        tv_entry([&] { return -dg(7, sh_.nc) * G / shf; });
        pv_entry([&] { return -dg(7, sh_.nc + 1) * G / shf; });
        put(ax(5), [&] { return G * sh_scale_ / shf; });
        return true;
      }
      // (the vapour's own temperature under a thermal Murphree efficiency)
      if (mode_ == Mode::Residual) res(xat(ax(3)) - (sh_.tv ? st->TV(j + 1) : st->T(j + 1)) * st_);
      put(sh_.tv ? pTV(j + 1) : pT(j + 1), [] { return -1.0; });
      put(ax(3), [] { return 1.0; });
      return true;
    }
    case 4: {  // its pressure: the stage below's
      const Int from = j == sh_.nstg || (own && KDXR_RDTPSR.on(61)) ? j : j + 1;
      if (mode_ == Mode::Residual) res(xat(ax(4)) - st->P(from) / sp());
      put(pP(from), [] { return -1.0; });
      put(ax(4), [] { return 1.0; });
      return true;
    }
    case 5: {  // its molar enthalpy carries the stage below's vapour enthalpy
      const Real h = aval(j, 5);
      const bool below = j < sh_.nstg;
      if (mode_ == Mode::Residual) {
        Real q = below ? st->Vs(j + 1) * st->hV(j + 1) : 0.0;
        for (Int f = 1; f <= sh_.nfeed && own; ++f)
          if (feed_vapour_loads(sh_, ls_, f, j)) q += feed_vapour_heat(f, j);
        res((h * G - q) / shf);
      }
      if (own) feed_vapour_entries(j, [&](Int f) { feed_enthalpy_entries(f, j); });
      if (below) {
        for (Int m = 1; m <= sh_.nc; ++m)
          if (code(m) >= 0)
            put(pv(m, j + 1), [&, m] { return ((own ? 0.0 : h) - d->hvp(m, j + 1)) * chain_v(m, j + 1) / shf; });
        put(pT(j + 1), [&] { return -st->Vs(j + 1) * d->dhVdT[size_t(j)] / (shf * st_); });
        put(pP(j + 1), [&] { return -st->Vs(j + 1) * d->dhVdP[size_t(j)] * sp() / shf; });
      }
      if (own) yv([&](Int) { return h / shf; });
      put(ax(5), [&] { return G * sh_scale_ / shf; });
      return true;
    }
    case 6: {  // molecular weight
      const Real a = aval(j, 6);
      if (mode_ == Mode::Residual) res((a - ho_.O(20)) * G / sf);
      yv([&](Int m) { return (-dg(4, m - 1) * G + (a - ho_.O(20))) / sf; });
      put(ax(6), [&] { return G / sf; });
      return true;
    }
    case 7: {  // density, as molecular weight over molar volume
      const Real a = aval(j, 7);
      if (mode_ == Mode::Residual) res((ho_.O(21) * a - ho_.O(20)) * G / sf);
      yv([&](Int m) { return ((dg(5, m - 1) * a - dg(4, m - 1)) * G + ho_.O(21) * a - ho_.O(20)) / sf; });
      tv_entry([&] { return dg(5, sh_.nc) * a * G / sf; });
      pv_entry([&] { return dg(5, sh_.nc + 1) * a * G / sf; });
      put(ax(7), [&] { return ho_.O(21) * s19 * G / sf; });
      return true;
    }
    default: {  // viscosity
      const Real a = aval(j, 8), sc = sf * s20;
      if (mode_ == Mode::Residual) res((a - ho_.O(23)) * G / sc);
      yv([&](Int m) { return (-dg(6, m - 1) * G + (a - ho_.O(23))) / sc; });
      tv_entry([&] { return -dg(6, sh_.nc) * G / sc; });
      pv_entry([&] { return -dg(6, sh_.nc + 1) * G / sc; });
      put(ax(8), [&] { return G * s20 / sc; });
      return true;
    }
  }
}

// The stage's drop is its pressure segment's.
bool Rows::segment_drop_row(Int j) {
  const Int k = hyd_segment(j);
  const Int first = k <= 1 ? 1 : ls_.pend(k - 1), last = k >= 1 ? ls_.pend(k) : 0;
  const Int pd = pos_.of(K::PDROP_SEC, 0, first, last);
  if (pd == 0) return why_ = 10, false;
  if (mode_ == Mode::Residual) res(xat(pa(j, 17)) - xat(pd));
  put(pd, [] { return -1.0; });
  put(pa(j, 17), [] { return 1.0; });
  return true;
}

// Rows of the stage's liquid (t = 0 mass flow, 1 volume flow, 2 molecular weight, 3 density,
// 4 viscosity, 5 surface tension); the load is fL Lt, the intensive rows are weighted by Lt.
bool Rows::hydraulic_liquid_row(Int j, int t) {
  const Real sf = sf_, s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20), s21 = DU_RDREA4.r(21);
  const bool values = mode_ != Mode::Pattern;
  // The stage's liquid total is the sum of its component flows (as the product rows take it).
  const Real lt = values ? st->Ls(j) : 0.0, fl = values ? st->fL(j) : 0.0, lh = fl * lt;
  const Real a = values ? aval(j, 9 + t) : 0.0;
  const bool draw = j < sh_.nstg && t <= 1;
  // Row value r(flows, Lt) and its slopes: dr/dl_m from the intensive group, dr/dLt.
  Real r = 0.0, sc = sf;
  std::function<Real(Int)> dl;
  std::function<Real()> dlt, dt, dp, dfl, down;
  if (values) switch (t) {
    case 0:
      r = a - ho_.O(13) * lh;
      dl = [&](Int m) { return -dg(0, m - 1) * lh; };
      dlt = [&] { return -ho_.O(13) * fl; };
      dfl = [&] { return -ho_.O(13) * lt; };
      down = [&] { return sf; };
      break;
    case 1:
      r = a - ho_.O(14) * lh;
      dl = [&](Int m) { return -dg(1, m - 1) * lh; };
      dlt = [&] { return -ho_.O(14) * fl; };
      dt = [&] { return -dg(1, sh_.nc) * lh; };
      dp = [&] { return -dg(1, sh_.nc + 1) * lh; };
      dfl = [&] { return -ho_.O(14) * lt; };
      down = [&] { return sf; };
      break;
    case 2:
      r = (a - ho_.O(13)) * lt;
      dl = [&](Int m) { return -dg(0, m - 1) * lt; };
      dlt = [&] { return a - ho_.O(13); };
      down = [&] { return lt; };
      break;
    case 3:
      r = (ho_.O(14) * a - ho_.O(13)) * lt;
      dl = [&](Int m) { return (dg(1, m - 1) * a - dg(0, m - 1)) * lt; };
      dlt = [&] { return ho_.O(14) * a - ho_.O(13); };
      dt = [&] { return dg(1, sh_.nc) * a * lt; };
      dp = [&] { return dg(1, sh_.nc + 1) * a * lt; };
      down = [&] { return ho_.O(14) * s19 * lt; };
      break;
    case 4:
      sc = sf * s20;
      r = (a - ho_.O(16)) * lt;
      dl = [&](Int m) { return -dg(2, m - 1) * lt; };
      dlt = [&] { return a - ho_.O(16); };
      dt = [&] { return -dg(2, sh_.nc) * lt; };
      dp = [&] { return -dg(2, sh_.nc + 1) * lt; };
      down = [&] { return s20 * lt; };
      break;
    default:
      sc = sf * s21;
      r = (a - ho_.O(19)) * lt;
      dl = [&](Int m) { return -dg(3, m - 1) * lt; };
      dlt = [&] { return a - ho_.O(19); };
      dt = [&] { return -dg(3, sh_.nc) * lt; };
      dp = [&] { return -dg(3, sh_.nc + 1) * lt; };
      down = [&] { return s21 * lt; };
      break;
  }
  if (t == 4) sc = sf * s20;
  if (t == 5) sc = sf * s21;
  if (mode_ == Mode::Residual) res(r / sc);
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) <= 0) put(pl(m, j), [&, m] { return (dl(m) + dlt()) * chain_l(m, j) / sc; });
  if (t == 1 || t >= 3) {
    put(pT(j), [&] { return dt() / (sc * st_); });
    put(pP(j), [&] { return dp() * sp() / sc; });
  }
  if (draw) put(pfL(j), [&] { return dfl() / sc; });
  put(pa(j, 9 + t), [&] { return down() / sc; });
  return true;
}

// Rows of a decanting condenser's liquid, both liquids together: the stage's own at the load
// Lh = fL Lt and the decanted water Wf beside it. Each molar property v the rows read is carried
// as a flow X = v Lh + vw Wf (the whole liquid's value times Lt = Lh + Wf); a row is
// base + kt Lt + sum of k X over the four properties (molecular weight, molar volume,
// viscosity, surface tension: groups 0 to 3 and values O1/O7, O2/O8, O3/O9, O6/O12).
bool Rows::decanted_liquid_row(Int j, int t) {
  const Real s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20), s21 = DU_RDREA4.r(21);
  static constexpr int kOwn[4] = {1, 2, 3, 6}, kWater[4] = {7, 8, 9, 12};
  const bool values = mode_ != Mode::Pattern;
  const Real ls = values ? st->Ls(j) : 0.0, fl = values ? st->fL(j) : 0.0, lh = fl * ls;
  const Real wf = values ? decanted_water() : 0.0, lt = lh + wf;
  const Real a = values ? aval(j, 9 + t) : 0.0;
  const auto carried = [&](int g) { return values ? ho_.O(kOwn[g]) * lh + ho_.O(kWater[g]) * wf : 0.0; };
  Real base = 0.0, kt = 0.0, k[4] = {0.0, 0.0, 0.0, 0.0}, sc = sf_, own = 0.0;
  switch (t) {
    case 0: base = a, k[0] = -1.0, own = sf_; break;                   // mass flow
    case 1: base = a, k[1] = -1.0, own = sf_; break;                   // volume flow
    case 2: kt = a, k[0] = -1.0, own = lt; break;                      // molecular weight
    case 3: k[1] = a, k[0] = -1.0, own = carried(1) * s19; break;      // density
    case 4: kt = a, k[2] = -1.0, sc = sf_ * s20, own = s20 * lt; break;  // viscosity
    default: kt = a, k[3] = -1.0, sc = sf_ * s21, own = s21 * lt; break;  // surface tension
  }
  // The row's slopes along Lh and Wf, and (through the liquid's composition, its temperature
  // and pressure) along the groups of the properties it carries.
  Real r = base + kt * lt, dlh = kt, dwf = kt;
  for (int g = 0; g < 4 && values; ++g)
    if (k[g] != 0.0) r += k[g] * carried(g), dlh += k[g] * ho_.O(kOwn[g]), dwf += k[g] * ho_.O(kWater[g]);
  const auto through = [&](Int m) {
    Real v = 0.0;
    for (int g = 0; g < 4; ++g) v += k[g] * lt * dg(g, m);
    return v;
  };
  if (mode_ == Mode::Residual) res(r / sc);
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) <= 0) put(pl(m, j), [&, m] { return (through(m - 1) + dlh * fl) * chain_l(m, j) / sc; });
  put(pW(), [&] { return dwf * decanted_water_slope() / sc; });
  if (t == 1 || t >= 3) {
    put(pT(j), [&] { return through(sh_.nc) / (sc * st_); });
    put(pP(j), [&] { return through(sh_.nc + 1) * sp() / sc; });
  }
  if (j < sh_.nstg) put(pfL(j), [&] { return dlh * ls / sc; });
  put(pa(j, 9 + t), [&] { return own / sc; });
  return true;
}

// The flow parameter and the reduced vapour load on the logarithms of the unknowns.
bool Rows::hydraulic_log_row(Int j, bool flow_parameter) {
  HydTerms t(*this, j);
  const Real r = flow_parameter ? hyd::flow_parameter_row(t) : hyd::reduced_load_row(t);
  if (mode_ == Mode::Residual) res(r);
  return true;
}

// A row on a section result: the unknown less the library's value, its entries the library's
// slopes along the stage's inputs and its section's parameters.
bool Rows::hydraulic_result_row(Int j, Int item, Int b) {
  namespace eo = tpsr::eo;
  if (!hyd_sections()) {
    fail_hydraulics();
    return true;
  }
  int k = 0, q = 1;
  Int own = 0;
  Real sc = 1.0;
  switch (item) {
    case HY_PDROPBL: k = eo::kDrop, own = pa(j, 17), sc = sp(); break;
    case HY_DRY: k = eo::kDry, own = phy(j, HY_DRY), sc = sp(); break;
    case HY_HEAD: k = eo::kHead, own = phy(j, HY_HEAD), sc = DU_RDREA4.r(22); break;
    case HY_FLD: k = eo::kFlood, own = phy(j, HY_FLD); break;
    case HY_HLD: k = eo::kHoldup, own = phy(j, HY_HLD); break;
    case HY_DIAM: k = eo::kDiameter, own = phy(j, HY_DIAM); break;
    case HY_PANEL: {
      const int x = int(b % 10);
      k = eo::kPanelFlood + x - 1, q = int(b / 10), own = phy(j, HY_PANEL, b), sc = x == 2 ? sp() : 1.0;
      break;
    }
    default: return why_ = 13, false;
  }
  const Int ns = sh_.nstg, slot = eo::slot(ns, k, q, j);
  // A bed whose data give no hold-up (or a flooded one) leaves the held liquid without a value.
  if (k == eo::kHoldup && mode_ != Mode::Pattern && !(sec_[size_t(slot)] > 0.0)) {
    if (status != kHydraulicsLost)
      block_message("CMBALF", 1, 2,
                    {"THE PACKING RATING GIVES NO LIQUID HOLD-UP FOR A STAGE WHOSE HOLD-UP IS GIVEN",
                     "(FLOODED, OR WITHOUT THE PACKING'S SPECIFIC AREA AND VOID FRACTION)."});
    status = kHydraulicsLost;
    return true;
  }
  // The section's parameters: a rated packed section's three (family 1), a rated tray
  // section's first five or, with its dry drop and head, all seven (family 2), a sized packed
  // section's four (family 3) and a sized tray section's three (family 4).
  const Int code = lay_.hycode(j), sec = hyd_section(j);
  const Int family = code == 2 ? 1 : code <= 4 ? 2 : code == 5 ? 3 : 4;
  const Int np = code == 2 ? 3 : code == 3 ? 5 : code == 4 ? 7 : code == 5 ? 4 : 3;
  HydTerms t(*this, j, family, sec);
  const Real target = hyd::section_row(t, sec_, mode_ == Mode::Jacobian ? &secd_ : nullptr, ns, j, k, q, int(np), sc);
  if (mode_ == Mode::Residual) res(xat(own) - target);
  put(own, [] { return 1.0; });
  return true;
}

}  // namespace kdx::cmb::rowwalk
