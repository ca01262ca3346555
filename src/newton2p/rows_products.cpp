// The product and stream rows of the two-phase Newton system in stream mode: the decanted
// free water's product, the products, stage flows, duties, feed drops and the subcooling.
#include <algorithm>
#include <functional>

#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

// The free-water product: water alone, the decanted flow at the decanted water's enthalpy, the
// condenser's pressure and temperature. A free-water product where nothing decants has no flow.
bool Rows::free_water_product_row(Int p, Int slot) {
  const Int t = ls_.prodtype(p), b = ls_.prodstage(p);
  const bool fwd = decanted_draw(b, t);
  const Int ncmp = sh_.frac ? sh_.nc : sh_.nctot;
  const Real sf = sf_, sc = sf_ * sh_scale_;
  const Real share = decanted_share(t);
  auto w = [&] { return fwd ? share * free_water_unknown() : 0.0; };
  auto g = [&](Real v) { return v < 0.0 ? std::min(v, -1.0e-8) : std::max(v, 1.0e-8); };
  const Int pF = pstream(K::PROD, p, sh_.frac ? 1 : ncmp + 1);
  if (slot <= ncmp) {
    const Int i = slot;
    const Real own = i == water() ? w() : 0.0;
    if (sh_.frac) {
      const Int pz = pstream(K::PROD, p, 5 + i);
      if (mode_ == Mode::Residual) res(own / sf - xat(pF) * xat(pz));
      put(pF, [&] { return -xat(pz); });
      put(pz, [&] { return -g(xat(pF)); });
    } else {
      const Int pc = pstream(K::PROD, p, i);
      if (mode_ == Mode::Residual) res(own / sf - xat(pc));
      put(pc, [&] { return -1.0; });
    }
    if (fwd && i == water()) put(pW(), [&] { return share / sf; });
    return true;
  }
  const Int r = slot - ncmp;
  if (r == 1) {  // total flow
    if (mode_ == Mode::Residual) res(w() / sf - xat(pF));
    put(pF, [&] { return -1.0; });
    if (fwd) put(pW(), [&] { return share / sf; });
    return true;
  }
  if (r == 2) {  // molar enthalpy
    const Int ph = pstream(K::PROD, p, sh_.frac ? 4 : ncmp + 2);
    if (mode_ == Mode::Residual) res(w() * hw_out() / sc - xat(ph) * xat(pF));
    put(pF, [&] { return -xat(ph); });
    put(ph, [&] { return -g(xat(pF)); });
    if (fwd) put(pW(), [&] { return share * hw_out() / sc; });
    put(tw_column(water_subcooled()), [&] {
      return w() * (water_subcooled() ? d->dhWsdT : d->dhWdT) / (sc * st_);
    });
    if (sh_.pv[6]) pslope(b, [&] { return w() * dhw_out_dp() * sp() / sc; });
    return true;
  }
  if (r == 3) return product_pressure_row(p, b, ncmp);
  const bool ws = water_subcooled();
  if (r == 4) {  // temperature: the water's
    const Int pt = pstream(K::PROD, p, 2);
    if (mode_ == Mode::Residual) res(tw_out() * st_ - xat(pt));
    put(pt, [&] { return -1.0; });
    put(tw_column(ws), [&] { return tw_moves(ws); });
    return true;
  }
  // molar volume of the free water
  const Real svs = DU_RDREA4.r(18);
  const Int pvol = pstream(K::PROD, p, 5);
  if (mode_ == Mode::Residual) res(free_water_volume(tw_out()) / svs - xat(pvol));
  put(pvol, [&] { return -1.0; });
  put(tw_column(ws), [&] { return tw_moves(ws) * dfree_water_volume_dt(tw_out()) / (svs * st_); });
  if (sh_.pv[6]) pslope(b, [&] { return dfree_water_volume_dp(tw_out()) * sp() / svs; });
  return true;
}

// A product's pressure is its stage's.
bool Rows::product_pressure_row(Int p, Int b, Int ncmp) {
  const Int pp = pstream(K::PROD, p, sh_.frac ? 3 : ncmp + 3);
  if (mode_ == Mode::Residual) res(st->P(b) / DU_RDREA4.r(15) - xat(pp));
  put(pp, [&] { return -1.0; });
  if (sh_.pv[6]) pslope(b, [] { return 1.0; });
  return true;
}

