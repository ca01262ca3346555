// TREBPR: the thermosyphon reboiler on the bottom stage. One mole of the bottom-stage liquid is
// flashed to the reboiler inlet state, then to its outlet by the one specification given (code in
// word 1 of UU_KDXC17: 1 circulation flow, 2 outlet temperature, 3 temperature rise, 4 outlet
// vapour fraction); the others follow from the outlet flash and the bottom-stage duty
// (circulation x duty per mole = stage duty).
//
// In:  NSTG, NC, the component list, the property option sets (record NSTG + k + 1 the
//      reboiler's), REALV, stage T, P, liquid fractions and duties, BLKCTL (word 15 on a
//      three-phase column), the second liquid's key components, k, the call mode (2 issues the
//      bypass messages) and the flash tolerance; UU_KDXC16 words 1-4 and 7, UU_KDXC17 words 1-2.
// Out: UU_KDXC16 words 2, 4, 6 and 16; REALV words 106-111 (213, 214 reset on the sequential
//      path); the outlet liquid, vapour and (three-phase) first- and second-liquid fractions.
// Status: kThermosyphonFailed in word 7 of UU_KDXRC1 when the specification cannot be met, the circulation
//      cannot be formed (zero flow or zero duty per mole) or a flash failed; a failed flash also
//      sets word 1 of KDXR_DL3ERR, and the reboiler record keeps its last good values.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/shared/reboiler.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

namespace C16 = kdxc16;

struct Call {
  Int nstg, nc, code, mode;
  const Int* idx;
  const Int* propopt;
  Real tol, missing;
  bool three;
  Int liquid_code, outlet_code;
};

Real& rv(Real* realv, int w) { return realv[w - 1]; }

// One flash of the feed stream; true when it converged.
bool flash(const Call& c, Real* feed, const Int* opt, Int kind, Int phase, Real spec1, Real spec2, Real start) {
  const Int one = 1, liquid = 2, zero = 0, minus1 = -1, maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL), print = std::min(level, std::max<Int>(level - 2, 3));
  Word* rwork = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) + SHS_STWORK.i(flash::stwork::REALWORK) - 2);
  Word* iwork = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) + SHS_STWORK.i(flash::stwork::INTWORK) - 2);
  Int failure = 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  DMS_PPENT();
  FLSH_FLASH(feed, &one, &one, &one, opt, &kind, &phase, &liquid, &maxit, &c.tol, &spec1, &spec2, &start, &print,
             &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &minus1, rwork, iwork, &failure);
  DMS_PPEXT();
  const bool ok = DMS_FLSCM2.i(dmsw::FLASH_FAULT) == 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  if (!ok) KDXR_DL3ERR.i(dl3err::FLASH) = 1;
  return ok;
}

// Step 7: the specification cannot be met (number 1 or 2 names the message; 0 for none).
void bypass(const Call& c, Int number) {
  if (c.mode == 2 && number == 1)
    message(name8("TREBPR"), 2, 1, block_level(),
            {"      SPECIFIED THERMOSYPHON REBOILER TEMPERATURE IS LOWER THAN OR EQUAL",
             "      TO THE COLUMN BOTTOM TEMPERATURE. THERMOSYPHON REBOILER CALCULATIONS",
             "      WILL BE BYPASSED."});
  if (c.mode == 2 && number == 2)
    message(name8("TREBPR"), 2, 2, block_level(),
            {"      SPECIFIED THERMOSYPHON REBOILER VAPOR FRACTION RESULTS IN A TEMPERATURE",
             "      THAT IS LOWER THAN THE COLUMN BOTTOM TEMPERATURE.  THERMOSYPHON",
             "      REBOILER CALCULATIONS WILL BE BYPASSED."});
  UU_KDXRC1.i(uurc1::STATUS) = kThermosyphonFailed;
  UU_KDXC16.r(C16::FLOW) = 0.0;
  UU_KDXC16.r(C16::BETA1) = c.missing;
  if (c.code == 2) UU_KDXC16.r(C16::VF) = c.missing;
  if (c.code == 4) UU_KDXC16.r(C16::TOUT) = c.missing;
}

