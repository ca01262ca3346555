// The facts every stage loop of the rate-based column needs before it lays out a position: the
// section data (VTCSLK), whether a phase meets more than one stream there (VTSTFL) and the counts
// of the position's reaction set (VTLOCB).
#include "engine/dms/dms.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"

namespace kdx {

namespace {
Int ci(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).i; }
Real cr(int w, Int s) { return plex(VT_COLSEC.i(w) + s - 1).r; }
}  // namespace

SectionLook VTCSLK(Int n, Int p, Int stage) {
  SectionLook o;
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  o.hetp1 = o.hetp2 = rmiss;
  Int g = 0;
  // Step 1: the hydraulic section.
  if (n >= 1) {
    o.htype = ci(colsec::TYPE, n), o.hnum = ci(colsec::KNUM, n);
    o.hetp1_var = ci(colsec::HETP_VAR, n), o.hetp1 = cr(colsec::HETP, n);
    g = ci(colsec::GROUP, n);
  }
  // Step 2: the rate-based section; its area factor runs linearly from the first stage's value to
  // the last stage's when both are given.
  if (p >= 1) {
    o.rtype = ci(colsec::TYPE, p), o.rnum = ci(colsec::KNUM, p);
    const Real a = cr(colsec::AREAF, p);
    o.areaf = a, o.areaf_var = ci(colsec::AREAF_VAR, p);
    if (ci(colsec::AREAF2_POS, p) != 0) {
      const Int first = ci(colsec::FIRST, p), last = ci(colsec::LAST, p);
      o.frac = last > first ? Real(stage - first) / Real(last - first) : 0.0;
      o.areaf2_var = ci(colsec::AREAF2_VAR, p);
      o.areaf = a + o.frac * (cr(colsec::AREAF2, p) - a);
    }
    o.lhldf = cr(colsec::LHLDF, p), o.lhldf_var = ci(colsec::LHLDF_VAR, p);
    o.vhldf = cr(colsec::VHLDF, p), o.vhldf_var = ci(colsec::VHLDF_VAR, p);
    o.lfc = ci(colsec::LFILM, p), o.vfc = ci(colsec::VFILM, p), o.lpts = ci(colsec::LPTS, p),
    o.vpts = ci(colsec::VPTS, p);
    o.flow = ci(colsec::FLOW, p);
    // A table laid out without the listed-point words lists no points.
    if (VT_COLSEC.i(colsec::LDISC_POS) >= 1) o.ldisc = ci(colsec::LDISC_POS, p), o.vdisc = ci(colsec::VDISC_POS, p);
    o.htfac = cr(colsec::HTFAC, p), o.htfac_var = ci(colsec::HTFAC_VAR, p);
    o.hetp2_var = ci(colsec::HETP_VAR, p), o.hetp2 = cr(colsec::HETP, p);
    o.klfac = cr(colsec::KLFAC, p), o.klfac_var = ci(colsec::KLFAC_VAR, p);
    o.kvfac = cr(colsec::KVFAC, p), o.kvfac_var = ci(colsec::KVFAC_VAR, p);
    g = ci(colsec::GROUP, p);
  }
  // Step 3: the group.
  if (g >= 1) {
    o.gdiam = cr(colsec::GDIAM, g), o.gdiam_var = ci(colsec::GDIAM_VAR, g);
    o.gdesign = ci(colsec::GDESIGN, g), o.gbflood = cr(colsec::GBFLOOD, g), o.gbflood_var = ci(colsec::GBFLOOD_VAR, g);
  }
  return o;
}

void VTSTFL(Int stage, IVec skip, IVec transfer, IVec liqfeed, IVec vapfeed, IVec liqptr, IVec vapptr, bool& liqmix,
            bool& vapmix) {
  liqmix = vapmix = false;
  if ((transfer(stage) & 1) == 0) return;
  bool lf = false, vf = false;
  if ((skip(stage) & 1) == 0)
    for (Int k = 1; k <= liqfeed.size(); ++k) {
      lf = lf || liqfeed(k) == stage;
      vf = vf || (k <= vapfeed.size() && vapfeed(k) == stage);
    }
  liqmix = liqptr(stage) + 1 < liqptr(stage + 1) || lf;
  vapmix = vapptr(stage) + 1 < vapptr(stage + 1) || vf;
}

ReactionLook VTLOCB(Int stage, const Int* iwork) {
  ReactionLook o;
  if (!iwork || KDXR_RDREAC.i(rdreac::STAGE_SET) < 1) return o;
  auto ip = [iwork](Int k) { return iwork[k - 1]; };
  const Int l = ip(KDXR_RDREAC.i(rdreac::STAGE_SET) + stage - 1);
  if (l <= 0) return o;
  o.set = l;
  const Int d = KDXR_RDREAC.i(rdreac::SET_COUNTS) + 7 * (l - 1), e = KDXR_RDREAC.i(rdreac::SET_FIRST) + 7 * (l - 1);
  auto D = [&](int k) { return ip(d + k - 1); };
  o.block = D(1) + D(2), o.kv = D(3), o.kl = D(4) + D(5) + D(6), o.nk = o.kv + o.kl, o.d7 = D(7);
  o.e1 = ip(e), o.e3 = ip(e + 2), o.e7 = ip(e + 6);
  // Type codes 10-19 are vapour-phase entries, 0-9 and 20-39 liquid-phase; others are not counted.
  for (Int k = 0; k < D(1); ++k) {
    const Int t = ip(KDXR_RDREAC.i(rdreac::RX_TYPE) + o.e1 + k - 1);
    if (t >= 10 && t <= 19) ++o.vap;
    else if (t >= 0 && t <= 39) ++o.liq;
  }
  o.neq = o.vap + o.liq;
  o.ptr = ip(KDXR_RDREAC.i(rdreac::IPTR) + l - 1);
  if (o.nk >= 1 && o.ptr >= 1) {
    Int h = o.ptr;
    const Int rec = DMS_LOCATI(&h);
    const Int g = rec + plex(rec + 4).i;
    o.same = plex(g + 2).i == DMS_GLOBAL.i(9) && plex(g + 3).i == DMS_GLOBAL.i(10);
  }
  return o;
}

}  // namespace kdx
