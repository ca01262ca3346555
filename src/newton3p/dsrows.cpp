// RD3DSP: the design-specification and vary-split rows (flow terms RD3ISP and RD3SFR, property
// rows RD3PRP).
// Design-specification rows of the three-phase Newton system (solved with the column) and the
// split rows of manipulated liquid splits. A row's flows are terms of one phase of one item in the
// target's basis: the whole phase, its side draw, or the part sent on to the next item;
// feeds enter as their flow factor times their flow. Residuals are divided by the flow scale
// (temperature rows multiplied by the temperature scale); every gradient is the exact one over the
// unknowns the terms move with. Property specifications (types 6 to 8) take the value of a
// property set at an item or summed over product draws, one or two values combined; their
// entries are forward differences of the property set, each unknown of an item that carries a
// value stepped in turn; a drawn liquid carries the crystals that go with it, so its item's solid
// flows are stepped too. Kept state: none.
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"

namespace kdx::rd3 {
namespace {
bool on(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }
constexpr int kPropCombination = 15;  // column of the property table holding the combination code
constexpr Real kPropFlowStep = 1.0e-10;  // smallest step of a flow or a draw fraction
constexpr Real kPropStateStep = 0.01;    // smallest step of a temperature (K) or a pressure (N/m2)
}  // namespace

// Entry (k, c) of a design-specification table (NSPEC rows): the missing marker outside it.
Int Rows::ds(const IVec& t, Int k, Int c) const {
  const Int at = (c - 1) * sh_.ndspec + k;
  return (at >= 1 && at <= t.size()) ? t(at) : ls_.imiss;
}

// The design basis (1 mass, 2 mole, 3 standard liquid volume) as the flow factors know it.
Int Rows::ds_basis(Int k) const {
  const Int b = lay_.code(st_.dsbasis, k);
  return b == 1 ? 1 : b == 3 ? 2 : 0;
}

// The item a stream or stage of phase code pc stands for: its liquid item for a liquid.
Int Rows::ds_item(Int ref, Int pc) const { return pc == 1 ? ref : lay_.liquid_item(ref); }

// Component selection of a row: the listed column components, or all of them.
std::vector<char> Rows::ds_select(Int n, const std::function<Int(Int)>& comp) const {
  std::vector<char> s(size_t(sh_.nc) + 1, dms::is_marker(n, ls_.imiss) ? 1 : 0);
  if (dms::not_marker(n, ls_.imiss))
    for (Int q = 1; q <= n; ++q)
      if (const Int i = comp(q); i >= 1 && i <= sh_.nc) s[size_t(i)] = 1;
  return s;
}

// RD3ISP: a phase's flow term.
// Phase ph (1, 2 the liquids, 3 the vapour) of item q over the selected components: the whole
// phase (kind 1), its side draw (2) or the part sent to item `to` (3).
Real Rows::ds_term(Int q, int ph, Int kind, Int to, Int basis, const std::vector<char>& sel, Real w) {
  if (q < 1 || q > sh_.nitem || !(ph == 1 ? lay_.L1(q) : ph == 2 ? lay_.L2(q) : lay_.V(q))) return 0.0;
  const IVec& dp = ph == 1 ? ls_.dp1 : ph == 2 ? ls_.dp2 : ls_.dpv;
  const IVec& dd = ph == 1 ? ls_.dd1 : ph == 2 ? ls_.dd2 : ls_.ddv;
  const Int n = ph == 1 ? lay_.nd1(q) : ph == 2 ? lay_.nd2(q) : lay_.ndv(q);
  if (kind == 3 && (n < 2 || dd(dp(q) + 1) != to)) return 0.0;
  const Int e = kind == 3 ? 2 : 1;
  const Real s = kind == 1 ? 1.0 : fraction(ph, q, e);
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  Real u = 0.0;
  for (Int i = 1; i <= sh_.nc; ++i) {
    if (!sel[size_t(i)]) continue;
    const Real b = factor(basis, i);
    u += b * flow(comp, q, i);
    dflow(comp, q, i, w * s * b);
  }
  if (kind != 1) add(col(ph == 1 ? K::LSD1 : ph == 2 ? K::LSD2 : K::VSDR, q, e), w * u);
  return s * u;
}

// RD3SFR: the solids' flow term.
// The solids leaving item q with a liquid stream of phase code pc (0 both liquids, 2, 3).
Real Rows::ds_solids(Int q, Int pc, Int basis, Real w) {
  if (!lay_.S(q)) return 0.0;
  const bool with1 = on(ls_.sl1, q);
  if (!(pc == 0 || (pc == 2 && with1) || (pc == 3 && !with1))) return 0.0;
  const bool follow = on(ls_.sd, q);
  const int ph = with1 ? 1 : 2;
  const Real s = follow ? fraction(ph, q, 1) : 1.0, u = amount(4, q, basis, w * s);
  if (follow) add(col(ph == 1 ? K::LSD1 : K::LSD2, q, 1), w * u);
  return s * u;
}

// Feed f's amount of the selected components: its flow factor times its flow (in the
// stream-variable form a flow of unknowns).
Real Rows::ds_feed(Int f, Int basis, const std::vector<char>& sel, Real w) {
  if (f < 1 || f > st_.fdtot.size() || f > st_.fdz.cols()) {
    mark("the feeds of the design specifications");
    return 0.0;
  }
  const Real m = f <= st_.ffv.size() ? st_.ffv(f) : 1.0;
  Real a = 0.0;
  for (Int i = 1; i <= sh_.nc && i <= st_.fdz.rows(); ++i) {
    if (!sel[size_t(i)]) continue;
    const Real b = factor(basis, i);
    a += st_.fdz(i, f) * b;
    dfeed_flow(f, i, w * m * b);
  }
  const Real amount = st_.fdtot(f) * a;
  add(feed_factor_col(f), w * amount);
  return m * amount;
}

// The terms of a stream or stage of phase code pc on item q (both liquids for code 0, liquid 1
// alone on item 1 of a two-phase column with free water); `ref` the stage or stream number before
// the liquid-item mapping, which names the item a kind-3 term is sent to.
Real Rows::ds_phases(Int ref, Int pc, Int q, Int kind, Int basis, const std::vector<char>& sel, Real w) {
  if (pc == 0 && !sh_.three && sh_.fw && ref == 1) pc = 2;
  Real v = 0.0;
  for (int ph = 1; ph <= 3; ++ph) {
    const bool wanted = ph == 3 ? pc == 1 : (pc == 0 || pc == ph + 1);
    if (!wanted) continue;
    Int to = 0;
    const Int bottom = q == sh_.nstg ? lay_.bottom_receiver() : 0;
    if (kind == 3) to = ph == 3 ? (q == sh_.s3 ? sh_.r3x6[4] : ref - 1) : (q == sh_.s1 ? sh_.dest : bottom ? bottom : ref + 1);
    v += ds_term(q, ph, kind, to, basis, sel, w);
  }
  return v;
}

// Design specification k of type t, row code `code`.
void Rows::design_spec(Int k) {
  const Int t = lay_.code(ls_.dstype, k), code = lay_.code(ls_.dscode, k);
  if (st_.dstarget.size() < k || st_.dsbasis.size() < k) return mark("the design-specification targets");
  const Real tgt = st_.dstarget(k), F = se_.f0, w = 1.0 / F;
  const Int own = code == 2 ? col(K::DSVAR, k, k) : 0;
  const Int basis = ds_basis(k), ref = lay_.code(ls_.dsref, k), pc = lay_.code(ls_.dspc, k);
  const bool stage = dms::not_marker(ref, ls_.imiss);
  const Int n1 = ds(ls_.dsl1, k, 1);
  const std::vector<char> comps = ds_select(ds(ls_.dscomps, k, 1), [&](Int q) { return ds(ls_.dscomps, k, 1 + q); });
  if (t == 5) {
    if (ref < 1 || ref > sh_.nitem) return mark("the stage of a temperature specification");
    f.back() = (st_.T(ref) - tgt) * se_.t0;
    add(col(K::TEMP, ref), 1.0);
    add(own, -1.0);
    return;
  }
  if (t >= 6 && t <= 8) return property_spec(k);
  // The kind of a stage term by the ratio rule: the column's end products are side draws, every
  // other stage flow is the part sent on. A last stage that circulates its liquid through a
  // thermosyphon reboiler sends it on there, and the nested evaluation reads that liquid: so does
  // the row, or the two methods would meet one target at different columns (and the reboiler's
  // values, which move only that liquid there, would leave this row still).
  const bool sends_on = lay_.bottom_receiver() != 0;
  const auto end_kind = [&](Int q, Int p) {
    return ((q == 1 && p == 1) || (q == sh_.nstg && p != 1 && !sends_on)) ? 2 : 3;
  };
  Real num = 0.0, den = 0.0;
  bool ratio = true;  // the target multiplies a denominator (else it is subtracted)
  if (t == 1 || t == 18 || t == 19 || t == 26) {
    const std::vector<char> base = ds_select(ds(ls_.dsl2, k, 1), [&](Int q) { return ds(ls_.dsl2, k, 3 * q + 1); });
    Int r = ref, p = pc, c = 2;
    if (!stage) r = ds(ls_.dsl1, k, 1), p = ds(ls_.dsl1, k, 2);
    else c = std::max<Int>(-n1, 1);
    const Int q = (p == 1 || c == 1) ? r : lay_.liquid_item(r);
    const Int kind = (p == 0 && !(!sh_.three && sh_.fw && r == 1)) ? c : 1;
    num = ds_phases(r, p, q, kind, basis, comps, w);
    den = ds_phases(r, p, q, kind, basis, base, -tgt * w);
  } else if (t == 2 || t == 20 || t == 21 || t == 27) {
    for (Int s = 1; s <= n1 && dms::not_marker(n1, ls_.imiss); ++s) {
      const Int r = ds(ls_.dsl1, k, 2 * s + 1), p = ds(ls_.dsl1, k, 2 * s + 2);
      num += ds_phases(r, p, ds_item(r, p), 2, basis, comps, w);
    }
    const Int nf = ds(ls_.dsl2, k, 1);
    for (Int s = 1; s <= nf && dms::not_marker(nf, ls_.imiss); ++s) den += ds_feed(ds(ls_.dsl2, k, 3 * s + 1), basis, comps, -tgt * w);
  } else if (t == 3 || t == 22 || t == 23 || t == 28) {
    ratio = false;
    if (!stage) {
      for (Int s = 1; s <= n1 && dms::not_marker(n1, ls_.imiss); ++s) {
        const Int r = ds(ls_.dsl1, k, 2 * s + 1), p = ds(ls_.dsl1, k, 2 * s + 2), q = ds_item(r, p);
        num += ds_phases(r, p, q, 2, basis, comps, w);
        if (dms::is_marker(ds(ls_.dscomps, k, 1), ls_.imiss) && p != 1) num += ds_solids(q, p, basis, w);
      }
    } else {
      const Int kk = n1 == 0 ? 3 : -n1;
      const Int q = (pc == 1 || kk == 1 || n1 > 0) ? ref : lay_.liquid_item(ref);
      Int kind = kk;
      if (kk == 3 && ((pc == 1 && q == 1) || (pc != 1 && q == sh_.nstg && !sends_on))) kind = 2;
      num = ds_phases(ref, pc, q, std::clamp<Int>(kind, 1, 3), basis, comps, w);
    }
    num -= tgt;
    add(own, -1.0);
  } else {  // ratios: types 4, 24, 25, 29
    const Int q = pc == 1 ? ref : lay_.liquid_item(ref);
    num = ds_phases(ref, pc, q, end_kind(q, pc), basis, comps, w);
    const Int form = ds(ls_.dsl2, k, 2), nb = ds(ls_.dsl2, k, 1);
    const std::vector<char> base = ds_select(ds(ls_.dsl2, k, 3), [&](Int s) { return ds(ls_.dsl2, k, 3 * s + 3); });
    const Real wb = -tgt * w;
    if (form == 2) {
      for (Int s = 1; s <= nb && dms::not_marker(nb, ls_.imiss); ++s) {
        const Int r = ds(ls_.dsl2, k, 3 * s + 1), p = ds(ls_.dsl2, k, 3 * s + 2);
        den += ds_phases(r, p, ds_item(r, p), 2, basis, base, wb);
      }
    } else if (form == 3) {
      for (Int s = 1; s <= nb && dms::not_marker(nb, ls_.imiss); ++s) den += ds_feed(ds(ls_.dsl2, k, 3 * s + 1), basis, base, wb);
    } else {
      const Int p2 = lay_.code(ls_.dspc2, k), q2 = p2 == 1 ? nb : lay_.liquid_item(nb);
      den = ds_phases(nb, p2, q2, end_kind(q2, p2), basis, base, wb);
    }
  }
  if (ratio) {
    num -= tgt * den;
    add(own, -den * w);
  }
  f.back() = num * w;
}

// ---- property specifications ----

std::vector<Real> Rows::prop_state(Int j) const {
  const Int n = sh_.nc;
  std::vector<Real> u(size_t(5 + 3 * n + sh_.nsolid), 0.0);
  u[0] = st_.T(j), u[1] = st_.P(j);
  u[2] = lay_.L1(j) ? fraction(1, j, 1) : 0.0;
  u[3] = lay_.L2(j) ? fraction(2, j, 1) : 0.0;
  u[4] = lay_.V(j) ? fraction(3, j, 1) : 0.0;
  for (Int i = 1; i <= n; ++i) {
    u[size_t(4 + i)] = lay_.L1(j) ? st_.l1(i, j) : 0.0;
    u[size_t(4 + n + i)] = lay_.L2(j) ? st_.l2(i, j) : 0.0;
    u[size_t(4 + 2 * n + i)] = lay_.V(j) ? st_.v(i, j) : 0.0;
  }
  // The item's crystals, after its fluids.
  if (lay_.S(j) && st_.s.cols() >= j)
    for (Int m = 1; m <= sh_.nsolid && m <= st_.s.rows(); ++m) u[size_t(4 + 3 * n + m)] = st_.s(m, j);
  return u;
}

// Value b (1 or 2) of property specification k at item j for the item state u: the property set's
// value of every point of the value on the item, summed. A point is the item itself in the
// value's phase (no location list) or a product draw of the list (type 1 the vapour draw, 2 liquid
// 1, 3 liquid 2, 0 both liquids, each its first draw) on its liquid item.
Real Rows::prop_value(Int k, int b, Int j, const std::vector<Real>& u, bool& found) {
  const Int n = sh_.nc, count = b == 1 ? ds(ls_.dsl1, k, 1) : ds(ls_.dsl2, k, 1);
  struct Point {
    Int type;
    bool list;
  };
  std::vector<Point> pts;
  if (count < 1) {
    if ((b == 1 ? lay_.code(ls_.dsref, k) : -count) == j) pts.push_back({ds(ls_.dsprop, k, 12 + b), false});
  } else {
    for (Int m = 1; m <= count; ++m) {
      const Int r = b == 1 ? ds(ls_.dsl1, k, 2 * m + 1) : ds(ls_.dsl2, k, 3 * m + 1);
      Int ty = b == 1 ? ds(ls_.dsl1, k, 2 * m + 2) : ds(ls_.dsl2, k, 3 * m + 2);
      if (ty == 0 && r == 1 && !sh_.three && sh_.fw) ty = 2;
      if ((ty == 1 ? r : lay_.liquid_item(r)) == j) pts.push_back({ty, true});
    }
  }
  if (pts.empty()) return 0.0;
  found = true;
  // An item's own phases are its fluids alone (the crystals beside them are no phase); a drawn
  // liquid takes the crystals that go with it: with the liquid that holds the salt, all of them or
  // that liquid's draw fraction of them.
  const bool with1 = on(ls_.sl1, j), follow = on(ls_.sd, j);
  const Int ns = lay_.S(j) ? sh_.nsolid : 0;
  if (ns > 0 && st_.th.idx.size() < sh_.nc + ns) return mark("the component list of the solids' properties"), 0.0;
  const Real T = u[0], P = u[1], f1 = u[2], f2 = u[3], fv = u[4];
  const auto l1 = [&](Int i) { return u[size_t(4 + i)]; };
  const auto l2 = [&](Int i) { return u[size_t(4 + n + i)]; };
  const auto vv = [&](Int i) { return u[size_t(4 + 2 * n + i)]; };
  Real L1 = 0, L2 = 0, V = 0;
  for (Int i = 1; i <= n; ++i) L1 += l1(i), L2 += l2(i), V += vv(i);
  const Real L = L1 + L2, beta = L > 0.0 ? L1 / L : 1.0;
  const size_t nn = static_cast<size_t>(n);
  std::vector<Real> x(nn), x1(nn), x2(nn), y(nn);
  for (Int i = 1; i <= n; ++i) {
    const size_t q = size_t(i - 1);
    x[q] = L > 0.0 ? (l1(i) + l2(i)) / L : 0.0;
    x1[q] = L1 > 0.0 ? l1(i) / L1 : 0.0, x2[q] = L2 > 0.0 ? l2(i) / L2 : 0.0, y[q] = V > 0.0 ? vv(i) / V : 0.0;
  }
  std::vector<Int> kop(12, 0);
  option_sets(j, kop);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), set = ds(ls_.dsprop, k, b), opt = ds(ls_.dsprop, k, 8 + b);
  // The work stream holds the simulation's components; a column list longer than that, or none,
  // cannot be described to the property set.
  if (ncomp < n + ns || ls_.complist.size() < n) {
    if (failed.empty())
      failed = "the property set of design specification " + fmt::I(k, 0) + " at item " + fmt::I(j, 0);
    return 0.0;
  }
  const Int fa = ds(ls_.dsprop, k, 2 + b) == 1 ? -1 : 0, fb = ds(ls_.dsprop, k, 4 + b) == 1 ? -1 : 0;
  Real sum = 0.0;
  for (const Point& p : pts) {
    Real vf = 0, lf = 1, b1 = 1, flow = 0;
    std::vector<Real> z(size_t(n), 0.0);
    int plane = 1;
    if (!p.list) {
      if (p.type == 1) vf = 1, lf = 0, flow = V, z = y;
      else if (p.type == 2) b1 = beta, flow = L, z = x;
      else {
        flow = L + V, vf = flow > 0.0 ? V / flow : 0.0, lf = 1.0 - vf, b1 = beta;
        for (size_t q = 0; q < size_t(n); ++q) z[q] = vf * y[q] + lf * x[q];
      }
    } else if (p.type == 1) {
      vf = 1, lf = 0, flow = fv * V, z = y;
    } else if (p.type == 2) {
      flow = f1 * L1, z = x1;
    } else if (p.type == 3) {
      b1 = 0, flow = f2 * L2, z = x2, plane = 2;
    } else {
      flow = f1 * L1 + f2 * L2, b1 = flow > 0.0 ? f1 * L1 / flow : 0.0;
      for (Int i = 1; i <= n; ++i) z[size_t(i - 1)] = flow > 0.0 ? (f1 * l1(i) + f2 * l2(i)) / flow : 0.0;
    }
    // The drawn liquid with its crystals: one material over the column's components and the
    // solids, its flow the liquid's and the crystals' together.
    std::vector<Int> list(ls_.complist.data(), ls_.complist.data() + n);
    const bool carries = ns > 0 && p.list && (p.type == 0 || (p.type == 2 && with1) || (p.type == 3 && !with1));
    if (carries) {
      const Real a = follow ? (with1 ? f1 : f2) : 1.0;
      std::vector<Real> q(static_cast<size_t>(ns), 0.0);
      Real crystals = 0.0;
      for (Int m = 1; m <= ns; ++m) crystals += q[size_t(m - 1)] = a * std::max(u[size_t(4 + 3 * n + m)], 0.0);
      const Real whole = flow + crystals;
      for (Real& c : z) c = whole > 0.0 ? c * flow / whole : 0.0;
      for (Int m = 1; m <= ns; ++m) {
        z.push_back(whole > 0.0 ? q[size_t(m - 1)] / whole : 0.0);
        list.push_back(st_.th.idx(sh_.nc + m));
      }
      flow = whole;
      plane = with1 ? 1 : 2;
    }
    const Int ncol = Int(list.size());
    std::vector<Real> xl(x), x1l(x1), x2l(x2), yl(y);
    for (std::vector<Real>* c : {&xl, &x1l, &x2l, &yl}) c->resize(size_t(ncol), 0.0);
    // Work stream: the flow behind the component slots, its words after it at 1, then the
    // evaluated composition and the liquid's.
    std::vector<Real> stream(size_t(6 * ncomp + 9), 0.0);
    for (Int w = ncomp + 2; w <= ncomp + 9; ++w) stream[size_t(w - 1)] = 1.0;
    stream[size_t(ncomp)] = flow;
    std::copy(z.begin(), z.end(), stream.begin() + ncomp + 9);
    std::copy(xl.begin(), xl.end(), stream.begin() + 2 * ncomp + 9);
    const Int three = 3, one = 1, minus = -1, two = 2, imiss = ls_.imiss;
    const Int level = UU_KDXRC1.i(uurc1::LEVEL), plevel = UU_KDXRC1.i(uurc1::PLEVEL);
    const Real nil = 0.0, rmiss = ls_.rmiss, unit[4] = {1, 0, 0, 0};
    Int w8 = 0, w18 = 0, w25 = 0;
    Real result = rmiss, w41 = 0, w42 = 0;
    Word w43{};
    UPP_UPACKI(&three, &one, &set, &fa, &fb, &one, &one, &w8, &minus, &one, &T, &P, &vf, &lf, &b1, &nil,
               stream.data(), &w18, &one, &one, &one, &kop[plane == 2 ? 6 : 0], &two, &opt, &w25, &imiss, &rmiss,
               &level, &plevel, &ncol, list.data(), stream.data() + ncomp + 9, stream.data() + 2 * ncomp + 9,
               x1l.data(), x2l.data(), yl.data(), &nil, unit, &one, &result, &w41, &w42, &w43);
    if (!dms::below_marker(result, rmiss) && failed.empty())
      failed = "the property set of design specification " + fmt::I(k, 0) + " at item " + fmt::I(j, 0);
    sum += result;
  }
  return sum;
}

