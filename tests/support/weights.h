// Per-component molecular weights and standard liquid volumes in the data store, where the
// property system would publish them (words 306 and 457 of DMS_IPOFF1; component i at
// offset + i).
#pragma once
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"

namespace kdx::test {

inline void set_weights(const std::vector<Real>& mw, const std::vector<Real>& vl) {
  DMS_NCOMP.i(dmsw::NCOMP) = static_cast<Int>(mw.size());
  Int len = static_cast<Int>(mw.size()), h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(dmsw::MW) = off - 1;
  for (size_t i = 0; i < mw.size(); ++i) dms::plex(off + static_cast<Int>(i)).r = mw[i];
  DMS_ALLOCR(&len, &h, &off);
  DMS_IPOFF1.i(dmsw::VLSTD) = off - 1;
  for (size_t i = 0; i < vl.size(); ++i) dms::plex(off + static_cast<Int>(i)).r = vl[i];
}

}  // namespace kdx::test
