// The open feeds of the three-phase Newton system's stream form (rows.h): a feed the column
// flashes has its split as unknowns (its liquid and vapour fractions, vapour fraction, with free
// water the free water's share of the feed, the parts' molar enthalpies, the flash temperature
// and pressure), tied to the feed by its flash rows (component balances, equal fugacities, the
// sums, the free water's saturation, the enthalpy balance, the parts' enthalpies, the flash at the
// feed's own pressure, where the set-up splits it). The parts reach the items they enter as
// FB ((1 - b - W) x + W at water) and FB b y, b the vapour fraction limited to [0, 1] and W the
// free water's share (0 below 0); the liquid part's enthalpy lumps the free water. A feed of
// water alone (its water-only flag) has one fraction of each part, water's, and its liquid is
// pure water under the free-water property method. Every derivative is analytic over the
// property monitor's (PRPLVD).
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/feedsplit.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"

namespace kdx::rd3 {

// Column of slot k of feed f's flash group (1..g liquid fractions, then g vapour fractions, the
// vapour fraction, with free water the free water's share, the liquid's and the vapour's molar
// enthalpy, temperature, pressure).
Int Rows::flash_col(Int f, Int k) const { return col(K::FLASH, f, f, k); }

// Whether feed f brings water alone: its parts then have water's fraction alone.
bool Rows::water_only(Int f) const { return f <= ls_.sg.size() && (ls_.sg(f) & 1) != 0; }

// The fractions each part of feed f has: every component's, or water's alone.
Int Rows::flash_width(Int f) const { return water_only(f) ? 1 : sh_.nc; }

// The column of the liquid part's (vapour: the vapour part's) fraction of component i of feed f;
// 0 where the part has none (a water-only feed's other components).
Int Rows::flash_frac(Int f, Int i, bool vapour) const {
  const Int g = flash_width(f);
  const Int k = g == sh_.nc ? i : (i == sh_.kw ? 1 : 0);
  return k < 1 ? 0 : flash_col(f, vapour ? g + k : k);
}

// The slot of feed f's flash unknown q past its fractions (1 vapour fraction, 2 free water, 3 and
// 4 the liquid's and the vapour's enthalpy, 5 temperature, 6 pressure): the free water's slot
// exists with free water alone.
Int Rows::flash_slot(Int f, Int q) const {
  const Int w = sh_.fw ? 1 : 0;
  return 2 * flash_width(f) + (q <= 1 ? q : q == 2 ? (sh_.fw ? 2 : 0) : q - 1 + w);
}

// The feed's unknowns before its first one, and its flow FB as unpacking forms it from them.
Int Rows::feed_first(Int f) const { return sh_.offs_var + (f - 1) * (sh_.sf ? sh_.nc + 5 : sh_.nctot + 3); }

// w times the gradient of feed f's flow FB along its unknowns: the flow unknown (extended form),
// or the sum of its component flows.
void Rows::dfeed_flow(Int f, Real w) {
  const Int u = feed_first(f);
  if (sh_.sf) return add(u + 1, w * se_.f0);
  for (Int k = 1; k <= sh_.nctot; ++k) add(u + k, w * se_.f0);
}

// Feed f's mole fraction of component i, with w times its gradient: its own unknown (extended
// form), or its component flow over their sum.
Real Rows::feed_z(Int f, Int i, Real w) {
  const Int u = feed_first(f);
  const auto xv = [&](Int c) { return x_(c - sh_.offs_var); };
  if (sh_.sf) {
    add(u + 5 + i, w);
    return xv(u + 5 + i);
  }
  Real s = 0.0;
  for (Int k = 1; k <= sh_.nctot; ++k) s += xv(u + k);
  if (s <= 0.0) return 0.0;
  const Real z = xv(u + i) / s;
  for (Int k = 1; k <= sh_.nctot; ++k) add(u + k, w * ((k == i ? 1.0 : 0.0) - z) / s);
  return z;
}

// The open feed's flash, once an evaluation: the parts' fugacity coefficients and enthalpies at
// the flash temperature and pressure (their slopes with the Jacobian), and the vapour fraction the
// rows use (pinned to a bound where the feed lies beyond it).
const Rows::OpenFlash* Rows::open_flash(Int f) {
  if (const auto it = flash_.find(f); it != flash_.end()) return it->second.get();
  auto owned = std::make_unique<OpenFlash>();
  OpenFlash& o = *owned;
  flash_[f] = std::move(owned);
  const Int n = sh_.nc, nn = n * n;
  for (auto* v : {&o.x, &o.y, &o.phil, &o.phiv, &o.dpldt, &o.dpldp, &o.dpvdt, &o.dpvdp, &o.dhldn, &o.dhvdn})
    v->assign(size_t(n), 0.0);
  o.dpldn.assign(size_t(nn), 0.0), o.dpvdn.assign(size_t(nn), 0.0), o.work.assign(size_t(n * (n + 2) + 1), 0.0);
  std::vector<Real> fl(size_t(n), 0.0), fv(fl), z(fl);
  for (Int i = 1; i <= n; ++i) {
    fl[size_t(i - 1)] = value(flash_frac(f, i, false));
    fv[size_t(i - 1)] = value(flash_frac(f, i, true));
  }
  // The fractions' gradients are not wanted here: the rows add them with their own weights.
  captured([&] {
    for (Int i = 1; i <= n; ++i) z[size_t(i - 1)] = feed_z(f, i, 0.0);
  });
  const auto xv = [&](Int q) { return value(flash_col(f, flash_slot(f, q))); };
  const Real t = xv(5) / se_.t0, p = xv(6) * se_.p0;
  const Int j = lay_.code(ls_.dest1, f) >= 1 ? lay_.code(ls_.dest1, f) : lay_.code(ls_.dest2, f);
  std::vector<Int> kop(12, 0);
  option_sets(j, kop);
  const bool alone = water_only(f);
  const Word fw{.i = sh_.fw ? -1 : 0}, wonly{.i = alone ? -1 : 0};
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL), code = jac_ ? 3 : 1;
  const Real pert = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6;
  PRPLVD(n, t, p, fl.data(), fv.data(), o.x.data(), o.y.data(), st_.th.idx.data(), kop.data(), o.phil.data(),
         o.phiv.data(), o.phiw, o.hl, o.hv, o.hw, o.dpldn.data(), o.dpldt.data(), o.dpldp.data(), o.dpvdn.data(),
         o.dpvdt.data(), o.dpvdp.data(), o.dpwdt, o.dpwdp, o.dhldn.data(), o.dhldt, o.dhldp, o.dhvdn.data(), o.dhvdt,
         o.dhvdp, o.dhwdt, o.dhwdp, o.work.data(), fw, wonly, level, code, pert);
  if (alone) {
    // Water alone is one component: its vapour fraction is bounded by 0 and 1 alone, and it has no
    // hydrocarbon liquid for free water to stand beside (over all components, the bound that
    // free water sets on the vapour, (1 - zw) / (1 - Kfw), is 0 for water wherever its K is below
    // 1: wet steam reached from the liquid side would be held at no vapour).
    const size_t a = size_t(sh_.kw - 1);
    const Word none{.i = 0};
    Real zw = z[a];
    RDVFRC(1, none, 1, &zw, &o.phil[a], &o.phiv[a], o.phiw, xv(1), sh_.fw ? xv(2) : 0.0, o.v, o.w, o.l, o.vflag,
           o.wflag);
  } else {
    RDVFRC(n, fw, sh_.kw, z.data(), o.phil.data(), o.phiv.data(), o.phiw, xv(1), sh_.fw ? xv(2) : 0.0, o.v, o.w, o.l,
           o.vflag, o.wflag);
  }
  bool finite = std::isfinite(o.hl) && std::isfinite(o.hv) && (!sh_.fw || (std::isfinite(o.hw) && std::isfinite(o.phiw)));
  for (Int i = 0; i < n; ++i) finite = finite && std::isfinite(o.phil[size_t(i)]) && std::isfinite(o.phiv[size_t(i)]);
  if (!finite && failed.empty()) failed = "the flash of open feed " + fmt::I(f, 0);
  return &o;
}

