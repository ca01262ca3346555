// varyts_setup: the set-up call of the SUM-RATES path's manipulated variables (VARYTS, mode 1),
// with the column arrays the work records locate. This engine keeps no previous solution (no
// previous list is handed over); heat losses read as zero; the side-draw ratios and the flows
// they are ratios to are the driver's arrays (KDXR_RDWRK2 words 49 to 52).
// In:  the set-up's arguments (counts, input vectors, work areas, the VARY lists).
// Out: the VARY values (the column's own where none is applied), the applied column quantities.
// Status: the not-built status when an array the call needs is not laid out. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/designspec/sumrates.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/vary_services.h"
#include "src/shared/not_built.h"

namespace kdx {

void varyts_setup(const Udl03dArgs& a) {
  if (a.nvary == 0) return;
  const Int nv = a.nvary, n = a.nstg, nc = a.ncc, nf = a.nfeed;
  auto isec = [&](Int w) -> Int* {
    const Int at = a.intv(w);
    return at >= 1 && at + std::max<Int>(nv, 1) - 1 <= a.intv.size() ? &a.intv(at) : nullptr;
  };
  auto rsec = [&](Int w) -> Real* {
    const Int at = a.intv(w);
    return at >= 1 && at + std::max<Int>(nv, 1) - 1 <= a.realv.size() ? &a.realv(at) : nullptr;
  };
  auto rpos = [&](Int at) -> Real* { return at >= 1 && at <= a.realv.size() ? &a.realv(at) : nullptr; };
  auto rw = [&](Int off) { return reinterpret_cast<Real*>(a.area2 + off - 1); };
  const auto& rw1 = KDXR_RDWORK;
  const auto& rw2 = KDXR_RDWRK2;
  const auto& ix = KDXR_RDINDX;
  const Int* type = isec(2207);
  const Int* hpos = isec(2212);
  const Int* phas = isec(2213);
  const Int* active = isec(2217);
  const Real* lo = rsec(2208);
  const Real* up = rsec(2209);
  Real *l = rpos(ix.i(rdindx::L)), *v = rpos(ix.i(rdindx::V)), *q = rpos(ix.i(rdindx::Q)), *t = rpos(ix.i(rdindx::T)),
       *p = rpos(ix.i(rdindx::P)), *x = rpos(ix.i(rdindx::X)), *y = rpos(ix.i(rdindx::Y));
  Int* opt =
      ix.i(rdindx::PROPREC) >= 1 && ix.i(rdindx::PROPREC) <= a.intv.size() ? &a.intv(ix.i(rdindx::PROPREC)) : nullptr;
  bool ok = a.area1 && a.area2 && type && hpos && phas && active && a.varyvalue && lo && up && a.location && l &&
            v && q && t && p && x && y && opt;
  for (Int off : {rw2.i(rdwrk2::U), rw2.i(rdwrk2::W), rw2.i(rdwrk2::LFRAC), rw2.i(rdwrk2::LFRAC_BASIS),
                  rw2.i(rdwrk2::VFRAC), rw2.i(rdwrk2::VFRAC_BASIS), rw1.i(4), rw1.i(73)})
    ok = ok && off >= 1;
  if (!ok) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "MANIPULATED-VARIABLE ARRAYS OF THIS COLUMN");
    return;
  }
  insideout::Scratch sc(DMS_PLEX);
  const Int nvs = std::max<Int>(nv, 1);
  if (!sc.fits(3 * n + 2 * nc + 2 * nvs + 64)) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "SCRATCH FOR THE MANIPULATED VARIABLES OF THIS COLUMN");
    return;
  }
  RVec qloss = sc.take(n), ubas = sc.take(n), wbas = sc.take(n), xreb = sc.take(nc), yreb = sc.take(nc);
  RVec prev = sc.take(nvs);
  IVec pv = ivec(sc.take_words(nvs), nvs);
  for (Int i = 1; i <= nvs; ++i) prev(i) = DMS_RGLOB.r(dmsw::RMISS);
  if (KDXR_RDIBAS.i(7) >= 1) ubas = rvec(a.area2 + KDXR_RDIBAS.i(7) - 1, n);
  if (KDXR_RDIBAS.i(8) >= 1) wbas = rvec(a.area2 + KDXR_RDIBAS.i(8) - 1, n);
  const Int mode = 1, zero = 0, npv = 0;
  Int blkctl[30] = {};
  VARYTS(mode, nv, n, nc, nf, zero, a.comps, rw(rw2.i(rdwrk2::U)), rw(rw2.i(rdwrk2::W)), l, v, nullptr, nullptr, q, x,
         y, nullptr, rw(rw1.i(73)), a.varyvalue, type, a.location, hpos, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, rw(rw1.i(4)), &ubas(1), &wbas(1), opt, &a.realv(1), nullptr, t, p,
         &xreb(1), &yreb(1), blkctl, nullptr, &pv(1), &pv(1), npv, zero, &prev(1), up, lo, &qloss(1),
         rw(rw2.i(rdwrk2::LFRAC)), rw(rw2.i(rdwrk2::LFRAC_BASIS)), rw(rw2.i(rdwrk2::VFRAC)),
         rw(rw2.i(rdwrk2::VFRAC_BASIS)), phas, active);
}

}  // namespace kdx
