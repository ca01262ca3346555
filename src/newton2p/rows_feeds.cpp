// The feed rows of the two-phase Newton system in stream mode: the feeds' entries, the flashed
// feeds' splits and the open feed flashes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/props/ppmon.h"
#include "src/newton2p/feedsplit.h"
#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

bool Rows::stream_rows_built() {
  if ((sh_.pv[6] && !pressures_built(1)) || sh_.nsolid > 0) return why_ = 9, false;
  // A subcooled reflux is built for its draw; the subcooling duty's heat-balance terms are built
  // where that duty is an unknown of its own.
  if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !subcooling_duty_unknown())
    for (Int h = 1; h <= sh_.nqout; ++h)
      if (ls_.hqout(h) == 1) return why_ = 17, false;
  return true;
}

// A feed's component flow on the stage is share x flow x fraction (x SF in the flow form), so
// the scaled row has the unknowns' products as its entries.
void Rows::feed_component_entries(Int f, Int j, Int i) {
  if (column_flashes(f)) return flashed_feed_component_entries(f, j, i);
  if (open_feed(f)) return open_feed_component_entries(f, j, i);
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1), pz = pstream(K::FEED, f, 5 + i);
    put(pf, [&] { return feed_share(f, j) * xat(pz); });
    put(pz, [&] { return feed_share(f, j) * xat(pf); });
  } else {
    put(pstream(K::FEED, f, i), [&] { return feed_share(f, j); });
  }
}

// The feed's enthalpy flow is share x flow x molar enthalpy; the flow carries the fractions' sum.
void Rows::feed_enthalpy_entries(Int f, Int j) {
  if (column_flashes(f)) return flashed_feed_enthalpy_entries(f, j);
  if (open_feed(f)) return open_feed_enthalpy_entries(f, j);
  if (sh_.frac && sh_.flashes) {
    // With open feeds a feed's flow is not scaled by its fractions' sum.
    const Int pf = pstream(K::FEED, f, 1), ph = pstream(K::FEED, f, 4);
    put(pf, [&] { return feed_share(f, j) * xat(ph); });
    put(ph, [&] { return feed_share(f, j) * xat(pf); });
    return;
  }
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1), ph = pstream(K::FEED, f, 4);
    put(pf, [&] { return feed_share(f, j) * feed_sum(f) * xat(ph); });
    for (Int k = 1; k <= sh_.nctot; ++k)
      put(pstream(K::FEED, f, 5 + k), [&] { return feed_share(f, j) * xat(pf) * xat(ph); });
    put(ph, [&] { return feed_share(f, j) * xat(pf) * feed_sum(f); });
  } else {
    const Int ph = pstream(K::FEED, f, sh_.nctot + 2);
    for (Int k = 1; k <= sh_.nctot; ++k) put(pstream(K::FEED, f, k), [&] { return feed_share(f, j) * xat(ph); });
    put(ph, [&] { return feed_share(f, j) * feed_sum(f); });
  }
}

void Rows::flashed_feed_component_entries(Int f, Int j, Int i) {
  const Real sh = sh_scale_, sf = sf_;
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1);
    auto xf = [&] { return xat(pf); };
    put(pf, [&] { return split_share(f, j, i) * (xf() > 0.0 ? st->FB(f) / (xf() * sf) : 1.0); });
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return split_dc(f, j, i, m) * xf(); });
    put(pstream(K::FEED, f, 4), [&] { return split_dh(f, j, i) * sh / sf; });
  } else {
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return split_dc(f, j, i, m); });
    put(pstream(K::FEED, f, sh_.nctot + 2), [&] { return split_dh(f, j, i) * sh / sf; });
  }
}

