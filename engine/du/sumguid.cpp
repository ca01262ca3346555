/*
 * Stores each list's kind and count in call order, in one shared vector that grows until
 * clear_summary_guid_lists empties it.
 */
#include "engine/du/sumguid.h"

namespace {
std::vector<kdx::du::GuidList>& guid_lists() {
  static std::vector<kdx::du::GuidList> v;
  return v;
}
}  // namespace

namespace kdx::du {
const std::vector<GuidList>& summary_guid_lists() { return guid_lists(); }
void clear_summary_guid_lists() { guid_lists().clear(); }
}  // namespace kdx::du

extern "C" void DU_SUMGUID(const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                           const kdx::Int* count, const kdx::Int* kind) {
  // A null kind or count is stored as 0.
  guid_lists().push_back({kind ? *kind : 0, count ? *count : 0});
}
