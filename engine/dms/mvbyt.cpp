// DMS_MVBYT: one character of a packed text into another packed text.
// Inputs: the source text and character position, the target text and character position.
// Output: the target's character replaced. Status: none. Kept state: none.
#include "engine/dms/mvbyt.h"

namespace {
// The byte of character p (from 1) of a packed text: a word holds its four characters first.
char* at(kdx::Word* w, kdx::Int p) { return reinterpret_cast<char*>(w + (p - 1) / 4) + (p - 1) % 4; }
}  // namespace

extern "C" void DMS_MVBYT(const kdx::Word* src, const kdx::Int* spos, kdx::Word* tgt, const kdx::Int* tpos) {
  if (*spos < 1 || *tpos < 1) return;
  *at(tgt, *tpos) = *at(const_cast<kdx::Word*>(src), *spos);
}
