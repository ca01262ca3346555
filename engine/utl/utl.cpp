#include "engine/utl/utl.h"

namespace kdx::utl {
namespace {
Handover& h() {
  static Handover x;
  return x;
}
}  // namespace
const Handover& last_handover() { return h(); }
void reset() { h() = Handover{}; }
}  // namespace kdx::utl

extern "C" void UTL_KDXR_STUTRQ(const kdx::Int*, const kdx::Int*, kdx::Int*, const kdx::Int*, kdx::Real*,
                                kdx::Word*, kdx::Int* blkctl, kdx::Int*) {
  auto& x = kdx::utl::h();
  x.calls++;
  x.status = blkctl[4];
}
