// AGPARM: the tray or packing parameters of one rated section for the efficiency library, from
// the sizing library's section routines.
// In:  section kind (2 packed, 3 or 4 trays) and number, INTV, REALV, the stage's feed flag, NSTG.
// Out: the integer record (20 words): 1 section type (1 packed, 2 trays); 2-4 tray type and passes
//      or packing type, vendor and size code; 5 heat-transfer, 6 interfacial-area, 7 mass-transfer,
//      8 hold-up correlation; 9 the generalized correlation's return code (0 when not asked);
//      11, 12 its characteristic-length code and liquid-velocity option; 17 1 when INTV 1260 and
//      1261 both hold a value; 18 the rate-based option bit; 19 the feed flag; 20 NSTG.
//      The real record (30 words): 1 diameter, 2 cross-section (m2), 4 the generalized
//      correlation's first coefficient, 6-8 the rate-based film words; trays: 3 tray spacing,
//      11 weir height, 12 downcomer clearance, 13 hole diameter, 14 hole area fraction, 15 hole
//      pitch; packing: 21 specific area, 22 void fraction, 24 nominal size, 25 CL, 26 CV; 9 holds
//      2.0 and 10 holds 0. Words no source fills hold the missing markers.
// Status: none. Kept state: none.
#include <cmath>
#include <numbers>

#include "engine/dms/dms.h"
#include "engine/sizing/vt.h"
#include "src/insideout/acidgas.h"
#include "src/records/records.h"

namespace kdx {

void AGPARM(const Int&, const Int& kind, const Int& section, const Int* intv, const Real* realv, Word*, Int* irec,
            Real* rrec, Real*, Real*, const Int& feedflag, const Int& nstg) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rm = DMS_RGLOB.r(dmsw::RMISS);
  // Step 1.
  for (int w = 0; w < 20; ++w) irec[w] = im;
  for (int w = 0; w < 30; ++w) rrec[w] = rm;
  irec[8] = irec[9] = irec[12] = 0;
  rrec[8] = 2.0;
  rrec[9] = 0.0;
  auto value = [&](Int w) { return intv[w - 1] != 0 && intv[w - 1] != im; };
  const bool both = value(1260) && value(1261);
  // Step 2.
  Int ints[3] = {im, im, im}, codes[3] = {im, im, im}, more[1] = {im};
  Real reals[2] = {rm, rm}, second[5] = {rm, rm, rm, rm, rm};
  const bool packed = kind == 2, trays = kind == 3 || kind == 4;
  if (packed) {
    VT_PACKPARM(&kind, &section, intv, realv, ints, codes, reals);
    VT_PACKPAR2(&kind, &section, intv, realv, more, second);
  } else if (trays) {
    const Int tray_kind = 4;
    VT_TRAYPARM(&tray_kind, &section, intv, realv, ints, codes, reals);
    VT_TRAYPAR2(&tray_kind, &section, intv, realv, more, second);
  }
  if ((packed || trays) && (codes[0] == 99 || codes[1] == 99 || more[0] == 99)) {
    Int length = im, velocity = im, rc = 0, ht = more[0];
    Real consts[30];
    const Int number = section;
    if (packed) VT_PACKGC(&number, intv, realv, &codes[0], &ht, &codes[1], &codes[2], &length, consts, &rc);
    else VT_TRAYGC(&number, intv, realv, &codes[0], &ht, &codes[1], &codes[2], &length, &velocity, consts, &rc);
    irec[8] = rc;
    irec[10] = length;
    irec[11] = velocity;
    if (rc == 0) rrec[3] = consts[0];
  }
  // Step 3.
  if (packed || trays) {
    irec[0] = packed ? 1 : 2;
    irec[1] = ints[0], irec[2] = ints[1], irec[3] = packed ? ints[2] : im;
    irec[4] = more[0], irec[5] = codes[1], irec[6] = codes[0], irec[7] = codes[2];
    rrec[0] = reals[0];
    if (reals[0] < rm) rrec[1] = 0.25 * std::numbers::pi * reals[0] * reals[0];
    if (trays) {
      rrec[2] = reals[1];
      for (int k = 0; k < 5; ++k) rrec[10 + k] = second[k];
    } else {
      rrec[20] = second[0], rrec[21] = second[1], rrec[23] = second[2], rrec[24] = second[3], rrec[25] = second[4];
    }
  }
  irec[16] = both ? 1 : 0;
  irec[17] = VT_VTGPAR.i(36) & 1;
  irec[18] = feedflag;
  irec[19] = nstg;
  for (int k = 0; k < 3; ++k) rrec[5 + k] = VT_VTGPAR.r(14 + k);
}

}  // namespace kdx
