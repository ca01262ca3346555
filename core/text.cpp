/*
 * Packs text into 8-byte words of four characters each, joins it back, and throws the error behind
 * the bounds checks.
 */
#include "core/text.h"

#include <cstring>
#include <string>

namespace kdx {

[[noreturn]] void bounds_fail(const char* what, Int k, Int n) {
  throw BoundsError(std::string(what) + " " + std::to_string(k) + " outside 1.." + std::to_string(n));
}

Word pack4(std::string_view s) {
  char c[8];
  // Blanking all eight bytes first makes equal text give equal words, whatever its length up to
  // four.
  std::memset(c, ' ', 8);
  if (!s.empty()) std::memcpy(c, s.data(), s.size() < 4 ? s.size() : 4);
  Word w;
  std::memcpy(&w, c, 8);
  return w;
}

std::string unpack4(const Word& w) {
  char c[8];
  std::memcpy(c, &w, 8);
  std::string s(c, 4);
  // A zeroed word thus reads as four blanks.
  for (auto& ch : s)
    if (ch == '\0') ch = ' ';
  return s;
}

std::string unpack_words(const Word* w, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += unpack4(w[k]);
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

Name8 name8(std::string_view s) {
  Name8 n;
  n.w[0] = pack4(s.substr(0, s.size() < 4 ? s.size() : 4));
  // COLTAR gives COLT and AR; pack4 drops what follows the eighth character.
  n.w[1] = pack4(s.size() > 4 ? s.substr(4) : std::string_view());
  return n;
}

std::string name8_text(const Name8& n) { return rtrim(unpack_words(n.w, 2)); }

}  // namespace kdx