// Step 6, compositions: each column component from its place in the flash's list, 0 if absent.
void outlet_phases(const Call& c, Real* xout, Real* yout, Real* x1out, Real* x2out) {
  const Word* area = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1);
  const Word* list = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1);
  auto at = [&](Int slot, Int j) { return area[SHS_STWORK.i(slot) + j - 2].r; };
  for (Int i = 1; i <= c.nc; ++i) {
    Int pos = 0;
    for (Int j = 1; j <= DMS_STWKWK.i(stwk::NLIST) && pos == 0; ++j)
      if (list[SHS_STWORK.i(flash::stwork::COMPS) + j - 2].i == c.idx[i - 1]) pos = j;
    xout[i - 1] = pos ? at(flash::stwork::LIQUID, pos) : 0.0;
    yout[i - 1] = pos ? at(flash::stwork::VAPOUR, pos) : 0.0;
    if (c.three) {
      x1out[i - 1] = pos ? at(flash::stwork::LIQUID1, pos) : 0.0;
      x2out[i - 1] = pos ? at(flash::stwork::LIQUID2, pos) : 0.0;
    }
  }
}

// Step 6, second-liquid ordering: the liquid richer in the flagged components is the second.
void order_liquids(const Call& c, Real* x1out, Real* x2out, const Word* key2) {
  Real s1 = 0, s2 = 0;
  for (Int i = 1; i <= c.nc; ++i)
    if (on(key2[i - 1])) {
      s1 += x1out[i - 1];
      s2 += x2out[i - 1];
    }
  if (!(s1 > s2)) return;
  for (Int i = 1; i <= c.nc; ++i) std::swap(x1out[i - 1], x2out[i - 1]);
  DMS_STWKWK.r(stwk::L1FRAC) = 1.0 - DMS_STWKWK.r(stwk::L1FRAC);
}

// Steps 3-6 for codes 1 to 4.
void sequential(const Call& c, Int k, const Real* t, const Real* p, const Real* x, Real qb, Real* xout, Real* yout,
                Real* x1out, Real* x2out, const Word* key2) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Real* xb = x + (c.nstg - 1) * c.nc;
  const Real tb = t[c.nstg - 1], pb = p[c.nstg - 1];
  // Without its dummy stream there is nothing to flash in.
  if (KDXR_RDSDUM.i(1) < 1) {
    KDXR_DL3ERR.i(dl3err::FLASH) = 1;
    UU_KDXRC1.i(uurc1::STATUS) = kThermosyphonFailed;
    return;
  }
  // Step 3: one mole of bottom-stage liquid in the dummy stream.
  Real* feed = &DMS_PLEX[KDXR_RDSDUM.i(1) - 1].r;
  for (Int w = 0; w < ncomp; ++w) feed[w] = 0.0;
  for (Int w = ncomp; w < ncomp + 9; ++w) feed[w] = 1.0;
  for (Int i = 1; i <= c.nc; ++i) feed[c.idx[i - 1] - 1] = xb[i - 1];

  // Step 4: the liquid as it leaves the stage, the reference of the duty per mole.
  const Int* stage_opt = c.propopt + 6 * (c.nstg - 1);
  const Int* reb_opt = c.propopt + 6 * (c.nstg + k);
  bool ok = flash(c, feed, stage_opt, 2, c.liquid_code, tb, pb, tb);
  const Real hin = std::fabs(feed[ncomp + 3] * feed[ncomp + 8]);

  // Step 5: the outlet.
  const Real preb = UU_KDXC16.r(C16::P);
  switch (c.code) {
    case 1: {
      const Int basis = UU_KDXC17.i(kdxc17::BASIS);
      Real f = UU_KDXC16.r(C16::FLOWSPEC);
      if (basis == 2) {
        const Real mw = PPUTL_AVEMW(&c.nc, c.idx, xb);
        f = mw > 0 ? f / mw : 0.0;
      } else if (basis != 1) {
        const Real vl = PPUTL_AVEVL(&c.nc, c.idx, xb);
        f = vl > 0 ? f / vl : 0.0;
      }
      // No duty per mole without a circulation.
      if (!(f > 0) || !std::isfinite(f)) return bypass(c, 0);
      UU_KDXC16.r(C16::FLOW) = f;
      ok = flash(c, feed, reb_opt, 1, c.outlet_code, preb, qb / f, c.missing) && ok;
      break;
    }
    case 2:
      if (tb >= UU_KDXC16.r(C16::TOUT)) return bypass(c, 1);
      ok = flash(c, feed, reb_opt, 2, c.outlet_code, UU_KDXC16.r(C16::TOUT), preb, UU_KDXC16.r(C16::TOUT)) && ok;
      break;
    case 3: {
      const Real tout = tb + UU_KDXC16.r(C16::DT);
      UU_KDXC16.r(C16::TOUT) = tout;
      ok = flash(c, feed, reb_opt, 2, c.outlet_code, tout, preb, tout) && ok;
      break;
    }
    default:
      ok = flash(c, feed, reb_opt, 3, c.outlet_code, preb, UU_KDXC16.r(C16::VF), c.missing) && ok;
      if (ok && tb - DMS_STWKWK.r(stwk::T) > 0.01) return bypass(c, 2);
      break;
  }
  // A failed flash's numbers are no reboiler state: the record keeps its last good values.
  if (!ok) {
    UU_KDXRC1.i(uurc1::STATUS) = kThermosyphonFailed;
    return;
  }
  // Codes 2-4 find the circulation from the duty per mole, which must not vanish.
  const Real dh = DMS_STWKWK.r(stwk::DUTY);
  // (Two flashes of one liquid agree to round-off, not to the bit.)
  if (c.code != 1 && !(std::fabs(dh) > 1e-10 * std::max<Real>(hin, 1e6))) return bypass(c, 0);

  // Step 6.
  outlet_phases(c, xout, yout, x1out, x2out);
  if (c.three && c.code <= 3) order_liquids(c, x1out, x2out, key2);
  if (c.code != 2) UU_KDXC16.r(C16::TOUT) = DMS_STWKWK.r(stwk::T);
  if (c.code != 4) UU_KDXC16.r(C16::VF) = DMS_STWKWK.r(stwk::VF);
  if (c.code != 1) UU_KDXC16.r(C16::FLOW) = qb / dh;
  UU_KDXC16.r(C16::BETA1) = DMS_STWKWK.r(stwk::L1FRAC);
}

}  // namespace