// The entering vapour fraction ye = (vapour from below + the feeds' vapour parts)/D moves with
// a feed's vapour part: each of its component flows n by hv ([n = i] - ye), hv = (1 - E)/D.
void Rows::murphree_feed_entries(Int f, Int i, Real hv, Real ye) {
  const Real sh = sh_scale_, sf = sf_;
  auto weight = [&](Int n) { return hv * ((n == i ? 1.0 : 0.0) - ye); };
  auto by_flow = [&](Int m) {
    Real t = 0.0;
    for (Int n = 1; n <= sh_.nctot; ++n) t += d->feed.dcdf(true, n, m, f) * weight(n);
    return t;
  };
  auto by_enthalpy = [&] {
    Real t = 0.0;
    for (Int n = 1; n <= sh_.nctot; ++n) t += d->feed.dcdh(true, n, f) * weight(n);
    return t * sh;
  };
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1);
    auto xf = [&] { return xat(pf); };
    put(pf, [&] {
      // The vapour part is homogeneous in the feed's flow.
      const Real bt = std::clamp(ls_.fvf(f), 0.0, 1.0);
      Real t = 0.0;
      for (Int n = 1; n <= sh_.nctot; ++n) t += bt * st->yf(n, f) * weight(n);
      return xf() > 0.0 ? t * st->FB(f) / xf() : t * sf;
    });
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return by_flow(m) * sf * xf(); });
    put(pstream(K::FEED, f, 4), by_enthalpy);
  } else {
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return by_flow(m) * sf; });
    put(pstream(K::FEED, f, sh_.nctot + 2), by_enthalpy);
  }
}

// A feed entering whole sends its vapour share b of its own composition: SF b F z(i) (SF b f(i)
// in the flow form) in the entering fraction, SF b F sum(z) in D.
void Rows::murphree_whole_feed_entries(Int f, Int i, Real hv, Real ye) {
  auto g = [&] { return hv * (st->phi.size() >= f ? st->phi(f) : 1.0) * std::clamp(ls_.fvf(f), 0.0, 1.0) * sf_; };
  auto weight = [&](Int m) { return (m == i ? 1.0 : 0.0) - ye; };
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1);
    put(pf, [&] {
      Real t = 0.0;
      for (Int m = 1; m <= sh_.nc; ++m) t += xat(pstream(K::FEED, f, 5 + m)) * weight(m);
      return g() * t;
    });
    for (Int m = 1; m <= sh_.nc; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return g() * xat(pf) * weight(m); });
  } else {
    for (Int m = 1; m <= sh_.nc; ++m) put(pstream(K::FEED, f, m), [&] { return g() * weight(m); });
  }
}

void Rows::flashed_feed_enthalpy_entries(Int f, Int j) {
  const Real sh = sh_scale_, sf = sf_;
  if (sh_.frac) {
    const Int pf = pstream(K::FEED, f, 1);
    auto xf = [&] { return xat(pf); };
    put(pf, [&] { return split_heat_share(f, j) / sh * (xf() > 0.0 ? st->FB(f) / (xf() * sf) : 1.0); });
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return split_qf(f, j, m) * xf() / sh; });
    put(pstream(K::FEED, f, 4), [&] { return split_qh(f, j) / sf; });
  } else {
    for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return split_qf(f, j, m) / sh; });
    put(pstream(K::FEED, f, sh_.nctot + 2), [&] { return split_qh(f, j) / sf; });
  }
}

// The feed's liquid part is its hydrocarbon liquid (share 1 - b - w) and its free water (w).
void Rows::open_feed_component_entries(Int f, Int j, Int i) {
  const Real sf = sf_;
  const bool l = at_liquid(f, j), v = at_vapour(f, j), wi = i == water();
  auto fb = [&] { return st->FB(f); };
  auto g = [&] { return 1.0 - open_b(f) - open_w(f); };
  feed_flow_entries(f, [&] {
    return (l ? g() * xat(pxl(f, i)) + (wi ? open_w(f) : 0.0) : 0.0) + (v ? open_b(f) * xat(pyv(f, i)) : 0.0);
  });
  // (a water-only feed's parts are water alone)
  const bool part = lay_.flash_part(f, i);
  if (l && part) put(pxl(f, i), [&] { return g() * fb() / sf; });
  if (v && part) put(pyv(f, i), [&] { return open_b(f) * fb() / sf; });
  put(pfl(f, 1), [&] {
    if (!open_inside(f)) return 0.0;
    return ((l ? -xat(pxl(f, i)) : 0.0) + (v ? xat(pyv(f, i)) : 0.0)) * fb() / sf;
  });
  if (l && sh_.fw)
    put(pfl(f, 2), [&] { return open_w(f) > 0.0 ? ((wi ? 1.0 : 0.0) - xat(pxl(f, i))) * fb() / sf : 0.0; });
}

