// Identifiers packed four characters to a word (block, stream and component IDs) as text,
// through the engine's string conversion.
#pragma once
#include <string>

#include "core/types.h"
#include "engine/strutil/i42str.h"

namespace kdx {

// The n words as 4n characters, trailing blanks kept.
inline std::string id_text(const Word* w, Int n) {
  std::string s(static_cast<size_t>(4 * n), ' ');
  const Int len = 4 * n;
  if (n > 0) IU_I42STR(w, &n, s.data(), &len);
  return s;
}

// A stream's ID, 8 characters, from the last two words of its data-store area.
std::string stream_id(Int stream);

}  // namespace kdx
