// Outlet equilibrium groups: tells the stream library, one call per group, which outlets of the
// block leave one stage in equilibrium with each other (products and pseudo streams of a
// stage together), which outlet stands alone, and which gets no declaration at all.
//
// In:     the entry's arguments (product, pseudo-stream, pumparound, decanter and L2-STAGES
//         lists, the per-outlet marker list at INTV 1009, option word 37, the condenser code,
//         the subcooled-reflux values), the effective RDV and the three-phase flag.
// Out:    one ZSTR_PEQST1 call per group or single outlet; nothing is written back.
// Status: none.
// Kept:   none: the per-outlet marks live for one call.
#include <vector>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/streams/shs.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

// The stream library's group tables hold this many members; an outlet that finds its group full
// stays free and starts a group of its own on its turn, so every outlet is still declared.
constexpr Int kGroupSize = 20;
constexpr Int kInGroup = 1, kDecanterProduct = 2, kHeldBack = -1;

struct Outlets {
  const Input& in;
  Int nstg;
  std::vector<Int> mark;  // 0 free

  Int product_stage(Int k) const { return ilist(in, intv::PRODUCT_STAGES, k); }
  bool has_product_stage(Int k) const { return given(product_stage(k)) && product_stage(k) <= nstg; }
  Int product_phase(Int k) const { return ilist(in, intv::PRODUCT_PHASES, k); }
  Int pseudo_stage(Int k) const { return ilist(in, 1003, k); }
  Int pseudo_phase(Int k) const { return ilist(in, 1004, k); }
  bool marker_held(Int k) const { return ilist(in, 1009, k) == -1; }
};

// Step 1: products of a decanter stage are never grouped.
void decanter_products(Outlets& o) {
  const Int nd = given(o.in.intv(intv::DEC_COUNT)) ? o.in.intv(intv::DEC_COUNT) : 0;
  for (Int k = 1; k <= o.in.nmato(); ++k) {
    if (given(o.pseudo_stage(k)) || !o.has_product_stage(k)) continue;
    for (Int d = 1; d <= nd; ++d)
      if (ilist(o.in, intv::DEC_STAGES, d) == o.product_stage(k)) o.mark[k - 1] = kDecanterProduct;
  }
}

struct Start {
  bool found = false;
  bool single = false;  // declared alone (code 1)
  bool alone = false;   // no other outlet joins it
  Int stage = 0, phase = 0;
};

// Step 2.1: the stage and first phase of outlet k.
Start start_of(Outlets& o, Int k) {
  Start s;
  if (o.has_product_stage(k)) {
    s.found = true;
    s.stage = o.product_stage(k);
    s.phase = o.product_phase(k);
  } else if (given(o.pseudo_stage(k))) {
    s.found = true;
    s.stage = o.pseudo_stage(k);
    s.phase = o.pseudo_phase(k);
    if (s.phase == 4) {
      if (o.marker_held(k))
        s.phase = 0;
      else
        s.single = true;
    } else if (s.phase > 4) {
      s.phase -= 5;
    }
  } else if (const Int pa = ilist(o.in, 1008, k); given(pa) && pa >= 1) {
    s.found = s.alone = true;
    s.stage = ilist(o.in, intv::PA_DRAW_STAGES, pa);
    if (o.marker_held(k))
      s.phase = ilist(o.in, intv::PA_PHASES, pa);
    else
      s.single = true;
    o.mark[k - 1] = kInGroup;
  }
  return s;
}

struct Group {
  std::vector<Int> phases, streams;
};

// Step 2.4: later outlets of the same stage join, as far as the group has room.
void join(Outlets& o, Int k, Int s, Group& g, bool top_products_join) {
  for (Int j = k + 1; j <= o.in.nmato() && static_cast<Int>(g.streams.size()) < kGroupSize; ++j) {
    Int& m = o.mark[j - 1];
    if (m == kInGroup || m == kDecanterProduct) continue;
    Int phase = -1;
    const bool as_product = o.has_product_stage(j) && o.product_stage(j) == s && (s != 1 || top_products_join);
    if (as_product)
      phase = o.product_phase(j);
    else if (given(o.pseudo_stage(j)) && o.pseudo_stage(j) == s && o.pseudo_phase(j) <= 3)
      phase = o.pseudo_phase(j);
    if (phase < 0) continue;
    if (m == kHeldBack && (o.product_phase(j) == 0 || o.pseudo_phase(j) == 0)) continue;
    if (m == 0) m = kInGroup;
    if (phase >= 4) phase -= 4;
    g.phases.push_back(phase);
    g.streams.push_back(o.in.outlets[j - 1]);
  }
}

// Step 2.5: liquid phases and the free-water flag of the group on stage s.
void liquids(const Input& in, Int s, bool p3, Int& nliq, Int& fw) {
  const Int ranges = given(in.intv(220)) ? in.intv(220) : 0;
  const Int fwo = in.fwo;
  if ((in.intv(37) == 3 || p3) && ranges > 0) {
    bool inside = false;
    for (Int r = 1; r <= ranges; ++r) inside = inside || (s >= ilist(in, 216, r) && s <= ilist(in, 217, r));
    fw = fwo > 0 && inside ? fwo : 0;
    nliq = fw != 0 ? 2 : 3;
  } else {
    nliq = 2;
    fw = fwo > 0 && in.intv(intv::CONDENSER_CODE) != 0 && s == 1 ? fwo : 0;
  }
}

}  // namespace

void define_outlet_groups(const Input& in, Real rdv, bool p3) {
  Outlets o{in, in.intv(intv::NSTG), std::vector<Int>(static_cast<size_t>(in.nmato() > 0 ? in.nmato() : 0), 0)};
  decanter_products(o);
  const bool top_products_join = !given(in.realv(86)) && !given(in.realv(87)) && in.fwo == 0;
  for (Int k = 1; k <= in.nmato(); ++k) {
    Int& m = o.mark[k - 1];
    if (m == kInGroup || m == kDecanterProduct) continue;
    Start st = start_of(o, k);
    if (!st.found) continue;
    // Step 2.2: the distillates of stage 1.
    if (st.stage == 1 && st.phase == 0 && in.fwo > 0) {
      m = kHeldBack;
    } else if (st.stage == 1 && st.phase == 1 && rdv < floor_value()) {
      m = kHeldBack;
      continue;  // a vapour distillate that does not flow
    } else if (m == 0) {
      m = kInGroup;
    }
    if (st.phase >= 4) st.phase -= 4;
    Group g{{st.phase}, {in.outlets[k - 1]}};
    if (!st.single && !st.alone) join(o, k, st.stage, g, top_products_join);
    Int nliq = 2, fw = 0;
    liquids(in, st.stage, p3, nliq, fw);
    // Step 2.6: a held-back distillate's group is not declared while a member is liquid.
    bool liquid_member = false;
    for (Int p : g.phases) liquid_member = liquid_member || p == 0;
    if (m == kHeldBack && liquid_member) continue;
    // Step 2.7.
    Int result = 0;
    if (st.single) {
      Int code = 1, one = 1, zero = 0;
      ZSTR_PEQST1(&code, &nliq, &zero, &fw, &result, &one, &g.streams[0]);
    } else {
      Int code = 7, n = static_cast<Int>(g.streams.size());
      ZSTR_PEQST1(&code, &nliq, g.phases.data(), &fw, &result, &n, g.streams.data());
    }
  }
}

}  // namespace kdx::zudl03
