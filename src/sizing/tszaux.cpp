// Copies of a sizing record into the report's variables: only what the record holds moves.
#include "src/sizing/tszaux.h"

#include "engine/dms/dms.h"
#include "engine/dms/given.h"

namespace kdx {

void TSZAUX(const Int* k, const Real* r, const void*, Int& i1, Real& o1, Real& o2, Real& o3, Real& o4, Real& o5, Real& o6, Real& o7, Real& o8, Real& o9, Real& o10, Real& o11, Real& o12, Real& o13, Real& o14, Real& o15, Real& o16, Real& o17, Real& o18, Real& o19, Real& o20, Real& o21, Real& o22, Real& o23, Real& o24, Real& o25) {
  // The record marks an integer it does not hold with the integer missing marker.
  if (dms::given(k[2])) i1 = k[2];
  const Real t = 0.1 * DMS_RGLOB.r(dmsw::RMISS);
  Real* out[25] = {&o1, &o2, &o3, &o4, &o5, &o6, &o7, &o8, &o9, &o10, &o11, &o12, &o13, &o14, &o15, &o16, &o17, &o18, &o19, &o20, &o21, &o22, &o23, &o24, &o25};
  if (r[1] < t)
    for (int j = 0; j < 4; ++j) *out[j] = r[1];
  if (r[2] < t)
    for (int j = 4; j < 7; ++j) *out[j] = r[2];
  for (int w = 4; w <= 21; ++w)
    if (r[w - 1] < t) *out[w + 3] = r[w - 1];
}

}  // namespace kdx
