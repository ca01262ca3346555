// SPECQ: the specification-related variables of the SUM-RATES inside-loop vector. Packing lays
// out X (ln of the stage variables, ln of the side-draw ratios that exist, the varied feed flows
// scaled by the feed total) with a position code per entry; unpacking walks the same positions
// back into the column and applies each varied feed flow through SPCUPD.
//
// In:  NSTG, the direction (set: pack), the draw flags, the manipulated-variable list (types,
//      indices, active flags), the feed tables SPCUPD needs; KDXR_KDXRC4 word 1 (RDV),
//      KDXR_KDXRC5 word 4 (feed total), UU_KDXRC1 word 15 (NSTG - 1), KDXR_RDIBAS word 12.
// Out: packing: X, the position codes, the count of ratio positions, FREF; unpacking: SRSTG,
//      RL, RV (1 where no position), the varied feeds and everything built from them.
// Status: none. Kept state: none: unpacking must see the flags, RDV and list of the packing.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/designspec/sumrates.h"
#include "src/records/records.h"

namespace kdx {

namespace {

constexpr Int kFeedFlow = 17;

bool top_ratio() { return std::abs(1.0 - KDXR_KDXRC4.r(kdxrc4::RDV)) > DMS_RGLOB.r(dmsw::FLOOR); }

}  // namespace

void SPECQ(const Int& nstg, const Int&, const Int& pack, Real* x, Real* srstg, Real* rl, Real* rv, const Int* ldraw,
           const Int* vdraw, Int* xpcode, Int& nratio, const Int& nvary, const Int* vrtype, const Int* vrindx,
           const Int& ncomp, const Word* nofeed, Real* fstg, Real* hfstg, Real* fctot, Real* fcstg, const Int* lstage,
           const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv, const Real* xf,
           const Real* yf, Real* feedf, const Real& dfr, const Real& bfr, Real& s, Real& fref, Real* feedg,
           const Int* vractv) {
  const Int n = nstg, last_liquid = UU_KDXRC1.i(uurc1::NSTGM1);
  const bool packing = on(pack);
  Int k = 0;
  // A ratio position: ln R packed, exp unpacked.
  auto ratio = [&](Real& r, Int code) {
    ++k;
    if (packing) {
      x[k - 1] = std::log(r);
      xpcode[k - 1] = code;
      ++nratio;
    } else {
      r = std::exp(x[k - 1]);
    }
  };
  if (packing) {
    nratio = 0;
    fref = KDXR_KDXRC5.r(kdxrc5::FTOT);
  }
  for (Int j = 1; j <= n; ++j) {
    ++k;
    if (packing) {
      x[j - 1] = std::log(srstg[j - 1]);
      xpcode[j - 1] = 0;
    } else {
      srstg[j - 1] = std::exp(x[j - 1]);
    }
  }
  if (!packing)
    for (Int j = 1; j <= n; ++j) rl[j - 1] = rv[j - 1] = 1.0;
  if (top_ratio()) ratio(rl[0], 1);
  for (Int j = 2; j <= last_liquid; ++j)
    if (on(ldraw[j - 1])) ratio(rl[j - 1], j);
  for (Int j = 2; j <= n; ++j)
    if (on(vdraw[j - 1])) ratio(rv[j - 1], n + j);
  for (Int i = 1; i <= nvary; ++i) {
    if (vractv[i - 1] != 1 || vrtype[i - 1] != kFeedFlow) continue;
    const Int f = vrindx[i - 1];
    ++k;
    if (packing) {
      x[k - 1] = feedf[f - 1] / fref;
      xpcode[k - 1] = 2 * n + f;
      continue;
    }
    auto& c4 = KDXR_KDXRC4;
    auto& rb = KDXR_RDRBAS;
    const Real fnew = x[k - 1] * fref;
    const Int mode = 1;
    Word ratios_on{};
    ratios_on.i = 0;
    SPCUPD(ncomp, n, nofeed, f, fnew, KDXR_KDXRC5.r(kdxrc5::FTOT), fstg, hfstg, fctot, fcstg, lstage, vstage, vfrac,
           fweight, hl, hv, xf, yf, feedf, dfr, bfr, KDXR_RDIBAS.i(12), s, ratios_on, c4.r(kdxrc4::D), rb.r(1), rb.r(2),
           c4.r(kdxrc4::B), rb.r(3), rb.r(4), mode, feedg);
  }
}

}  // namespace kdx
