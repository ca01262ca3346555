// RFDQFL: flash of the dummy stream that RFDCFL filled, at the feed stage's pressure, and the
// split of the feed into a liquid and a vapour part.
//
// Inputs: counts, index list, the feed's flow F and composition z, the pressure, the enthalpy
// flow Q (kind 1), the dummy stream's description and t1, the stage's property record, the flash
// controls (phase word, tolerance, print level, start option), the temperature (start estimate;
// the given temperature of kind 2), the stream library's work areas, and the kind: set flag
// kind 2 (temperature and pressure), clear kind 1 (pressure and enthalpy flow). Outputs: total
// V + L, vapour fraction, the flash temperature (kind 1), L, V, the parts' component flows and
// enthalpy flows; for kind 2 Q recomputed from the flashed stream. Status: the flash's (0, -1 or
// -2) in word 7 of UU_KDXRC1. Kept state: the chemistry location word around one flash.
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/records/records.h"
#include "src/shared/chmloc.h"
#include "engine/dms/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

struct Kept {
  Int chem = 0;  // the chemistry location word, taken out before the flash and put back after it
};
Kept& rfdqfl_kept() {
  static Kept k;
  return k;
}

}  // namespace

void rfdqfl_reset() { rfdqfl_kept() = Kept{}; }

void RFDQFL(const Int& ncmpc, const Int& nctot, const Int* idx, const Real& f, const Real* z, const Real& p, Real& q,
            const Int& nsub, const Int& loc, const Int* types, const Int* pos, const Int* nx, const Int& t1,
            const Int* prop, const Int& phases, const Int& one_phase, const Real& tol, const Int& print,
            const Int& start, Real& total, Real& vf, Real& t, Real& lt, Real& vt, Real* lflow, Real* vflow, Real& ql,
            Real& qv, Word* iwork, Word* rwork, const bool& tp) {
  auto word = [](Int w) -> Real& { return DMS_PLEX[w - 1].r; };
  Real* stream = &word(loc);
  const bool chem = KDXR_DL3ERR.i(dl3err::SALT) != 0;
  // A stream without a substream of type 1 has nothing this split can read.
  if (t1 < 1) {
    for (Int j = 1; j <= nctot; ++j) lflow[j - 1] = vflow[j - 1] = 0.0;
    total = vf = lt = vt = ql = qv = 0.0;
    return;
  }
  // Step 1-3: the flash, with the chemistry location around it.
  if (chem) CHMLOC(stream, prop, 1, rfdqfl_kept().chem);
  const Int kind = tp ? 2 : 1;
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  const Real s1 = tp ? t : p, s2 = tp ? p : q;
  Real s3 = tp ? missing : t;
  const Int one = 1;
  Int st = 0;
  DMS_PPENT();
  FLSH_FLASH(stream, &nsub, pos, types, prop, &kind, &phases, &one_phase, &UU_KDXRC2.i(uurc2::MAXFL), &tol, &s1, &s2,
             &s3, &print, &UU_KDXRC1.i(uurc1::PLEVEL), &start, &one,
             rwork + (SHS_STWORK.i(flash::stwork::REALWORK) - 1), iwork + (SHS_STWORK.i(flash::stwork::INTWORK) - 1),
             &st);
  DMS_PPEXT();
  // Step 4: the status of this flash replaces the driver-status word.
  const Int k3 = 3, k0 = 0;
  if (FLSH_FLSTAT(&k3, &st) == 1) {
    UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
  } else {
    const Int a = FLSH_FLSTAT(&k0, &st);
    UU_KDXRC1.i(uurc1::STATUS) = (a == 0 || a == 3) ? 0 : kFeedFlashFailed;
  }
  if (chem) CHMLOC(stream, prop, 2, rfdqfl_kept().chem);

  // Step 6: the phase totals of the type-1 substream.
  const Real f1 = word(t1);
  if (!tp) t = word(t1 + 1);
  vt = f1 * word(t1 + 4);
  const Real b = f1 * word(t1 + 5);
  lt = f1 - vt;
  // Step 7: the column components from the flash's phase compositions.
  const Int listed = DMS_STWKWK.i(stwk::NLIST);
  auto comp = [&](Int k) { return iwork[SHS_STWORK.i(flash::stwork::COMPS) + k - 2].i; };
  for (Int j = 1; j <= ncmpc; ++j) {
    lflow[j - 1] = vflow[j - 1] = 0.0;
    for (Int k = 1; k <= listed; ++k)
      if (comp(k) == idx[j - 1]) {
        lflow[j - 1] = rwork[SHS_STWORK.i(flash::stwork::LIQUID) + k - 2].r * b;
        vflow[j - 1] = rwork[SHS_STWORK.i(flash::stwork::VAPOUR) + k - 2].r * vt;
        break;
      }
  }
  // Step 8: the salts the flash names stay in the liquid with their stream flows.
  const Int nfirst = (nsub >= 1 && nx) ? nx[0] : 0;
  for (Int s = 1; s <= DMS_STWKWK.i(stwk::NSALT); ++s) {
    const Int c = iwork[SHS_STWORK.i(flash::stwork::SALTS) + s - 2].i;
    for (Int q2 = ncmpc + 1; q2 <= ncmpc + nfirst; ++q2)
      if (idx[q2 - 1] == c) {
        vflow[q2 - 1] = 0.0;
        lflow[q2 - 1] = word(loc + c - 1);
        break;
      }
  }
  // Step 9: the extra components of the other substreams go wholly to the liquid.
  for (Int q2 = ncmpc + nfirst + 1; q2 <= nctot; ++q2) {
    lflow[q2 - 1] = z[q2 - 1] * f;
    vflow[q2 - 1] = 0.0;
    lt += lflow[q2 - 1];
  }
  // Step 10-12: totals, vapour fraction and the parts' enthalpy flows.
  total = vt + lt;
  vf = total != 0.0 ? vt / total : 0.0;
  if (lt == 0.0 && !tp)
    qv = q;
  else
    qv = vt == 0.0 ? 0.0 : vt * SHS_STWORK.r(flash::stwork::HVAP);
  if (lt == 0.0) {
    ql = 0.0;
  } else {
    if (tp) SHS_TOTENT(stream, &nsub, pos, types, &q);
    ql = q - qv;
  }
}

}  // namespace kdx