// RD3PRP: a property specification's row.
// Property specification k: (F1 - t), (F1 + F2 - t), (F1 - F2 - t), (F1 F2 - t) or (F1 - t F2) by
// the combination code, over its scale (a missing one is max(1, |t|)). Each
// item that carries a value takes the differences of both values along its component flows,
// temperature, first draw fractions and, where pressures are unknowns, its pressure.
void Rows::property_spec(Int k) {
  const Int op = ds(ls_.dsprop, k, kPropCombination), code = lay_.code(ls_.dscode, k);
  const bool two = op >= 1 && op <= 4;
  const Real tgt = st_.dstarget(k), miss = ls_.rmiss;
  // The solve's working scale (the input stays as given); the same rule for a state without one.
  const Real s = property_scale(st_.dsscale.size() >= k ? st_.dsscale(k) : miss, tgt, miss);
  const auto combine = [&](Real a, Real b) {
    switch (op) {
      case 1: return a + b - tgt;
      case 2: return a - b - tgt;
      case 3: return a * b - tgt;
      case 4: return a - tgt * b;
      default: return a - tgt;
    }
  };
  struct Base {
    Int j;
    std::vector<Real> u;
    Real f1, f2;
  };
  std::vector<Base> items;
  Real F1 = 0.0, F2 = 0.0;
  for (Int j = 1; j <= sh_.nitem; ++j) {
    if (!lay_.any_phase(j)) continue;
    bool found = false;
    Base b{j, prop_state(j), 0.0, 0.0};
    b.f1 = prop_value(k, 1, j, b.u, found);
    if (two) b.f2 = prop_value(k, 2, j, b.u, found);
    if (!found) continue;
    F1 += b.f1, F2 += b.f2;
    items.push_back(std::move(b));
  }
  f.back() = combine(F1, F2) / s;
  // A target that is an unknown is carried over this same scale, which cancels in its entry.
  add(code == 2 ? col(K::DSVAR, k, k) : 0, op == 4 ? -F2 : -1.0);
  if (!jac_) return;
  const Real r = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6;
  const Int n = sh_.nc;
  for (const Base& b : items) {
    const Int j = b.j;
    const size_t fluids = size_t(5 + 3 * n);
    for (size_t q = 0; q < b.u.size(); ++q) {
      if (q == 1 && !sh_.pv[6]) continue;  // pressure is no unknown here
      if (q >= fluids && !lay_.S(j)) break;
      const Int i = q >= fluids ? Int(q - fluids) + 1 : q >= 5 ? Int((q - 5) % size_t(n)) + 1 : 0;
      const int ph = q >= fluids ? 4 : q >= 5 ? int((q - 5) / size_t(n)) + 1 : q >= 2 ? int(q) - 1 : 0;
      if (ph == 1 && !lay_.L1(j)) continue;
      if (ph == 2 && !lay_.L2(j)) continue;
      if (ph == 3 && !lay_.V(j)) continue;
      if (q >= 2 && q <= 4 && (ph == 1 ? lay_.nd1(j) : ph == 2 ? lay_.nd2(j) : lay_.ndv(j)) < 1) continue;
      const Real h = q <= 1 ? std::max(r * std::fabs(b.u[q]), kPropStateStep)
                            : std::max(r * std::fabs(b.u[q]), kPropFlowStep);
      std::vector<Real> up = b.u;
      up[q] += h;
      bool found = false;
      const Real d1 = (prop_value(k, 1, j, up, found) - b.f1) / h;
      const Real d2 = two ? (prop_value(k, 2, j, up, found) - b.f2) / h : 0.0;
      Real d = d1;
      if (op == 1) d = d1 + d2;
      else if (op == 2) d = d1 - d2;
      else if (op == 3) d = F2 * d1 + F1 * d2;
      else if (op == 4) d = d1 - tgt * d2;
      d /= s;
      if (q == 0) add(col(K::TEMP, j), d / se_.t0);
      else if (q == 1) dpressure(j, d * se_.p0);
      else if (q <= 4) add(col(ph == 1 ? K::LSD1 : ph == 2 ? K::LSD2 : K::VSDR, j, 1), d);
      else if (ph == 4) add(col(K::CSLD, j, i), d);
      else dflow(ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP, j, i, d);
    }
  }
}

// Split row r of manipulated liquid split v on item j: the split entry's share of the split
// against its ratio.
void Rows::vary_split(const Item& it) {
  const Int j = it.j, v = it.a, r = it.b;
  const bool one = lay_.code(ls_.mvtype, v) == 18;
  const int ph = one ? 1 : 2;
  const Int n = lay_.nvary_rows(v);
  const IVec& dp = one ? ls_.dp1 : ls_.dp2;
  const RVec& ratio = one ? st_.rw1 : st_.rw2;
  const Int o = dp.size() > sh_.nstg ? dp(sh_.nstg + 1) - 1 : 0, e = dp(j) + r;
  if (e - o < 1 || e - o > ratio.size()) return mark("the split ratios of a manipulated liquid split");
  const Real g = ratio(e - o);
  Real s = 0.0;
  for (Int m = 1; m <= n; ++m) {
    s += fraction(ph, j, m + 1);
    add(col(one ? K::LSD1 : K::LSD2, j, m + 1), (m == r ? 1.0 : 0.0) - g);
  }
  f.back() = fraction(ph, j, r + 1) - s * g;
}

}  // namespace kdx::rd3
