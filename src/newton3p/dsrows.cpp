// Design-specification rows of the three-phase Newton system (solved with the column) and the
// split rows of manipulated liquid splits. A row's flows are terms of one phase of one item in the
// target's basis: the whole phase, its side draw, or the part sent on to the next item;
// feeds enter as their flow factor times their flow. Residuals are divided by the flow scale
// (temperature rows multiplied by the temperature scale); every gradient is the exact one over the
// unknowns the terms move with. Property specifications are not built yet.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"

namespace kdx::rd3 {
namespace {
bool on(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }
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
  std::vector<char> s(size_t(sh_.nc) + 1, n == ls_.imiss ? 1 : 0);
  if (n != ls_.imiss)
    for (Int q = 1; q <= n; ++q)
      if (const Int i = comp(q); i >= 1 && i <= sh_.nc) s[size_t(i)] = 1;
  return s;
}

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

// Feed f's amount of the selected components: its flow factor times its flow.
Real Rows::ds_feed(Int f, Int basis, const std::vector<char>& sel, Real w) {
  if (f < 1 || f > st_.fdtot.size() || f > st_.fdz.cols()) {
    mark("the feeds of the design specifications");
    return 0.0;
  }
  Real a = 0.0;
  for (Int i = 1; i <= sh_.nc && i <= st_.fdz.rows(); ++i)
    if (sel[size_t(i)]) a += st_.fdz(i, f) * factor(basis, i);
  const Real m = f <= st_.ffv.size() ? st_.ffv(f) : 1.0, amount = st_.fdtot(f) * a;
  // A feed whose flow factor is an unknown: the k-th such feed of its item.
  if (sh_.fr && f <= ls_.ffac.size() && ls_.ffac(f) < 0) {
    const Int h = lay_.holder(f);
    Int k = 0;
    for (Int g = 1; g <= f; ++g) k += (ls_.ffac(g) < 0 && lay_.holder(g) == h) ? 1 : 0;
    add(col(K::FFAC, h, k), w * amount);
  }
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
    if (kind == 3) to = ph == 3 ? (q == sh_.s3 ? sh_.r3x6[4] : ref - 1) : (q == sh_.s1 ? sh_.dest : ref + 1);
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
  const bool stage = ref != ls_.imiss;
  const Int n1 = ds(ls_.dsl1, k, 1);
  const std::vector<char> comps = ds_select(ds(ls_.dscomps, k, 1), [&](Int q) { return ds(ls_.dscomps, k, 1 + q); });
  if (t == 5) {
    if (ref < 1 || ref > sh_.nitem) return mark("the stage of a temperature specification");
    f.back() = (st_.T(ref) - tgt) * se_.t0;
    add(col(K::TEMP, ref), 1.0);
    add(own, -1.0);
    return;
  }
  if (t >= 6 && t <= 8) return mark("the property specifications");
  // The kind of a stage term by the ratio rule: the column's end products are side draws, every
  // other stage flow is the part sent on.
  const auto end_kind = [&](Int q, Int p) { return ((q == 1 && p == 1) || (q == sh_.nstg && p != 1)) ? 2 : 3; };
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
    for (Int s = 1; s <= n1 && n1 != ls_.imiss; ++s) {
      const Int r = ds(ls_.dsl1, k, 2 * s + 1), p = ds(ls_.dsl1, k, 2 * s + 2);
      num += ds_phases(r, p, ds_item(r, p), 2, basis, comps, w);
    }
    if (sh_.sv) return mark("the feed terms of the design specifications in the stream-variable form");
    const Int nf = ds(ls_.dsl2, k, 1);
    for (Int s = 1; s <= nf && nf != ls_.imiss; ++s) den += ds_feed(ds(ls_.dsl2, k, 3 * s + 1), basis, comps, -tgt * w);
  } else if (t == 3 || t == 22 || t == 23 || t == 28) {
    ratio = false;
    if (!stage) {
      for (Int s = 1; s <= n1 && n1 != ls_.imiss; ++s) {
        const Int r = ds(ls_.dsl1, k, 2 * s + 1), p = ds(ls_.dsl1, k, 2 * s + 2), q = ds_item(r, p);
        num += ds_phases(r, p, q, 2, basis, comps, w);
        if (ds(ls_.dscomps, k, 1) == ls_.imiss && p != 1) num += ds_solids(q, p, basis, w);
      }
    } else {
      const Int kk = n1 == 0 ? 3 : -n1;
      const Int q = (pc == 1 || kk == 1 || n1 > 0) ? ref : lay_.liquid_item(ref);
      Int kind = kk;
      if (kk == 3 && ((pc == 1 && q == 1) || (pc != 1 && q == sh_.nstg))) kind = 2;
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
      for (Int s = 1; s <= nb && nb != ls_.imiss; ++s) {
        const Int r = ds(ls_.dsl2, k, 3 * s + 1), p = ds(ls_.dsl2, k, 3 * s + 2);
        den += ds_phases(r, p, ds_item(r, p), 2, basis, base, wb);
      }
    } else if (form == 3) {
      if (sh_.sv) return mark("the feed terms of the design specifications in the stream-variable form");
      for (Int s = 1; s <= nb && nb != ls_.imiss; ++s) den += ds_feed(ds(ls_.dsl2, k, 3 * s + 1), basis, base, wb);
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
