/*
 * Unpacks the words into one string, then writes exactly len characters; a word count of zero or
 * less gives blanks.
 */
#include "engine/strutil/i42str.h"

#include <string>

#include "core/text.h"

using kdx::Int;

extern "C" void IU_I42STR(const kdx::Word* words, const Int* n, char* text, const Int* len) {
  const std::string s = *n > 0 ? kdx::unpack_words(words, static_cast<int>(*n)) : std::string();
  for (Int k = 0; k < *len; ++k) text[k] = k < static_cast<Int>(s.size()) ? s[static_cast<size_t>(k)] : ' ';
}
