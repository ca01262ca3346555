// Packed text: four characters and four blanks to an 8-byte word.
#pragma once
#include <string>
#include <string_view>
#include "core/types.h"

namespace kdx {

Word pack4(std::string_view s);            // first four characters, blank-padded
std::string unpack4(const Word& w);        // the four characters, trailing blanks kept
std::string unpack_words(const Word* w, int n);  // n words joined, 4 characters each
std::string rtrim(std::string s);

// An eight-character routine name travels as two packed words.
struct Name8 {
  Word w[2];
};
Name8 name8(std::string_view s);
std::string name8_text(const Name8& n);

}  // namespace kdx
