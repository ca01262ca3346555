// Outlet index of the three-phase and rate-based Newton systems: for one material outlet, its
// stage in the system's numbering, its kind, the stages it ties to and where those stages stand
// in the caller's incidence lists.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/nwtidx.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "engine/uu/words.h"

namespace kdx {

namespace {
// Offset (0-based) of value in the row of stage t, the last occurrence; -1 when absent.
Int position(const Int* flag, const Int* row, const Int* ent, Int t, Int value) {
  if (t < 1 || !on(flag[t - 1])) return -1;
  Int pos = -1;
  for (Int e = row[t - 1]; e < row[t]; ++e)
    if (ent[e - 1] == value) pos = e - row[t - 1];
  return pos;
}
// The column's shape the index reads, and the caller's data-store view.
struct NwtidxShape {
  const Int* ds;
  IVec intv;
  Int miss, nstg, ns5, nx, ne;
  bool k2, k3, dbot;
  Int d(Int w) const { return ds[w - 1]; }
  // The system's stage of column stage s.
  Int map(Int s) const { return d(KDXR_WUDL03.i(63) + s - 1); }
  // Word w of pumparound q's input.
  Int pa(Int w, Int q) const { return intv(KDXR_RDINDX.i(w) + q - 1); }
};

// What a pseudo stream ties to: its kind, the stage it returns to (partner), the stage above it
// and the stage it is drawn from.
struct NwtidxTies {
  Int &kind, &partner, &above, &source;
};

// Pumparound q's return stage, the stage above it and its draw stage.
void pumparound_ties(const NwtidxShape& c, Int q, NwtidxTies& o) {
  const Int g = c.pa(36, q);
  o.partner = g;
  const Int s819 = c.pa(104, q);
  if (dms::not_marker(s819, c.miss))
    o.above = s819;
  else
    o.above = c.pa(66, q) == 1 ? std::max<Int>(g - 1, 1) : g;
  o.source = c.pa(35, q);
}

// The ties of pseudo stream h of kind hk from stage t (column stage v; a the stage above t). True:
// its stages need no search in the incidence lists.
bool pseudo_ties(const NwtidxShape& c, Int h, Int hk, Int v, Int t, Int a, NwtidxTies& o) {
  const Int nstg = c.nstg, ns5 = c.ns5, nx = c.nx, ne = c.ne, miss = c.miss;
  Int kind_in = input::ientry(c.intv, 1004, h), p = input::ientry(c.intv, 1008, h),
      ret = input::ientry(c.intv, 1009, h);
  if (kind_in == 4 && c.dbot) p = nx + 1;
  // "Below the missing marker" means given: this engine's integer marker is the most negative value.
  if (p > 0 && dms::not_marker(p, miss) && ret == 1) {
    pumparound_ties(c, p, o);
    o.kind = -1;
    return true;
  }
  if (p > 0 && dms::not_marker(p, miss)) {
    o.source = v;
    o.kind = hk;
    o.partner = o.above = ns5 + p;
  } else if (kind_in == 4 && ret == 1) {
    o.source = o.above = nstg - 1;
    o.kind = -1;
    o.partner = 0;
    return true;
  } else if (kind_in == 4) {
    o.source = v;
    o.above = a;
    o.kind = 0;
    o.partner = nstg;
  } else if (kind_in == 5 || kind_in == 6) {
    o.kind = hk;
    if (c.dbot) {
      pumparound_ties(c, nx + 1, o);
    } else {
      o.source = o.above = nstg - 1;
      o.partner = 0;
    }
    return true;
  } else if (t == KDXR_RDR3X6.i(1)) {
    o.kind = hk;
    o.above = a;
    o.source = 1;
    o.partner = KDXR_RDR3X6.i(2);
  } else if (t == ne) {
    o.kind = hk;
    pumparound_ties(c, nx + 1, o);
  } else if (c.dbot && t == nstg) {
    o.kind = hk;
    o.above = a;
    o.source = nstg - 1;
    o.partner = c.k3 ? nstg - 1 : ne;
  } else {
    o.kind = hk;
    o.above = a;
    o.source = v;
    o.partner = (c.k3 && t == nstg - 1) ? ne : t + 1;
  }
  return false;
}

}  // namespace

void NWTIDX(Int h, const Int* flag1, const Int* row1, const Int* ent1, const Int* flag2, const Int* row2,
            const Int* ent2, const Int* flag3, const Int* row3, const Int* ent3, const Int* ds, IVec intv,
            Int& stage, Int& kind, Int& pseudo, Int& partner, Int& above, Int& pos1, Int& pos2, Int& pos3,
            Int& source) {
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), ns5 = TPSR_RD3X1.i(rd3x1::NSTGD), nx = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  const NwtidxShape c{.ds = ds,
                      .intv = intv,
                      .miss = input::imiss(),
                      .nstg = nstg,
                      .ns5 = ns5,
                      .nx = nx,
                      .ne = ns5 + nx + 1,
                      .k2 = code == 2 || code == 5,
                      .k3 = code == 3 || code == 6,
                      .dbot = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)};
  Int i = c.d(KDXR_RDWORK.i(rdwork::PROD_STAGE) + h - 1), j = c.d(KDXR_RDWORK.i(rdwork::PROD_KIND) + h - 1);
  partner = above = pos1 = pos2 = pos3 = 0;
  // A product: its own stage (the reboiler's for the bottom stage's at a reboiler's outlet).
  if (j < 10) {
    pseudo = 0;
    if (i == nstg && c.k2) i = c.ne;
    source = i;
    kind = j;
    stage = (j == 1 || i > nstg) ? i : c.map(i);
    if (j == 1) kind = 1;
    return;
  }
  pseudo = 1;
  const Int hk = j - 10, v = i;
  Int t;
  if (j == 11 || i > nstg) {
    stage = i;
    t = i;
  } else {
    stage = c.map(i);
    t = stage;
  }
  Int a;
  if (t == KDXR_RDR3X6.i(3))
    a = KDXR_RDR3X6.i(4);
  else if (t == nstg && c.k3)
    a = nstg - 2;
  else
    a = t - 1;
  NwtidxTies o{kind, partner, above, source};
  if (pseudo_ties(c, h, hk, v, t, a, o)) {
    pos1 = pos2 = pos3 = -2;
    return;
  }
  pos1 = position(flag1, row1, ent1, t, partner);
  pos2 = position(flag2, row2, ent2, t, partner);
  pos3 = position(flag3, row3, ent3, t, above);
}

}  // namespace kdx
