// RXSTGC: hold-ups of the stages that carry rate-controlled reactions but got none from the
// column's hold-up input, in the rigorous rate-based mode: from the rated tray or packed
// section's own hold-up input, from the section's geometry, or from a hold-up given elsewhere in
// the column (a tenth of it).
//
// In:  INTV (reaction entries 364-367; rated sections and their hold-up entries: counts 525 and
//      659, lists 494-496, 503, 506, 507, 509, 614-616, 619, 620, 623, 1684, 1685, 1695-1702,
//      1745, 1746, 1747, 1757-1762, 1800), REALV (the real lists), the reaction paragraphs of the
//      engine (kind, reaction types and phases).
// Out: the liquid and vapour hold-up kinds, values and residence times of the stages that need
//      a default (1-based stage order); every other stage is left as it is.
// Status: none. Kept state: none; the stage flags live in a data-store area of NSTG words
//      taken and returned within the call.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "src/profiles/profiles.h"
#include "src/shared/input_lists.h"

namespace kdx {
namespace {

constexpr Real kQuarterPi = 0.7853981625;
// Stage flags: which phases carry rate-controlled reactions.
constexpr Int kVapour = 1, kLiquid = 2, kBoth = 3;

struct Lists {
  IVec intv;
  RVec realv;
  Real miss = 0;
  Int imiss = 0;
  Int count(int w) const {
    const Int v = intv(w);
    return dms::count_given(v, imiss) ? v : 0;
  }
  Int ilist(int w, Int k) const { return intv(intv(w) + k - 1); }
  Real rlist(int w, Int k) const { return realv(intv(w) + k - 1); }
  bool valid(Real v) const { return dms::positive_below_marker(v, miss); }
};

// One phase's hold-up arrays and the reference the column gives it.
struct Phase {
  Int* kind;
  Real* value;
  Real* time;
  Int flag;  // the stage flag of the phase alone
  bool has_ref = false, ref_is_time = false;
  Int ref_kind = 1;
  Real ref = 0;
  bool carries(Int f) const { return f == flag || f == kBoth; }
};

// Step 2: the phases that carry rate-controlled reactions on each stage.
void stage_flags(const Lists& l, Int nstg, Int* flag) {
  const Int entries = l.count(367);
  for (Int e = 1; e <= entries; ++e) {
    Int id = l.ilist(366, e);
    if (id <= 0) continue;
    Int b = 0, u = 0, v = 0;
    DMS_LOCATM(&id, &b, &u, &v);
    if (b <= 0 || plex(b + rxn::kKind).i != 1) continue;
    const Int h = b + plex(b + 6).i - 1;
    const Int nr = plex(h + rxn::kClassCount).i;
    const Int types = h + plex(h + rxn::kClassTypes).i - 1, phases = h + plex(h + rxn::kClassPhases).i - 1;
    Int nv = 0, nl = 0;
    for (Int r = 0; r < nr; ++r) {
      if (plex(types + r).i != 2) continue;
      (plex(phases + r).i == 1 ? nv : nl) += 1;
    }
    if (nv == 0 && nl == 0) continue;
    const Int f = nv > 0 && nl > 0 ? kBoth : (nl > 0 ? kLiquid : kVapour);
    Int lo = l.ilist(364, e), hi = l.ilist(365, e);
    if (dms::is_marker(hi, l.imiss)) hi = lo;
    if (lo > hi) std::swap(lo, hi);
    for (Int j = std::max<Int>(lo, 1); j <= std::min(hi, nstg); ++j) flag[j - 1] = f;
  }
}

// Step 3: the reference of one phase (the last stage with a valid value or residence time);
// false when no stage of the phase needs a default.
bool reference(const Lists& l, Int nstg, const Int* flag, Phase& p) {
  bool needs = false;
  for (Int j = 0; j < nstg; ++j) {
    if (!p.carries(flag[j])) continue;
    const bool v = l.valid(p.value[j]), t = l.valid(p.time[j]);
    if (!v && !t) {
      needs = true;
      continue;
    }
    p.has_ref = true;
    p.ref_kind = p.kind[j];
    p.ref_is_time = dms::below_marker(p.time[j], l.miss);
    p.ref = p.ref_is_time ? p.time[j] : p.value[j];
  }
  return needs;
}

// One stage's default: the section's own measures, a share of its volume, or the reference.
void fill(const Lists& l, Phase& p, Int j, const Real m[3], Real percent, Real share, Real volume) {
  if (l.valid(p.value[j]) || dms::below_marker(p.time[j], l.miss)) return;
  for (Int k = 0; k < 3; ++k)
    if (input::given(m[k])) {
      p.kind[j] = k + 1, p.value[j] = m[k];
      return;
    }
  if (input::given(percent)) {
    p.value[j] = percent / 100.0 * volume;
  } else if (!p.has_ref) {
    p.value[j] = share * volume;
  } else {
    p.kind[j] = p.ref_kind;
    (p.ref_is_time ? p.time[j] : p.value[j]) = 0.1 * p.ref;
  }
}

// The hold-up entry of a section, by its identifier among the first n entries; 0 when none or
// when it is not active.
Int holdup_entry(const Lists& l, Int n, int ids, int active, Int id) {
  for (Int e = 1; e <= n; ++e)
    if (l.ilist(ids, e) == id) return l.ilist(active, e) != 0 ? e : 0;
  return 0;
}

// Step 4: sections of the first kind, their volume from fraction, diameter and height or spacing.
void tray_sections(const Lists& l, Int nstg, const Int* flag, Phase& vap, Phase& liq) {
  const Int n = l.count(525), nh = l.count(1745);
  if (n == 0 || nh == 0) return;
  for (Int k = 1; k <= n; ++k) {
    Real f = l.rlist(503, k);
    if (!(f > 0.0) || f > 1.0) f = 0.9;
    const Int first = l.ilist(495, k), last = l.ilist(496, k);
    const Real d = l.rlist(509, k), height = l.rlist(506, k);
    const Real y = input::given(height) ? f * kQuarterPi * d * d * (height / Real(last - first + 1))
                                        : f * kQuarterPi * d * d * l.rlist(507, k);
    const Int e = holdup_entry(l, nh, 1684, 1685, l.ilist(494, k));
    if (e == 0) continue;
    const Real mv[3] = {l.rlist(1695, e), l.rlist(1697, e), l.rlist(1699, e)};
    const Real ml[3] = {l.rlist(1696, e), l.rlist(1698, e), l.rlist(1700, e)};
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, nstg); ++j) {
      if (vap.carries(flag[j - 1])) fill(l, vap, j - 1, mv, l.rlist(1701, e), 0.9, y);
      if (liq.carries(flag[j - 1])) fill(l, liq, j - 1, ml, l.rlist(1702, e), 0.1, y);
    }
  }
}

