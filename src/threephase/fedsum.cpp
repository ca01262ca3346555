// FEDSUM: the stage feed totals from the column's feeds: feed flow FT and enthalpy flow HT per
// stage entry, and the component feed rows CF of the entries that take feed terms.
//
// Inputs: the split of every feed (RFDFLS: vapour fraction, flow, part compositions and molar
// enthalpies), the liquid and vapour receiving stages, the feed-exclusion flag of every entry.
// Outputs: FT, HT (M entries, M = word 6 of TPSR_RD3X1) and CF (word 4 of KDXR_KDXC32 rows of NC);
// with word 9 of KDXR_KDXRC8 the part enthalpies are left reduced by their ideal-gas enthalpies.
// A feed whose vapour stage is 0 brings no vapour anywhere. With word 13 of KDXR_RDREA8 clear
// nothing is done. Status: none. Kept state: none.
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/simple_flash.h"
#include "src/threephase/feed_totals.h"
#include "engine/dms/words.h"

namespace kdx {

namespace {

// Adds amount times the part composition to the CF row of stage entry s (entries with the
// exclusion flag have no row).
void add_row(Int s, Int m, Int nc, IVec excl, RVec cf, Real amount, const Real* comp) {
  Int row = 0;
  for (Int k = 1; k <= m; ++k) {
    if (on(excl(k))) continue;
    ++row;
    if (k != s) continue;
    for (Int i = 1; i <= nc; ++i) cf((row - 1) * nc + i) += amount * comp[i - 1];
    return;
  }
}

}  // namespace

void FEDSUM(IVec opt, IVec ids, IVec s3, IVec s4, IVec excl, RVec p, RVec f, RVec z, IVec sl, IVec sv, RVec vf,
            RVec xf, RVec yf, RVec hl, RVec hv, RVec h, IVec flash, RVec ft, RVec cf, RVec ht, Word* ibase,
            const Int& nc, RVec fb, RVec v24, IVec sid) {
  if (!KDXR_RDREA8.on(rdrea8::FEED_TOTALS)) return;
  // Step 1: clear the totals.
  const Int m = TPSR_RD3X1.i(rd3x1::NENTRY), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), rows = KDXR_KDXC32.i(4);
  for (Int k = 1; k <= m; ++k) ft(k) = ht(k) = 0.0;
  for (Int k = 1; k <= rows * nc; ++k) cf(k) = 0.0;
  // Step 2: the split of every feed; no derivatives are wanted.
  Real d = 0.0;
  const Real zero = 0.0;
  const Int values = 0;
  auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  RFDFLS(opt, ids, p, f, z, sl, sv, vf, xf, yf, hl, hv, h, flash, &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, s3,
         s4, RVec(&d, 1), RVec(&d, 1), area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)), zero, values,
         fb, v24, sid);
  (void)ibase;
  // Step 3: the parts of every feed onto their stages.
  const bool ideal_gas_basis = KDXR_KDXRC8.on(kdxrc8::IGBASE);
  for (Int j = 1; j <= nf; ++j) {
    const Real lpart = (1.0 - vf(j)) * fb(j), vpart = vf(j) * fb(j);
    const Int s = sl(j), sv2 = sv(j);
    if (ideal_gas_basis) {
      d = 0.0;
      if (vf(j) > 0) HIDLG(1, nc, ids.data(), UU_KDXRC1.i(uurc1::PLEVEL), &yf((j - 1) * nc + 1), hv(j), &d, &d);
      if (vf(j) < 1) HIDLG(1, nc, ids.data(), UU_KDXRC1.i(uurc1::PLEVEL), &xf((j - 1) * nc + 1), hl(j), &d, &d);
    }
    if (s >= 1 && s <= m) {
      ft(s) += lpart;
      ht(s) += hl(j) * lpart;
      add_row(s, m, nc, excl, cf, lpart, &xf((j - 1) * nc + 1));
    }
    if (sv2 >= 1 && sv2 <= m) {
      ft(sv2) += vpart;
      ht(sv2) += hv(j) * vpart;
      add_row(sv2, m, nc, excl, cf, vpart, &yf((j - 1) * nc + 1));
    }
  }
}

}  // namespace kdx