void Rows::open_feed_enthalpy_entries(Int f, Int j) {
  const Real sf = sf_, sh = sh_scale_;
  const bool l = at_liquid(f, j), v = at_vapour(f, j);
  auto fb = [&] { return st->FB(f); };
  // The part enthalpies' unknowns are h/SH, so the enthalpy flows read them as they stand.
  auto hl = [&] { return xat(pfl(f, 3)); };
  auto hv = [&] { return xat(pfl(f, 4)); };
  feed_flow_entries(f, [&] { return (l ? (1.0 - open_b(f)) * hl() : 0.0) + (v ? open_b(f) * hv() : 0.0); });
  put(pfl(f, 1), [&] {
    if (!open_inside(f)) return 0.0;
    return ((l ? -hl() : 0.0) + (v ? hv() : 0.0)) * fb() / sf;
  });
  if (l) put(pfl(f, 3), [&] { return (1.0 - open_b(f)) * fb() / sf; });
  if (v) put(pfl(f, 4), [&] { return open_b(f) * fb() / sf; });
  (void)sh;
}

Rows::OpenFlash& Rows::open_flash(Int f) {
  if (of_.size() < size_t(sh_.nfeed)) of_.resize(size_t(sh_.nfeed));
  OpenFlash& o = of_[size_t(f - 1)];
  if (o.ready) return o;
  const Int n = sh_.nc, nn = n * n;
  for (auto* v : {&o.x, &o.y, &o.phil, &o.phiv, &o.dpldt, &o.dpldp, &o.dpvdt, &o.dpvdp, &o.dhldn, &o.dhvdn})
    v->assign(size_t(n), 0.0);
  o.dpldn.assign(size_t(nn), 0.0), o.dpvdn.assign(size_t(nn), 0.0), o.work.assign(size_t(n * (n + 2) + 1), 0.0);
  std::vector<Real> fl(static_cast<size_t>(n), 0.0), fv(fl), z(fl);
  for (Int i = 1; i <= n; ++i)
    fl[size_t(i - 1)] = xat(pxl(f, i)), fv[size_t(i - 1)] = xat(pyv(f, i)), z[size_t(i - 1)] = open_z(f, i);
  const Real t = xat(pfl(f, 5)) / st_, p = DU_RDREA4.r(15) * xat(pfl(f, 6));
  const Int j = ls_.fs1(f) >= 1 ? ls_.fs1(f) : ls_.fs2(f);
  std::vector<Int> opt(6, 0);
  if (j >= 1 && st->popt.size() >= 6 * j)
    for (int w = 0; w < 6; ++w) opt[size_t(w)] = st->popt(6 * (j - 1) + 1 + w);
  const Word fw{.i = sh_.fw ? -1 : 0}, wonly{.i = ls_.short_feed(f) ? -1 : 0};
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL), code = mode_ == Mode::Jacobian ? 3 : 1;
  const Real pert = DU_RDREA4.r(14);
  PRPLVD(n, t, p, fl.data(), fv.data(), o.x.data(), o.y.data(), ls_.complist.data(), opt.data(), o.phil.data(),
         o.phiv.data(), o.phiw, o.hl, o.hv, o.hw, o.dpldn.data(), o.dpldt.data(), o.dpldp.data(), o.dpvdn.data(),
         o.dpvdt.data(), o.dpvdp.data(), o.dpwdt, o.dpwdp, o.dhldn.data(), o.dhldt, o.dhldp, o.dhvdn.data(), o.dhvdt,
         o.dhvdp, o.dhwdt, o.dhwdp, o.work.data(), fw, wonly, level, code, pert);
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (ls_.short_feed(f) && iw >= 1 && iw <= n) {
    // Water alone is one component: its vapour fraction is bounded by 0 and 1 alone, and it has
    // no hydrocarbon liquid for free water to stand beside (over all components the bound free
    // water sets on the vapour, (1 - zw) / (1 - Kfw), is 0 wherever water's K is below 1).
    const size_t a = size_t(iw - 1);
    const Word none{.i = 0};
    Real zw = z[a];
    RDVFRC(1, none, 1, &zw, &o.phil[a], &o.phiv[a], o.phiw, xat(pfl(f, 1)), sh_.fw ? xat(pfl(f, 2)) : 0.0, o.v, o.w,
           o.l, o.vflag, o.wflag);
  } else {
    RDVFRC(n, fw, iw, z.data(), o.phil.data(), o.phiv.data(), o.phiw, xat(pfl(f, 1)), sh_.fw ? xat(pfl(f, 2)) : 0.0,
           o.v, o.w, o.l, o.vflag, o.wflag);
  }
  o.ready = true;
  return o;
}