// Product p's relations: its component flows, total, molar enthalpy and pressure (and in the
// fraction form its temperature and molar volume) are those of the share of the stage's phase
// it draws. slot follows the product's unknowns.
bool Rows::product_row(Int p, Int slot) {
  const Int t = ls_.prodtype(p), kind = t >= 10 ? t - 10 : t, b = ls_.prodstage(p), n = sh_.nstg;
  if (kind == 3) return free_water_product_row(p, slot);
  const bool vap = kind == 1, whole = t >= 10;
  const bool draw = !whole && (vap ? b > 1 : b < n);
  const Int ncmp = sh_.frac ? sh_.nc : sh_.nctot;
  const Real sf = sf_, sc = sf_ * sh_scale_;
  auto factor = [&] { return draw ? (vap ? st->fV(b) : st->fL(b)) - 1.0 : 1.0; };
  auto pflow = [&](Int m) { return vap ? pv(m, b) : pl(m, b); };
  auto has_flow = [&](Int m) { return vap ? code(m) >= 0 : code(m) <= 0; };
  auto flow = [&](Int m) { return vap ? st->v(m, b) : st->l(m, b); };
  auto total = [&] { return vap ? st->Vs(b) : st->Ls(b); };
  const Int pdraw = draw ? (vap ? pfV(b) : pfL(b)) : 0;
  // The phase's temperature: the vapour's own when it has one.
  const Int ptb = vap && sh_.tv ? pTV(b) : pT(b);
  auto tb = [&] { return vap && sh_.tv ? st->TV(b) : st->T(b); };
  const Int pF = pstream(K::PROD, p, sh_.frac ? 1 : ncmp + 1);
  const bool sub = subcooled_draw(b, kind);
  // The whole liquid drawn from a condenser that decants takes the free water with it.
  const bool fwd = decanted_draw(b, t);
  auto g = [&](Real v) { return v < 0.0 ? std::min(v, -1.0e-8) : std::max(v, 1.0e-8); };
  auto flows_of_phase = [&](auto&& d) {
    for (Int m = 1; m <= sh_.nc; ++m)
      if (has_flow(m)) put(pflow(m), [&] { return d(m) * chain(pflow(m), flow(m)); });
  };
  if (slot <= ncmp) {
    const Int i = slot;
    if (sh_.frac) {
      const Int pz = pstream(K::PROD, p, 5 + i);
      if (mode_ == Mode::Residual) res(factor() * flow(i) / sf - xat(pF) * xat(pz));
      put(pF, [&] { return -xat(pz); });
      put(pz, [&] { return -g(xat(pF)); });
    } else {
      const Int pc = pstream(K::PROD, p, i);
      if (mode_ == Mode::Residual) res(factor() * flow(i) / sf - xat(pc));
      put(pc, [&] { return -1.0; });
    }
    if (mode_ == Mode::Residual && fwd && i == water()) out(r_) += decanted() / sf;
    if (has_flow(i)) put(pflow(i), [&] { return factor() * chain(pflow(i), flow(i)) / sf; });
    if (fwd && i == water()) put(pW(), [&] { return free_water_split().drawn / sf; });
    if (draw) put(pdraw, [&] { return flow(i) / sf; });
    return true;
  }
  const Int r = slot - ncmp;
  if (r == 1) {  // total flow
    if (mode_ == Mode::Residual) res((factor() * total() + (fwd ? decanted() : 0.0)) / sf - xat(pF));
    put(pF, [&] { return -1.0; });
    flows_of_phase([&](Int) { return factor() / sf; });
    if (fwd) put(pW(), [&] { return free_water_split().drawn / sf; });
    if (draw) put(pdraw, [&] { return total() / sf; });
    return true;
  }
  if (r == 2) {  // molar enthalpy
    const Int ph = pstream(K::PROD, p, sh_.frac ? 4 : ncmp + 2);
    auto hs = [&] { return sub ? UU_KDXC10.r(6) : vap ? st->hV(b) : st->hL(b); };
    if (mode_ == Mode::Residual)
      res((factor() * hs() * total() + (fwd ? decanted() * hw_out() : 0.0)) / sc - xat(ph) * xat(pF));
    put(pF, [&] { return -xat(ph); });
    put(ph, [&] { return -g(xat(pF)); });
    flows_of_phase([&](Int m) {
      return factor() * (sub ? d->hsubp[size_t(m - 1)] : vap ? d->hvp(m, b) : d->hlp(m, b)) / sc;
    });
    if (fwd) put(pW(), [&] { return free_water_split().drawn * hw_out() / sc; });
    // The free water leaves at the draw's temperature too.
    put(ptb, [&] {
      const Real dh = sub ? reflux_dt1() : vap ? d->dhVdT[size_t(b - 1)] : d->dhLdT[size_t(b - 1)];
      return (factor() * total() * dh + (fwd ? decanted() * dhw_out_dt1() : 0.0)) / (sc * st_);
    });
    if (sub && pSub())
      put(pSub(), [&] {
        const Real w = fwd && water_subcooled() ? decanted() * d->dhWsdT : 0.0;
        return (factor() * total() * KDXR_RDHDIR.r(rdhdir::DHDT) + w) / (sc * st_);
      });
    if (sh_.pv[6])
      pslope(b, [&] {
        const Real dh = sub ? KDXR_RDHDIR.r(rdhdir::DHDP) : vap ? d->dhVdP[size_t(b - 1)] : d->dhLdP[size_t(b - 1)];
        return (factor() * total() * dh + (fwd ? decanted() * dhw_out_dp() : 0.0)) * sp() / sc;
      });
    if (draw) put(pdraw, [&] { return hs() * total() / sc; });
    return true;
  }
  if (r == 3) return product_pressure_row(p, b, ncmp);
  if (r == 4) {  // temperature: a subcooled draw's follows the condenser's only by given degrees,
                 // or is the reflux's own unknown
    const Int pt = pstream(K::PROD, p, 2);
    if (mode_ == Mode::Residual) res((sub ? UU_KDXC10.r(uufw::TSUB) : tb()) * st_ - xat(pt));
    put(pt, [&] { return -1.0; });
    if (sub && pSub()) put(pSub(), [&] { return 1.0; });
    else if (!sub || UU_KDXRC1.i(uurc1::SUBCOOL) == 2) put(ptb, [&] { return 1.0; });
    return true;
  }
  // molar volume; a subcooled draw's at its own temperature, which follows the condenser's
  // only for a reflux given by degrees of subcooling (or the reflux's own unknown)
  const Real svs = DU_RDREA4.r(18);
  const Int pvol = pstream(K::PROD, p, 5);
  auto tv = [&] { return sub ? UU_KDXC10.r(uufw::TSUB) : tb(); };
  if (fwd) return decanted_volume_row(pvol, b, pdraw, sub, factor, total);
  if (mode_ == Mode::Residual) res(phase_volume(vap, b, tv(), phase_flows(vap, b)) / svs - xat(pvol));
  put(pvol, [&] { return -1.0; });
  flows_of_phase([&](Int m) { return dvolume_dflow(vap, b, tv(), m) / svs; });
  const bool own_t = sub && pSub();
  put(own_t ? pSub() : ptb, [&] {
    return sub && !own_t && UU_KDXRC1.i(uurc1::SUBCOOL) != 2 ? 0.0 : dvolume_dt(vap, b, tv()) / (svs * st_);
  });
  if (sh_.pv[6]) pslope(b, [&] { return dvolume_dp(vap, b, tv()) * sp() / svs; });
  return true;
}

