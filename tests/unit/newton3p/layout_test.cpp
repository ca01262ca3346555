// The layout walk of the three-phase Newton system: dimensions, names, pattern, packing and row
// blocks agree entry by entry over a table of columns, and every column the pattern computes
// lands on an unknown the row's equation can depend on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/rxn/rxn.h"
#include "src/shared/not_built.h"
#include "src/shared/name_list.h"
#include "tests/support/messages.h"
#include "tests/support/param_name.h"
#include "tests/unit/newton3p/column3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;
using Draw = Column3::Draw;
constexpr Real kLayoutFree = Column3::kFree;

// ---- the table of columns -------------------------------------------------------------------

Column3 two_phase() { return Column3::plain("two-phase items only"); }

Column3 decanter() {
  Column3 c = Column3::plain("a decanter on the top stage");
  c.ndec = 1, c.three = true;
  c.grow();
  const size_t d = 4;  // item 5
  c.d1[0] = {{0, 0.0}, {5, kLayoutFree}};
  c.l1[d] = 1, c.l2[d] = 1, c.eqll[d] = 1, c.dc[d] = 1, c.c1[d] = 1, c.c2[d] = 0;
  c.d1[d] = {{0, kLayoutFree}, {2, kLayoutFree}};
  c.d2[d] = {{0, kLayoutFree}};
  c.nodec = {0, 1, 1, 1};
  c.deccode = {2};
  return c;
}

Column3 second_liquid() {
  Column3 c = Column3::plain("a second liquid on stages 2 and 3");
  for (size_t j : {size_t(1), size_t(2)}) {
    c.l2[j] = 1, c.eq2[j] = 1, c.eqll[j] = 1;
    c.d2[j] = {{0, 0.0}, {Int(j) + 2, kLayoutFree}};
  }
  return c;
}

Column3 free_water() {
  Column3 c = Column3::plain("free water on the top stage, totals carried, a rate reaction there");
  c.fw = true, c.kw = 3, c.form = 2;
  c.l2[0] = 1, c.eq2[0] = 1, c.c2[0] = 1;
  c.d2[0] = {{0, kLayoutFree}};
  c.rxset[0] = 1;
  c.rxa = {0, 0, 0, 1, 0, 0, 0};
  c.rxb = {1, 1, 0, 0, 0, 0, 1};
  return c;
}

Column3 pumparound() {
  Column3 c = Column3::plain("a pumparound from stage 3 to stage 2", 5);
  c.npi = 1, c.npa = 1;
  c.grow();
  const size_t p = 5;  // item 6
  c.d1[2] = {{0, 0.0}, {4, kLayoutFree}, {6, kLayoutFree}};
  c.l1[p] = 1, c.dc[p] = 1;
  c.d1[p] = {{2, kLayoutFree}};
  c.pakind = {2}, c.padraw = {3};
  c.parec = {0, 0, 1, 0, 2, -1};
  return c;
}

Column3 reactions() {
  Column3 c = Column3::plain("equilibrium reactions of every phase on stage 2");
  c.form = 2;
  c.rxset[1] = 1;
  c.rxa = {4, 0, 0, 0, 0, 0, 0};
  c.rxb = {1, 5, 0, 0, 0, 0, 1};
  c.rxtype = {0, 15, 25, 31};
  c.stoich = {1, -1, 0, 0, 1, -1, 1, 0, -1, -1, 0, 1};
  return c;
}

Column3 salts() {
  Column3 c = Column3::plain("a salt precipitating on the bottom stage");
  c.nsolid = 1;
  c.cls.push_back(-2);
  c.s[3] = 1, c.sl1[3] = 1, c.sd[3] = 1;
  c.rxset[3] = 1;
  c.rxa = {0, 1, 0, 0, 0, 0, 0};
  c.rxb = {1, 1, 0, 0, 0, 0, 1};
  c.rxtype = {0};
  c.rxsolid = {4};
  c.stoich = {1, 0, 0};
  return c;
}