// z(i) = V y(i) + L x(i), and the free water W for water.
bool Rows::open_material_row(Int f, Int i) {
  const bool wi = sh_.fw && i == water();
  if (values()) {
    const OpenFlash& o = open_flash(f);
    res(open_z(f, i) - o.v * xat(pyv(f, i)) - o.l * xat(pxl(f, i)) - (wi ? o.w : 0.0));
  }
  open_z_entries(f, i);
  put(pxl(f, i), [&] { return -open_flash(f).l; });
  put(pyv(f, i), [&] { return -open_flash(f).v; });
  put(pfl(f, 1), [&] { return (xat(pxl(f, i)) - xat(pyv(f, i))) * open_flash(f).vflag; });
  if (sh_.fw) put(pfl(f, 2), [&] { return (xat(pxl(f, i)) - (wi ? 1.0 : 0.0)) * open_flash(f).wflag; });
  return true;
}

// Equal fugacities: x(i) phiL(i) = y(i) phiV(i) at the flash temperature and pressure.
bool Rows::open_equilibrium_row(Int f, Int i) {
  const Int n = sh_.nc;
  const size_t a = size_t(i - 1);
  if (values()) {
    const OpenFlash& o = open_flash(f);
    res(xat(pxl(f, i)) * o.phil[a] - xat(pyv(f, i)) * o.phiv[a]);
  }
  for (Int m = 1; m <= n; ++m)
    if (lay_.flash_part(f, m))
      put(pxl(f, m), [&, m] {
        const OpenFlash& o = open_flash(f);
        return (m == i ? o.phil[a] : 0.0) + xat(pxl(f, i)) * o.dpldn[size_t((m - 1) * n) + a];
      });
  for (Int m = 1; m <= n; ++m)
    if (lay_.flash_part(f, m))
      put(pyv(f, m), [&, m] {
      const OpenFlash& o = open_flash(f);
      return -((m == i ? o.phiv[a] : 0.0) + xat(pyv(f, i)) * o.dpvdn[size_t((m - 1) * n) + a]);
    });
  put(pfl(f, 5), [&] {
    const OpenFlash& o = open_flash(f);
    return (xat(pxl(f, i)) * o.dpldt[a] - xat(pyv(f, i)) * o.dpvdt[a]) / st_;
  });
  put(pfl(f, 6), [&] {
    const OpenFlash& o = open_flash(f);
    return (xat(pxl(f, i)) * o.dpldp[a] - xat(pyv(f, i)) * o.dpvdp[a]) * DU_RDREA4.r(15);
  });
  return true;
}