void TREBPR(const Int& nstg, const Int& nc, const Int* idx, const Int* propopt, const Word*, Real* realv,
            const Real* tstg, const Real* pstg, const Real* x, const Real* qstg, Real* xout, Real* yout, Real* x1out,
            Real* x2out, const Int* blkctl, const Word*, const Word* key2, const Int& k, const Int& mode,
            const Real& tol) {
  Call c{nstg, nc, UU_KDXC17.i(kdxc17::THERMO), mode, idx, propopt, tol, DMS_RGLOB.r(dmsw::RMISS),
         PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), 1, 2};
  // Step 1.
  if (c.code == 0) {
    rv(realv, realv::SUMP_FLOW) = rv(realv, realv::SUMP_MASS) = c.missing;
    return;
  }
  if (c.three) {
    const Int w15 = blkctl[14];
    c.liquid_code = w15 == 0 ? 3 : w15 == 1 ? 11 : 21;
    c.outlet_code = w15 == 0 ? 3 : w15 == 1 ? 12 : 22;
  }
  // Step 2: the simultaneous paths solve the reboiler with the column.
  const bool simultaneous =
      KDXR_RDREA1.on(words::LNEWTN) || (VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1);
  if (!simultaneous) {
    // Step 3.
    rv(realv, realv::SUMP_FLOW) = rv(realv, realv::SUMP_MASS) = c.missing;
    if (c.code >= 1 && c.code <= 4)
      sequential(c, k, tstg, pstg, x, qstg[nstg - 1], xout, yout, x1out, x2out, key2);
  }
  // Step 8.
  rv(realv, realv::TS_P) = UU_KDXC16.r(C16::P);
  rv(realv, realv::TS_T) = UU_KDXC16.r(C16::TOUT);
  rv(realv, realv::TS_VF) = UU_KDXC16.r(C16::VF);
  rv(realv, realv::TS_FLOW) = UU_KDXC16.r(C16::FLOW);
  rv(realv, realv::TS_DUTY) = qstg[nstg - 1];
  rv(realv, realv::TS_BETA1) = UU_KDXC16.r(C16::BETA1);
}

}  // namespace kdx
