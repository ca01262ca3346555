// DU_PRFJDX, DU_PRFADJ, DU_XYPADJ: a stage map from pairs of corresponding stages, and profiles
// moved along it onto the new stage count. Between anchors the map is piecewise linear; where a
// stretch of the column grew, only the new stage nearest each old stage takes its value and the
// stages between stay missing, for the gap-filling routines to interpolate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_PRFJDX(const Int* n, const Int* n0, const Int* npair, const Int* newst, const Int* oldst,
                          Int* map, Real* /*w1*/, Real* /*w2*/, Int* fail, Int* /*work*/) {
  *fail = 1;
  if (*n < 1 || *n0 < 1 || *npair < 0 || (*npair > 0 && (newst == nullptr || oldst == nullptr))) return;
  // Anchors in the order of the new stages; the two ends always correspond.
  std::vector<std::pair<Int, Int>> given, a{{1, 1}};
  for (Int k = 0; k < *npair; ++k) given.emplace_back(newst[k], oldst[k]);
  std::sort(given.begin(), given.end());
  for (const auto& p : given) {
    if (p.first < 1 || p.first > *n || p.second < 1 || p.second > *n0) return;
    if (p == a.back() || (p.first == *n && p.second == *n0)) continue;
    // Inner pairs keep the order of the stages on both sides and stay off the last stages.
    if (p.first <= a.back().first || p.second <= a.back().second || p.first >= *n || p.second >= *n0) return;
    a.push_back(p);
  }
  if (*n > 1 && *n0 > 1) a.emplace_back(*n, *n0);
  for (Int j = 1; j <= *n; ++j) map[j - 1] = 0;
  map[0] = 1;
  for (size_t s = 0; s + 1 < a.size(); ++s) {
    const auto lo = a[s], hi = a[s + 1];
    const Int dn = hi.first - lo.first, d0 = hi.second - lo.second;
    // Half the old stages one new stage spans: in a stretch that grew only the new stage
    // nearest an old one takes it; in one that shrank every new stage takes its nearest.
    const Real reach = 0.5 * Real(d0) / Real(dn);
    for (Int j = lo.first; j <= hi.first; ++j) {
      const Real pos = lo.second + Real(d0) * Real(j - lo.first) / Real(dn);
      const Real nearest = std::round(pos);
      if (std::abs(pos - nearest) <= reach + 1e-9) map[j - 1] = Int(nearest);
    }
  }
  *fail = 0;
}

namespace {

void move(Int n, Int n0, Int width, const Int* map, Real* prof, Real* work) {
  const Real missing = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (Int k = 0; k < n0 * width; ++k) work[k] = prof[k];
  for (Int j = 1; j <= n; ++j)
    for (Int i = 0; i < width; ++i)
      prof[(j - 1) * width + i] = map[j - 1] >= 1 && map[j - 1] <= n0 ? work[(map[j - 1] - 1) * width + i] : missing;
}

// A map marked -1 (or never built: its first word always holds 1 once built) is built here from
// the two end stages alone, so a caller can mark it once and adjust any number of profiles.
void ensure_map(Int n, Int n0, Int* map) {
  if (map[0] >= 1) return;
  Int none = 0, fail = 0;
  DU_PRFJDX(&n, &n0, &none, nullptr, nullptr, map, nullptr, nullptr, &fail, nullptr);
}

}  // namespace

extern "C" void DU_PRFADJ(const Int* n, const Int* n0, Int* map, Real* prof, Real* work) {
  if (*n < 1 || *n0 < 1 || map == nullptr || prof == nullptr || work == nullptr) return;
  ensure_map(*n, *n0, map);
  move(*n, *n0, 1, map, prof, work);
}

extern "C" void DU_XYPADJ(const Int* n, const Int* n0, const Int* nc, Int* map, Real* prof, Real* work) {
  if (*n < 1 || *n0 < 1 || *nc < 1 || map == nullptr || prof == nullptr || work == nullptr) return;
  ensure_map(*n, *n0, map);
  move(*n, *n0, *nc, map, prof, work);
}
