#include "engine/dms/initv.h"

namespace {
bool& stop_requested() {
  static bool s = false;
  return s;
}
}  // namespace

extern "C" {
kdx::Record<4> DMS_INITV;

kdx::Int DMS_IAPCBR(const kdx::Int* /*word*/) { return stop_requested() ? 1 : 0; }
}

namespace kdx::dms {
void request_stop(bool on) { stop_requested() = on; }
}  // namespace kdx::dms
