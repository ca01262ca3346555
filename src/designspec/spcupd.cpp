// SPCUPD: a feed's flow changes; everything that was built from it follows. The feed's share of
// the stage feed totals and enthalpy flows, the column's component feeds (total and per feed
// stage), the column's feed total and, unless switched off, the feed total in the basis of the
// D:F and B:F ratios with the distillate and bottoms rates those ratios fix.
// In:  the 32 contract arguments (feed k, its new flow, stage lists, vapour fractions, weights,
//      molar enthalpies and phase compositions of every feed).
// Out: FEEDF(k), FEEDG(k), FSTG, HFSTG, FCTOT (unless mode 3), FCSTG, the column's feed total,
//      the ratio-basis total and the D or B words.
// Status: none. A feed whose old flow is zero enters the stage totals at its own flow (ratio 1).
// Kept state: none.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/designspec/designspec.h"

namespace kdx {

void SPCUPD(const Int& ncomp, const Int& nstg, const Word* nofeed, const Int& k, const Real& fnew, Real& ftot,
            Real* fstg, Real* hfstg, Real* fctot, Real* fcstg, const Int* lstage, const Int* vstage,
            const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv, const Real* xf, const Real* yf,
            Real* feedf, const Real& dfr, const Real& bfr, const Int& basis, Real& fbasis, const Word& noratio,
            Real& dmole, Real& dmass, Real& dvol, Real& bmole, Real& bmass, Real& bvol, const Int& mode,
            Real* feedg) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // Step 1.
  const Real fold = feedf[k - 1];
  const Real r = fold != 0.0 ? feedg[k - 1] / fold : 1.0;
  feedg[k - 1] = fnew * r;
  feedf[k - 1] = fnew;
  const Real df = fnew - fold;
  ftot += df;
  // Step 2.
  if (!on(noratio)) {
    fbasis += fweight[k - 1] * df;
    Real& d = basis == 0 ? dmole : basis == 1 ? dmass : dvol;
    Real& b = basis == 0 ? bmole : basis == 1 ? bmass : bvol;
    if (dms::below_marker(dfr, miss)) d = dfr * fbasis;
    if (dms::below_marker(bfr, miss)) b = bfr * fbasis;
  }
  // Step 3.
  const Real dg = r * df, vf = vfrac[k - 1];
  const Int sl = lstage[k - 1];
  const Int sv = vstage[k - 1] != 0 ? vstage[k - 1] : sl;
  const bool vapour = vf != 0.0 && sv != 0;
  if (sl >= 1 && sl <= nstg) {
    fstg[sl - 1] += (1.0 - vf) * dg;
    hfstg[sl - 1] += (1.0 - vf) * dg * hl[k - 1];
  }
  if (vapour && sv >= 1 && sv <= nstg) {
    fstg[sv - 1] += vf * dg;
    hfstg[sv - 1] += vf * dg * hv[k - 1];
  }
  const Real* x = xf + (k - 1) * ncomp;
  const Real* y = yf + (k - 1) * ncomp;
  // Step 4.
  if (mode != 3)
    for (Int c = 0; c < ncomp; ++c) fctot[c] += dg * (vf * y[c] + (1.0 - vf) * x[c]);
  // Step 5.
  Int col = 0;
  for (Int s = 1; s <= nstg; ++s) {
    if (on(nofeed[s - 1])) continue;
    ++col;
    Real* fc = fcstg + (col - 1) * ncomp;
    if (s == sl)
      for (Int c = 0; c < ncomp; ++c) fc[c] += (1.0 - vf) * dg * x[c];
    if (vapour && s == sv)
      for (Int c = 0; c < ncomp; ++c) fc[c] += vf * dg * y[c];
  }
}

}  // namespace kdx
