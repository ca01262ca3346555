// VTCSST: the column-section table of a rate-based column. Every packed and tray section of the
// input that is rated hydraulically, modelled rate-based, or both becomes one record; sections
// that share stages form one group, which carries one diameter and one flooding basis, since a
// column shell has one diameter where its sections meet.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/store.h"

namespace kdx {

namespace {

// Where one kind of section keeps its input: INTV words holding list positions (0: no such list).
struct KindInput {
  Int type;  // section type of the kind (tray sections may become type 3)
  Int count, id, first, last, diam, sized, hyd, tray, hetp_slot, hetp, height;
  Int nrb, rbid, rbswitch, lfilm, vfilm, lpts, vpts, ldisc, vdisc, design, flow;
  Int bflood, areaf, areaf2, htfac, klfac, kvfac, vhldf, lhldf;
};
constexpr KindInput kPacked{colsec::PACKED, 525, 494, 495, 496, 509, 1484, 516, 0, 1486, 507, 506,
                            1745, 1684, 1685, 1686, 1687, 1705, 1707, 1706, 1708, 1709, 1724,
                            1710, 1694, 1736, 1733, 1734, 1735, 1703, 1704};
constexpr KindInput kTray{colsec::TRAY, 659, 614, 615, 616, 620, 1495, 639, 656, 0, 0, 0,
                          1800, 1746, 1747, 1748, 1749, 1766, 1768, 1767, 1769, 1770, 1777,
                          1771, 1756, 1789, 1786, 1787, 1788, 1764, 1765};

// The table's arrays in the order they lie in the work area.
constexpr int kIntArrays[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 20, 21, 23, 24, 26,
                              27, 29, 36, 38, 39, 40, 41, 31, 32, 34, 33, 44, 45, 47, 48, 50, 51, 52, 53};
constexpr int kRealArrays[] = {16, 18, 19, 30, 22, 25, 28, 35, 37, 42, 43, 46, 49};

Int& ci(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).i; }
Real& cr(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).r; }

struct Ctx {
  IVec hyd, rb, intv, scratch;
  RVec realv;
  Int imiss = 0;
  Real rmiss = 0;
  bool eo = false;
  Int n = 0;       // records written
  Int issued = 0;  // group numbers issued
};

// REALV position of entry k of the list at INTV word w (0 when the list is absent).
Int rpos(const Ctx& c, Int w, Int k) { return w > 0 && c.intv(w) > 0 ? c.intv(w) + k - 1 : 0; }
// Entry k of the integer list at INTV word w; the missing marker when the list is absent.
Int ient(const Ctx& c, Int w, Int k) { return w > 0 && c.intv(w) > 0 ? c.intv(c.intv(w) + k - 1) : c.imiss; }
Int ient_or(const Ctx& c, Int w, Int k, Int dflt) {
  const Int v = ient(c, w, k);
  return dms::is_marker(v, c.imiss) ? dflt : v;
}
Real rval(const Ctx& c, Int pos) { return pos > 0 ? c.realv(pos) : c.rmiss; }

// Step 3: one mixed area holding every array for up to s sections (and as many groups).
void step3_allocate(Int s) {
  const Int ni = std::max<Int>(37 * s, 1), nr = std::max<Int>(13 * s, 1);
  Int len = ni + nr, handle = 0, off = 0;
  DMS_ALLOCM(&len, &handle, &off);
  VT_COLSEC.i(colsec::HANDLE) = handle;
  Int at = off;
  for (int w : kIntArrays) VT_COLSEC.i(w) = at, at += s;
  at = off + ni;
  for (int w : kRealArrays) VT_COLSEC.i(w) = at, at += s;
}

// Step 4a: the last rate-based entry of the kind that names section k (0: none).
Int step4a_entry(const Ctx& c, const KindInput& in, Int k) {
  const Int id = ient(c, in.id, k), nrb = c.intv(in.nrb);
  Int e = 0;
  for (Int j = 1; j <= nrb && dms::not_marker(nrb, c.imiss); ++j)
    if (ient(c, in.rbid, j) == id) e = j;
  return e;
}

