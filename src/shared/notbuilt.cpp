/*
 * Reports an unavailable capability and returns kNotBuilt even when the message is not written.
 */
#include <string>

#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx {

Int not_built(std::string_view name, std::string_view what) {
  message(name8(name), 1, 9998, block_level(), indented_lines(std::string(what) + " IS NOT BUILT YET."));
  return kNotBuilt;
}

}  // namespace kdx