// Row k of open feed fd's flash: n component balances, n equilibrium rows, the sums, with free
// water the free water's row, the enthalpy balance, the parts' enthalpies, the pressure.
void Rows::flash_row(const Item& it) {
  const Int fd = it.a, k = it.b, g = it.p, n = sh_.nc;
  if (g != flash_width(fd)) return mark("the open feed flashes (their widths disagree with the layout)");
  if (!st_.th.rig || st_.th.idx.size() < n) return mark("the open feed flashes without the rigorous properties");
  const Int iw = sh_.kw;
  if ((sh_.fw || g != n) && (iw < 1 || iw > n)) return mark("the open feed flashes without the free water's component");
  const OpenFlash* o = open_flash(fd);
  const auto xv = [&](Int c) { return value(c); };
  const auto slot = [&](Int q) { return flash_col(fd, flash_slot(fd, q)); };
  const Int cvf = slot(1), cwf = sh_.fw ? slot(2) : 0, chl = slot(3), chv = slot(4), ct = slot(5), cp = slot(6);
  const Real t0 = se_.t0, p0 = se_.p0, h0 = se_.h0;
  const auto xi = [&](Int i) { return value(flash_frac(fd, i, false)); };
  const auto yi = [&](Int i) { return value(flash_frac(fd, i, true)); };
  // The components that take part (water alone in a water-only feed's rows).
  const auto part = [&](Int m) { return g == n || m == iw; };
  // Past the fractions the rows come in their order, the free water's row with free water alone.
  const Int q = k <= 2 * g ? 0 : (sh_.fw || k == 2 * g + 1 ? k - 2 * g : k - 2 * g + 1);
  Real r = 0.0;
  if (k <= g) {
    // The feed's component i shared between the parts: z = b y + L x (+ W for water).
    const Int i = g == n ? k : iw;
    const bool wi = sh_.fw && i == iw;
    r = feed_z(fd, i, 1.0) - o->v * yi(i) - o->l * xi(i) - (wi ? o->w : 0.0);
    add(flash_frac(fd, i, false), -o->l), add(flash_frac(fd, i, true), -o->v);
    add(cvf, (xi(i) - yi(i)) * o->vflag);
    if (sh_.fw) add(cwf, (xi(i) - (wi ? 1.0 : 0.0)) * o->wflag);
  } else if (k <= 2 * g) {
    // Equal fugacities at the flash's temperature and pressure.
    const Int i = g == n ? k - g : iw;
    const size_t a = size_t(i - 1);
    r = xi(i) * o->phil[a] - yi(i) * o->phiv[a];
    for (Int m = 1; m <= n; ++m) {
      if (!part(m)) continue;
      const size_t c = size_t((m - 1) * n) + a;
      add(flash_frac(fd, m, false), (m == i ? o->phil[a] : 0.0) + xi(i) * o->dpldn[c]);
      add(flash_frac(fd, m, true), -((m == i ? o->phiv[a] : 0.0) + yi(i) * o->dpvdn[c]));
    }
    add(ct, (xi(i) * o->dpldt[a] - yi(i) * o->dpvdt[a]) / t0);
    add(cp, (xi(i) * o->dpldp[a] - yi(i) * o->dpvdp[a]) * p0);
  } else if (q == 1) {
    // The sums: a vapour fraction past a bound is the feed's distance from that phase boundary.
    Real sx = 0.0, sy = 0.0;
    for (Int i = 1; i <= n; ++i) {
      if (!part(i)) continue;
      sx += xi(i), sy += yi(i), add(flash_frac(fd, i, false), -1.0), add(flash_frac(fd, i, true), 1.0);
    }
    r = sy - sx - xv(cvf) + o->v;
    add(cvf, o->vflag - 1.0);
  } else if (q == 2) {
    open_water_row(fd, *o, cwf, ct, cp, r);
  } else if (q == 3) {
    // The feed's enthalpy shared by the parts (every enthalpy unknown is h over its scale).
    const Int ch = feed_first(fd) + (sh_.sf ? 4 : sh_.nctot + 2);
    r = xv(ch) - o->v * xv(chv) - (1.0 - o->v) * xv(chl);
    add(ch, 1.0), add(chl, o->v - 1.0), add(chv, -o->v);
    add(cvf, (xv(chl) - xv(chv)) * o->vflag);
  } else if (q == 4 && sh_.fw) {
    open_lumped_liquid_row(fd, *o, r);
  } else if (q == 4 || q == 5) {
    // Each part's enthalpy its own at the flash's state (pure water's for a water-only feed: no
    // composition entries).
    const bool vap = q == 5;
    const Int c = vap ? chv : chl;
    r = xv(c) - (vap ? o->hv : o->hl) / h0;
    add(c, 1.0);
    for (Int m = 1; m <= n && g == n; ++m)
      add(flash_frac(fd, m, vap), -(vap ? o->dhvdn : o->dhldn)[size_t(m - 1)] / h0);
    add(ct, -(vap ? o->dhvdt : o->dhldt) / (h0 * t0));
    add(cp, -(vap ? o->dhvdp : o->dhldp) * p0 / h0);
  } else {
    // The flash at the feed's own pressure, where the set-up and the results split it.
    const Int cf = feed_first(fd) + (sh_.sf ? 3 : sh_.nctot + 3);
    r = xv(cp) - xv(cf);
    add(cp, 1.0), add(cf, -1.0);
  }
  f.back() = r;
}