// The REALV position of a film's listed points when the entry lists all NP of them, each given,
// rising and inside the film (the input check reports any other list; the film is then divided
// evenly); 0 otherwise.
Int listed_points(const Ctx& c, Int w, Int e, Int np) {
  if (e < 1 || np < 1 || w < 1 || c.intv(w) < 1) return 0;
  const Int n = c.intv(c.intv(w) + 2 * e - 2), pos = c.intv(c.intv(w) + 2 * e - 1);
  if (n != np || pos < 1) return 0;
  Real prev = 0.0;
  for (Int k = 0; k < n; ++k) {
    const Real x = c.realv(pos + k);
    if (!input::given(x) || x - prev < 1e-14 || 1.0 - x < 1e-14) return 0;
    prev = x;
  }
  return pos;
}

// Step 4f: HETP of a packed section; an HETP found is written back into its slot.
Real step4f_hetp(Ctx& c, const KindInput& in, Int k, Int x, Int w, Int& slot) {
  slot = rpos(c, in.hetp_slot, k);
  Real h = c.eo ? rval(c, slot) : c.rmiss;
  if (!input::given(h)) h = rval(c, rpos(c, in.hetp, k));
  if (!input::given(h)) {
    const Real height = rval(c, rpos(c, in.height, k));
    if (input::given(height)) h = height / Real(w - x + 1);
  }
  if (!input::given(h)) {
    slot = 0;
    return c.rmiss;
  }
  if (slot > 0) c.realv(slot) = h;
  return h;
}

// Step 4g: the group of a section over stages x..w, merging every other group it meets.
Int step4g_group(Ctx& c, Int x, Int w, bool hydraulic, bool ratebased) {
  Int g = 0;
  auto meet = [&](Int rec) {
    if (rec < 1) return;
    const Int o = ci(colsec::GROUP, rec);
    if (g == 0) g = o;
    else if (o != g)
      for (Int s = 1; s <= c.n; ++s)
        if (ci(colsec::GROUP, s) == o) ci(colsec::GROUP, s) = g;
  };
  for (Int j = x; j <= w; ++j) {
    if (!hydraulic) meet(c.hyd(j));
    if (!ratebased) meet(c.rb(j));
  }
  return g != 0 ? g : ++c.issued;
}

// A correction factor of the rate-based entry: value (1 when not given) and its REALV position.
void factor(const Ctx& c, Int list, Int e, Int s, int wv, int wp) {
  const Int pos = e >= 1 ? rpos(c, list, e) : 0;
  const Real v = rval(c, pos);
  cr(wv, s) = input::given(v) ? v : 1.0;
  ci(wp, s) = pos;
}

