// RXDARR: one group of stage-efficiency specifications laid out for the efficiency equations, per
// stage and engine component: which specification applies (its mode), from which stage its value
// comes (the anchor), how many stages lie to the next anchor (the interval, stage lists only),
// whose value applies (the reference component) and what the specification names; with mode 2
// the column's current efficiencies copied back into the specifications' value lists.
//
// Inputs: NSTG, the column list (N engine numbers), the group's five lists (stage values by
// component, stage values, ranges with a component selector, range values by component, range
// values), the current efficiencies (N x NSTG), KDXR_RDREA9 word 14 (the efficiency mode),
// DMS_GLOBAL 8-10, DMS_RGLOB 1, DMS_NCOMP 1, the component names at DMS_IPOFF4 word 2, component
// groups through DMS_LOCATI. Outputs: the four tables and the name table (NCOMP x NSTG), the
// count of efficiency unknowns per stage; mode 2: the value lists. Work: two sort lists as long
// as the longest stage list. Status: none. Kept state: none.
#include <algorithm>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"

namespace kdx {
namespace {

struct Tables {
  Int nstg = 0, n = 0, ncomp = 0, e = 0;
  const Int* comp = nullptr;
  Int *mode = nullptr, *anchor = nullptr, *interval = nullptr, *ref = nullptr, *counter = nullptr;
  Word* names = nullptr;