Column3 design_specs() {
  Column3 c = Column3::plain("design and column specifications of every family");
  c.dsin = true;
  c.ndspec = 4;
  c.dstype = {5, 12, 31, 5}, c.dscode = {2, 2, 2, -1}, c.dsact = {1, 1, 1, 1}, c.dsref = {2, 0, 0, 3};
  c.d1[2] = {{0, 0.0}, {4, kLayoutFree}, {0, kLayoutFree}};
  c.nvary = 1, c.mvtype = {18}, c.mvidx = {1}, c.mvact = {1}, c.stagemap = {3};
  c.rea9[1] = 1, c.r3x6[6] = 1;
  c.rea9[3] = 2, c.r3x6[8] = 1;
  c.rea9[4] = 1, c.r3x6[9] = 1;
  c.rea9[5] = 2, c.r3x6[10] = 1;
  c.rea9[6] = 1, c.r3x6[11] = 1;
  c.rea9[29] = 2, c.r3x6[14] = 2;
  c.rea9[18] = 1;
  return c;
}

// Temperature, recovery, flow, ratio, property and fraction specifications, solved in the system.
Column3 design_types() {
  Column3 c = Column3::plain("design specifications of every type");
  c.dsin = true, c.ndspec = 6;
  const Int miss = c.ls.imiss;
  c.dstype = {5, 2, 3, 4, 6, 1}, c.dscode = {2, 1, 2, 1, 1, 2}, c.dsact = {1, 1, 1, 1, 1, 1};
  c.dsref = {2, miss, 3, 1, miss, 2}, c.dspc = {0, 0, 1, 2, 0, 2}, c.dspc2.assign(6, 0);
  c.stagemap = {1, 4, 1};
  // Tables with the specifications as rows (entry (a, k) at (k - 1) * 6 + a).
  const auto put = [](std::vector<Int>& t, Int a, Int k, Int v) { t[size_t((k - 1) * 6 + a - 1)] = v; };
  c.dsl1.assign(36, 0), c.dsl2.assign(36, 0), c.dscomps.assign(12, 0);
  put(c.dsl1, 2, 1, 2), put(c.dsl1, 2, 3, 1), put(c.dsl1, 2, 4, 2), put(c.dsl1, 2, 5, 1), put(c.dsl1, 2, 6, 1);
  put(c.dsl2, 2, 1, 1), put(c.dsl2, 2, 4, 1), put(c.dsl2, 2, 6, 1);
  put(c.dscomps, 2, 1, 1), put(c.dscomps, 2, 2, 1);
  put(c.dsl1, 3, 1, -1);
  put(c.dsl2, 4, 1, 1), put(c.dsl2, 4, 2, 2), put(c.dsl2, 4, 4, 2), put(c.dsl2, 4, 5, 2);
  put(c.dsl1, 5, 1, 1), put(c.dsl1, 5, 3, 3), put(c.dsl1, 5, 4, 1);
  put(c.dsl1, 6, 1, -2);
  return c;
}

Column3 hydraulics_no_stream_mode() {
  Column3 c = Column3::plain("hydraulic unknowns asked for outside stream-variable mode");
  c.hyd = true, c.r3x6[15] = 1;
  c.hykind = {2, 4, 0, 6}, c.hypanel = {0, 1, 0, 0}, c.hyvflag = {1, 0, 0, 0}, c.hyreal = {kLayoutFree, kLayoutFree, kLayoutFree, 0.1};
  return c;
}

Column3 stream_mode() {
  Column3 c = hydraulics_no_stream_mode();
  c.label = "stream-variable mode with hydraulics and heat streams";
  c.sv = true;
  c.hbal[3] = 1;
  return c;
}

Column3 efficiencies() {
  Column3 c = Column3::plain("stage efficiencies and vapour temperatures");
  c.tv = true, c.effon = true;
  c.nef1[1] = 1;
  c.complist = {1, 2, 3};
  c.e1code.assign(size_t(3 * c.nitem()), 0), c.e1own = c.e1code, c.e1off = c.e1code, c.e1comp = c.e1code;
  c.e1code[3] = 2, c.e1own[3] = 2, c.e1comp[3] = 1;
  return c;
}

Column3 pressures() {
  Column3 c = Column3::plain("top pressure and stage pressure drop unknowns");
  c.rea9[10] = 2, c.rea9[12] = -1;
  return c;
}

Column3 item_pressures() {
  Column3 c = Column3::plain("a pressure unknown on every item with one section");
  c.rea9[16] = -1, c.r3x6[5] = 1;
  c.pend = {4};
  return c;
}

