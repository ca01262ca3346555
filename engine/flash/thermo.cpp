#include "engine/flash/thermo.h"

namespace kdx::flash {

namespace {
struct Provider {
  const Thermo* override_model = nullptr;
};
Provider& provider() {
  static Provider p;
  return p;
}
}  // namespace

void set_thermo_override(const Thermo* t) { provider().override_model = t; }

const Thermo* current_thermo() { return provider().override_model; }

}  // namespace kdx::flash