// The molar volume of the condenser's liquid drawn with the decanted water: the two liquids'
// volumes weighted by their flows, v = (Fl vL + W vW) / (Fl + W), Fl = f Ls(1) (the results
// recombine the product's density so). Entries in the liquid's flows, the draw ratio, W, the
// condenser's temperature and its pressure.
bool Rows::decanted_volume_row(Int pvol, Int b, Int pdraw, bool sub, const std::function<Real()>& factor, const std::function<Real()>& total) {
  const Real svs = DU_RDREA4.r(18);
  Real f = 0.0, lt = 0.0, w = 0.0, fl = 0.0, dtot = 1.0, t = 0.0, vl = 0.0, vw = 0.0, v = 0.0;
  if (values()) {
    f = factor(), lt = total(), w = decanted(), fl = f * lt, t = sub ? UU_KDXC10.r(uufw::TSUB) : st->T(b);
    const Real tot = fl + w;
    dtot = tot < 0.0 ? std::min(tot, -1.0e-30) : std::max(tot, 1.0e-30);
    vl = phase_volume(false, b, t, phase_flows(false, b)), vw = free_water_volume(t);
    v = (fl * vl + w * vw) / dtot;
  }
  if (mode_ == Mode::Residual) res(v / svs - xat(pvol));
  put(pvol, [&] { return -1.0; });
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) <= 0)
      put(pl(m, b), [&] {
        return (fl * dvolume_dflow(false, b, t, m) + f * (vl - v)) * chain(pl(m, b), st->l(m, b)) / (dtot * svs);
      });
  if (pdraw) put(pdraw, [&] { return lt * (vl - v) / (dtot * svs); });
  put(pW(), [&] { return free_water_split().drawn * (vw - v) / (dtot * svs); });
  put(tw_column(sub), [&] {
    return tw_moves(sub) * (fl * dvolume_dt(false, b, t) + w * dfree_water_volume_dt(t)) / (dtot * svs * st_);
  });
  if (sh_.pv[6])
    pslope(b, [&] { return (fl * dvolume_dp(false, b, t) + w * dfree_water_volume_dp(t)) * sp() / (dtot * svs); });
  return true;
}

