// UU_SMULT: a stream scaled in place.
#include "engine/uu/smult.h"

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"

extern "C" void UU_SMULT(const kdx::Int* stream, const kdx::Real* factor) {
  const kdx::Int off = SHS_LOCATS(stream);
  if (off < 1) return;
  kdx::Real* v = &DMS_PLEX[off - 1].r;
  const kdx::Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  // A heat stream, told by its vector length of 3, has just its first word scaled; with 4
  // components a material stream has 5 scaled, the flows and their total.
  const kdx::Int words = kdx::shs::vector_length(*stream) == 3 ? 1 : DMS_NCOMP.i(kdx::dmsw::NCOMP) + 1;
  for (kdx::Int k = 0; k < words; ++k)
    if (v[k] < miss) v[k] *= *factor;
}
