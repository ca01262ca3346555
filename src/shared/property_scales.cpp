// Per block input (keyed by where its scales sit), the scales of the property specifications in
// use during a solve; the input is never written.
#include "src/shared/property_scales.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {
namespace {

// The input each scale was taken from, whether it has been taken in this solve, the scale.
struct ScaleCopy {
  std::vector<Real> input, scale;
  std::vector<char> taken;
};
struct PropertyScales {
  std::map<const Real*, ScaleCopy> copies;
} kept_scales;

bool same(Real a, Real b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

Real property_scale(Real given, Real target, Real missing) {
  if (dms::below_marker(given, missing) && given != 0.0 && std::isfinite(given)) return given;
  return std::max(1.0, std::isfinite(target) ? std::fabs(target) : 1.0);
}

RVec property_scales(RVec given, RVec target) {
  // A block whose input has no scales at all (no section laid out) has every scale missing.
  const Int n = given.size() > 0 ? given.size() : target.size();
  if (n <= 0) return given;
  ScaleCopy& c = kept_scales.copies[given.size() > 0 ? given.data() : target.data()];
  if (Int(c.scale.size()) != n) c.input.assign(size_t(n), 0.0), c.scale.assign(size_t(n), 1.0), c.taken.assign(size_t(n), 0);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int k = 1; k <= n; ++k) {
    const size_t q = size_t(k - 1);
    const Real g = k <= given.size() ? given(k) : miss;
    // A scale the user changes since it was taken is taken again.
    if (c.taken[q] && same(c.input[q], g)) continue;
    c.input[q] = g, c.taken[q] = 1;
    c.scale[q] = property_scale(g, k <= target.size() ? target(k) : 0.0, miss);
  }
  return RVec(c.scale.data(), n);
}

// The copies keep their storage (views of a solve's state may still point at them); only what was
// taken is forgotten.
void start_property_scales() {
  for (auto& [at, c] : kept_scales.copies) std::fill(c.taken.begin(), c.taken.end(), 0);
}

}  // namespace kdx