// Steps 4b-4i for section k of one kind.
void step4_section(Ctx& c, const KindInput& in, Int k, bool b36, Int nstg) {
  const Int e = step4a_entry(c, in, k);
  const Int x = ient(c, in.first, k);
  Int w = ient(c, in.last, k);
  if (dms::is_marker(w, c.imiss)) w = x;
  if (b36 && w > nstg - 2) w = nstg - 2;
  // A section without a stage range (or one the reversed bottom leaves empty) claims nothing.
  if (!dms::position_given(x, c.imiss) || w < x) return;
  const Int lfilm = e >= 1 ? ient_or(c, in.lfilm, e, 0) : 0, vfilm = e >= 1 ? ient_or(c, in.vfilm, e, 0) : 0;
  const bool ratebased = VT_VTMODE.i(words::VTCALC) >= 2 && e >= 1 && ient_or(c, in.rbswitch, e, 0) > 0 &&
                         (lfilm != 0 || vfilm != 0);
  const bool hydraulic = ient(c, in.hyd, k) == 1 && VT_VTMODE.i(words::VTHYDR) != 0;
  if (!ratebased && !hydraulic) return;
  const Int mode = ratebased && hydraulic ? colsec::BOTH : hydraulic ? colsec::HYDRAULIC : colsec::RATE_BASED;
  const Int type = in.tray > 0 && ient(c, in.tray, k) == 5 ? colsec::TRAY_KIND5 : in.type;
  Int hslot = 0;
  const Real hetp = in.type == colsec::PACKED ? step4f_hetp(c, in, k, x, w, hslot) : c.rmiss;
  const Int g = step4g_group(c, x, w, hydraulic, ratebased);

  // Step 4h.
  const Int s = ++c.n;
  ci(colsec::GROUP, s) = g;
  ci(colsec::MODE, s) = mode;
  ci(colsec::TYPE, s) = type;
  ci(colsec::KNUM, s) = k;
  ci(colsec::LFILM, s) = lfilm;
  ci(colsec::VFILM, s) = vfilm;
  ci(colsec::LPTS, s) = e >= 1 ? ient_or(c, in.lpts, e, 0) : 0;
  ci(colsec::VPTS, s) = e >= 1 ? ient_or(c, in.vpts, e, 0) : 0;
  ci(colsec::LDISC_POS, s) = listed_points(c, in.ldisc, e, ci(colsec::LPTS, s));
  ci(colsec::VDISC_POS, s) = listed_points(c, in.vdisc, e, ci(colsec::VPTS, s));
  ci(colsec::FLOW, s) = e >= 1 ? ient_or(c, in.flow, e, 1) : 1;
  ci(colsec::DESIGN, s) = e >= 1 ? ient_or(c, in.design, e, 0) : 0;
  ci(colsec::FIRST, s) = x;
  ci(colsec::LAST, s) = w;
  const Int dpos = rpos(c, in.sized, k);
  const Real secdiam = rval(c, rpos(c, in.diam, k)), sized = rval(c, dpos);
  cr(colsec::DIAM, s) = input::given(sized) ? sized : secdiam;
  ci(colsec::DIAM_POS, s) = dpos;
  cr(colsec::SECDIAM, s) = secdiam;
  factor(c, in.areaf, e, s, colsec::AREAF, colsec::AREAF_POS);
  factor(c, in.areaf2, e, s, colsec::AREAF2, colsec::AREAF2_POS);
  // A single-stage section has nothing to interpolate its area factor over.
  if (!input::given(rval(c, ci(colsec::AREAF2_POS, s))) || w <= x) ci(colsec::AREAF2_POS, s) = 0;
  factor(c, in.htfac, e, s, colsec::HTFAC, colsec::HTFAC_POS);
  factor(c, in.klfac, e, s, colsec::KLFAC, colsec::KLFAC_POS);
  factor(c, in.kvfac, e, s, colsec::KVFAC, colsec::KVFAC_POS);
  factor(c, in.lhldf, e, s, colsec::LHLDF, colsec::LHLDF_POS);
  factor(c, in.vhldf, e, s, colsec::VHLDF, colsec::VHLDF_POS);
  const Real bf = e >= 1 ? rval(c, rpos(c, in.bflood, e)) : c.rmiss;
  cr(colsec::BFLOOD, s) = input::given(bf) ? bf : 0.8;
  cr(colsec::HETP, s) = hetp;
  ci(colsec::HETP_POS, s) = hslot;
  for (int v : {colsec::AREAF_VAR, colsec::AREAF2_VAR, colsec::HTFAC_VAR, colsec::KLFAC_VAR, colsec::KVFAC_VAR,
                colsec::LHLDF_VAR, colsec::VHLDF_VAR, colsec::HETP_VAR, colsec::SPARE})
    ci(v, s) = 0;

  // Step 4i: the first section to claim a stage keeps it.
  for (Int j = x; j <= w; ++j) {
    if (hydraulic && c.hyd(j) == 0) c.hyd(j) = s;
    if (ratebased && c.rb(j) == 0) c.rb(j) = s;
  }
}

// Step 5: group numbers in use become 1, 2, ... in the order of their first numbers.
Int step5_compact(Ctx& c) {
  for (Int g = 1; g <= c.issued; ++g) c.scratch(g) = 0;
  for (Int s = 1; s <= c.n; ++s) c.scratch(ci(colsec::GROUP, s)) = 1;
  Int ng = 0;
  for (Int g = 1; g <= c.issued; ++g)
    if (c.scratch(g) != 0) c.scratch(g) = ++ng;
  for (Int s = 1; s <= c.n; ++s) ci(colsec::GROUP, s) = c.scratch(ci(colsec::GROUP, s));
  return ng;
}

