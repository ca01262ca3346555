// The entries of a design specification's row in the layout walk, one step per family of types.
#include "src/newton3p/layout_walkers.h"
#include "engine/dms/given.h"

namespace kdx::rd3::walk {

// Whether a located draw of either value of property specification a on item i takes the item's
// crystals: both liquids, or the liquid that holds the salt.
bool SpecRows::draws_crystals(Int a, Int i) const {
  const bool sl1 = i <= ls.sl1.size() && bit0(ls.sl1(i));
  const auto takes = [&](Int r, Int pk) {
    const Int ph = fw_phase(pk, r);
    return item_of(r, ph) == i && (ph == 0 || (ph == 2 && sl1) || (ph == 3 && !sl1));
  };
  for (Int k = 1; k <= m(ls.dsl1, a, 1); ++k)
    if (takes(m(ls.dsl1, a, 2 * k + 1), m(ls.dsl1, a, 2 * k + 2))) return true;
  for (Int k = 1; k <= m(ls.dsl2, a, 1); ++k)
    if (takes(m(ls.dsl2, a, 3 * k + 1), m(ls.dsl2, a, 3 * k + 2))) return true;
  return false;
}

// The entries of design specification a of type t, by family.
void SpecRows::design_entries(Int a, Int t) {
  if (t == 2 || t == 20 || t == 21 || t == 27) return recovery_entries(a);
  if (t == 3 || t == 22 || t == 23 || t == 28) return flow_entries(a);
  if (t == 4 || t == 24 || t == 25 || t == 29) return ratio_entries(a);
  if (t == 5) return temperature_entries(a);
  if (t >= 6 && t <= 8) return property_entries(a);
  fraction_entries(a);
}

// A recovery (types 2, 20, 21, 27): per item, every stream the recovery draws from it, whatever
// its phase (the residual sums them all: runs, then first draws), and the flow factor of each
// named feed that enters it; in the stream-variable form, each named feed's component unknowns and
// flow.
void SpecRows::recovery_entries(Int a) {
  const Int n1 = m(ls.dsl1, a, 1), n2 = m(ls.dsl2, a, 1);
  for (Int i = 1; i <= sh.nitem; ++i) {
    Sel s;
    for (Int k = 1; k <= n1; ++k) {
      const Int r = m(ls.dsl1, a, 2 * k + 1), ph = fw_phase(m(ls.dsl1, a, 2 * k + 2), r);
      if (item_of(r, ph) != i) continue;
      const Sel t = sel(i, ph);
      s.l1 = s.l1 || t.l1, s.l2 = s.l2 || t.l2, s.v = s.v || t.v;
    }
    runs(i, s), draws(i, s, 1);
    if (sh.fr && !(i <= ls.noin.size() && bit0(ls.noin(i))))
      for (Int f = 1; f <= sh.nin; ++f) {
        if (ls.ffac(f) >= 0 || L.holder(f) != i) continue;
        bool named = false;
        for (Int k = 1; k <= n2 && !named; ++k) named = m(ls.dsl2, a, 3 * k + 1) == f;
        if (named) E(L.ffac_col(f));
      }
  }
  if (sh.sv) named_feed_streams(a, ls.dscomps, 1, 1);
}

// A flow (types 3, 22, 23, 28). Without a reference, each located stream's runs (with the salt run
// where the stream takes the crystals) and first draws; with one, the reference stream's runs and
// its draw: the end draw for location codes 0 and -3, else the first.
void SpecRows::flow_entries(Int a) {
  const Int ref = L.code(ls.dsref, a), n1 = m(ls.dsl1, a, 1);
  if (dms::is_marker(ref, ls.imiss)) {
    for (Int k = 1; k <= n1; ++k) {
      const Int r = m(ls.dsl1, a, 2 * k + 1), ph = fw_phase(m(ls.dsl1, a, 2 * k + 2), r), q = item_of(r, ph);
      const Sel s = sel(q, ph);
      if (q < 1 || q > sh.nitem) continue;
      runs(q, s);
      const bool sl1 = q <= ls.sl1.size() && bit0(ls.sl1(q));
      if (L.S(q) && ((dms::is_marker(m(ls.dscomps, a, 1), ls.imiss) && ph == 0) || (ph == 2 && sl1) || (ph == 3 && !sl1)))
        E.run(L.aS(q), sh.nsolid);
      draws(q, s, 1);
    }
    return;
  }
  const Int ph = fw_phase(L.code(ls.dspc, a), ref);
  const Int q = (ph == 1 || n1 == -1 || n1 > 0) ? ref : L.liquid_item(ref);
  const Int rank = (n1 == 0 || n1 == -3) ? end_rank(q, ph) : 1;
  const Sel s = sel(q, ph);
  runs(q, s), draws(q, s, rank);
}

// A ratio (types 4, 24, 25, 29): the numerator stream's runs and end draw, then the base's.
void SpecRows::ratio_entries(Int a) {
  const Int ref = L.code(ls.dsref, a);
  const Int pc = L.code(ls.dspc, a), ph = fw_phase(pc, ref), q = pc == 1 ? ref : L.liquid_item(ref);
  const Sel s = sel(q, ph);
  runs(q, s), draws(q, s, end_rank(q, ph));
  ratio_base_entries(a, q, ph, s);
}

// A ratio's base, by its kind: side draws (their first draw, as the residual takes them), feeds
// (their flow factors; in the stream-variable form their component unknowns and flow), or one
// stream (its end draw). A base that is the numerator's own stream adds nothing, and a run the
// numerator (item q, phase ph, runs s) already holds is not written twice.
void SpecRows::ratio_base_entries(Int a, Int q, Int ph, Sel s) {
  const Int n2 = m(ls.dsl2, a, 1), kind = m(ls.dsl2, a, 2);
  if (kind == 2) {
    for (Int k = 1; k <= n2; ++k) {
      const Int r2 = m(ls.dsl2, a, 3 * k + 1), p2 = fw_phase(m(ls.dsl2, a, 3 * k + 2), r2), q2 = item_of(r2, p2);
      if (q2 == q && p2 == ph) continue;
      const Sel s2 = beyond(q2, sel(q2, p2), q, s);
      runs(q2, s2), draws(q2, s2, 1);
    }
  } else if (kind == 3) {
    if (sh.fr)
      for (Int k = 1; k <= n2; ++k) {
        const Int f = m(ls.dsl2, a, 3 * k + 1);
        if (f >= 1 && f <= sh.nin && ls.ffac(f) < 0) E(L.ffac_col(f));
      }
    if (sh.sv) named_feed_streams(a, ls.dsl2, 3, 3);
  } else {
    const Int pc2 = L.code(ls.dspc2, a), p2 = fw_phase(pc2, n2), q2 = pc2 == 1 ? n2 : L.liquid_item(n2);
    if (!(q2 == q && p2 == ph)) {
      const Sel s2 = beyond(q2, sel(q2, p2), q, s);
      runs(q2, s2), draws(q2, s2, end_rank(q2, p2));
    }
  }
}

// The stream unknowns of each feed list 2 of specification a names (stream-variable form): its
// components' (every component where the count at word `at` of list comps is missing, else the
// components at words at + stride, at + 2 stride, ...) and its flow.
void SpecRows::named_feed_streams(Int a, const IVec& comps, Int at, Int stride) {
  const Int n2 = m(ls.dsl2, a, 1);
  for (Int k = 1; k <= n2 && dms::not_marker(n2, ls.imiss); ++k) {
    const Int s = m(ls.dsl2, a, 3 * k + 1), ncs = m(comps, a, at);
    if (dms::is_marker(ncs, ls.imiss))
      for (Int i = 1; i <= sh.nc; ++i) stream_cols(s, i);
    else
      for (Int cc = 1; cc <= ncs; ++cc) stream_cols(s, m(comps, a, at + stride * cc));
    stream_flow(s);
  }
}

// The runs s2 of item q2 less those the runs s of item q already hold.
SpecRows::Sel SpecRows::beyond(Int q2, Sel s2, Int q, Sel s) {
  if (q2 == q) s2.l1 = s2.l1 && !s.l1, s2.l2 = s2.l2 && !s.l2, s2.v = s2.v && !s.v;
  return s2;
}

// A temperature (type 5): the reference item's temperature.
void SpecRows::temperature_entries(Int a) {
  const Int ref = L.code(ls.dsref, a);
  if (ref >= 1 && ref <= sh.nitem) E(L.TEMP(ref));
}

// A property (types 6, 7, 8): per item the specification locates, all its phases' runs (the salt
// run where a located draw takes the crystals), its temperature and first draws, and its own
// pressure where each value moves with it; else, with pressures unknown, the profile's unknowns
// down to the last item located.
void SpecRows::property_entries(Int a) {
  Int last = 0;
  for (Int i = 1; i <= sh.nitem; ++i) {
    Int count = 0;
    if (!property_locates(a, i, count) || !L.any_phase(i)) continue;
    last = i;
    if (L.L1(i)) E.run(L.a1(i), sh.ncl1);
    if (L.L2(i)) E.run(L.a2(i), sh.ncl2);
    if (L.V(i)) E.run(L.aV(i), sh.ncv);
    if (L.S(i) && count > 0 && draws_crystals(a, i)) E.run(L.aS(i), sh.nsolid);
    E(L.TEMP(i));
    if (L.L1(i) && L.nd1(i) >= 1) E(lsd1(i, 1));
    if (L.L2(i) && L.nd2(i) >= 1) E(lsd2(i, 1));
    if (L.V(i) && L.ndv(i) >= 1) E(vsdr(i, 1));
    // Each item's value moves with that item's own pressure.
    if (sh.pv[6] && sh.pv[5]) E(L.PRESc(i));
  }
  if (sh.pv[6] && !sh.pv[5] && last > 0) {
    if (sh.pv[2]) E(p.grp[13]);
    if (sh.ipk != 1) {
      if (last > 1 && sh.pv[3]) E(p.grp[14]);
      if (last > 2 && sh.pv[4]) E(p.grp[15]);
    } else if (last > 1 && sh.pv[4]) {
      E(p.grp[15]);
    }
  }
}

// Whether property specification a locates item i: a value's draw on it, or, for a value without
// a location list, the item being that value's own (the first value's is the specification's
// reference item). count: the matched value's list count.
bool SpecRows::property_locates(Int a, Int i, Int& count) const {
  const Int ref = L.code(ls.dsref, a), n1 = m(ls.dsl1, a, 1), n2 = m(ls.dsl2, a, 1);
  for (Int k = 1; k <= n1; ++k) {
    const Int r = m(ls.dsl1, a, 2 * k + 1), pk = m(ls.dsl1, a, 2 * k + 2);
    if (item_of(r, pk) == i) return count = n1, true;
  }
  for (Int k = 1; k <= n2; ++k) {
    const Int r = m(ls.dsl2, a, 3 * k + 1), pk = m(ls.dsl2, a, 3 * k + 2);
    if (item_of(r, pk) == i) return count = n2, true;
  }
  if (n1 < 1 && i == ref) return count = n1, true;
  if (n2 < 1 && i == -n2) return count = n2, true;
  return false;
}

// A fraction or purity (types 1, 18, 19, 26): the stream's runs and draws. Without a reference the
// first located stream's liquid is its stage's liquid item, as in the other stream
// specifications; with one, the stream's item and draw follow the location code (the second
// draw for code -3).
void SpecRows::fraction_entries(Int a) {
  const Int ref = L.code(ls.dsref, a), n1 = m(ls.dsl1, a, 1);
  Int r = ref, ph = L.code(ls.dspc, a), q = 0, rank = 1;
  if (dms::is_marker(ref, ls.imiss)) {
    r = m(ls.dsl1, a, 1), ph = m(ls.dsl1, a, 2), q = item_of(r, ph);
  } else {
    const Int d = -n1;
    q = (ph == 1 || d < 2) ? r : L.liquid_item(r);
    rank = d == 3 ? 2 : 1;
  }
  ph = fw_phase(ph, r);
  const Sel s = sel(q, ph);
  runs(q, s), draws(q, s, rank);
}

}  // namespace kdx::rd3::walk