// Step 5: sections of the second kind, their volume from diameter and height, the liquid's share
// from its length.
void packed_sections(const Lists& l, Int nstg, const Int* flag, Phase& vap, Phase& liq) {
  const Int n = l.count(659), nh = l.count(1800);
  if (n == 0 || nh == 0) return;
  for (Int k = 1; k <= n; ++k) {
    const Real h = l.rlist(619, k), d = l.rlist(620, k);
    const Real r = kQuarterPi * d * d * h;
    Real s = l.rlist(623, k);
    if (s >= 0.1524) s = 0.0508;
    const Int e = holdup_entry(l, nh, 1746, 1747, l.ilist(614, k));
    if (e == 0) continue;
    const Int first = l.ilist(615, k), last = l.ilist(616, k);
    const Real mv[3] = {l.rlist(1757, e), l.rlist(1759, e), l.rlist(1761, e)};
    const Real ml[3] = {l.rlist(1758, e), l.rlist(1760, e), l.rlist(1762, e)};
    const Real miss = l.miss;
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, nstg); ++j) {
      if (vap.carries(flag[j - 1])) fill(l, vap, j - 1, mv, miss, 1.0 - s / h, r);
      if (liq.carries(flag[j - 1])) fill(l, liq, j - 1, ml, miss, s / h, r);
    }
  }
}

}  // namespace

void RXSTGC(const Int* /*unused1*/, IVec intv, const Int* /*unused3*/, RVec realv, Int* lkind, Real* lvalue,
            Real* ltime, Int* vkind, Real* vvalue, Real* vtime) {
  Lists l{intv, realv, DMS_RGLOB.r(dmsw::RMISS), DMS_GLOBAL.i(dmsw::IMISS)};
  // Step 1: nothing to do without reaction entries.
  if (l.count(367) == 0) return;
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (nstg <= 0) return;
  Int len = nstg, handle = 0, off = 0;
  DMS_ALLOCI(&len, &handle, &off);
  if (handle == 0) return;
  Int* flag = &plex(off).i;
  stage_flags(l, nstg, flag);
  Phase vap{vkind, vvalue, vtime, kVapour}, liq{lkind, lvalue, ltime, kLiquid};
  const bool vneeds = reference(l, nstg, flag, vap), lneeds = reference(l, nstg, flag, liq);
  if (vneeds || lneeds) {
    tray_sections(l, nstg, flag, vap, liq);
    packed_sections(l, nstg, flag, vap, liq);
  }
  DMS_ATFREE(&handle);
}

}  // namespace kdx
