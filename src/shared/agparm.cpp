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
//      pitch; packing: 21 specific area, 22 void fraction, 23 packed height of a stage, 24 nominal
//      size, 25 CL, 26 CV; 9 holds 2.0 and 10 holds 0. Words no source fills (and dimensions the
//      section routines leave at 0) hold the missing markers.
// Status: none. Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/vt.h"
#include "src/shared/acid_gas_rating.h"
#include "src/records/records.h"
#include "src/records/words.h"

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
  auto value = [&](Int w) { return intv[w - 1] != 0 && dms::not_marker(intv[w - 1], im); };
  const bool both = value(1260) && value(1261);
  // Step 2.
  const bool packed = kind == 2, trays = kind == 3 || kind == 4;
  Int ints[3] = {im, im, im}, codes[4] = {im, im, im, im}, gckey = im, first = 0, last = 0, zi = 0, hb = 0, vb = 0;
  Real diam = 0, spacing = rm, acol = 0, hseg = 0, area = rm, voidf = rm, dnom = rm, sigc = 0, hl = rm, hv = rm;
  Real pl = rm, pv = rm, g1 = 0, x3 = 0, hole = rm, fhole = rm, pitch = rm, clear = rm, kf = 1, weir = rm, dct = 0;
  Real aact = 0, g5 = 0, g6 = 0, wlen = 0, x24 = 0;
  Real pkdata[20] = {}, tops[4] = {}, weirs[4] = {}, paths[4] = {};
  Word x[32] = {};
  const Int section_type = packed ? 2 : 4, gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
  if (packed) {
    VT_PACKPARM(&section_type, &section, &zi, &zi, intv, realv, &x[1], &x[20], &first, &last, &x[2], &ints[0],
                &ints[1], &zi, &ints[2], &x3, &x[4], &hseg, &g1, &x[5], &diam, &x[6], &x[7], &x[8], &area, pkdata,
                &voidf, &dnom, &sigc, &x[9], &hv, &vb, &hl, &hb, &x[10], &x[11], &pv, &pl, &x[12], &x[13], &x[14],
                &x[15], &zi, &zi, &codes[0], &codes[1], &codes[2], &codes[3], &x[16], &zi, &x[17], &zi, &x[18],
                &gckey, &gp11, &gp13, &x[19], &x[21]);
    VT_PACKPAR2(&ints[0], &ints[1], &zi, &ints[2], &first, &last, &x3, &diam, &dnom, &x[4], &hseg, &area, pkdata,
                &voidf, &sigc, &im, &acol, &codes[0], &codes[1], &codes[2], &codes[3], &x[9], &x[13]);
  } else if (trays) {
    Int npass = 1;
    VT_TRAYPARM(&section_type, &section, &zi, &zi, intv, realv, &x[1], &x[20], &first, &last, &ints[0], &npass,
                &hole, &diam, &x[6], &spacing, &x[22], tops, weirs, paths, &x[23], &pitch, &fhole, &clear, &x24,
                &x[9], &hv, &vb, &hl, &hb, &x[10], &x[11], &kf, &x[12], &x[13], &x[14], &x[15], &zi, &zi,
                &codes[0], &codes[1], &codes[2], &codes[3], &x[16], &zi, &x[17], &zi, &x[18], &weir, &dct, &gckey,
                &gp11, &gp13, &x[19], &x[21], &x[26], &x[27], &x[28], &x[29], &x[30], &x[31]);
    VT_TRAYPAR2(&ints[0], &npass, &diam, tops, weirs, paths, &x24, &x[23], &clear, &codes[0], &codes[1], &codes[2],
                &codes[3], &acol, &aact, &g5, &g6, &weir, &wlen, &weir, &x[9], &x[13], &x[26], &x[27], &x[28],
                &x[29], &x[30], &x[31]);
    ints[1] = npass;
  }
  // Codes: 0 mass transfer, 1 heat transfer, 2 area, 3 holdup.
  if ((packed || trays) && (codes[0] == 99 || codes[2] == 99 || codes[1] == 99)) {
    Int length = im, velocity = im, rc = 0;
    Real consts[48];
    if (packed) VT_PACKGC(&gckey, intv, realv, &codes[0], &codes[1], &codes[2], &codes[3], &length, consts, &rc);
    else VT_TRAYGC(&gckey, intv, realv, &codes[0], &codes[1], &codes[2], &codes[3], &length, &velocity, consts, &rc);
    irec[8] = rc;
    irec[10] = length;
    irec[11] = velocity;
    if (rc == 0) rrec[3] = consts[0];
  }
  // Step 3.
  auto known = [&](Real v) { return dms::positive_below_marker(v, rm) ? v : rm; };
  if (packed || trays) {
    irec[0] = packed ? 1 : 2;
    irec[1] = ints[0], irec[2] = ints[1], irec[3] = packed ? ints[2] : im;
    irec[4] = codes[1], irec[5] = codes[2], irec[6] = codes[0], irec[7] = codes[3];
    rrec[0] = known(diam);
    rrec[1] = known(acol);
    if (trays) {
      rrec[2] = spacing;
      rrec[10] = weir, rrec[11] = clear, rrec[12] = hole, rrec[13] = fhole, rrec[14] = pitch;
    } else {
      rrec[20] = known(area), rrec[21] = known(voidf), rrec[22] = known(hseg), rrec[23] = known(dnom);
      rrec[24] = known(pkdata[3]), rrec[25] = known(pkdata[4]);
    }
  }
  irec[16] = both ? 1 : 0;
  irec[17] = VT_VTGPAR.i(vtgpar::END_ZONE) & 1;
  irec[18] = feedflag;
  irec[19] = nstg;
  for (int k = 0; k < 3; ++k) rrec[5 + k] = VT_VTGPAR.r(vtgpar::AVG_TOP + k);
}

}  // namespace kdx
