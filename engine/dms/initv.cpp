/*
 * Holds the stop flag and the run clock in function-local statics, each created at first use; the
 * setters at the end change what the two exported entries report.
 */
#include "engine/dms/initv.h"

#include <chrono>

namespace {
bool& stop_requested() {
  static bool s = false;
  return s;
}
struct Clock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  kdx::Real (*own)() = nullptr;
};
Clock& run_clock() {
  static Clock c;
  return c;
}
}  // namespace

extern "C" {
kdx::Record<4> DMS_INITV;

kdx::Int DMS_IAPCBR(const kdx::Int* /*word*/) { return stop_requested() ? 1 : 0; }

void DMS_TIMINT(const kdx::Int*, kdx::Real* time, kdx::Real* elapsed) {
  const Clock& c = run_clock();
  // A clock handed in is reported as it stands: start is not subtracted, so restart_clock has no
  // effect on it.
  const kdx::Real s = c.own ? c.own()
                            : std::chrono::duration<kdx::Real>(std::chrono::steady_clock::now() - c.start).count();
  if (time) *time = s;
  if (elapsed) *elapsed = s;
}
}

namespace kdx::dms {
void request_stop(bool on) { stop_requested() = on; }
void set_clock(kdx::Real (*own)()) { run_clock().own = own; }
void restart_clock() { run_clock().start = std::chrono::steady_clock::now(); }
}  // namespace kdx::dms
