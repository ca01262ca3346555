// A stage's share of the column's heat loss as the set-up laid it out: the per-stage array of the
// real work area at KDXR_RDHTLS word 1, negative for heat lost. The set-up added it to every
// stage's duty, the end stages' included, except in equation-oriented mode (0 there, and without
// the array).
#pragma once

#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {

inline Real stage_heat_loss(Int j) {
  const Int off = KDXR_RDHTLS.i(1);
  if (off < 1 || on(UU_STEXTR.i(stextr::EO))) return 0.0;
  return plex(DMS_WORK.i(dmsw::RAREA) + off + j - 2).r;
}

}  // namespace kdx
