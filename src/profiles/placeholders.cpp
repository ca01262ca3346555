// Placeholders of the initial-profile and chemistry routines not built yet. Those that carry a
// status leave the not-built status and say so; the others change nothing the callers rely on
// (no stored profile is restored, nothing is re-mapped, no list or table is rebuilt).
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"

namespace kdx {

void PRFRST(const Int&, const Int&, const Int&, IVec, RVec, const Int&, const Int&, const Int&, Word*, Int*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, const Int*, Int& restart, const Int&, const Int*, Int* blkctl,
            const Int&, const Int&, const Int&, const Int&, const Int&, const Int*) {
  // No restart asked for: neither flag is written.
  if (blkctl == nullptr || blkctl[21] == 0 || blkctl[5] == 2) return;
  not_built("PRFRST", "RESTART FROM STORED PROFILES");
  KDXR_KDXRC8.set(2, true);
  restart = 0;
}

void VTKOLF(const Int&, const Int&, const Int&, const Int&, const Int&, const Int&, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, const Int&, const Int*, const Int*, const Int*,
            const Int*, const Int&, const Int&, const Int*, const Int*, const Int*, const Int*, const Int&,
            const Int&, const Int&, const Int*, const Int*, const Int&, const Int&, Int&, Int&, Int&, Int*,
            const Int*) {}


}  // namespace kdx
