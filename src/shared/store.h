// The engine's data store as the model reaches it: through the exported DMS_PLEX and the data
// management records alone, never through the engine's own C++ functions.
#pragma once
#include <string>

#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"

namespace kdx {

// Word k (1-based) of the data store, checked where the views are checked: below word 1 or past
// the words the engine has handed out (word 3 of DMS_DMS; when the engine leaves it 0, only the
// start is checked).
inline Word& plex(Int k) {
#if defined(KDX_CHECKED) && KDX_CHECKED
  const Int used = DMS_DMS.i(dmsw::STORE_USED);
  KDX_BOUNDS("data-store word", k, used > 0 ? used : k);
#endif
  return DMS_PLEX[k - 1];
}

// The ID of simulation component c (the two words at DMS_IPOFF4 word 2), trailing blanks cut;
// its number when the engine holds no IDs.
std::string component_id(Int c);

}  // namespace kdx
