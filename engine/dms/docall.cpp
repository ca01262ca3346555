// DMS_DOCALL and the registry of user routines behind the dynamic-link table.
#include <vector>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"

namespace {

std::vector<KdxUserRoutine>& routines() {
  static std::vector<KdxUserRoutine> r;
  return r;
}

}  // namespace

namespace kdx::dms {

Int register_user_routine(KdxUserRoutine routine) {
  routines().push_back(routine);
  return static_cast<Int>(routines().size());
}

void clear_user_routines() { routines().clear(); }

}  // namespace kdx::dms

extern "C" void DMS_DOCALL(const kdx::Word* entry, KDX_USER_PARAMS) {
  const kdx::Int k = entry->i;
  if (k < 1 || k > static_cast<kdx::Int>(routines().size()) || routines()[k - 1] == nullptr) return;
  routines()[k - 1](KDX_USER_ARGS);
}