// A divided sump: stage 4 the cold half, stage 5 the hot half, liquid passing either way through
// each one's draw to the other.
Column3 divided_sump(const std::string& name, bool two_liquids, Int form) {
  Column3 c = Column3::plain(name, 5);
  c.bottom = 3, c.form = form;
  c.d1[3] = {{0, 0.0}, {5, kLayoutFree}};
  c.d1[4] = {{0, kLayoutFree}, {4, kLayoutFree}};
  if (two_liquids)
    for (size_t j : {size_t(3), size_t(4)}) {
      c.l2[j] = 1, c.eq2[j] = 1, c.eqll[j] = 1;
      c.d2[j] = {{0, j == 3 ? 0.0 : kLayoutFree}, {j == 3 ? 5 : 4, kLayoutFree}};
    }
  return c;
}
Column3 sump_one_liquid() { return divided_sump("a divided sump with one liquid", false, 1); }
Column3 sump_two_liquids() { return divided_sump("a divided sump with two liquids on both halves", true, 1); }
Column3 sump_totals() { return divided_sump("a divided sump with two liquids and totals carried", true, 2); }

using Maker = Column3 (*)();
const Maker kColumns[] = {two_phase,        decanter,     second_liquid, free_water,     pumparound,
                          reactions,        salts,        design_specs,  design_types,   hydraulics_no_stream_mode,
                          stream_mode,      efficiencies, pressures,     item_pressures, sump_one_liquid,
                          sump_two_liquids, sump_totals};

// ---- what a row may depend on ---------------------------------------------------------------

struct Judge {
  const Column3& c;
  const rd3::Layout& L;

  bool flow(K k) const { return k == K::CLQ1 || k == K::CLQ2 || k == K::CVAP || k == K::CSLD; }
  bool total(K k) const { return k == K::TLQ1 || k == K::TLQ2 || k == K::TVAP; }
  bool draw(K k) const { return k == K::LSD1 || k == K::LSD2 || k == K::VSDR; }
  // The destination of item s's draw entry e (1-based within its list) of a draw unknown.
  Int dest(const Item& d) const {
    const auto& p = d.kind == K::LSD1 ? c.dp1 : d.kind == K::LSD2 ? c.dp2 : c.dpv;
    const auto& dd = d.kind == K::LSD1 ? c.dd1 : d.kind == K::LSD2 ? c.dd2 : c.ddv;
    return dd[size_t(p[size_t(d.j - 1)] + d.a - 2)];
  }
  bool sends_to(Int s, Int j) const {
    for (const auto* d : {&c.d1, &c.d2, &c.dv})
      for (const Draw& w : (*d)[size_t(s - 1)])
        if (w.dest == j) return true;
    return false;
  }
  bool column_wide_pressure(K k) const { return k == K::PRESSURE_1 || k == K::PDROP_COND || k == K::PDROP_SC; }
  Int comp(const Item& v) const { return v.kind == K::CSLD ? c.nc + v.a : v.a; }
  // Whether item j's rate reactions couple all components of its liquids (or of its vapour).
  bool coupled(Int j, bool liquid) const {
    const Int r = c.rxset[size_t(j - 1)];
    if (r <= 0) return false;
    const auto a = [&](int w) { return c.rxa[size_t(7 * (r - 1) + w - 1)]; };
    return liquid ? (a(4) != 0 || a(5) != 0 || a(6) != 0) : a(3) != 0;
  }

