#include "engine/sizing/tpsr.h"
#include "engine/sizing/words.h"

extern "C" void TPSR_DBVER(const kdx::Int*, const kdx::Int*) {}

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"

namespace {
// The block's section counts: tray sizing, packing sizing, tray rating, packing rating and
// INTERNALS sections.
constexpr kdx::Int kSectionCounts[] = {493, 525, 613, 659, 2484};
}  // namespace

extern "C" void TPSR_TPSAR(const kdx::Int*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word* lintv, kdx::Word* intv, kdx::Word*, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*, kdx::Word*, kdx::Int* status, kdx::Word*, kdx::Word*, kdx::Word*,
                           kdx::Word*, kdx::Word*) {
  *status = 0;
  bool sections = false;
  const kdx::Int n = lintv ? lintv->i : 0;
  for (kdx::Int w : kSectionCounts)
    if (intv && w <= n && intv[w - 1].i >= 1 && intv[w - 1].i != DMS_GLOBAL.i(kdx::dmsw::IMISS)) sections = true;
  // Nothing to size or rate: the column's hydraulics alone were asked for.
  if (!sections) return;
  TPSR_TPERR.i(kdx::tperr::HYDRAULICS) = -1;
  *status = -1;
}