// Free water over the feed's hydrocarbon liquid: its water as fugacious as pure water,
// x(w) phiL(w) = phiW while there is free water; the unknown W beyond its bound (no free water)
// is the liquid's distance from saturation. A water-only feed's liquid is the water itself (phiW
// its own coefficient): the row holds W at 0.
void Rows::open_water_row(Int fd, const OpenFlash& o, Int cwf, Int ct, Int cp, Real& r) {
  const Int n = sh_.nc, iw = sh_.kw;
  const size_t a = size_t(iw - 1);
  const Real xw = value(flash_frac(fd, iw, false));
  r = xw * o.phil[a] - o.phiw + o.w - value(cwf);
  for (Int m = 1; m <= n; ++m)
    if (!water_only(fd) || m == iw)
      add(flash_frac(fd, m, false), (m == iw ? o.phil[a] : 0.0) + xw * o.dpldn[size_t((m - 1) * n) + a]);
  add(cwf, o.wflag - 1.0);
  add(ct, (xw * o.dpldt[a] - o.dpwdt) / se_.t0);
  add(cp, (xw * o.dpldp[a] - o.dpwdp) * se_.p0);
}

// The liquid part's molar enthalpy lumps the hydrocarbon liquid and the free water:
// (1 - b) hL = L HL + W HW; a feed all vapour holds hL at the liquid's own HL (its vapour-fraction
// and free-water entries then 0).
void Rows::open_lumped_liquid_row(Int fd, const OpenFlash& o, Real& r) {
  const Int n = sh_.nc;
  const Real h0 = se_.h0;
  const Int chl = flash_col(fd, flash_slot(fd, 3));
  const bool lumped = o.v < 1.0;
  const Real ls = lumped ? o.l : 1.0, ws = lumped ? o.w : 0.0, hlv = value(chl);
  r = (lumped ? 1.0 - o.v : 1.0) * hlv - (ls * o.hl + ws * o.hw) / h0;
  // (pure water's enthalpy for a water-only feed: no composition entries)
  for (Int m = 1; m <= n && !water_only(fd); ++m) add(flash_frac(fd, m, false), -ls * o.dhldn[size_t(m - 1)] / h0);
  add(flash_col(fd, flash_slot(fd, 1)), lumped ? (o.hl / h0 - hlv) * o.vflag : 0.0);
  add(flash_col(fd, flash_slot(fd, 2)), lumped ? (o.hl - o.hw) / h0 * o.wflag : 0.0);
  add(chl, lumped ? 1.0 - o.v : 1.0);
  add(flash_col(fd, flash_slot(fd, 5)), -(ls * o.dhldt + ws * o.dhwdt) / (h0 * se_.t0));
  add(flash_col(fd, flash_slot(fd, 6)), -(ls * o.dhldp + ws * o.dhwdp) * se_.p0 / h0);
}