// Step 6: the group's diameter, design choice, flooding basis and stage range; the diameter goes
// back into every member's sized-diameter slot.
void step6_group(Ctx& c, Int g) {
  Real dmax = c.rmiss, dsec = c.rmiss, ddes = c.rmiss, bflood = 0.8;
  Int design = 0, first = 0, last = 0;
  bool has_design = false;
  auto larger = [&](Real a, Real b) { return !input::given(a) ? b : !input::given(b) ? a : std::max(a, b); };
  for (Int s = 1; s <= c.n; ++s) {
    if (ci(colsec::GROUP, s) != g) continue;
    dmax = larger(dmax, cr(colsec::DIAM, s));
    dsec = larger(dsec, cr(colsec::SECDIAM, s));
    if (ci(colsec::MODE, s) >= colsec::RATE_BASED && ci(colsec::DESIGN, s) != 0) {
      has_design = true;
      design = ci(colsec::DESIGN, s);
      ddes = cr(colsec::DIAM, s);
      bflood = cr(colsec::BFLOOD, s);
    }
    first = first == 0 ? ci(colsec::FIRST, s) : std::min(first, ci(colsec::FIRST, s));
    last = std::max(last, ci(colsec::LAST, s));
  }
  Real d = dmax;
  if (!c.eo) {
    if (!has_design) d = dsec;
    else if (input::given(ddes) && ddes > 0.0) d = ddes;
  }
  cr(colsec::GDIAM, g) = d;
  ci(colsec::GDIAM_VAR, g) = 0;
  cr(colsec::GBFLOOD, g) = bflood;
  ci(colsec::GBFLOOD_VAR, g) = 0;
  ci(colsec::GDESIGN, g) = design;
  ci(colsec::GFIRST, g) = first;
  ci(colsec::GLAST, g) = last;
  for (Int s = 1; s <= c.n; ++s)
    if (ci(colsec::GROUP, s) == g && ci(colsec::DIAM_POS, s) > 0) c.realv(ci(colsec::DIAM_POS, s)) = d;
}

}  // namespace

void VTCSDB(IVec intv, RVec realv) {
  Ctx c{IVec(), IVec(), intv, IVec(), realv};
  c.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  c.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  if ((UU_STEXTR.i(stextr::EO) & 1) != 0 || VT_COLSEC.i(colsec::HANDLE) == 0) return;
  for (Int s = 1; s <= VT_COLSEC.i(colsec::NSEC); ++s) {
    const Int g = ci(colsec::GROUP, s);
    if (g < 1 || ci(colsec::GDESIGN, g) <= 0) continue;
    const KindInput& in = ci(colsec::TYPE, s) == colsec::PACKED ? kPacked : kTray;
    const Real d = cr(colsec::GDIAM, g);
    const Int k = ci(colsec::KNUM, s);
    for (Int pos : {rpos(c, in.diam, k), ci(colsec::DIAM_POS, s)})
      if (pos > 0 && pos <= realv.size()) realv(pos) = d;
  }
}

void VTCSST(Int& m, IVec hyd, IVec rb, IVec intv, RVec realv, IVec scratch) {
  Ctx c{hyd, rb, intv, scratch, realv};
  c.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  c.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  c.eo = (UU_STEXTR.i(stextr::EO) & 1) != 0;
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  // Step 1: a reversed bottom keeps its last two positions out of every section.
  const Int bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  const bool b36 = bottom == 3 || bottom == 6;
  // Step 2.
  for (Int q = 1; q <= m; ++q) hyd(q) = 0, rb(q) = 0;
  // Step 3.
  auto count = [&](Int w) { const Int v = intv(w); return dms::count_given(v, c.imiss) ? v : Int(0); };
  const Int n1 = count(kPacked.count), n2 = count(kTray.count);
  step3_allocate(n1 + n2);
  // Step 4: packed sections, then tray sections, each in input order.
  for (Int k = 1; k <= n1; ++k) step4_section(c, kPacked, k, b36, nstg);
  for (Int k = 1; k <= n2; ++k) step4_section(c, kTray, k, b36, nstg);
  // Steps 5-7.
  const Int ng = step5_compact(c);
  for (Int g = 1; g <= ng; ++g) step6_group(c, g);
  VT_COLSEC.i(colsec::NSEC) = c.n;
  VT_COLSEC.i(colsec::NGRP) = ng;
}

}  // namespace kdx