// Stage s's total liquid (vapour) flow as an unknown of its own: the sum of the stage's
// component flows of that phase, so that a flowsheet may hold it in place of a column
// specification.
bool Rows::stage_flow_row(Int s, bool liquid) {
  const Int pq = pos_.of(liquid ? K::LIQ_FLOW : K::VAP_FLOW, s);
  if (pq == 0) return why_ = 10, false;
  if (mode_ == Mode::Residual) res((liquid ? st->Ls(s) : st->Vs(s)) / sf_ - xat(pq));
  for (Int m = 1; m <= sh_.nc; ++m) {
    if (liquid ? code(m) > 0 : code(m) < 0) continue;
    const Int pm = liquid ? pl(m, s) : pv(m, s);
    put(pm, [&, m, pm] { return chain(pm, liquid ? st->l(m, s) : st->v(m, s)) / sf_; });
  }
  put(pq, [] { return -1.0; });
  return true;
}

// The total condenser duty is the condenser stage's duty and, for a subcooled reflux, the
// subcooling duty beside it. The condenser's duty is an unknown, or given with its stage's
// balance; the subcooling duty an unknown. A condenser duty outside the system (no balance of
// its own) and a fixed subcooling's duty are values the open solve never updates, and a total
// held to them would be wrong.
bool Rows::condenser_duty_row() {
  const Int pt = pos_.of(K::TCOND_HDUTY), pq = pos_.of(K::DUTY, 1);
  const bool sub = UU_KDXRC1.i(uurc1::SUBCOOL) >= 1;
  const Int ps = sub && subcooling_duty_unknown() ? pos_.of(K::SCDUTY) : 0;
  if (pt == 0 || (pq == 0 && lay_.duty_code(1) != 1) || (sub && ps == 0)) return why_ = 14, false;
  if (mode_ == Mode::Residual) res(xat(pt) - st->Q(1) / (sf_ * sh_scale_) - (ps != 0 ? xat(ps) : 0.0));
  put(pt, [] { return 1.0; });
  if (pq != 0) put(pq, [] { return -1.0; });
  if (ps != 0) put(ps, [] { return -1.0; });
  return true;
}

// Feed f enters its stage at the stage's pressure: its own pressure less its drop, the drop an
// unknown of the system (a drop given without its unknown is not built).
bool Rows::feed_drop_row(Int f) {
  const Int pd = pos_.of(K::PRDROP, 0, f), pp = pstream(K::FEED, f, sh_.frac ? 3 : sh_.nctot + 3);
  const Int s = feed_home(ls_, f);
  if (pd == 0 || pp == 0 || s < 1 || s > sh_.nstg) return why_ = 15, false;
  if (mode_ == Mode::Residual) res(xat(pp) - xat(pd) - st->P(s) / sp());
  put(pp, [] { return 1.0; });
  if (sh_.pv[6]) pslope(s, [] { return -1.0; });
  put(pd, [] { return -1.0; });
  return true;
}

