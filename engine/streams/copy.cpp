// SHS_STRVEC, SHS_JQSCPY, SHS_SMISS and SHS_CASPLT: stream vectors by their offsets.
#include "engine/streams/copy.h"

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/streams/shs.h"

namespace kdx::shs {

Int vector_length(Int stream) {
  const Int len = length(stream);
  // A heat stream's vector is its duty and two temperatures, its identifier words after them.
  if (len >= 1 && len <= 5) return std::min<Int>(len, 3);
  const Int material = stream_length(DMS_NCOMP.i(dmsw::NCOMP));
  return len >= 1 ? std::min(len, material) : material;
}

}  // namespace kdx::shs

extern "C" {

using kdx::Int;
using kdx::Real;

void SHS_STRVEC(const Int* stream_class, const Int* nsub, Int* positions, Int* types) {
  for (Int k = 1; k <= *nsub; ++k) {
    positions[k - 1] = SHS_LPHASE(stream_class, &k) + 1;
    types[k - 1] = SHS_IPTYPE(stream_class, &k);
  }
}

void SHS_JQSCPY(const Int* stream_class, const Int* from, const Int* to) {
  if (*from < 1 || *to < 1 || *from == *to) return;
  const Int len = kdx::shs::vector_length(*stream_class);
  std::copy(&DMS_PLEX[*from - 1], &DMS_PLEX[*from - 1] + len, &DMS_PLEX[*to - 1]);
}

void SHS_SMISS(const Int* stream_class, const Int* at) {
  if (*at < 1) return;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  const Int len = kdx::shs::vector_length(*stream_class);
  for (Int k = 0; k < len; ++k) DMS_PLEX[*at - 1 + k].r = miss;
}

void SHS_CASPLT(const kdx::Word*, Real*, const Int*, Int*, Int*) {}

}  // extern "C"
