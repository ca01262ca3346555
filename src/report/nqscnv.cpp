// NQSCNV: the stored NQ point profiles on a mass and a standard-liquid-volume basis for the
// report: liquid and vapour flows in report units and the compositions as mass and volume
// fractions.
//
// In:     the dimensions NK, NS, NP; the stored flows (NS x NP) and mole fractions (NK x NS x NP,
//         by the simulation's component number); the three-phase flag; the column's components.
// Out:    sixteen arrays (out[0..15], the order of the report's work table: mass flows of liquid,
//         first liquid, second liquid, vapour; the same on volume basis; then the fractions in
//         the same order); volume_basis true when every column component has a standard volume.
// Status: none; entries past a point's stage count stay 0.
// Kept:   none.
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "engine/streams/shs.h"
#include "src/records/nq_lists.h"
#include "src/report/nqcurves.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {

void NQSCNV(Int nk, Int ns, Int np, const Real* l1, const Real* l2, const Real* l, const Real* v, const Real* x,
            const Real* y, bool three_phase, Real* const out[16], const Real* x1, const Real* x2, bool& volume_basis,
            Int ncl, const Int* idx, const Int* intv) {
  // Step 1: every property call runs over the simulation's components.
  Int n = DMS_NCOMP.i(dmsw::NCOMP);
  std::vector<Int> all(static_cast<size_t>(std::max<Int>(n, 1)));
  for (Int i = 0; i < n; ++i) all[size_t(i)] = i + 1;
  // Step 2.
  volume_basis = true;
  const Int base = DMS_IPOFF1.i(dmsw::VLSTD);
  for (Int k = 0; k < ncl; ++k)
    if (base == 0 || !dms::given(kdx::plex(base + idx[k]).r)) volume_basis = false;
  // Step 3.
  for (int a = 0; a < 8; ++a)
    for (Int k = 0; k < ns * np; ++k) out[a][k] = 0.0;
  for (int a = 8; a < 16; ++a)
    for (Int k = 0; k < nk * ns * np; ++k) out[a][k] = 0.0;
  if (n > nk) n = nk;  // a composition holds NK components
  // Step 4.
  const Int curves = KDXR_RDNQCR.i(1);
  const Int* stored = KDXR_RDNQCR.i(3) >= 1 ? intv + KDXR_RDNQCR.i(3) - 1 : nullptr;
  const Int* stages = KDXR_RDNQCR.i(22) >= 1 ? intv + KDXR_RDNQCR.i(22) - 1 : nullptr;
  if (!stored || !stages) return;
  Int slot = 0;
  const Int* ids = all.data();
  Word label[4]{};
  for (Int c = 1; c <= curves; ++c) {
    for (Int j = 1; j <= stored[c - 1]; ++j) {
      ++slot;
      if (slot > np) return;
      const Int nst = std::min(stages[slot - 1], ns);
      for (Int s = 1; s <= nst; ++s) {
        const Int f = (slot - 1) * ns + (s - 1);
        const Int z = ((slot - 1) * ns + (s - 1)) * nk;
        auto mass = [&](const Real* comp, Real* to) { SHS_MASFRC(comp + z, ids, &n, to + z); };
        auto vol = [&](const Real* comp, Real* to) { SHS_SLVFRC(comp + z, ids, &n, to + z); };
        if (three_phase) {
          out[1][f] = l1[f] * PPUTL_AVEMW(&n, ids, x1 + z);
          out[2][f] = l2[f] * PPUTL_AVEMW(&n, ids, x2 + z);
          out[0][f] = out[1][f] + out[2][f];
          if (volume_basis) {
            out[5][f] = l1[f] * PPUTL_AVEVL(&n, ids, x1 + z);
            out[6][f] = l2[f] * PPUTL_AVEVL(&n, ids, x2 + z);
            out[4][f] = out[5][f] + out[6][f];
          }
          mass(x, out[8]), mass(x1, out[9]), mass(x2, out[10]), mass(y, out[11]);
          if (volume_basis) vol(x, out[12]), vol(x1, out[13]), vol(x2, out[14]), vol(y, out[15]);
        } else {
          out[0][f] = l[f] * PPUTL_AVEMW(&n, ids, x + z);
          if (volume_basis) out[4][f] = l[f] * PPUTL_AVEVL(&n, ids, x + z);
          mass(x, out[8]), mass(y, out[11]);
          if (volume_basis) vol(x, out[12]), vol(y, out[15]);
        }
        out[3][f] = v[f] * PPUTL_AVEMW(&n, ids, y + z);
        if (volume_basis) out[7][f] = v[f] * PPUTL_AVEVL(&n, ids, y + z);
      }
      // Step 5: the point's flows in report units.
      const Int first = (slot - 1) * ns;
      auto conv = [&](int a, Int code) { ZREP_VCONV1(&code, &nst, out[a] + first, out[a] + first, label); };
      if (three_phase) {
        conv(1, 10), conv(2, 10);
        if (volume_basis) conv(5, 12), conv(6, 12);
      }
      conv(0, 10), conv(3, 10);
      if (volume_basis) conv(4, 12), conv(7, 12);
    }
  }
  (void)intv;
}

}  // namespace kdx
