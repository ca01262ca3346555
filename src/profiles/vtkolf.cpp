// VTKOLF and VTKDX1: stage profiles moved from an old stage count and layout onto the current
// column. VTKOLF takes the block's own kept profiles: it finds whether they can be used at all,
// whether the layout changed, and maps the stages through a given correspondence, through
// anchors from the feed and outlet stages that kept their meaning, or proportionally. VTKDX1
// maps stored profiles of a restart proportionally.
// In:  N, N0, NC, decanters, the profiles (T, L, V one value a node; x, x1, x2, y NC a node),
//      real work arrays, the layouts (feed, outlet and heater stages, outlet phases, counts,
//      algorithm codes), an explicit correspondence, the component list (prints).
// Out: the profiles on N stages (missing stages filled from their neighbours), the
//      layout-changed flag (1), the fresh-start flag (true when the old profiles are unusable),
//      the library's map-failure flag and the stage map. Status: none. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "core/text.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"

namespace kdx {

namespace {

// The profiles that move together, with their widths.
struct Profiles {
  Int n, n0, nc, ndec;
  bool three;
  Real* t;
  Real* l;
  Real* v;
  Real* x;
  Real* x1;
  Real* x2;
  Real* y;
  Real* q;  // the stored heat duties of a restart (null for the kept profiles)
};

// Applies f(profile, width) to every profile that moves, scalars first.
template <class F>
void each(const Profiles& p, F f) {
  for (Real* s : {p.t, p.l, p.v, p.q})
    if (s != nullptr) f(s, Int{1}, false);
  for (Real* c : {p.x, p.y})
    if (c != nullptr) f(c, p.nc, false);
  if (p.three)
    for (Real* c : {p.x1, p.x2})
      if (c != nullptr) f(c, p.nc, true);
}

// Decanter entries behind the last stage: saved before a move, put back behind the new last
// stage after it. `keep` holds ndec·width words per profile, in the order of `each`.
void carry_decanters(const Profiles& p, Real* keep, bool save) {
  if (!p.three || p.ndec <= 0 || keep == nullptr) return;
  Real* at = keep;
  each(p, [&](Real* prof, Int width, bool) {
    const Int words = p.ndec * width;
    Real* node = prof + (save ? p.n0 : p.n) * width;
    for (Int k = 0; k < words; ++k) {
      if (save) at[k] = node[k];
      else node[k] = at[k];
    }
    at += words;
  });
}

// Stages of a profile left missing by a move, filled from their neighbours.
void fill_gaps(const Profiles& p) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int linear = 1;
  each(p, [&](Real* prof, Int width, bool) {
    if (width == 1) DU_MFPROF(&linear, &p.n, prof, &miss);
    else DU_RFPROF(&width, &p.n, prof, &miss);
  });
}

// The proportional map: N0 > N takes old stage trunc(j·N0/N) for new stage j; N0 < N sends old
// stage i to new stage trunc(i·N/N0) and fills the stages between; the ends stay the ends.
void proportional(const Profiles& p, Real* work, Real* keep) {
  if (p.n == p.n0 || p.n < 1 || p.n0 < 1 || work == nullptr) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  carry_decanters(p, keep, true);
  each(p, [&](Real* prof, Int width, bool) {
    for (Int k = 0; k < p.n0 * width; ++k) work[k] = prof[k];
    auto put = [&](Int to, Int from) {
      for (Int i = 0; i < width; ++i) prof[(to - 1) * width + i] = work[(from - 1) * width + i];
    };
    if (p.n0 > p.n) {
      const double r = double(p.n0) / double(p.n);
      for (Int j = 1; j <= p.n; ++j)
        put(j, j == 1 ? 1 : j == p.n ? p.n0 : std::clamp<Int>(Int(std::trunc(double(j) * r)), 1, p.n0));
      return;
    }
    const double r = double(p.n) / double(p.n0);
    for (Int k = 0; k < p.n * width; ++k) prof[k] = miss;
    for (Int i = 2; i < p.n0; ++i) put(std::clamp<Int>(Int(std::trunc(double(i) * r)), 1, p.n), i);
    put(1, 1);
    put(p.n, p.n0);
  });
  carry_decanters(p, keep, false);
  fill_gaps(p);
}

// The history prints of the moved profiles.
void print(const char* routine, const Profiles& p, const Int* complist) {
  if (ZMTH_KDXRC3.i(16) < 8) return;
  const Name8 name = name8(routine);
  const Int c1 = 1, c3 = 3, c4 = 4;
  if (p.t != nullptr) DU_VPRINT(name.w, p.t, &p.n, &c1);
  if (complist != nullptr) {
    if (p.x != nullptr) DU_CPRINT(name.w, "X", p.x, &p.nc, &p.n, complist);
    if (p.y != nullptr) DU_CPRINT(name.w, "Y", p.y, &p.nc, &p.n, complist);
  }
  if (p.l != nullptr) DU_VPRINT(name.w, p.l, &p.n, &c3);
  if (p.v != nullptr) DU_VPRINT(name.w, p.v, &p.n, &c4);
  if (p.three && complist != nullptr) {
    if (p.x1 != nullptr) DU_CPRINT(name.w, "X1", p.x1, &p.nc, &p.n, complist);
    if (p.x2 != nullptr) DU_CPRINT(name.w, "X2", p.x2, &p.nc, &p.n, complist);
  }
}

// Entry k of an optional list (0 when there is none).
Int at(const Int* list, Int k) { return list == nullptr ? 0 : list[k - 1]; }

// Step 2: whether the layout of the kept profiles differs from the current one.
bool layout_changed(Int n, Int n0, Int ialg, Int ialg0, const Int* feedst, const Int* feedst0, Int nin, Int nin0,
                    const Int* outst, const Int* outst0, const Int* outph, const Int* outph0, Int nout, Int nout0,
                    const Int* heatst, const Int* heatst0, Int nheat, Int nheat0) {
  if (n != n0 || nin != nin0 || nout != nout0 || ialg != ialg0 || nheat != nheat0) return true;
  for (Int k = 1; k <= nin; ++k)
    if (at(feedst, k) != at(feedst0, k)) return true;
  for (Int k = 1; k <= nout; ++k)
    if (at(outst, k) != at(outst0, k) || at(outph, k) != at(outph0, k)) return true;
  for (Int k = 1; k <= nheat; ++k)
    if (at(heatst, k) != at(heatst0, k)) return true;
  return false;
}

// Step 3: anchors from the feeds, then the outlets; false when the proportional map must serve.
struct Anchors {
  Int count = 0;
  Int newst[6] = {}, oldst[6] = {};
};
enum class Pair { Take, Pass, Abandon };

Pair classify(Int s, Int s0, Int n, Int n0) {
  const bool first = s == 1, first0 = s0 == 1, last = s == n, last0 = s0 == n0;
  if ((first && first0) || (last && last0)) return Pair::Pass;
  if (first || first0 || last || last0) return Pair::Abandon;
  return Pair::Take;
}

bool same_side(const Anchors& a, Int s, Int s0) {
  for (Int k = 0; k < a.count; ++k) {
    const Int d = s - a.newst[k], d0 = s0 - a.oldst[k];
    if (d == 0 || d0 == 0 || (d > 0) != (d0 > 0)) return false;
  }
  return true;
}

bool derive_anchors(Anchors& a, Int n, Int n0, const Int* feedst, const Int* feedst0, Int nin, Int nin0,
                    const Int* outst, const Int* outst0, const Int* outph, const Int* outph0, Int nout, Int nout0) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  // One list of stage pairs; false when the derivation ends in the proportional map.
  auto walk = [&](const Int* now, const Int* old, Int count, bool outlets) {
    Int taken = 0;
    for (Int k = 1; k <= count; ++k) {
      const Int s = at(now, k), s0 = at(old, k);
      if (dms::is_marker(s, imiss) || dms::is_marker(s0, imiss) || s < 1 || s0 < 1) continue;
      const Int sn = std::min(s, n), so = std::min(s0, n0);
      const Pair c = classify(sn, so, n, n0);
      if (c == Pair::Pass) continue;
      if (c == Pair::Abandon || (outlets && at(outph, k) != at(outph0, k))) return false;
      if (outlets && !same_side(a, sn, so)) continue;
      if (++taken > 3) return false;
      a.newst[a.count] = sn;
      a.oldst[a.count++] = so;
    }
    return true;
  };
  return walk(feedst, feedst0, std::min(nin, nin0), false) && walk(outst, outst0, std::min(nout, nout0), true) &&
         a.count > 0;
}

}  // namespace

