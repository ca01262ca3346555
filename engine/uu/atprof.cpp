// UU_ATPROF: a stage profile from (stage, value) pairs. Between two given stages the profile is
// linear in the stage number; above the first and below the last given stage it is flat. A stage
// given twice keeps its last value; stages outside the column are left out.
#include <iterator>
#include <map>

#include "engine/uu/uu.h"

extern "C" void UU_ATPROF(const kdx::Int* npairs, const kdx::Int* stages, const kdx::Real* values,
                          const kdx::Int* nstg, kdx::Real* profile) {
  using kdx::Int;
  std::map<Int, kdx::Real> given;
  for (Int k = 0; k < *npairs; ++k)
    if (stages[k] >= 1 && stages[k] <= *nstg) given[stages[k]] = values[k];
  if (given.empty()) return;
  auto lo = given.begin();
  for (Int j = 1; j <= *nstg; ++j) {
    while (std::next(lo) != given.end() && std::next(lo)->first <= j) ++lo;
    auto hi = std::next(lo);
    if (j <= lo->first || hi == given.end()) {
      profile[j - 1] = lo->second;
    } else {
      const kdx::Real t = static_cast<kdx::Real>(j - lo->first) / static_cast<kdx::Real>(hi->first - lo->first);
      profile[j - 1] = lo->second + t * (hi->second - lo->second);
    }
  }
}
