// UDL03B, manipulated variables: the result lists of the active variables, the feeds scaled to
// the flows a feed-flow variable found, and the final D:F or B:F ratio within its bounds.
//
// In:  the context of udl03b_ctx.h (VARY lists at INTV 2207-2217, 2236; the feed lists at 211-214;
//      the basis word 12 of KDXR_RDIBAS). Out: INTV lists 2244-2248 and 2254, REALV list 2241,
//      the scaled feed streams. Status: none. Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/streams/shs.h"
#include "engine/uu/smult.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/results/udl03b_ctx.h"
#include "src/shared/weights.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx::udl03b {

namespace {

Int count(const Ctx& c) {
  const Int n = c.intv(2236);
  return c.has_list(2217) && dms::not_marker(n, c.imiss) ? std::max<Int>(0, n) : 0;
}
bool active(const Ctx& c, Int i) { return c.list(2217, i) == 1; }

Real* inlet_vector(const Ctx& c, Int n) {
  if (!c.inlets || n < 1 || n > c.nmatin) return nullptr;
  const Int off = SHS_LOCATS(&c.inlets[n - 1]);
  return off >= 1 ? &DMS_PLEX[off - 1].r : nullptr;
}

// Feed total in the basis of the ratio variables: listed components, or the whole feed.
Real feed_total(const Ctx& c) {
  const Int basis = KDXR_RDIBAS.i(12), ncomp = c.ncomp;
  const Int nf = c.intv(213), nl = c.intv(211);
  std::vector<Int> feeds;
  if (dms::position_given(nf, c.imiss) && c.has_list(214))
    for (Int k = 1; k <= nf; ++k) feeds.push_back(c.list(214, k));
  else
    for (Int k = 1; k <= c.nmatin; ++k) feeds.push_back(k);
  auto weight = [&](Int comp) { return basis == 0 ? 1.0 : basis == 1 ? CMPMW(comp) : CMPVLS(comp); };
  Real total = 0;
  for (Int f : feeds) {
    const Real* v = inlet_vector(c, f);
    if (!v) continue;
    if (dms::position_given(nl, c.imiss) && c.has_list(212)) {
      for (Int k = 1; k <= nl; ++k) {
        const Int comp = c.list(212, k);
        if (comp >= 1 && comp <= ncomp) total += v[comp - 1] * weight(comp);
      }
    } else if (basis == 0) {
      total += v[ncomp];
    } else if (basis == 1) {
      total += v[ncomp] * v[ncomp + 8];
    } else {
      for (Int comp = 1; comp <= ncomp; ++comp) total += v[comp - 1] * CMPVLS(comp);
    }
  }
  return total;
}

}  // namespace

void mv_lists(Ctx& c) {
  IVec iv = c.intv;
  for (Int i = 1; i <= count(c); ++i) {
    if (!active(c, i)) continue;
    auto put = [&](Int to, Int v) {
      if (c.has_list(to)) iv(iv(to) + i - 1) = v;
    };
    put(2244, c.list(2207, i));
    put(2245, c.vrncomp ? c.vrncomp[i - 1] : 0);
    for (Int k = 0; k < 3; ++k) put(2246 + k, c.has_list(2212 + k) ? c.list(2212 + k, i) : c.imiss);
    if (!c.has_list(2254)) continue;
    const Int row = iv(2254) + (i - 1) * c.ncomp;
    for (Int m = 0; m < c.ncomp; ++m) iv(row + m) = 0;
    // A component-flow variable flags the components it moves (its list holds NCOMP per variable).
    if (c.list(2207, i) == 53 && c.vrcomp && c.vrncomp)
      for (Int m = 1; m <= c.vrncomp[i - 1]; ++m) {
        const Int comp = c.vrcomp[(i - 1) * c.ncomp + m - 1];
        if (comp >= 1 && comp <= c.ncomp) iv(row + comp - 1) = 1;
      }
  }
}

void mv_final_values(Ctx& c) {
  const Int n = count(c);
  Int slot = 0;
  bool bottoms = false;
  for (Int i = 1; i <= n; ++i) {
    if (!active(c, i)) continue;
    const Int t = c.list(2207, i);
    if (t == 17 && c.has_list(2212)) {
      const Int f = c.list(2212, i);
      Real* v = inlet_vector(c, f);
      if (!v || !c.feed_factors || !c.feed_totals) continue;
      const Real fn = v[c.ncomp];
      if (fn <= c.floor) continue;
      const Real factor = c.feed_factors[f - 1] * c.feed_totals[f - 1] / fn;
      // This engine's streams have no connected copies to carry the scaled values on to.
      UU_SMULT(&c.inlets[f - 1], &factor);
      continue;
    }
    const bool df = t == 15 || t == 64 || t == 65, bf = t == 16 || t == 66 || t == 67;
    if (!df && !bf) continue;
    if (slot == 0) slot = i;
    bottoms = bottoms || bf;
  }
  if (slot == 0 || !c.has_list(2241)) return;
  const Int basis = KDXR_RDIBAS.i(12), nstg = c.nstg;
  auto avg = [&](const Real* comp) { return basis == 0 ? 1.0 : basis == 1 ? c.mw(comp) : c.vl(comp); };
  const Real ft = feed_total(c);
  if (ft <= c.floor) return;
  // Each end's crystals count with its liquid, weighted as crystals.
  const Int sbasis = basis == 0 ? 0 : basis == 1 ? 1 : 2, top = top_solids_position(c);
  const Real crystals = bottoms ? bottom_solids(c) * solids_weight(c, nstg, sbasis)
                                : solids_total(c, top) * top_solids_share(c, true) * solids_weight(c, top, sbasis);
  // The bottoms are the draw at the bottom position: the reboiler's outlet when the bottom stage's
  // product leaves from there.
  const Int rb = c.bottom_pos();
  Real v = (bottoms ? c.U(rb) * avg(c.X(rb)) : c.V(1) * avg(c.Y(1)) + c.top_draw() * avg(c.top_liquid())) / ft +
           crystals / ft;
  const bool unbounded = c.intv(intv::IALG) == 4 || c.intv(intv::IDSM) == 2;
  if (!unbounded) {
    if (c.has_list(2208) && input::given(c.sec(2208, slot))) v = std::max(v, c.sec(2208, slot));
    if (c.has_list(2209) && input::given(c.sec(2209, slot))) v = std::min(v, c.sec(2209, slot));
  }
  c.sec(2241, slot) = v;
}

}  // namespace kdx::udl03b
