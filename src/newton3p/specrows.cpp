// RD3CSP: the column, decanter and pumparound specification rows.
// The specification rows of the three-phase Newton system that follow the items: column
// specifications (distillate, bottoms, reflux and boilup rates and ratios, ratios to the feed, top
// temperature), decanter temperatures and pumparound flows, vapour fractions and temperatures.
// Each row's residual is formed from the column state unpacking left and its gradient analytically
// over the unknowns (Rows::eqn hands the values out in the pattern's order). Flow rows are divided
// by the flow scale, temperature rows multiplied by the temperature scale.
// Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/du/records.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/shared/weights.h"

namespace kdx::rd3 {

const ColumnSpec kColumnSpec[9] = {
    {0, 0, 0, 0, 0, 0, ""},          {1, 6, 1, 6, 1, 2, "D"},     {2, 7, 2, 7, 3, 4, "B"},
    {3, 8, 10, 2, 11, 12, "RR"},     {4, 9, 3, 4, 5, 6, "L1"},    {5, 10, 11, 3, 13, 14, "BR"},
    {6, 11, 4, 5, 7, 8, "VN"},       {28, 14, 12, 13, 15, 17, "DF"}, {29, 14, 12, 14, 16, 18, "BF"}};

Int spec_basis(const Shape& sh, int r, Int i) {
  const Int count = sh.r3x6[kColumnSpec[r].count];
  const Int b = count == 1 ? KDXR_RDIBAS.i(kColumnSpec[r].basis) : (i >= 1 && i <= 7) ? sh.rea9[24 + i] : 0;
  return (b == 1 || b == 2) ? b : 0;
}

Real& spec_value(int r, Int basis) {
  const ColumnSpec& g = kColumnSpec[r];
  return basis == 1 ? KDXR_RDRBAS.r(g.mass) : basis == 2 ? KDXR_RDRBAS.r(g.volume) : KDXR_RDRMOL.r(g.mole);
}

namespace {
bool on(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }
}  // namespace

// Mole 1, molecular weight or standard liquid volume of component position i (1..NCTOT).
Real Rows::factor(Int basis, Int i) {
  if (basis != 1 && basis != 2) return 1.0;
  const IVec& idx = st_.th.idx;
  if (idx.size() < i) {
    mark("the component list of the mass and standard-volume specification rows");
    return 1.0;
  }
  return basis == 1 ? CMPMW(idx(i)) : CMPVLS(idx(i));
}

// Phase ph of item j (1, 2 the liquids, 3 the vapour, 4 the solids) in the basis; w times its
// derivative goes into the row.
Real Rows::amount(int ph, Int j, Int basis, Real w) {
  Real u = 0.0;
  if (ph == 4) {
    if (st_.s.cols() < j) return 0.0;
    for (Int m = 1; m <= sh_.nsolid; ++m) {
      const Real b = factor(basis, sh_.nc + m);
      u += b * st_.s(m, j);
      add(col(K::CSLD, j, m), w * b);
    }
    return u;
  }
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  for (Int i = 1; i <= sh_.nc; ++i) {
    const Real b = factor(basis, i);
    u += b * flow(comp, j, i);
    dflow(comp, j, i, w * b);
  }
  return u;
}

// Fraction e of item j's draw list of phase ph (0 past its end).
Real Rows::fraction(int ph, Int j, Int e) const {
  const IVec& dp = ph == 1 ? ls_.dp1 : ph == 2 ? ls_.dp2 : ls_.dpv;
  const Int n = ph == 1 ? lay_.nd1(j) : ph == 2 ? lay_.nd2(j) : lay_.ndv(j);
  return e <= n ? sf(ph, dp(j) + e - 1) : 0.0;
}

// The liquid that leaves item j through draw entry e (1 the product, 2 the part sent on): liquid 1,
// liquid 2 when `two`, and the solids with the liquid they travel with (drawn with its fraction,
// or whole).
Real Rows::liquid_out(Int j, Int basis, Int e, bool two, Real w) {
  Real q = 0.0;
  const K draw[3] = {K::LSD1, K::LSD1, K::LSD2};
  for (int ph = 1; ph <= 2; ++ph) {
    if (!(ph == 1 ? lay_.L1(j) : two && lay_.L2(j))) continue;
    const Real d = fraction(ph, j, e), u = amount(ph, j, basis, w * d);
    q += d * u;
    add(col(draw[ph], j, e), w * u);
  }
  if (lay_.S(j)) {
    const int ph = on(ls_.sl1, j) ? 1 : 2;
    const bool follow = on(ls_.sd, j);
    const Real d = follow ? fraction(ph, j, e) : 1.0, u = amount(4, j, basis, w * d);
    q += d * u;
    if (follow) add(col(draw[ph], j, e), w * u);
  }
  return q;
}

// The vapour part of the distillate: stage 1's vapour times its first draw fraction.
Real Rows::top_vapour(Int basis, Real w) {
  const Real s = fraction(3, 1, 1), u = amount(3, 1, basis, w * s);
  add(col(K::VSDR, 1, 1), w * u);
  return s * u;
}

// The vapour entering the stage above the reboiler side, over its inflow list.
Real Rows::boilup(Int basis, Real w) {
  const Int n = sh_.sump_stage;
  Real vb = 0.0;
  if (n < 1 || n + 1 > ls_.ipv.size()) return vb;
  for (Int t = ls_.ipv(n); t < ls_.ipv(n + 1); ++t) {
    const Int src = ls_.isv(t), g = ls_.iev(t);
    if (!lay_.V(src)) continue;
    const Real f = sf(3, g), u = amount(3, src, basis, w * f);
    vb += f * u;
    add(col(K::VSDR, src, g - ls_.dpv(src) + 1), w * u);
  }
  return vb;
}

// The listed components of the listed feeds, in the basis. A feed whose flow factor is an
// unknown counts at that factor (the ratio holds to the feed the solve finds, not the one it
// started from); w times the derivative by the factor, and in the stream-variable form by the
// feed's own unknowns, goes into the row.
Real Rows::feed_flow(Int basis, Real w) {
  Real fb = 0.0;
  for (Int k = 1; k <= sh_.r3x6[12] && k <= ls_.rfeeds.size(); ++k) {
    const Int f = ls_.rfeeds(k);
    if (f < 1 || f > st_.fdtot.size() || f > st_.fdz.cols()) {
      mark("the feeds of the ratio-to-feed specifications");
      return fb;
    }
    const Int c = feed_factor_col(f);
    if (c != 0 && f > st_.ffv.size()) {
      mark("the flow factors of the ratio-to-feed specifications' feeds");
      return fb;
    }
    const Real phi = c != 0 ? st_.ffv(f) : 1.0;
    Real s = 0.0;
    for (Int q = 1; q <= sh_.r3x6[13] && q <= ls_.rcomps.size(); ++q) {
      const Int i = ls_.rcomps(q);
      if (i < 1 || i > st_.fdz.rows()) continue;
      const Real b = factor(basis, i);
      s += st_.fdz(i, f) * b;
      dfeed_flow(f, i, w * phi * b);
    }
    fb += phi * st_.fdtot(f) * s;
    add(c, w * st_.fdtot(f) * s);
  }
  return fb;
}

// Distillate and reflux of the top item as the reflux ratio sees them: only the liquids whose part
// sent on goes to the reflux item; the solids with their liquid (drawn whole they count as
// distillate alone); the vapour distillate. w times the derivative of rho * distillate - reflux
// goes into the row.
Rows::Reflux Rows::reflux_parts(Int basis, Real rho, Real w) {
  const Int t = sh_.s1;
  Reflux out;
  const auto returns = [&](int ph) {
    const IVec& dp = ph == 1 ? ls_.dp1 : ls_.dp2;
    const IVec& dd = ph == 1 ? ls_.dd1 : ls_.dd2;
    return (ph == 1 ? lay_.nd1(t) : lay_.nd2(t)) >= 2 && dd(dp(t) + 1) == sh_.dest;
  };
  const bool q1 = lay_.L1(t) && returns(1), q2 = lay_.L2(t) && returns(2);
  const K draw[3] = {K::LSD1, K::LSD1, K::LSD2};
  for (int ph = 1; ph <= 2; ++ph) {
    if (!(ph == 1 ? q1 : sh_.three && q2)) continue;
    const Real d = fraction(ph, t, 1), r = fraction(ph, t, 2), u = amount(ph, t, basis, w * (rho * d - r));
    out.ratio_part += d * u, out.reflux += r * u;
    add(col(draw[ph], t, 1), w * rho * u);
    add(col(draw[ph], t, 2), -w * u);
  }
  const int sp = on(ls_.sl1, t) ? 1 : 2;
  if (lay_.S(t) && (sp == 1 ? q1 : q2)) {
    const bool follow = on(ls_.sd, t);
    const Real d = follow ? fraction(sp, t, 1) : 1.0, r = follow ? fraction(sp, t, 2) : 0.0;
    const Real u = amount(4, t, basis, w * (rho * d - r));
    out.ratio_part += d * u, out.reflux += r * u;
    if (follow) add(col(draw[sp], t, 1), w * rho * u), add(col(draw[sp], t, 2), -w * u);
  }
  if (sh_.cc != 0) out.ratio_part += top_vapour(basis, w * rho);
  return out;
}

Real Rows::column_quantity(int r, Int basis) {
  const auto distillate = [&] {
    return (sh_.cc != 1 ? liquid_out(sh_.s1, basis, 1, sh_.three, 0.0) : 0.0) + (sh_.cc != 0 ? top_vapour(basis, 0.0) : 0.0);
  };
  const auto bottoms = [&] { return liquid_out(sh_.s3, basis, 1, true, 0.0); };
  switch (r) {
    case 1: return distillate();
    case 2: return bottoms();
    case 3: {
      const Reflux p = reflux_parts(basis, 0.0, 0.0);
      return p.reflux / std::max(p.ratio_part, 1.0e-30);
    }
    case 4: return liquid_out(sh_.s1, basis, 2, sh_.three, 0.0);
    case 5: return boilup(basis, 0.0) / std::max(bottoms(), 1.0e-30);
    case 6: return boilup(basis, 0.0);
    case 7: return distillate() / std::max(feed_flow(basis, 0.0), 1.0e-33);
    default: return bottoms() / std::max(feed_flow(basis, 0.0), 1.0e-33);
  }
}

// Row i of column specification r, in the basis of the row. A value that is itself an unknown
// (state 2) adds its derivative.
void Rows::column_spec(Int r, Int i) {
  const ColumnSpec& g = kColumnSpec[r];
  const Int basis = spec_basis(sh_, int(r), i);
  const Real F = se_.f0, w = 1.0 / F, tau = spec_value(int(r), basis);
  const Int own = sh_.rea9[g.state] == 2 ? col(K::SPEC, r, r, i) : 0;
  const auto distillate = [&] {
    return (sh_.cc != 1 ? liquid_out(sh_.s1, basis, 1, sh_.three, w) : 0.0) + (sh_.cc != 0 ? top_vapour(basis, w) : 0.0);
  };
  Real res = 0.0;
  switch (r) {
    case 1: res = distillate() - tau; add(own, -1.0); break;
    case 2: res = liquid_out(sh_.s3, basis, 1, true, w) - tau; add(own, -1.0); break;
    case 3: {
      // The ratio enters as a multiplier; no target is subtracted.
      const Reflux p = reflux_parts(basis, tau, w);
      res = tau * p.ratio_part - p.reflux;
      add(own, DU_RDREA4.r(16) * p.ratio_part * w);
      break;
    }
    case 4: res = liquid_out(sh_.s1, basis, 2, sh_.three, w) - tau; add(own, -1.0); break;
    case 5: {
      const Real q = liquid_out(sh_.s3, basis, 1, true, w * tau);
      res = tau * q - boilup(basis, -w);
      add(own, DU_RDREA4.r(17) * q * w);
      break;
    }
    case 6: res = boilup(basis, w) - tau; add(own, -1.0); break;
    default: {
      const Real a = r == 7 ? distillate() : liquid_out(sh_.s3, basis, 1, true, w), fb = feed_flow(basis, -tau * w);
      res = a - tau * fb;
      add(own, -fb * w);
      break;
    }
  }
  f.back() = res * w;
}

// The top-stage temperature; while the vapour-distillate fraction sits at a bound the row is held
// (0 = 0) and its one entry pins that fraction.
void Rows::top_temperature() {
  if (KDXR_RDT1SP.on(1)) {
    f.back() = 0.0;
    add(col(K::RDV, 1), 1.0);
    return;
  }
  f.back() = (st_.T(1) - KDXR_RDRMOL.r(10)) * se_.t0;
  add(col(K::TEMP, 1), 1.0);
  if (sh_.rea9[18] == 2) add(col(K::PCOND_TEMP, 0), -1.0);
}

// Decanter k (item j) at its temperature (code 1) or at a given difference below its stage s (code 2).
void Rows::decanter_temperature(const Item& it) {
  const Int d = it.j, k = it.a, s = it.b, c = lay_.code(ls_.deccode, k);
  if (st_.decval.size() < k) return mark("the decanter temperature specifications");
  const Real v = st_.decval(k);
  if (c == 1) {
    f.back() = (st_.T(d) - v) * se_.t0;
    add(col(K::TEMP, d), 1.0);
  } else {
    f.back() = (st_.T(s) - st_.T(d) - v) * se_.t0;
    add(col(K::TEMP, s), 1.0);
    add(col(K::TEMP, d), -1.0);
  }
}

// Pumparound p (item a): its flow (word 3), vapour fraction (4), return temperature (5) and
// temperature change from its draw stage (6); a value that is itself an unknown (code 2) adds its
// derivative.
void Rows::pumparound_spec(const Item& it) {
  const Int a = it.j, p = it.a, w = it.b;
  const auto pi = [&](Int k) { return ls_.parec(sh_.npawords * (p - 1) + k); };
  if (sh_.npareal < 5 || st_.pareal.size() < sh_.npareal * p) return mark("the pumparound specification values");
  const auto pr = [&](Int k) { return st_.pareal(sh_.npareal * (p - 1) + k); };
  const Int own = pi(w) == 2 ? col(K::PA, p, p, w) : 0;
  const Real F = se_.f0;
  switch (w) {
    case 3: {
      const Int basis = (pi(2) == 1 || pi(2) == 2) ? pi(2) : 0;
      Real u = 0.0;
      for (int ph = 1; ph <= 4; ++ph)
        if (ph == 1 ? lay_.L1(a) : ph == 2 ? lay_.L2(a) : ph == 3 ? lay_.V(a) : lay_.S(a)) u += amount(ph, a, basis, 1.0 / F);
      f.back() = (u - pr(1)) / F;
      add(own, -1.0);
      return;
    }
    case 4: {
      const Real q = pr(3);
      Real l = 0.0, v = 0.0;
      if (lay_.L1(a)) l += amount(1, a, 0, -q / F);
      if (lay_.L2(a)) l += amount(2, a, 0, -q / F);
      if (lay_.V(a)) v = amount(3, a, 0, (1.0 - q) / F);
      f.back() = ((1.0 - q) * v - q * l) / F;
      add(own, -(l + v) / F);
      return;
    }
    case 5:
      f.back() = (st_.T(a) - pr(4)) * se_.t0;
      add(col(K::TEMP, a), 1.0);
      add(own, -1.0);
      return;
    default: {
      // A vapour draw leaves at the stage's vapour temperature when the stage keeps one.
      const Int d = lay_.code(ls_.padraw, p);
      const bool vap = lay_.TV(d) && lay_.code(ls_.pakind, p) == 1 && pi(1) == 1;
      const Real td = vap ? st_.TV(d) : st_.T(d);
      f.back() = (st_.T(a) - td - pr(5)) * se_.t0;
      add(col(vap ? K::TEMPV : K::TEMP, d), -1.0);
      add(col(K::TEMP, a), 1.0);
      add(own, -1.0);
      return;
    }
  }
}

}  // namespace kdx::rd3
