// VTRFDFLS: how every feed of a rate-based column enters its stage: split into a liquid and a
// vapour part by a flash at its stage's pressure with its own enthalpy (or whole in its given
// phase), and, on request, the derivatives of each part's component and enthalpy flows with
// respect to the feed's component flows, its molar enthalpy and its stage's pressure, by forward
// differences around the flash. The flashes are the Newton systems' feed split; this routine lays
// its derivatives out as one block per feed and phase.
//
// In:     stage records, component positions, stage pressures, the feeds (flows, compositions,
//         stages, enthalpies, switches, temperatures, identifiers), the flash stream's layout;
//         TPSR_RDR3X1 word 1, KDXR_RDNSLD word 1, TPSR_RD3X1 word 6, UU_STEXTR word 2,
//         KDXR_RDPVAR word 6, UU_KDXRC2 word 40.
// Out:    the split (request other than 1) or the two derivative blocks (request 1).
// Status: a failed flash's status in word 7 of UU_KDXRC1 (a later flash does not clear it);
//         feeds with a negative flow or fraction are reported (message 1, level 3) and flashed
//         as magnitudes.
// Kept:   nothing of its own.
#include <algorithm>
#include <vector>

#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void VTRFDFLS(Int* opt, Int* ids, Real* p, Real* f, Real* z, Int* stage, Int* /*unused7*/, Real* vf, Real* xf, Real* yf,
              Real* hl, Real* hv, Real* h, Int* active, Real* dl, Real* dv, Int* nxsub, Int* tysub, Real* locsub,
              Real* work, Word* wk21, Word* wk22, Real& epsmin, Int& mode, Real* ftotal, Real* t, Int* sid) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nct = KDXR_RDNSLD.i(words::NCTOT), nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int nseg = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 1), nsub = std::max<Int>(KDXR_RDCALS.i(2), 1);
  const Int n = std::max<Int>(nf, 1), m = std::max<Int>(nct * nf, 1);
  const IVec vopt(opt, 6 * nseg), vids(ids, std::max<Int>(nc, 1)), vstage(stage, n), vact(active, n), vsid(sid, 2 * n);
  const RVec vp(p, nseg), vf_(f, n), vz(z, m), vvf(vf, n), vxf(xf, m), vyf(yf, m), vhl(hl, n), vhv(hv, n), vh(h, n);
  const RVec vtot(ftotal, n), vt(t, n), vwork(work, std::max<Int>(nct, 1)), vloc(locsub, nsub);
  const IVec vnx(nxsub, nsub), vty(tysub, nsub);
  if (mode != 1) {
    Real dummy = 0.0;
    feed_split("VTRFDFLS", vopt, vids, vp, vf_, vz, vstage, vstage, vvf, vxf, vyf, vhl, vhv, vh, vact, &dummy, &dummy,
               &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy, vnx, vty, vloc, vwork,
               wk21, wk22, epsmin, 0, vtot, vt, vsid);
    return;
  }
  // The temperature route of the feed flash is the equation-oriented one: without the stream
  // unknowns every feed is differentiated along its enthalpy.
  const Int option = UU_KDXRC2.i(40);
  const bool streams = on(UU_STEXTR.i(stextr::EO));
  if (!streams && option % 10 == 1) UU_KDXRC2.i(40) = option - 1;
  const size_t a = size_t(nct * nct * n), b = size_t(nct * n), c = size_t(n);
  std::vector<Real> lcdf(a, 0.0), vcdf(a, 0.0), lcdh(b, 0.0), lcdp(b, 0.0), vcdh(b, 0.0), vcdp(b, 0.0), lqdf(b, 0.0),
      vqdf(b, 0.0), lqdh(c, 0.0), lqdp(c, 0.0), vqdh(c, 0.0), vqdp(c, 0.0);
  feed_split("VTRFDFLS", vopt, vids, vp, vf_, vz, vstage, vstage, vvf, vxf, vyf, vhl, vhv, vh, vact, lcdf.data(),
             lcdh.data(), lcdp.data(), vcdf.data(), vcdh.data(), vcdp.data(), lqdf.data(), lqdh.data(), lqdp.data(),
             vqdf.data(), vqdh.data(), vqdp.data(), vnx, vty, vloc, vwork, wk21, wk22, epsmin, 1, vtot, vt, vsid);
  UU_KDXRC2.i(40) = option;
  // One block per feed: rows the component flows then the enthalpy flow, columns the component
  // flows, the molar enthalpy, the pressure. Without the stream unknowns only the last column the
  // system uses is asked for; a feed that is not flashed has no derivatives here.
  const Int rows = nct + 1, cols = nct + 2, last = on(KDXR_RDPVAR.i(rdpvar::PDERIV)) ? nct + 2 : nct + 1;
  for (Int i = 1; i <= nf; ++i) {
    Real* L = dl + (i - 1) * rows * cols;
    Real* V = dv + (i - 1) * rows * cols;
    std::fill(L, L + rows * cols, 0.0), std::fill(V, V + rows * cols, 0.0);
    if (!on(active[i - 1]) || f[i - 1] == 0.0) continue;
    for (Int col = streams ? 1 : last; col <= last; ++col)
      for (Int r = 1; r <= rows; ++r) {
        Real lv = 0.0, vv = 0.0;
        const size_t k = size_t(r - 1), fi = size_t(i - 1);
        if (col <= nct) {
          const size_t j = size_t(col - 1);
          lv = r <= nct ? lcdf[k + size_t(nct) * j + size_t(nct * nct) * fi] : lqdf[fi + size_t(n) * j];
          vv = r <= nct ? vcdf[k + size_t(nct) * j + size_t(nct * nct) * fi] : vqdf[fi + size_t(n) * j];
        } else if (col == nct + 1) {
          lv = r <= nct ? lcdh[k + size_t(nct) * fi] : lqdh[fi];
          vv = r <= nct ? vcdh[k + size_t(nct) * fi] : vqdh[fi];
        } else {
          lv = r <= nct ? lcdp[k + size_t(nct) * fi] : lqdp[fi];
          vv = r <= nct ? vcdp[k + size_t(nct) * fi] : vqdp[fi];
        }
        L[(col - 1) * rows + r - 1] = lv, V[(col - 1) * rows + r - 1] = vv;
      }
  }
}

}  // namespace kdx
