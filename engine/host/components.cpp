// repeated_component: the first component of a loaded mixture that repeats an earlier one.
//
// In:     the loaded mixture and the names as given, in the same order.
// Out:    the one line saying which two names are the same entry.
// Status: the 0-based place of the repeat, -1 when none.
// Kept:   none.
#include "engine/host/components.h"

namespace kdx::host {

int repeated_component(const props::Mixture& mix, const std::vector<std::string>& given, std::string& what) {
  for (int j = 1; j < mix.nc(); ++j)
    for (int i = 0; i < j; ++i) {
      if (mix.cas(i) != mix.cas(j)) continue;
      const auto as_given = [&](int k) {
        return static_cast<size_t>(k) < given.size() ? given[static_cast<size_t>(k)] : mix.name(k);
      };
      what = "\"" + as_given(j) + "\" is component " + std::to_string(i + 1) + " (\"" + as_given(i) +
             "\") again: " + mix.name(i) + ", CAS " + mix.cas(i);
      return j;
    }
  return -1;
}

}  // namespace kdx::host