// The flash's other rows, by slot: 1 the fractions' sums, 3 the feed's enthalpy shared by the
// parts, 4 and 5 each part's enthalpy its own, 6 the flash pressure the feed's (the set-up, the
// report and the audit split a feed at its own pressure).
bool Rows::open_flash_row(Int f, Int slot) {
  const Int n = sh_.nc;
  const Real s4 = sh_scale_, sp = DU_RDREA4.r(15);
  switch (slot) {
    case 1: {
      if (values()) {
        Real sx = 0.0, sy = 0.0;
        for (Int i = 1; i <= n; ++i)
          if (lay_.flash_part(f, i)) sx += xat(pxl(f, i)), sy += xat(pyv(f, i));
        res(sy - sx - xat(pfl(f, 1)) + open_flash(f).v);
      }
      for (Int i = 1; i <= n; ++i)
        if (lay_.flash_part(f, i)) put(pxl(f, i), [] { return -1.0; });
      for (Int i = 1; i <= n; ++i)
        if (lay_.flash_part(f, i)) put(pyv(f, i), [] { return 1.0; });
      put(pfl(f, 1), [&] { return open_flash(f).vflag - 1.0; });
      return true;
    }
    case 3: {
      const Int ph = pstream(K::FEED, f, sh_.frac ? 4 : sh_.nctot + 2);
      if (values()) {
        const OpenFlash& o = open_flash(f);
        res(xat(ph) - o.v * xat(pfl(f, 4)) - (1.0 - o.v) * xat(pfl(f, 3)));
      }
      put(ph, [] { return 1.0; });
      put(pfl(f, 3), [&] { return open_flash(f).v - 1.0; });
      put(pfl(f, 4), [&] { return -open_flash(f).v; });
      put(pfl(f, 1), [&] { return (xat(pfl(f, 3)) - xat(pfl(f, 4))) * open_flash(f).vflag; });
      return true;
    }
    case 2: return open_water_row(f);
    case 4:
      if (sh_.fw) return open_lumped_liquid_row(f);
      [[fallthrough]];
    case 5: {
      const bool vap = slot == 5;
      const Int ppart = pfl(f, vap ? 4 : 3);
      if (values()) {
        const OpenFlash& o = open_flash(f);
        res(xat(ppart) - (vap ? o.hv : o.hl) / s4);
      }
      put(ppart, [] { return 1.0; });
      // (a water-only feed's part enthalpies are pure water's: no composition entries)
      for (Int m = 1; m <= n && !ls_.short_feed(f); ++m)
        put(vap ? pyv(f, m) : pxl(f, m), [&, m] {
          const OpenFlash& o = open_flash(f);
          return -(vap ? o.dhvdn : o.dhldn)[size_t(m - 1)] / s4;
        });
      put(pfl(f, 5), [&] {
        const OpenFlash& o = open_flash(f);
        return -(vap ? o.dhvdt : o.dhldt) / (s4 * st_);
      });
      put(pfl(f, 6), [&] {
        const OpenFlash& o = open_flash(f);
        return -(vap ? o.dhvdp : o.dhldp) * sp / s4;
      });
      return true;
    }
    case 6: {
      const Int pp = pstream(K::FEED, f, sh_.frac ? 3 : sh_.nctot + 3);
      if (values()) res(xat(pfl(f, 6)) - xat(pp));
      put(pfl(f, 6), [] { return 1.0; });
      put(pp, [] { return -1.0; });
      return true;
    }
    default: return false;
  }
}

// Free water over the feed's hydrocarbon liquid: its water as fugacious as pure water,
// x(w) phiL(w) = phiW while there is free water; the unknown W beyond its bound (no free water)
// is the liquid's distance from saturation.
bool Rows::open_water_row(Int f) {
  const Int n = sh_.nc, iw = water();
  const size_t a = size_t(iw - 1);
  if (iw < 1 || iw > n) return why_ = 16, false;
  const Real sp = DU_RDREA4.r(15);
  auto xw = [&] { return xat(pxl(f, iw)); };
  if (values()) {
    const OpenFlash& o = open_flash(f);
    res(xw() * o.phil[a] - o.phiw + o.w - xat(pfl(f, 2)));
  }
  for (Int m = 1; m <= n; ++m)
    if (lay_.flash_part(f, m))
      put(pxl(f, m), [&, m] {
        const OpenFlash& o = open_flash(f);
        return (m == iw ? o.phil[a] : 0.0) + xw() * o.dpldn[size_t((m - 1) * n) + a];
      });
  put(pfl(f, 2), [&] { return open_flash(f).wflag - 1.0; });
  put(pfl(f, 5), [&] {
    const OpenFlash& o = open_flash(f);
    return (xw() * o.dpldt[a] - o.dpwdt) / st_;
  });
  put(pfl(f, 6), [&] {
    const OpenFlash& o = open_flash(f);
    return (xw() * o.dpldp[a] - o.dpwdp) * sp;
  });
  return true;
}