// Open feed f's parts in item j's component balance i (i = 0: its energy balance): its liquid
// FB (1 - b) x where the item takes it (a), its vapour FB b y (b), along the feed's flow, the
// parts' fractions or enthalpies and the vapour fraction (inside [0, 1], where the clipped split
// moves with it). A water-only feed's parts carry water alone. Derivatives in the row's units
// before its scaling.
void Rows::open_feed_gradient(Int f, bool a, bool b, Int i) {
  const Int n = sh_.nc;
  if (i > n) return;
  const Int cvf = flash_col(f, flash_slot(f, 1));
  const Real v = value(cvf), bv = std::clamp(v, 0.0, 1.0);
  const bool inside = v > 0.0 && v < 1.0;
  const Real FB = st_.feeds.fb.size() >= f ? st_.feeds.fb(f) : 0.0;
  const Int cl = i > 0 ? flash_frac(f, i, false) : flash_col(f, flash_slot(f, 3));
  const Int cv = i > 0 ? flash_frac(f, i, true) : flash_col(f, flash_slot(f, 4));
  // The free water the liquid part brings beside its hydrocarbon liquid (its share of the feed
  // where positive): a component balance's water takes it, the enthalpy lumps it.
  const Real W = sh_.fw && i > 0 ? std::max(0.0, value(flash_col(f, flash_slot(f, 2)))) : 0.0;
  const bool wi = i == sh_.kw;
  // The parts' amounts per unit of feed: fractions, or molar enthalpies (their unknowns times SH).
  const Real s = i > 0 ? 1.0 : se_.h0, ql = value(cl) * s, qv = value(cv) * s;
  dfeed_flow(f, (a ? (1.0 - bv - W) * ql + (wi ? W : 0.0) : 0.0) + (b ? bv * qv : 0.0));
  if (a) add(cl, FB * (1.0 - bv - W) * s);
  if (b) add(cv, FB * bv * s);
  if (inside) add(cvf, FB * ((b ? qv : 0.0) - (a ? ql : 0.0)));
  if (a && sh_.fw && i > 0 && W > 0.0) add(flash_col(f, flash_slot(f, 2)), FB * ((wi ? 1.0 : 0.0) - ql));
}

}  // namespace kdx::rd3
