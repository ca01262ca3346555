// Character utilities of the engine's utility libraries: trimmed length, packing a text, and
// storing a text into 8-byte words.
#pragma once
#include "core/types.h"

extern "C" {
// Length of s (len characters) without its trailing blanks; 0 for an all-blank text.
kdx::Int DMS_STRLEN(const char* s, const kdx::Int* len);
// The first n characters of s in upper case, in place.
void DMS_STRUPR(char* s, const kdx::Int* n);
// Closes up the blanks inside the first n characters of buf (the text moves left, blanks fill
// behind it); len receives the packed length.
void UU_PCKCHR(kdx::Int* len, char* buf, const kdx::Int* n);
// The first nwords x 8 characters of buf (buflen characters, blank-padded beyond) into nwords
// 8-byte words.
void IU_STR2R8(const char* buf, kdx::Word* words, const kdx::Int* nwords, const kdx::Int* buflen);
}