  // Whether row r may hold an entry for unknown v; an empty string when it may.
  std::string why_not(const Item& r, const Item& v) const {
    const Int j = r.j;
    const bool own = v.j == j;
    switch (r.kind) {
      case K::CMASSBL: {
        // Own flows of the row's component; with rate reactions the coupled phase's other flows.
        const bool liq = v.kind == K::CLQ1 || v.kind == K::CLQ2 || v.kind == K::TLQ1 || v.kind == K::TLQ2;
        const bool vap = v.kind == K::CVAP || v.kind == K::TVAP;
        if (own && flow(v.kind) && comp(v) == r.a) return "";
        if (own && ((liq && coupled(j, true)) || (vap && coupled(j, false)))) return "";
        if (flow(v.kind) && comp(v) == r.a && sends_to(v.j, j)) return "";
        if (draw(v.kind) && dest(v) == j) return "";
        if (v.kind == K::REXT && own) return "";
        if ((v.kind == K::TEMP || v.kind == K::PRES) && own) return "";
        if (v.kind == K::FFAC || column_wide_pressure(v.kind)) return "";
        return "component balance";
      }
      case K::LSDRBAL_RVF: return own && (v.kind == K::LSD1 || v.kind == K::LSD2) && dest(v) != 0 ? "" : "sump link";
      case K::RVF_FWD:
      case K::RVF_BACK: {
        // The half the row's draws leave, its draws to the other half, and the net flow.
        const Int half = r.kind == K::RVF_FWD ? c.nstg - 1 : c.nstg;
        if (v.kind == K::NETLF) return "";
        if (v.j == half && (v.kind == K::CLQ1 || v.kind == K::TLQ1 || v.kind == K::CLQ2 || v.kind == K::TLQ2))
          return "";
        if (v.j == half && (v.kind == K::LSD1 || v.kind == K::LSD2) && dest(v) == 2 * c.nstg - 1 - half) return "";
        return "sump flow balance";
      }
      case K::TLQ1BAL: return own && (v.kind == K::CLQ1 || v.kind == K::TLQ1) ? "" : "liquid-1 total";
      case K::TLQ2BAL: return own && (v.kind == K::CLQ2 || v.kind == K::TLQ2) ? "" : "liquid-2 total";
      case K::TVAPBAL: return own && (v.kind == K::CVAP || v.kind == K::TVAP) ? "" : "vapour total";
      case K::L1VEQBL:
      case K::L2VEQBL:
      case K::LLEQBL: {
        if (own && (v.kind == K::TEMP || v.kind == K::PRES || v.kind == K::EFF1 || v.kind == K::EFF2)) return "";
        const bool liq2 = r.kind != K::L1VEQBL;
        const bool liq1 = r.kind != K::L2VEQBL;
        const bool vap = r.kind != K::LLEQBL;
        if (own && ((liq1 && (v.kind == K::CLQ1 || v.kind == K::TLQ1)) || (liq2 && (v.kind == K::CLQ2 || v.kind == K::TLQ2)) ||
                    (vap && (v.kind == K::CVAP || v.kind == K::TVAP))))
          return "";
        if (v.kind == K::EFF1 || v.kind == K::EFF2 || column_wide_pressure(v.kind)) return "";
        if ((v.kind == K::CVAP || v.kind == K::TVAP) && sends_to(v.j, j)) return "";
        if (v.kind == K::VSDR && dest(v) == j) return "";
        return "phase equilibrium";
      }
      case K::TEMPVEQ:
        return own && (flow(v.kind) || total(v.kind) || v.kind == K::TEMPV || v.kind == K::PRES) ? "" : "vapour temperature";
      case K::RXNEQBL:
      case K::SALTEQ:
        if (own && (flow(v.kind) || total(v.kind) || v.kind == K::TEMP || v.kind == K::PRES)) return "";
        return column_wide_pressure(v.kind) ? "" : "reaction equilibrium";
      case K::ENERGBL:
        if (own && (flow(v.kind) || v.kind == K::TEMP || v.kind == K::TEMPV || v.kind == K::PRES || v.kind == K::DUTY))
          return "";
        if ((flow(v.kind) || v.kind == K::TEMP || v.kind == K::TEMPV || v.kind == K::PRES) && sends_to(v.j, j)) return "";
        if (draw(v.kind) && dest(v) == j) return "";
        return v.kind == K::FFAC || column_wide_pressure(v.kind) ? "" : "energy balance";
      case K::L1PROD:
        return own && (v.kind == K::CLQ1 || v.kind == K::CSLD || (v.kind == K::LSD1 && v.a == 1)) ? "" :
               v.kind == K::LIQ1_SDFLW && v.j == j ? "" : "liquid-1 product";
      case K::L2PROD:
        return own && (v.kind == K::CLQ2 || v.kind == K::CSLD || (v.kind == K::LSD2 && v.a == 1)) ? "" :
               v.kind == K::LIQ2_SDFLW && v.j == j ? "" : "liquid-2 product";
      case K::VPPROD:
        return own && (v.kind == K::CVAP || (v.kind == K::VSDR && v.a == 1)) ? "" :
               v.kind == K::VAP_SDFLOW && v.j == j ? "" : "vapour product";
      case K::LQPROD:
        return own && (v.kind == K::CLQ1 || v.kind == K::CLQ2 || v.kind == K::CSLD || ((v.kind == K::LSD1 || v.kind == K::LSD2) && v.a == 1))
                   ? "" : v.kind == K::LIQ_SDFLOW && v.j == j ? "" : "total-liquid product";
      case K::DRAW: {
        const K k = r.a == 1 ? K::LSD1 : r.a == 2 ? K::LSD2 : K::VSDR;
        return (own && v.kind == k && v.a == r.b) || v.kind == K::DEC_RFRC ? "" : "draw fraction";
      }
      case K::DRAWSUM: {
        const K k = r.a == 1 ? K::LSD1 : r.a == 2 ? K::LSD2 : K::VSDR;
        return own && v.kind == k ? "" : "draw sum";
      }
      case K::LSDBLPA: return own && (v.kind == K::LSD1 || v.kind == K::LSD2) ? "" : "draw pair";
      case K::RDVSPEC:
        return (flow(v.kind) || draw(v.kind) || v.kind == K::RDV) ? "" : "vapour distillate";
      case K::SPECEQ:
        return (flow(v.kind) || draw(v.kind) || v.kind == K::SPEC || v.kind == K::STRIN) ? "" : "column specification";
      case K::PCONDEQ: return (v.kind == K::TEMP && v.j == 1) || v.kind == K::PCOND_TEMP || v.kind == K::RDV ? "" : "condenser temperature";
      case K::DECAN_TEMP: return v.kind == K::TEMP && (v.j == r.j || v.j == r.b) ? "" : "decanter temperature";
      case K::PAEQ:
        if (v.kind == K::PA && v.a == r.a) return "";
        if (r.b <= 4) return own && flow(v.kind) ? "" : "pumparound flow";
        return (v.kind == K::TEMP || v.kind == K::TEMPV) && (own || v.j == c.padraw[size_t(r.a - 1)]) ? "" : "pumparound temperature";
      case K::DSEQ:
        if (v.kind == K::DSVAR) return v.a == r.a ? "" : "another specification's unknown";
        if (c.dstype[size_t(r.a - 1)] == 5) return v.kind == K::TEMP && v.j == c.dsref[size_t(r.a - 1)] ? "" : "temperature specification";
        return flow(v.kind) || draw(v.kind) || v.kind == K::TEMP || v.kind == K::PRES || v.kind == K::FFAC ||
                       v.kind == K::STRIN || column_wide_pressure(v.kind)
                   ? "" : "design specification";
      case K::VARYEQ: return v.kind == K::LSD1 && v.j == r.j && v.a >= 2 ? "" : "vary";
      default: return "unexpected row";
    }
  }
};

