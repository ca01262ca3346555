// Component IDs read from the data store.
#include "src/shared/store.h"

#include "core/format.h"
#include "core/text.h"

namespace kdx {

std::string component_id(Int c) {
  const Int off = DMS_IPOFF4.i(2);
  if (off <= 0 || c < 1) return fmt::I(c, 8);
  std::string s = unpack_words(&plex(off + 2 * c - 1), 2);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace kdx
