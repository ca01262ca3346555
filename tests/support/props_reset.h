// Forgets what a property fixture loaded: the kept evaluations, the current method, the option
// sets and the store, so the next test starts from a bare engine.
#pragma once
#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"

namespace kdx::test {

inline void forget_properties() {
  PPSTUB_OLIDDX.i(1) = 0;
  props::detail::keep_reset();
  props::clear_current();
  props::clear_option_sets();
  dms::reset();
}

}  // namespace kdx::test
