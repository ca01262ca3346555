// String conversion library: text packed four characters to a word back into characters.
#pragma once
#include "core/types.h"

extern "C" {
// The first four characters of each of the n words, in order, into text (len characters): cut
// at len, blank-padded beyond 4n.
void IU_I42STR(const kdx::Word* words, const kdx::Int* n, char* text, const kdx::Int* len);
}