// Stage s's duty is what its inlet heat streams bring less what its outlet heat streams take.
// The condenser's outlet heat streams carry its duty less the subcooling duty, which the
// balance adds back once (not once a stream).
bool Rows::heat_stream_row(Int s) {
  const Int pq = pos_.of(K::DUTY, s);
  if (pq == 0) return why_ = 9, false;
  bool out = false;
  for (Int h = 1; h <= sh_.nqout; ++h) out = out || ls_.hqout(h) == s;
  const bool sub = s == 1 && out && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1;
  if (mode_ == Mode::Residual) {
    // The stage duty with its heat loss, as the duty unknown stands for it.
    Real r = st->Q(s) / (sf_ * sh_scale_);
    for (Int h = 1; h <= sh_.nqin; ++h)
      if (ls_.hqin(h) == s) r -= xat(pstream(K::HEATIN, h, 1));
    for (Int h = 1; h <= sh_.nqout; ++h)
      if (ls_.hqout(h) == s) r += xat(pstream(K::HEATOUT, h, 1));
    if (sub) r += KDXR_KDXRC5.r(12) / (sf_ * sh_scale_);
    res(r);
  }
  put(pq, [&] { return 1.0; });
  for (Int h = 1; h <= sh_.nqin; ++h)
    if (ls_.hqin(h) == s) put(pstream(K::HEATIN, h, 1), [&] { return -1.0; });
  for (Int h = 1; h <= sh_.nqout; ++h)
    if (ls_.hqout(h) == s) put(pstream(K::HEATOUT, h, 1), [&] { return 1.0; });
  if (sub && subcooling_duty_unknown()) put(pos_.of(K::SCDUTY), [&] { return 1.0; });
  return true;
}

// The reflux's temperature is the condenser's less the degrees of subcooling, both unknowns.
bool Rows::subcooling_row() {
  const Int pts = pos_.of(K::SCTEMP), pdt = pos_.of(K::DEGSUB);
  if (pts == 0 || pdt == 0) return why_ = 5, false;
  if (mode_ == Mode::Residual)
    res((st->T(1) - KDXR_KDXRC5.r(kdxrc5::TSUB) - KDXR_KDXRC5.r(kdxrc5::DTSUB)) * st_);
  put(pT(1), [] { return 1.0; });
  put(pts, [] { return -1.0; });
  put(pdt, [] { return -1.0; });
  return true;
}

// The subcooling duty is what cooling the condenser's liquid from its own to the reflux's
// temperature takes: the reflux's alone, or with the distillate drawn with it (the draw factor),
// and all the decanted water's beside it.
bool Rows::subcooling_duty_row() {
  const Int pq = pos_.of(K::SCDUTY), pts = pSub();
  if (pq == 0 || pts == 0) return why_ = 5, false;
  const Real sc = sf_ * sh_scale_;
  const bool both = UU_KDXRC1.i(24) == 0;
  auto g = [&] { return both ? st->fL(1) : 1.0; };
  auto dh = [&] { return UU_KDXC10.r(6) - st->hL(1); };
  const bool ws = water_subcooled() && pW() > 0, hw = held(1);
  const Real fw = ws ? -fw_flow(1) : 0.0;
  auto dw = [&] { return ws ? st->hWsub - DU_RDREA4.r(12) : 0.0; };
  // The reflux's enthalpy at its temperature less the stage's liquid's at its own (with held
  // water, the liquid less that water at the free water's).
  auto cooled = [&] { return hw ? st->Ls(1) * UU_KDXC10.r(6) - liquid_out() : dh() * st->Ls(1); };
  if (mode_ == Mode::Residual) res((KDXR_KDXRC5.r(12) - cooled() * g() - fw * dw()) / sc);
  put(pq, [] { return 1.0; });
  if (ws) put(pW(), [&] { return fw_slope(1) * dw() / sc; });
  for (Int m = 1; m <= sh_.nc; ++m)
    if (code(m) <= 0)
      put(pl(m, 1), [&] {
        return -(d->hsubp[size_t(m - 1)] - (hw ? dliquid_out_dl(m) : d->hlp(m, 1))) * g() * chain_l(m, 1) / sc;
      });
  if (both) put(pfL(1), [&] { return -cooled() / sc; });
  put(pts, [&] { return -(KDXR_RDHDIR.r(rdhdir::DHDT) * st->Ls(1) * g() + fw * (ws ? d->dhWsdT : 0.0)) / (sc * st_); });
  put(pT(1), [&] {
    const Real liquid = hw ? dliquid_out_dt() : d->dhLdT[0] * st->Ls(1);
    return (liquid * g() + fw * (ws ? d->dhWdT : 0.0)) / (sc * st_);
  });
  if (sh_.pv[6])
    pslope(1, [&] {
      const Real w = ws ? fw * (d->dhWdP - d->dhWsdP) : 0.0;
      const Real liquid = hw ? dliquid_out_dp() - KDXR_RDHDIR.r(rdhdir::DHDP) * st->Ls(1)
                             : (d->dhLdP[0] - KDXR_RDHDIR.r(rdhdir::DHDP)) * st->Ls(1);
      return (liquid * g() + w) * sp() / sc;
    });
  return true;
}

}  // namespace kdx::cmb::rowwalk
