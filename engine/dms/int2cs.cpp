/*
 * Unpacks the words into a string, trims blanks at both ends and copies what fits, adding no
 * terminator.
 */
#include "engine/dms/int2cs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text.h"

extern "C" void DMS_INT2CS(const kdx::Int* n, const kdx::Word* words, kdx::Int* len, char* buf, const kdx::Int* size) {
  std::string s = kdx::unpack_words(words, static_cast<int>(std::max<kdx::Int>(*n, 0)));
  const size_t a = s.find_first_not_of(' ');
  // For "  AB CD " a is 2 and the last non-blank is at 6, so 5 characters remain, inner blank
  // included.
  s = a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
  const size_t m = std::min(s.size(), static_cast<size_t>(std::max<kdx::Int>(*size, 0)));
  std::memcpy(buf, s.data(), m);
  *len = static_cast<kdx::Int>(m);
}
