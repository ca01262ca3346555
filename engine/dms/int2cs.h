// Character conversion of the data management library.
#pragma once
#include "core/types.h"

extern "C" {
// The text of n packed words (four characters each) into buf (size characters), blanks before
// and after dropped; len is the text's length (0 for an all-blank text). The text is cut at
// size characters; the rest of buf is left alone.
void DMS_INT2CS(const kdx::Int* n, const kdx::Word* words, kdx::Int* len, char* buf, const kdx::Int* size);
}
