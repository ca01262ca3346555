// One character copied between packed texts.
#pragma once
#include "core/types.h"

extern "C" {
// Character *spos of the packed text src into character *tpos of the packed text tgt; positions
// count from 1, four characters to a word (character p is character (p - 1) mod 4 + 1 of word
// (p - 1) / 4 + 1). A position below 1 copies nothing.
void DMS_MVBYT(const kdx::Word* src, const kdx::Int* spos, kdx::Word* tgt, const kdx::Int* tpos);
}
