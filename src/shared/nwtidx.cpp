// Outlet index of the three-phase and rate-based Newton systems: for one material outlet, its
// stage in the system's numbering, its kind, the stages it ties to and where those stages stand
// in the caller's incidence lists.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/nwtidx.h"
#include "src/records/records.h"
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
}  // namespace

void NWTIDX(Int h, const Int* flag1, const Int* row1, const Int* ent1, const Int* flag2, const Int* row2,
            const Int* ent2, const Int* flag3, const Int* row3, const Int* ent3, const Int* ds, IVec intv,
            Int& stage, Int& kind, Int& pseudo, Int& partner, Int& above, Int& pos1, Int& pos2, Int& pos3,
            Int& source) {
  auto d = [ds](Int w) { return ds[w - 1]; };
  const Int miss = input::imiss();
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), ns5 = TPSR_RD3X1.i(rd3x1::NSTGD), nx = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS),
            ne = ns5 + nx + 1;
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  const bool k2 = code == 2 || code == 5, k3 = code == 3 || code == 6;
  const bool dbot = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  auto map = [&](Int s) { return d(KDXR_WUDL03.i(63) + s - 1); };
  Int i = d(KDXR_RDWORK.i(79) + h - 1), j = d(KDXR_RDWORK.i(80) + h - 1);
  partner = above = pos1 = pos2 = pos3 = 0;
  if (j < 10) {
    pseudo = 0;
    if (i == nstg && k2) i = ne;
    source = i;
    kind = j;
    stage = (j == 1 || i > nstg) ? i : map(i);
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
    stage = map(i);
    t = stage;
  }
  Int o = input::ientry(intv, 1004, h), p = input::ientry(intv, 1008, h), ret = input::ientry(intv, 1009, h);
  if (o == 4 && dbot) p = nx + 1;
  Int a;
  if (t == KDXR_RDR3X6.i(3)) a = KDXR_RDR3X6.i(4);
  else if (t == nstg && k3) a = nstg - 2;
  else a = t - 1;
  auto pa = [&](Int w, Int q) { return intv(KDXR_RDINDX.i(w) + q - 1); };
  auto pumparound = [&](Int q) {
    Int g = pa(36, q);
    partner = g;
    Int s819 = pa(104, q);
    if (s819 != miss) above = s819;
    else above = pa(66, q) == 1 ? std::max<Int>(g - 1, 1) : g;
    source = pa(35, q);
  };
  bool no_search = false;
  // "Below the missing marker" means given: this engine's integer marker is the most negative value.
  if (p > 0 && p != miss && ret == 1) {
    pumparound(p);
    kind = -1;
    no_search = true;
  } else if (p > 0 && p != miss) {
    source = v;
    kind = hk;
    partner = above = ns5 + p;
  } else if (o == 4 && ret == 1) {
    source = above = nstg - 1;
    kind = -1;
    partner = 0;
    no_search = true;
  } else if (o == 4) {
    source = v;
    above = a;
    kind = 0;
    partner = nstg;
  } else if (o == 5 || o == 6) {
    kind = hk;
    if (dbot) {
      pumparound(nx + 1);
    } else {
      source = above = nstg - 1;
      partner = 0;
    }
    no_search = true;
  } else if (t == KDXR_RDR3X6.i(1)) {
    kind = hk;
    above = a;
    source = 1;
    partner = KDXR_RDR3X6.i(2);
  } else if (t == ne) {
    kind = hk;
    pumparound(nx + 1);
  } else if (dbot && t == nstg) {
    kind = hk;
    above = a;
    source = nstg - 1;
    partner = k3 ? nstg - 1 : ne;
  } else {
    kind = hk;
    above = a;
    source = v;
    partner = (k3 && t == nstg - 1) ? ne : t + 1;
  }
  if (no_search) {
    pos1 = pos2 = pos3 = -2;
    return;
  }
  pos1 = position(flag1, row1, ent1, t, partner);
  pos2 = position(flag2, row2, ent2, t, partner);
  pos3 = position(flag3, row3, ent3, t, above);
}

}  // namespace kdx
