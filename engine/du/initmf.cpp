// DU_INITMF: the liquid or vapour composition estimates of the input spread over the stages.
//   In: stage and component counts, the column component list, the estimate entries (stage and
//   one fraction per simulation component). Out: the composition profile. Status: none (unusable
//   entries are passed over). Kept state: none.
#include "engine/du/initmf.h"

#include <iterator>
#include <map>
#include <vector>

#include "engine/dms/dms.h"

using kdx::Int;
using kdx::Real;

extern "C" void DU_INITMF(const Int* nstg, const Int* ncl, const Int* ncomp, const Int* idxcl, const Int* count,
                          const Int* stages, const Int* /*word*/, const Real* values, Real* profile) {
  const Int n = *nstg, nc = *ncl, nall = *ncomp;
  if (n < 1 || nc < 1 || *count < 1) return;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS), floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  // The given stages in order, each with its composition on the column list.
  std::map<Int, std::vector<Real>> given;
  for (Int k = 0; k < *count; ++k) {
    const Int s = stages[k];
    if (s < 1 || s > n) continue;
    std::vector<Real> x(static_cast<size_t>(nc), 0.0);
    Real sum = 0.0;
    for (Int i = 0; i < nc; ++i) {
      const Int c = idxcl[i];
      if (c < 1 || c > nall) continue;
      const Real v = values[k * nall + c - 1];
      if (v < miss && v > 0.0) x[static_cast<size_t>(i)] = v;
      sum += x[static_cast<size_t>(i)];
    }
    if (!(sum > floor)) continue;
    for (Real& v : x) v /= sum;
    given[s] = std::move(x);
  }
  if (given.empty()) return;
  auto lo = given.begin();
  for (Int j = 1; j <= n; ++j) {
    while (std::next(lo) != given.end() && std::next(lo)->first <= j) ++lo;
    const auto hi = std::next(lo);
    Real* col = profile + (j - 1) * nc;
    if (j <= lo->first || hi == given.end()) {
      for (Int i = 0; i < nc; ++i) col[i] = lo->second[static_cast<size_t>(i)];
      continue;
    }
    const Real t = static_cast<Real>(j - lo->first) / static_cast<Real>(hi->first - lo->first);
    for (Int i = 0; i < nc; ++i) {
      const Real a = lo->second[static_cast<size_t>(i)], b = hi->second[static_cast<size_t>(i)];
      col[i] = a + t * (b - a);
    }
  }
}
