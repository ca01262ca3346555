// Residual rows and Jacobian entries of the three-phase Newton system on the layout's walk
// (rows.h). Inputs: the layout, the column state unpacking left for x, the scales, x. Outputs:
// f row by row; with the Jacobian, one value per pattern entry. Status (ColumnEquations): 0; the
// not-built status for rows not built yet; 1 when the walk's rows or entries do not fit NEQN or
// NNZ (nothing is written past them) or a residual or derivative is not a number (reported);
// kPropertyStop when the property system could not evaluate an item's phase (named, status
// kCmbalFailed).
// Kept state: none.
#include "src/newton3p/rows.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/block_status.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"

namespace kdx::rd3 {
namespace {

struct Collect : Sink {
  std::vector<Item> v;
  void var(const Item& it) override { v.push_back(it); }
};

const char* row_group(K) { return "the specification, stream and hydraulic rows"; }

}  // namespace

Rows::Rows(const Layout& lay, const State& st, const Settings& se, RVec x, bool jacobian)
    : lay_(lay), sh_(lay.shape()), ls_(lay.lists()), st_(st), se_(se), x_(x), jac_(jacobian) {
  Collect c;
  lay.variables(c);
  kinds_.reserve(c.v.size());
  std::vector<ColumnIndex::Key> keys;
  keys.reserve(c.v.size());
  for (size_t k = 0; k < c.v.size(); ++k) {
    const Item& it = c.v[k];
    kinds_.push_back(it.kind);
    const Int a = (it.kind == K::TLQ1 || it.kind == K::TLQ2 || it.kind == K::TVAP) ? 0 : it.a;
    const Int j = it.j != 0 ? it.j : it.a;
    keys.push_back({int(it.kind), j, a, it.b, sh_.offs_var + Int(k) + 1});
  }
  cols_.build(std::move(keys));
  if (jac_) {
    const Int columns = sh_.offs_var + Int(c.v.size()) + 1;
    grad_.reserve(columns);
    seen_row_.assign(size_t(columns) + 1, -1);
  }
}

Int Rows::col(K k, Int j, Int a, Int b) const { return cols_.find(int(k), j, a, b); }

// The keys come in the walk's order, item by item: a counting pass puts each (kind, item) run in
// place, and only a run whose keys are out of order is sorted.
void ColumnIndex::build(std::vector<Key> keys) {
  kind_row_.clear(), runs_.clear(), keys_.clear();
  j0_ = nj_ = 0;
  if (keys.empty()) return;
  Int j1 = keys[0].j;
  int rows = 0;
  j0_ = keys[0].j;
  for (const Key& k : keys) {
    j0_ = std::min(j0_, k.j), j1 = std::max(j1, k.j);
    if (k.kind >= int(kind_row_.size())) kind_row_.resize(size_t(k.kind) + 1, -1);
    if (kind_row_[size_t(k.kind)] < 0) kind_row_[size_t(k.kind)] = rows++;
  }
  nj_ = j1 - j0_ + 1;
  runs_.assign(size_t(rows) * size_t(nj_), Run{});
  const auto run_of = [&](const Key& k) -> Run& {
    return runs_[size_t(kind_row_[size_t(k.kind)]) * size_t(nj_) + size_t(k.j - j0_)];
  };
  for (const Key& k : keys) ++run_of(k).size;
  Int at = 0;
  for (Run& r : runs_) r.begin = at, at += r.size, r.size = 0;
  std::vector<Key> placed(keys.size());
  for (const Key& k : keys) {
    Run& r = run_of(k);
    placed[size_t(r.begin + r.size++)] = k;
  }
  const auto order = [](const Key& x, const Key& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); };
  keys_.reserve(placed.size());
  for (Run& r : runs_) {
    const auto first = placed.begin() + r.begin, last = first + r.size;
    if (!std::is_sorted(first, last, order)) std::stable_sort(first, last, order);
    r.begin = Int(keys_.size());
    for (auto k = first; k != last; ++k) {
      if (Int(keys_.size()) > r.begin && !order(keys_.back(), *k))
        keys_.back() = *k;  // the same key again
      else
        keys_.push_back(*k);
    }
    r.size = Int(keys_.size()) - r.begin;
    r.dense = true;
    for (Int q = 0; q < r.size; ++q) {
      const Key& k = keys_[size_t(r.begin + q)];
      r.dense = r.dense && k.b == 0 && k.a == keys_[size_t(r.begin)].a + q;
    }
  }
}