  Int stage(Int s) const { return std::clamp<Int>(s, 1, std::max<Int>(nstg, 1)); }
  size_t at(Int c, Int s) const { return size_t((c - 1) + ncomp * (s - 1)); }
  bool valid(Int c) const { return c >= 1 && c <= ncomp; }
  // Position of engine component c on the column list (0 when it is not there).
  Int position(Int c) const {
    for (Int j = 1; j <= n; ++j)
      if (comp[j - 1] == c) return j;
    return 0;
  }
  // A specification anchored on stage s counts as an unknown there when the mode says so.
  bool unknowns() const { return e == -1 || e == 2; }
  void raise(Int s) {
    if (unknowns()) ++counter[s - 1];
  }
  void name(Int c, Int s, const Word& w1, const Word& w2) {
    names[2 * at(c, s)] = w1, names[2 * at(c, s) + 1] = w2;
  }
  void component_name(Int c, Int s) {
    const Int w = DMS_IPOFF4.i(2);
    if (w >= 0) name(c, s, plex(w + 2 * c - 1), plex(w + 2 * c));
  }
  void all_name(Int c, Int s) { name(c, s, pack4("ALL"), pack4("")); }
  // Entry (c, s) applies the specification anchored on stage a with reference component r.
  void set(Int c, Int s, Int a, Int r) {
    mode[at(c, s)] = e, anchor[at(c, s)] = a, ref[at(c, s)] = r;
  }
};

// A component group block: its name, members and the block's position.
struct Group {
  Int o = 0, m = 0, h = 0;
  Int member(Int k) const { return plex(o + h + k - 1).i; }
};
Group group(Int sel) {
  Group g;
  const Int ptr = -sel;
  g.o = DMS_LOCATI(&ptr);
  if (g.o >= 1) g.m = plex(g.o + 7).i, g.h = plex(g.o + 8).i;
  return g;
}

// Step 1: the tables cleared, the names set to the global blank pair.
void initialise(Tables& t) {
  for (Int s = 1; s <= t.nstg; ++s) {
    t.counter[s - 1] = 0;
    for (Int c = 1; c <= t.ncomp; ++c) {
      t.mode[t.at(c, s)] = t.anchor[t.at(c, s)] = t.interval[t.at(c, s)] = t.ref[t.at(c, s)] = 0;
      t.name(c, s, DMS_GLOBAL(9), DMS_GLOBAL(10));
    }
  }
}

// Step 3: the current efficiency of position j on stage s.
Real current(const Real* prof, const Tables& t, Int j, Int s) { return prof[(j - 1) + t.n * (s - 1)]; }

// Step 4, list 3: ranges with a component selector (all, one component, a group).
void ranges_with_selector(Tables& t, Int count, const Int* from, const Int* to, const Int* sel) {
  for (Int u = 1; u <= count; ++u) {
    const Int k = sel[u - 1], a = t.stage(from[u - 1]), b = t.stage(to[u - 1]);
    if (k == 0 || k == -2) continue;
    if (k == -1) {
      for (Int s = a; s <= b; ++s)
        for (Int c = 1; c <= t.ncomp; ++c) t.set(c, s, a, t.comp[0]), t.all_name(c, s);
      t.raise(a);
    } else if (k > 0) {
      if (!t.valid(k)) continue;
      for (Int s = a; s <= b; ++s) t.set(k, s, a, k), t.component_name(k, s);
      if (t.position(k) > 0) t.raise(a);
    } else {
      const Group g = group(k);
      if (g.o < 1 || g.m < 1) continue;
      Int r = 0;
      for (Int q = 1; q <= g.m && r == 0; ++q)
        if (t.position(g.member(q)) > 0) r = g.member(q);
      if (r != 0) t.raise(a);
      if (r == 0) r = g.member(1);
      for (Int s = a; s <= b; ++s)
        for (Int q = 1; q <= g.m; ++q)
          if (t.valid(g.member(q))) t.set(g.member(q), s, a, r), t.name(g.member(q), s, plex(g.o + 2), plex(g.o + 3));
    }
  }
}

// Lists 2 and 1: sorted anchors, each covering the stages to the next anchor (the first from
// stage 1, the last to the bottom), for the components [c1, c2] with reference r.
void anchors(Tables& t, Int nanchor, Int* st, Real* val, Int c1, Int c2, Int r, bool named, bool counts) {
  if (nanchor >= 2) {
    const Int one = 1;
    UU_RIDSRT(&one, &nanchor, st, val);
  }
  for (Int k = 1; k <= nanchor; ++k) {
    const Int sk = t.stage(st[k - 1]), next = k < nanchor ? t.stage(st[k]) : 0;
    const Int first = k == 1 ? 1 : sk, last = k < nanchor ? next - 1 : t.nstg;
    for (Int s = first; s <= last; ++s)
      for (Int c = c1; c <= c2; ++c) {
        t.set(c, s, sk, r == 0 ? c : r);
        if (s > sk) t.interval[t.at(c, s)] = k < nanchor ? next - sk : 0;
        if (named) t.component_name(c, s);
      }
    if (counts) t.raise(sk);
  }
}

}  // namespace

void RXDARR(const Int& nstg, const Int& n, const Int* comp, const Int& count1, const Int* st1, Real* val1,
            const Int& count2, const Int* st2, Real* val2, const Int& count3, const Int* from3, const Int* to3,
            const Int* sel3, Real* val3, const Int& count4, const Int* from4, const Int* to4, const Real* val4,
            const Int& count5, const Int* from5, const Int* to5, Real* val5, const Real* prof, Int* modet,
            Int* anchort, Int* intervalt, Int* reft, Word* names, Int* counter, Int* stwork, Real* valwork,
            const Int& mode) {
  Tables t;
  t.nstg = nstg, t.n = n, t.ncomp = DMS_NCOMP.i(dmsw::NCOMP), t.comp = comp;
  t.mode = modet, t.anchor = anchort, t.interval = intervalt, t.ref = reft, t.names = names, t.counter = counter;
  // 1.
  if (mode == 1) initialise(t);
  // 2.
  t.e = KDXR_RDREA9.i(14);
  if (t.e == 0 || !dms::given(t.e)) return;
  if (count1 <= 0 && count2 <= 0 && count3 <= 0 && count4 <= 0 && count5 <= 0) return;
  if (nstg < 1 || n < 1) return;
  // 3. The current values back into the first non-empty list.
  if (mode == 2) {
    if (count3 > 0) {
      for (Int u = 1; u <= count3; ++u) {
        const Int k = sel3[u - 1], s = t.stage(from3[u - 1]);
        if (k == 0 || k == -2) continue;
        if (k == -1) {
          val3[u - 1] = current(prof, t, 1, s);
        } else if (k > 0) {
          if (const Int j = t.position(k); j > 0) val3[u - 1] = current(prof, t, j, s);
        } else {
          const Group g = group(k);
          for (Int q = 1; g.o >= 1 && q <= g.m; ++q)
            if (const Int j = t.position(g.member(q)); j > 0) val3[u - 1] = current(prof, t, j, s);
        }
      }
    } else if (count2 > 0) {
      for (Int u = 1; u <= count2; ++u) val2[u - 1] = current(prof, t, 1, t.stage(st2[u - 1]));
    } else if (count1 > 0) {
      for (Int u = 1; u <= count1; ++u)
        for (Int j = 1; j <= n; ++j) {
          Real& v = val1[(comp[j - 1] - 1) + t.ncomp * (u - 1)];
          if (t.valid(comp[j - 1]) && dms::given(v)) v = current(prof, t, j, t.stage(st1[u - 1]));
        }
    } else if (count5 > 0) {
      for (Int u = 1; u <= count5; ++u) val5[u - 1] = current(prof, t, 1, t.stage(from5[u - 1]));
    }
    return;
  }
  // 4. The first non-empty list laid out.
  if (count3 > 0) {
    ranges_with_selector(t, count3, from3, to3, sel3);
  } else if (count2 > 0) {
    for (Int u = 1; u <= count2; ++u) stwork[u - 1] = st2[u - 1], valwork[u - 1] = val2[u - 1];
    anchors(t, count2, stwork, valwork, 1, t.ncomp, comp[0], false, true);
  } else if (count1 > 0) {
    for (Int c = 1; c <= t.ncomp; ++c) {
      Int k = 0;
      for (Int u = 1; u <= count1; ++u)
        if (dms::given(val1[(c - 1) + t.ncomp * (u - 1)])) stwork[k] = st1[u - 1], valwork[k] = val1[(c - 1) + t.ncomp * (u - 1)], ++k;
      anchors(t, k, stwork, valwork, c, c, 0, true, t.position(c) > 0);
    }
  } else if (count5 > 0) {
    for (Int u = 1; u <= count5; ++u) {
      const Int a = t.stage(from5[u - 1]), b = t.stage(to5[u - 1]);
      for (Int s = a; s <= b; ++s)
        for (Int c = 1; c <= t.ncomp; ++c) t.set(c, s, a, comp[0]);
      t.raise(a);
    }
  } else {
    for (Int c = 1; c <= t.ncomp; ++c)
      for (Int u = 1; u <= count4; ++u) {
        if (!dms::given(val4[(c - 1) + t.ncomp * (u - 1)])) continue;
        const Int a = t.stage(from4[u - 1]), b = t.stage(to4[u - 1]);
        for (Int s = a; s <= b; ++s) t.set(c, s, a, c), t.component_name(c, s);
        if (t.position(c) > 0) t.raise(a);
      }
  }
}

}  // namespace kdx
