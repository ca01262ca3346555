// The block builder of the unit tests: INTV and REALV of one length preset to the missing
// markers, as the engine's translation leaves them before any key is written, on a fresh data
// store. Fixtures add their lists and count words on top; whole columns go through the host's
// own block (host::make_block) instead.
#pragma once
#include <vector>

#include "core/views.h"
#include "engine/dms/dms.h"

namespace kdx::test {

struct InputVectors {
  explicit InputVectors(Int length) {
    dms::reset();
    intv.assign(static_cast<size_t>(length), DMS_GLOBAL.i(dmsw::IMISS));
    realv.assign(static_cast<size_t>(length), DMS_RGLOB.r(dmsw::RMISS));
  }
  Int& I(Int w) { return intv.at(static_cast<size_t>(w - 1)); }
  Real& R(Int w) { return realv.at(static_cast<size_t>(w - 1)); }
  Int lintv() const { return static_cast<Int>(intv.size()); }
  Int lrealv() const { return static_cast<Int>(realv.size()); }
  IVec iv() { return IVec(intv.data(), lintv()); }
  RVec rv() { return RVec(realv.data(), lrealv()); }
  static Int missing() { return DMS_GLOBAL.i(dmsw::IMISS); }

  std::vector<Int> intv;
  std::vector<Real> realv;
};

}  // namespace kdx::test
