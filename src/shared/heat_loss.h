// A stage's share of the column's heat loss as the set-up laid it out: the per-stage array of the
// real work area at KDXR_RDHTLS word 1, negative for heat lost. Every stage's duty carries it, the
// end stages' included: the set-up adds it, and the equation-oriented passes keep the duties of the
// pass before, the shares in them, and pack a duty unknown without its share.
#pragma once

#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {

inline Real stage_heat_loss(Int j) {
  const Int off = KDXR_RDHTLS.i(1);
  if (off < 1) return 0.0;
  return plex(DMS_WORK.i(dmsw::RAREA) + off + j - 2).r;
}

}  // namespace kdx