void VTKOLF(const Int& n, const Int& n0, const Int& nc, const Int& ndec, const Int& ialg, const Int& /*unused*/,
            Real* t, Real* l, Real* v, Real* x, Real* x1, Real* x2, Real* y, Real* w1, Real* /*w2*/, Real* /*w3*/,
            Real* w4, Real* w5, const Int& npair, const Int* oldst, const Int* newst, const Int* feedst,
            const Int* feedst0, const Int& nin, const Int& nin0, const Int* outst, const Int* outst0,
            const Int* outph, const Int* outph0, const Int& nout, const Int& nout0, const Int& ialg0,
            const Int* heatst, const Int* heatst0, const Int& nheat, const Int& nheat0, Int& changed, Int& fresh,
            Int& mapfail, Int* stagemap, const Int* complist) {
  if (n < 1 || n0 < 1 || t == nullptr) {
    fresh = -1;
    return;
  }
  // Step 1: a kept temperature profile with a hole is no start at all.
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int j = 0; j < n0; ++j)
    if (!dms::below_marker(t[j], miss)) {
      fresh = -1;
      return;
    }
  // Step 2.
  const bool moved = layout_changed(n, n0, ialg, ialg0, feedst, feedst0, nin, nin0, outst, outst0, outph, outph0,
                                    nout, nout0, heatst, heatst0, nheat, nheat0);
  if (moved) changed = 1;
  const Profiles p{n, n0, nc, ndec, PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), t, l, v, x, x1, x2, y, nullptr};
  // The scratch: w1 a stage vector, w4 the compositions, w5 the decanter entries.
  Real* work = w4 != nullptr ? w4 : w1;
  // Step 3.
  Anchors a;
  const Int* mnew = newst;
  const Int* mold = oldst;
  Int pairs = npair;
  if (npair <= 0) {
    if (!moved) return;
    if (!derive_anchors(a, n, n0, feedst, feedst0, nin, nin0, outst, outst0, outph, outph0, nout, nout0)) {
      proportional(p, work, w5);
      print("VTKOLF", p, complist);
      return;
    }
    mnew = a.newst;
    mold = a.oldst;
    pairs = a.count;
  }
  // Step 4.
  if (stagemap == nullptr || work == nullptr) {
    proportional(p, work, w5);
    print("VTKOLF", p, complist);
    return;
  }
  DU_PRFJDX(&n, &n0, &pairs, mnew, mold, stagemap, w1, w1, &mapfail, nullptr);
  if (mapfail == 1) {
    proportional(p, work, w5);
  } else {
    carry_decanters(p, w5, true);
    each(p, [&](Real* prof, Int width, bool) {
      if (width == 1) DU_PRFADJ(&n, &n0, stagemap, prof, work);
      else DU_XYPADJ(&n, &n0, &width, stagemap, prof, work);
    });
    carry_decanters(p, w5, false);
    fill_gaps(p);
  }
  // Step 5.
  print("VTKOLF", p, complist);
}

void VTKDX1(const Int& n, const Int& n0, const Int& nc, const Int& ndec, Real* t, Real* l, Real* v, Real* x,
            Real* x1, Real* x2, Real* y, Real* w1, Real* /*w2*/, Real* /*w3*/, Real* w4, Real* w5, Real* q,
            Real* /*w6*/, const Int* complist) {
  const Profiles p{n, n0, nc, ndec, PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), t, l, v, x, x1, x2, y, q};
  proportional(p, w4 != nullptr ? w4 : w1, w5);
  print("VTKDX1", p, complist);
}

}  // namespace kdx
