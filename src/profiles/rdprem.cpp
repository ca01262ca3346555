// RDPREM: four per-component profiles of `nodes` rows re-mapped between the column's component
// list (n entries a row) and the simulation's (m entries a row), in place.
//
// In:  nodes, n, m, the list (n indices into the long layout), the mode (1 scatter, else gather).
// Out: the profiles; `map` (m words) holds the position of each long-layout component on the
//      list (0 when absent) after a scatter.
// A gathered row whose first entry is given is renormalised to unit sum; scattered entries of
// components not on the list are 0. Nothing moves when n is 0 or equals m. Each row passes
// through a copy, so a list in any order is safe in place.
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/profiles/profiles.h"

namespace kdx {

namespace {

void gather(Real* p, Int nodes, Int n, Int m, const Int* list, Real miss) {
  std::vector<Real> row(static_cast<size_t>(m));
  for (Int r = 1; r <= nodes; ++r) {
    RVec src(p + (r - 1) * m, m);
    for (Int j = 1; j <= m; ++j) row[j - 1] = src(j);
    RVec dst(p + (r - 1) * n, n);
    for (Int k = 1; k <= n; ++k) {
      const Int at = list[k - 1];
      dst(k) = at >= 1 && at <= m ? row[at - 1] : 0.0;
    }
    if (!dms::below_marker(dst(1), miss)) continue;
    Real s = 0.0;
    for (Int k = 1; k <= n; ++k) s += dst(k);
    if (s > 0.0)
      for (Int k = 1; k <= n; ++k) dst(k) /= s;
  }
}

void scatter(Real* p, Int nodes, Int n, Int m, IVec map) {
  std::vector<Real> row(static_cast<size_t>(n));
  for (Int r = nodes; r >= 1; --r) {
    RVec src(p + (r - 1) * n, n);
    for (Int k = 1; k <= n; ++k) row[k - 1] = src(k);
    RVec dst(p + (r - 1) * m, m);
    for (Int j = 1; j <= m; ++j) dst(j) = map(j) >= 1 ? row[map(j) - 1] : 0.0;
  }
}

}  // namespace

void RDPREM(const Int& nodes, const Int& n, const Int& m, const Int* list, Int* map, Real* p1, Real* p2, Real* p3,
            Real* p4, const Int& mode) {
  if (n == 0 || n == m || nodes <= 0) return;
  Real* profiles[4] = {p1, p2, p3, p4};
  if (mode == 1) {
    IVec pos(map, m);
    for (Int j = 1; j <= m; ++j) pos(j) = 0;
    for (Int k = 1; k <= n; ++k)
      if (list[k - 1] >= 1 && list[k - 1] <= m) pos(list[k - 1]) = k;
    for (Real* p : profiles)
      if (p) scatter(p, nodes, n, m, pos);
    return;
  }
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Real* p : profiles)
    if (p) gather(p, nodes, n, m, list, miss);
}

}  // namespace kdx