// ---- values of the unknowns: the k-th unknown of the walk carries the value k ---------------

struct Tagged : rd3::Values {
  std::map<std::pair<int, std::vector<Int>>, Int> index;
  std::vector<Item> set_items;
  static std::pair<int, std::vector<Int>> key(const Item& it) { return {int(it.kind), {it.j, it.a, it.b, it.p}}; }
  void get(const Item& it, Real& x, Real& u, Real& l, Real& s) const override {
    const auto f = index.find(key(it));
    x = f == index.end() ? -1.0 : Real(f->second), u = x + 1, l = x - 1, s = 0.5;
  }
  void set(const Item& it, Real) override { set_items.push_back(it); }
};

struct LayoutTable : ::testing::TestWithParam<Maker> {
  void SetUp() override { Column3::clear_records(); }
};

TEST_P(LayoutTable, DimensionsNamesPatternPackingAndBlocksAgreeEntryByEntry) {
  Column3 c = GetParam()();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Catalogue cat;
  lay.variables(cat);
  cat.in_rows = true;
  lay.equations(cat);
  SCOPED_TRACE(c.label);

  // Dimensions: the counts of the walk, NNZ the entries the rows announce.
  Int nvar = 0, neqn = 0, nnz = 0;
  std::vector<Int> start(static_cast<size_t>(c.nitem() + 1)), ntail(static_cast<size_t>(c.nitem()));
  std::vector<Int> pafirst(static_cast<size_t>(c.npa), -1), decfirst(static_cast<size_t>(c.ndec), -1);
  const Int dst = rd3::RD3DIM(lay, nvar, neqn, nnz, IVec(start.data(), Int(start.size())), IVec(ntail.data(), Int(ntail.size())),
                              IVec(pafirst.data(), c.npa), IVec(decfirst.data(), c.ndec));
  EXPECT_EQ(nvar, Int(cat.vars.size()));
  EXPECT_EQ(neqn, Int(cat.rows.size()));
  Int entries = 0;
  for (const auto& r : cat.cols) entries += Int(r.size());
  EXPECT_EQ(nnz, entries);
  EXPECT_EQ(KDXR_RDEXT1.i(3), nvar);
  // start(j) is where item j's first unknown sits.
  for (Int k = 1; k <= nvar; ++k) {
    const Item& v = cat.vars[size_t(k - 1)];
    const bool first = (k == 1 || cat.vars[size_t(k - 2)].j != v.j) && v.j >= 1 && v.j <= c.nitem() && v.kind < K::LIQ_FLOW;
    if (first) {
      EXPECT_EQ(start[size_t(v.j - 1)], k) << "item " << v.j;
    }
  }

  // Each pumparound record's and decanter's first own unknown (0: none), as the services that
  // read them from the work store find them.
  for (Int r = 1; r <= c.npa + c.ndec; ++r) {
    const bool pa = r <= c.npa;
    const Int idx = pa ? r : r - c.npa;
    Int first = 0;
    for (Int k = nvar; k >= 1; --k) {
      const Item& v = cat.vars[size_t(k - 1)];
      if (v.kind == (pa ? K::PA : K::DEC_RFRC) && v.a == idx) first = k;
    }
    EXPECT_EQ(pa ? pafirst[size_t(idx - 1)] : decfirst[size_t(idx - 1)], first) << (pa ? "pumparound " : "decanter ") << idx;
  }

  // Names: one per unknown and row in the walk's order, all distinct, the counts checked.
  std::vector<Word> vn(static_cast<size_t>(8 * nvar)), en(static_cast<size_t>(8 * neqn));
  Int status = 0;
  rd3::RD3NAM(lay, vn.data(), en.data(), nvar, neqn, status);
  EXPECT_EQ(status, 0) << message_text();
  const rd3::Namer nm(lay);
  for (Int k = 1; k <= nvar; ++k) ASSERT_EQ(kdx::name_text(vn.data(), k), nm.var(cat.vars[size_t(k - 1)]).substr(0, 64));
  for (Int k = 1; k <= neqn; ++k) ASSERT_EQ(kdx::name_text(en.data(), k), nm.eqn(cat.rows[size_t(k - 1)]).substr(0, 64));

  // Packing and unpacking: unknown k carries the value the column holds for the item named k.
  Tagged t;
  for (Int k = 1; k <= nvar; ++k) t.index[Tagged::key(cat.vars[size_t(k - 1)])] = k;
  std::vector<Real> x(static_cast<size_t>(nvar)), hi(static_cast<size_t>(nvar)), lo(static_cast<size_t>(nvar)), sc(static_cast<size_t>(nvar));
  rd3::RD3VTX(lay, t, RVec(x.data(), nvar), RVec(hi.data(), nvar), RVec(lo.data(), nvar), RVec(sc.data(), nvar), nvar, status);
  EXPECT_EQ(status, 0);
  for (Int k = 1; k <= nvar; ++k) ASSERT_EQ(x[size_t(k - 1)], Real(k)) << nm.var(cat.vars[size_t(k - 1)]);
  rd3::RD3XTV(lay, t, RVec(x.data(), nvar), nvar, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(Int(t.set_items.size()), nvar);
  for (Int k = 1; k <= nvar; ++k) EXPECT_EQ(Tagged::key(t.set_items[size_t(k - 1)]), Tagged::key(cat.vars[size_t(k - 1)]));

  // Row blocks: negative exactly at the end of each item's rows and at the last row.
  std::vector<Int> u(static_cast<size_t>(neqn));
  rd3::RD3ORD(lay, IVec(u.data(), neqn));
  std::set<Int> ends(cat.item_end.begin(), cat.item_end.end());
  ends.insert(neqn);
  ends.erase(0);
  for (Int k = 1; k <= neqn; ++k) EXPECT_EQ(u[size_t(k - 1)] < 0, ends.count(k) == 1) << "row " << k;

  // Pattern: the entries the dimensions counted, each on an unknown its row depends on.
  std::vector<Int> ir(static_cast<size_t>(nnz)), jc(static_cast<size_t>(nnz));
  rd3::RD3SPR(lay, IVec(ir.data(), nnz), IVec(jc.data(), nnz), nnz, neqn, status);
  if (c.sv) {
    // The stream-variable rows' entries are not built: said so, never a short pattern.
    EXPECT_EQ(dst, kNotBuilt);
    EXPECT_EQ(status, kNotBuilt);
    return;
  }
  EXPECT_EQ(dst, 0) << (cat.unbuilt_rows.empty() ? "" : cat.unbuilt_rows.front());
  ASSERT_EQ(status, 0) << message_text();
  const Judge judge{c, lay};
  Int e = 0;
  for (Int r = 1; r <= neqn; ++r) {
    // A row without entries would be a zero row of the Jacobian.
    EXPECT_FALSE(cat.cols[size_t(r - 1)].empty()) << nm.eqn(cat.rows[size_t(r - 1)]) << " has no entries";
    std::set<Int> seen;
    for (Int col : cat.cols[size_t(r - 1)]) {
      ++e;
      ASSERT_EQ(ir[size_t(e - 1)], r);
      ASSERT_EQ(jc[size_t(e - 1)], col);
      ASSERT_GE(col, 1);
      ASSERT_LE(col, nvar);
      EXPECT_TRUE(seen.insert(col).second) << nm.eqn(cat.rows[size_t(r - 1)]) << " holds " << nm.var(cat.vars[size_t(col - 1)]) << " twice";
      const std::string why = judge.why_not(cat.rows[size_t(r - 1)], cat.vars[size_t(col - 1)]);
      EXPECT_TRUE(why.empty()) << why << ": " << nm.eqn(cat.rows[size_t(r - 1)]) << " holds " << nm.var(cat.vars[size_t(col - 1)]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, LayoutTable, ::testing::ValuesIn(kColumns),
                         [](const ::testing::TestParamInfo<Maker>& i) { return test_name(i.param().label); });

// The total condenser duty adds to the condenser's the duty of the item its liquid goes on to: the
// top stage's decanter, else the subcooler of a subcooled reflux (the last pumparound); a
// thermosyphon reboiler at the bottom is no part of it.
TEST(LayoutCondenserDuty, TheItemBesideTheCondenserIsTheDecanterOrTheSubcooler) {
  Column3::clear_records();
  struct Case { const char* what; bool decanter, tsr, subcool; Int item; };
  for (const Case& k : {Case{"a decanter on the top stage", true, true, true, 5},
                        Case{"a subcooled reflux", false, false, true, 6},
                        Case{"a thermosyphon reboiler only", false, true, false, 0},
                        Case{"neither", false, false, false, 0}}) {
    SCOPED_TRACE(k.what);
    Column3 c = k.decanter ? decanter() : pumparound();
    c.rea9[30] = 1, c.tsr = k.tsr, c.subcool = k.subcool;
    if (!k.decanter) c.nodec.assign(size_t(c.nstg), 1);
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    EXPECT_EQ(lay.positions().tcond_item, k.item);
    c.rea9[30] = 0;
    c.build();
    EXPECT_EQ(rd3::Layout(c.sh, c.ls).positions().tcond_item, 0) << "without the total condenser duty";
  }
}

// A set whose rates come from a routine of the user's couples every component in each of the
// item's balances (the routine may read any of them); the built-in law of a vapour reaction
// couples only the vapour's.
TEST(LayoutReactions, AUserRateRoutineCouplesEveryComponentOfTheBalances) {
  Column3::clear_records();
  rxn::Paragraph own, builtin;
  own.user_kinetics = "P3KIN";
  own.reactions.resize(1), builtin.reactions.resize(1);
  Int nnz[2] = {};
  for (int u = 0; u < 2; ++u) {
    Column3 c = Column3::plain("a vapour rate law on stage 2");
    c.rxset[1] = 1;
    c.rxa = {0, 0, 1, 0, 0, 0, 0}, c.rxb = {1, 1, 1, 0, 0, 0, 1};
    c.rxtype = {10}, c.stoich = {-1, 1, 0};
    c.rxptr = {rxn::store(u == 1 ? own : builtin, c.nc)};
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    EXPECT_EQ(lay.user_set(1), u == 1);
    nnz[u] = rd3::count(lay).nnz;
  }
  // The liquid flows of the two other components join each of stage 2's three balances.
  EXPECT_EQ(nnz[1] - nnz[0], 3 * 2);
}

}  // namespace
}  // namespace kdx::test
