// Component molecular weights, standard volumes and their composition sums. These run inside
// the residual and Jacobian loops, so they read the data store directly and call nothing.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {
constexpr Int kMwOffsetWord = 306;
constexpr Int kVolOffsetWord = 457;

inline Real mw(Int i) {
  if (i > DMS_NCOMP.i(dmsw::NCOMP)) return 1.0;
  return DMS_PLEX[DMS_IPOFF1.i(kMwOffsetWord) + i - 1].r;
}
inline Real vol(Int i) {
  if (i > DMS_NCOMP.i(dmsw::NCOMP)) return 1.0;
  Real v = DMS_PLEX[DMS_IPOFF1.i(kVolOffsetWord) + i - 1].r;
  return dms::marker_or_above(v, DMS_RGLOB.r(dmsw::RMISS)) ? 0.0 : v;
}
}  // namespace

Real CMPMW(Int i) { return mw(i); }

std::vector<Real> departure_fit_weights(Int nc, const Int* list, const Real* u) {
  Int n = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int i = 0; i < nc; ++i) n = std::max(n, list[i]);
  std::vector<Real> w(static_cast<size_t>(std::max<Int>(n, 1)));
  const bool stored = DMS_IPOFF1.i(kMwOffsetWord) > 0;
  for (Int k = 1; k <= n; ++k) w[static_cast<size_t>(k - 1)] = stored ? mw(k) : 1.0;
  for (Int i = 0; u && i < nc; ++i)
    if (list[i] >= 1) w[static_cast<size_t>(list[i] - 1)] = u[i];
  return w;
}
Real CMPVLS(Int i) { return vol(i); }

Real RDMWSM(Int n, const Int* idx, const Real* x) {
  Real s = 0.0;
  for (Int k = 0; k < n; ++k) s += x[k] * mw(idx[k]);
  return s;
}

Real RDVLSM(Int n, const Int* idx, const Real* x) {
  Real s = 0.0;
  for (Int k = 0; k < n; ++k) s += x[k] * vol(idx[k]);
  return s;
}

}  // namespace kdx