// The liquid part's molar enthalpy lumps the hydrocarbon liquid and the free water:
// (1 - V) hL = L HL + W HW; a feed all vapour holds hL at the liquid's own HL.
bool Rows::open_lumped_liquid_row(Int f) {
  const Int n = sh_.nc;
  const Real s4 = sh_scale_, sp = DU_RDREA4.r(15);
  const Int ph = pfl(f, 3);
  auto lumped = [&] { return open_flash(f).v < 1.0; };
  // The shares the hydrocarbon liquid's and the free water's enthalpies carry.
  auto lshare = [&] { return lumped() ? open_flash(f).l : 1.0; };
  auto wshare = [&] { return lumped() ? open_flash(f).w : 0.0; };
  if (values()) {
    const OpenFlash& o = open_flash(f);
    res((lumped() ? 1.0 - o.v : 1.0) * xat(ph) - (lshare() * o.hl + wshare() * o.hw) / s4);
  }
  for (Int m = 1; m <= n; ++m)
    if (!ls_.short_feed(f)) put(pxl(f, m), [&, m] { return -lshare() * open_flash(f).dhldn[size_t(m - 1)] / s4; });
  put(pfl(f, 1), [&] {
    const OpenFlash& o = open_flash(f);
    return lumped() ? (o.hl / s4 - xat(ph)) * o.vflag : 0.0;
  });
  put(pfl(f, 2), [&] {
    const OpenFlash& o = open_flash(f);
    return lumped() ? (o.hl - o.hw) / s4 * o.wflag : 0.0;
  });
  put(ph, [&] { return lumped() ? 1.0 - open_flash(f).v : 1.0; });
  put(pfl(f, 5), [&] {
    const OpenFlash& o = open_flash(f);
    return -(lshare() * o.dhldt + wshare() * o.dhwdt) / (s4 * st_);
  });
  put(pfl(f, 6), [&] {
    const OpenFlash& o = open_flash(f);
    return -(lshare() * o.dhldp + wshare() * o.dhwdp) * sp / s4;
  });
  return true;
}

// Molar volume of stage j's liquid or vapour at temperature t for the flows u (NC), from the
// property monitor with the stage's option record.
Real Rows::phase_volume(bool vap, Int j, Real t, const std::vector<Real>& u, Real pres) const {
  const Int nc = sh_.nc;
  Real sum = 0.0;
  for (Int i = 0; i < nc; ++i) sum += u[size_t(i)];
  std::vector<Real> z(size_t(nc), 0.0);
  for (Int i = 0; i < nc; ++i) z[size_t(i)] = sum > 0.0 ? u[size_t(i)] / sum : 0.0;
  Int n = nc, level = UU_KDXRC1.i(uurc1::PLEVEL), code = 1, status = 0;
  Real v = 0.0, dv = 0.0, p = pres > 0.0 ? pres : st->P(j);
  std::vector<Int> none(6, 0);
  const Int* opt = st->popt.size() >= 6 * j ? &st->popt(6 * (j - 1) + 1) : none.data();
  if (vap) PPMON_VOLV(&t, &p, z.data(), &n, ls_.complist.data(), opt, &level, &code, &v, &dv, &status);
  else PPMON_VOLL(&t, &p, z.data(), &n, ls_.complist.data(), opt, &level, &code, &v, &dv, &status);
  return v;
}

// Central differences of the phase volume in one flow and in the temperature: the property
// monitor gives no composition derivatives of a volume.
Real Rows::dvolume_dflow(bool vap, Int j, Real t, Int m) const {
  std::vector<Real> u = phase_flows(vap, j);
  Real tot = 0.0;
  for (Real a : u) tot += a;
  const Real h = std::max(1.0e-6 * std::fabs(u[size_t(m - 1)]), 1.0e-8 * std::max(tot, 1.0e-30));
  u[size_t(m - 1)] += h;
  const Real up = phase_volume(vap, j, t, u);
  u[size_t(m - 1)] -= 2.0 * h;
  const Real down = phase_volume(vap, j, t, u);
  return (up - down) / (2.0 * h);
}

}  // namespace kdx::cmb::rowwalk