Int ColumnIndex::find(int kind, Int j, Int a, Int b) const {
  if (kind < 0 || kind >= int(kind_row_.size()) || kind_row_[size_t(kind)] < 0 || j < j0_ || j >= j0_ + nj_) return 0;
  const Run& r = runs_[size_t(kind_row_[size_t(kind)]) * size_t(nj_) + size_t(j - j0_)];
  if (r.size == 0) return 0;
  const Key* first = keys_.data() + r.begin;
  if (r.dense) {
    const Int at = a - first->a;
    return b == 0 && at >= 0 && at < r.size ? first[at].col : 0;
  }
  const Key* last = first + r.size;
  const Key* f = std::lower_bound(first, last, Key{kind, j, a, b, 0},
                                  [](const Key& x, const Key& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
  return f != last && f->a == a && f->b == b ? f->col : 0;
}

// Whether the balance of column component i has room for column c: its flow columns (and the
// totals and draw fractions beside them) lie only in the phases i can be in.
bool Rows::balance_holds(Int i, Int c) const {
  const Int at = c - sh_.offs_var;
  if (at < 1 || at > Int(kinds_.size())) return true;
  const Int cl = i <= ls_.cls.size() ? ls_.cls(i) : 0;
  const bool liq = cl < 1 && cl != -2;
  switch (kinds_[size_t(at - 1)]) {
    case K::CLQ1: case K::TLQ1: case K::LSD1: return liq;
    case K::CLQ2: case K::TLQ2: case K::LSD2: return liq && (!sh_.fw || i == sh_.kw);
    case K::CVAP: case K::TVAP: case K::VSDR: return cl >= 0;
    default: return true;
  }
}

Real Rows::flow(K k, Int j, Int i) const {
  return k == K::CLQ1 ? st_.l1(i, j) : k == K::CLQ2 ? st_.l2(i, j) : st_.v(i, j);
}

// w times the derivative of a flow of component i of item j with respect to its unknown.
void Rows::dflow(K k, Int j, Int i, Real w) {
  if (!jac_) return;
  const Int c = (k == K::TLQ1 || k == K::TLQ2 || k == K::TVAP) ? col(k, j) : col(k, j, i);
  if (c == 0) return;
  const int ph = (k == K::CLQ1 || k == K::TLQ1) ? 1 : (k == K::CLQ2 || k == K::TLQ2) ? 2 : 3;
  const Real x = x_(c - sh_.offs_var), code = se_.tr[ph];
  add(c, w * (code == 0 ? 1.0 : code == 1 ? 2.0 * x : std::exp(x)));
}

Real& Rows::sf(int ph, Int g) const { return ph == 1 ? st_.f1(g) : ph == 2 ? st_.f2(g) : st_.fv(g); }

void Rows::end() { finish_row(); }

void Rows::finish_row() {
  if (!open_) return;
  open_ = false;
  if (!jac_ || !stray.empty()) return;
  // The first column (in column order) the row depends on and the pattern did not announce.
  const Int row = Int(rows.size());
  Int first = 0;
  for (Int c : grad_.touched())
    if (grad_.at(c) != 0.0 && !announced(c, row) && (first == 0 || c < first)) first = c;
  if (first == 0) return;
  const Item& r = rows.back();
  stray = "row" + fmt::I(row, 0) + " (kind" + fmt::I(Int(r.kind), 0) + ", item" + fmt::I(r.j, 0) +
          ") depends on column" + fmt::I(first, 0) + " outside the pattern";
}

bool Rows::announced(Int c, Int row) const {
  return c >= 0 && size_t(c) < seen_row_.size() && seen_row_[size_t(c)] == row;
}

void Rows::entry(Int c) {
  // A column announced twice for one row carries its derivative once.
  const Int row = Int(rows.size());
  const bool again = announced(c, row);
  if (c >= 0) {
    if (size_t(c) >= seen_row_.size()) seen_row_.resize(size_t(c) + 1, -1);
    seen_row_[size_t(c)] = row;
  }
  values.push_back(again ? 0.0 : grad_.at(c));
}

void Rows::eqn(const Item& it) {
  finish_row();
  open_ = true;
  grad_.clear();
  rows.push_back(it);
  f.push_back(0.0);
  switch (it.kind) {
    case K::CMASSBL: component_balance(it.j, it.a); break;
    case K::TLQ1BAL: total_balance(it.j, 1); break;
    case K::TLQ2BAL: total_balance(it.j, 2); break;
    case K::TVAPBAL: total_balance(it.j, 3); break;
    case K::L1VEQBL: vapour_liquid(it.j, it.a, 1); break;
    case K::L2VEQBL: vapour_liquid(it.j, it.a, 2); break;
    case K::LLEQBL: liquid_liquid(it.j, it.a); break;
    case K::TEMPVEQ: vapour_temperature(it.j); break;
    case K::ENERGBL: energy(it.j); break;
    case K::RDVSPEC: condenser(); break;
    case K::L1PROD: case K::L2PROD: case K::LQPROD: case K::VPPROD: case K::DRAW: case K::DRAWSUM: case K::LSDBLPA:
      product(it);
      break;
    case K::SPECEQ: column_spec(it.a, it.b); break;
    case K::PCONDEQ: top_temperature(); break;
    case K::DECAN_TEMP: decanter_temperature(it); break;
    case K::PAEQ: pumparound_spec(it); break;
    case K::DSEQ: design_spec(it.a); break;
    case K::RXNEQBL: case K::SALTEQ: RD3EQR(it); break;
    case K::VARYEQ: vary_split(it); break;
    case K::LSDRBAL_RVF: sump_link(it.j); break;
    case K::RVF_FWD: sump_balance(1); break;
    case K::RVF_BACK: sump_balance(2); break;
    case K::MATOUT: case K::HSTRBAL: case K::TOTLIQF: case K::TOTVAPF: case K::PSPECEQ: case K::PDROP_SECEQ:
    case K::PDROP_DECEQ: case K::PDROP_PAEQ: case K::TCONDEQ: case K::PRDROPEQ: case K::FLASHEQ: case K::HYEQ:
      RD3HYD(it);
      break;
    default: mark(row_group(it.kind)); break;
  }
}

void Rows::RD3EQR(const Item& it) {
  if (it.kind == K::SALTEQ) return salt_equilibrium(it);
  chemical_equilibrium(it);
}

void Rows::RD3HYD(const Item& it) {
  switch (it.kind) {
    case K::MATOUT: outlet_row(it); break;
    case K::HSTRBAL: heat_outlet(it.j); break;
    case K::TOTLIQF: flow_sum(it.j, true); break;
    case K::TOTVAPF: flow_sum(it.j, false); break;
    case K::TCONDEQ: condenser_duty(); break;
    case K::PRDROPEQ: feed_drop(it.a); break;
    case K::FLASHEQ: flash_row(it); break;
    case K::HYEQ: hydraulic_row(it); break;
    case K::PSPECEQ: case K::PDROP_SECEQ: case K::PDROP_DECEQ: case K::PDROP_PAEQ: pressure_row(it); break;
    default: mark(row_group(it.kind)); break;
  }
}

// Balance of component i over item j: feed, outflows of the phases present, inflows through the
// split fractions of the sources' outlets.
void Rows::component_balance(Int j, Int i) {
  if (i > sh_.nc) return solid_balance(j, i);
  Real r = 0.0;
  if (lay_.code(ls_.rxset, j) > 0) {
    const ItemGen* g = generation(j);
    r += g->g[size_t(i - 1)];
    // A reaction that moves with a phase i cannot be in (a product the vapour cannot carry, made
    // in the vapour or from a key the vapour brings) counts in the residual, but the row has no
    // columns of that phase: its entries there are left out.
    for (const auto& [c, v] : g->dg[size_t(i - 1)])
      if (balance_holds(i, c)) add(c, v);
  }
  r += stage_feed(j, i);
  const bool sp = sh_.special && j == sh_.s3;
  if (lay_.L1(j) && !sp) r -= st_.l1(i, j), dflow(K::CLQ1, j, i, -1.0);
  if (lay_.L2(j) && !sp) r -= st_.l2(i, j), dflow(K::CLQ2, j, i, -1.0);
  if (lay_.V(j) && !(j == 1 && sh_.cc == 0)) r -= st_.v(i, j), dflow(K::CVAP, j, i, -1.0);
  r += streams_in(j, i, 1.0);
  feed_gradient(j, i);
  feed_factor_gradient(j, i);
  f.back() = r / se_.f0;
  grad_.divide(se_.f0);
}

// Balance of solid sub-component i (> NC) over item j: its feed, less the solid leaving with the
// item's liquids, plus what the salts precipitate and what the sources' liquids bring.
void Rows::solid_balance(Int j, Int i) {
  const Int s = i - sh_.nc;
  Real r = stage_feed(j, i);
  if (lay_.S(j) && !(sh_.special && j == sh_.s3)) r -= st_.s(s, j), add(col(K::CSLD, j, s), -1.0);
  if (lay_.code(ls_.rxset, j) > 0) {
    const ItemGen* g = generation(j);
    r += g->g[size_t(i - 1)];
    for (const auto& [c, v] : g->dg[size_t(i - 1)]) add(c, v);
  }
  r += solids_in(j, s, 1.0);
  feed_gradient(j, i);
  feed_factor_gradient(j, i);
  f.back() = r / se_.f0;
  grad_.divide(se_.f0);
}

// Solid s entering item j with its sources' liquids: a source's solids follow the liquid they
// belong to (liquid 1 or 2) when they follow its split fractions; w times the gradient.
Real Rows::solids_in(Int j, Int s, Real w) {
  Real r = 0.0;
  for (int ph = 1; ph <= 2; ++ph) {
    const IVec &ip = ph == 1 ? ls_.ip1 : ls_.ip2, &is = ph == 1 ? ls_.is1 : ls_.is2, &ie = ph == 1 ? ls_.ie1 : ls_.ie2;
    const IVec& dp = ph == 1 ? ls_.dp1 : ls_.dp2;
    if (j + 1 > ip.size() || (ph == 2 && sh_.fw)) continue;
    for (Int t = ip(j); t < ip(j + 1); ++t) {
      const Int k = is(t), g = ie(t);
      const bool sl1 = k <= ls_.sl1.size() && (ls_.sl1(k) & 1) != 0, split = k <= ls_.sd.size() && (ls_.sd(k) & 1) != 0;
      if (!(ph == 1 ? lay_.L1(k) : lay_.L2(k)) || !lay_.S(k) || !split || sl1 != (ph == 1)) continue;
      const Real sigma = sf(ph, g), fs = st_.s(s, k);
      r += sigma * fs;
      add(col(K::CSLD, k, s), w * sigma);
      add(col(ph == 1 ? K::LSD1 : K::LSD2, k, g - dp(k) + 1), w * fs);
    }
  }
  return r;
}

// Component i of the feeds item j takes (its column among the fed stages).
Real Rows::stage_feed(Int j, Int i) const {
  const colstate::FeedArrays& fa = st_.feeds;
  if (j > fa.noslot.size() || (fa.noslot(j) & 1) != 0) return 0.0;
  Int slot = 0;
  for (Int q = 1; q <= j; ++q) slot += (fa.noslot(q) & 1) == 0 ? 1 : 0;
  return slot <= fa.slots.cols() && i <= fa.slots.rows() ? fa.slots(i, slot) : 0.0;
}

// Component i entering item j through the split fractions of its sources' outlets (liquid 1,
// liquid 2, vapour); w times its gradient goes into the row.
Real Rows::streams_in(Int j, Int i, Real w) {
  const struct { int ph; const IVec *ip, *is, *ie, *dp; K comp, draw; } in[3] = {
      {1, &ls_.ip1, &ls_.is1, &ls_.ie1, &ls_.dp1, K::CLQ1, K::LSD1},
      {2, &ls_.ip2, &ls_.is2, &ls_.ie2, &ls_.dp2, K::CLQ2, K::LSD2},
      {3, &ls_.ipv, &ls_.isv, &ls_.iev, &ls_.dpv, K::CVAP, K::VSDR}};
  // A component carries no unknowns in a phase its class keeps it out of, so that phase's inflow
  // (the state's left-over trace of it) counts in the residual but gives the row no entries.
  const Int c = i <= ls_.cls.size() ? ls_.cls(i) : 0;
  const bool liq = c < 1 && c != -2, admit[3] = {liq, liq && (!sh_.fw || i == sh_.kw), c >= 0};
  Real r = 0.0;
  for (const auto& p : in) {
    if (j + 1 > p.ip->size()) continue;
    for (Int t = (*p.ip)(j); t < (*p.ip)(j + 1); ++t) {
      const Int k = (*p.is)(t), g = (*p.ie)(t);
      const bool has = p.ph == 1 ? lay_.L1(k) : p.ph == 2 ? lay_.L2(k) : lay_.V(k);
      if (!has) continue;
      const Real s = sf(p.ph, g), fl = flow(p.comp, k, i);
      r += s * fl;
      if (!admit[p.ph - 1]) continue;
      dflow(p.comp, k, i, w * s);
      add(col(p.draw, k, g - (*p.dp)(k) + 1), w * fl);
    }
  }
  return r;
}

// A sump stage's two liquids drawn alike to the other sump.
void Rows::sump_link(Int j) {
  const rvflow::Words& w = lay_.positions().rvf;
  const bool hot = j == w.w[rvflow::HOT];
  const Int e1 = w.w[hot ? rvflow::H1ENT : rvflow::C1ENT], e2 = w.w[hot ? rvflow::H2ENT : rvflow::C2ENT];
  f.back() = st_.f1(e1) - st_.f2(e2);
  add(col(K::LSD1, j, e1 - ls_.dp1(j) + 1), 1.0);
  add(col(K::LSD2, j, e2 - ls_.dp2(j) + 1), -1.0);
}

// The sumps' draws to each other against the net flow F: row 1 the forward part (cold -> hot),
// row 2 the backward part.
void Rows::sump_balance(int row) {
  const rvflow::Words& w = lay_.positions().rvf;
  const Int fc = col(K::NETLF, 0);
  const Real F = fc > 0 ? x_(fc - sh_.offs_var) : w.f;
  const rvflow::Balance b = rvflow::rvf_balance(w, row, st_.L1, st_.L2, st_.f1, st_.f2, F);
  const Int m = w.w[row == 2 ? rvflow::HOT : rvflow::COLD];
  const Real s = se_.f0;
  for (int liq = 1; liq <= 2; ++liq) {
    if (!b.has[liq]) continue;
    const Int e = w.w[rvflow::Words::flow(row == 2, liq) + 2];
    if (liq == 1) {
      if (sh_.form >= 2)
        dflow(K::TLQ1, m, 0, b.dflow[1] / s);
      else
        for (Int i = 1; i <= sh_.nc; ++i) dflow(K::CLQ1, m, i, b.dflow[1] / s);
      add(col(K::LSD1, m, e - ls_.dp1(m) + 1), b.dfrac[1] / s);
    } else {
      if (sh_.form >= 2 && !sh_.fw)
        dflow(K::TLQ2, m, 0, b.dflow[2] / s);
      else
        for (Int i = 1; i <= sh_.nc; ++i) dflow(K::CLQ2, m, i, b.dflow[2] / s);
      add(col(K::LSD2, m, e - ls_.dp2(m) + 1), b.dfrac[2] / s);
    }
  }
  add(fc, b.dF / s);
  f.back() = b.r / s;
}

// The phase total against the sum of its component flows.
void Rows::total_balance(Int j, int ph) {
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  const K tot = ph == 1 ? K::TLQ1 : ph == 2 ? K::TLQ2 : K::TVAP;
  Real r = ph == 1 ? -st_.L1(j) : ph == 2 ? -st_.L2(j) : -st_.V(j);
  for (Int i = 1; i <= sh_.nc; ++i) r += flow(comp, j, i), dflow(comp, j, i, 1.0 / se_.f0);
  dflow(tot, j, 0, -1.0 / se_.f0);
  f.back() = r / se_.f0;
}

// A draw specified as a flow (code 1 or 2; 2: the flow is itself an unknown) in its basis (mole,
// mass or standard liquid volume): the phase's amount times the draw's fraction, with the item's
// solids when they go with the drawn liquid (their share when they follow the split fractions,
// else all of them), minus the specified flow, unscaled.
bool Rows::draw_spec(Int j, int ph, Int code, Real& r) {
  const IVec& basis = ph == 1 ? st_.b1 : ph == 2 ? st_.b2 : st_.bv;
  const RVec& spec = ph == 1 ? st_.sd1 : ph == 2 ? st_.sd2 : st_.sdv;
  const Int b = j <= basis.size() ? basis(j) : 0;
  if (spec.size() < j) return mark("the draw specifications (their values are not laid out)"), false;
  const bool sl1 = j <= ls_.sl1.size() && (ls_.sl1(j) & 1) != 0, split = j <= ls_.sd.size() && (ls_.sd(j) & 1) != 0;
  const K dk = ph == 1 ? K::LSD1 : ph == 2 ? K::LSD2 : K::VSDR;
  const IVec& dp = ph == 1 ? ls_.dp1 : ph == 2 ? ls_.dp2 : ls_.dpv;
  const Real s = sf(ph, dp(j));
  const Real a = amount(ph, j, b, s);
  Real drawn = a * s;
  add(col(dk, j, 1), a);
  if (lay_.S(j) && ph != 3 && (ph == 1) == sl1) {
    const Real as = amount(4, j, b, split ? s : 1.0);
    drawn += split ? as * s : as;
    if (split) add(col(dk, j, 1), as);
  }
  r += drawn - spec(j);
  if (code == 2) add(col(ph == 1 ? K::LIQ1_SDFLW : ph == 2 ? K::LIQ2_SDFLW : K::VAP_SDFLOW, j), -se_.f0);
  return true;
}

void Rows::product(const Item& it) {
  const Int j = it.j;
  const auto frac = [&](int ph, Int e, Real w) {  // w times fraction e of the item's list of phase ph
    const IVec& dp = ph == 1 ? ls_.dp1 : ph == 2 ? ls_.dp2 : ls_.dpv;
    add(col(ph == 1 ? K::LSD1 : ph == 2 ? K::LSD2 : K::VSDR, j, e), w);
    return w * sf(ph, dp(j) + e - 1);
  };
  Real r = 0.0;
  bool flowrow = false;
  switch (it.kind) {
    case K::L1PROD: case K::L2PROD: case K::VPPROD: {
      const int ph = it.kind == K::L1PROD ? 1 : it.kind == K::L2PROD ? 2 : 3;
      const Int code = lay_.code(ph == 1 ? ls_.c1 : ph == 2 ? ls_.c2 : ls_.cv, j);
      if (code == 0) r = frac(ph, 1, 1.0);
      else if (!draw_spec(j, ph, code, r)) return;
      flowrow = code != 0;
      break;
    }
    case K::LQPROD:
      if (it.a == 1) {
        const Int b = j <= st_.bp.size() ? st_.bp(j) : 0;
        if (st_.sdl.size() < j) return mark("the draw specifications (their values are not laid out)");
        r = -st_.sdl(j);
        for (int ph = 1; ph <= 2; ++ph) {
          if (!(ph == 1 ? lay_.L1(j) : lay_.L2(j))) continue;
          const Real s = sf(ph, (ph == 1 ? ls_.dp1 : ls_.dp2)(j));
          r += frac(ph, 1, amount(ph, j, b, s));
        }
        // The solids leave with the liquid they belong to: its share, or all of them when they do
        // not follow the split fractions.
        if (lay_.S(j)) {
          const bool sl1 = j <= ls_.sl1.size() && (ls_.sl1(j) & 1) != 0;
          const bool split = j <= ls_.sd.size() && (ls_.sd(j) & 1) != 0;
          const int ph = sl1 ? 1 : 2;
          const Real s = split ? sf(ph, (ph == 1 ? ls_.dp1 : ls_.dp2)(j)) : 1.0;
          const Real as = amount(4, j, b, s);
          r += split ? frac(ph, 1, as) : as;
        }
        if (lay_.code(ls_.ct, j) == 2) add(col(K::LIQ_SDFLOW, j), -se_.f0);
        flowrow = true;
      } else if (it.a == 3) {
        // A liquid without product; with free water the water's reflux ratio sets the distillate's.
        const bool fwr = j == sh_.s1 && !sh_.three && sh_.fw;
        const Real g = (it.b == 2 && fwr) ? 1.0 / (UU_KDXC11.r(7) + 1.0) : 0.0;
        r = frac(int(it.b), 1, 1.0) - g;
      } else {
        // Both liquids drawn alike: their first draw fractions equal.
        r = frac(1, 1, 1.0) + frac(2, 1, -1.0);
      }
      break;
    case K::DRAW: {
      const int ph = int(it.a);
      const RVec& g = ph == 1 ? ls_.df1 : ph == 2 ? ls_.df2 : ls_.dfv;
      const IVec& dp = ph == 1 ? ls_.dp1 : ph == 2 ? ls_.dp2 : ls_.dpv;
      const Int e = dp(j) + it.b - 1;
      Real given = g(e);
      // A decanter's return fraction r, an unknown of the stream-variable form: its first entry
      // keeps 1 - r, the later ones share r by their weights.
      if (const Int rc = sh_.sv && j > sh_.nstg && j <= sh_.nsd ? col(K::DEC_RFRC, j, j - sh_.nstg, ph) : 0; rc > 0) {
        const RVec& wt = ph == 1 ? st_.rw1 : st_.rw2;
        const Int base = dp(sh_.nstg + 1) - 1;
        const Real ret = x_(rc - sh_.offs_var);
        if (it.b == 1) {
          given = 1.0 - ret, add(rc, 1.0);
        } else {
          if (e - base < 1 || e - base > wt.size()) return mark("the return weights of a decanter");
          given = ret * wt(e - base), add(rc, -wt(e - base));
        }
      }
      r = frac(ph, it.b, 1.0) - given;
      break;
    }
    case K::DRAWSUM: {
      const int ph = int(it.a);
      const Int n = ph == 1 ? lay_.nd1(j) : ph == 2 ? lay_.nd2(j) : lay_.ndv(j);
      r = -1.0;
      for (Int e = 1; e <= n; ++e) r += frac(ph, e, 1.0);
      break;
    }
    default:  // LSDBLPA: both liquids split equally into one pumparound
      r = frac(1, it.a, 1.0) + frac(2, it.b, -1.0);
      break;
  }
  if (flowrow) {
    r /= se_.f0;
    grad_.divide(se_.f0);
  }
  f.back() = r;
}


// The K-values of item j's phase pairs at the state (with their derivatives for the Jacobian),
// evaluated once per item and kept for its rows.
// The K-values of item j's phase pairs at the state (with their derivatives for the Jacobian),
// evaluated once per item and kept for its rows. at_tv: the one vapour pair of a stage at its
// vapour temperature (vapour / liquid 1 when that pair has rows, else vapour / liquid 2), its
// liquid taken as ideal for the call.
const Rows::ItemProps* Rows::props(Int j, bool at_tv) {
  const Int key = 2 * j + (at_tv ? 1 : 0);
  if (const auto f = props_.find(key); f != props_.end()) return f->second->status == 0 ? f->second.get() : nullptr;
  auto owned = std::make_unique<ItemProps>(sh_.nc);
  ItemProps& p = *owned;
  props_[key] = std::move(owned);
  p.status = -1;
  const Thermo& th = st_.th;
  const Int nc = sh_.nc;
  const bool simple = !th.rig;
  const bool eq1 = j <= ls_.eq1.size() && (ls_.eq1(j) & 1) != 0;
  const bool one = !at_tv || eq1;
  if (simple && (th.alfa1.cols() < j || th.gle1.cols() < j || th.akb1.size() < j ||
                 (at_tv && (th.alfav.cols() < j || th.akbv.size() < j)))) {
    mark("the simple property models of the item");
    return nullptr;
  }
  Kvl a;
  a.item = j, a.n = nc, a.lrig = th.rig, a.t = at_tv ? st_.TV(j) : st_.T(j), a.p = st_.P(j);
  a.tref = th.tref.size() >= j ? th.tref(j) : st_.T(j);
  a.x1 = st_.x1.col(j), a.x2 = st_.x2.col(j), a.y = st_.y.col(j);
  a.fl1 = st_.l1.col(j), a.fl2 = st_.l2.col(j), a.fv = st_.v.col(j);
  for (Int i = 1; i <= nc; ++i) a.sl1 += a.fl1(i), a.sl2 += a.fl2(i), a.sv += a.fv(i);
  a.flowl1 = total(1, j), a.flowl2 = total(2, j), a.flowv = total(3, j);
  a.idx = th.idx.size() >= nc ? th.idx.sub(1, nc) : IVec();
  option_sets(j, p.kop);
  a.kop = IVec(p.kop.data(), 12);
  if (at_tv) {
    a.lk1 = one, a.lk2 = !one;
  } else {
    a.lk1 = eq1;
    a.lk2 = j <= ls_.eq2.size() && (ls_.eq2(j) & 1) != 0;
    a.lk3 = j <= ls_.eqll.size() && (ls_.eqll(j) & 1) != 0;
  }
  a.lprl1 = one && lay_.L1(j), a.lprl2 = (!at_tv || !one) && lay_.L2(j), a.lprv = lay_.V(j);
  // The reactions' activity bases read the activity coefficients with their derivatives.
  if (!at_tv && lay_.code(ls_.rxset, j) > 0) a.lgam1 = lay_.L1(j), a.lgam2 = lay_.L2(j);
  if (simple) {
    a.alfa1 = th.alfa1.col(j), a.alfa2 = th.alfa2.col(j), a.alfa3 = th.alfa3.col(j);
    a.gle1 = th.gle1.col(j), a.glc1 = th.glc1.col(j), a.gld1 = th.gld1.col(j);
    a.gle2 = th.gle2.col(j), a.glc2 = th.glc2.col(j), a.gld2 = th.gld2.col(j);
    a.akb1 = th.akb1(j), a.bkb1 = th.bkb1(j), a.akb2 = th.akb2(j), a.bkb2 = th.bkb2(j);
    a.akb3 = th.akb3(j), a.bkb3 = th.bkb3(j);
    if (at_tv) {
      (one ? a.alfa1 : a.alfa2) = th.alfav.col(j);
      (one ? a.akb1 : a.akb2) = th.akbv(j), (one ? a.bkb1 : a.bkb2) = th.bkbv(j);
    }
  }
  if (!at_tv) {
    a.kllopt = th.kllopt.size() >= j ? th.kllopt(j) : 0;
    if (a.kllopt >= 1 && th.kllcof.size() >= 4 * nc * a.kllopt)
      a.kllcof = th.kllcof.sub(4 * nc * (a.kllopt - 1) + 1, 4 * nc);
    if (a.kllopt == -2) {
      // The user routine's parameters: its integer and real counts and where the lists start.
      const Int ip = KDXR_KDXKLL.i(4), rp = KDXR_KDXKLL.i(5);
      a.kllus[0] = &KDXR_KDXKLL.i(2), a.kllus[1] = &KDXR_KDXKLL.i(3);
      a.kllus[2] = ip >= 1 && ip <= st_.intv.size() ? &st_.intv(ip) : nullptr;
      a.kllus[3] = rp >= 1 && rp <= st_.realv.size() ? &st_.realv(rp) : nullptr;
    }
  }
  a.kind = th.kind.size() >= nc ? th.kind.sub(1, nc) : IVec();
  a.kph = ls_.cls.size() >= nc ? ls_.cls.sub(1, nc) : IVec();
  a.mode = jac_ ? 3 : 1;
  a.eps = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6;
  a.kform = sh_.form;
  Kvl b = p.arrays.bind(a);
  // At the vapour temperature the liquid's local activity model is the ideal one, for the call only.
  const int model = one ? 1 : 2;
  const Int saved = KDXR_RDREA5.i(model);
  if (at_tv) KDXR_RDREA5.i(model) = 1;
  RD3KVL(b);
  KDXR_RDREA5.i(model) = saved;
  p.status = b.status;
  if (b.status != 0 && failed.empty()) {
    if (b.status == kNoUserKll)
      failed = "the liquid-liquid K-values of item " + fmt::I(j, 0) + " are to come from a user routine, and the block links none";
    else if (b.status == kBadUserKll)
      failed = "the user liquid-liquid K routine gave item " + fmt::I(j, 0) + " a K-value that is not a positive number";
    else
      failed = "the K-values of item " + fmt::I(j, 0) + " (status " + fmt::I(b.status, 0) + ")";
    if (b.fault.status < 0) fault_item = j, fault = b.fault;
  }
  return b.status == 0 ? &p : nullptr;
}

// A phase's amount as its rows divide by it: the sum of its component flows, or its total-flow
// unknown when the formulation carries one.
Real Rows::total(int ph, Int j) const {
  if (sh_.form >= 2) return ph == 1 ? st_.L1(j) : ph == 2 ? st_.L2(j) : st_.V(j);
  Real s = 0.0;
  for (Int i = 1; i <= sh_.nc; ++i) s += ph == 1 ? st_.l1(i, j) : ph == 2 ? st_.l2(i, j) : st_.v(i, j);
  return s;
}

// w times the derivative of a fraction flow(i) / total of phase ph of item j, along every unknown
// the fraction moves with.
void Rows::dfrac(int ph, Int j, Int i, Real w) {
  // Free water is pure water at any flow: its fractions do not move (the stream form has no total
  // of it to carry the quotient's second term).
  if (ph == 2 && sh_.fw) return;
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  const K tot = ph == 1 ? K::TLQ1 : ph == 2 ? K::TLQ2 : K::TVAP;
  const Real s = total(ph, j), f = flow(comp, j, i);
  dflow(comp, j, i, w / s);
  if (sh_.form >= 2) return dflow(tot, j, 0, -w * f / (s * s));
  for (Int k = 1; k <= sh_.nc; ++k) dflow(comp, j, k, -w * f / (s * s));
}

// Stage efficiency of component i against liquid 1 or 2 on item j: 1 without the efficiency switch,
// unless the row takes the Murphree form.
Real Rows::efficiency(bool one, Int j, Int i, bool murphree) const {
  if (!sh_.effon && !murphree) return 1.0;
  const RMat& e = one ? st_.e1 : st_.e2;
  return e.cols() >= j ? e(i, j) : 1.0;
}

// w times the derivative of that efficiency along the efficiency unknowns: it follows its anchor
// stage and component, linear over a span of stages (as unpacking interpolates it).
void Rows::deff(bool one, Int j, Int i, Real w, bool murphree) {
  if (!sh_.effon && !murphree) return;
  // The second liquid's efficiency that follows the first's unknowns (one set for both liquids,
  // or one variable of both) reads the first's lists.
  if (!one && i <= ls_.complist.size() && second_follows_first(sh_, ls_, (j - 1) * sh_.ncomp + ls_.complist(i)))
    one = true;
  const IVec& code = one ? ls_.e1code : ls_.e2code;
  const IVec& own = one ? ls_.e1own : ls_.e2own;
  const IVec& comp = one ? ls_.e1comp : ls_.e2comp;
  const IVec& span = one ? ls_.e1off : ls_.e2off;
  const Int ncomp = sh_.ncomp;
  if (i > ls_.complist.size()) return;
  const Int at = (j - 1) * ncomp + ls_.complist(i);
  if (at > code.size() || at > own.size() || at > comp.size() || !(code(at) == -1 || code(at) == 2)) return;
  const Int a = own(at), cp = comp(at), n = span.size() >= at ? span(at) : 0;
  // Without the interpolation an item's efficiency moves only with its own unknown.
  const bool follows = KDXR_RDREA8.on(rdrea8::EFF_VARY);
  if (!follows && a != j) return;
  // The unknown of component cp's efficiency on anchor item q: the k-th efficiency q owns.
  const auto unknown = [&](Int q) {
    Int seen = 0;
    for (Int c = 1; c <= sh_.nc && c <= ls_.complist.size(); ++c) {
      const Int g = ls_.complist(c), y = (q - 1) * ncomp + g;
      if (g < 1 || g > ncomp || y > code.size() || y > own.size() || y > comp.size()) continue;
      if (!((code(y) == -1 || code(y) == 2) && own(y) == q && comp(y) == g)) continue;
      ++seen;
      if (g == cp) return col(one ? K::EFF1 : K::EFF2, q, seen);
    }
    return Int(0);
  };
  if (n < 1 || !follows) return add(unknown(a), w);
  const Real f = Real(j - a) / Real(n);
  add(unknown(a), w * (1.0 - f));
  add(unknown(a + n), w * f);
}

// The vapour part of feed f when it enters item j (its flow factor only where factors are unknowns).
Real Rows::feed_vapour(Int j, Int f) const {
  const colstate::FeedArrays& fa = st_.feeds;
  if (f > ls_.dest2.size() || ls_.dest2(f) != j || f > fa.vf.size() || f > st_.fdtot.size()) return 0.0;
  const Real factor = sh_.fr && f <= st_.ffv.size() ? st_.ffv(f) : 1.0;
  return std::clamp(fa.vf(f), 0.0, 1.0) * factor * st_.fdtot(f);
}

// The vapour item j receives: the vapour parts of the feeds whose vapour enters it, and what its
// sources send it along the vapour draw lists.
Real Rows::entering_flow(Int j) const {
  Real vin = 0.0;
  for (Int f = 1; f <= sh_.nin; ++f) vin += feed_vapour(j, f);
  if (j + 1 > ls_.ipv.size()) return vin;
  for (Int t = ls_.ipv(j); t < ls_.ipv(j + 1); ++t)
    if (lay_.V(ls_.isv(t))) vin += st_.fv(ls_.iev(t)) * total(3, ls_.isv(t));
  return vin;
}

// y_in(i) = (sum over vapour feeds of their part of i + sum over sources of fraction x v(i, s)) / vin.
// A varied feed's part moves with its flow factor, the entering flow with it.
Real Rows::entering_fraction(Int j, Int i, Real vin, Real w) {
  if (!(vin > 0.0)) return 0.0;
  const RMat& yf = st_.feeds.yf;
  Real s = 0.0;
  for (Int f = 1; f <= sh_.nin; ++f)
    if (const Real a = feed_vapour(j, f); a > 0.0 && f <= yf.cols()) s += a * yf(i, f);
  if (j + 1 <= ls_.ipv.size())
    for (Int t = ls_.ipv(j); t < ls_.ipv(j + 1); ++t) {
      const Int q = ls_.isv(t);
      if (lay_.V(q)) s += st_.fv(ls_.iev(t)) * st_.v(i, q);
    }
  const Real yin = s / vin;
  if (!jac_ || w == 0.0) return yin;
  for (Int f = 1; f <= sh_.nin; ++f) {
    const Int c = feed_factor_col(f);
    // The part is the factor times the feed's vapour flow.
    if (c == 0 || f > yf.cols() || f > ls_.dest2.size() || ls_.dest2(f) != j || f > st_.feeds.vf.size() ||
        f > st_.fdtot.size())
      continue;
    const Real dv = std::clamp(st_.feeds.vf(f), 0.0, 1.0) * st_.fdtot(f);
    if (dv > 0.0) add(c, w * dv * (yf(i, f) - yin) / vin);
  }
  // In the stream-variable form the feeds' vapour moves with the feeds' own unknowns.
  if (sh_.sv && !(j <= ls_.noin.size() && (ls_.noin(j) & 1) != 0))
    for (Int f = 1; f <= sh_.nin; ++f)
      if (lay_.code(ls_.dest2, f) == j) dfeed_vapour(f, i, w / vin, yin);
  if (j + 1 > ls_.ipv.size()) return yin;
  for (Int t = ls_.ipv(j); t < ls_.ipv(j + 1); ++t) {
    const Int q = ls_.isv(t), g = ls_.iev(t);
    if (!lay_.V(q)) continue;
    const Real sigma = st_.fv(g), c = w * sigma / vin;
    // Through the source's flow of i and its total (its component flows' sum or its own unknown).
    dflow(K::CVAP, q, i, c);
    if (sh_.form >= 2)
      dflow(K::TVAP, q, 0, -c * yin);
    else
      for (Int k = 1; k <= sh_.nc; ++k) dflow(K::CVAP, q, k, -c * yin);
    add(col(K::VSDR, q, g - ls_.dpv(q) + 1), w * (st_.v(i, q) - yin * total(3, q)) / vin);
  }
  return yin;
}

// Vapour-liquid row of component i against liquid ph (1 or 2): K x - y; E K x - y under the
// efficiency switch; on a Murphree stage that vapour enters, E K x + (1 - E) y_in - y, which is
// y - y_in = E (K x - y_in).
void Rows::vapour_liquid(Int j, Int i, int ph) {
  const bool one = ph == 1;
  const ItemProps* p = props(j);
  if (p == nullptr) return;
  const KvlArrays& a = p->arrays;
  const Int n = sh_.nc;
  const K comp = one ? K::CLQ1 : K::CLQ2;
  const std::vector<Real>& kv = one ? a.xk1 : a.xk2;
  const std::vector<Real>& dkn = one ? a.dk1n1 : a.dk2n2;
  const std::vector<Real>& dknv = one ? a.dk1nv : a.dk2nv;
  // Without its flags a Murphree stage would be solved as an equilibrium stage.
  if (sh_.murphree && j <= sh_.nstg && j > ls_.efs.size())
    return mark("the entering-vapour flags of the Murphree rows");
  const bool flagged = j <= ls_.efs.size() && (ls_.efs(j) & 1) != 0;
  const Real vin = flagged ? entering_flow(j) : 0.0;
  const bool murphree = flagged && vin > 0.0;
  const Real e = efficiency(one, j, i, murphree), k = kv[size_t(i - 1)], x = flow(comp, j, i) / total(ph, j);
  const Real ex = e * x, yin = murphree ? entering_fraction(j, i, vin, 1.0 - e) : 0.0;
  f.back() = e * k * x + (1.0 - e) * yin - st_.v(i, j) / total(3, j);
  if (!jac_) {
    if (scaled(ph, j)) scale_row(comp, j, i);
    return;
  }
  dfrac(ph, j, i, e * k);
  dfrac(3, j, i, -1.0);
  for (Int c = 1; c <= n; ++c) {
    dflow(comp, j, c, ex * dkn[size_t(i - 1 + n * (c - 1))]);
    dflow(K::CVAP, j, c, ex * dknv[size_t(i - 1 + n * (c - 1))]);
  }
  if (sh_.form >= 2) dflow(one ? K::TLQ1 : K::TLQ2, j, 0, ex * (one ? a.dk1l1 : a.dk2l2)[size_t(i - 1)]);
  add(col(K::TEMP, j), ex * (one ? a.dk1t : a.dk2t)[size_t(i - 1)] / se_.t0);
  dpressure(j, ex * (one ? a.dk1p : a.dk2p)[size_t(i - 1)] * se_.p0);
  deff(one, j, i, k * x - yin, murphree);
  if (scaled(ph, j)) scale_row(comp, j, i);
}

// Whether liquid ph's equilibrium rows of item j are multiplied by its component flows: while the
// liquid fades out beside the other one (its share of the item's liquid below kFadingShare), so
// that its vanishing is a root of its rows and their entries no longer grow as 1/L. Free water
// keeps a unit composition whatever its flow: its one row, the water's, is scaled by the water's
// flow alike, and the first liquid is never scaled. Unscaled, a free water the item keeps (a
// decanter's stage) held the item's vapour at water saturation at any share, and a condenser
// whose liquid dissolves all its water had no root with the water at zero or above
// (kNotConverged).
// On the local models of an outside loop (the three-phase algorithms below NEWTON's code 6) a
// liquid the item's vapour is supersaturated in (the sum of y/K over that liquid's K-values above
// 1) keeps whole rows: scaled, they would let the solve slide to their trivial root, the liquid
// gone and the other liquid holding more than it can, and no phase test inside that solve sends
// it back (the Newton path's test does). An item whose trace liquid the test found real after
// such a slide keeps whole rows (whole_rows).
bool Rows::scaled(int ph, Int j) {
  if ((sh_.fw && ph != 2) || !(lay_.L1(j) && lay_.L2(j)) || st_.sh1.size() < j || st_.sh2.size() < j || whole_rows(j)) return false;
  if (!((ph == 1 ? st_.sh1(j) : st_.sh2(j)) < kFadingShare)) return false;
  return UU_KDXRC2.i(uurc2::IALG) >= 6 || UU_KDXRC1.i(uurc1::OUTER) < 1 || !vapour_calls_for(ph, j);
}

// Whether item j's vapour, by the K-values of liquid ph at the state, is supersaturated in that
// liquid: the sum of y/K above 1.
bool Rows::vapour_calls_for(int ph, Int j) {
  const ItemProps* p = props(j);
  if (p == nullptr) return false;
  // Without vapour flow (a total condenser) the item's vapour fractions are its incipient vapour.
  const Real vt = total(3, j);
  const bool flows = vt > 0.0;
  if (!flows && (st_.y.cols() < j || st_.y.rows() < sh_.nc)) return false;
  const std::vector<Real>& kv = ph == 1 ? p->arrays.xk1 : p->arrays.xk2;
  Real sum = 0.0;
  for (Int i = 1; i <= sh_.nc && size_t(i) <= kv.size(); ++i)
    if (kv[size_t(i - 1)] > 0.0) sum += (flows ? st_.v(i, j) / vt : st_.y(i, j)) / kv[size_t(i - 1)];
  return sum > 1.0;
}

// The open row times the flow of component i of the phase comp: the product rule on its gradient.
void Rows::scale_row(K comp, Int j, Int i) {
  const Real w = flow(comp, j, i), t = f.back();
  f.back() = t * w;
  if (!jac_) return;
  grad_.multiply(w);
  dflow(comp, j, i, t);
}

// Liquid-liquid row of component i: K3 x1 - x2, in the basis of the item's expression set (mole;
// mass or standard liquid volume: each side's fraction in that basis).
void Rows::liquid_liquid(Int j, Int i) {
  const Thermo& th = st_.th;
  Int basis = 0;
  if (th.rig) {
    Int m = th.kllopt.size() >= j ? th.kllopt(j) : 0;
    if (m == -2) m = KDXR_KDXKLL.i(1);
    if (m > 0 && th.kllbasis.size() >= m) basis = th.kllbasis(m);
  }
  if (basis != 0 && basis != 1 && basis != 2) return mark("the liquid-liquid rows of an unknown basis");
  if (basis != 0 && th.idx.size() < sh_.nc) return mark("the component list of the liquid-liquid rows");
  const ItemProps* p = props(j);
  if (p == nullptr) return;
  const KvlArrays& a = p->arrays;
  const Int n = sh_.nc;
  const auto beta = [&](Int k) { return basis == 0 ? 1.0 : basis == 1 ? CMPMW(th.idx(k)) : CMPVLS(th.idx(k)); };
  // The liquids' mean weights (volumes) over their fractions; 1 in the mole basis.
  Real m1 = 1.0, m2 = 1.0;
  if (basis != 0) {
    m1 = m2 = 0.0;
    for (Int k = 1; k <= n; ++k) m1 += beta(k) * st_.x1(k, j), m2 += beta(k) * st_.x2(k, j);
  }
  const Real e1 = efficiency(true, j, i), e2 = efficiency(false, j, i);
  const Real b = beta(i), c1 = e1 * b / m1, c2 = e2 * b / m2;
  const Real k = a.xk3[size_t(i - 1)], x1 = st_.l1(i, j) / total(1, j), u = k * x1, v = st_.l2(i, j) / total(2, j);
  f.back() = c1 * u - c2 * v;
  const bool sc1 = scaled(1, j), sc2 = !sc1 && scaled(2, j);
  if (!jac_) {
    if (sc1 || sc2) scale_row(sc1 ? K::CLQ1 : K::CLQ2, j, i);
    return;
  }
  dfrac(1, j, i, c1 * k);
  dfrac(2, j, i, -c2);
  for (Int c = 1; c <= n; ++c) {
    dflow(K::CLQ1, j, c, c1 * x1 * a.dk3n1[size_t(i - 1 + n * (c - 1))]);
    dflow(K::CLQ2, j, c, c1 * x1 * a.dk3n2[size_t(i - 1 + n * (c - 1))]);
  }
  if (sh_.form >= 2) {
    dflow(K::TLQ1, j, 0, c1 * x1 * a.dk3l1[size_t(i - 1)]);
    dflow(K::TLQ2, j, 0, c1 * x1 * a.dk3l2[size_t(i - 1)]);
  }
  add(col(K::TEMP, j), c1 * x1 * a.dk3t[size_t(i - 1)] / se_.t0);
  dpressure(j, c1 * x1 * a.dk3p[size_t(i - 1)] * se_.p0);
  // The pattern carries no efficiency unknowns in these rows: their entries are left out.
  if (basis == 0) {
    if (sc1 || sc2) scale_row(sc1 ? K::CLQ1 : K::CLQ2, j, i);
    return;
  }
  // The mean weights move with the fractions, flow / sum of the liquid's flows.
  Real s1 = 0.0, s2 = 0.0;
  for (Int c = 1; c <= n; ++c) s1 += st_.l1(c, j), s2 += st_.l2(c, j);
  for (Int c = 1; c <= n; ++c) {
    if (s1 > 0.0) dflow(K::CLQ1, j, c, -c1 * u / m1 * (beta(c) - m1) / s1);
    if (s2 > 0.0) dflow(K::CLQ2, j, c, c2 * v / m2 * (beta(c) - m2) / s2);
  }
  if (sc1 || sc2) scale_row(sc1 ? K::CLQ1 : K::CLQ2, j, i);
}

// The enthalpies of item j's phases at the state (with component enthalpies and slopes for the
// Jacobian), evaluated once per item and kept for the rows that read them.
const Rows::ItemHeat* Rows::heat(Int j) {
  if (const auto f = heat_.find(j); f != heat_.end()) return f->second.get();
  auto owned = std::make_unique<ItemHeat>(sh_.nc);
  ItemHeat& h = *owned;
  heat_[j] = std::move(owned);
  const Thermo& th = st_.th;
  const Int nc = sh_.nc;
  if (!th.rig && (th.al1.size() < j || th.wdep.size() < nc)) return mark("the simple enthalpy models of the item"), nullptr;
  Ent e;
  e.item = j, e.n = nc, e.nstg = sh_.nstg, e.lrig = th.rig;
  e.lprl1 = lay_.L1(j), e.lprl2 = lay_.L2(j), e.lprv = lay_.V(j);
  // Without its own temperature the vapour leaves at the item's.
  e.t = st_.T(j), e.tv = lay_.TV(j) && st_.TV.size() >= j ? st_.TV(j) : e.t, e.p = st_.P(j);
  e.tref = th.tref.size() >= j ? th.tref(j) : e.t;
  e.x1 = st_.x1.col(j), e.x2 = st_.x2.col(j), e.y = st_.y.col(j);
  e.fl1 = st_.l1.col(j), e.fl2 = st_.l2.col(j), e.fv = st_.v.col(j);
  for (Int i = 1; i <= nc; ++i) e.sl1 += e.fl1(i), e.sl2 += e.fl2(i), e.sv += e.fv(i);
  e.ss = RVec(h.ss.data(), 1);
  e.idx = th.idx.size() >= nc ? th.idx.sub(1, nc) : IVec();
  option_sets(j, h.kop);
  e.kop = IVec(h.kop.data(), 12);
  e.hl1n = RVec(h.hl1n.data(), nc), e.hl2n = RVec(h.hl2n.data(), nc), e.hvn = RVec(h.hvn.data(), nc);
  e.cpwork = RVec(h.cpwork.data(), Int(h.cpwork.size()));
  e.kph = ls_.cls.size() >= nc ? ls_.cls.sub(1, nc) : IVec();
  if (!th.rig) {
    e.al1 = th.al1(j), e.bl1 = th.bl1(j), e.al2 = th.al2(j), e.bl2 = th.bl2(j), e.av = th.av(j), e.bv = th.bv(j);
    e.wdep = th.wdep.sub(1, nc);
  }
  e.mode = jac_ ? 3 : 1;
  e.eps = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6;
  RD3ENT(e);
  if (e.status != 0 && failed.empty()) {
    failed = "the enthalpies of item " + fmt::I(j, 0) + " (status " + fmt::I(e.status, 0) + ")";
    if (e.fault.status < 0) fault_item = j, fault = e.fault;
  }
  h.hl1 = e.hl1, h.hl2 = e.hl2, h.hv = e.hv, h.sl1 = e.sl1, h.sl2 = e.sl2, h.sv = e.sv;
  h.dt[1] = e.dhl1t, h.dt[2] = e.dhl2t, h.dt[3] = e.dhvt, h.dp[1] = e.dhl1p, h.dp[2] = e.dhl2p, h.dp[3] = e.dhvp;
  if (e.status != 0) return nullptr;
  if (lay_.S(j) && !solid_heat(j, h)) return nullptr;
  return &h;
}

// Each solid's molar enthalpy pure at item j's temperature (the crystal's heat of formation and
// heat capacity from the property monitor, in the item's own option set), with its slope: the
// solids have no local model, and a solid's enthalpy does not move with pressure.
Int solid_enthalpies(const State& st, Int nc, Int nsolid, Int j, std::vector<Real>& h, std::vector<Real>& dh) {
  const Thermo& th = st.th;
  const Int one = 1, code = 3, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0;
  h.assign(size_t(nsolid), 0.0), dh.assign(size_t(nsolid), 0.0);
  if (th.idx.size() < nc + nsolid) return -1;
  std::vector<Int> kop(6, 0);
  for (int w = 1; w <= 6; ++w) kop[size_t(w - 1)] = th.kops.size() >= 6 * j ? th.kops(6 * (j - 1) + w) : 0;
  const Real pure = 1.0, t = st.T(j), p = st.P(j);
  for (Int k = 1; k <= nsolid; ++k) {
    Int status = 0;
    PPMON_ENTHS(&t, &p, &pure, &one, &th.idx(nc + k), kop.data(), &level, &ctrl, &code, &h[size_t(k - 1)],
                &dh[size_t(k - 1)], &status);
    if (status != 0) return status;
  }
  return 0;
}

bool Rows::solid_heat(Int j, ItemHeat& h) {
  if (st_.th.idx.size() < sh_.nc + sh_.nsolid) return mark("the component list of the solids' enthalpies"), false;
  if (const Int status = solid_enthalpies(st_, sh_.nc, sh_.nsolid, j, h.hs, h.dhs); status != 0) {
    if (failed.empty()) failed = "the solids' enthalpies of item " + fmt::I(j, 0) + " (status " + fmt::I(status, 0) + ")";
    return false;
  }
  return true;
}

// The enthalpy the solids of item s carry (their flows times their enthalpies); w times its
// gradient along the solid flows and the item's temperature.
Real Rows::solids_heat(const ItemHeat& h, Int s, Real w) {
  Real r = 0.0, dt = 0.0;
  for (Int k = 1; k <= sh_.nsolid && size_t(k) <= h.hs.size(); ++k) {
    const Real fs = st_.s(k, s);
    r += fs * h.hs[size_t(k - 1)], dt += fs * h.dhs[size_t(k - 1)];
    if (w != 0.0) add(col(K::CSLD, s, k), w * h.hs[size_t(k - 1)]);
  }
  if (w != 0.0) add(col(K::TEMP, s), w * dt / se_.t0);
  return r;
}

void Rows::store_enthalpies(RVec h1, RVec h2, RVec hv) {
  const Int n = sh_.nitem;
  if (h1.size() < n || h2.size() < n || hv.size() < n) return;
  for (Int j = 1; j <= n; ++j) {
    if (lay_.S(j) || !lay_.any_phase(j)) continue;
    const ItemHeat* h = heat(j);
    if (h == nullptr) continue;
    if (lay_.L1(j)) h1(j) = h->hl1;
    if (lay_.L2(j)) h2(j) = h->hl2;
    if (lay_.V(j)) hv(j) = h->hv;
  }
}

// The option sets of item j: its own set, then its second-liquid set.
void Rows::option_sets(Int j, std::vector<Int>& kop) const {
  const Thermo& th = st_.th;
  for (int s = 0; s < 2; ++s) {
    const Int set = j + (s == 1 ? th.kop2 : 0);
    for (int w = 1; w <= 6; ++w)
      kop[size_t(6 * s + w - 1)] = th.kops.size() >= 6 * set ? th.kops(6 * (set - 1) + w) : 0;
  }
}

// w times the derivative of the enthalpy flow of phase ph of item s (flow sum times molar
// enthalpy) along its component flows, temperature and pressure.
void Rows::dheat(const ItemHeat& h, int ph, Int s, Real w) {
  const K comp = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  const std::vector<Real>& hn = ph == 1 ? h.hl1n : ph == 2 ? h.hl2n : h.hvn;
  for (Int k = 1; k <= sh_.nc; ++k) dflow(comp, s, k, w * hn[size_t(k - 1)]);
  const Real amount = ph == 1 ? h.sl1 : ph == 2 ? h.sl2 : h.sv;
  add(col(ph == 3 && lay_.TV(s) ? K::TEMPV : K::TEMP, s), w * amount * h.dt[ph] / se_.t0);
  dpressure(s, w * amount * h.dp[ph] * se_.p0);
}

// Energy balance of item j: feed enthalpy and duty, less the outflows, plus the inflows through
// the sources' split fractions; divided by the flow and enthalpy scales, entries alike.
void Rows::energy(Int j) {
  const ItemHeat* h = heat(j);
  if (h == nullptr) return;
  const colstate::FeedArrays& fa = st_.feeds;
  Real r = (fa.hfeed.size() >= j ? fa.hfeed(j) : 0.0) + st_.Q(j);
  const bool except = j == sh_.r3x6[3] && KDXR_KDXRC8.on(kdxrc8::ZEROB);
  if (!except && lay_.L1(j)) r -= h->sl1 * h->hl1, dheat(*h, 1, j, -1.0);
  if (!except && lay_.L2(j)) r -= h->sl2 * h->hl2, dheat(*h, 2, j, -1.0);
  if (lay_.V(j) && !(j == 1 && sh_.cc == 0)) r -= h->sv * h->hv, dheat(*h, 3, j, -1.0);
  if (!except && lay_.S(j)) r -= solids_heat(*h, j, -1.0);
  const struct { int ph; const IVec *ip, *is, *ie, *dp; K draw; } in[3] = {
      {1, &ls_.ip1, &ls_.is1, &ls_.ie1, &ls_.dp1, K::LSD1},
      {2, &ls_.ip2, &ls_.is2, &ls_.ie2, &ls_.dp2, K::LSD2},
      {3, &ls_.ipv, &ls_.isv, &ls_.iev, &ls_.dpv, K::VSDR}};
  for (const auto& p : in) {
    if (j + 1 > p.ip->size()) continue;
    for (Int t = (*p.ip)(j); t < (*p.ip)(j + 1); ++t) {
      const Int s = (*p.is)(t), g = (*p.ie)(t);
      if (!(p.ph == 1 ? lay_.L1(s) : p.ph == 2 ? lay_.L2(s) : lay_.V(s))) continue;
      const ItemHeat* hs = heat(s);
      if (hs == nullptr) return;
      Real flow = p.ph == 1 ? hs->sl1 * hs->hl1 : p.ph == 2 ? hs->sl2 * hs->hl2 : hs->sv * hs->hv;
      const Real sigma = sf(p.ph, g);
      dheat(*hs, p.ph, s, sigma);
      // The source's solids, with the liquid they belong to when they follow its split fractions.
      const bool sl1 = s <= ls_.sl1.size() && (ls_.sl1(s) & 1) != 0, split = s <= ls_.sd.size() && (ls_.sd(s) & 1) != 0;
      if (p.ph != 3 && lay_.S(s) && split && sl1 == (p.ph == 1)) flow += solids_heat(*hs, s, sigma);
      r += sigma * flow;
      add(col(p.draw, s, g - (*p.dp)(s) + 1), flow);
    }
  }
  if (lay_.duty_code(j) == 2) add(col(K::DUTY, j), se_.f0 * se_.h0);
  // A utility exchanger's duty, set by the unpacking at the item's temperature, moves with it.
  if (j <= sh_.nstg && st_.Q.size() >= j) {
    Real dq = 0.0;
    if (colstate::utility_duty_slope("RD3JAC", j, st_.T(j), st_.intv, st_.realv, st_.iwork, st_.rwork, dq) != 0) {
      if (failed.empty()) failed = "the utility's heat capacity of item " + fmt::I(j, 0);
      return;
    }
    if (dq != 0.0) add(col(K::TEMP, j), dq / se_.t0);
  }
  feed_gradient(j, 0);
  feed_factor_gradient(j, 0);
  const Real scale = se_.f0 * se_.h0;
  f.back() = r / scale;
  grad_.divide(scale);
}

// The condenser row of item 1: a total condenser's vapour held at the reference flow, or the
// vapour share of the distillate at its specified value, in its basis (mole, mass or standard
// liquid volume).
void Rows::condenser() {
  const Real ref = se_.v1floor;
  if (sh_.cc == 0) {
    Real sv = 0.0;
    for (Int k = 1; k <= sh_.nc; ++k) sv += st_.v(k, 1), dflow(K::CVAP, 1, k, 1.0 / ref);
    f.back() = sv / ref - 1.0;
    return;
  }
  const Int b = KDXR_RDIBAS.i(9);
  const int basis = b == 1 ? 1 : b == 2 ? 2 : 0;
  const Thermo& th = st_.th;
  if (basis != 0 && th.idx.size() < sh_.nc) return mark("the component list of the condenser row");
  const Int jd = sh_.r3x6[1];
  if (jd < 1 || jd > sh_.nitem) return mark("the distillate item of the condenser row");
  const Real rho = basis == 0 ? KDXR_RDRMOL.r(1) : basis == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
  const auto beta = [&](Int k) { return basis == 0 ? 1.0 : basis == 1 ? CMPMW(th.idx(k)) : CMPVLS(th.idx(k)); };
  const auto amount = [&](int ph, Int j) {
    Real a = 0.0;
    for (Int k = 1; k <= sh_.nc; ++k) a += beta(k) * (ph == 1 ? st_.l1(k, j) : ph == 2 ? st_.l2(k, j) : st_.v(k, j));
    return a;
  };
  const Real av = amount(3, 1), sfv = st_.fv(ls_.dpv(1));
  Real r = sfv * av * (1.0 - rho), drho = -sfv * av;
  for (Int k = 1; k <= sh_.nc; ++k) dflow(K::CVAP, 1, k, sfv * (1.0 - rho) * beta(k));
  add(col(K::VSDR, 1, 1), av * (1.0 - rho));
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  for (int ph = 1; ph <= 2; ++ph) {
    if (!(ph == 1 ? lay_.L1(jd) : lay_.L2(jd) && three)) continue;
    const Real a = amount(ph, jd), s = sf(ph, (ph == 1 ? ls_.dp1 : ls_.dp2)(jd));
    r -= s * a * rho, drho -= s * a;
    for (Int k = 1; k <= sh_.nc; ++k) dflow(ph == 1 ? K::CLQ1 : K::CLQ2, jd, k, -s * rho * beta(k));
    add(col(ph == 1 ? K::LSD1 : K::LSD2, jd, 1), -a * rho);
  }
  // Crystals on the distillate item leave with the liquid they belong to: its share when they
  // follow the split fractions, else all of them.
  if (lay_.S(jd)) {
    const bool sl1 = jd <= ls_.sl1.size() && (ls_.sl1(jd) & 1) != 0, split = jd <= ls_.sd.size() && (ls_.sd(jd) & 1) != 0;
    const int ph = sl1 ? 1 : 2;
    const Real s = split ? sf(ph, (ph == 1 ? ls_.dp1 : ls_.dp2)(jd)) : 1.0;
    const Real as = Rows::amount(4, jd, basis, -s * rho);
    r -= s * as * rho, drho -= s * as;
    if (split) add(col(ph == 1 ? K::LSD1 : K::LSD2, jd, 1), -as * rho);
  }
  if (basis == 0 && rho < 1.0e-8 && KDXR_RDT1SP.on(1)) r -= ref;
  add(col(K::RDV, 1), drho);
  f.back() = r / se_.f0;
  grad_.divide(se_.f0);
}

// Vapour-temperature row of stage j: the vapour leaves at its dew point at TV(j) against the
// stage's liquid, -V + sum y-flows / K(TV) + V times the liquid fraction of the components the
// vapour does not hold, over the flow scale. A liquid without flow holds no such fraction.
void Rows::vapour_temperature(Int j) {
  const bool one = j <= ls_.eq1.size() && (ls_.eq1(j) & 1) != 0;
  const ItemProps* p = props(j, true);
  if (p == nullptr) return;
  const KvlArrays& a = p->arrays;
  const Int n = sh_.nc, w = sh_.kw;
  const int ph = one ? 1 : 2;
  const K comp = one ? K::CLQ1 : K::CLQ2;
  const std::vector<Real>& k = one ? a.xk1 : a.xk2;
  const std::vector<Real>& dkn = one ? a.dk1n1 : a.dk2n2;
  const std::vector<Real>& dknv = one ? a.dk1nv : a.dk2nv;
  const std::vector<Real>& dkl = one ? a.dk1l1 : a.dk2l2;
  const std::vector<Real>& dkt = one ? a.dk1t : a.dk2t;
  const std::vector<Real>& dkp = one ? a.dk1p : a.dk2p;
  const Real v = total(3, j), l = total(ph, j);
  const bool water_only = !one && sh_.fw;
  Real r = -v;
  // -V: along the vapour total (its own unknown, or every vapour flow).
  const auto dv = [&](Real wgt) {
    if (sh_.form >= 2) return dflow(K::TVAP, j, 0, wgt);
    for (Int c = 1; c <= n; ++c)
      if (lay_.code(ls_.cls, c) == 0) dflow(K::CVAP, j, c, wgt);  // the pattern holds no vapour flow of a code +1 component
  };
  Real s = 0.0;  // the liquid fraction of the components absent from the vapour
  for (Int i = 1; i <= n; ++i) {
    const Int code = lay_.code(ls_.cls, i);
    if (water_only && i != w) continue;
    if (code == 0) {
      const Real fv = st_.v(i, j), ki = k[size_t(i - 1)];
      r += fv / ki;
      dflow(K::CVAP, j, i, 1.0 / ki);
      const Real g = -fv / (ki * ki);
      for (Int c = 1; c <= n; ++c) {
        dflow(comp, j, c, g * dkn[size_t(i - 1 + n * (c - 1))]);
        dflow(K::CVAP, j, c, g * dknv[size_t(i - 1 + n * (c - 1))]);
      }
      if (sh_.form >= 2) dflow(one ? K::TLQ1 : K::TLQ2, j, 0, g * dkl[size_t(i - 1)]);
      add(col(K::TEMPV, j), g * dkt[size_t(i - 1)] / se_.t0);
      dpressure(j, g * dkp[size_t(i - 1)] * se_.p0);
    } else if (code < 0 && !water_only && l > 0.0) {
      s += flow(comp, j, i) / l;
      dfrac(ph, j, i, v);
    }
  }
  r += v * s;
  dv(-1.0 + s);
  f.back() = r / se_.f0;
  grad_.divide(se_.f0);
}

namespace {

// The two counts in fields of `width` digits (6 for rows, 7 for Jacobian entries).
void misfit(const char* what, const std::string& a, Int n, const std::string& b, Int k, int width) {
  message(name8(b.substr(0, 6)), 2, 1, block_level(),
          {std::string("      KOLDRAX ") + what, "         RD3DIM:   " + a + fmt::I(n, width),
           "         " + b + fmt::I(k, width)});
}

// The walk of the rows, checked before anything is written: its counts, its stray derivatives,
// the numbers themselves.
Int evaluate(const Layout& lay, bool jac, Rows& rows) {
  lay.equations(rows);
  rows.end();
  // A phase the property system could not evaluate stops the solve by name (a speciation that
  // did not converge is no reason to try the solve again, nor a fault of the solver).
  if (rows.fault.status < 0) {
    const colstate::PropertyFault& q = rows.fault;
    return colstate::property_failure(jac ? "RD3JAC" : "RD3RES", rows.fault_item, q.liquid, q.t, q.p, q.status, kCmbalFailed);
  }
  if (!rows.failed.empty()) {
    message(name8(jac ? "RD3JAC" : "RD3RES"), 2, 1, block_level(),
            {"      KOLDRAX property evaluation failed: " + rows.failed});
    return 1;
  }
  if (!rows.unbuilt.empty()) return not_built(jac ? "RD3JAC" : "RD3RES", rows.unbuilt.c_str());
  if (!rows.stray.empty()) {
    message(name8("RD3JAC"), 2, 1, block_level(), {"      KOLDRAX derivative outside the pattern: " + rows.stray});
    return 1;
  }
  return 0;
}

// The walk's values into out: as many as out holds, and numbers.
Int deliver(const std::vector<Real>& v, RVec out, const char* routine, const char* count, int width, const char* at) {
  const Int n = Int(v.size());
  const std::string who = std::string(routine) + ":   ";
  if (n != out.size()) return misfit("dimensions mismatch", count, out.size(), who + count, n, width), 1;
  for (Int k = 1; k <= n; ++k) {
    if (!std::isfinite(v[size_t(k - 1)])) return misfit(at, count, n, who + "AT   =", k, width), 1;
    out(k) = v[size_t(k - 1)];
  }
  return 0;
}

}  // namespace

namespace {

// The pumparound items whose energy row decides their temperature: an energy row, a duty that is
// not an unknown, no vapour-fraction, return-temperature or temperature-change row.
struct Returns : Sink {
  Int nsd = 0;
  std::vector<Int> energy, held;
  void eqn(const Item& it) override {
    if (it.kind == K::ENERGBL && it.j > nsd) energy.push_back(it.j);
    if (it.kind == K::PAEQ && it.b >= 4) held.push_back(it.j);
  }
};

// The energy row of item j at the state, as the Newton system scales it.
bool energy_row(const Layout& lay, const State& st, const Settings& se, Int j, Real& r) {
  Rows rows(lay, st, se, RVec(), false);
  rows.eqn(Item{K::ENERGBL, j});
  rows.end();
  if (!rows.unbuilt.empty() || !rows.failed.empty() || rows.f.empty()) return false;
  r = rows.f.back();
  return std::isfinite(r);
}

// Row `it` at the state, as the Newton system scales it.
bool row_at_state(const Layout& lay, const State& st, const Settings& se, const Item& it, Real& r) {
  Rows rows(lay, st, se, RVec(), false);
  rows.eqn(it);
  rows.end();
  if (!rows.unbuilt.empty() || !rows.failed.empty() || rows.f.empty()) return false;
  r = rows.f.back();
  return std::isfinite(r);
}

// Holds the outflows of item j at what flows into it while a return's temperature is settled,
// and puts them back after: at the start of a solve the draw may bring more or less than the
// return carries, and an energy row over unequal flows would put that difference, times the
// liquid's whole enthalpy, onto the return's temperature (a few per cent of a water draw moves
// it by a hundred kelvin). The fluid's components keep their shares, and so do the crystals.
class InflowHeld {
 public:
  InflowHeld(const Layout& lay, State& st, const Settings& se, Int j) : st_(st), j_(j) {
    const Shape& sh = lay.shape();
    Real out = 0.0, gap = 0.0, sout = 0.0, sgap = 0.0;
    for (Int i = 1; i <= sh.nc + sh.nsolid; ++i) {
      const bool solid = i > sh.nc;
      if (solid && !(lay.S(j) && i - sh.nc <= st.s.rows() && j <= st.s.cols())) continue;
      Real r = 0.0;
      if (!row_at_state(lay, st, se, Item{K::CMASSBL, j, i}, r)) return;
      const Real o = solid ? st.s(i - sh.nc, j) : (lay.L1(j) ? st.l1(i, j) : 0.0) + (lay.L2(j) ? st.l2(i, j) : 0.0) +
                                                     (lay.V(j) ? st.v(i, j) : 0.0);
      (solid ? sout : out) += o;
      (solid ? sgap : gap) += r * se.f0;
    }
    fluid_ = out > 0.0 && out + gap > 0.0 ? (out + gap) / out : 1.0;
    solid_ = sout > 0.0 && sout + sgap >= 0.0 ? (sout + sgap) / sout : 1.0;
    scale(fluid_, solid_);
  }
  ~InflowHeld() { scale(1.0 / fluid_, 1.0 / solid_); }
  InflowHeld(const InflowHeld&) = delete;
  InflowHeld& operator=(const InflowHeld&) = delete;

 private:
  void scale(Real f, Real fs) {
    if (f != 1.0)
      for (RMat* m : {&st_.l1, &st_.l2, &st_.v})
        if (m->rows() > 0 && j_ <= m->cols())
          for (Int i = 1; i <= m->rows(); ++i) (*m)(i, j_) *= f;
    if (fs != 1.0 && fs > 0.0 && j_ <= st_.s.cols())
      for (Int k = 1; k <= st_.s.rows(); ++k) st_.s(k, j_) *= fs;
  }
  State& st_;
  Int j_;
  Real fluid_ = 1.0, solid_ = 1.0;
};

}  // namespace

Int settle_returns(const Layout& lay, State& st, const Settings& se) {
  Returns w;
  w.nsd = lay.shape().nsd;
  lay.equations(w);
  Int status = 0;
  for (const Int j : w.energy) {
    if (std::find(w.held.begin(), w.held.end(), j) != w.held.end() || lay.duty_code(j) == 2) continue;
    // Only a return in one phase: a split return's temperature is its phases' business.
    if (j > st.T.size() || lay.code(lay.lists().pakind, j - w.nsd) != 1) continue;
    const Real t0 = st.T(j);
    const InflowHeld held(lay, st, se, j);
    bool done = false;
    // Newton on the one temperature; the outflow's enthalpy rises with it, so the slope is
    // negative wherever the row is sound.
    for (int k = 0; k < 50 && !done; ++k) {
      Real r = 0.0, rh = 0.0;
      const Real t = st.T(j), h = 1.0e-4 * std::max(1.0, std::fabs(t));
      if (!energy_row(lay, st, se, j, r)) break;
      st.T(j) = t + h;
      const bool ok = energy_row(lay, st, se, j, rh);
      st.T(j) = t;
      const Real slope = (rh - r) / h;
      if (!ok || !(slope < 0.0)) break;
      Real next = t - r / slope;
      if (se.tmin < se.tmax) next = std::clamp(next, se.tmin, se.tmax);
      st.T(j) = next;
      done = std::fabs(next - t) <= 1.0e-6 * std::max(1.0, std::fabs(t));
    }
    if (!done) {
      st.T(j) = t0;
      status = 1;
    }
  }
  return status;
}

Int ColumnEquations::residuals(const Layout& lay, RVec x, RVec f) {
  Rows rows(lay, st_, se_, x, false);
  if (const Int s = evaluate(lay, false, rows); s != 0) return s;
  // In the stream-variable form the unit duties of the results come from these enthalpies.
  if (lay.shape().sv) rows.store_enthalpies(st_.hm1, st_.hm2, st_.hmv);
  return deliver(rows.f, f, "RD3RES", "NEQN =", 6, "residual is not a number");
}

Int ColumnEquations::jacobian(const Layout& lay, RVec x, RVec values) {
  Rows rows(lay, st_, se_, x, true);
  if (const Int s = evaluate(lay, true, rows); s != 0) return s;
  // The number of values the walk wrote, as the Jacobian's callers read it.
  KDXR_RDREA8.i(rdrea8::NNZ) = Int(rows.values.size());
  return deliver(rows.values, values, "RD3JAC", "NNZ =", 7, "derivative is not a number");
}

}  // namespace kdx::rd3
